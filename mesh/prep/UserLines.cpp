#include "mesh/prep/UserLines.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "geometry/BoxGrid2D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/PointPredicates.h"
#include "geometry/PolygonPredicates.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/prep/MeshPrepContext.h"
#include "mesh/prep/UserCurveDivision.h"
#include "mesh/prep/UserPoints.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/ModContour.h"

namespace {

using Lines = std::vector<UserEleDataN2>;
using Polygon = std::vector<Point3D>;

// A bound on the records one working list may reach while lines are split at
// crossings and nodes; beyond it no further record is split.
constexpr std::size_t kMaxWorkingLines = 1u << 20;

Point2D P2(const Node2& n) { return {n.x, n.y}; }

double Length(const UserEleDataN2& r) { return P2(r.first).Distance(P2(r.second)); }

UserEleDataN2 Record(const Point3D& a, const Point3D& b, const UserEleDataBas& fields) {
  return UserEleDataN2(a.XY(), b.XY(), fields.source, fields.item, fields.index);
}

// Appends to out the pieces of a-b inside the polygon with the template's
// fields; a segment without contact whose start lies strictly inside is
// appended whole with the same fields.
void ClipToPolygon(const Point3D& a, const Point3D& b, const PolygonEdgeIndex& polygon, Lines& out,
                   const UserEleDataBas& fields) {
  int count = 0;
  if (IntersectSegmentPolygon(a.x, a.y, b.x, b.y, polygon, &count, &out, 1, &fields) == 0 &&
      PointInPolygon2D(a.x, a.y, polygon, 1) != 0)
    out.push_back(Record(a, b, fields));
}

// The region's loops as polygons (normalised coordinates), each with its edge
// index (the lines are clipped against the same loops many times), and the
// outer loop's sides as pairs of nodes.
struct Region {
  Polygon outer;
  std::vector<Polygon> holes;
  PolygonEdgeIndex outerIndex;
  std::vector<PolygonEdgeIndex> holeIndices;
  std::vector<std::pair<std::int32_t, std::int32_t>> outerSides;  // smaller node first, sorted
  explicit Region(MeshPrepContext& prep) : outer(prep.LoopPolygon(prep.outerNodeLoop)), outerIndex(outer) {
    for (const auto& hole : prep.holeNodeLists) holes.push_back(prep.LoopPolygon(hole));
    holeIndices.reserve(holes.size());
    for (const Polygon& hole : holes) holeIndices.emplace_back(hole);
    AddSides(prep.outerNodeLoop);
    std::sort(outerSides.begin(), outerSides.end());
  }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  bool IsOuterSide(std::int32_t a, std::int32_t b) const {
    return std::binary_search(outerSides.begin(), outerSides.end(), std::make_pair(std::min(a, b), std::max(a, b)));
  }

