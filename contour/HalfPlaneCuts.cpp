/*
 * Cuts a solid contour with a horizontal or vertical line and keeps the part where y (or x) is at
 * least the cut value. CutAt moves the solid into local coordinates, and the Cut helper feeds the
 * solver the kept line and arc pieces while recording where edges cross the line. CutLocal then
 * adds the cut-line segments lying inside the solid, walks the solver's faces into closed
 * contours, and BuildCutResult nests them into a complex contour, which is mapped back to global
 * coordinates.
 */
#include "contour/HalfPlaneCuts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "contour/LAContourOps.h"
#include "contour/LocalContourCopies.h"

namespace {

// Which side of the line a point lies on is decided with this slack, in
// local units (the solid's extent is in [1, 2) of them).
constexpr double kSlack = 1e-8;

// One cut in local coordinates: the kept side is where the coordinate (y, or
// x for a vertical line) is at least c.
struct Cut {
  LAS_Solver& solver;
  double c;
  bool vertical;  // x >= c
  // Kept ordered along the cut line, by x for a horizontal cut and by y for a vertical one, so
  // consecutive entries bound stretches of the line.
  std::vector<Point2D>& crossings;
  ImplicitSegment2D line;  // the cutting line across the solid's box

  Cut(LAS_Solver& s, double at, bool v, std::vector<Point2D>& list, const BoundingBox2D& box)
      : solver(s), c(at), vertical(v), crossings(list) {
    // Beyond the box by its extent, so that every crossing is found.
    const Point2D d = box.Diagonal();
    // The span is at least 1, so a box with diagonal (0.5, 0.2) still gets a line reaching 1 unit
    // past each side.
    const double span = std::max({d.x, d.y, 1.0});
    line = vertical ? ImplicitSegment2D(Point2D(c, box.min.y - span), Point2D(c, box.max.y + span))
                    : ImplicitSegment2D(Point2D(box.min.x - span, c), Point2D(box.max.x + span, c));
  }

  double Up(const Point2D& p) const { return vertical ? p.x : p.y; }
  void Record(const Point2D& p) { InsertPointByAxis(crossings, p, !vertical); }

  std::int32_t AddLine(const Point2D& s, const Point2D& e) {
    // Ends within kSlack below c still count as kept; the drop test below uses c exactly, so an
    // edge from c - kSlack/2 down to c - 1 is dropped whole.
    if (Up(s) >= c - kSlack && Up(e) >= c - kSlack) {
      if (!vertical) {  // only the horizontal cut records ends lying on its line
        if (std::fabs(Up(s) - c) < kSlack) Record(s);
        if (std::fabs(Up(e) - c) < kSlack) Record(e);
      }
      return solver.AddLine(s, e);
    }
    if (Up(s) <= c && Up(e) <= c) return -1;
    std::vector<Point2D> hit;
    hit.reserve(1);
    if (solver.IntersectSegments(ImplicitSegment2D(s, e), line, hit, nullptr) == 0) return -1;
    const Point2D p = hit[0];
    Record(p);
    // Only the part on the kept side is added: for a horizontal cut, s.y = c - 1 and e.y = c + 1
    // give the line from the crossing p to e.
    return Up(s) < c ? solver.AddLine(p, e) : solver.AddLine(s, p);
  }

  void AddPieceIfKept(const Arc2D& piece) {
    if (Up(solver.ArcMidPoint(piece)) >= c - kSlack) solver.AddArc2D(piece);
  }
  // The pieces of arc at p: two, or the arc itself when p is at an end or off.
  std::vector<Arc2D> SplitAt(const Arc2D& arc, const Point2D& p) {
    std::vector<Arc2D> pieces;
    if (solver.SplitArcAtPoint(arc, p, pieces) != 2) pieces.assign(1, arc);
    return pieces;
  }

  std::int32_t AddArc(const Point2D& s, const Point2D& e, const Point2D& centre, double sweep) {
    Arc2D arc;
    // The arc is built from its start, centre and sweep, with radius |s - centre|; e is passed on
    // only when the arc is added whole.
    arc.SetFromCentreStart(s, s, centre, sweep, (s - centre).Length());
    std::vector<Point2D> hits;
    hits.reserve(2);
    const std::int32_t k = solver.IntersectArcSegment(arc, line, hits, nullptr);
    // With no crossing the whole arc is kept or dropped by the side of its start.
    if (k == 0) return Up(s) >= c - kSlack ? solver.AddArc(s, e, centre, sweep) : -1;
    for (const Point2D& p : hits) Record(p);
    if (k == 1) {
      for (const Arc2D& piece : SplitAt(arc, hits[0])) AddPieceIfKept(piece);
      return -1;
    }
    // The second crossing lies on one of the two pieces from the first split; that piece is split
    // again and the other is taken whole, so up to three pieces are each kept or dropped by their
    // midpoints.
    const std::vector<Arc2D> r = SplitAt(arc, hits[0]);
    if (solver.PointOnArc(r[0], hits[1])) {
      if (r.size() == 2) AddPieceIfKept(r[1]);
      for (const Arc2D& q : SplitAt(r[0], hits[1])) AddPieceIfKept(q);
    } else {
      AddPieceIfKept(r[0]);
      if (r.size() == 2)
        for (const Arc2D& q : SplitAt(r[1], hits[1])) AddPieceIfKept(q);
    }
    return -1;
  }

