// Vertex map, filtered predicates, point location, vertex insertion with
// Lawson's flips, flips and their undo, and vertex deletion.
#include <cmath>

#include "mesh/delaunay/MH_Mesher.h"
#include "mesh/delaunay/MH_Predicates.h"

namespace {

// Two vertices count as one point when both coordinates are nearly equal by MH_NearlyEqual. A
// located point that close to a vertex answers OnVertex rather than splitting a triangle.
inline bool SamePoint(const MH_Vertex* a, const MH_Vertex* b) {
  return MH_NearlyEqual(a->x, b->x) && MH_NearlyEqual(a->y, b->y);
}

// Squared distance. The sample search only compares distances, so the square root is never needed.
inline double Dist2(const MH_Vertex* a, const MH_Vertex* b) {
  const double dx = a->x - b->x, dy = a->y - b->y;
  return dx * dx + dy * dy;
}

}  // namespace

// True when p's projection falls strictly between o and d and p lies within tol of the line.
// Example with quantum 1e-12: o (0,0), d (10,0) and p (5,1e-13) give along 50, inside (0,100), and
// cross 1e-12. Its square, 1e-24, is below tol squared times 100, so p counts as on the segment.
bool MH_Mesher::NearlyOnSegment(const MH_Vertex* o, const MH_Vertex* d, const MH_Vertex* p) const {
  const double dx = d->x - o->x, dy = d->y - o->y;
  const double px = p->x - o->x, py = p->y - o->y;
  const double len2 = dx * dx + dy * dy;
  const double along = dx * px + dy * py;
  // The negated comparisons also reject NaN. A len2 of zero rejects a degenerate segment.
  if (!(len2 > 0.0) || !(along > 0.0) || !(along < len2)) return false;
  // Computed vertices are off their lines by the quantum and a few units in
  // the last place of their coordinates.
  const double scale = std::fmax(std::fabs(p->x), std::fabs(p->y));
  // Tolerance grows with p's largest coordinate magnitude, so far from the origin it covers the
  // larger rounding steps.
  const double tol = 64.0 * MH_Exact.epsilon * scale + quantum;
  const double cross = dx * py - dy * px;
  // Perpendicular distance is |cross| / sqrt(len2). Squaring both sides compares it with tol
  // without a root or a division.
  return cross * cross <= tol * tol * len2;
}

// Looks among the vertices of h's triangle and the apexes of its live neighbours for one within
// tol of p in both axes, a square rather than a circle. On success h is turned so that this vertex
// is its origin, the form an OnVertex answer needs.
bool MH_Mesher::NearVertex(const MH_Vertex* p, MH_OTri& h) const {
  const double tol = 64.0 * MH_Exact.epsilon * std::fmax(std::fabs(p->x), std::fabs(p->y)) + 4.0 * quantum;
  auto near = [&](const MH_Vertex* v) {
    return v && std::fabs(v->x - p->x) <= tol && std::fabs(v->y - p->y) <= tol;
  };
  // The triangle's corners, then the far corners of its neighbours.
  const MH_OTri corners[3] = {h, h.Next(), h.Prev()};
  for (const MH_OTri& c : corners) {
    if (near(c.Org())) {
      h = c;
      return true;
    }
  }
  for (const MH_OTri& c : corners) {
    const MH_OTri across = c.Opposite();
    // Outer space and freed or incomplete triangles have no usable apex.
    if (across.tri == dummyTri || !across.IsLive()) continue;
    if (near(across.Apex())) {
      // Prev of the across edge starts at that triangle's apex, so the found vertex becomes h's
      // origin.
      h = across.Prev();
      return true;
    }
  }
  return false;
}

// Points every vertex at a triangle edge it is the origin of, as a start for walks from that
// vertex. A vertex shared by several triangles keeps the last one visited. The count is one per
// filled triangle corner, not one per distinct vertex.
int32_t MH_Mesher::BuildVertexMap() {
  Trace("    Constructing mapping from vertices to triangles.\n");
  int32_t count = 0;
  trianglePool->ForEachSlot([&count](MH_Triangle& t) {
    for (int16_t o = 0; o < 3; ++o) {
      const MH_OTri h(&t, o);
      if (MH_Vertex* v = h.Org()) {
        v->SetAdjTri(h);
        ++count;
      }
    }
  });
  return count;
}

