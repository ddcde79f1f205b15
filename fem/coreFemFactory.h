// The analysis driver: one static linear analysis of a structural model
// (ZarpModel2D) over its mesh, and the results it answers by node, by load
// case and by model edge.
//
// Calculate validates the inputs, turns the model's materials and thicknesses
// into element records, builds one element per mesh element (membranes for
// analysis types 0 and 1, plates for type 2) and a grillage beam on every
// piece of an edge with a beam assignment (type 2 only), checks every
// element's data, has the skyline solver number the equations and factorise
// the global stiffness once (after checking that the supports hold every
// rigid-body motion, coreRigidBodyCheck.h), and then for every load case
// assembles the load vector, solves, works out the reactions, checks that they
// balance the loads to four significant digits (coreLoadBalance.h) and
// averages the element results at the nodes. Beam line diagrams follow the
// last case.
//
// Analysis types (dofs per node; result components per node):
//   0 plane stress, 1 plane strain: ux, uy; sigma_x, sigma_y, tau_xy
//   2 plate with grillage beams:     w, rx, ry; Q_x, Q_y, M_x, M_y, M_xy
// (meanings and sign conventions as in coreFiniteElement.h).
//
// Load cases: a case's number is its position in the model's name-ordered
// load-case map when Calculate ran; Calculate writes it into the model's case
// (LoadCase::id) and keys its results by the case's name as it stood then.
// Results loaded from an archive carry no names: they are found through the
// numbers the linked model's cases hold.
//
// Results and their mesh. Results are answered only for the mesh they were
// computed on, as it was then (ZarpMesh2D::Revision): linking another mesh
// (null included) drops them, and a query, Clear or store that finds the
// linked mesh meshed, cleared or loaded again since drops them (or, for a
// store, writes none). Loaded results name no mesh: the first query that
// reads them with a mesh linked takes them as that mesh's when every list
// holds its node count's entries (every node a reaction names among them),
// and drops them otherwise. Without results every query answers as before
// any analysis.
//
// Edge loads. Each mesh load piece (MeshLoadRecord) lies on one element edge
// between mesh nodes a and b (a nearer the model edge's first node); the load
// is applied over [pieceStart, pieceEnd] (fractions of the piece from a), and
// the load's own parameter runs linearly from loadStart to loadEnd over that
// stretch. The value of component i at load parameter t is
// (1 - t) S_i + t E_i (S, E the load's start and end values). Values given
// along and across the edge (axes flag clear) are turned into global axes with
// the piece direction (c, s) from a to b:
//   Fx = c p - s r,  Fy = s p + c r
// for the in-plane forces (p along, r across) and likewise for the moment
// pair of a plate. An element edge that runs from b to a receives the piece
// mirrored: stretch [1 - pieceEnd, 1 - pieceStart] with its ends' values
// swapped. Edge and surface loads integrate with the full-precision Gauss
// rules (coreIntegrationRules.h).
//
// Contour loads (type 2 only): the transverse values at three consecutive
// contour nodes define a plane (corePlane); every surface element of the
// contour (every surface element for contour 1) receives its values at its
// nodes as a linear surface load.
//
// Reactions are in global axes: per supported node the residual K u - F of its
// restrained dofs, that is the force the support exerts on the structure, so
// reactions and loads sum to zero. Each component is the generalised force of
// its dof, signed as a node load on that dof: types 0, 1 Fx, Fy; type 2 Fz,
// then the moments on rx and ry. As rx turns the normal towards +x and ry
// towards +y, the moment on rx is the moment about the +y axis and the moment
// on ry is minus the moment about the +x axis (a node load (0, 0, 0, M, 0)
// is M about +y). At a node with a skew support the reaction acts along the
// node's restrained local directions, so both global components of a turned
// pair (ux, uy; or rx, ry) are reported when either of its local dofs is
// restrained.
//
// Line diagrams (type 2): per load case, assigned edge and component code (8
// transverse force, 4 bending moment, 3 torque), the beams' end forces at the
// positions of their end nodes, a position being the length along the edge's
// mesh node polyline from its first node over the polyline's whole length (so
// arcs are measured along the arc). Each beam gives two points per code; an
// inner node of an edge appears twice in a row. A value is what the part of
// the beam nearer the edge's first node exerts on the part beyond the
// section, in the beam's local axes (coreB2NPL.h): the force along +z, the
// moment on the bending rotation and the torque on the twist. A cantilever
// along +x held at x = 0 with a force P along +z at its tip x = L thus shows a
// force of -P and a moment of P (L - x).
//
// Ownership: the model and the mesh are not owned and must outlive every call
// that reads them; elements, material and property records, the solver and
// the reaction matrix are owned. Calls are made one at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fem/coreElementOwner.h"
#include "fem/coreFemException.h"
#include "fem/coreSkylineOwner.h"
#include "platform/AfxString.h"