  void AddEdges(const LAContour* k) {
    // A contour of a single edge is traced only when that edge is an arc; its end is then its own
    // start.
    if (k == nullptr || k->empty() || (k->size() == 1 && (*k)[0].type != 1)) return;
    const std::size_t n = k->size();
    for (std::size_t i = 0; i < n; ++i) {
      const LAEdge& e = (*k)[i];
      // Edge i runs from its start to the start of edge i + 1; the last edge wraps to edge 0.
      // Edges of a type other than 0 or 1 are skipped.
      const Point2D& next = (*k)[i + 1 < n ? i + 1 : 0].start;
      if (e.type == 1) AddArc(e.start, next, e.centre, e.sweep);
      else if (e.type == 0) AddLine(e.start, next);
    }
  }
  void AddSolid(ProSolidContour& s) {
    const std::int32_t holes = s.GetChildCount();
    // Holes are fed to the solver before the outline.
    for (std::int32_t h = 0; h < holes; ++h) AddEdges(s.GetChild(static_cast<std::uint32_t>(h)));
    AddEdges(&s);
  }
};

// The cut of a solid already in local coordinates; box is its box there.
ProComplexContour* CutLocal(LAS_Solver& solver, ProSolidContour& solid, double c, bool vertical,
                            const BoundingBox2D& box, ProContourFactory* factory) {
  std::vector<Point2D> crossings;
  crossings.reserve(vertical ? 4 : 2);
  Cut cut(solver, c, vertical, crossings, box);
  cut.AddSolid(solid);
  // Each pair of neighbouring crossings is joined when its midpoint is inside the solid: crossings
  // at x = 0 and x = 1 of a square around y = c give the segment from (0, c) to (1, c), closing
  // the kept part.
  for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
    const Point2D &a = crossings[i], &b = crossings[i + 1];
    const Point2D mid = vertical ? Point2D(c, (a.y + b.y) / 2.0) : Point2D((a.x + b.x) / 2.0, c);
    if (solver.PointInSolidContour(solid, mid)) solver.AddSegment(ImplicitSegment2D(a, b));
  }
  // Faces are walked from the nodes in the order the solver holds them; SortNodes is not called
  // here.
  solver.sortedNodes = solver.nodes;
  std::vector<LAS_ProClosedContour*> closed;
  closed.reserve(2);
  std::vector<LAContour*> chains;
  WalkFacesToContours(solver, factory, closed, chains);
  return BuildCutResult(solver, closed, factory);
}

// The cut in the local coordinates of the solid's box, the tolerance scaled
// alike; the result and the solver's nodes mapped back.
ProComplexContour* CutAt(LAS_Solver& solver, ProSolidContour* solid, double c, bool vertical,
                         ProContourFactory* factory) {
  // A null solid or factory, or a NaN cut value, gives null.
  if (solid == nullptr || factory == nullptr || std::isnan(c)) return nullptr;
  BoundingBox2D box;
  AddFiniteBounds(solid, box);
  const LocalCoordinates frame = LocalCoordinatesOf(box);
  std::unique_ptr<ProSolidContour> copy;
  if (!frame.IsIdentity()) {
    copy.reset(LocalCopy(solid, frame));
    box = BoundingBox2D();
    AddFiniteBounds(copy.get(), box);
  }
  ProSolidContour& local = copy ? *copy : *solid;
  // Mapping (c, c) and taking the coordinate of the cut's axis applies that axis's offset and
  // scale to c.
  const Point2D at = frame.ToLocal(Point2D(c, c));
  ProComplexContour* result = nullptr;
  solver.RunInFrame(frame, [&] { result = CutLocal(solver, local, vertical ? at.x : at.y, vertical, box, factory); });
  MapToGlobal(result, frame);
  return result;
}

}  // namespace

void InsertPointByAxis(std::vector<Point2D>& list, const Point2D& p, bool byX) {
  // p goes before the first entry with a strictly greater coordinate, so equal coordinates keep
  // their arrival order: x values [1, 3] plus another 3 give [1, 3, 3new].
  const auto it = std::find_if(list.begin(), list.end(), [&](const Point2D& q) { return byX ? q.x > p.x : q.y > p.y; });
  list.insert(it, p);
}