// Picks a start near p, then walks. Candidates are h's origin when h has one, recentTri, and
// random triangle samples; a sample replaces the best only when strictly closer. Answers: OnVertex
// with h's origin at p, OnEdge on h, OutsideMesh with h the hull edge that has p on its right, or
// else the SearchPoint answer.
MH_LocateResult MH_Mesher::FindTriangleNear(const MH_Vertex* p, MH_OTri& h) {
  Trace("  Randomly sampling for a triangle near point (%.6g, %.6g).\n", p->x, p->y);
  bool haveBest = false;
  double bestDist = 0.0;
  if (h.tri && h.Org()) {
    bestDist = Dist2(p, h.Org());
    haveBest = true;
    Trace("    Boundary triangle has origin (%.6g, %.6g).\n", h.Org()->x, h.Org()->y);
  }
  if (recentTri.IsLive()) {
    const MH_Vertex* o = recentTri.Org();
    // recentTri's origin at p already answers the search.
    if (SamePoint(o, p)) {
      h = recentTri;
      return MH_LocateResult::OnVertex;
    }
    const double d = Dist2(p, o);
    if (!haveBest || bestDist > d) {
      h = recentTri;
      bestDist = d;
      haveBest = true;
      Trace("    Choosing recent triangle with origin (%.6g, %.6g).\n", o->x, o->y);
    }
  }
  const uint32_t count = trianglePool->Count();
  while (11u * sampleCount * sampleCount * sampleCount < count) ++sampleCount;
  const uint32_t samples = sampleCount < count ? sampleCount : count;
  for (uint32_t i = 0; i < samples; ++i) {
    const MH_OTri sample(trianglePool->RandomItem(random), 0);
    // A sample may land on a free slot, so only live triangles are measured.
    if (!sample.IsLive()) continue;
    const double d = Dist2(p, sample.Org());
    if (d < bestDist) {
      h = sample;
      bestDist = d;
      Trace("    Choosing triangle with origin (%.6g, %.6g).\n", sample.Org()->x,
            sample.Org()->y);
    }
  }
  if (!h.tri) return MH_LocateResult::NoLocation;
  const MH_Vertex* o = h.Org();
  const MH_Vertex* d = h.Dest();
  if (!o || !d) return MH_LocateResult::NoLocation;
  if (SamePoint(o, p)) return MH_LocateResult::OnVertex;
  if (SamePoint(d, p)) {
    // Next of h starts at h's destination, so after ToNext the origin is the matching vertex.
    h.ToNext();
    return MH_LocateResult::OnVertex;
  }
  // Negative means p lies right of o->d. Live triangles are counter-clockwise, so their interior
  // is left of each edge.
  const double ahead = OrientationTest(o, d, p);
  if (ahead < 0.0) {
    // p lies right of h's edge: the walk starts from the triangle across it.
    // Across a hull edge there is none, and p lies outside the convex hull.
    const MH_OTri across = h.Opposite();
    if (across.tri == dummyTri || !across.IsLive()) return MH_LocateResult::OutsideMesh;
    h = across;
  } else if (ahead == 0.0 && ((o->x < p->x) == (p->x < d->x)) &&
             ((o->y < p->y) == (p->y < d->y))) {
    // Collinear and between o and d in both coordinates. On an axis-parallel edge the equal
    // coordinates pass too, since both comparisons are false.
    return MH_LocateResult::OnEdge;
  }
  // p is now left of or on h's edge, as SearchPoint requires.
  return SearchPoint(p, h, 0);
}

// Walks from h towards p, leaving each triangle by an edge that has p outside it. p is never right
// of the current edge o->d, because the walk entered across it. With stopAtSubseg set and
// subsegments active, the walk stops before crossing a subsegment and answers OutsideMesh with h
// on that edge, on this side.
MH_LocateResult MH_Mesher::SearchPoint(const MH_Vertex* p, MH_OTri& h, int16_t stopAtSubseg) {
  Trace("  Searching for point (%.6g, %.6g).\n", p->x, p->y);
  // A walk starts inside a live triangle; from outer space or a carved
  // triangle it finds nothing.
  if (h.tri == dummyTri || !h.IsLive()) return MH_LocateResult::NoLocation;
  const MH_Vertex* o = h.Org();
  const MH_Vertex* d = h.Dest();
  // A straight walk crosses each triangle at most once; more steps than
  // triangles means the triangulation is inconsistent.
  for (uint64_t steps = 0;; ++steps) {
    if (steps > trianglePool->Count()) Fail(MH_AbortReason::Inconsistent, "SearchPoint", p->x, p->y);
    const MH_Vertex* a = h.Apex();
    Trace("    At (%.6g, %.6g) (%.6g, %.6g) (%.6g, %.6g)\n", o->x, o->y, d->x, d->y, a->x, a->y);
    if (SamePoint(a, p)) {
      h.ToPrev();
      return MH_LocateResult::OnVertex;
    }
    // destOrient > 0 puts p outside edge a->o (h.Prev()); orgOrient > 0 puts it outside d->a
    // (h.Next()).
    const double destOrient = OrientationTest(o, a, p);
    const double orgOrient = OrientationTest(a, d, p);
    bool moveLeft;
    if (destOrient > 0.0) {
      moveLeft = true;
      // Outside both edges, the dot product of a - p with o->d decides. Example: o (0,0), d (2,0),
      // a (1,1) and p (0.2,3) give (0.8,-2)·(2,0) = 1.6 > 0, so the walk crosses a->o.
      if (orgOrient > 0.0)
        moveLeft = (a->x - p->x) * (d->x - o->x) + (a->y - p->y) * (d->y - o->y) > 0.0;
    } else if (orgOrient > 0.0) {
      moveLeft = false;
    } else {
      // Neither test is positive, so p is inside or on a side. ToPrev or ToNext turns h to the
      // side where the test is zero.
      if (destOrient == 0.0) {
        h.ToPrev();
        return MH_LocateResult::OnEdge;
      }
      if (orgOrient == 0.0) {
        h.ToNext();
        return MH_LocateResult::OnEdge;
      }
      return MH_LocateResult::InsideTriangle;
    }
    MH_OTri back;
    // Crossing a->o keeps o as origin and makes a the destination; crossing d->a keeps d and makes
    // a the origin. Either way the invariant holds.
    if (moveLeft) {
      back = h.Prev();
      d = a;
    } else {
      back = h.Next();
      o = a;
    }
    // back is kept so that, when the walk cannot cross, it can answer the edge on its own side.
    h = back.Opposite();
    if (segmentsActive && stopAtSubseg && back.HasSubseg()) {
      h = back;
      return MH_LocateResult::OutsideMesh;
    }
    // Outer space, or (in a triangulation being carved) a triangle that is
    // gone: the walk leaves the mesh at back.
    if (h.tri == dummyTri || !h.IsLive()) {
      h = back;
      return MH_LocateResult::OutsideMesh;
    }
  }
}

