// coreFemFactory: construction, node services and the analysis itself.
#include "fem/coreFemFactory.h"

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <string>
#include <utility>

#include "fem/coreB2NPL.h"
#include "fem/coreFiniteElement.h"
#include "fem/coreLoadBalance.h"
#include "fem/coreMaterial.h"
#include "fem/coreProperties.h"
#include "fem/coreQ4N1OMB.h"
#include "fem/coreQ4N1OPL.h"
#include "fem/coreRigidBodyCheck.h"
#include "fem/coreSkylineEngine.h"
#include "fem/coreSkylineMatrix.h"
#include "fem/coreSkylineSolver.h"
#include "fem/coreSparseMatrix.h"
#include "fem/coreStructureParts.h"
#include "fem/coreT3N1OMB.h"
#include "fem/coreT3N1OPL.h"
#include "mesh/ZarpMesh2D.h"
#include "model/ZarpModel2D.h"
#include "model/coreGeometry.h"

namespace {

// Wraps the throw so each input check is a single call. The exception carries only the code and
// the text, with equation, node, dof and element left at their defaults.
[[noreturn]] void Fail(coreFemError code, std::string text) { throw coreFemException(code, std::move(text)); }

// Scales CheckInputs' place tolerance with the size of the coordinates, so nodes far from the
// origin are not refused over rounding alone.
constexpr double kRounding = 2.220446049250313e-16;  // 2^-52

// Significant digits a solution must keep (coreLoadBalance.h).
constexpr double kKeptDigits = 4.0;

// Load values as the analysis reads them: component i at load parameter t.
double LoadValue(const EdgeLoad& load, int i, double t) {
  // t = 0 gives the start values and t = 1 the end values. AddEdgeLoads also passes t outside [0,
  // 1] when it extends the line to a piece's end nodes.
  return (1.0 - t) * load.startValues[i] + t * load.endValues[i];
}

// Gives the text of the message CheckElements throws; a value outside the listed cases falls
// through to "unknown".
const char* CheckName(coreElementCheck check) {
  switch (check) {
    case coreElementCheck::ok:
      return "ok";
    case coreElementCheck::missingRecord:
      return "material or properties missing";
    case coreElementCheck::unsupportedAnalysisType:
      return "element kind unsuited to the analysis type";
    case coreElementCheck::badYoungsModulus:
      return "Young's modulus not finite or not positive";
    case coreElementCheck::badPoissonRatio:
      return "Poisson's ratio not finite or out of range";
    case coreElementCheck::badShearModulus:
      return "shear modulus not finite or not positive";
    case coreElementCheck::badThickness:
      return "thickness not finite or not positive";
    case coreElementCheck::badBendingInertia:
      return "bending inertia not finite or not positive";
    case coreElementCheck::badTorsionConstant:
      return "torsion constant not finite or not positive";
    case coreElementCheck::degenerateGeometry:
      return "degenerate geometry (coincident or clockwise nodes, zero area, folded)";
  }
  return "unknown";
}

}  // namespace

// The solver and the reaction matrix are made once, here, and live as long as the factory; the
// solver is handed this factory.
coreFemFactory::coreFemFactory(int32_t mode)
    : mode_(mode),
      solver_(std::make_unique<coreSkylineSolver>(this)),
      reactionMatrix_(std::make_unique<coreSparseMatrix>()) {}

// Releases the solver and the reaction matrix first; ClearRun then drops the elements before the
// material and property records they point to.
coreFemFactory::~coreFemFactory() {
  solver_.reset();
  reactionMatrix_.reset();
  ClearRun();  // the linked mesh may be gone by now: no results check
}

// Results stamped with another mesh are dropped at once. Unstamped (loaded) results stay and are
// judged later by ResultsBelongToMesh.
void coreFemFactory::SetMesh(const ZarpMesh2D* mesh) {
  mesh_ = mesh;
  if (resultsMesh_ && resultsMesh_->mesh != mesh) ForgetResults();
}

// A type outside 0 to 2 is stored but keeps the old counts, so CheckInputs refuses it later.
// Switching from 0 to 1 keeps both counts (2 and 3) and returns early with all results kept.
// Switching from 1 to 2 changes them to 3 and 5 and drops the run and the results.
void coreFemFactory::SetAnalysisType(int32_t type) {
  analysisType_ = type;
  int32_t dofs = dofsPerNode_;
  int32_t results = resultsPerNode_;
  if (type == 0 || type == 1) {
    dofs = 2;
    results = 3;
  } else if (type == 2) {
    dofs = 3;
    results = 5;
  }
  if (dofs == dofsPerNode_ && results == resultsPerNode_) return;
  // The results held are laid out for the other counts; read with these they
  // would answer one node's values for another's.
  ClearRun();
  ForgetResults();
  dofsPerNode_ = dofs;
  resultsPerNode_ = results;
}

// Judges the held results against the linked mesh before ClearRun. ClearRun drops reactions,
// supported nodes and line diagrams, so only displacements, stresses and case numbers can survive
// a Clear.
void coreFemFactory::Clear() {
  KeepResultsOfLinkedMesh();
  ClearRun();
}

// Drops everything a run builds except displacements_, stresses_, caseNumbers_ and resultsMesh_.
// Run and SetAnalysisType pair it with ForgetResults to drop those too.
void coreFemFactory::ClearRun() {
  elements_.clear();  // before the records they point to
  contourMaterials_.clear();
  namedMaterials_.clear();
  contourProperties_.clear();
  namedSections_.clear();
  reactions_.clear();
  cursorCase_ = -1;
  cursorNode_.reset();
  supportedNodes_.clear();
  lineDiagrams_.clear();
  firstBeam_ = 0;
}

// Drops every results list, the case numbers, the query cursor and the mesh stamp, so
// ResultsBelongToMesh then sees nothing held.
void coreFemFactory::ForgetResults() {
  displacements_.clear();
  stresses_.clear();
  reactions_.clear();
  supportedNodes_.clear();
  lineDiagrams_.clear();
  caseNumbers_.clear();
  cursorCase_ = -1;
  cursorNode_.reset();
  resultsMesh_.reset();
}

