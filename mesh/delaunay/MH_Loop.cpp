#include "mesh/delaunay/MH_Loop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <unordered_map>

#include "mesh/delaunay/GrowBitSet.h"
#include "mesh/delaunay/MH_Predicates.h"
#include "mesh/delaunay/MH_RegularMesh.h"

namespace {

// 1e10 times the smallest normal double: below it a quantity counts as zero.
constexpr double kTiny = 2.2250738585072014e-298;

double Axis(const MH_Node& n, int axis) { return axis == 0 ? n.x : n.y; }
double& Axis(MH_Node& n, int axis) { return axis == 0 ? n.x : n.y; }

}  // namespace

MH_Loop::MH_Loop(MH_RegularMesh* owner) : owner_(owner) {}

MH_Node& MH_Loop::NodeAt(uint32_t i) {
  if (owner_ && i < nodes.size()) {
    const int32_t index = nodes[i];
    if (index >= 0 && uint32_t(index) < owner_->nodes.Count()) return owner_->nodes.At(uint32_t(index));
  }
  spare_.ClearCoords();
  return spare_;
}

const MH_Node* MH_Loop::HolePointAt(uint32_t i) const {
  if (i >= holePoints_.Count()) return nullptr;
  return &holePoints_.At(i);
}

void MH_Loop::AddSegments(MH_SegmentArray& segments) const {
  const size_t n = nodes.size();
  if (IsNodeSet() || n == 0) return;
  if (IsSegment()) {
    for (size_t i = 1; i < n; ++i) segments.Add(MH_Segment(nodes[i - 1], nodes[i]));
    return;
  }
  for (size_t i = 0; i < n; ++i) segments.Add(MH_Segment(nodes[i], nodes[(i + 1) % n]));
}

void MH_Loop::MarkNodes(GrowBitSet& set) const {
  if (IsNodeSet()) return;
  for (int32_t index : nodes)
    if (index >= 0) set.SetBit(uint32_t(index) + 1);
}

MH_PointClass MH_Loop::ClassifyPoint(const MH_Node& p) {
  const uint32_t n = NodeCount();
  if (n == 0) return MH_PointClass::Outside;
  for (int k = 0; k < 628; ++k) {
    const double a = 0.01 * k;
    const double ux = std::cos(a), uy = std::sin(a);
    const bool yDecides = std::fabs(uy) > std::fabs(ux);
    int crossings = 0;
    bool abandoned = false;
    for (uint32_t i = 0; i < n && !abandoned; ++i) {
      const MH_Node& ni = NodeAt(i);
      const double qx = ni.x - p.x, qy = ni.y - p.y;
      const MH_Node& nj = NodeAt((i + 1) % n);
      const double rx = nj.x - p.x, ry = nj.y - p.y;
      if (qx * qx + qy * qy < 1e-12 || rx * rx + ry * ry < 1e-12) return MH_PointClass::AtNode;
      const double c1 = ux * qy - uy * qx;
      const double c2 = ux * ry - uy * rx;
      if (std::fabs(c1) < 1e-12 || std::fabs(c2) < 1e-12) {
        abandoned = true;
        break;
      }
      if (c1 * c2 < 0) {
        const double t = std::fabs(c1) / (std::fabs(c1) + std::fabs(c2));
        const double cx = qx + t * (rx - qx), cy = qy + t * (ry - qy);
        const double c = yDecides ? cy : cx;
        if (std::fabs(c) < 1e-12) return MH_PointClass::OnBoundary;
        if (c > 0) ++crossings;
      }
    }
    if (!abandoned) return (crossings % 2) ? MH_PointClass::Inside : MH_PointClass::Outside;
  }
  return MH_PointClass::Outside;
}

double MH_Loop::Clearance(const MH_Node& p) {
  const uint32_t n = NodeCount();
  double best = INFINITY;
  for (uint32_t i = 0; i < n; ++i) {
    const MH_Node& a = NodeAt(i);
    const MH_Node& b = NodeAt((i + 1) % n);
    const double ex = b.x - a.x, ey = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
    const double len2 = ex * ex + ey * ey;
    const double t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(px - t * ex, py - t * ey));
  }
  return best;
}