// Turns h about its origin until p lies in the wedge between the destination (right) and the apex
// (left). leftCcw > 0 means p is left of origin->apex, so h turns counter-clockwise by OrgNext.
// rightCcw > 0 means p is right of origin->destination, so h turns clockwise by OrgPrev.
MH_Direction MH_Mesher::finddirection(MH_OTri& h, const MH_Vertex* p) {
  const MH_Vertex* start = h.Org();
  const MH_Vertex* right = h.Dest();
  const MH_Vertex* left = h.Apex();
  const double area2 = std::fabs(OrientationTest(start, left, right));
  double leftCcw = OrientationTest(p, start, left);
  double rightCcw = OrientationTest(start, p, right);
  bool turnLeft = leftCcw > 0.0;
  bool turnRight = rightCcw > 0.0;
  // With both true the wedge faces away from p. The left turn is taken unless OrgNext is outer
  // space.
  if (turnLeft && turnRight) {
    if (h.OrgNext().tri == dummyTri)
      turnLeft = false;
    else
      turnRight = false;
  }
  auto fail = [&]() { Fail(MH_AbortReason::Inconsistent, "finddirection", start->x, start->y); };
  // Turning about one vertex meets each of its triangles once.
  uint64_t turns = 0;
  const uint64_t maxTurns = uint64_t{trianglePool->Count()} + 3;
  while (turnLeft) {
    h.ToOrgNext();
    if (h.tri == dummyTri || ++turns > maxTurns) fail();
    left = h.Apex();
    // The old left edge becomes the right one, so its value is reused. Only its magnitude matters
    // to the collinear checks below.
    rightCcw = leftCcw;
    leftCcw = OrientationTest(p, start, left);
    turnLeft = leftCcw > 0.0;
  }
  while (turnRight) {
    h.ToOrgPrev();
    if (h.tri == dummyTri || ++turns > maxTurns) fail();
    right = h.Dest();
    leftCcw = rightCcw;
    rightCcw = OrientationTest(start, p, right);
    turnRight = rightCcw > 0.0;
  }
  // Collinearity is judged against area2, twice the start triangle's area. Example: area2 2.0 and
  // leftCcw 1e-7 give a ratio of 5e-8, so CollinearLeft. When area2 is tinier than this bound,
  // only exact zeros count.
  if (area2 > 2.2250738585072014e-288) {
    if (std::fabs(leftCcw / area2) < 1e-6) return MH_Direction::CollinearLeft;
    if (std::fabs(rightCcw / area2) < 1e-6) return MH_Direction::CollinearRight;
  } else {
    if (leftCcw == 0.0) return MH_Direction::CollinearLeft;
    if (rightCcw == 0.0) return MH_Direction::CollinearRight;
  }
  return MH_Direction::Inside;
}

namespace {

// Puts subsegment s on edge e, or no subsegment when s is the dummy.
inline void PutSubseg(const MH_OTri& e, const MH_OSub& s) {
  // A null handle, as Subseg() answers for a bare edge, clears the edge's subsegment bit instead
  // of bonding.
  if (!s.sub)
    e.DissolveSubseg();
  else
    e.BondSubseg(s);
}

}  // namespace

// The four outer edges of the quadrilateral of h (bottom) and top change
// hands: forwards for a flip, backwards for an unflip.
void MH_Mesher::FlipEdges(MH_OTri& h, MH_OTri& top, bool inverse) {
  NoteChange(h.tri);
  NoteChange(top.tri);
  const MH_OTri topLeft = top.Prev(), topRight = top.Next();
  const MH_OTri botLeft = h.Next(), botRight = h.Prev();
  // All four casings are read before any Bond, since each Bond overwrites links that later steps
  // would read.
  const MH_OTri topLCasing = topLeft.Opposite(), topRCasing = topRight.Opposite();
  const MH_OTri botLCasing = botLeft.Opposite(), botRCasing = botRight.Opposite();
  // Forward, each outer edge takes the casing of the next position counter-clockwise round the
  // quadrilateral; inverse goes the other way. Callers then rewrite the vertices to match.
  if (!inverse) {
    topLeft.Bond(botLCasing);
    botLeft.Bond(botRCasing);
    botRight.Bond(topRCasing);
    topRight.Bond(topLCasing);
  } else {
    topLeft.Bond(topRCasing);
    botLeft.Bond(topLCasing);
    botRight.Bond(botLCasing);
    topRight.Bond(botRCasing);
  }
  if (segmentsActive) {
    // Subsegments are all read first, then each goes to the edge that now faces its old casing.
    // For example, tl moves to topRight, which took topLCasing.
    const MH_OSub tl = topLeft.Subseg(), bl = botLeft.Subseg();
    const MH_OSub br = botRight.Subseg(), tr = topRight.Subseg();
    if (!inverse) {
      PutSubseg(topRight, tl);
      PutSubseg(topLeft, bl);
      PutSubseg(botLeft, br);
      PutSubseg(botRight, tr);
    } else {
      PutSubseg(botLeft, tl);
      PutSubseg(botRight, bl);
      PutSubseg(topRight, br);
      PutSubseg(topLeft, tr);
    }
  }
}

