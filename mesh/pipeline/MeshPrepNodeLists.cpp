// The preparation's boundary node list operations (d4MeshPrep members).
#include <algorithm>
#include <cassert>
#include <functional>
#include <memory>
#include <utility>
#include <cmath>
#include <limits>

#include "geometry/GeomTolerance.h"
#include "geometry/PointPredicates.h"
#include "geometry/PolygonPredicates.h"
#include "mesh/pipeline/BoundaryChecks.h"
#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/SegmentDistance.h"
#include "modeller/kernel/ModContour.h"

namespace {

bool ReadNormalized(std::int32_t node, Point3D& p) {
  double x = 0.0, y = 0.0;
  if (StaticGetNodeNormalized(node, &x, &y) != 0) return false;
  p = Point3D(x, y, 0.0);
  return true;
}

bool ReadNode(std::int32_t node, Point3D& p) {
  double x = 0.0, y = 0.0, z = 0.0;
  if (StaticGetNode(node, &x, &y, &z) != 0) return false;
  p = Point3D(x, y, z);
  return true;
}

// Index of the node item that follows the node item at i (past its division
// pair), the list's first item where the list ends or a 0 stands there.
std::size_t SuccessorIndex(const std::vector<std::int32_t>& list, std::size_t i) {
  std::size_t s = i + 1;
  if (s < list.size() && list[s] == -2) s += 2;
  if (s >= list.size() || list[s] == 0) return 0;
  return s;
}

constexpr std::size_t kNoSegment = static_cast<std::size_t>(-1);
using NodeReader = std::function<bool(std::int32_t, Point3D&)>;

// Whether the segment of the node item at i (to its successor) holds node m
// at v strictly inside: m is neither end, the successor is a node, both ends
// read.
bool SegmentHolds(const std::vector<std::int32_t>& list, std::size_t i, std::int32_t m, const Point3D& v,
                  const NodeReader& read) {
  const std::int32_t a = list[i];
  const std::int32_t succ = list[SuccessorIndex(list, i)];
  if (m == a || m == succ || succ <= 0) return false;
  Point3D pa, pn;
  if (!read(a, pa) || !read(succ, pn)) return false;
  return PointOnSegmentBoxed(pa, pn, v, 1) != 0;
}

// Calls f(i) for the position of every node item of list that starts a
// segment (division pairs passed over), in list order, until f answers true.
template <class F>
void ForEachSegmentStart(const std::vector<std::int32_t>& list, F f) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::int32_t a = list[i];
    if (a == -2) {
      ++i;
      continue;
    }
    if (a <= 0) continue;
    if (f(i)) return;
  }
}

// Whether v, found inside the segment of the node item at i, is itself the
// position of a node item of the list that the list reaches from one of the
// segment's ends through node items all within the segment's tolerance band
// (1e-4 of its length from its line, as PointOnSegmentBoxed). The list's loop
// then meets the segment at a sharp corner, and the node lies near the
// segment because the corner is sharp: inserting it would make the loop pass
// through it twice.
bool ApproachesSegmentEnd(const std::vector<std::int32_t>& list, std::size_t i, const Point3D& v,
                          const NodeReader& read) {
  std::vector<Point3D> ring;
  std::size_t k = kNoSegment;
  bool readable = true;
  ForEachSegmentStart(list, [&](std::size_t j) {
    Point3D p;
    readable = read(list[j], p);
    if (j == i) k = ring.size();
    ring.push_back(p);
    return !readable;
  });
  const std::size_t n = ring.size();
  if (!readable || k == kNoSegment || n < 3) return false;
  const Point3D a = ring[k], ab = ring[(k + 1) % n] - a;
  const double length = ab.Length();
  auto near = [&](const Point3D& p) { return ab.Cross(p - a).Length() < 1e-4 * length * length; };
  auto same = [&v](const Point3D& p) { return p.x == v.x && p.y == v.y && p.z == v.z; };
  for (std::size_t step = 1; step + 1 < n && near(ring[(k + n - step) % n]); ++step)  // back from the start
    if (same(ring[(k + n - step) % n])) return true;
  for (std::size_t step = 2; step < n && near(ring[(k + step) % n]); ++step)  // on from the end
    if (same(ring[(k + step) % n])) return true;
  return false;
}

