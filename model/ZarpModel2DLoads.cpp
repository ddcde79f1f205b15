// Node, edge and contour loads in named load cases. Edge-load and
// contour-load edits notify the linked mesh; node-load edits do not.
#include <cmath>

#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"
#include "model/coreGeometry.h"

namespace {

// A load's values are accepted when they are all finite and not all zero.
bool UsableValues(const double* v, int count) {
  // Summing absolute values makes the sum zero only when every value is zero: {0, -2, 0} sums to 2
  // and is accepted, while {0, 0, 0} is refused. A NaN or infinity returns false at once, and a
  // count of 0 leaves the sum at 0, which is refused.
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(v[i])) return false;
    sum += std::fabs(v[i]);
  }
  return sum != 0.0;
}

// Copies the N arguments into out in order. The static_assert turns a wrong argument count into a
// compile error, and the comma fold is sequenced left to right, so out[0] receives the first
// argument.
template <int N, class... D>
void Gather(double (&out)[N], D... d) {
  static_assert(sizeof...(D) == N);
  int i = 0;
  ((out[i++] = d), ...);
}

// Writes each value through its matching pointer. Callers test every pointer with AnyNullIn first,
// because this writes without checking.
template <int N>
void Scatter(const double (&in)[N], double* const (&out)[N]) {
  for (int i = 0; i < N; ++i) *out[i] = in[i];
}

template <int N>
bool AnyNullIn(double* const (&p)[N]) {
  for (double* q : p)
    if (!q) return true;
  return false;
}

}  // namespace

// Takes the id out of its case's list, when that case still exists, and then drops the record; it
// returns false for an unknown id. The linked mesh is not notified here: the edge and contour
// callers do that themselves.
template <class Load>
bool ZarpModel2D::EraseLoad(std::map<int32_t, Load>& loads, std::vector<int32_t> LoadCase::*list,
                            int32_t loadId) {
  auto it = loads.find(loadId);
  if (it == loads.end()) return false;
  if (auto lc = m_loadCases.find(it->second.loadCase); lc != m_loadCases.end())
    RemoveId(lc->second.*list, loadId);
  loads.erase(it);
  return true;
}

// owner is a pointer to member that picks the node, edge or contour field to match. The result is
// a separate list in ascending id order, so callers can delete those loads without erasing from a
// map while iterating over it.
template <class Load>
std::vector<int32_t> ZarpModel2D::LoadsOfCase(const std::map<int32_t, Load>& loads, int32_t Load::*owner,
                                              int32_t ownerId, const CString& loadCase) {
  std::vector<int32_t> matches;
  for (const auto& [id, l] : loads)
    if (l.*owner == ownerId && l.loadCase == loadCase) matches.push_back(id);
  return matches;
}

// Searches cyclically from startIndex for the first position whose node, next node and the node
// after that are not collinear, and writes it to found. For nodes (0,0), (1,0), (2,0), (2,1)
// starting at 0, the first triple is collinear and position 1 is returned. The result is false for
// an unknown contour, an index out of range, or when no triple qualifies.
bool ZarpModel2D::FindContourLoadStart(int32_t contour, int32_t startIndex, int32_t* found) const {
  auto it = m_contours.find(contour);
  if (it == m_contours.end()) return false;
  const auto& ids = it->second.nodeIds;
  const int32_t n = static_cast<int32_t>(ids.size());
  if (startIndex < 0 || startIndex >= n) return false;
  const coreGeometry g = ModelGeometry();  // collinear relative to the model's size
  int32_t i = startIndex;
  do {
    // Both successors wrap to 0 past the last node, so the node list is treated as a closed loop.
    const int32_t j = i == n - 1 ? 0 : i + 1;
    const int32_t k = j == n - 1 ? 0 : j + 1;
    auto a = m_nodes.find(ids[i]), b = m_nodes.find(ids[j]), c = m_nodes.find(ids[k]);
    // A triple with a node id missing from m_nodes is skipped, as a collinear one would be.
    if (a != m_nodes.end() && b != m_nodes.end() && c != m_nodes.end() &&
        !g.AreCollinear(a->second.x, a->second.y, b->second.x, b->second.y, c->second.x,
                        c->second.y)) {
      *found = i;
      return true;
    }
    // The loop ends after one full turn back to startIndex, so each position is tried once and the
    // search always stops.
    i = i == n - 1 ? 0 : i + 1;
  } while (i != startIndex);
  return false;
}

