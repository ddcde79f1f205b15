// ModObjectDef::BuildSegmentChain: any definition as a segment chain appended
// to a polyline or contour definition.
#include "modeller/kernel/DefArc.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/ModObjectDef.h"
#include "modeller/kernel/ModPointCompare.h"

void ModObjectDef::BuildSegmentChain(ModObjectDef* target, std::vector<std::int32_t>& sourceIndex,
                                     std::vector<ModSegment*>& sourceSegment, ArcDivision* division,
                                     std::int32_t keepCurves) {
  ModSegmentList* chain = nullptr;
  if (auto* p = dynamic_cast<DefPolyLine*>(target)) chain = &p->segments;
  else if (auto* c = dynamic_cast<DefContour*>(target)) chain = &c->segments;
  // Only polyline and contour targets hold a chain. Any other target, or building into itself,
  // returns with nothing appended.
  if (!chain || target == this) return;

  ArcDivision local;
  // Without a caller division a default local one is used. Otherwise the caller's object goes to
  // Discretize and to an arc's segment.
  ArcDivision& div = division ? *division : local;
  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  Discretize(nodes, edges, &div);

  // Keeps the three output lists parallel. Segments made from edges or for closing get a null
  // source segment.
  const auto append = [&](std::unique_ptr<ModSegment> s, std::int32_t index, ModSegment* from) {
    chain->push_back(std::move(s));
    sourceIndex.push_back(index);
    sourceSegment.push_back(from);
  };
  const auto line = [](const Point3D& p) { return std::make_unique<ModSegmentLine>(p); };

  // keepCurves 0 flattens the edges to lines, skipping each edge's last point except on the final
  // edge, since the next edge starts there. For example, edges {A,B} and {B,C} give A, B and C
  // with indices 0, 1 and 1.
  if (keepCurves == 0) {
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const std::vector<Point3D>& pts = edges[i].points;
      const bool last = i + 1 == edges.size();
      for (std::size_t j = 0; j < pts.size(); ++j) {
        if (!last && j + 1 == pts.size()) continue;
        append(line(pts[j]), static_cast<std::int32_t>(i), nullptr);
      }
    }
  } else if (dynamic_cast<DefContour*>(this) || dynamic_cast<DefPolyLine*>(this)) {
    auto* contourSource = dynamic_cast<DefContour*>(this);
    const bool closed = contourSource != nullptr;
    const ModSegmentList& s = closed ? contourSource->segments : dynamic_cast<DefPolyLine*>(this)->segments;
    const std::size_t n = s.size();
    for (std::size_t k = 0; k < n; ++k) {
      ModSegment* sk = s[k];
      const auto index = static_cast<std::int32_t>(k);
      if (auto* arc = dynamic_cast<ModSegmentArc*>(sk)) {
        auto copy = std::make_unique<ModSegmentArc>(arc->point, arc->through);
        copy->division = arc->division;
        append(std::move(copy), index, sk);
        continue;
      }
      auto* ln = dynamic_cast<ModSegmentLine*>(sk);
      if (!ln) continue;
      if (!closed && k == n - 1) {
        if (chain->empty()) continue;
        // When the open source returns to its start, it ends at the target chain's first point, so
        // a start moved by a fillet is matched exactly.
        const Point3D at = PointsEqualWithinTolerance(s[0]->point, s[n - 1]->point) ? (*chain)[0]->point : sk->point;
        append(line(at), index, sk);
        continue;
      }
      Point3D at = sk->point;
      if (ln->filletFlag != 0) {
        std::ptrdiff_t p = -1;
        // The same predecessor rule as Discretize: wrap for closed chains, and for open ones only
        // when the end equals the start.
        if (closed || k > 0) p = k == 0 ? static_cast<std::ptrdiff_t>(n) - 1 : static_cast<std::ptrdiff_t>(k) - 1;
        else if (n >= 2 && PointsEqualWithinTolerance(s[0]->point, s[n - 1]->point)) p = static_cast<std::ptrdiff_t>(n) - 2;
        if (p >= 0 && k < edges.size() && edges[k].points.size() > 1 &&
            !dynamic_cast<ModSegmentArc*>(s[static_cast<std::size_t>(p)])) {
          const std::vector<Point3D>& pts = edges[k].points;
          // Picks a point near the middle of the fillet polyline (pts without its trailing far
          // end), at least index 1. For example, 6 points give m = 2 in fillet points 0..4, and
          // the line starts at pts[4], the fillet's end.
          std::size_t m = (pts.size() - 2) / 2;
          if (m == 0) m = 1;
          auto fillet = std::make_unique<ModSegmentArc>(pts.front(), pts[m]);
          fillet->division = ln->division;
          append(std::move(fillet), index, sk);
          at = pts[pts.size() - 2];
        }
      }
      append(line(at), index, sk);
    }
    // A closed source gets a closing line at the target's first point, with index n and no source
    // segment.
    if (closed && !chain->empty()) append(line((*chain)[0]->point), static_cast<std::int32_t>(n), nullptr);
  } else if (auto* arc = dynamic_cast<DefArc*>(this)) {
    // A DefArc becomes an arc from start through its through point plus a line at its end, both
    // with index 0 and the division of this call.
    auto segment = std::make_unique<ModSegmentArc>(arc->start, arc->through);
    segment->division = div;
    append(std::move(segment), 0, nullptr);
    append(line(arc->end), 0, nullptr);
  }
  // Arcs may have been appended, so the target's arc index is marked for rebuilding.
  if (auto* p = dynamic_cast<DefPolyLine*>(target)) p->InvalidateArcIndex();
  else if (auto* c = dynamic_cast<DefContour*>(target)) c->InvalidateArcIndex();
}
