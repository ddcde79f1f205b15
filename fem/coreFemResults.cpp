// coreFemFactory: reactions, line diagrams and the result queries.
#include <cmath>
#include <cstddef>
#include <string>

#include "fem/coreB2NPL.h"
#include "fem/coreFemFactory.h"
#include "fem/coreFiniteElement.h"
#include "fem/coreSparseMatrix.h"
#include "mesh/ZarpMesh2D.h"
#include "model/ZarpModel2D.h"

// ---- reactions ---------------------------------------------------------------

void coreFemFactory::BuildReactionMatrix() {
  // The reaction matrix spans every global dof of the mesh, and global dof i of node k sits at k *
  // d + i.
  const auto d = static_cast<int32_t>(dofsPerNode_);
  reactionMatrix_->Resize(mesh_->NodeCount() * d);
  const auto& supports = mesh_->NodeSupports();
  std::vector<int32_t> nodes;
  std::vector<double> K;
  // Only elements that touch a supported node are assembled. The row of each supported node then
  // holds the contributions of every element around that node. Rows of unsupported nodes stay
  // incomplete, but ComputeReactions reads only supported rows.
  for (const auto& e : elements_) {
    const auto n = static_cast<int32_t>(e->GetNodes(nodes));
    bool supported = false;
    for (int32_t k = 0; k < n && !supported; ++k) supported = supports.count(nodes[static_cast<size_t>(k)]) != 0;
    if (!supported) continue;
    const int32_t m = e->GetStiffness(K);
    // An element whose stiffness does not have the size n * d adds nothing to the matrix.
    if (m != n * d || K.size() != static_cast<size_t>(m) * m) continue;
    // Local row r belongs to local node r / d and dof r % d. For example, with d = 3 and r = 4,
    // the entry goes to nodes[1] * 3 + 1.
    for (int32_t r = 0; r < m; ++r)
      for (int32_t c = 0; c < m; ++c)
        reactionMatrix_->Add(nodes[static_cast<size_t>(r / d)] * d + r % d,
                             nodes[static_cast<size_t>(c / d)] * d + c % d, K[static_cast<size_t>(r) * m + c]);
  }
}

// Works out R = K u - F over all dofs and keeps the components of each supported node in `map`.
void coreFemFactory::ComputeReactions(const std::vector<double>& u, const std::vector<double>& F, ReactionMap& map) {
  std::vector<double> R;
  reactionMatrix_->Multiply(u, R);
  // The subtraction stops at the shorter of R and F.
  for (size_t i = 0; i < R.size() && i < F.size(); ++i) R[i] -= F[i];
  // supportedNodes_ is filled only on the first call. Later calls for other load cases therefore
  // keep the node order that NodeSupports gave then, and add no duplicates.
  const bool fillNodes = supportedNodes_.empty();
  const auto d = static_cast<size_t>(dofsPerNode_);
  for (const auto& [node, support] : mesh_->NodeSupports()) {
    std::vector<double>& values = map[node];
    // Each entry starts as d zeros, so a component that is not restrained reads 0.
    values.assign(d, 0.0);
    if (fillNodes) supportedNodes_.push_back(node);
    const bool* f = support.flags;
    const size_t base = static_cast<size_t>(node) * d;
    // A skew support turns the pair (ux, uy), or (rx, ry) of a plate: its
    // reaction lies along the restrained local directions and has both global
    // components.
    const bool skew = mesh_->NodeDirections().count(node) != 0;
    // Membranes report flags 0 and 1 as values 0 and 1. Plates report flag 2 as value 0, and flags
    // 3 and 4 as values 1 and 2.
    if (d == 2) {
      // At a skew node, one restrained flag of the pair reports both components. For example, with
      // only f[0] set, both values[0] and values[1] are taken from R.
      const bool pair = skew && (f[0] || f[1]);
      if (f[0] || pair) values[0] = R[base];
      if (f[1] || pair) values[1] = R[base + 1];
    } else {
      const bool pair = skew && (f[3] || f[4]);
      if (f[2]) values[0] = R[base];
      if (f[3] || pair) values[1] = R[base + 1];
      if (f[4] || pair) values[2] = R[base + 2];
    }
  }
}