// There are four cases. Nothing held answers true. Stamped results need the same mesh pointer and
// revision. Unstamped results with no mesh answer true. Unstamped results with a mesh must fit its
// node count.
bool coreFemFactory::ResultsBelongToMesh() const {
  const bool held = !displacements_.empty() || !stresses_.empty() || !reactions_.empty() ||
                    !supportedNodes_.empty() || !lineDiagrams_.empty();
  if (!held) return true;
  if (resultsMesh_)
    return mesh_ != nullptr && resultsMesh_->mesh == mesh_ && resultsMesh_->revision == mesh_->Revision();
  if (mesh_ == nullptr) return true;  // loaded, not read with a mesh yet
  // Loaded results fit a mesh whose node count their lists hold.
  const auto nodes = static_cast<size_t>(mesh_->NodeCount());
  // Example: a plane analysis (2 dofs, 3 results) on 10 nodes needs 20 entries in each
  // displacement list and 30 in each stress list.
  for (const auto& list : displacements_)
    if (list.size() != nodes * static_cast<size_t>(dofsPerNode_)) return false;
  for (const auto& list : stresses_)
    if (list.size() != nodes * static_cast<size_t>(resultsPerNode_)) return false;
  for (const auto& map : reactions_)
    if (!map.empty() && static_cast<size_t>(map.rbegin()->first) >= nodes) return false;
  return supportedNodes_.empty() || static_cast<size_t>(supportedNodes_.back()) < nodes;
}

// Loaded results that fit the linked mesh get its pointer and current revision as a stamp. A later
// mesh edit that changes the revision then makes them no longer belong. Only held displacements
// earn a stamp.
void coreFemFactory::KeepResultsOfLinkedMesh() {
  if (!ResultsBelongToMesh()) {
    ForgetResults();
  } else if (!resultsMesh_ && mesh_ != nullptr && !displacements_.empty()) {
    resultsMesh_ = ResultsMesh{mesh_, mesh_->Revision()};
  }
}

// Answers 0 once the destructor has released the solver.
int32_t coreFemFactory::EquationCount() const { return solver_ ? solver_->EquationCount() : 0; }

// ---- node and element services ---------------------------------------------

int32_t coreFemFactory::GetNodeCount() {
  // Any mode other than 0 answers no nodes.
  if (mode_ != 0 || mesh_ == nullptr) return 0;
  return mesh_->NodeCount();
}

// Returns mode_ itself for a mode other than 0. Returns 1 for a missing mesh or a node outside the
// node count or the y list. Returns 0 with x and y written.
int32_t coreFemFactory::GetNodeCoordinates(int32_t node, double& x, double& y) {
  if (mode_ != 0) return mode_;
  if (mesh_ == nullptr || node < 0 || node >= mesh_->NodeCount() || static_cast<size_t>(node) >= mesh_->NodeY().size())
    return 1;
  x = mesh_->NodeX()[static_cast<size_t>(node)];
  y = mesh_->NodeY()[static_cast<size_t>(node)];
  return 0;
}

int32_t coreFemFactory::GetNodeRestraints(int32_t node, int16_t* flags) {
  // The first dofsPerNode_ flags are zeroed before any early return, so the caller's array needs
  // that many entries and gets them all defined.
  for (int32_t i = 0; i < dofsPerNode_; ++i) flags[i] = 0;
  if (mode_ != 0 || mesh_ == nullptr) return 0;
  const auto it = mesh_->NodeSupports().find(node);
  if (it == mesh_->NodeSupports().end()) return 0;
  const bool* f = it->second.flags;
  int32_t any = 0;
  // Plane analyses read support flags 0 and 1, plates flags 2 to 4; the answer is 1 when any flag
  // read is set. An analysis type outside 0 to 2 leaves all zeros and answers 0.
  if (analysisType_ == 0 || analysisType_ == 1) {
    flags[0] = f[0] ? 1 : 0;
    flags[1] = f[1] ? 1 : 0;
    any = flags[0] | flags[1];
  } else if (analysisType_ == 2) {
    flags[0] = f[2] ? 1 : 0;
    flags[1] = f[3] ? 1 : 0;
    flags[2] = f[4] ? 1 : 0;
    any = flags[0] | flags[1] | flags[2];
  }
  return any;
}

// A mode other than 0 claims a local system for every node; mode 0 claims one only for nodes with
// a skew direction.
bool coreFemFactory::HasNodeLocalSystem(int32_t node) {
  if (mode_ != 0) return true;
  return mesh_ != nullptr && mesh_->NodeDirections().count(node) != 0;
}

bool coreFemFactory::GetNodeLocalSystem(int32_t node, std::vector<double>& R) {
  // Resizes R to 9 entries without filling them: new entries are zero, and entries already there
  // keep their values.
  if (mode_ == 1) {
    R.resize(9);
    return true;
  }
  if (mode_ != 0) return true;
  if (mesh_ == nullptr) return false;
  const auto it = mesh_->NodeDirections().find(node);
  if (it == mesh_->NodeDirections().end()) return false;
  const double c = it->second.first;
  const double s = it->second.second;
  // A row-major 2 by 2 rotation from the unit direction (c, s); direction (0, 1) gives {0, 1, -1,
  // 0}.
  R = {c, s, -s, c};
  return true;
}

// Null for an index outside the built elements, including before BuildElements and after ClearRun.
coreFiniteElement* coreFemFactory::Element(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= elements_.size()) return nullptr;
  return elements_[static_cast<size_t>(index)].get();
}

// An unknown element answers an empty list and 0 rather than failing.
int32_t coreFemFactory::GetElementNodeList(int32_t element, std::vector<int32_t>& nodes) {
  coreFiniteElement* e = Element(element);
  if (e == nullptr) {
    nodes.clear();
    return 0;
  }
  return e->GetNodes(nodes);
}

// An unknown element answers an empty matrix and 0.
int32_t coreFemFactory::GetElementStiffnessMatrix(int32_t element, std::vector<double>& K) {
  coreFiniteElement* e = Element(element);
  if (e == nullptr) {
    K.clear();
    return 0;
  }
  return e->GetStiffness(K);
}

// ---- Calculate ---------------------------------------------------------------

void coreFemFactory::Calculate() {
  // Whatever Run throws reaches the caller unchanged, after the results are forgotten.
  try {
    Run();
  } catch (...) {
    // Nothing of a failed run is answered, nor anything of an earlier one;
    // the elements and records built stay for inspection until Clear.
    ForgetResults();
    throw;
  }
}