class CArchive;
class ZarpModel2D;
class coreFiniteElement;
class coreMaterial;
class ZarpMesh2D;
class coreProperties;
class coreSkylineSolver;
class coreSparseMatrix;
struct coreStructureParts;

class coreFemFactory : public coreElementOwner, public coreSkylineOwner {
 public:
  // Line-diagram component codes.
  static constexpr int16_t kDiagramForce = 8;
  static constexpr int16_t kDiagramMoment = 4;
  static constexpr int16_t kDiagramTorque = 3;

  // Mode 0 (the analysis object's) analyses; with any other mode every
  // operation returns at once (the queries without writing).
  explicit coreFemFactory(int32_t mode = 0);
  ~coreFemFactory() override;
  coreFemFactory(const coreFemFactory&) = delete;
  coreFemFactory& operator=(const coreFemFactory&) = delete;

  // The model and the mesh to analyse; null unlinks. Not owned. A mesh other
  // than the one the held results were computed on drops them.
  void SetModel(ZarpModel2D* model) { model_ = model; }
  void SetMesh(const ZarpMesh2D* mesh);
  ZarpModel2D* Model() const { return model_; }
  const ZarpMesh2D* Mesh() const { return mesh_; }

  // Stores the type; 0 or 1 set 2 dofs and 3 results per node, 2 sets 3 and
  // 5; any other value is stored and leaves both counts (Calculate refuses it).
  // A type that changes the counts drops the results held (displacements,
  // stresses, reactions, line diagrams, as Clear and more): laid out for the
  // other counts, they cannot be read with these.
  void SetAnalysisType(int32_t type);
  int32_t GetAnalysisType() override { return analysisType_; }

  // Deletes the elements and the material and property records, empties the
  // reactions, the supported-node list and the line diagrams, and resets the
  // reaction cursor. The displacement and stress lists of the last Calculate
  // stay while the mesh they belong to is linked as it was (see the file
  // comment); otherwise they go too.
  void Clear();