 private:
  // Consecutive node items of a loop (division markers passed over), the
  // last back to the first.
  void AddSides(const std::vector<std::int32_t>& loop) {
    std::vector<std::int32_t> nodes;
    for (std::size_t i = 0; i < loop.size() && loop[i] != 0; ++i) {
      if (loop[i] == -2) ++i;  // a division marker's count
      else if (loop[i] > 0) nodes.push_back(loop[i]);
    }
    for (std::size_t i = 0; nodes.size() > 1 && i < nodes.size(); ++i) {
      const std::int32_t a = nodes[i], b = nodes[(i + 1) % nodes.size()];
      if (a != b) outerSides.emplace_back(std::min(a, b), std::max(a, b));
    }
  }
};

// Clips a-b to the outer loop into `into` and to every hole into holePieces.
void ClipToRegion(const Region& region, const Point3D& a, const Point3D& b, Lines& into, Lines& holePieces,
                  const UserEleDataBas& fields) {
  ClipToPolygon(a, b, region.outerIndex, into, fields);
  for (const PolygonEdgeIndex& hole : region.holeIndices) ClipToPolygon(a, b, hole, holePieces, fields);
}

// Ends the straight record at x and appends a copy running from x to its old
// end, unless x lies within t of one of its ends. True when split.
bool SplitAt(Lines& list, std::size_t i, const Point2D& x, double t) {
  if (list.size() >= kMaxWorkingLines) return false;
  if (!(x.Distance(P2(list[i].first)) > t && x.Distance(P2(list[i].second)) > t)) return false;
  UserEleDataN2 rest = list[i];
  rest.first = x;
  list[i].second = x;
  list.push_back(rest);
  return true;
}

// Splits records a of A and b of B at their crossing (straight lines: a
// crossing or an end of one on the other; with an arc: the synchroniser).
void SplitPair(MeshPrepContext& prep, Lines& A, std::size_t a, Lines& B, std::size_t b, double t) {
  if (A[a].isArc || B[b].isArc) {
    if (A.size() < kMaxWorkingLines && B.size() < kMaxWorkingLines)
      prep.synchronizer.SplitUserLinesAtCrossing(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), A, B);
    return;
  }
  double x = 0.0, y = 0.0;
  const Point2D a1 = P2(A[a].first), a2 = P2(A[a].second), b1 = P2(B[b].first), b2 = P2(B[b].second);
  // Segments whose boxes lie more than twice the tolerance apart have no
  // contact (unless segments are taken as whole lines).
  const double gap = 4.0 * GetGeomTolerance();
  if (SegmentIntersectionLineMode(-1) == 0 &&
      (std::min(a1.x, a2.x) > std::max(b1.x, b2.x) + gap || std::max(a1.x, a2.x) < std::min(b1.x, b2.x) - gap ||
       std::min(a1.y, a2.y) > std::max(b1.y, b2.y) + gap || std::max(a1.y, a2.y) < std::min(b1.y, b2.y) - gap))
    return;
  const short kind = SegmentIntersection2D(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, &x, &y);
  if (kind != 1 && kind != 3) return;
  SplitAt(A, a, {x, y}, t);
  SplitAt(B, b, {x, y}, t);
}

void RemoveShort(Lines& list, double t) {
  list.erase(std::remove_if(list.begin(), list.end(), [t](const UserEleDataN2& r) { return Length(r) < t; }),
             list.end());
}

// The records of a list by their boxes, for the pair passes: a pair of
// straight records whose boxes lie more than SplitPair's gap apart is left
// as it is, so only the records near a record's box need its test. A record
// is filed again whenever a pass changes it (a split end may lie up to the
// tolerance off its old box), and the records a pass appends are filed
// after it.
class RecordGrid {
 public:
  explicit RecordGrid(const Lines& list)
      : grid_(CellSide(list), list.empty() ? 0.0 : list[0].first.x, list.empty() ? 0.0 : list[0].first.y) {
    FileFrom(list, 0);
  }
  // Files the records from `from` on; they are all filed then.
  void FileFrom(const Lines& list, std::size_t from) {
    for (std::size_t k = from; k < list.size(); ++k) File(k, list[k]);
    filed_ = list.size();
  }
  void File(std::size_t k, const UserEleDataN2& r) {
    grid_.Insert(static_cast<std::uint32_t>(k), r.first.x, r.first.y, r.second.x, r.second.y);
  }
  std::size_t Filed() const { return filed_; }
  // The filed records whose boxes may lie within reach of record r's box.
  const std::vector<std::uint32_t>& Near(const UserEleDataN2& r, double reach) {
    grid_.QueryBox(r.first.x, r.first.y, r.second.x, r.second.y, reach, near_);
    return near_;
  }

 private:
  // About the records' mean length, so a record meets a few cells.
  static double CellSide(const Lines& list) {
    double sum = 0.0;
    for (const UserEleDataN2& r : list) sum += Length(r);
    return list.empty() ? 0.0 : sum / static_cast<double>(list.size());
  }
  BoxGrid2D grid_;
  std::size_t filed_ = 0;
  std::vector<std::uint32_t> near_;
};

