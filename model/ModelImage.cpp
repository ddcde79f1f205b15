#include "model/ModelImage.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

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

// Whether the arc of `e` is one that SetEdgeArc can store: a finite circle
// of positive radius through both nodes, with its angles in [0, 2 pi] naming
// the nodes' places on it. The places may differ from the nodes by what the
// arc's construction allows itself (a half circle's nodes up to 2e-6 r off
// its circle, direction components below 1e-6 taken as 0) and by rounding,
// hence the tolerance.
bool ArcFitsItsNodes(const ModelImage& img, const ModelEdge& e) {
  constexpr double kTwoPi = 6.283185307179586;
  if (!(std::isfinite(e.centreX) && std::isfinite(e.centreY) && std::isfinite(e.radius) && e.radius > 0 &&
        e.startAngle >= 0 && e.startAngle <= kTwoPi && e.endAngle >= 0 && e.endAngle <= kTwoPi))
    return false;
  const ModelNode& a = img.nodes.at(e.node1);
  const ModelNode& b = img.nodes.at(e.node2);
  const double size = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y),
                                std::fabs(e.centreX), std::fabs(e.centreY), e.radius});
  const double tol = 1e-5 * (1 + e.radius) + 1e-9 * size;
  auto near = [&](const ModelNode& n, double angle) {
    return std::hypot(e.centreX + e.radius * std::cos(angle) - n.x, e.centreY + e.radius * std::sin(angle) - n.y) <=
           tol;
  };
  return (near(a, e.startAngle) && near(b, e.endAngle)) || (near(a, e.endAngle) && near(b, e.startAngle));
}

// The geometry an interface edit can store: finite coordinates, and arcs
// through their nodes (edges' nodes are known to exist here).
bool StorableGeometry(const ModelImage& img) {
  for (const auto& [k, n] : img.nodes)
    if (!std::isfinite(n.x) || !std::isfinite(n.y)) return false;
  for (const auto& [k, e] : img.edges)
    if (e.isArc && !ArcFitsItsNodes(img, e)) return false;
  return true;
}

bool FiniteMaterial(const ContourMaterial& m) { return std::isfinite(m.E) && std::isfinite(m.nu) && std::isfinite(m.third); }
bool ValidThickness(double t) { return std::isfinite(t) && t > 0; }

// Load values the interface would store: all finite and not all zero. (The
// case name may be empty: a case renamed to the empty name keeps its loads.)
template <size_t N>
bool UsableLoad(const double (&values)[N]) {
  double sum = 0.0;
  for (double v : values) {
    if (!std::isfinite(v)) return false;
    sum += std::fabs(v);
  }
  return sum != 0.0;
}

// The values the interface's setters accept: finite materials and sections
// (a library material's G excepted: E / (2 (1 + nu)) is infinite for
// nu = -1), thicknesses and mesh sizes finite and above 0, loads as the load
// setters take them (finite values not all zero, finite positions along an
// edge).
bool AcceptedValues(const ModelImage& img) {
  if (!FiniteMaterial(img.defaultMaterial) || !ValidThickness(img.defaultThickness)) return false;
  for (const auto& [k, m] : img.contourMaterials)
    if (!FiniteMaterial(m)) return false;
  for (const auto& [k, t] : img.contourThicknesses)
    if (!ValidThickness(t)) return false;
  for (const auto& [k, size] : img.nodeMeshSizes)
    if (!ValidThickness(size)) return false;
  for (const auto& [k, m] : img.materials)
    if (!std::isfinite(m.E) || !std::isfinite(m.third)) return false;
  for (const auto& [k, s] : img.sections)
    if (!std::isfinite(s.first) || !std::isfinite(s.second)) return false;
  for (const auto& [k, l] : img.nodeLoads)
    if (!UsableLoad(l.values)) return false;
  for (const auto& [k, l] : img.edgeLoads) {
    double values[12];
    std::copy(std::begin(l.startValues), std::end(l.startValues), values);
    std::copy(std::begin(l.endValues), std::end(l.endValues), values + 6);
    if (!UsableLoad(values) || !std::isfinite(l.start) || !std::isfinite(l.end)) return false;
  }
  for (const auto& [k, l] : img.contourLoads)
    if (!UsableLoad(l.values)) return false;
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
      !KeysPositive(img.contourLoads) || !AcceptedValues(img))
    return false;
  for (const auto& [k, n] : img.nodes)
    if (n.id != k) return false;
  for (const auto& [k, e] : img.edges)
    if (e.id != k || e.node1 == e.node2 || !img.nodes.count(e.node1) || !img.nodes.count(e.node2))
      return false;
  if (!StorableGeometry(img)) return false;
  // The first contour built gets id 1: without contours the contour counter
  // is 1 (Clear, and the removal of contour 1, set it back).
  if (img.contours.empty() && img.counters[2] != 1) return false;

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

  // Each case lists loads of its own name, every id at most once over all
  // the lists of its kind; every load must then have been listed. Sets keep
  // this linear in the number of loads (up to the logarithm), whatever their
  // spread over the cases.
  std::set<int32_t> listedNode, listedEdge, listedContour;
  auto listOk = [](const std::vector<int32_t>& list, const auto& loads, const CString& name,
                   std::set<int32_t>& seen) {
    for (int32_t id : list) {
      auto l = loads.find(id);
      if (l == loads.end() || !(l->second.loadCase == name) || !seen.insert(id).second)
        return false;
    }
    return true;
  };
  for (const auto& [name, lc] : img.loadCases)
    if (!(lc.name == name) || !listOk(lc.nodeLoadIds, img.nodeLoads, name, listedNode) ||
        !listOk(lc.edgeLoadIds, img.edgeLoads, name, listedEdge) ||
        !listOk(lc.contourLoadIds, img.contourLoads, name, listedContour))
      return false;
  for (const auto& [id, l] : img.nodeLoads)
    if (!img.nodes.count(l.node) || !listedNode.count(id)) return false;
  for (const auto& [id, l] : img.edgeLoads)
    if (!img.edges.count(l.edge) || !listedEdge.count(id)) return false;
  for (const auto& [id, l] : img.contourLoads) {
    auto c = img.contours.find(l.contour);
    if (c == img.contours.end() || !listedContour.count(id) || l.startIndex < 0 ||
        static_cast<size_t>(l.startIndex) >= c->second.nodeIds.size())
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