  // The analysis (see the file comment). Throws coreFemException by value,
  // with a message, at the first failure; the checks run in this order:
  //   1 no mesh linked, or no mesh element;
  //   2 no model linked, or no contour;
  //   3 neither a node support nor an edge support;
  //   4 no load case;
  //   9 an analysis type other than 0, 1, 2;
  //   8 model and mesh out of step: an element that is not a triangle or a
  //     quadrilateral of existing nodes, node coordinates that are not finite
  //     or lists of unequal length, a node load on a node without a mesh node,
  //     a contour load on a missing contour or with its start outside the
  //     contour's nodes, a load piece naming a missing load, element, edge or
  //     node, a model edge load inside its edge without a load piece (a load or
  //     case added after meshing), a beam assignment on an edge without mesh
  //     nodes or naming an undefined material or section, a support, skew
  //     direction or contour element list outside the mesh, a mesh linked to
  //     another model, a mesh made from geometry the model no longer has
  //     (ZarpMesh2D::MeshedGeometry: a node, edge, arc or figure added,
  //     removed or changed since the meshing), a model node whose mesh node
  //     is gone or lies elsewhere (farther than 1e-6 times the mesh's extent,
  //     or than the rounding of coordinates as large as the mesh's: moved
  //     after meshing), a node load on a mesh node that no
  //     element holds (it would be lost);
  //   5 a beam assignment in a plane analysis (after the surface elements);
  //   100 an element's data unusable (coreFiniteElement::CheckData; `element`
  //     names it), then a mechanism: a connected part whose supports leave
  //     a rigid-body motion free, a membrane piece turning about the single
  //     nodes that join it to the rest among them (coreRigidBodyCheck.h;
  //     "mechanism: the supports leave the ..."; `node`, `dof` and `equation`
  //     name the dof that moves most; checked once the equations are
  //     numbered, and reported before any failure of the factorisation), then
  //     any failure of the solver (`equation`, `node` and `dof` name the place
  //     of a numerical one; a zero or negative pivot of the held structure is
  //     told as "fewer than four significant digits (the system is
  //     ill-conditioned)"), and after each solution a displacement or
  //     reaction that is not finite (`node` and `dof` named), reactions that
  //     balance the case's loads to fewer than four significant digits on
  //     some part (coreLoadBalance.h; the same ill-conditioning text, the
  //     case and the part named, `node` the part's first node), or a nodal
  //     result that is not finite;
  //   10 a load vector entry that is not finite, or a contour load whose
  //     three nodes are collinear (the case, node and dof named);
  //   7 an element at a beam position is not a beam (line diagrams);
  //   100 a line-diagram position or value that is not finite (the case and
  //     the edge named).
  // A failure leaves no results, of this run or an earlier one: every query
  // answers as before any analysis and Store writes empty lists. The
  // elements and records built stay (the analysis object then Clears); the
  // load-case numbers written into the model stay either way.
  void Calculate();

  // ---- Node and element services (elements and solver) -------------------
  int32_t GetNodeCount() override;
  int32_t GetElementCount() override { return static_cast<int32_t>(elements_.size()); }
  int32_t GetDofsPerNode() override { return dofsPerNode_; }
  int32_t GetResultsPerNode() const { return resultsPerNode_; }
  // The mesh node's coordinates: 0 (S_OK), or 1 (S_FALSE) and nothing written
  // for a node out of range or without a mesh; `mode` with a non-zero mode.
  int32_t GetNodeCoordinates(int32_t node, double& x, double& y) override;
  int32_t GetNodeRestraints(int32_t node, int16_t* flags) override;
  bool HasNodeLocalSystem(int32_t node) override;
  bool GetNodeLocalSystem(int32_t node, std::vector<double>& R) override;
  int32_t GetElementNodeList(int32_t element, std::vector<int32_t>& nodes) override;
  int32_t GetElementStiffnessMatrix(int32_t element, std::vector<double>& K) override;
  // The element at `index` (null outside the list); owned by the factory.
  coreFiniteElement* Element(int32_t index) const;

  // ---- Result queries. Each first drops results that no longer belong to
  // the linked mesh (file comment). A load case without results, a node,
  // index or component that does not exist, or no linked model or mesh
  // answers false (or 0) -----------------------------------------------------
  // True and the value; false and 0.0 when it cannot be answered (false,
  // nothing written, with a non-zero mode). Types 0, 1: component 0 ux, 1 uy;
  // type 2: 2 w, 3 rx, 4 ry.
  bool GetDisplacement(const CString& loadCase, int32_t node, int32_t component, double& value);
  // As GetDisplacement. Types 0, 1: 0 sigma_x, 1 sigma_y, 2 tau_xy; type 2:
  // 3 M_x, 4 M_y, 5 M_xy, 6 Q_x, 7 Q_y.
  bool GetStress(const CString& loadCase, int32_t node, int32_t component, double& value);