// Inserts v, then flips to restore the Delaunay property. With split, h is that subsegment's edge.
// With h null or outer space, the search starts from the hull. Otherwise the walk starts at h and
// stops at subsegments. On return h has origin v, or names the found vertex or the blocking edge.
MH_InsertResult MH_Mesher::insertvertex(MH_Vertex* v, MH_OTri& h, const MH_OSub* split,
                                        int16_t segmentFlaws, int16_t triangleFlaws) {
  Trace("  Inserting (%.6g, %.6g).\n", v->x, v->y);
  // With the debug switch, every triangle before and after the insertion
  // must be counter-clockwise.
  auto check = [&](const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c, const char* line) {
    if (debugChecks && OrientationTest(a, b, c) < 0.0) {
      Trace("%s", line);
      Fail(MH_AbortReason::CheckFailed, "insertvertex", v->x, v->y);
    }
  };

  MH_OTri horiz;
  MH_LocateResult location;
  if (split && split->sub) {
    horiz = h;
    location = MH_LocateResult::OnEdge;
  } else if (h.tri == dummyTri || !h.tri) {
    // Across the dummy's edge 0 lies a hull edge, the start FindTriangleNear needs.
    horiz = MH_OTri(dummyTri, 0).Opposite();
    location = FindTriangleNear(v, horiz);
  } else {
    horiz = h;
    location = SearchPoint(v, horiz, 1);
  }

  // A start without origin or destination locates nothing; inserting there
  // would corrupt the triangulation, so the attempt ends instead.
  if (location == MH_LocateResult::NoLocation) Fail(MH_AbortReason::Inconsistent, "insertvertex", v->x, v->y);

  // Crossing and split vertices are rounded, so subsegments bend by rounding
  // distances; a point within that distance of a subsegment is on it (left
  // inside, it would make a flat triangle and a crossing at the point).
  if (location == MH_LocateResult::InsideTriangle && segmentsActive && !(split && split->sub)) {
    // Only the located triangle's three sides are tried; the first such side becomes the edge to
    // split.
    const MH_OTri edges[3] = {horiz, horiz.Next(), horiz.Prev()};
    for (const MH_OTri& e : edges) {
      if (e.HasSubseg() && NearlyOnSegment(e.Org(), e.Dest(), v)) {
        horiz = e;
        location = MH_LocateResult::OnEdge;
        break;
      }
    }
  }

  // Computed vertices are rounded to the quantum, so one point computed twice
  // (a crossing from two different subsegments of its segment, a split point
  // of a segment fed again from an earlier attempt) can come out a few
  // quanta apart; a second vertex there would only make slivers. A vertex
  // within that distance of the point is the point.
  if (!(split && split->sub) && (location == MH_LocateResult::InsideTriangle || location == MH_LocateResult::OnEdge) &&
      NearVertex(v, horiz)) {
    location = MH_LocateResult::OnVertex;
  }

  // Nothing is inserted; h points at the existing vertex.
  if (location == MH_LocateResult::OnVertex) {
    h = horiz;
    recentTri = horiz;
    return MH_InsertResult::DuplicateVertex;
  }

  if (location == MH_LocateResult::OnEdge || location == MH_LocateResult::OutsideMesh) {
    if (segmentsActive && !(split && split->sub)) {
      const MH_OSub broken = horiz.Subseg();
      if (broken.sub) {
        if (segmentFlaws) {
          // NoBisect 0 queues every such subsegment, 1 only one with a triangle on both sides, and
          // other values none.
          const bool queue =
              NoBisect == 0 || (NoBisect == 1 && horiz.Opposite().tri != dummyTri);
          if (queue) {
            QueueEncroached(broken, broken.Org(), broken.Dest());
            Trace("  Queueing encroached subsegment (%.6g, %.6g) (%.6g, %.6g).\n",
                  broken.Org()->x, broken.Org()->y, broken.Dest()->x, broken.Dest()->y);
          }
        }
        h = horiz;
        recentTri = horiz;
        return MH_InsertResult::OnSubsegment;
      }
    }
    // Edge split: horiz runs right->left with apex bot. A point found OutsideMesh also comes here
    // on its hull edge, with no triangle across.
    MH_OTri botRight = horiz.Prev();
    const MH_OTri botRCasing = botRight.Opposite();
    MH_OTri topRight = horiz.Opposite();
    const bool mirror = topRight.tri != dummyTri && topRight.IsLive();
    // A split point computed for a subsegment must lie strictly inside both
    // triangles of the edge. Where rounding put it elsewhere (beside thin
    // triangles far from the origin), the nearest representable point that
    // does is taken, a few units in the last place away; when there is none
    // the split would make a flat or inverted triangle, and the attempt ends.
    if (split && split->sub) {
      const MH_Vertex* r = horiz.Org();
      const MH_Vertex* l = horiz.Dest();
      const MH_Vertex* bottom = horiz.Apex();
      const MH_Vertex* top = mirror ? topRight.Apex() : nullptr;
      auto inside = [&](const MH_Vertex* p) {
        return OrientationTest(l, bottom, p) > 0.0 && OrientationTest(bottom, r, p) > 0.0 &&
               (!top || (OrientationTest(r, top, p) > 0.0 && OrientationTest(top, l, p) > 0.0));
      };
      if (!inside(v)) {
        const double x = v->x, y = v->y;
        // ux and uy are one unit in the last place of each magnitude. Example: x = 1.0 gives ux =
        // 2^-52, about 2.2e-16.
        const double ux = std::nextafter(std::fabs(x), INFINITY) - std::fabs(x);
        const double uy = std::nextafter(std::fabs(y), INFINITY) - std::fabs(y);
        bool placed = false;
        // Rings k = 1..4 of 8k offsets each, 80 points in all, are tried nearest ring first.
        for (int k = 1; k <= 4 && !placed; ++k) {
          for (int i = -k; i <= k && !placed; ++i) {
            for (int j = -k; j <= k && !placed; ++j) {
              if (std::max(std::abs(i), std::abs(j)) != k) continue;
              v->x = x + i * ux;
              v->y = y + j * uy;
              placed = inside(v);
            }
          }
        }
        if (!placed) {
          v->x = x;
          v->y = y;
          Trace("  Split point (%.6g, %.6g) lies outside the triangles of its edge.\n", x, y);
          Fail(MH_AbortReason::Precision, "insertvertex", x, y);
        }
      }
    }
    MH_OTri topRCasing, newTopRight;
    // topRight turns to edge right->top, and that edge's casing is saved before any link changes.
    if (mirror) {
      topRight.ToNext();
      topRCasing = topRight.Opposite();
      newTopRight = NewTri();
    } else {
      ++hullEdgeCount;
    }
    MH_OTri newBotRight = NewTri();
    NoteChange(horiz.tri);
    NoteChange(newBotRight.tri);
    if (mirror) {
      NoteChange(topRight.tri);
      NoteChange(newTopRight.tri);
    }
    // The bottom triangle becomes v, left, bot and the new one bot, right, v. Above, topRight's
    // triangle becomes v, top, left and the new one right, top, v.
    MH_Vertex* right = horiz.Org();
    MH_Vertex* left = horiz.Dest();
    MH_Vertex* bot = horiz.Apex();
    newBotRight.SetOrg(bot);
    newBotRight.SetDest(right);
    newBotRight.SetApex(v);
    horiz.SetOrg(v);
    MH_Vertex* top = nullptr;
    if (mirror) {
      top = topRight.Dest();
      newTopRight.SetOrg(right);
      newTopRight.SetDest(top);
      newTopRight.SetApex(v);
      topRight.SetOrg(v);
    }
    // Subsegments on the edges bot->right and right->top go with those edges to the new triangles.
    if (segmentsActive) {
      const MH_OSub s = botRight.Subseg();
      if (s.sub) {
        botRight.DissolveSubseg();
        newBotRight.BondSubseg(s);
      }
      if (mirror) {
        const MH_OSub ts = topRight.Subseg();
        if (ts.sub) {
          topRight.DissolveSubseg();
          newTopRight.BondSubseg(ts);
        }
      }
    }
    // Each new triangle is bonded to its outer casing, then to the old triangle beside it, and the
    // two new ones to each other along right-v.
    newBotRight.Bond(botRCasing);
    newBotRight.ToPrev();
    newBotRight.Bond(botRight);
    newBotRight.ToPrev();
    if (mirror) {
      newTopRight.Bond(topRCasing);
      newTopRight.ToNext();
      newTopRight.Bond(topRight);
      newTopRight.ToNext();
      newTopRight.Bond(newBotRight);
    }
    if (split && split->sub) {
      // s keeps its origin and now ends at v. A new subsegment on newBotRight's edge right-v keeps
      // the segment's end vertices and is chained between s and rightSub, the neighbour linked on
      // s's reversed side.
      MH_OSub s = *split;
      s.SetDest(v);
      MH_Vertex* segOrg = s.SegOrg();
      MH_Vertex* segDest = s.SegDest();
      s.ToReverse();
      const MH_OSub rightSub = s.Adjacent();
      AddSubsegment(newBotRight, split->Mark());
      MH_OSub n = newBotRight.Subseg();
      n.SetSegOrg(segOrg);
      n.SetSegDest(segDest);
      s.Bond(n);
      n.ToReverse();
      n.Bond(rightSub);
      s.ToReverse();
      // v takes the segment's mark unless it already has one.
      if (v->mark == 0) v->mark = s.Mark();
    }
    // In quality phase 1 the insertion and its flips are recorded so that UndoFlips can take them
    // back. ReleaseAll first drops the records of any earlier insertion.
    if (qualityPhase == 1) {
      flipPool->ReleaseAll();
      MH_FlipStack* rec = flipPool->Alloc();
      if (!rec) Fail(MH_AbortReason::StorageExhausted, "insertvertex");
      rec->SetHandle(horiz);
      rec->SetKind(MH_FlipInsertOnEdge, nullptr);
      flipTop = rec;
    }
    check(right, left, bot, "  Clockwise triangle prior to edge vertex insertion (bottom).\n");
    if (mirror) {
      check(left, right, top, "  Clockwise triangle prior to edge vertex insertion (top).\n");
      check(right, top, v, "  Clockwise triangle after edge vertex insertion (top right).\n");
      check(top, left, v, "  Clockwise triangle after edge vertex insertion (top left).\n");
    }
    check(left, bot, v, "  Clockwise triangle after edge vertex insertion (bottom left).\n");
    check(bot, right, v, "  Clockwise triangle after edge vertex insertion (bottom right).\n");
    Trace("  Updating bottom left ");
    TraceTriangle(botRight);
    if (mirror) {
      Trace("  Updating top left ");
      TraceTriangle(topRight);
      Trace("  Creating top right ");
      TraceTriangle(newTopRight);
    }
    Trace("  Creating bottom right ");
    TraceTriangle(newBotRight);
    // horiz becomes left->bot, the first edge opposite v for the sweep.
    horiz.ToNext();
  } else {
    // Inside a triangle (or no location): split it into three.
    const MH_OTri botLeft = horiz.Next(), botRight = horiz.Prev();
    // Triangle split: horiz keeps right and left and takes v as apex, and the new triangles are
    // left, bot, v and bot, right, v.
    const MH_OTri botLCasing = botLeft.Opposite(), botRCasing = botRight.Opposite();
    MH_OTri newBotLeft = NewTri();
    MH_OTri newBotRight = NewTri();
    NoteChange(horiz.tri);
    NoteChange(newBotLeft.tri);
    NoteChange(newBotRight.tri);
    MH_Vertex* right = horiz.Org();
    MH_Vertex* left = horiz.Dest();
    MH_Vertex* bot = horiz.Apex();
    newBotLeft.SetOrg(left);
    newBotLeft.SetDest(bot);
    newBotLeft.SetApex(v);
    newBotRight.SetOrg(bot);
    newBotRight.SetDest(right);
    newBotRight.SetApex(v);
    horiz.SetApex(v);
    if (segmentsActive) {
      const MH_OSub ls = botLeft.Subseg();
      if (ls.sub) {
        botLeft.DissolveSubseg();
        newBotLeft.BondSubseg(ls);
      }
      const MH_OSub rs = botRight.Subseg();
      if (rs.sub) {
        botRight.DissolveSubseg();
        newBotRight.BondSubseg(rs);
      }
    }
    // Each new triangle is bonded to its casing, to the other new triangle along bot-v, and to
    // horiz along its side at v.
    newBotLeft.Bond(botLCasing);
    newBotRight.Bond(botRCasing);
    newBotLeft.ToNext();
    newBotRight.ToPrev();
    newBotLeft.Bond(newBotRight);
    newBotLeft.ToNext();
    botLeft.Bond(newBotLeft);
    newBotRight.ToPrev();
    botRight.Bond(newBotRight);
    if (qualityPhase == 1) {
      flipPool->ReleaseAll();
      MH_FlipStack* rec = flipPool->Alloc();
      if (!rec) Fail(MH_AbortReason::StorageExhausted, "insertvertex");
      rec->SetHandle(horiz);
      rec->SetKind(MH_FlipInsertInTriangle, nullptr);
      flipTop = rec;
    }
    check(right, left, bot, "  Clockwise triangle prior to vertex insertion.\n");
    check(right, left, v, "  Clockwise triangle after vertex insertion (top).\n");
    check(left, bot, v, "  Clockwise triangle after vertex insertion (left).\n");
    check(bot, right, v, "  Clockwise triangle after vertex insertion (right).\n");
    Trace("  Updating top ");
    TraceTriangle(horiz);
    Trace("  Creating left ");
    TraceTriangle(newBotLeft);
    Trace("  Creating right ");
    TraceTriangle(newBotRight);
  }

  // Restore the Delaunay property around v: the edges opposite v are tested
  // counter-clockwise from first; a flipped edge brings its far vertex in.
  MH_InsertResult result = MH_InsertResult::Inserted;
  // The sweep ends back at first or at the hull; right and left track the current edge's ends.
  const MH_Vertex* first = horiz.Org();
  MH_Vertex* right = horiz.Org();
  MH_Vertex* left = horiz.Dest();
  auto isBound = [&](const MH_Vertex* p) {
    return p == boundVertices[0] || p == boundVertices[1] || p == boundVertices[2];
  };
  while (true) {
    bool doFlip = true;
    if (segmentsActive) {
      // A subsegment edge is never flipped. If it is encroached, the result records it and the
      // sweep goes on.
      const MH_OSub s = horiz.Subseg();
      if (s.sub) {
        doFlip = false;
        if (segmentFlaws && TestSubsegEncroached(s)) result = MH_InsertResult::EncroachesSubseg;
      }
    }
    MH_OTri top;
    MH_Vertex* far = nullptr;
    if (doFlip) {
      top = horiz.Opposite();
      if (top.tri == dummyTri) {
        doFlip = false;
      } else {
        far = top.Apex();
        // Near a bound vertex, a flip is made only if it yields a counter-clockwise triangle with
        // v, and never when far is bound. Elsewhere the edge flips when far lies inside the circle
        // through left, v and right.
        if (isBound(left))
          doFlip = OrientationTest(v, right, far) > 0.0;
        else if (isBound(right))
          doFlip = OrientationTest(far, left, v) > 0.0;
        else if (isBound(far))
          doFlip = false;
        else
          doFlip = InCircleTest(left, v, right, far) > 0.0;
      }
    }
    if (doFlip) {
      FlipEdges(horiz, top, false);
      // horiz becomes far, v, right and top becomes v, far, left. ToPrev then gives right->far,
      // the new edge opposite v.
      horiz.SetOrg(far);
      horiz.SetDest(v);
      horiz.SetApex(right);
      top.SetOrg(v);
      top.SetDest(far);
      top.SetApex(left);
      if (qualityPhase == 1) {
        MH_FlipStack* rec = flipPool->Alloc();
        if (!rec) Fail(MH_AbortReason::StorageExhausted, "insertvertex");
        rec->SetHandle(horiz);
        rec->SetKind(MH_FlipEdge, flipTop);
        flipTop = rec;
      }
      check(left, v, right, "  Clockwise triangle prior to edge flip (bottom).\n");
      check(far, left, v, "  Clockwise triangle after edge flip (left).\n");
      check(v, right, far, "  Clockwise triangle after edge flip (right).\n");
      Trace("  Edge flip results in left ");
      TraceTriangle(top);
      Trace("  and right ");
      TraceTriangle(horiz);
      horiz.ToPrev();
      left = far;
      continue;
    }
    // Triangles behind the sweep are final; their quality is tested once
    // the insertion is known to stay.
    if (triangleFlaws) pendingChecks.push_back(horiz);
    // With no flip, the sweep moves on to the triangle across left-v.
    horiz.ToNext();
    const MH_OTri test = horiz.Opposite();
    // Back at first, the whole star of v has been swept. Outer space here means the star is open
    // at the hull.
    if (left == first || test.tri == dummyTri) {
      h = horiz.Next();
      recentTri = horiz.Next();
      // A free vertex that encroaches is withdrawn by its caller (the
      // refinement undoes it): its triangles are not queued, or the queues
      // would fill with records of triangles that never stay.
      if (!(result == MH_InsertResult::EncroachesSubseg && !(split && split->sub)))
        for (const MH_OTri& t : pendingChecks) CheckTriangleQuality(t);
      // pendingChecks is a member and is emptied whether or not the checks ran.
      pendingChecks.clear();
      return result;
    }
    // test.Next runs from left to that triangle's apex, the next edge opposite v.
    horiz = test.Next();
    right = left;
    left = horiz.Dest();
  }
}