// Whether the pair passes may ask a RecordGrid: only straight records, with
// segments taken as segments (SplitPair's box test holds).
bool GridPassable(const Lines& A, const Lines& B) {
  const auto straight = [](const Lines& l) {
    return std::none_of(l.begin(), l.end(), [](const UserEleDataN2& r) { return r.isArc; });
  };
  return SegmentIntersectionLineMode(-1) == 0 && straight(A) && straight(B);
}

// SplitPair of record i of A with every record j of B that the plain pass
// would reach (j > i when B is A): the filed records near record i in
// ascending order, then those appended meanwhile, which the plain pass
// reaches last; the appended records are filed after.
void SplitAgainstNear(MeshPrepContext& prep, Lines& A, std::size_t i, Lines& B, RecordGrid& grid, bool same,
                      double t) {
  const std::size_t filed = grid.Filed();
  const double gap = 4.0 * GetGeomTolerance();
  const std::vector<std::uint32_t>& near = grid.Near(A[i], gap);  // File leaves it as it is
  for (const std::uint32_t j : near) {
    if (same && j <= i) continue;
    const Node2 end = B[j].second;
    SplitPair(prep, A, i, B, j, t);
    if (B[j].second.x != end.x || B[j].second.y != end.y) grid.File(j, B[j]);
  }
  for (std::size_t j = same ? std::max(filed, i + 1) : filed; j < B.size(); ++j) SplitPair(prep, A, i, B, j, t);
  grid.FileFrom(B, filed);
}

// Step 5: crossings within one list, records appended meanwhile included.
void SplitWithin(MeshPrepContext& prep, Lines& list, double t) {
  if (GridPassable(list, list)) {
    RecordGrid grid(list);
    for (std::size_t i = 0; i < list.size(); ++i) SplitAgainstNear(prep, list, i, list, grid, true, t);
  } else {
    for (std::size_t i = 0; i < list.size(); ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j) SplitPair(prep, list, i, list, j, t);
  }
  RemoveShort(list, t);
}

// Step 6: every record of A against every record of B.
void SplitBetween(MeshPrepContext& prep, Lines& A, Lines& B, double t) {
  if (GridPassable(A, B)) {
    RecordGrid grid(B);
    for (std::size_t i = 0; i < A.size(); ++i) SplitAgainstNear(prep, A, i, B, grid, false, t);
  } else {
    for (std::size_t i = 0; i < A.size(); ++i)
      for (std::size_t j = 0; j < B.size(); ++j) SplitPair(prep, A, i, B, j, t);
  }
  RemoveShort(A, t);
  RemoveShort(B, t);
}

// Step 8.1: straight records split at every node point lying on them (in
// the points' order, each tested against the record as the splits before it
// left it); arcs by the synchroniser. A point is on the record a-b when
// |a - p| + |p - b| - |a - b| < t: inside an ellipse about a-b that reaches
// t / 2 beyond its ends and sqrt(L t / 2 + t^2 / 4) to its sides (L = |a -
// b|), so a record asks a grid of the points for those in that box only, and
// again after each split for the points after the one it was split at.
void SplitAtNodes(MeshPrepContext& prep, Lines& list, const std::vector<Point2D>& points, double t) {
  double side = 0.0;
  for (const UserEleDataN2& r : list) side += Length(r);
  side = list.empty() ? 0.0 : side / static_cast<double>(list.size());
  BoxGrid2D grid(side, points.empty() ? 0.0 : points[0].x, points.empty() ? 0.0 : points[0].y);
  for (std::size_t k = 0; k < points.size(); ++k)
    grid.Insert(static_cast<std::uint32_t>(k), points[k].x, points[k].y, points[k].x, points[k].y);
  std::vector<std::uint32_t> near;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].isArc) {
      if (list.size() < kMaxWorkingLines)
        prep.synchronizer.SplitUserLineAtPoints(static_cast<std::int32_t>(i), list, points);
      continue;
    }
    std::size_t from = 0;  // the first point still to test
    for (bool split = true; split;) {
      split = false;
      const Point2D a = P2(list[i].first), b = P2(list[i].second);
      const double length = a.Distance(b);
      const double reach = 1.01 * (std::sqrt(length * t / 2.0 + t * t / 4.0) + t / 2.0);
      grid.QueryBox(a.x, a.y, b.x, b.y, reach, near);
      for (const std::uint32_t k : near) {
        if (k < from) continue;
        const Point2D& p = points[k];
        if (std::fabs(a.Distance(p) + p.Distance(b) - length) < t && SplitAt(list, i, p, t)) {
          from = k + 1;
          split = true;
          break;
        }
      }
    }
  }
}