  // Reactions (signs in the file comment). Components: types 0, 1: 0 Fx, 1 Fy;
  // type 2: 2 Fz, 3 the moment on rx, 4 the moment on ry; other components
  // 0.0. Without a linked model and mesh every reaction query answers false
  // (or 0).
  // Puts the cursor at the first supported node of the case; false (cursor
  // empty, so no later NextReaction answers for another case) for a case
  // without reactions.
  bool SelectReactionLoadCase(const CString& loadCase);
  // The cursor's node and its reaction component, then advances; false with
  // nothing written at the end.
  bool NextReaction(int32_t component, int32_t& node, double& value);
  // The supported nodes of the last Calculate (0 without reactions).
  int32_t GetSupportedNodeCount();
  bool GetReactionByIndex(const CString& loadCase, int32_t index, int32_t component, int32_t& node, double& value);
  bool GetReactionAtNode(const CString& loadCase, int32_t node, int32_t component, double& value);
  // By load-case number; 0.0 when there is no such entry.
  double GetReaction(int32_t caseNumber, int32_t node, int32_t component);

  // Positions and values of a line diagram (see the file comment); false, the
  // lists untouched, when there is none.
  bool GetLineDiagram(const CString& loadCase, int32_t edge, int32_t code, std::vector<double>& positions,
                      std::vector<double>& values);

  // The results record (encoding of model/ArchiveEncoding.h), version 3:
  //   int32 version; int32 mode; int32 dofs per node; int32 results per node;
  //   int32 analysis type; displacements and stresses (each: int32 case count,
  //   then per case int32 count and doubles); reactions (int32 case count; per
  //   case int32 entry count; per entry int32 node, int32 count, doubles);
  //   supported nodes (int32 count, int32 nodes); line diagrams (int32 case
  //   count; per case int32 edge count; per edge int32 edge id, int32 code
  //   count; per code int16 code, int32 pair count, (position, value) double
  //   pairs). Versions 1 and 2 end after the stresses and after the supported
  //   nodes; what they lack keeps its contents.
  // Writes the results a query would find: none (empty lists) for results
  // that no longer belong to the linked mesh, and none for results Load
  // would refuse, so every record written loads.
  void Store(CArchive& archive) const;
  // Reads a record into a scratch copy: every count is checked against the
  // bytes left, the mode must be this factory's, the dofs and results per
  // node must be a pair of an analysis type (2 and 3, or 3 and 5; the pair of
  // the type for types 0 to 2), lists must hold whole nodes and reactions one
  // value per dof (a version-1 record with other dofs than the reactions held
  // is refused; held results that no longer belong to the linked mesh count
  // as none), and every number must be finite, as every analysis that
  // succeeds leaves them. Only a record read whole and sound replaces the
  // results (and resets the reaction cursor); they then belong to no mesh
  // until a query reads them (file comment). Otherwise false and nothing
  // changes. Archive exceptions are caught.
  bool Load(CArchive& archive);

  // Read access for tests and the analysis object.
  const std::vector<std::vector<double>>& Displacements() const { return displacements_; }
  const std::vector<std::vector<double>>& Stresses() const { return stresses_; }
  int32_t FirstBeam() const { return firstBeam_; }
  // Equations of the last factorisation.
  int32_t EquationCount() const;

 private:
  using ReactionMap = std::map<int32_t, std::vector<double>>;
  using DiagramMap = std::map<int32_t, std::map<int16_t, std::vector<std::pair<double, double>>>>;