// Maps the external component number to an index into a reaction entry. Types 0 and 1 take
// components 0 and 1 as they stand. Type 2 maps components 2..4 to 0..2, so component 3 gives
// entry[1]. Any other component of a known type yields 0 and true. An unknown type returns false
// and leaves `value` as it was.
bool coreFemFactory::ReactionComponent(const std::vector<double>& entry, int32_t component, double& value) const {
  int32_t index = -1;
  if (analysisType_ == 0 || analysisType_ == 1) {
    if (component == 0 || component == 1) index = component;
  } else if (analysisType_ == 2) {
    if (component >= 2 && component <= 4) index = component - 2;
  } else {
    return false;
  }
  // An index beyond the entry, as with an empty entry, yields 0.
  value = index >= 0 && static_cast<size_t>(index) < entry.size() ? entry[static_cast<size_t>(index)] : 0.0;
  return true;
}

// Gives -1 when there is no model or mesh, or when the name is unknown.
int32_t coreFemFactory::CaseIndex(const CString& loadCase) const {
  if (model_ == nullptr || mesh_ == nullptr) return -1;
  // caseNumbers_ is used when it holds names, and the model's case ids are used otherwise.
  if (!caseNumbers_.empty()) {
    const auto it = caseNumbers_.find(loadCase);
    return it == caseNumbers_.end() ? -1 : it->second;
  }
  // Results loaded from an archive: the numbers the model's cases hold.
  const auto it = model_->m_loadCases.find(loadCase);
  return it == model_->m_loadCases.end() ? -1 : it->second.id;
}

bool coreFemFactory::SelectReactionLoadCase(const CString& loadCase) {
  if (mode_ != 0) return false;
  KeepResultsOfLinkedMesh();
  const int32_t c = CaseIndex(loadCase);
  cursorNode_.reset();
  // An unknown case, or one with no stored reactions, leaves the cursor at -1. NextReaction then
  // answers false.
  cursorCase_ = c >= 0 && static_cast<size_t>(c) < reactions_.size() ? c : -1;
  return cursorCase_ >= 0;
}

bool coreFemFactory::NextReaction(int32_t component, int32_t& node, double& value) {
  KeepResultsOfLinkedMesh();
  if (model_ == nullptr || mesh_ == nullptr || cursorCase_ < 0 || static_cast<size_t>(cursorCase_) >= reactions_.size())
    return false;
  const ReactionMap& map = reactions_[static_cast<size_t>(cursorCase_)];
  // The cursor remembers the last node returned, and upper_bound moves on to the next larger node
  // id. With supported nodes 3, 7 and 12, calls return 3, then 7, then 12, then false.
  const auto it = cursorNode_ ? map.upper_bound(*cursorNode_) : map.begin();
  if (it == map.end()) return false;
  double v = 0.0;
  // `value` is written only when ReactionComponent accepts the analysis type. The node and the
  // cursor advance either way.
  if (ReactionComponent(it->second, component, v)) value = v;
  node = it->first;
  cursorNode_ = it->first;
  return true;
}

int32_t coreFemFactory::GetSupportedNodeCount() {
  KeepResultsOfLinkedMesh();
  if (model_ == nullptr || mesh_ == nullptr || reactions_.empty()) return 0;
  // The size of the first case's map is used as the count for every case.
  return static_cast<int32_t>(reactions_[0].size());
}

bool coreFemFactory::GetReactionByIndex(const CString& loadCase, int32_t index, int32_t component, int32_t& node,
                                        double& value) {
  if (index < 0 || index >= GetSupportedNodeCount() || static_cast<size_t>(index) >= supportedNodes_.size())
    return false;
  if (mode_ != 0) return true;
  const int32_t c = CaseIndex(loadCase);
  if (c < 0 || static_cast<size_t>(c) >= reactions_.size()) return false;
  const ReactionMap& map = reactions_[static_cast<size_t>(c)];
  // `index` counts through supportedNodes_ in the order recorded by the first ComputeReactions
  // call.
  const int32_t k = supportedNodes_[static_cast<size_t>(index)];
  const auto it = map.find(k);
  node = k;
  double v = 0.0;
  // A node with no stored entry for this case is read from an empty entry and gives 0.
  if (ReactionComponent(it != map.end() ? it->second : std::vector<double>{}, component, v)) value = v;
  return true;
}