// The node points of a list in normalised coordinates.
void AppendNodePoints(MeshPrepContext& prep, const std::vector<std::int32_t>& nodes, std::vector<Point2D>& out) {
  for (const std::int32_t n : nodes) {
    double x = 0.0, y = 0.0;
    if (n > 0 && prep.GetNodeNormalized(n, x, y)) out.emplace_back(x, y);
  }
}

// Step 2: the region's user polylines (boundary-only road).
void ReadRegionPolylines(MeshPrepContext& prep, const Region& region, Lines& contourLines) {
  const UserEleDataBas fields(0, -1, -1);
  for (const std::vector<std::int32_t>& polyline : prep.blockedNodeLists) {
    // The nodes before the terminating 0.
    std::vector<std::int32_t> nodes;
    for (std::size_t i = 0; i < polyline.size() && polyline[i] != 0; ++i) {
      if (polyline[i] == -2) ++i;  // a division marker's count
      else if (polyline[i] > 0) nodes.push_back(polyline[i]);
    }
    for (std::size_t m = 0; m < nodes.size(); ++m) {
      AppendNodeOnce(prep.innerNodes, nodes[m]);
      const std::int32_t previous = nodes[m == 0 ? nodes.size() - 1 : m - 1];
      double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
      if (!prep.GetNodeNormalized(previous, x0, y0) || !prep.GetNodeNormalized(nodes[m], x1, y1)) continue;
      if (previous == nodes[m]) continue;
      ClipToPolygon({x0, y0, 0.0}, {x1, y1, 0.0}, region.outerIndex, contourLines, fields);
    }
  }
}

// Step 3.1: the structure's 2-node elements.
void ReadStructureElements(MeshPrepContext& prep, ExtStructureInterface& structure, const Region& region,
                           Lines& elementLines, Lines& holePieces, double t) {
  const ModContour* contour = prep.Contour();
  const bool cylindrical = contour != nullptr && contour->lcs != nullptr && contour->lcs->IsCylindrical();
  const double f = cylindrical ? 100.0 * t : t;
  const std::int32_t count = structure.GetElementCount();
  for (std::int32_t k = 1; k <= count; ++k) {
    const std::int32_t r = structure.IsElementUsable(k);
    if (r == 0 || structure.GetElementNodeCount(k) != 2) continue;
    const std::int32_t* nodes = structure.GetElementNodes(k);
    if (nodes == nullptr || nodes[0] == 0 || nodes[1] == 0) continue;
    Point3D p1, p2;
    if (structure.GetNode(nodes[0], &p1) != 0 || structure.GetNode(nodes[1], &p2) != 0) continue;
    const Point3D S = prep.ContourToPlane(p1), E = prep.ContourToPlane(p2);
    if (std::fabs(S.z) > f || std::fabs(E.z) > f || S.Distance(E) < t) continue;
    if (r == 1 && std::fabs(prep.ContourToPlane((p1 + p2) * 0.5).z) > f) continue;
    // A side of the outer loop has no part inside it. Clipped, a short side
    // beside a node of a sharp fan could come out as a piece from that node,
    // a line inside the region that no side drew.
    const std::int32_t from = prep.FindNode(S);
    const std::int32_t to = prep.FindNode(E);
    if (region.IsOuterSide(from, to)) continue;
    ClipToRegion(region, S, E, elementLines, holePieces, UserEleDataBas(0, -1, k));
  }
}