void coreFemFactory::Run() {
  // Clears first, so a run that fails its input checks answers nothing of an earlier run.
  ClearRun();
  ForgetResults();
  // A mode other than 0 leaves the factory empty without an error.
  if (mode_ != 0) return;
  CheckInputs();
  const auto nodeCount = static_cast<size_t>(mesh_->NodeCount());
  const size_t cases = model_->m_loadCases.size();
  // Each case gets node count times dofs displacements, node count times results stresses (all
  // zero) and an empty reaction map.
  displacements_.assign(cases, std::vector<double>(nodeCount * dofsPerNode_, 0.0));
  stresses_.assign(cases, std::vector<double>(nodeCount * resultsPerNode_, 0.0));
  reactions_.assign(cases, ReactionMap{});
  // Records come before elements because elements keep pointers to them. Element data is checked
  // before factorisation, so a bad record fails with its element index set.
  BuildRecords();
  BuildElements();
  CheckElements();
  // Case numbers are written into the model before any case is solved.
  NumberLoadCases();
  const coreSolverStatus factorized = solver_->Factorize();
  // A mechanism of the supports is named by its motion, whatever the
  // rounding of the factorisation made of it.
  CheckRigidBodyRestraints();
  // A factorisation failure is raised only after a mechanism has been ruled out, rewritten by
  // HeldStructureFailure.
  if (factorized != coreSolverStatus::success) throw HeldStructureFailure();
  BuildReactionMatrix();
  // Parts are found once and reused by every case's balance check.
  const coreStructureParts parts = FindStructureParts(*this, *this);
  std::vector<double> F;
  int32_t c = 0;
  // c follows the load-case map's order, the same order NumberLoadCases used, so c equals each
  // case's number.
  for (const auto& [name, loadCase] : model_->m_loadCases) {
    AssembleLoads(c, name, F);
    if (solver_->Solve(F, displacements_[static_cast<size_t>(c)]) != coreSolverStatus::success)
      throw solver_->Failure();
    CheckFinite(c, "displacement", displacements_[static_cast<size_t>(c)], dofsPerNode_);
    ComputeReactions(displacements_[static_cast<size_t>(c)], F, reactions_[static_cast<size_t>(c)]);
    // Reactions are checked entry by entry because they are a map of supported nodes, not a flat
    // list.
    for (const auto& [node, values] : reactions_[static_cast<size_t>(c)])
      for (size_t k = 0; k < values.size(); ++k)
        if (!std::isfinite(values[k])) FailNotFinite(c, "reaction", node, static_cast<int32_t>(k));
    CheckBalance(c, name, parts, F);
    AverageNodalResults(c);
    CheckFinite(c, "nodal result", stresses_[static_cast<size_t>(c)], resultsPerNode_);
    ++c;
  }
  ComputeBeamDiagrams();
  // Results are stamped with the mesh only after every case and the beam diagrams succeed. A throw
  // before this leaves no stamp, and Calculate forgets the results.
  resultsMesh_ = ResultsMesh{mesh_, mesh_->Revision()};
}