bool MH_Loop::Accepts(const MH_Node& p, MH_PointClass wanted) {
  if (ClassifyPoint(p) != wanted) return false;
  const uint32_t n = NodeCount();
  double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (uint32_t i = 0; i < n; ++i) {
    const MH_Node& a = NodeAt(i);
    x0 = std::min(x0, a.x), x1 = std::max(x1, a.x), y0 = std::min(y0, a.y), y1 = std::max(y1, a.y);
  }
  return Clearance(p) > 1e-8 * std::max(x1 - x0, y1 - y0);
}

bool MH_Loop::FindPoint(const std::function<bool(const MH_Node&)>& accept, MH_Node& found) {
  const uint32_t n = NodeCount();
  // Probes at 0.1 edge length off each edge's midpoint, left then right.
  for (uint32_t i = 0; i < n; ++i) {
    const MH_Node a = NodeAt(i);
    const MH_Node b = NodeAt((i + 1) % n);
    const double mx = 0.5 * (a.x + b.x), my = 0.5 * (a.y + b.y);
    const double sx = 0.1 * (b.x - a.x), sy = 0.1 * (b.y - a.y);
    for (const MH_Node& c : {MH_Node(mx - sy, my + sx, 0), MH_Node(mx + sy, my - sx, 0)})
      if (accept(c)) {
        found = c;
        return true;
      }
  }
  if (n == 0) return false;
  MH_Node avg;
  for (uint32_t i = 0; i < n; ++i) avg += NodeAt(i);
  avg /= double(n);
  if (accept(avg)) {
    found = avg;
    return true;
  }
  if (n < 3) return false;
  // Midpoints of the loop's inside intervals on horizontal lines halfway
  // between the nodes' heights.
  std::vector<double> ys;
  ys.reserve(n);
  for (uint32_t i = 0; i < n; ++i) ys.push_back(NodeAt(i).y);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<double> xs;
  for (size_t k = 1; k < ys.size(); ++k) {
    const double y = 0.5 * (ys[k - 1] + ys[k]);
    xs.clear();
    for (uint32_t i = 0; i < n; ++i) {
      const MH_Node& a = NodeAt(i);
      const MH_Node& b = NodeAt((i + 1) % n);
      if ((a.y - y) * (b.y - y) < 0) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t m = 1; m < xs.size(); m += 2) {
      const MH_Node c(0.5 * (xs[m - 1] + xs[m]), y, 0);
      if (accept(c)) {
        found = c;
        return true;
      }
    }
  }
  return false;
}

bool MH_Loop::FindHolePoint() {
  if (holePoint_.kind == MH_KindHolePoint) return true;
  MH_Node found;
  if (!FindPoint([this](const MH_Node& c) { return Accepts(c, MH_PointClass::Inside); }, found)) {
    holePoint_ = MH_Node();
    return false;
  }
  holePoint_ = MH_Node(found.x, found.y, 0);
  holePoint_.kind = MH_KindHolePoint;
  return true;
}

std::vector<std::vector<int32_t>> MH_Loop::Circuits() const {
  std::vector<std::vector<int32_t>> circuits;
  std::vector<int32_t> path;
  std::unordered_map<int32_t, size_t> onPath;  // node -> its position in path
  for (const int32_t index : nodes) {
    const auto at = onPath.find(index);
    if (at == onPath.end()) {
      onPath.emplace(index, path.size());
      path.push_back(index);
      continue;
    }
    // Met again: the positions since its earlier visit close a circuit.
    const size_t from = at->second;
    if (path.size() - from >= 3) circuits.emplace_back(path.begin() + std::ptrdiff_t(from), path.end());
    for (size_t k = from + 1; k < path.size(); ++k) onPath.erase(path[k]);
    path.resize(from + 1);
  }
  if (path.size() >= 3) circuits.push_back(std::move(path));
  return circuits;
}