// Step 3.2: the user items of the structure's contours.
void ReadContourItems(MeshPrepContext& prep, ExtStructureInterface& structure, const Region& region,
                      Lines& codedLines, Lines& contourLines, Lines& holePieces, double t) {
  const bool skipSync = prep.Options().skipSync != 0;
  const std::int32_t contours = structure.GetContourCount();
  for (std::int32_t l = 1; l <= contours; ++l) {
    if (structure.IsContourUsable(l) == 0) continue;
    const bool coded = structure.IsOuterContour(l) != 0 && structure.GetContourCode(l) != 0;
    Lines& target = coded ? codedLines : contourLines;
    if (prep.contourUserPointsFlag != 0) {
      std::vector<Point3D> pairs;
      if (structure.GetContourUserPoints(l, &pairs) != 0) AddUserPointPairs(prep, pairs, l);
    }
    const std::int32_t itemCount = structure.SelectContourUserItems(l);
    for (std::int32_t i = 1; i <= itemCount; ++i) {
      std::vector<DefEdge> items;
      if (structure.GetContourUserItem(i, &items) == 0) continue;
      DivideUserItems(items, prep);
      for (std::size_t a = 0; a < items.size(); ++a) {
        const DefEdge& item = items[a];
        const bool curved = item.curveKind != DefCurveKind::None;
        if (curved && (coded || prep.synchronizer.IsUserArcOnStoredArc(item))) {
          if (item.points.size() >= 2) {
            AddUserPoint(prep, item.points.front(), false);
            AddUserPoint(prep, item.points.back(), false);
          }
          continue;
        }
        // The item's segments, from point idx to point idx + 1 (a curve: one
        // from its first to its last point).
        std::vector<std::pair<Point3D, Point3D>> segments;
        Point3D I;
        if (curved) {
          I = prep.ContourToPlane(item.curvePoint);
          if (std::fabs(I.z) <= t && item.points.size() >= 2)
            segments.emplace_back(item.points.front(), item.points.back());
        } else {
          if (!skipSync)
            for (const Point3D& p : item.points) AddUserPoint(prep, p, false);
          for (std::size_t idx = 0; idx + 1 < item.points.size(); ++idx)
            segments.emplace_back(item.points[idx], item.points[idx + 1]);
        }
        for (std::size_t idx = 0; idx < segments.size(); ++idx) {
          const auto& [p, q] = segments[idx];
          if (!curved && std::fabs(prep.ContourToPlane((p + q) * 0.5).z) > t) continue;
          const Point3D P = prep.ContourToPlane(p), Q = prep.ContourToPlane(q);
          if (std::fabs(P.z) > t || std::fabs(Q.z) > t) continue;
          const UserEleDataBas fields(l, static_cast<std::int32_t>(a), static_cast<std::int32_t>(idx));
          if (curved) {
            if (prep.synchronizer.ClipUserArcToRegion(P, Q, I, target)) continue;
            if (PointInPolygon2D(I.x, I.y, region.outerIndex, 1) == 0) continue;
            UserEleDataN2 arc(P.XY(), Q.XY(), 0, -1, -1);
            arc.throughPoint = I.XY();
            arc.isArc = true;
            target.push_back(arc);
          } else {
            ClipToRegion(region, P, Q, target, holePieces, fields);
          }
        }
      }
    }
  }
}

// Step 4: the preparation's 3D user lines.
void ReadUserLines3D(MeshPrepContext& prep, const Region& region, Lines& elementLines, Lines& holePieces, double t) {
  for (const UserEleDataN3& line : prep.userSegments3D) {
    const Point3D S = prep.ContourToPlane(line.first), E = prep.ContourToPlane(line.second);
    if (std::fabs(S.z) > t || std::fabs(E.z) > t || S.Distance(E) < t) continue;
    ClipToRegion(region, S, E, elementLines, holePieces, line);
  }
}

}  // namespace

void AddUserPointPairs(MeshPrepContext& prep, const std::vector<Point3D>& pairs, std::int32_t contour) {
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const std::int32_t a = prep.AddNode(prep.ContourToPlane(pairs[i]), 1);
    const std::int32_t b = prep.AddNode(prep.ContourToPlane(pairs[i + 1]), 1);
    if (a != 0 && b != 0) prep.emiUserSegments.emplace_back(a, b, contour, -1, static_cast<std::int32_t>(i / 2));
  }
}