// Turns the diagonal right-left of h's triangle (apex bot) and top's triangle (apex far) into
// bot-far. h ends as far, bot, right and top as bot, far, left.
void MH_Mesher::flip(MH_OTri& h) {
  MH_Vertex* right = h.Org();
  MH_Vertex* left = h.Dest();
  MH_Vertex* bot = h.Apex();
  MH_OTri top = h.Opposite();
  // A boundary edge has nothing to flip with, and a subsegment must stay.
  if (top.tri == dummyTri || (segmentsActive && h.HasSubseg()))
    Fail(MH_AbortReason::Inconsistent, "flip", right->x, right->y);
  MH_Vertex* far = top.Apex();
  FlipEdges(h, top, false);
  h.SetOrg(far);
  h.SetDest(bot);
  h.SetApex(right);
  top.SetOrg(bot);
  top.SetDest(far);
  top.SetApex(left);
  Trace("  Edge flip results in left ");
  TraceTriangle(top);
  Trace("  and right ");
  TraceTriangle(h);
}

// Inverse of flip on the handle flip leaves. Example: h = far->bot with apex right gives back
// right, left, bot, with left, right, far across.
void MH_Mesher::unflip(MH_OTri& h) {
  MH_Vertex* right = h.Org();
  MH_Vertex* left = h.Dest();
  MH_Vertex* bot = h.Apex();
  MH_OTri top = h.Opposite();
  if (top.tri == dummyTri || (segmentsActive && h.HasSubseg()))
    Fail(MH_AbortReason::Inconsistent, "unflip", right->x, right->y);
  MH_Vertex* far = top.Apex();
  FlipEdges(h, top, true);
  h.SetOrg(bot);
  h.SetDest(far);
  h.SetApex(left);
  top.SetOrg(far);
  top.SetDest(bot);
  top.SetApex(right);
  Trace("  Edge unflip results in left ");
  TraceTriangle(h);
  Trace("  and right ");
  TraceTriangle(top);
}