// Position of the first segment of list holding m at v; kNoSegment for none.
std::size_t FirstSegmentHolding(const std::vector<std::int32_t>& list, std::int32_t m, const Point3D& v,
                                const NodeReader& read) {
  std::size_t found = kNoSegment;
  ForEachSegmentStart(list, [&](std::size_t i) {
    if (!SegmentHolds(list, i, m, v, read)) return false;
    found = i;
    return true;
  });
  return found;
}

// The segments of a node list in a uniform grid (about one cell per segment),
// kept in step with the insertions, so that locating a node visits the
// segments whose boxes (widened as PointOnSegmentBoxed widens them) hold its
// cell instead of every segment. It answers as FirstSegmentHolding: the
// first holding segment in list order.
class ListSegmentGrid {
 public:
  ListSegmentGrid(const std::vector<std::int32_t>& list, NodeReader read) : read_(std::move(read)) {
    pieceAt_.assign(list.size(), -1);
    std::vector<std::size_t> starts;
    ForEachSegmentStart(list, [&](std::size_t i) {
      starts.push_back(i);
      return false;
    });
    // Bounds of the finite segment boxes.
    bool any = false;
    for (const std::size_t i : starts) {
      Box b;
      if (!BoxOf(list, i, b) || !b.finite) continue;
      if (!any) {
        x0_ = b.lox, y0_ = b.loy, x1_ = b.hix, y1_ = b.hiy;
        any = true;
      }
      x0_ = std::min(x0_, b.lox), y0_ = std::min(y0_, b.loy), x1_ = std::max(x1_, b.hix), y1_ = std::max(y1_, b.hiy);
    }
    const double w = any ? x1_ - x0_ : 0.0, h = any ? y1_ - y0_ : 0.0;
    const double count = static_cast<double>(std::max<std::size_t>(starts.size(), 1));
    double cell = std::sqrt(w * h / count);
    if (!(cell > 0.0)) cell = std::max(w, h) / count;
    if (cell > 0.0 && std::isfinite(cell)) {
      nx_ = static_cast<std::size_t>(std::clamp(std::ceil(w / cell), 1.0, 2.0 * count + 1.0));
      ny_ = static_cast<std::size_t>(std::clamp(std::ceil(h / cell), 1.0, 2.0 * count + 1.0));
      sx_ = static_cast<double>(nx_) / std::max(w, std::numeric_limits<double>::min());
      sy_ = static_cast<double>(ny_) / std::max(h, std::numeric_limits<double>::min());
    }
    cells_.resize(nx_ * ny_);
    for (const std::size_t i : starts) Add(list, i);
  }

  std::size_t Locate(const std::vector<std::int32_t>& list, std::int32_t m, const Point3D& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return FirstSegmentHolding(list, m, v, read_);
    std::size_t found = kNoSegment;
    const auto visit = [&](const std::vector<std::int32_t>& ids) {
      for (const std::int32_t id : ids) {
        const Piece& p = pieces_[static_cast<std::size_t>(id)];
        if (!p.alive || m == p.a || m == p.succ || PointOnSegmentBoxed(p.pa, p.pn, v, 1) == 0) continue;
        const std::size_t at = PositionOf(id);
        if (found == kNoSegment || at < found) found = at;
      }
    };
    visit(cells_[CellY(v.y) * nx_ + CellX(v.x)]);
    visit(wide_);
    return found;
  }

  // Mirrors an insertion into the segment at i: `erased` items came out at
  // i + 1 and `inserted` items went in there (the items overwritten in the
  // division pair's place start no segment), and the new node item stands at
  // mAt. The segments at i and at mAt are registered afresh.
  void Split(const std::vector<std::int32_t>& list, std::size_t i, std::size_t mAt, std::size_t inserted,
             std::size_t erased) {
    const std::int32_t old = pieceAt_[i];
    if (old >= 0) pieces_[static_cast<std::size_t>(old)].alive = false;
    pieceAt_[i] = -1;
    const auto from = pieceAt_.begin() + static_cast<std::ptrdiff_t>(i + 1);
    pieceAt_.erase(from, from + static_cast<std::ptrdiff_t>(erased));
    pieceAt_.insert(pieceAt_.begin() + static_cast<std::ptrdiff_t>(i + 1), inserted, -1);
    assert(pieceAt_.size() == list.size());
    Add(list, i);
    Add(list, mAt);
  }