// Checks run in a fixed order and the first failure throws, so a run with no mesh and no supports
// reports noMeshElements. The mesh's own lists are checked before anything reads them by index.
// Then come the link between model and mesh, and then each case's loads.
void coreFemFactory::CheckInputs() {
  if (mesh_ == nullptr) Fail(coreFemError::noMeshElements, "no mesh is linked");
  if (model_ == nullptr) Fail(coreFemError::noContours, "no model is linked");
  const ZarpMesh2D& mesh = *mesh_;
  const ZarpModel2D& model = *model_;
  if (mesh.ElementCount() == 0) Fail(coreFemError::noMeshElements, "the mesh has no element");
  if (model.m_contours.empty()) Fail(coreFemError::noContours, "the model has no contour");
  if (model.m_nodeSupports.empty() && model.m_edgeSupports.empty())
    Fail(coreFemError::noSupports, "the model has no support");
  if (model.m_loadCases.empty()) Fail(coreFemError::noLoadCases, "the model has no load case");
  if (analysisType_ < 0 || analysisType_ > 2)
    Fail(coreFemError::badAnalysisType, "analysis type " + std::to_string(analysisType_) + " is not 0, 1 or 2");

  auto outOfStep = [](const std::string& text) {
    Fail(coreFemError::outOfStep, "model and mesh out of step: " + text);
  };
  const int32_t nodes = mesh.NodeCount();
  // Takes long long so int node values and counts compare without narrowing.
  auto nodeInMesh = [&](long long node) { return node >= 0 && node < nodes; };

  // The mesh's own records.
  const auto& elements = mesh.Elements();
  if (mesh.ElementCount() != static_cast<int64_t>(elements.size()))
    outOfStep("the element count " + std::to_string(mesh.ElementCount()) + " differs from the " +
              std::to_string(elements.size()) + " element lists");
  if (mesh.NodeY().size() != mesh.NodeX().size()) outOfStep("the node coordinate lists differ in length");
  for (int32_t k = 0; k < nodes; ++k)
    if (!std::isfinite(mesh.NodeX()[static_cast<size_t>(k)]) || !std::isfinite(mesh.NodeY()[static_cast<size_t>(k)]))
      outOfStep("node " + std::to_string(k) + " has coordinates that are not finite");
  for (size_t e = 0; e < elements.size(); ++e) {
    // BuildElements makes a quadrilateral of any list that is not three long, so other lengths
    // must stop here.
    if (elements[e].size() != 3 && elements[e].size() != 4)
      outOfStep("element " + std::to_string(e) + " has " + std::to_string(elements[e].size()) + " nodes");
    for (int k : elements[e])
      if (!nodeInMesh(k)) outOfStep("element " + std::to_string(e) + " names node " + std::to_string(k));
  }
  const auto elementCount = static_cast<long long>(elements.size());
  for (const auto& [edge, list] : mesh.EdgeNodeLists())
    for (int k : list.nodes)
      if (!nodeInMesh(k))
        outOfStep("the node list of edge " + std::to_string(edge) + " names node " + std::to_string(k));
  for (const auto& [node, support] : mesh.NodeSupports())
    if (!nodeInMesh(node)) outOfStep("a support names node " + std::to_string(node));
  for (const auto& [node, direction] : mesh.NodeDirections()) {
    const double length2 = direction.first * direction.first + direction.second * direction.second;
    // The squared length must lie within 1e-6 of 1. The negated comparison refuses a NaN direction
    // too.
    if (!nodeInMesh(node) || !(std::fabs(length2 - 1.0) < 1e-6))
      outOfStep("the skew direction of node " + std::to_string(node) + " is not a unit direction of a mesh node");
  }
  for (const auto& [contour, list] : mesh.ContourElementLists())
    for (int e : list)
      if (e < 0 || e >= elementCount)
        outOfStep("the element list of contour " + std::to_string(contour) + " names element " + std::to_string(e));

  // The mesh is this model's, as meshed: a mesh linked to another model, or a
  // model node that has moved off its mesh node (or whose mesh node is gone)
  // since the meshing, means the mesh no longer describes the model.
  if (mesh.Model() != nullptr && mesh.Model() != &model) outOfStep("the mesh belongs to another model");
  // Compared only when the mesh recorded a geometry fingerprint.
  if (const auto meshed = mesh.MeshedGeometry(); meshed && *meshed != model.GeometryFingerprint())
    outOfStep("the model's nodes, edges or figures were edited after meshing");
  // A node "in place" lies within 1e-6 of the mesh's extent of its mesh
  // node, or within rounding of its coordinates far from the origin.
  double largest = 0.0;  // the largest coordinate, by size
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
  for (int32_t k = 0; k < nodes; ++k) {
    const double x = mesh.NodeX()[static_cast<size_t>(k)], y = mesh.NodeY()[static_cast<size_t>(k)];
    largest = std::fmax(largest, std::fmax(std::fabs(x), std::fabs(y)));
    x0 = k == 0 ? x : std::fmin(x0, x);
    x1 = k == 0 ? x : std::fmax(x1, x);
    y0 = k == 0 ? y : std::fmin(y0, y);
    y1 = k == 0 ? y : std::fmax(y1, y);
  }
  // Example: a mesh spanning 10 by 5 with coordinates up to 10 gives max(1e-5, about 3.6e-14) =
  // 1e-5. One spanning 1 with coordinates near 1e12 gives about 3.6e-3, from the rounding term.
  const double placeTolerance = std::fmax(1e-6 * std::fmax(x1 - x0, y1 - y0), 16.0 * kRounding * largest);
  for (const auto& [id, node] : model.m_nodes) {
    // Model nodes with a negative mesh index were not meshed and are not checked.
    if (node.meshIndex < 0) continue;
    if (!nodeInMesh(node.meshIndex))
      outOfStep("model node " + std::to_string(id) + " names mesh node " + std::to_string(node.meshIndex) +
                " of a mesh of " + std::to_string(nodes) + " nodes");
    const auto m = static_cast<size_t>(node.meshIndex);
    const bool inPlace =
        std::fabs(mesh.NodeX()[m] - node.x) <= placeTolerance && std::fabs(mesh.NodeY()[m] - node.y) <= placeTolerance;
    if (!inPlace)
      outOfStep("model node " + std::to_string(id) + " no longer lies at its mesh node " + std::to_string(m) +
                " (moved after meshing?)");
  }
  // Nodes some element holds: a load on any other node would reach no
  // equation and be lost.
  std::vector<char> held(static_cast<size_t>(nodes), 0);
  for (const auto& element : elements)
    for (int k : element) held[static_cast<size_t>(k)] = 1;
  if (analysisType_ == 2)
    for (const auto& [edge, assignment] : model.m_edgeAssignments)
      if (const auto list = mesh.EdgeNodeLists().find(edge); list != mesh.EdgeNodeLists().end())
        for (int k : list->second.nodes) held[static_cast<size_t>(k)] = 1;

  // Loads of every case.
  for (const auto& [name, loadCase] : model.m_loadCases) {
    for (int32_t id : loadCase.nodeLoadIds) {
      const auto load = model.m_nodeLoads.find(id);
      // A node load whose record is missing falls through as a node without a mesh node, so both
      // give one message.
      const auto node = load == model.m_nodeLoads.end() ? model.m_nodes.end() : model.m_nodes.find(load->second.node);
      if (node == model.m_nodes.end() || !nodeInMesh(node->second.meshIndex))
        outOfStep("node load " + std::to_string(id) + " of case \"" + name.str() +
                  "\" is on a node without a mesh node");
      if (!held[static_cast<size_t>(node->second.meshIndex)])
        outOfStep("node load " + std::to_string(id) + " of case \"" + name.str() + "\" is on mesh node " +
                  std::to_string(node->second.meshIndex) + ", which no element holds");
    }
    for (int32_t id : loadCase.contourLoadIds) {
      const auto load = model.m_contourLoads.find(id);
      if (load == model.m_contourLoads.end())
        outOfStep("case \"" + name.str() + "\" lists contour load " + std::to_string(id) + ", which does not exist");
      const auto contour = model.m_contours.find(load->second.contour);
      if (contour == model.m_contours.end() || contour->second.nodeIds.size() < 3)
        outOfStep("contour load " + std::to_string(id) + " is on contour " + std::to_string(load->second.contour) +
                  ", which is missing or has fewer than three nodes");
      const auto n = static_cast<int64_t>(contour->second.nodeIds.size());
      // A start index inside the ring keeps AddContourLoads' picks j, j + 1 and j + 2 (mod n)
      // valid.
      if (load->second.startIndex < 0 || load->second.startIndex >= n)
        outOfStep("contour load " + std::to_string(id) + " starts at node " + std::to_string(load->second.startIndex) +
                  " of a contour of " + std::to_string(n) + " nodes");
      for (int32_t nodeId : contour->second.nodeIds)
        if (model.m_nodes.count(nodeId) == 0)
          outOfStep("contour " + std::to_string(load->second.contour) + " names a missing node");
    }
  }
  // Counts the mesh's load pieces per edge load, to find loads left without any.
  std::map<int32_t, int32_t> piecesOfLoad;
  for (size_t r = 0; r < mesh.LoadRecords().size(); ++r) {
    const MeshLoadRecord& piece = mesh.LoadRecords()[r];
    const std::string which = "load piece " + std::to_string(r);
    if (model.m_edgeLoads.count(piece.loadId) == 0)
      outOfStep(which + " names edge load " + std::to_string(piece.loadId) + ", which does not exist");
    if (piece.element < 0 || piece.element >= elementCount)
      outOfStep(which + " names element " + std::to_string(piece.element));
    const auto& el = elements[static_cast<size_t>(piece.element)];
    const auto count = static_cast<int>(el.size());
    if (piece.localEdge < 0 || piece.localEdge >= count)
      outOfStep(which + " names local edge " + std::to_string(piece.localEdge));
    // Local edge k runs from element node k to node k + 1, wrapping: local edge 2 of a triangle
    // joins nodes 2 and 0. The piece may name its ends either way round.
    const int p = el[static_cast<size_t>(piece.localEdge)];
    const int q = el[static_cast<size_t>((piece.localEdge + 1) % count)];
    if (!((p == piece.firstNode && q == piece.secondNode) || (p == piece.secondNode && q == piece.firstNode)))
      outOfStep(which + " lies between nodes " + std::to_string(piece.firstNode) + " and " +
                std::to_string(piece.secondNode) + ", which do not end its element edge");
    if (!std::isfinite(piece.pieceStart) || !std::isfinite(piece.pieceEnd) || !std::isfinite(piece.loadStart) ||
        !std::isfinite(piece.loadEnd))
      outOfStep(which + " has a stretch that is not finite");
    ++piecesOfLoad[piece.loadId];
  }
  for (const auto& [id, load] : model.m_edgeLoads) {
    // A load lying inside its edge always has a piece once it is meshed.
    if (!(load.start >= 0.0 && load.end <= 1.0 && load.end - load.start > 1e-6)) continue;
    const auto list = mesh.EdgeNodeLists().find(load.edge);
    if (list == mesh.EdgeNodeLists().end() || list->second.nodes.size() < 2 || piecesOfLoad.count(id) == 0)
      outOfStep("edge load " + std::to_string(id) + " of case \"" + load.loadCase.str() +
                "\" has no piece in the mesh (added after meshing?)");
  }
  // Every assigned edge needs mesh nodes and a defined material and section, so BuildElements'
  // at() lookups find them.
  for (const auto& [edge, assignment] : model.m_edgeAssignments) {
    const auto list = mesh.EdgeNodeLists().find(edge);
    if (model.m_edges.count(edge) == 0 || list == mesh.EdgeNodeLists().end() || list->second.nodes.size() < 2)
      outOfStep("the beam assignment of edge " + std::to_string(edge) + " is on an edge without mesh nodes");
    if (model.m_materials.count(assignment.material) == 0 || model.m_sections.count(assignment.section) == 0)
      outOfStep("the beam assignment of edge " + std::to_string(edge) + " names material \"" +
                assignment.material.str() + "\" or section \"" + assignment.section.str() + "\", which is not defined");
  }
}