bool coreFemFactory::GetReactionAtNode(const CString& loadCase, int32_t node, int32_t component, double& value) {
  if (mode_ != 0) return false;
  KeepResultsOfLinkedMesh();
  const int32_t c = CaseIndex(loadCase);
  if (c < 0 || static_cast<size_t>(c) >= reactions_.size()) return false;
  const ReactionMap& map = reactions_[static_cast<size_t>(c)];
  const auto it = map.find(node);
  if (it == map.end()) return false;
  double v = 0.0;
  if (ReactionComponent(it->second, component, v)) value = v;
  return true;
}

// Takes the stored case number directly instead of a name. Any unknown case, node or component
// gives 0, which cannot be told apart from a zero reaction.
double coreFemFactory::GetReaction(int32_t caseNumber, int32_t node, int32_t component) {
  KeepResultsOfLinkedMesh();
  if (caseNumber < 0 || static_cast<size_t>(caseNumber) >= reactions_.size()) return 0.0;
  const ReactionMap& map = reactions_[static_cast<size_t>(caseNumber)];
  const auto it = map.find(node);
  double v = 0.0;
  if (it == map.end() || !ReactionComponent(it->second, component, v)) return 0.0;
  return v;
}

// ---- displacements and stresses ----------------------------------------------

bool coreFemFactory::GetDisplacement(const CString& loadCase, int32_t node, int32_t component, double& value) {
  if (mode_ != 0) return false;
  KeepResultsOfLinkedMesh();
  // `value` is cleared first, so every false return leaves it at 0.
  value = 0.0;
  int32_t index = -1;
  if (analysisType_ == 2) {
    if (component >= 2 && component <= 4) index = component - 2;
  } else if ((analysisType_ == 0 || analysisType_ == 1) && (component == 0 || component == 1)) {
    index = component;  // no component of another type is answered
  }
  const int32_t c = CaseIndex(loadCase);
  if (c < 0 || static_cast<size_t>(c) >= displacements_.size() || index < 0 || index >= dofsPerNode_ || node < 0 ||
      node >= GetNodeCount())
    return false;
  const std::vector<double>& list = displacements_[static_cast<size_t>(c)];
  // Displacements are node-major. For example, on a plate, node 5 with component 3 gives index 1
  // and reads entry 5 * 3 + 1 = 16.
  const size_t at = static_cast<size_t>(node) * dofsPerNode_ + index;
  if (at >= list.size()) return false;
  value = list[at];
  return true;
}

bool coreFemFactory::GetStress(const CString& loadCase, int32_t node, int32_t component, double& value) {
  if (mode_ != 0) return false;
  KeepResultsOfLinkedMesh();
  value = 0.0;
  // Plates keep Q_x, Q_y, M_x, M_y, M_xy per node; components 3..5 are the
  // moments and 6, 7 the shear forces.
  int32_t index = -1;
  if (analysisType_ == 2) {
    // Components 3..5 map to entries 2..4 (the moments), and 6 and 7 map to entries 0 and 1 (the
    // shear forces). So component 6 reads Q_x.
    if (component >= 3 && component <= 5) index = component - 1;
    if (component == 6 || component == 7) index = component - 6;
  } else if ((analysisType_ == 0 || analysisType_ == 1) && component >= 0 && component <= 2) {
    index = component;
  }
  const int32_t c = CaseIndex(loadCase);
  if (c < 0 || static_cast<size_t>(c) >= stresses_.size() || index < 0 || index >= resultsPerNode_ || node < 0 ||
      node >= GetNodeCount())
    return false;
  const std::vector<double>& list = stresses_[static_cast<size_t>(c)];
  // Stresses are node-major with resultsPerNode_ entries per node.
  const size_t at = static_cast<size_t>(node) * resultsPerNode_ + index;
  if (at >= list.size()) return false;
  value = list[at];
  return true;
}

// ---- line diagrams -------------------------------------------------------------