 private:
  struct Piece {
    std::int32_t a = 0, succ = 0;
    Point3D pa, pn;
    bool alive = true;
  };
  struct Box {
    double lox = 0, loy = 0, hix = 0, hiy = 0;
    bool finite = false;
  };

  // The segment at i's box widened as PointOnSegmentBoxed widens it; false
  // when the segment can hold no node (its successor is no node, or an end
  // does not read).
  bool BoxOf(const std::vector<std::int32_t>& list, std::size_t i, Box& b, Piece* piece = nullptr) const {
    const std::int32_t a = list[i];
    const std::int32_t succ = list[SuccessorIndex(list, i)];
    Point3D pa, pn;
    if (succ <= 0 || !read_(a, pa) || !read_(succ, pn)) return false;
    const double margin = 2e-4 * (pn - pa).Length();
    b.lox = std::min(pa.x, pn.x) - margin;
    b.hix = std::max(pa.x, pn.x) + margin;
    b.loy = std::min(pa.y, pn.y) - margin;
    b.hiy = std::max(pa.y, pn.y) + margin;
    b.finite = std::isfinite(b.lox) && std::isfinite(b.hix) && std::isfinite(b.loy) && std::isfinite(b.hiy);
    if (piece != nullptr) *piece = Piece{a, succ, pa, pn, true};
    return true;
  }