// Contour key 0 holds the model's defaults, and a model entry for contour 0 replaces them. The
// maps own every record and elements only point to them, so ClearRun drops elements first.
void coreFemFactory::BuildRecords() {
  const ZarpModel2D& model = *model_;
  // Surface materials set Poisson's ratio; the named beam materials below set the shear modulus
  // instead.
  auto surface = [](const ContourMaterial& m) {
    auto record = std::make_unique<coreMaterial>();
    record->youngsModulus = m.E;
    record->poissonRatio = m.nu;
    record->thirdConstant = m.third;
    return record;
  };
  contourMaterials_[0] = surface(model.m_defaultMaterial);
  for (const auto& [contour, material] : model.m_contourMaterials) contourMaterials_[contour] = surface(material);
  for (const auto& [name, material] : model.m_materials) {
    auto record = std::make_unique<coreMaterial>();
    record->youngsModulus = material.E;
    record->shearModulus = material.G;
    record->thirdConstant = material.third;
    namedMaterials_[name] = std::move(record);
  }
  auto thickness = [](double t) {
    auto record = std::make_unique<coreProperties>();
    record->thickness = t;
    return record;
  };
  contourProperties_[0] = thickness(model.m_defaultThickness);
  for (const auto& [contour, t] : model.m_contourThicknesses) contourProperties_[contour] = thickness(t);
  // A section's first value is the bending inertia, its second the torsion constant.
  for (const auto& [name, section] : model.m_sections) {
    auto record = std::make_unique<coreProperties>();
    record->bendingInertia = section.first;
    record->torsionConstant = section.second;
    namedSections_[name] = std::move(record);
  }
}

// Surface elements come first, in mesh order, and beams follow. So mesh element indices, load
// pieces and contour lists index elements_ directly, and firstBeam_ marks the split.
void coreFemFactory::BuildElements() {
  const ZarpModel2D& model = *model_;
  const ZarpMesh2D& mesh = *mesh_;
  size_t beams = 0;
  // Each assigned edge of n mesh nodes yields n - 1 beams. CheckInputs requires at least two
  // nodes, so the subtraction does not wrap.
  for (const auto& [edge, assignment] : model.m_edgeAssignments)
    beams += mesh.EdgeNodeLists().at(edge).nodes.size() - 1;
  elements_.reserve(mesh.Elements().size() + beams);
  // Every surface element starts with the default records of contour 0.
  coreMaterial* material = contourMaterials_.at(0).get();
  coreProperties* properties = contourProperties_.at(0).get();
  const bool plate = analysisType_ == 2;
  for (const std::vector<int>& nodes : mesh.Elements()) {
    std::unique_ptr<coreFiniteElement> e;
    // A three-node list gives a triangle and a four-node list a quadrilateral, each in its plate
    // or membrane kind.
    if (nodes.size() == 3)
      e = plate ? std::unique_ptr<coreFiniteElement>(std::make_unique<coreT3N1OPL>())
                : std::unique_ptr<coreFiniteElement>(std::make_unique<coreT3N1OMB>());
    else
      e = plate ? std::unique_ptr<coreFiniteElement>(std::make_unique<coreQ4N1OPL>())
                : std::unique_ptr<coreFiniteElement>(std::make_unique<coreQ4N1OMB>());
    e->SetNodes(std::vector<int32_t>(nodes.begin(), nodes.end()));
    e->SetFactory(this);
    e->SetMaterial(material);
    e->SetProperties(properties);
    e->Initialize();
    elements_.push_back(std::move(e));
  }
  firstBeam_ = static_cast<int32_t>(elements_.size());
  for (const auto& [edge, assignment] : model.m_edgeAssignments) {
    const std::vector<int>& nodes = mesh.EdgeNodeLists().at(edge).nodes;
    // In a plane analysis the first beam of any assigned edge throws, so an assignment alone fails
    // a membrane run.
    for (size_t k = 0; k + 1 < nodes.size(); ++k) {
      if (!plate)
        Fail(coreFemError::beamInMembrane,
             "edge " + std::to_string(edge) + " has a beam assignment in a plane analysis");
      auto beam = std::make_unique<coreB2NPL>();
      beam->SetNodes({nodes[k], nodes[k + 1]});
      beam->SetFactory(this);
      beam->SetMaterial(namedMaterials_.at(assignment.material).get());
      beam->SetProperties(namedSections_.at(assignment.section).get());
      beam->Initialize();
      elements_.push_back(std::move(beam));
    }
  }
  // Contour values replace the defaults after Initialize.
  for (const auto& [contour, list] : mesh.ContourElementLists()) {
    const auto m = contourMaterials_.find(contour);
    const auto p = contourProperties_.find(contour);
    for (int index : list) {
      coreFiniteElement* e = elements_[static_cast<size_t>(index)].get();
      if (m != contourMaterials_.end()) e->SetMaterial(m->second.get());
      if (p != contourProperties_.end()) e->SetProperties(p->second.get());
    }
  }
}