// Pops records newest first, so flips are undone before the insertion that opened the stack;
// flipTop ends null.
void MH_Mesher::UndoFlips() {
  while (flipTop) {
    MH_FlipStack* rec = flipTop;
    MH_OTri h = rec->Handle();
    switch (rec->Kind()) {
      case MH_FlipEdge:
        unflip(h);
        break;
      case MH_FlipInsertInTriangle: {
        // h is right->left with apex v. The two added triangles hand back their casings and
        // subsegments, bot returns as apex, and both are killed.
        const MH_OTri botLeft = h.DestPrev().Next();
        const MH_OTri botRight = h.OrgNext().Prev();
        const MH_OTri botLCasing = botLeft.Opposite(), botRCasing = botRight.Opposite();
        h.SetApex(botLeft.Dest());
        h.ToNext();
        h.Bond(botLCasing);
        PutSubseg(h, botLeft.Subseg());
        h.ToNext();
        h.Bond(botRCasing);
        PutSubseg(h, botRight.Subseg());
        trianglePool->KillTriangle(botLeft);
        trianglePool->KillTriangle(botRight);
        break;
      }
      case MH_FlipInsertOnEdge: {
        // h is v->left with apex bot. The triangle across bot-v returns right and its casing; the
        // top pair is treated the same way when present.
        MH_OTri glue = h.Prev();
        const MH_OTri botRight = glue.Opposite().Next();
        MH_Vertex* rightV = botRight.Dest();
        h.SetOrg(rightV);
        glue.Bond(botRight.Opposite());
        PutSubseg(glue, botRight.Subseg());
        trianglePool->KillTriangle(botRight);
        glue = h.Opposite();
        if (glue.tri != dummyTri) {
          glue.ToNext();
          const MH_OTri topRight = glue.DestNext();
          glue.SetOrg(rightV);
          glue.Bond(topRight.Opposite());
          PutSubseg(glue, topRight.Subseg());
          trianglePool->KillTriangle(topRight);
        }
        // The net effect is one hull edge fewer only when h has nothing across, matching the
        // unmirrored split's increment.
        --hullEdgeCount;
        if (h.Opposite().tri != dummyTri) ++hullEdgeCount;
        break;
      }
      default:
        break;
    }
    flipTop = rec->Prev();
  }
}