void AddLoopEdgesAsLines(std::vector<UserEleData>& target, const std::vector<std::int32_t>& loop,
                         std::int32_t source) {
  std::vector<std::int32_t> nodes;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    if (loop[i] == -2) ++i;  // a division marker's count
    else if (loop[i] > 0) nodes.push_back(loop[i]);
  }
  if (nodes.size() < 2) return;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    UserEleData line(nodes[i], nodes[(i + 1) % nodes.size()], source, -1, -1);
    target.push_back(line);
  }
}

void RegisterUserLines(MeshPrepContext& prep, const std::vector<UserEleDataN2>& lines,
                       const std::vector<std::int32_t>& loop, std::vector<std::int32_t>& onLoop,
                       std::vector<std::int32_t>* inner, std::vector<UserEleData>* target) {
  const Polygon polygon = prep.LoopPolygon(loop);
  const PolygonEdgeIndex index(polygon);
  // The nodes of both lists, so that each node goes in once without a scan.
  std::unordered_set<std::int32_t> onLoopSeen(onLoop.begin(), onLoop.end()), innerSeen;
  if (inner != nullptr) innerSeen.insert(inner->begin(), inner->end());
  const auto appendOnce = [](std::vector<std::int32_t>& list, std::unordered_set<std::int32_t>& seen,
                             std::int32_t node) {
    if (seen.insert(node).second) list.push_back(node);
  };
  for (const UserEleDataN2& line : lines) {
    if (line.isArc) continue;
    const std::int32_t a = prep.AddNodeDenormalized(line.first.x, line.first.y);
    const std::int32_t b = prep.AddNodeDenormalized(line.second.x, line.second.y);
    if (a == 0 || b == 0) continue;
    for (const auto& [node, end] : {std::pair(a, P2(line.first)), std::pair(b, P2(line.second))}) {
      if (PointOnPolygon2D(end.x, end.y, index) != 0) appendOnce(onLoop, onLoopSeen, node);
      else if (inner != nullptr && PointInPolygon2D(end.x, end.y, index, 1) != 0) appendOnce(*inner, innerSeen, node);
    }
    if (target != nullptr) target->emplace_back(a, b, line.source, line.item, line.index);
  }
}