// The first element whose data fails its check throws solverFailed with its index in elements_;
// indices from firstBeam_ on are called beam elements.
void coreFemFactory::CheckElements() {
  for (size_t i = 0; i < elements_.size(); ++i) {
    const coreElementCheck check = elements_[i]->CheckData();
    if (check == coreElementCheck::ok) continue;
    coreFemException failure(coreFemError::solverFailed,
                             std::string(i < static_cast<size_t>(firstBeam_) ? "element " : "beam element ") +
                                 std::to_string(i) + ": " + CheckName(check));
    failure.element = static_cast<int32_t>(i);
    throw failure;
  }
}

// Returns quietly when no free rigid motion is found. Otherwise it names the motion, the piece and
// part sizes, and the node and dof that move most.
void coreFemFactory::CheckRigidBodyRestraints() {
  const coreFreeMotion free = FindFreeRigidMotion(*this, *this);
  if (!free.found) return;
  // Example: three pieces give "joined ... to 2 other pieces"; a single piece names only the part
  // size.
  const std::string what = free.pieces > 1
                               ? "a piece of " + std::to_string(free.pieceNodes) +
                                     " nodes, joined at single nodes (hinges) to " + std::to_string(free.pieces - 1) +
                                     " other piece" + (free.pieces > 2 ? "s" : "") + " in a part of " +
                                     std::to_string(free.partNodes) + " nodes,"
                               : "a part of " + std::to_string(free.partNodes) + " nodes";
  coreFemException failure(coreFemError::solverFailed, "mechanism: the supports leave the " + free.motion + " of " +
                                                           what + " free (node " + std::to_string(free.node) +
                                                           ", dof " + std::to_string(free.dof) + " moves most)");
  failure.node = free.node;
  failure.dof = free.dof;
  // The equation is added to the message only when the solver answers a positive one for that node
  // and dof.
  failure.equation = solver_->EquationOf(free.node, free.dof);
  if (failure.equation > 0) failure.message += ", equation " + std::to_string(failure.equation);
  throw failure;
}

// Starts from the solver's own failure. It is rewritten only for a zero or non-positive pivot
// whose message begins with that diagnostic's text.
coreFemException coreFemFactory::HeldStructureFailure() const {
  coreFemException failure = solver_->Failure();
  const coreSkylineMatrix* matrix = solver_->Engine()->Matrix();
  const int32_t kind = matrix != nullptr ? matrix->LastDiagnosticKind() : 0;
  if (kind != kSkylineZeroPivot && kind != kSkylineNotPositive) return failure;
  // The supports hold every rigid-body motion (checked before), so a pivot
  // that vanished or turned negative is rounding: the equations are too
  // ill-conditioned for the digits of a double.
  const std::string said = SkylineDiagnosticText(kind);
  // rfind(said, 0) == 0 is a prefix test. The tail after the diagnostic text is kept; only the
  // lead is replaced by the few-digits text.
  if (failure.message.rfind(said, 0) != 0) return failure;
  failure.message = std::string(SkylineDiagnosticText(kSkylineFewDigits)) + ": a pivot " +
                    (kind == kSkylineZeroPivot ? "vanished" : "turned negative or not finite") +
                    " in rounding although the supports hold every rigid-body motion" +
                    failure.message.substr(said.size());
  return failure;
}

void coreFemFactory::CheckBalance(int32_t caseNumber, const CString& name, const coreStructureParts& parts,
                                  const std::vector<double>& F) {
  const coreLoadBalance balance =
      MeasureLoadBalance(parts, dofsPerNode_, F, reactions_[static_cast<size_t>(caseNumber)]);
  // Throws only when the balance keeps fewer than kKeptDigits (4) significant digits.
  if (!(balance.Digits() < kKeptDigits)) return;
  // Row 0 names membrane motions and row 1 plate motions, indexed by balance.motion.
  static const char* const kMotions[2][3] = {{"force along x", "force along y", "moment about z"},
                                             {"force along z", "moment about y", "moment about x"}};
  const coreStructurePart& part = parts.parts[static_cast<size_t>(balance.part)];
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%.3g of the loads' %.6g (%.1f digits)", balance.unbalanced, balance.loads,
                balance.Digits());
  coreFemException failure(
      coreFemError::solverFailed,
      std::string(SkylineDiagnosticText(kSkylineFewDigits)) + ": in load case \"" + name.str() + "\" (number " +
          std::to_string(caseNumber) + ") the reactions leave a " +
          kMotions[dofsPerNode_ == 3 ? 1 : 0][static_cast<size_t>(balance.motion)] +
          ((dofsPerNode_ == 3 ? balance.motion > 0 : balance.motion == 2) ? " (over the part's size)" : "") + " of " +
          numbers + " unbalanced on the part of " + std::to_string(part.nodes.size()) + " nodes from node " +
          std::to_string(part.nodes.front()));
  // The failure points at the first node of the unbalanced part.
  failure.node = part.nodes.front();
  throw failure;
}