// ---- node loads ----------------------------------------------------------------

HRESULT ZarpModel2D::AddNodeLoad(LONG node, BSTR loadCase, double v1, double v2, double v3,
                                 double v4, double v5, double v6, LONG* loadId, VARIANT_BOOL* ok) {
  if (AnyNull(loadId, ok)) return S_FALSE;
  NodeLoad load;
  Gather(load.values, v1, v2, v3, v4, v5, v6);
  load.node = node;
  load.loadCase = CString::FromBstr(loadCase);
  // Every check comes before the id is taken, so a refused load uses up no id. Node-load edits
  // never call NotifyMesh.
  if (!m_nodes.count(node) || load.loadCase.IsEmpty() || !UsableValues(load.values, 6) ||
      !IdsLeft(m_nextLoadId))
    return Answer(ok, false);
  const int32_t id = m_nextLoadId++;
  EnsureLoadCase(load.loadCase).nodeLoadIds.push_back(id);
  m_nodeLoads[id] = load;
  *loadId = id;
  return Answer(ok, true);
}

// A whole new load is built from the arguments. If it is refused, the stored load keeps its old
// node, case and values.
HRESULT ZarpModel2D::ModifyNodeLoad(LONG loadId, LONG node, BSTR loadCase, double v1, double v2,
                                    double v3, double v4, double v5, double v6, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  auto it = m_nodeLoads.find(loadId);
  if (it == m_nodeLoads.end()) return Answer(ok, false);
  NodeLoad load;
  Gather(load.values, v1, v2, v3, v4, v5, v6);
  load.node = node;
  load.loadCase = CString::FromBstr(loadCase);
  if (load.loadCase.IsEmpty() || !UsableValues(load.values, 6) || !m_nodes.count(node))
    return Answer(ok, false);
  // This must run before the overwrite below, because it reads the old case name from it->second.
  MoveLoadBetweenCases(&LoadCase::nodeLoadIds, loadId, it->second.loadCase, load.loadCase);
  it->second = load;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DeleteNodeLoad(LONG loadId, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!EraseLoad(m_nodeLoads, &LoadCase::nodeLoadIds, loadId)) return Answer(ok, false);
  return Answer(ok, true);
}

// True when at least one load of that node in that case was deleted. An unknown node or case gives
// false.
bool ZarpModel2D::DeleteNodeLoadsOfCaseImpl(int32_t node, const CString& loadCase) {
  const std::vector<int32_t> matches = LoadsOfCase(m_nodeLoads, &NodeLoad::node, node, loadCase);
  VARIANT_BOOL ok;
  for (int32_t id : matches) DeleteNodeLoad(id, &ok);
  return !matches.empty();
}

HRESULT ZarpModel2D::DeleteNodeLoadsOfCase(LONG node, BSTR loadCase, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  return Answer(ok, DeleteNodeLoadsOfCaseImpl(node, CString::FromBstr(loadCase)));
}

HRESULT ZarpModel2D::GetNodeLoadCount(LONG* n) {
  if (AnyNull(n)) return S_FALSE;
  *n = static_cast<LONG>(m_nodeLoads.size());
  return S_OK;
}

HRESULT ZarpModel2D::ResetNodeLoads() {
  m_nodeLoadCursor.Reset();
  return S_OK;
}