  // Cell of a coordinate, clamped to the grid: non-decreasing in it, so a
  // point inside a box lies in one of the box's cells.
  std::size_t CellX(double x) const { return Clamp((x - x0_) * sx_, nx_); }
  std::size_t CellY(double y) const { return Clamp((y - y0_) * sy_, ny_); }
  static std::size_t Clamp(double t, std::size_t n) {
    if (!(t > 0.0)) return 0;
    if (t >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<std::size_t>(t);
  }

  void Add(const std::vector<std::int32_t>& list, std::size_t i) {
    Box b;
    Piece piece;
    if (!BoxOf(list, i, b, &piece)) return;
    const auto id = static_cast<std::int32_t>(pieces_.size());
    pieces_.push_back(piece);
    pieceAt_[i] = id;
    const std::size_t cx0 = CellX(b.lox), cx1 = CellX(b.hix), cy0 = CellY(b.loy), cy1 = CellY(b.hiy);
    if (!b.finite || (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 64) {
      wide_.push_back(id);
      return;
    }
    for (std::size_t cy = cy0; cy <= cy1; ++cy)
      for (std::size_t cx = cx0; cx <= cx1; ++cx) cells_[cy * nx_ + cx].push_back(id);
  }

  std::size_t PositionOf(std::int32_t id) const {
    return static_cast<std::size_t>(std::find(pieceAt_.begin(), pieceAt_.end(), id) - pieceAt_.begin());
  }

  NodeReader read_;
  std::vector<Piece> pieces_;
  std::vector<std::int32_t> pieceAt_;  // per list item, the piece starting there or -1
  std::vector<std::vector<std::int32_t>> cells_;
  std::vector<std::int32_t> wide_;  // pieces tested for every node
  double x0_ = 0.0, y0_ = 0.0, x1_ = 0.0, y1_ = 0.0, sx_ = 0.0, sy_ = 0.0;
  std::size_t nx_ = 1, ny_ = 1;
};

}  // namespace

void d4MeshPrep::ReverseNodeList(std::vector<std::int32_t>& loop) { ::ReverseNodeList(loop); }

void d4MeshPrep::BuildOuterNodeList() {
  outerNodeLoop.clear();
  for (const Point3D& p : outerPoints) outerNodeLoop.push_back(StaticAddNode(p.x, p.y, p.z, 1));
  boundaryNodes = outerNodeLoop;
  outerNodeLoop.push_back(0);
}

void d4MeshPrep::BuildNodeListFromPoints(std::vector<std::int32_t>& out, const std::vector<Point3D>& points,
                                         std::int16_t orientation, ModContour* contour,
                                         std::vector<DefNodeDataset>* data) {
  const bool quadratic = options.quadratic == 1;
  if (quickMode == 0 && contour != nullptr && MarkSharedContour(contour) == 0) AssignSegmentDivisions(contour);
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point3D& p = points[i];
    out.push_back(StaticAddNode(p.x, p.y, p.z, 1));
    if (contour == nullptr || i >= contour->inputNodes.size()) continue;
    const DefNodeDataset& record = contour->inputNodes[i].dataset;
    if (data != nullptr) data->push_back(record);
    std::int32_t c = record.divisionCount;
    if (c > 0 || quadratic) {
      if (quadratic) c = 2 * c + 1;
      out.push_back(-2);
      out.push_back(c);
      if (data != nullptr) {
        data->push_back(record);
        data->push_back(record);
      }
    }
  }
  if (out.size() - start > 2 && out[out.size() - 2] == -2) {
    out.push_back(out[start]);
    if (data != nullptr && !data->empty()) data->push_back(data->front());
  }
  if (orientation != 0) {
    const std::vector<std::int32_t> own(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    const std::vector<std::int32_t> loop = PlainNodeLoop(own);
    const std::int16_t o = NodeContourOrientation(loop.data(), &StaticNodeCoordsNormalized);
    if (o != orientation && own.size() > 1) {
      std::vector<std::int32_t> reversed = own;
      ReverseNodeList(reversed);
      out.resize(start);
      out.insert(out.end(), reversed.begin(), reversed.end());
    }
  }
  out.push_back(0);
}

std::int32_t d4MeshPrep::InsertSynchronizedNodes(std::vector<std::int32_t>& list,
                                                 const std::vector<std::int32_t>& nodes,
                                                 std::vector<DefNodeDataset>* data) {
  if (options.skipSync != 0) return 1;
  const double e = GetGeomTolerance();
  // Normalised positions by node number, read once.
  std::vector<std::pair<bool, Point3D>> known;
  const NodeReader read = [&known](std::int32_t node, Point3D& p) {
    if (node <= 0) return false;
    const auto n = static_cast<std::size_t>(node);
    if (n < known.size() && known[n].first) {
      p = known[n].second;
      return true;
    }
    if (!::ReadNormalized(node, p)) return false;  // a node that reads is a node of the structure
    if (n >= known.size()) known.resize(n + 1, {false, Point3D()});
    known[n] = {true, p};
    return true;
  };
  // SegmentDivisionCountOfNodes on the meshed contour, whose perimeter is
  // measured once (nothing here moves its nodes).
  const ModContour* meshed = owner != nullptr ? owner->contour : nullptr;
  double perimeter = 0.0;
  bool perimeterMeasured = false;
  const auto DivisionRatio = [&](const Point3D& p, const Point3D& q, double* ratio) {
    if (!perimeterMeasured) perimeter = ContourPerimeter(meshed), perimeterMeasured = true;
    const MeshPipelineState& state = MeshPipeline();
    SegmentDivisionCount(p.Distance(q), perimeter, &options, -1, state.divisionUsesDefaultSize,
                         state.defaultDivisionSize, -1.0, ratio);
  };
  // With many nodes against a long list, the segments go into a grid that
  // follows the insertions.
  std::unique_ptr<ListSegmentGrid> grid;
  if (nodes.size() * list.size() >= 4096) grid = std::make_unique<ListSegmentGrid>(list, read);
  for (const std::int32_t m : nodes) {
    Point3D v;
    if (m <= 0 || !read(m, v)) continue;
    const std::size_t i = grid != nullptr ? grid->Locate(list, m, v) : FirstSegmentHolding(list, m, v, read);
    if (i == kNoSegment || ApproachesSegmentEnd(list, i, v, read)) continue;
    Point3D pa, pn;
    read(list[i], pa);
    read(list[SuccessorIndex(list, i)], pn);
    LogNodeTakenOntoSide(m, list[i], list[SuccessorIndex(list, i)]);

    // m lies inside the segment a -> succ.
    const bool hasPair = i + 2 < list.size() && list[i + 1] == -2;
    const std::int32_t k = hasPair ? list[i + 2] : 0;
    auto recordAt = [&](std::size_t pos) {
      return data != nullptr && pos < data->size() ? (*data)[pos] : DefNodeDataset();
    };
    if (k <= 0) {
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i + 1), m);
      if (data != nullptr && i < data->size())
        data->insert(data->begin() + static_cast<std::ptrdiff_t>(i + 1), recordAt(i));
      if (grid != nullptr) grid->Split(list, i, i + 1, 1, 0);
      continue;
    }
    const std::int32_t mode = data != nullptr && i < data->size() ? (*data)[i].divisionMode : 0;
    std::vector<std::int32_t> replacement;
    std::size_t mIndex = 0;  // m's place in the replacement
    if (mode != 2) {
      const double dA = (pa - v).Length();
      const double dN = (pn - v).Length();
      const double length = (pa - pn).Length();
      bool fromA = true;
      if (dN > dA + e) {
        fromA = true;
      } else if (dA > dN + e) {
        fromA = false;
      } else {
        fromA = !(pa.x > pn.x + e || (std::fabs(pa.x - pn.x) <= e && pa.y > pn.y + e));
      }
      const double step = e + length / static_cast<double>(k + 1);
      std::int32_t s = fromA ? static_cast<std::int32_t>(std::floor(dA / step))
                             : k - static_cast<std::int32_t>(std::floor(dN / step)) - 1;
      double ratio = std::numeric_limits<double>::infinity();
      if (s > 0) {
        DivisionRatio(pa, v, &ratio);
        if (ratio < 1.5) s = 0;
      }
      std::int32_t f = k - s - 1;
      if (f > 0) {
        ratio = std::numeric_limits<double>::infinity();
        DivisionRatio(v, pn, &ratio);
        if (ratio < 1.5) f = 0;
      }
      if (s > 0) {
        replacement.push_back(-2);
        replacement.push_back(s);
      }
      mIndex = replacement.size();
      replacement.push_back(m);
      if (f > 0) {
        replacement.push_back(-2);
        replacement.push_back(f);
      }
    } else {
      replacement.push_back(m);
    }
    const DefNodeDataset record = recordAt(i);
    if (replacement.size() == 1) {
      list[i + 1] = m;
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i + 2));
      if (data != nullptr && i + 2 < data->size()) data->erase(data->begin() + static_cast<std::ptrdiff_t>(i + 2));
      if (grid != nullptr) grid->Split(list, i, i + 1, 0, 1);
    } else {
      list[i + 1] = replacement[0];
      list[i + 2] = replacement[1];
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i + 3), replacement.begin() + 2, replacement.end());
      if (data != nullptr && i + 3 <= data->size())
        data->insert(data->begin() + static_cast<std::ptrdiff_t>(i + 3), replacement.size() - 2, record);
      if (grid != nullptr) grid->Split(list, i, i + 1 + mIndex, replacement.size() - 2, 0);
    }
  }
  return 1;
}