ProComplexContour* CutContourAtHorizontal(LAS_Solver& solver, ProSolidContour* solid, double c,
                                          ProContourFactory* factory) {
  return CutAt(solver, solid, c, false, factory);
}

ProComplexContour* CutContourAtVertical(LAS_Solver& solver, ProSolidContour* solid, double c,
                                        ProContourFactory* factory) {
  return CutAt(solver, solid, c, true, factory);
}

// The closed flag is passed unchanged to the solver for every contour.
void AddContourList(LAS_Solver& solver, const std::vector<LAContour*>& lists, std::int32_t closed) {
  for (const LAContour* k : lists) solver.AddContourEdges(k, closed);
}

// Contours are added as open (flag 0) before the solver splits edges at their intersections.
void SplitContourList(LAS_Solver& solver, const std::vector<LAContour*>& lists) {
  AddContourList(solver, lists, 0);
  solver.SplitAtIntersections();
}

void WalkFacesToContours(LAS_Solver& solver, ProContourFactory* factory, std::vector<LAS_ProClosedContour*>& closed,
                         std::vector<LAContour*>&) {
  for (std::size_t i = 0; i < solver.sortedNodes.size(); ++i) LasWalkFaces(solver.sortedNodes[i], factory, &closed, 1);
}

void CollectOpenChainsAll(LAS_Solver& solver, ProContourFactory*, std::vector<LAS_ProClosedContour*>&,
                          std::vector<LAContour*>& chains) {
  for (std::size_t i = 0; i < solver.sortedNodes.size(); ++i) solver.sortedNodes[i]->CollectOpenChains(chains);
}

// Nodes are sorted before the face walk because the walk and the chain collection both read
// sortedNodes.
void TraceFacesAndChains(LAS_Solver& solver, const std::vector<LAContour*>& lists, ProContourFactory* factory,
                         std::vector<LAS_ProClosedContour*>& closed, std::vector<LAContour*>& chains) {
  AddContourList(solver, lists, 1);
  solver.SortNodes();
  WalkFacesToContours(solver, factory, closed, chains);
  CollectOpenChainsAll(solver, factory, closed, chains);
}

namespace {
// Solids are oriented with sign -1 and holes, below, with +1.
ProSolidContour* NewSolid(ProContourFactory* f, const LAContour* edges) {
  ProSolidContour* s = f->NewSolid();
  s->SetEdges(edges);
  OrientContour(*s, -1);
  return s;
}
ProEmptyContour* NewHole(ProContourFactory* f, const LAContour* edges) {
  ProEmptyContour* h = f->NewEmpty();
  h->SetEdges(edges);
  OrientContour(*h, 1);
  return h;
}
}  // namespace

// Two contours are paired by their relation: 0 makes list[0] the solid with list[1] its hole, 1
// the reverse, and 3 gives two separate solids; any other relation yields null. Three or more are
// nested strictly.
ProComplexContour* BuildCutResult(LAS_Solver& solver, std::vector<LAS_ProClosedContour*>& list,
                                  ProContourFactory* factory) {
  ProComplexContour* result = nullptr;
  if (factory == nullptr) {
  } else if (list.empty()) {
    result = factory->NewComplex();
  } else if (list.size() == 1) {
    result = factory->NewComplex();
    result->AddChild(NewSolid(factory, list[0]));
  } else if (list.size() == 2) {
    const std::int32_t r = solver.ContourRelation(*list[0], *list[1]);
    if (r == 0 || r == 1) {
      result = factory->NewComplex();
      ProSolidContour* s = NewSolid(factory, r == 0 ? list[0] : list[1]);
      s->AddChild(NewHole(factory, r == 0 ? list[1] : list[0]));
      result->AddChild(s);
    } else if (r == 3) {
      result = factory->NewComplex();
      result->AddChild(NewSolid(factory, list[1]));
      result->AddChild(NewSolid(factory, list[0]));
    }
  } else {
    const std::vector<LAContour*> contours(list.begin(), list.end());
    result = NestContours(solver, contours, factory, 1);
  }
  // Every entry is deleted and the list emptied in all cases, including a null factory.
  for (LAS_ProClosedContour* c : list) delete c;
  list.clear();
  return result;
}

ProComplexContour* NestContours(LAS_Solver& solver, const std::vector<LAContour*>& list, ProContourFactory* factory,
                                std::int32_t strict) {
  if (factory == nullptr) return nullptr;
  ContourNest nest(&solver);
  // With strict non-zero, a nest that accepts no contour gives null instead of an empty complex.
  if (nest.InsertAll(list) == 0 && strict != 0) return nullptr;
  return nest.BuildComplex(factory);
}