void RemoveOverlapsWithHoleEdges(MeshPrepContext& prep, std::vector<UserEleData>& lines,
                                 const std::vector<UserEleData>& holeEdges) {
  const double t = GetGeomTolerance();
  // Every change shortens or removes a line; the bound only guards against
  // rounding that would undo a change.
  std::size_t budget = 16 * (lines.size() + 1) * (holeEdges.size() + 1);
  // The hole edges' ends, read once.
  struct EdgeEnds {
    bool read = false;
    Point3D first, second;
  };
  std::vector<EdgeEnds> ends(holeEdges.size());
  double side = 0.0;
  std::size_t read = 0;
  for (std::size_t k = 0; k < holeEdges.size(); ++k) {
    ends[k].read = holeEdges[k].first != holeEdges[k].second && prep.GetNode(holeEdges[k].first, ends[k].first) &&
                   prep.GetNode(holeEdges[k].second, ends[k].second);
    if (ends[k].read) {
      side += std::hypot(ends[k].second.x - ends[k].first.x, ends[k].second.y - ends[k].first.y);
      ++read;
    }
  }
  // The read edges by their boxes: a line asks only the edges whose boxes
  // meet its own box grown by the reach below (no other edge can overlap it).
  const auto firstRead = std::find_if(ends.begin(), ends.end(), [](const EdgeEnds& e) { return e.read; });
  const Point3D origin = firstRead != ends.end() ? firstRead->first : Point3D();
  BoxGrid2D grid(read > 0 ? side / static_cast<double>(read) : 0.0, origin.x, origin.y);
  for (std::size_t k = 0; k < holeEdges.size(); ++k)
    if (ends[k].read)
      grid.Insert(static_cast<std::uint32_t>(k), ends[k].first.x, ends[k].first.y, ends[k].second.x, ends[k].second.y);
  std::vector<std::uint32_t> near;
  std::vector<bool> gone;  // the lines removed, by position
  for (std::size_t i = 0; i < lines.size() && budget > 0;) {
    Point3D x1p, x2p;
    if (!prep.GetNode(lines[i].first, x1p) || !prep.GetNode(lines[i].second, x2p)) {
      ++i;
      continue;
    }
    // Positions along the line from its first end.
    const LocalFrame3D along(x1p, x2p - x1p);
    const double x1 = 0.0, x2 = along.ToLocal(x2p).z;
    bool changed = false, removed = false;
    // An edge end off the line's box by more than the collinearity test's
    // distance (twice the area tolerance over the line's length) is off the
    // line or beyond its ends.
    const double length = std::hypot(x2p.x - x1p.x, x2p.y - x1p.y);
    const double reach = length > 0.0 ? 2.0 * t / length + 2.0 * t : HUGE_VAL;
    const double lx0 = std::min(x1p.x, x2p.x) - reach, lx1 = std::max(x1p.x, x2p.x) + reach;
    const double ly0 = std::min(x1p.y, x2p.y) - reach, ly1 = std::max(x1p.y, x2p.y) + reach;
    grid.QueryBox(x1p.x, x1p.y, x2p.x, x2p.y, reach, near);
    for (const std::uint32_t k : near) {
      const UserEleData& edge = holeEdges[k];
      const Point3D& y1p = ends[k].first;
      const Point3D& y2p = ends[k].second;
      if ((y1p.x < lx0 && y2p.x < lx0) || (y1p.x > lx1 && y2p.x > lx1) || (y1p.y < ly0 && y2p.y < ly0) ||
          (y1p.y > ly1 && y2p.y > ly1))
        continue;
      if (PointsCollinear2D(x1p.x, x1p.y, x2p.x, x2p.y, y1p.x, y1p.y) == 0 ||
          PointsCollinear2D(x1p.x, x1p.y, x2p.x, x2p.y, y2p.x, y2p.y) == 0)
        continue;
      double y1 = along.ToLocal(y1p).z, y2 = along.ToLocal(y2p).z;
      std::int32_t lower = edge.first, upper = edge.second;
      if (y1 > y2) {
        std::swap(y1, y2);
        std::swap(lower, upper);
      }
      if (!(x1 <= y2 - t && y1 <= x2 - t)) continue;
      const std::int32_t xUpper = lines[i].second;
      if (x1 > y1 - t && y2 > x2 - t) {
        if (gone.size() <= i) gone.resize(lines.size(), false);
        gone[i] = true;
        removed = true;
      } else if (y1 > x1 - t && x2 > y1 - t) {
        if (y2 > x1 - t && y2 - t < x2) {
          UserEleData beyond = lines[i];
          beyond.first = upper;
          beyond.second = xUpper;
          lines.push_back(beyond);
        }
        lines[i].second = lower;
        changed = true;
      } else if (y2 > x1 - t && y2 - t < x2) {
        lines[i].first = upper;
        changed = true;
      }
      if (changed || removed) break;
    }
    --budget;
    // A changed line is examined again.
    if (!changed) ++i;
  }
  // The removed lines go in one pass, the others keeping their order.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!(i < gone.size() && gone[i]) && lines[i].first != lines[i].second) lines[kept++] = lines[i];
  lines.resize(kept);
}