namespace {

// loadId is optional: GetNodeLoad passes nullptr because its caller already has the id. The
// loadCase BSTR is newly allocated and belongs to the caller.
HRESULT WriteNodeLoad(int32_t id, const NodeLoad& l, LONG* loadId, LONG* node, BSTR* loadCase,
                      double* const (&v)[6], VARIANT_BOOL* ok) {
  if (loadId) *loadId = id;
  *node = l.node;
  *loadCase = l.loadCase.AllocSysString();
  Scatter(l.values, v);
  return Answer(ok, true);
}

}  // namespace

HRESULT ZarpModel2D::NextNodeLoad(LONG* loadId, LONG* node, BSTR* loadCase, double* v1,
                                  double* v2, double* v3, double* v4, double* v5, double* v6,
                                  VARIANT_BOOL* ok) {
  double* const v[6] = {v1, v2, v3, v4, v5, v6};
  // Every output pointer is checked before the cursor moves, so a call with a null argument does
  // not skip a load.
  if (AnyNull(loadId, node, loadCase, ok) || AnyNullIn(v)) return S_FALSE;
  auto* e = m_nodeLoadCursor.Next(m_nodeLoads);
  if (!e) return Answer(ok, false);
  return WriteNodeLoad(e->first, e->second, loadId, node, loadCase, v, ok);
}

HRESULT ZarpModel2D::GetNodeLoad(LONG loadId, LONG* node, BSTR* loadCase, double* v1, double* v2,
                                 double* v3, double* v4, double* v5, double* v6,
                                 VARIANT_BOOL* ok) {
  double* const v[6] = {v1, v2, v3, v4, v5, v6};
  if (AnyNull(node, loadCase, ok) || AnyNullIn(v)) return S_FALSE;
  auto it = m_nodeLoads.find(loadId);
  if (it == m_nodeLoads.end()) return Answer(ok, false);
  return WriteNodeLoad(it->first, it->second, nullptr, node, loadCase, v, ok);
}

// ---- edge loads ----------------------------------------------------------------

namespace {

// All twelve values are tested together, so a load that is zero at its start and nonzero at its
// end is accepted. start and end only need to be finite; no range is imposed on them.
bool UsableEdgeLoad(const EdgeLoad& l) {
  double all[12];
  for (int i = 0; i < 6; ++i) {
    all[i] = l.startValues[i];
    all[6 + i] = l.endValues[i];
  }
  return !l.loadCase.IsEmpty() && UsableValues(all, 12) && std::isfinite(l.start) &&
         std::isfinite(l.end);
}

}  // namespace