  // The analysis behind Calculate, which drops every result when it throws.
  void Run();
  // Clear without the results check: the elements, the records, reactions,
  // supported nodes, line diagrams and the reaction cursor go.
  void ClearRun();
  // Every result goes, and with it the mesh they belonged to.
  void ForgetResults();
  // Whether the held results are answered for the linked mesh as it stands:
  // true without results, false for results of another mesh or revision and
  // for loaded results whose lists do not fit the linked mesh.
  bool ResultsBelongToMesh() const;
  // Drops results that do not belong to the linked mesh; takes loaded
  // results that fit it as its results.
  void KeepResultsOfLinkedMesh();
  // Steps of Calculate.
  void CheckInputs();
  void BuildRecords();
  void BuildElements();
  void CheckElements();
  // Fails (code 100, the node, dof and equation named) when the supports
  // leave a rigid-body motion of a connected part free (coreRigidBodyCheck.h).
  void CheckRigidBodyRestraints();
  // The solver's failure, told as ill-conditioning when it is a zero or
  // negative pivot: once the supports are known to hold every rigid-body
  // motion, only rounding leaves such a pivot.
  coreFemException HeldStructureFailure() const;
  // Fails (code 100, the case and the part named) when the reactions of a
  // solved case balance its loads to fewer than four significant digits on
  // some part (coreLoadBalance.h).
  void CheckBalance(int32_t caseNumber, const CString& name, const coreStructureParts& parts,
                    const std::vector<double>& F);
  // Results must be finite: fails (code 100) naming the case, the node and
  // the entry (`index`: dof or result component) of the first one that is not.
  [[noreturn]] void FailNotFinite(int32_t caseNumber, const char* what, int32_t node, int32_t index);
  void CheckFinite(int32_t caseNumber, const char* what, const std::vector<double>& values, int32_t perNode);
  void NumberLoadCases();
  void AssembleLoads(int32_t caseNumber, const CString& name, std::vector<double>& F);
  void AddEdgeLoads(const CString& name, std::vector<double>& F);
  void AddContourLoads(const std::vector<int32_t>& loadIds, std::vector<double>& F);
  void AverageNodalResults(int32_t caseNumber);
  void BuildReactionMatrix();
  void ComputeReactions(const std::vector<double>& u, const std::vector<double>& F, ReactionMap& map);
  void ComputeBeamDiagrams();

  // Result index of a load case by name, -1 when none (see the file comment).
  int32_t CaseIndex(const CString& loadCase) const;
  // The reaction value of `component` from a node's entry; false for a
  // component outside the type's mapping or another analysis type.
  bool ReactionComponent(const std::vector<double>& entry, int32_t component, double& value) const;

  int32_t mode_;
  int32_t dofsPerNode_ = 2;
  int32_t resultsPerNode_ = 3;
  std::vector<std::unique_ptr<coreFiniteElement>> elements_;           // surface elements, then beams
  std::map<int32_t, std::unique_ptr<coreMaterial>> contourMaterials_;  // 0: the default
  std::map<CString, std::unique_ptr<coreMaterial>> namedMaterials_;
  std::map<int32_t, std::unique_ptr<coreProperties>> contourProperties_;  // 0: the default
  std::map<CString, std::unique_ptr<coreProperties>> namedSections_;
  std::unique_ptr<coreSkylineSolver> solver_;
  std::unique_ptr<coreSparseMatrix> reactionMatrix_;
  int32_t analysisType_ = 0;
  const ZarpMesh2D* mesh_ = nullptr;                // not owned
  ZarpModel2D* model_ = nullptr;                    // not owned
  std::vector<std::vector<double>> displacements_;  // per case: node x dofs
  std::vector<std::vector<double>> stresses_;       // per case: node x results, nodal averages
  std::vector<ReactionMap> reactions_;              // per case: node -> dofs values
  std::vector<int32_t> supportedNodes_;
  std::vector<DiagramMap> lineDiagrams_;    // per case
  std::map<CString, int32_t> caseNumbers_;  // names at the last Calculate -> case number
  int32_t firstBeam_ = 0;
  // The mesh the held results belong to and its revision then; none without
  // results and for loaded results until a query reads them with a mesh.
  struct ResultsMesh {
    const ZarpMesh2D* mesh = nullptr;  // not owned
    uint64_t revision = 0;
  };
  std::optional<ResultsMesh> resultsMesh_;
  // Reaction cursor: the case it walks and the last node answered; a key
  // rather than an iterator, so a reload never leaves it dangling.
  int32_t cursorCase_ = -1;
  std::optional<int32_t> cursorNode_;
};