// Removes h's origin v. Its coordinates are copied because v is released before the failures that
// report them. When three triangles remain round v, h's triangle absorbs leftTri and rightTri,
// taking their casings, their subsegments and leftTri's origin.
void MH_Mesher::deletevertex(MH_OTri& h) {
  MH_Vertex* v = h.Org();
  const double vx = v->x, vy = v->y;
  Trace("  Deleting (%.6g, %.6g).\n", vx, vy);
  vertexPool->Release(v);
  MH_OTri c = h.OrgNext();
  uint32_t degree = 1;
  // A boundary vertex would turn the walk into outer space for ever, and a
  // degree below 3 has no cavity to close: both end the attempt.
  while (!c.Equals(h)) {
    if (c.tri == dummyTri) Fail(MH_AbortReason::Inconsistent, "deletevertex", vx, vy);
    ++degree;
    c.ToOrgNext();
  }
  if (degree < 3) {
    Trace("  Vertex has degree %d.\n", static_cast<int>(degree));
    Fail(MH_AbortReason::Inconsistent, "deletevertex", vx, vy);
  }
  // The polygon of v's neighbours is retriangulated so that only the three triangles merged below
  // remain round v.
  if (degree > 3) {
    MH_OTri last = h.OrgPrev();
    TriangulateInteriorPolygon(h.OrgNext(), last, degree, 0, NoBisect == 0 ? 1 : 0);
  }
  MH_OTri hRight = h.Prev();
  const MH_OTri leftTri = h.DestNext();
  const MH_OTri rightTri = hRight.OrgPrev();
  h.Bond(leftTri.Opposite());
  hRight.Bond(rightTri.Opposite());
  const MH_OSub ls = leftTri.Subseg();
  if (ls.sub) h.BondSubseg(ls);
  const MH_OSub rs = rightTri.Subseg();
  if (rs.sub) hRight.BondSubseg(rs);
  h.SetOrg(leftTri.Org());
  // The merged triangle is checked only when NoBisect is 0, as the recursion is told.
  if (NoBisect == 0) CheckTriangleQuality(h);
  trianglePool->KillTriangle(leftTri);
  trianglePool->KillTriangle(rightTri);
}