HRESULT ZarpModel2D::AddEdgeLoad(LONG edge, BSTR loadCase, VARIANT_BOOL globalAxes, double start,
                                 double end, double s1, double s2, double s3, double s4, double s5,
                                 double s6, double e1, double e2, double e3, double e4, double e5,
                                 double e6, LONG* loadId, VARIANT_BOOL* ok) {
  if (AnyNull(loadId, ok)) return S_FALSE;
  EdgeLoad load;
  Gather(load.startValues, s1, s2, s3, s4, s5, s6);
  Gather(load.endValues, e1, e2, e3, e4, e5, e6);
  load.start = start;
  load.end = end;
  load.edge = edge;
  // Any nonzero flag counts as true; a VARIANT_BOOL true value is -1, not 1.
  load.globalAxes = globalAxes != 0;
  load.loadCase = CString::FromBstr(loadCase);
  // The edge must exist, but its use count is not checked, so a load may sit on an edge that no
  // figure uses.
  if (!m_edges.count(edge) || !UsableEdgeLoad(load) || !IdsLeft(m_nextLoadId))
    return Answer(ok, false);
  const int32_t id = m_nextLoadId++;
  EnsureLoadCase(load.loadCase).edgeLoadIds.push_back(id);
  m_edgeLoads[id] = load;
  *loadId = id;
  // The mesh is told after the record is stored, so it sees the new load.
  NotifyMesh();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::ModifyEdgeLoad(LONG loadId, LONG edge, BSTR loadCase, VARIANT_BOOL globalAxes,
                                    double start, double end, double s1, double s2, double s3,
                                    double s4, double s5, double s6, double e1, double e2,
                                    double e3, double e4, double e5, double e6, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  auto it = m_edgeLoads.find(loadId);
  if (it == m_edgeLoads.end()) return Answer(ok, false);
  EdgeLoad load;
  Gather(load.startValues, s1, s2, s3, s4, s5, s6);
  Gather(load.endValues, e1, e2, e3, e4, e5, e6);
  load.start = start;
  load.end = end;
  load.edge = edge;
  load.globalAxes = globalAxes != 0;
  load.loadCase = CString::FromBstr(loadCase);
  if (!UsableEdgeLoad(load) || !m_edges.count(edge)) return Answer(ok, false);
  // The case lists are updated before the overwrite, which replaces the old case name.
  MoveLoadBetweenCases(&LoadCase::edgeLoadIds, loadId, it->second.loadCase, load.loadCase);
  it->second = load;
  NotifyMesh();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DeleteEdgeLoad(LONG loadId, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!EraseLoad(m_edgeLoads, &LoadCase::edgeLoadIds, loadId)) return Answer(ok, false);
  NotifyMesh();
  return Answer(ok, true);
}

// Each DeleteEdgeLoad call already notifies the mesh, and one more notification follows when
// anything matched.
bool ZarpModel2D::DeleteEdgeLoadsOfCaseImpl(int32_t edge, const CString& loadCase) {
  const std::vector<int32_t> matches = LoadsOfCase(m_edgeLoads, &EdgeLoad::edge, edge, loadCase);
  VARIANT_BOOL ok;
  for (int32_t id : matches) DeleteEdgeLoad(id, &ok);
  if (!matches.empty()) NotifyMesh();
  return !matches.empty();
}

HRESULT ZarpModel2D::DeleteEdgeLoadsOfCase(LONG edge, BSTR loadCase, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  return Answer(ok, DeleteEdgeLoadsOfCaseImpl(edge, CString::FromBstr(loadCase)));
}

HRESULT ZarpModel2D::GetEdgeLoadCount(LONG* n) {
  if (AnyNull(n)) return S_FALSE;
  *n = static_cast<LONG>(m_edgeLoads.size());
  return S_OK;
}

HRESULT ZarpModel2D::ResetEdgeLoads() {
  m_edgeLoadCursor.Reset();
  return S_OK;
}

namespace {

HRESULT WriteEdgeLoad(int32_t id, const EdgeLoad& l, LONG* loadId, LONG* edge, BSTR* loadCase,
                      VARIANT_BOOL* globalAxes, double* start, double* end,
                      double* const (&s)[6], double* const (&e)[6], VARIANT_BOOL* ok) {
  if (loadId) *loadId = id;
  *edge = l.edge;
  *loadCase = l.loadCase.AllocSysString();
  *globalAxes = ToStored(l.globalAxes);
  *start = l.start;
  *end = l.end;
  Scatter(l.startValues, s);
  Scatter(l.endValues, e);
  return Answer(ok, true);
}

}  // namespace

HRESULT ZarpModel2D::NextEdgeLoad(LONG* loadId, LONG* edge, BSTR* loadCase,
                                  VARIANT_BOOL* globalAxes, double* start, double* end, double* s1,
                                  double* s2, double* s3, double* s4, double* s5, double* s6,
                                  double* e1, double* e2, double* e3, double* e4, double* e5,
                                  double* e6, VARIANT_BOOL* ok) {
  double* const s[6] = {s1, s2, s3, s4, s5, s6};
  double* const e[6] = {e1, e2, e3, e4, e5, e6};
  if (AnyNull(loadId, edge, loadCase, globalAxes, start, end, ok) || AnyNullIn(s) || AnyNullIn(e))
    return S_FALSE;
  // Uses its own cursor, independent of those for node and contour loads; ResetEdgeLoads restarts
  // it.
  auto* entry = m_edgeLoadCursor.Next(m_edgeLoads);
  if (!entry) return Answer(ok, false);
  return WriteEdgeLoad(entry->first, entry->second, loadId, edge, loadCase, globalAxes, start, end,
                       s, e, ok);
}

HRESULT ZarpModel2D::GetEdgeLoad(LONG loadId, LONG* edge, BSTR* loadCase, VARIANT_BOOL* globalAxes,
                                 double* start, double* end, double* s1, double* s2, double* s3,
                                 double* s4, double* s5, double* s6, double* e1, double* e2,
                                 double* e3, double* e4, double* e5, double* e6, VARIANT_BOOL* ok) {
  double* const s[6] = {s1, s2, s3, s4, s5, s6};
  double* const e[6] = {e1, e2, e3, e4, e5, e6};
  if (AnyNull(edge, loadCase, globalAxes, start, end, ok) || AnyNullIn(s) || AnyNullIn(e))
    return S_FALSE;
  auto it = m_edgeLoads.find(loadId);
  if (it == m_edgeLoads.end()) return Answer(ok, false);
  return WriteEdgeLoad(it->first, it->second, nullptr, edge, loadCase, globalAxes, start, end, s, e,
                       ok);
}

// ---- contour loads ---------------------------------------------------------------

HRESULT ZarpModel2D::AddContourLoad(LONG contour, LONG startIndex, BSTR loadCase, double v1,
                                    double v2, double v3, double v4, double v5, double v6,
                                    double v7, double v8, double v9, double v10, double v11,
                                    double v12, double v13, double v14, double v15, double v16,
                                    double v17, double v18, LONG* loadId, VARIANT_BOOL* ok) {
  // The stored startIndex is the one FindContourLoadStart returns, not necessarily the one passed
  // in. In the four-node example above, a start of 0 is stored as 1, and GetContourLoad reports 1.
  if (AnyNull(loadId, ok)) return S_FALSE;
  ContourLoad load;
  Gather(load.values, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17,
         v18);
  load.contour = contour;
  load.loadCase = CString::FromBstr(loadCase);
  // As with the other loads, every check runs before the id is taken, so a refusal costs no id.
  if (!m_contours.count(contour) || load.loadCase.IsEmpty() || !UsableValues(load.values, 18) ||
      !FindContourLoadStart(contour, startIndex, &load.startIndex) || !IdsLeft(m_nextLoadId))
    return Answer(ok, false);
  const int32_t id = m_nextLoadId++;
  EnsureLoadCase(load.loadCase).contourLoadIds.push_back(id);
  m_contourLoads[id] = load;
  *loadId = id;
  NotifyMesh();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::ModifyContourLoad(LONG loadId, LONG contour, LONG startIndex, BSTR loadCase,
                                       double v1, double v2, double v3, double v4, double v5,
                                       double v6, double v7, double v8, double v9, double v10,
                                       double v11, double v12, double v13, double v14, double v15,
                                       double v16, double v17, double v18, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  auto it = m_contourLoads.find(loadId);
  if (it == m_contourLoads.end()) return Answer(ok, false);
  ContourLoad load;
  Gather(load.values, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17,
         v18);
  load.contour = contour;
  load.loadCase = CString::FromBstr(loadCase);
  // There is no separate contour check: FindContourLoadStart returns false for an unknown contour.
  // The start index is searched again on the new contour, so a load moved to another contour gets
  // a position valid there.
  if (load.loadCase.IsEmpty() || !UsableValues(load.values, 18) ||
      !FindContourLoadStart(contour, startIndex, &load.startIndex))
    return Answer(ok, false);
  // The case lists must be updated while it->second still holds the old case name.
  MoveLoadBetweenCases(&LoadCase::contourLoadIds, loadId, it->second.loadCase, load.loadCase);
  it->second = load;
  NotifyMesh();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DeleteContourLoad(LONG loadId, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!EraseLoad(m_contourLoads, &LoadCase::contourLoadIds, loadId)) return Answer(ok, false);
  NotifyMesh();
  return Answer(ok, true);
}

// The id list is gathered before any deletion, so erasing loads does not disturb the search; every
// match is deleted through DeleteContourLoad.
bool ZarpModel2D::DeleteContourLoadsOfCaseImpl(int32_t contour, const CString& loadCase) {
  const std::vector<int32_t> matches = LoadsOfCase(m_contourLoads, &ContourLoad::contour, contour, loadCase);
  VARIANT_BOOL ok;
  for (int32_t id : matches) DeleteContourLoad(id, &ok);
  if (!matches.empty()) NotifyMesh();
  return !matches.empty();
}

HRESULT ZarpModel2D::DeleteContourLoadsOfCase(LONG contour, BSTR loadCase, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  return Answer(ok, DeleteContourLoadsOfCaseImpl(contour, CString::FromBstr(loadCase)));
}

HRESULT ZarpModel2D::GetContourLoadCount(LONG* n) {
  if (AnyNull(n)) return S_FALSE;
  *n = static_cast<LONG>(m_contourLoads.size());
  return S_OK;
}

HRESULT ZarpModel2D::ResetContourLoads() {
  m_contourLoadCursor.Reset();
  return S_OK;
}

namespace {

// loadId may be null, as GetContourLoad passes it. The reported startIndex is the stored, adjusted
// position in the contour's node list.
HRESULT WriteContourLoad(int32_t id, const ContourLoad& l, LONG* loadId, LONG* contour,
                         LONG* startIndex, BSTR* loadCase, double* const (&v)[18],
                         VARIANT_BOOL* ok) {
  if (loadId) *loadId = id;
  *contour = l.contour;
  *startIndex = l.startIndex;
  *loadCase = l.loadCase.AllocSysString();
  Scatter(l.values, v);
  return Answer(ok, true);
}

}  // namespace

HRESULT ZarpModel2D::NextContourLoad(LONG* loadId, LONG* contour, LONG* startIndex, BSTR* loadCase,
                                     double* v1, double* v2, double* v3, double* v4, double* v5,
                                     double* v6, double* v7, double* v8, double* v9, double* v10,
                                     double* v11, double* v12, double* v13, double* v14,
                                     double* v15, double* v16, double* v17, double* v18,
                                     VARIANT_BOOL* ok) {
  double* const v[18] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16,
                         v17, v18};
  // All nineteen output pointers are checked before the cursor advances, so a failed call leaves
  // the iteration where it was.
  if (AnyNull(loadId, contour, startIndex, loadCase, ok) || AnyNullIn(v)) return S_FALSE;
  auto* e = m_contourLoadCursor.Next(m_contourLoads);
  if (!e) return Answer(ok, false);
  return WriteContourLoad(e->first, e->second, loadId, contour, startIndex, loadCase, v, ok);
}

HRESULT ZarpModel2D::GetContourLoad(LONG loadId, LONG* contour, LONG* startIndex, BSTR* loadCase,
                                    double* v1, double* v2, double* v3, double* v4, double* v5,
                                    double* v6, double* v7, double* v8, double* v9, double* v10,
                                    double* v11, double* v12, double* v13, double* v14,
                                    double* v15, double* v16, double* v17, double* v18,
                                    VARIANT_BOOL* ok) {
  double* const v[18] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16,
                         v17, v18};
  // Unlike NextContourLoad, loadId is an input here, so only the outputs are checked for null.
  if (AnyNull(contour, startIndex, loadCase, ok) || AnyNullIn(v)) return S_FALSE;
  auto it = m_contourLoads.find(loadId);
  if (it == m_contourLoads.end()) return Answer(ok, false);
  return WriteContourLoad(it->first, it->second, nullptr, contour, startIndex, loadCase, v, ok);
}
