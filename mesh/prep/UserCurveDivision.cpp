/*
 * Divides user arcs, circles and fillets into pieces of equal length. DivideArcThroughPoints finds
 * the circle through three points, builds a plane frame and a 2D arc to get its radius and sweep,
 * picks a piece count from the element size raised by a sweep-based floor, and discretises the arc
 * or circle. DivideUserItemCurve chooses the three points by curve kind and replaces the item's
 * points with the division points; a fillet also yields a straight tail. DivideUserItem and
 * DivideUserItems apply this with the preparation's contour and pipeline settings, appending tails
 * to the same list.
 */
#include "mesh/prep/UserCurveDivision.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/Arc2D.h"
#include "geometry/LocalFrame3D.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/prep/MeshPrepContext.h"
#include "modeller/kernel/CircleThroughThreePoints.h"
#include "modeller/kernel/DefArc.h"
#include "modeller/kernel/DefCircle.h"

namespace {

// Least piece counts by sweep (radians): above the bound, at least the count.
struct SweepFloor {
  double sweep;
  std::int32_t pieces;
};
// Rows run in descending sweep, so the first bound exceeded gives the largest floor; a sweep of
// 3.5 skips the first row and sets at least 5 pieces.
constexpr SweepFloor kSweepFloors[] = {{4.775220833456485, 6},
                                       {3.204424506661589, 5},
                                       {2.419026343264141, 4},
                                       {1.108982206717197, 3},
                                       {0.5874778262212913, 2}};

}  // namespace

void DivideArcThroughPoints(const Point3D& start, const Point3D& end, const Point3D& through, bool circle,
                            Point3D& centre, std::vector<DefEdge>& edges, double perimeter, const QUARNOPT& options,
                            std::int32_t flag, double defaultSize) {
  centre = CircleCentreThroughThreePoints(start, end, through);
  const LocalFrame3D frame(start, end, through);
  // Collinear or coincident points give no frame; the centre is still written, but edges stays
  // unchanged.
  if (!frame.IsValid()) return;
  const Arc2D arc(frame.ToLocal(start).XY(), frame.ToLocal(end).XY(), frame.ToLocal(through).XY());
  if (!arc.valid) return;
  // A circle always counts as a full turn; an arc's sweep sign, its direction, is dropped.
  const double sweep = circle ? 2.0 * std::numbers::pi : std::fabs(arc.sweep);
  const double length = arc.radius * sweep;

  std::int32_t n = SegmentDivisionCount(length / 0.75, perimeter, &options, 0, flag, defaultSize, 0.0, nullptr);
  // A negative count is clamped to 0 before the floors are applied.
  n = std::max(n, 0);
  for (const SweepFloor& floor : kSweepFloors) {
    if (sweep > floor.sweep) {
      n = std::max(n, floor.pieces);
      // Stopping at the first bound exceeded keeps smaller floors from being considered.
      break;
    }
  }
  // At least one piece keeps the step finite: a length of 2.0 with n = 4 gives a step of 0.5.
  n = std::max(n, 1);

  ArcDivision division;
  division.mode = 2;
  division.step = length / n;
  std::vector<DefEdgeNode> nodes;
  // DefCircle takes start, through, end in that order, unlike DefArc's start, end, through.
  if (circle) DefCircle(start, through, end).Discretize(nodes, edges, &division);
  else DefArc(start, end, through).Discretize(nodes, edges, &division);
}

void DivideUserItemCurve(DefEdge& item, std::int32_t& tailMade, DefEdge& tail, double perimeter,
                         const QUARNOPT& options, std::int32_t flag, double defaultSize) {
  const std::size_t count = item.points.size();
  std::vector<DefEdge> edges;
  Point3D centre;
  switch (item.curveKind) {
    case DefCurveKind::Arc:
      // Too few points for the kind leaves the item unchanged.
      if (count < 2) return;
      DivideArcThroughPoints(item.points.front(), item.points.back(), item.curvePoint, false, centre, edges, perimeter,
                             options, flag, defaultSize);
      break;
    case DefCurveKind::Circle:
      if (count < 4) return;
      DivideArcThroughPoints(item.points[0], item.points[2], item.points[1], true, centre, edges, perimeter, options,
                             flag, defaultSize);
      break;
    case DefCurveKind::Fillet:
      if (count < 3) return;
      // The fillet's arc ends at the last-but-one point; the last point belongs to the straight
      // tail.
      DivideArcThroughPoints(item.points.front(), item.points[count - 2], item.curvePoint, false, centre, edges,
                             perimeter, options, flag, defaultSize);
      break;
    default:
      return;
  }
  // No edges means no valid circle, so the item, including a fillet's kind, stays as it was.
  if (edges.empty()) return;
  if (item.curveKind == DefCurveKind::Fillet) {
    // The tail is reset first so none of its earlier contents survive.
    tail = DefEdge();
    tail.points = {item.points[count - 2], item.points[count - 1]};
    tail.curveKind = DefCurveKind::None;
    item.curveKind = DefCurveKind::Arc;
    tailMade = 1;
  }
  // Only the first appended edge's points replace the item's points.
  item.points = edges.front().points;
}

void DivideUserItem(std::size_t index, std::vector<DefEdge>& items, MeshPrepContext& prep) {
  if (index >= items.size()) return;
  const MeshPipelineState& pipeline = MeshPipeline();
  DefEdge tail;
  std::int32_t tailMade = 0;
  const double perimeter = ContourPerimeter(prep.Contour());
  DivideUserItemCurve(items[index], tailMade, tail, perimeter, prep.Options(), pipeline.divisionUsesDefaultSize,
                      pipeline.defaultDivisionSize);
  // The tail goes at the end of items, where DivideUserItems reaches it later; as a polyline it is
  // then left unchanged.
  if (tailMade != 0) items.push_back(tail);
}

void DivideUserItems(std::vector<DefEdge>& items, MeshPrepContext& prep) {
  // items.size() is read again on each pass, so tails appended during the loop are visited too,
  // and items are reached by index because push_back may reallocate.
  for (std::size_t i = 0; i < items.size(); ++i) DivideUserItem(i, items, prep);
}