void ApplyUserLinesAndElements(MeshPrepContext& prep) {
  prep.userLinePieces.clear();
  prep.userLines.clear();
  prep.holeBoundarySegments.clear();
  const double t = GetGeomTolerance();
  const QUARNOPT& options = prep.Options();
  const Region region(prep);
  Lines elementLines, codedLines, contourLines, holePieces;

  if (prep.quickMode != 0) {
    ReadRegionPolylines(prep, region, contourLines);
  } else if (ExtStructureInterface* structure = prep.Structure()) {
    ReadStructureElements(prep, *structure, region, elementLines, holePieces, t);
    ReadContourItems(prep, *structure, region, codedLines, contourLines, holePieces, t);
  }
  ReadUserLines3D(prep, region, elementLines, holePieces, t);

  // Crossings within each list, then between the lists.
  Lines* working[3] = {&elementLines, &codedLines, &contourLines};
  for (Lines* list : working) SplitWithin(prep, *list, t);
  SplitBetween(prep, elementLines, codedLines, t);
  SplitBetween(prep, elementLines, contourLines, t);
  SplitBetween(prep, codedLines, contourLines, t);

  // Split at the region's nodes and file.
  std::vector<Point2D> nodePoints;
  AppendNodePoints(prep, prep.innerNodes, nodePoints);
  AppendNodePoints(prep, prep.outerUserNodes, nodePoints);
  for (const auto& hole : prep.holeUserNodes) AppendNodePoints(prep, hole, nodePoints);
  for (Lines* list : working) {
    SplitAtNodes(prep, *list, nodePoints, t);
    std::vector<UserEleData>* target = list == &contourLines ? &prep.userLinePieces : &prep.userLines;
    RegisterUserLines(prep, *list, prep.outerNodeLoop, prep.outerUserNodes, &prep.innerNodes, target);
  }

  // Hole pieces and hole edges.
  if (prep.holeUserNodes.size() < prep.holeNodeLists.size()) prep.holeUserNodes.resize(prep.holeNodeLists.size());
  for (std::size_t k = 0; k < prep.holeNodeLists.size(); ++k) {
    RegisterUserLines(prep, holePieces, prep.holeNodeLists[k], prep.holeUserNodes[k], nullptr,
                      &prep.holeBoundarySegments);
    AddLoopEdgesAsLines(prep.holeBoundarySegments, prep.holeNodeLists[k], -13);
  }
  RemoveOverlapsWithHoleEdges(prep, prep.userLines, prep.holeBoundarySegments);
  RemoveOverlapsWithHoleEdges(prep, prep.userLinePieces, prep.holeBoundarySegments);

  // Division by the element size.
  PrepNodeListHelpers* helpers = prep.NodeListHelpers();
  if (helpers != nullptr && !(prep.insistOnCoons != 0 && options.skipSync == 0)) {
    for (std::vector<UserEleData>* list : {&prep.userLinePieces, &prep.userLines}) {
      const std::size_t present = list->size();
      for (std::size_t i = 0; i < present; ++i) {
        Point3D a, b;
        if (!prep.GetNode((*list)[i].first, a) || !prep.GetNode((*list)[i].second, b)) continue;
        const std::int32_t n =
            SegmentDivisionCountOfNodes(&options, prep.Contour(), a, b, options.divisionsU, -1.0, nullptr);
        if (n > 0) helpers->DivideUserLine(static_cast<std::int32_t>(i), n, 1, list);
      }
    }
  }

  // Nodes along the arcs.
  const MeshPipelineState& pipeline = MeshPipeline();
  const double perimeter = ContourPerimeter(prep.Contour());
  for (const Lines* list : working)
    for (const UserEleDataN2& r : *list) {
      if (!r.isArc) continue;
      std::vector<DefEdge> edges;
      Point3D centre;
      DivideArcThroughPoints({r.first.x, r.first.y, 0.0}, {r.second.x, r.second.y, 0.0},
                             {r.throughPoint.x, r.throughPoint.y, 0.0}, false, centre, edges, perimeter, options,
                             pipeline.divisionUsesDefaultSize, pipeline.defaultDivisionSize);
      for (const DefEdge& edge : edges)
        for (const Point3D& p : edge.points)
          if (const std::int32_t n = prep.AddNode(p, 1)) AppendNodeOnce(prep.innerNodes, n);
    }

  if (!QuarnoptHasFlag4(&options)) {
    for (const UserEleDataN2& r : codedLines) {
      const std::int32_t a = prep.AddNode({r.first.x, r.first.y, 0.0}, 1);
      const std::int32_t b = prep.AddNode({r.second.x, r.second.y, 0.0}, 1);
      prep.userLines.emplace_back(a, b, r.source, r.item, r.index);
    }
  }
}