// Retriangulates the polygon formed by the destinations of the edges from first to last about
// their shared origin, on base leftBase-rightBase. It picks the candidate InCircleTest favours,
// recurses on both sides and, with doFlip, flips best. last returns best.
void MH_Mesher::TriangulateInteriorPolygon(const MH_OTri& first, MH_OTri& last,
                                           uint32_t edgeCount, int16_t doFlip,
                                           int16_t triangleFlaws) {
  const MH_Vertex* leftBase = last.Apex();
  const MH_Vertex* rightBase = first.Dest();
  Trace("  Triangulating interior polygon at edge\n");
  Trace("    (%.6g, %.6g) (%.6g, %.6g)\n", leftBase->x, leftBase->y, rightBase->x, rightBase->y);
  MH_OTri best = first.OrgNext();
  const MH_Vertex* bestV = best.Dest();
  MH_OTri test = best;
  uint32_t bestNumber = 1;
  // Candidates are edges 1 to edgeCount - 2 from first. Example: edgeCount 5 tries edges 1, 2 and
  // 3.
  for (uint32_t i = 2; i + 2 <= edgeCount; ++i) {
    test.ToOrgNext();
    const MH_Vertex* tv = test.Dest();
    if (InCircleTest(leftBase, rightBase, bestV, tv) > 0.0) {
      best = test;
      bestV = tv;
      bestNumber = i;
    }
  }
  Trace("    Connecting edge to (%.6g, %.6g)\n", bestV->x, bestV->y);
  // The sides get bestNumber + 1 and edgeCount - bestNumber edges. Example: edgeCount 5 with
  // bestNumber 2 gives two 3-edge parts, and a 3-edge part only flips.
  if (bestNumber > 1) {
    MH_OTri sub = best.OrgPrev();
    TriangulateInteriorPolygon(first, sub, bestNumber + 1, 1, triangleFlaws);
  }
  if (bestNumber + 2 < edgeCount) {
    const MH_OTri temp = best.Opposite();
    MH_OTri sub = last;
    TriangulateInteriorPolygon(best, sub, edgeCount - bestNumber, 1, triangleFlaws);
    // best is read again through the edge across it, because the recursion's flips change best's
    // triangle.
    best = temp.Opposite();
  }
  if (doFlip) {
    flip(best);
    // The triangle across the flipped edge is final, so it is checked when asked.
    if (triangleFlaws) CheckTriangleQuality(best.Opposite());
  }
  last = best;
}