std::vector<std::int32_t> d4MeshPrep::NodesToSynchronize(const std::vector<std::int32_t>& list,
                                                         const std::vector<std::int32_t>& nodes) {
  std::vector<std::int32_t> own;
  ForEachSegmentStart(list, [&](std::size_t i) {
    own.push_back(list[i]);
    return false;
  });
  std::sort(own.begin(), own.end());
  const auto passed = [&own](std::int32_t m) { return std::binary_search(own.begin(), own.end(), m); };
  if (std::none_of(nodes.begin(), nodes.end(), passed)) return nodes;
  const NodeReader read = [](std::int32_t node, Point3D& p) { return node > 0 && ::ReadNormalized(node, p); };
  std::unique_ptr<ListSegmentGrid> grid;
  if (nodes.size() * list.size() >= 4096) grid = std::make_unique<ListSegmentGrid>(list, read);
  const double t = GetGeomTolerance();
  std::vector<std::int32_t> out;
  out.reserve(nodes.size());
  for (const std::int32_t m : nodes) {
    Point3D v, pa, pn;
    if (m > 0 && passed(m) && read(m, v)) {
      // The segment InsertSynchronizedNodes would take (the list as it is).
      const std::size_t i = grid != nullptr ? grid->Locate(list, m, v) : FirstSegmentHolding(list, m, v, read);
      if (i != kNoSegment && !ApproachesSegmentEnd(list, i, v, read) && read(list[i], pa) &&
          read(list[SuccessorIndex(list, i)], pn) && !(DistanceToSegment(pa, pn, v) < t))
        continue;
    }
    out.push_back(m);
  }
  return out;
}