std::vector<MH_Loop> MH_Loop::CircuitLoops(std::vector<double>& areas) const {
  std::vector<MH_Loop> pieces;
  areas.clear();
  for (std::vector<int32_t>& circuit : Circuits()) {
    pieces.emplace_back(owner_);
    pieces.back().nodes = std::move(circuit);
    areas.push_back(std::fabs(pieces.back().TwiceArea()));
  }
  return pieces;
}

bool MH_Loop::PointInCircuit(std::vector<MH_Loop>& pieces, const std::vector<double>& areas, size_t k,
                             const std::function<bool(const MH_Node&)>& accept, MH_Node& found) {
  // The circuits nest without crossing: the room of circuit k is inside it
  // and inside no smaller one.
  return pieces[k].FindPoint(
      [&](const MH_Node& c) {
        if (pieces[k].ClassifyPoint(c) != MH_PointClass::Inside) return false;
        for (size_t j = 0; j < pieces.size(); ++j)
          if (j != k && areas[j] < areas[k] && pieces[j].ClassifyPoint(c) == MH_PointClass::Inside) return false;
        return accept(c);
      },
      found);
}

void MH_Loop::FindPocketHolePoints() {
  if (!HasHolePoints() || holePoints_.Count() != 0) return;
  std::vector<double> areas;
  std::vector<MH_Loop> pieces = CircuitLoops(areas);
  // Of an outer contour, a room outside it by parity is a pocket (the
  // unbounded outside lies inside no circuit); of a hole, every room inside
  // it is a piece of the hole.
  const MH_PointClass wanted = IsHole() ? MH_PointClass::Inside : MH_PointClass::Outside;
  for (size_t k = 0; k < pieces.size(); ++k) {
    MH_Node found;
    if (PointInCircuit(pieces, areas, k, [&](const MH_Node& c) { return Accepts(c, wanted); }, found)) {
      MH_Node point(found.x, found.y, 0);
      point.kind = MH_KindHolePoint;
      holePoints_.Add(point);
    }
  }
}

bool MH_Loop::ParityTwiceArea(double& twice) {
  twice = std::fabs(TwiceArea());
  if (IsSegment() || IsNodeSet()) return true;
  std::vector<int32_t> sorted = nodes;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return true;
  std::vector<double> areas;
  std::vector<MH_Loop> pieces = CircuitLoops(areas);
  twice = 0.0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (areas[k] == 0.0) continue;
    MH_Node room;
    auto clear = [this](const MH_Node& c) {
      const MH_PointClass where = ClassifyPoint(c);
      return (where == MH_PointClass::Inside || where == MH_PointClass::Outside) && Accepts(c, where);
    };
    if (!PointInCircuit(pieces, areas, k, clear, room)) return false;
    twice += ClassifyPoint(room) == MH_PointClass::Inside ? areas[k] : -areas[k];
  }
  return true;
}

double MH_Loop::TwiceArea() {
  const uint32_t n = NodeCount();
  if (n == 0) return 0.0;
  const MH_Node o = NodeAt(0);
  double twice = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const MH_Node& a = NodeAt(i);
    const MH_Node& b = NodeAt((i + 1) % n);
    twice += (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
  }
  return twice;
}

double MH_Loop::StraightenTolerance(double q) {
  double largest = 0.0;
  for (uint32_t i = 0; i < NodeCount(); ++i) {
    const MH_Node& p = NodeAt(i);
    largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
  }
  // 64 units in the last place of the largest coordinate: what the division
  // points of a straight model edge, computed in double arithmetic, are off
  // its line.
  return std::max(2.0 * q, 64.0 * 2.220446049250313e-16 * largest);
}

