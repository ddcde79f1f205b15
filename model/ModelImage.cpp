#include "model/ModelImage.h"

#include <algorithm>
#include <cmath>

namespace {

template <class Map>
int32_t LargestKey(const Map& m) {
  return m.empty() ? 0 : m.rbegin()->first;
}

// Ids start at 1: a key below would read as the -1 of "none" or worse.
template <class Map>
bool KeysPositive(const Map& m) {
  return m.empty() || m.begin()->first >= 1;
}

// The geometry an interface edit can store: finite coordinates, and finite
// circle and angles on an arc.
bool FiniteGeometry(const ModelImage& img) {
  for (const auto& [k, n] : img.nodes)
    if (!std::isfinite(n.x) || !std::isfinite(n.y)) return false;
  for (const auto& [k, e] : img.edges)
    if (e.isArc && !(std::isfinite(e.centreX) && std::isfinite(e.centreY) &&
                     std::isfinite(e.radius) && std::isfinite(e.startAngle) &&
                     std::isfinite(e.endAngle)))
      return false;
  return true;
}

bool FigureConsistent(const ModelImage& img, int32_t key, const ModelContour& f) {
  if (f.id != key) return false;
  const size_t n = f.nodeIds.size(), m = f.edgeIds.size();
  if (!(m == n || m + 1 == n)) return false;
  // Edge i joins node i and node i+1 (the last edge of a closed figure joins
  // the last node to the first), in either direction.
  for (size_t i = 0; i < m; ++i) {
    auto e = img.edges.find(f.edgeIds[i]);
    if (e == img.edges.end()) return false;
    const int32_t a = f.nodeIds[i], b = f.nodeIds[i + 1 == n ? 0 : i + 1];
    if (!((e->second.node1 == a && e->second.node2 == b) ||
          (e->second.node1 == b && e->second.node2 == a)))
      return false;
  }
  for (int32_t id : f.nodeIds)
    if (!img.nodes.count(id)) return false;
  return true;
}

bool IsOpen(const ModelContour& f) {
  return f.edgeIds.size() + 1 == f.nodeIds.size() || (f.nodeIds.empty() && f.edgeIds.empty());
}

}  // namespace

bool IsConsistentImage(const ModelImage& img, int32_t* resumeState) {
  *resumeState = 0;
  if (!KeysPositive(img.nodes) || !KeysPositive(img.edges) || !KeysPositive(img.contours) ||
      !KeysPositive(img.holes) || !KeysPositive(img.nodeLoads) || !KeysPositive(img.edgeLoads) ||
      !KeysPositive(img.contourLoads) || !FiniteGeometry(img))
    return false;
  for (const auto& [k, n] : img.nodes)
    if (n.id != k) return false;
  for (const auto& [k, e] : img.edges)
    if (e.id != k || !img.nodes.count(e.node1) || !img.nodes.count(e.node2)) return false;

  for (const auto& [k, c] : img.contours)
    if (!FigureConsistent(img, k, c)) return false;
  for (const auto& [k, h] : img.holes)
    if (!FigureConsistent(img, k, h)) return false;

  for (const auto& [k, s] : img.nodeSupports)
    if (s.node != k || !img.nodes.count(k)) return false;
  for (const auto& [k, s] : img.edgeSupports)
    if (s.edge != k || !img.edges.count(k)) return false;
  for (const auto& [k, size] : img.nodeMeshSizes)
    if (!img.nodes.count(k)) return false;

  auto caseOf = [&](const CString& name) -> const LoadCase* {
    auto it = img.loadCases.find(name);
    return it == img.loadCases.end() ? nullptr : &it->second;
  };
  auto listed = [](const std::vector<int32_t>& list, int32_t id) {
    return std::count(list.begin(), list.end(), id) == 1;
  };
  for (const auto& [id, l] : img.nodeLoads) {
    const LoadCase* lc = caseOf(l.loadCase);
    if (!img.nodes.count(l.node) || !lc || !listed(lc->nodeLoadIds, id)) return false;
  }
  for (const auto& [id, l] : img.edgeLoads) {
    const LoadCase* lc = caseOf(l.loadCase);
    if (!img.edges.count(l.edge) || !lc || !listed(lc->edgeLoadIds, id)) return false;
  }
  for (const auto& [id, l] : img.contourLoads) {
    const LoadCase* lc = caseOf(l.loadCase);
    auto c = img.contours.find(l.contour);
    if (c == img.contours.end() || !lc || !listed(lc->contourLoadIds, id) || l.startIndex < 0 ||
        static_cast<size_t>(l.startIndex) >= c->second.nodeIds.size())
      return false;
  }
  // Each case lists only loads of its own name, so with the checks above
  // every load is listed exactly once.
  for (const auto& [name, lc] : img.loadCases) {
    if (!(lc.name == name)) return false;
    for (int32_t id : lc.nodeLoadIds)
      if (auto l = img.nodeLoads.find(id); l == img.nodeLoads.end() || !(l->second.loadCase == name))
        return false;
    for (int32_t id : lc.edgeLoadIds)
      if (auto l = img.edgeLoads.find(id); l == img.edgeLoads.end() || !(l->second.loadCase == name))
        return false;
    for (int32_t id : lc.contourLoadIds)
      if (auto l = img.contourLoads.find(id);
          l == img.contourLoads.end() || !(l->second.loadCase == name))
        return false;
  }

  const int32_t largestLoad = std::max({LargestKey(img.nodeLoads), LargestKey(img.edgeLoads),
                                        LargestKey(img.contourLoads)});
  const int32_t largest[5] = {LargestKey(img.nodes), LargestKey(img.edges),
                              LargestKey(img.contours), LargestKey(img.holes), largestLoad};
  for (int i = 0; i < 5; ++i) {
    if (img.counters[i] < 1) return false;
    if (img.counters[i] > largest[i]) continue;
    const bool figure = i == 2 || i == 3;
    const auto& figures = i == 2 ? img.contours : img.holes;
    if (!figure || *resumeState != 0 || img.counters[i] != largest[i] ||
        !IsOpen(figures.at(largest[i])) || (i == 3 && img.contours.empty()))
      return false;
    *resumeState = i == 2 ? 1 : 2;
  }
  // Contour 1 bounds everything: any other contour, and any hole, needs it
  // (holes a closed one).
  auto outer = img.contours.find(1);
  if (!img.contours.empty() && outer == img.contours.end()) return false;
  if (!img.holes.empty() && (outer == img.contours.end() || !outer->second.IsClosed()))
    return false;
  // Every other figure is closed: only the one being built may be open.
  for (const auto& [k, c] : img.contours)
    if (!c.IsClosed() && !(*resumeState == 1 && k == img.counters[2])) return false;
  for (const auto& [k, h] : img.holes)
    if (!h.IsClosed() && !(*resumeState == 2 && k == img.counters[3])) return false;
  return true;
}

// Use counts are the number of figure lists holding the record. Stored counts
// are not trusted: a count above the lists (such as an edge claimed by a
// lookup) would keep a record alive after its nodes are gone, one below them
// would let a record go while a figure still holds it.
void RecountUses(ModelImage& img) {
  for (auto& [id, n] : img.nodes) n.useCount = 0;
  for (auto& [id, e] : img.edges) e.useCount = 0;
  for (const auto* figures : {&img.contours, &img.holes})
    for (const auto& [id, f] : *figures) {
      for (int32_t n : f.nodeIds) img.nodes.at(n).useCount++;
      for (int32_t e : f.edgeIds) img.edges.at(e).useCount++;
    }
}