std::int32_t d4MeshPrep::DivideUserLine(std::int32_t line, std::int32_t count, std::int32_t toInner,
                                        std::vector<UserEleData>* lines) {
  std::vector<UserEleData>& target = lines != nullptr ? *lines : userLines;
  if (line < 0 || static_cast<std::size_t>(line) >= target.size()) return 0;
  const UserEleData record = target[static_cast<std::size_t>(line)];
  Point3D p, q;
  if (!ReadNode(record.first, p) || !ReadNode(record.second, q)) return 0;
  if (&target == &userLines && MeshPipeline().linePointsSwitch != 0) {
    ExtStructureInterface* s = GetCurrentStructure();
    std::vector<Point3D> points;
    if (s != nullptr && s->GetLinePoints(&points, p, q) != 0 && !points.empty()) return 1;
  }
  if (count <= 0) return 1;
  std::vector<std::int32_t> chain;
  for (std::int32_t i = 1; i <= count; ++i) AddDivisionNode(chain, p, q, count, i);
  for (const std::int32_t n : chain) AppendUnique(toInner != 0 ? innerNodes : freeUserNodes, n);
  if (chain.empty()) return 1;
  chain.push_back(record.second);
  for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
    UserEleData piece = record;
    piece.first = chain[k];
    piece.second = chain[k + 1];
    target.push_back(piece);
  }
  target[static_cast<std::size_t>(line)].second = chain.front();
  return 1;
}

void d4MeshPrep::AddDivisionNode(std::vector<std::int32_t>& out, const Point3D& p, const Point3D& q, std::int32_t n,
                                 std::int32_t i) {
  const double f = static_cast<double>(i) / static_cast<double>(n + 1);
  const Point3D r = p + f * (q - p);
  const std::int32_t node = StaticAddNode(r.x, r.y, r.z, 1);
  if (node != 0) out.push_back(node);
}

void d4MeshPrep::RemoveInnerNodesInHoles() {
  std::vector<std::int32_t> taken;
  for (const std::int32_t n : innerNodes)
    if (n != 0) taken.push_back(n);
  innerNodes.clear();
  // Each hole's polygon (as PointInNodeContour builds it) with its edge
  // index, once.
  std::vector<std::vector<Point3D>> polygons(holeNodeLists.size());
  std::vector<PolygonEdgeIndex> indices;
  indices.reserve(holeNodeLists.size());
  for (std::size_t h = 0; h < holeNodeLists.size(); ++h) {
    const std::vector<std::int32_t> loop = PlainNodeLoop(holeNodeLists[h]);
    NodeListToPolygon(loop.data(), polygons[h], &StaticNodeCoordsNormalized);
    indices.emplace_back(polygons[h]);
  }
  for (const std::int32_t n : taken) {
    double x = 0.0, y = 0.0;
    bool inHole = false;
    if (StaticGetNodeNormalized(n, &x, &y) == 0)
      for (const PolygonEdgeIndex& index : indices)
        if (PointInPolygon2D(x, y, index, 1) != 0 || PointOnPolygon2D(x, y, index) != 0) {
          inHole = true;
          break;
        }
    if (!inHole) innerNodes.push_back(n);
  }
  innerNodes.push_back(0);
}

std::int32_t d4MeshPrep::CollectBoundaryNodes(std::vector<std::int32_t>& out, const WorkingListSet& set) {
  std::vector<std::int32_t> sorted(boundaryNodes.begin(), boundaryNodes.end());
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t l = 0; l < set.lists.size(); ++l) {
    const std::int32_t* list = set.lists[l];
    if (list == nullptr) continue;
    for (const std::int32_t* it = list; *it != 0; ++it) {
      if (*it == -2) {
        if (it[1] == 0) break;
        ++it;
        continue;
      }
      if (*it == -1 || (*it >= -5 && *it <= -3)) continue;
      if (std::binary_search(sorted.begin(), sorted.end(), *it)) out.push_back(*it);
    }
  }
  out.push_back(0);
  return 1;
}

double d4MeshPrep::NodeListLength3D(const std::vector<std::int32_t>& list) {
  std::vector<std::int32_t> plain;
  ExpandNodeList(plain, list, nullptr, nullptr, nullptr);
  ModContour* c = owner != nullptr ? owner->contour : nullptr;
  auto global = [&](const Point3D& p) { return c != nullptr ? c->InverseTransformPoint(p) : p; };
  double length = 0.0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    Point3D p, q;
    if (plain[i] <= 0 || !ReadNode(plain[i], p)) continue;
    const std::int32_t next = i + 1 < plain.size() && plain[i + 1] > 0 ? plain[i + 1] : plain[i];
    if (!ReadNode(next, q)) continue;
    length += (global(q) - global(p)).Length();
  }
  return length;
}