void MH_Loop::Straighten(double q) {
  const uint32_t n = NodeCount();
  if (q > kTiny) {
    std::unordered_map<int32_t, int> seen;
    for (uint32_t i = 0; i < n; ++i) {
      if (seen[nodes[i]]++ > 0 && !IsNodeSet()) SetHolePointsFlag(1);
      MH_Node& node = NodeAt(i);
      node.x = MH_RoundToQuantum(node.x, q);
      node.y = MH_RoundToQuantum(node.y, q);
    }
  }
  if (n <= 2 || IsNodeSet()) return;
  const double tol = StraightenTolerance(q > kTiny ? q : 0.0);
  const bool closed = !IsSegment();

  // Distance of p from the line through a and b (the distance from a when
  // they coincide).
  auto offLine = [](const MH_Node& a, const MH_Node& b, const MH_Node& p) {
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len = std::hypot(ex, ey);
    if (!(len > kTiny)) return std::hypot(p.x - a.x, p.y - a.y);
    return std::fabs(ex * (p.y - a.y) - ey * (p.x - a.x)) / len;
  };

  // A closed loop is walked from a corner, so that no run crosses the start;
  // a loop whose every node lies on the line of its neighbours encloses
  // nothing and keeps its nodes.
  uint32_t first = 0;
  if (closed) {
    bool found = false;
    for (uint32_t i = 0; i < n && !found; ++i) {
      const MH_Node& prev = NodeAt((i + n - 1) % n);
      const MH_Node& next = NodeAt((i + 1) % n);
      const MH_Node& p = NodeAt(i);
      const double along = (p.x - prev.x) * (next.x - prev.x) + (p.y - prev.y) * (next.y - prev.y);
      const double len2 = (next.x - prev.x) * (next.x - prev.x) + (next.y - prev.y) * (next.y - prev.y);
      if (offLine(prev, next, p) > tol || !(along > 0.0) || !(along < len2)) {
        first = i;
        found = true;
      }
    }
    if (!found) return;
  }
  const uint32_t last = closed ? first + n : n - 1;  // positions taken mod n

  // Runs from a start A: every node up to the run's end C lies within tol of
  // the line A-C and farther from A than the one before. The admissible
  // directions of C, seen from A, form an angular corridor that each inner
  // node narrows to its angle plus or minus asin(tol / distance).
  uint32_t s = first;
  while (s + 1 < last) {
    const MH_Node a = NodeAt(s % n);
    const MH_Node ref = NodeAt((s + 1) % n);
    const double rx = ref.x - a.x, ry = ref.y - a.y;
    const double rlen = std::hypot(rx, ry);
    if (!(rlen > tol)) {
      ++s;
      continue;
    }
    auto angleOf = [&](const MH_Node& p) {
      const double px = p.x - a.x, py = p.y - a.y;
      return std::atan2(rx * py - ry * px, rx * px + ry * py);
    };
    const double w0 = std::asin(std::min(1.0, tol / rlen));
    double lo = -w0, hi = w0, reach = rlen;
    uint32_t k = s + 1;
    for (uint32_t j = s + 2; j <= last; ++j) {
      const MH_Node& p = NodeAt(j % n);
      const double dist = std::hypot(p.x - a.x, p.y - a.y);
      const double angle = angleOf(p);
      if (!(dist > reach) || angle < lo || angle > hi) break;
      k = j;
      reach = dist;
      const double w = std::asin(std::min(1.0, tol / dist));
      lo = std::max(lo, angle - w);
      hi = std::min(hi, angle + w);
    }
    if (k >= s + 2) {
      // Inner nodes onto the line A-C, each keeping its coordinate along the
      // line's dominant axis (so an axis-parallel run becomes exactly so).
      const MH_Node c = NodeAt(k % n);
      const int axis = std::fabs(c.y - a.y) > std::fabs(c.x - a.x) ? 1 : 0;
      const int other = 1 - axis;
      const double slope = (Axis(c, other) - Axis(a, other)) / (Axis(c, axis) - Axis(a, axis));
      for (uint32_t m = s + 1; m < k; ++m) {
        MH_Node& node = NodeAt(m % n);
        Axis(node, other) = slope == 0.0 ? Axis(a, other)
                                         : Axis(a, other) + (Axis(node, axis) - Axis(a, axis)) * slope;
      }
    }
    s = k;
  }
}