void coreFemFactory::ComputeBeamDiagrams() {
  // Diagrams exist only for plate analyses, where the grillage beams live.
  if (analysisType_ != 2) return;
  // Existing diagrams are replaced by one empty map per load case.
  lineDiagrams_.assign(displacements_.size(), DiagramMap{});
  // Beam elements are read in a run that starts at firstBeam_. Each assigned edge, taken in map
  // order, takes nodes.size() - 1 consecutive elements. A non-beam at any position in the run
  // throws notABeam.
  size_t position = static_cast<size_t>(firstBeam_);
  std::vector<double> e;
  for (const auto& [edge, assignment] : model_->m_edgeAssignments) {
    const std::vector<int>& nodes = mesh_->EdgeNodeLists().at(edge).nodes;
    // Positions: length along the node polyline over its whole length.
    std::vector<double> along(nodes.size(), 0.0);
    for (size_t k = 1; k < nodes.size(); ++k) {
      double xa = 0.0, ya = 0.0, xb = 0.0, yb = 0.0;
      GetNodeCoordinates(nodes[k - 1], xa, ya);
      GetNodeCoordinates(nodes[k], xb, yb);
      along[k] = along[k - 1] + std::hypot(xb - xa, yb - ya);
    }
    const double total = along.back();
    // Positions become fractions of the polyline length. Nodes at lengths 0, 2 and 5 give 0, 0.4
    // and 1. An edge of zero length puts every position at 0.
    for (double& s : along) s = total > 0.0 ? s / total : 0.0;
    for (size_t k = 0; k + 1 < nodes.size(); ++k, ++position) {
      auto* beam = position < elements_.size() ? dynamic_cast<coreB2NPL*>(elements_[position].get()) : nullptr;
      if (beam == nullptr)
        throw coreFemException(coreFemError::notABeam, "element " + std::to_string(position) +
                                                           " at a beam position of edge " + std::to_string(edge) +
                                                           " is not a beam");
      const auto a = static_cast<size_t>(nodes[k]);
      const auto b = static_cast<size_t>(nodes[k + 1]);
      for (size_t c = 0; c < displacements_.size(); ++c) {
        const std::vector<double>& u = displacements_[c];
        // Gathers the three dofs of both end nodes (plate layout, 3 per node). ComputeNodalValues
        // then replaces them with the end values in place.
        e.assign({u[a * 3], u[a * 3 + 1], u[a * 3 + 2], u[b * 3], u[b * 3 + 1], u[b * 3 + 2]});
        beam->ComputeNodalValues(e);
        // A non-finite position or result fails the whole computation, and the offending element
        // index is attached to the exception.
        bool finite = std::isfinite(along[k]) && std::isfinite(along[k + 1]);
        for (const double v : e) finite = finite && std::isfinite(v);
        if (!finite) {
          coreFemException failure(coreFemError::solverFailed, "load case number " + std::to_string(c) +
                                                                   ": the line diagram of edge " +
                                                                   std::to_string(edge) + " is not finite at beam " +
                                                                   "element " + std::to_string(position));
          failure.element = static_cast<int32_t>(position);
          throw failure;
        }
        auto& codes = lineDiagrams_[c][edge];
        // Each segment adds a start point and an end point to every code. An interior node
        // therefore appears twice at the same position, once from each neighbouring segment, so a
        // jump there is kept. The end node's values enter negated.
        codes[kDiagramForce].emplace_back(along[k], e[0]);
        codes[kDiagramMoment].emplace_back(along[k], e[1]);
        codes[kDiagramTorque].emplace_back(along[k], e[2]);
        codes[kDiagramForce].emplace_back(along[k + 1], -e[3]);
        codes[kDiagramMoment].emplace_back(along[k + 1], -e[4]);
        codes[kDiagramTorque].emplace_back(along[k + 1], -e[5]);
      }
    }
  }
}

bool coreFemFactory::GetLineDiagram(const CString& loadCase, int32_t edge, int32_t code, std::vector<double>& positions,
                                    std::vector<double>& values) {
  if (mode_ != 0) return false;
  KeepResultsOfLinkedMesh();
  const int32_t c = CaseIndex(loadCase);
  if (c < 0 || static_cast<size_t>(c) >= lineDiagrams_.size()) return false;
  const DiagramMap& map = lineDiagrams_[static_cast<size_t>(c)];
  const auto e = map.find(edge);
  if (e == map.end()) return false;
  // The code is range-checked before it is narrowed to int16_t, so an out-of-range code fails
  // instead of wrapping onto another code.
  if (code < INT16_MIN || code > INT16_MAX) return false;
  const auto k = e->second.find(static_cast<int16_t>(code));
  if (k == e->second.end()) return false;
  positions.clear();
  values.clear();
  // Points are copied in the order they were stored. Positions are fractions of the edge length,
  // from 0 to 1.
  for (const auto& [s, v] : k->second) {
    positions.push_back(s);
    values.push_back(v);
  }
  return true;
}