// Throws solverFailed naming the case number, the quantity, its index within the node and the
// node, with node and dof set.
void coreFemFactory::FailNotFinite(int32_t caseNumber, const char* what, int32_t node, int32_t index) {
  coreFemException failure(coreFemError::solverFailed, std::string("load case number ") + std::to_string(caseNumber) +
                                                           ": the " + what + " " + std::to_string(index) +
                                                           " of node " + std::to_string(node) + " is not finite");
  failure.node = node;
  failure.dof = index;
  throw failure;
}

void coreFemFactory::CheckFinite(int32_t caseNumber, const char* what, const std::vector<double>& values,
                                 int32_t perNode) {
  // Flat index i splits into node i / perNode and component i % perNode; perNode 3 and i = 7 give
  // node 2, component 1.
  for (size_t i = 0; i < values.size(); ++i)
    if (!std::isfinite(values[i]))
      FailNotFinite(caseNumber, what, static_cast<int32_t>(i / static_cast<size_t>(perNode)),
                    static_cast<int32_t>(i % static_cast<size_t>(perNode)));
}

// Numbers the cases 0, 1, ... in map order, writing each number into the model's load case and
// into caseNumbers_.
void coreFemFactory::NumberLoadCases() {
  caseNumbers_.clear();
  int32_t number = 0;
  for (auto& [name, loadCase] : model_->m_loadCases) {
    loadCase.id = number;
    caseNumbers_[name] = number;
    ++number;
  }
}

// Rebuilds F from zero for each case: node loads, then edge loads, then contour loads for plates.
// The first non-finite entry throws badLoadValue.
void coreFemFactory::AssembleLoads(int32_t caseNumber, const CString& name, std::vector<double>& F) {
  const ZarpModel2D& model = *model_;
  const LoadCase& loadCase = model.m_loadCases.at(name);
  const auto d = static_cast<size_t>(dofsPerNode_);
  F.assign(static_cast<size_t>(mesh_->NodeCount()) * d, 0.0);
  for (int32_t id : loadCase.nodeLoadIds) {
    const NodeLoad& load = model.m_nodeLoads.at(id);
    const auto m = static_cast<size_t>(model.m_nodes.at(load.node).meshIndex);
    // Membranes take node load values 0 and 1; plates take values 2 to 4 into their three dofs.
    if (d == 2) {
      F[m * 2] += load.values[0];
      F[m * 2 + 1] += load.values[1];
    } else {
      F[m * 3] += load.values[2];
      F[m * 3 + 1] += load.values[3];
      F[m * 3 + 2] += load.values[4];
    }
  }
  AddEdgeLoads(name, F);
  if (analysisType_ == 2) AddContourLoads(loadCase.contourLoadIds, F);
  for (size_t i = 0; i < F.size(); ++i) {
    if (std::isfinite(F[i])) continue;
    // With d = 3, entry 7 is reported as node 2, dof 1.
    coreFemException failure(coreFemError::badLoadValue, "load case \"" + name.str() + "\" (number " +
                                                             std::to_string(caseNumber) + ") loads node " +
                                                             std::to_string(i / d) + ", dof " + std::to_string(i % d) +
                                                             " with a value that is not finite");
    failure.node = static_cast<int32_t>(i / d);
    failure.dof = static_cast<int32_t>(i % d);
    throw failure;
  }
}

// Adds each load piece of this case to F. It converts the load values to the element's components
// at both edge nodes and lets the element integrate over the piece's stretch.
void coreFemFactory::AddEdgeLoads(const CString& name, std::vector<double>& F) {
  const ZarpModel2D& model = *model_;
  const auto d = static_cast<size_t>(dofsPerNode_);
  const std::vector<double>& xs = mesh_->NodeX();
  const std::vector<double>& ys = mesh_->NodeY();
  std::vector<double> q;
  std::vector<int32_t> edgeNodes;
  std::vector<int32_t> elementNodes;
  for (const MeshLoadRecord& piece : mesh_->LoadRecords()) {
    const EdgeLoad& load = model.m_edgeLoads.at(piece.loadId);
    if (!(load.loadCase == name)) continue;
    const double from = piece.pieceStart;
    const double to = piece.pieceEnd;
    if (!(to > from)) continue;  // a stretch of zero extent carries nothing
    // The load parameter runs linearly over the stretch; its values at the
    // piece's ends a and b follow by extending that line.
    const double slope = (piece.loadEnd - piece.loadStart) / (to - from);
    // Example: a stretch from 0.2 to 0.6 with load parameter 0 to 1 has slope 2.5, so tA = -0.5
    // and tB = 2.0; s = 0.2 and 0.6 then map back to 0 and 1.
    const double tA = piece.loadStart - from * slope;
    const double tB = piece.loadStart + (1.0 - from) * slope;
    const auto a = static_cast<size_t>(piece.firstNode);
    const auto b = static_cast<size_t>(piece.secondNode);
    const double dx = xs[b] - xs[a];
    const double dy = ys[b] - ys[a];
    const double length = std::sqrt(dx * dx + dy * dy);
    // A zero-length edge falls back to the x axis as its direction.
    const double c = length > 0.0 ? dx / length : 1.0;
    const double s = length > 0.0 ? dy / length : 0.0;
    // Values in the element's dof components at a (at[0..d-1]) and b.
    double at[2][3] = {};
    for (int end = 0; end < 2; ++end) {
      const double t = end == 0 ? tA : tB;
      double* v = at[end];
      // The in-plane pair (membranes) or the moment pair (plates) may be
      // given along (p) and across (r) the edge.
      const int first = d == 2 ? 0 : 3;
      const double p = LoadValue(load, first, t);
      const double r = LoadValue(load, first + 1, t);
      // Rotates by the edge angle: on an edge along y (c = 0, s = 1), p becomes gy and -r becomes
      // gx.
      const double gx = load.globalAxes ? p : c * p - s * r;
      const double gy = load.globalAxes ? r : s * p + c * r;
      if (d == 2) {
        v[0] = gx;
        v[1] = gy;
      } else {
        v[0] = LoadValue(load, 2, t);
        v[1] = gx;
        v[2] = gy;
      }
    }
    coreFiniteElement* e = elements_[static_cast<size_t>(piece.element)].get();
    e->GetNodes(elementNodes);
    // If the element's edge starts at the piece's second node, the end values swap and the stretch
    // is mirrored: 0.2 to 0.6 becomes 0.4 to 0.8.
    const bool along = elementNodes[static_cast<size_t>(piece.localEdge)] == piece.firstNode;
    // Lays q out as IntegrateEdgeLoad expects: d start intensities, then d end intensities.
    q.assign(2 * d, 0.0);
    for (size_t i = 0; i < d; ++i) {
      q[i] = at[along ? 0 : 1][i];
      q[d + i] = at[along ? 1 : 0][i];
    }
    e->GetEdgeLoadVector(piece.localEdge, along ? from : 1.0 - to, along ? to : 1.0 - from, q, edgeNodes);
    // An element that names other than two edge nodes adds nothing.
    if (edgeNodes.size() != 2) continue;
    for (size_t i = 0; i < d; ++i) {
      F[static_cast<size_t>(edgeNodes[0]) * d + i] += q[i];
      F[static_cast<size_t>(edgeNodes[1]) * d + i] += q[d + i];
    }
  }
}

// For each contour load of a plate case, builds the plane through three consecutive contour nodes
// from the start index, with heights from load values 2, 8 and 14. It evaluates the plane at
// element nodes and adds the element's surface load to each node's dof 0.
void coreFemFactory::AddContourLoads(const std::vector<int32_t>& loadIds, std::vector<double>& F) {
  const ZarpModel2D& model = *model_;
  std::vector<double> p;
  std::vector<int32_t> nodes;
  for (int32_t id : loadIds) {
    const ContourLoad& load = model.m_contourLoads.at(id);
    const std::vector<int32_t>& ring = model.m_contours.at(load.contour).nodeIds;
    const auto n = static_cast<int32_t>(ring.size());
    const int32_t j = load.startIndex;
    const int32_t pick[3] = {j, (j + 1) % n, (j + 2) % n};
    double cx[3], cy[3];
    for (int k = 0; k < 3; ++k) {
      const ModelNode& node = model.m_nodes.at(ring[static_cast<size_t>(pick[k])]);
      cx[k] = node.x;
      cy[k] = node.y;
    }
    const corePlane plane(cx[0], cy[0], load.values[2], cx[1], cy[1], load.values[8], cx[2], cy[2], load.values[14]);
    // Collinear nodes give a plane with no z normal component, which cannot be solved for a
    // height.
    if (plane.nz == 0.0) {
      Fail(coreFemError::badLoadValue,
           "contour load " + std::to_string(id) + ": its three nodes are collinear, so they span no load plane");
    }
    auto load1 = [&](coreFiniteElement* e) {
      const int32_t count = e->GetNodes(nodes);
      p.assign(8, 0.0);
      // Only the first three element nodes get a height; a quadrilateral's fourth entry stays 0.
      for (int k = 0; k < 3 && k < count; ++k) {
        double x = 0.0, y = 0.0;
        // The coordinate status is ignored; x and y stay 0 if it writes nothing.
        GetNodeCoordinates(nodes[static_cast<size_t>(k)], x, y);
        p[static_cast<size_t>(k)] = plane.ZAt(x, y);
      }
      e->GetSurfaceLoadVector(p);
      // The element overwrites p with nodal loads. Each goes into its node's first dof, and
      // anything beyond the node count is skipped.
      for (int32_t k = 0; k < count && static_cast<size_t>(k) < p.size(); ++k)
        F[static_cast<size_t>(nodes[static_cast<size_t>(k)]) * 3] += p[static_cast<size_t>(k)];
    };
    // Contour ids below 2 load every surface element. Other contours load only their listed
    // elements, and a contour with no list is skipped.
    if (load.contour < 2) {
      for (int32_t i = 0; i < firstBeam_; ++i) load1(elements_[static_cast<size_t>(i)].get());
    } else {
      const auto list = mesh_->ContourElementLists().find(load.contour);
      if (list == mesh_->ContourElementLists().end()) continue;
      for (int index : list->second) load1(elements_[static_cast<size_t>(index)].get());
    }
  }
}

// For each surface element (beams are left out), gathers its nodes' displacements and lets the
// element turn them into per-node results. These are summed at the nodes and divided by the number
// of elements touching each node. A node shared by elements answering 10 and 14 gets 12; nodes in
// no element keep 0.
void coreFemFactory::AverageNodalResults(int32_t caseNumber) {
  const auto d = static_cast<size_t>(dofsPerNode_);
  const auto r = static_cast<size_t>(resultsPerNode_);
  const std::vector<double>& u = displacements_[static_cast<size_t>(caseNumber)];
  std::vector<double>& stress = stresses_[static_cast<size_t>(caseNumber)];
  // Starts with room for four nodes' results and grows, never shrinks, when an element needs more
  // displacement entries.
  std::vector<double> buffer(4 * r, 0.0);
  std::vector<int32_t> count(static_cast<size_t>(mesh_->NodeCount()), 0);
  std::vector<int32_t> nodes;
  for (int32_t i = 0; i < firstBeam_; ++i) {
    coreFiniteElement* e = elements_[static_cast<size_t>(i)].get();
    const auto n = static_cast<size_t>(e->GetNodes(nodes));
    if (buffer.size() < n * d) buffer.resize(n * d, 0.0);
    for (size_t j = 0; j < n; ++j)
      for (size_t k = 0; k < d; ++k) buffer[j * d + k] = u[static_cast<size_t>(nodes[j]) * d + k];
    e->ComputeNodalValues(buffer);
    for (size_t j = 0; j < n; ++j) {
      const auto node = static_cast<size_t>(nodes[j]);
      // The bound on buffer.size() stops the reads at the buffer's end if an element answers fewer
      // entries.
      for (size_t k = 0; k < r && j * r + k < buffer.size(); ++k) stress[node * r + k] += buffer[j * r + k];
      ++count[node];
    }
  }
  for (size_t node = 0; node < count.size(); ++node)
    if (count[node] > 0)
      for (size_t k = 0; k < r; ++k) stress[node * r + k] /= count[node];
}
