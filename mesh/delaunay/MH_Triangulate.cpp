// Forming the first Delaunay triangulation: divide and conquer (Guibas and
// Stolfi) with Dwyer's alternating cuts. While the recursion runs, every hull
// edge is covered by a ghost triangle whose null corner stands for infinity.
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "mesh/delaunay/MH_Mesher.h"
#include "mesh/delaunay/MH_Predicates.h"

// Returns the number of hull edges of a triangulation of every pool vertex, or 0 when a coordinate
// is unusable or fewer than two distinct vertices remain. The vertices are put in
// divide-and-conquer order, either moved within the pool or as pointers, then triangulated with
// ghosts, which are removed last.
int16_t MH_Mesher::TriangulateVertices() {
  const uint32_t n = vertexPool->Count();
  Trace("  Sorting vertices.\n");
  std::vector<MH_Vertex*> order;
  try {
    order.resize(n);
  } catch (const std::bad_alloc&) {
    Fail(MH_AbortReason::StorageExhausted, "TriangulateVertices");
  }
  for (uint32_t i = 0; i < n; ++i) {
    MH_Vertex* v = vertexPool->ItemAt(i);
    order[i] = v;
    // A coordinate that is not a finite number, or so large that the
    // in-circle test's fourth powers would overflow, has no place in a
    // triangulation (the tests could not order it): nothing is formed.
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || std::fabs(v->x) > 1e75 || std::fabs(v->y) > 1e75)
      return 0;
  }
  // Handed to whichever ordering routine runs, so a duplicate is marked and counted the same way
  // on both paths.
  auto dropDuplicate = [&](MH_Vertex* v) {
    Trace("Warning:  A duplicate vertex at (%.6g, %.6g) appeared and was ignored.\n", v->x, v->y);
    v->type = MH_VertexDropped;
    ++droppedCount;
  };
  MH_OTri farLeft, farRight;
  // The order as pool positions, and the vertices moved within the pool to
  // it: the merges then read them in memory order.
  std::vector<uint32_t> positions;
  uint32_t m = 0;
  try {
    positions.resize(n);
  } catch (const std::bad_alloc&) {
  }
  // Reordering the pool needs every slot live, so that slots 0..n-1 are the n vertices read above;
  // otherwise, or when positions could not be allocated, m stays 0 and the pointer path below
  // runs.
  if (!positions.empty() && static_cast<uint32_t>(vertexPool->LiveCount()) == n)
    m = MH_OrderPositionsForTriangulation(order.data(), n, Dwyer, dropDuplicate, random, positions.data());
  if (m > 0) {
    if (m < 2) return 0;
    Trace("  Forming triangulation.\n");
    // After ArrangePool slot k holds the vertex of slot positions[k], so the first m slots are in
    // triangulation order and the recursion reads the pool directly.
    if (ArrangePool(positions)) {
      // Swapping with empty vectors releases their storage, which clear would keep, before the
      // recursion allocates triangles.
      std::vector<MH_Vertex*>().swap(order);
      std::vector<uint32_t>().swap(positions);
      const MH_VertexPool& pool = *vertexPool;
      DivideAndTriangulate([&pool](uint32_t i) { return pool.ItemAt(i); }, 0, m, 0, farLeft, farRight);
    } else {
      for (uint32_t k = 0; k < m; ++k) order[k] = vertexPool->ItemAt(positions[k]);
      DivideAndTriangulate([&order](uint32_t i) { return order[i]; }, 0, m, 0, farLeft, farRight);
    }
  } else {
    // Without room for the positions' work, or with a released vertex in
    // the pool: the pointers are ordered and the vertices stay in place.
    m = MH_OrderForTriangulation(order.data(), n, Dwyer, dropDuplicate, random);
    // Fewer than two distinct vertices (for instance every fed vertex at
    // one place): no triangulation can be formed.
    if (m < 2) return 0;
    Trace("  Forming triangulation.\n");
    DivideAndTriangulate([&order](uint32_t i) { return order[i]; }, 0, m, 0, farLeft, farRight);
  }
  const int16_t hull = RemoveGhostTriangles(farLeft);
  CheckStep("TriangulateVertices");
  return hull;
}

// Returns false only when neither the copy nor the placed bitmap can be had, and then no slot has
// changed. The cycle walk needs from to hold each of 0..n-1 exactly once, or it would not come
// back to start.
bool MH_Mesher::ArrangePool(const std::vector<uint32_t>& from) {
  // Slot k receives the vertex of slot from[k]: gathered from a copy of the
  // vertices (independent loads, which the memory serves in parallel), or,
  // without room for the copy, by following the permutation's cycles.
  const uint32_t n = static_cast<uint32_t>(from.size());
  if (MH_Vertex* copy = new (std::nothrow) MH_Vertex[n]) {
    for (uint32_t i = 0; i < n; ++i) copy[i] = *vertexPool->ItemAt(i);
    for (uint32_t k = 0; k < n; ++k) *vertexPool->ItemAt(k) = copy[from[k]];
    delete[] copy;
    return true;
  }
  std::vector<bool> placed;
  try {
    placed.assign(n, false);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Example, from = {2, 0, 1}: starting at slot 0 its vertex is set aside, slot 2 moves into 0,
  // slot 1 into 2, and f == 0 puts the saved vertex into slot 1; the slots then hold old 2, 0, 1,
  // as on the copy path.
  for (uint32_t start = 0; start < n; ++start) {
    if (placed[start]) continue;
    const MH_Vertex first = *vertexPool->ItemAt(start);
    uint32_t k = start;
    while (true) {
      placed[k] = true;
      const uint32_t f = from[k];
      if (f == start) {
        *vertexPool->ItemAt(k) = first;
        break;
      }
      *vertexPool->ItemAt(k) = *vertexPool->ItemAt(f);
      k = f;
    }
  }
  return true;
}

// Triangulates at(first) .. at(first + n - 1) and returns the ghosts on its hull at the run's two
// ends, farLeft with its origin at the first vertex and farRight with its destination at the last.
// n is at least 2, since the caller passes m >= 2 and halving any n >= 4 leaves parts of at least
// 2.
template <class At>
void MH_Mesher::DivideAndTriangulate(At at, uint32_t first, uint32_t n, int16_t axis, MH_OTri& farLeft,
                                     MH_OTri& farRight) {
  Trace("  Triangulating %ld vertices.\n", static_cast<long>(n));
  MH_Vertex* a[3] = {nullptr, nullptr, nullptr};
  if (n <= 3)
    for (uint32_t i = 0; i < n; ++i) a[i] = at(first + i);
  if (n == 2) {
    farLeft = NewTri();
    farLeft.SetOrg(a[0]);
    farLeft.SetDest(a[1]);
    farRight = NewTri();
    farRight.SetOrg(a[1]);
    farRight.SetDest(a[0]);
    farLeft.Bond(farRight);
    farLeft.ToPrev();
    farRight.ToNext();
    farLeft.Bond(farRight);
    farLeft.ToPrev();
    farRight.ToNext();
    farLeft.Bond(farRight);
    Trace("  Creating ");
    TraceTriangle(farLeft);
    Trace("  Creating ");
    TraceTriangle(farRight);
    farLeft = farRight.Prev();
    return;
  }
  if (n == 3) {
    MH_OTri mid = NewTri(), t1 = NewTri(), t2 = NewTri(), t3 = NewTri();
    // Zero area means collinear, giving two edges with ghosts only; otherwise b and c are picked
    // so that a[0], b, c has positive orientation, and one real triangle gets a ghost on each
    // edge.
    const double area = OrientationTest(a[0], a[1], a[2]);
    if (area == 0.0) {
      // Three collinear vertices: two edges, four ghosts.
      mid.SetOrg(a[0]);
      mid.SetDest(a[1]);
      t1.SetOrg(a[1]);
      t1.SetDest(a[0]);
      t2.SetOrg(a[2]);
      t2.SetDest(a[1]);
      t3.SetOrg(a[1]);
      t3.SetDest(a[2]);
      mid.Bond(t1);
      t2.Bond(t3);
      mid.ToNext();
      t1.ToPrev();
      t2.ToNext();
      t3.ToPrev();
      mid.Bond(t3);
      t1.Bond(t2);
      mid.ToNext();
      t1.ToPrev();
      t2.ToNext();
      t3.ToPrev();
      mid.Bond(t1);
      t2.Bond(t3);
      farLeft = t1;
      farRight = t2;
    } else {
      MH_Vertex* b = area > 0.0 ? a[1] : a[2];
      MH_Vertex* c = area > 0.0 ? a[2] : a[1];
      mid.SetOrg(a[0]);
      mid.SetDest(b);
      mid.SetApex(c);
      t1.SetOrg(b);
      t1.SetDest(a[0]);
      t2.SetOrg(c);
      t2.SetDest(b);
      t3.SetOrg(a[0]);
      t3.SetDest(c);
      mid.Bond(t1);
      mid.ToNext();
      mid.Bond(t2);
      mid.ToNext();
      mid.Bond(t3);
      t1.ToPrev();
      t2.ToNext();
      t1.Bond(t2);
      t1.ToPrev();
      t3.ToPrev();
      t1.Bond(t3);
      t2.ToNext();
      t3.ToPrev();
      t2.Bond(t3);
      farLeft = t1;
      // Example: for negative area b = a[2] and c = a[1], so t2's edge ends at a[1] instead of
      // a[2], and the ghost after farLeft is the one that carries the last vertex.
      farRight = area > 0.0 ? t2 : farLeft.Next();
    }
    Trace("  Creating ");
    TraceTriangle(mid);
    Trace("  Creating ");
    TraceTriangle(t1);
    Trace("  Creating ");
    TraceTriangle(t2);
    Trace("  Creating ");
    TraceTriangle(t3);
    return;
  }
  // Example: n = 7 splits into 3 + 4 and the 4 into 2 + 2; axis flips at each level, so with Dwyer
  // the joins alternate between halves side by side and halves one above the other.
  const uint32_t divider = n / 2;
  MH_OTri innerLeft, innerRight;
  DivideAndTriangulate(at, first, divider, static_cast<int16_t>(1 - axis), farLeft, innerLeft);
  DivideAndTriangulate(at, first + divider, n - divider, static_cast<int16_t>(1 - axis), innerRight,
                       farRight);
  Trace("  Joining triangulations with %ld and %ld vertices.\n", static_cast<long>(divider),
        static_cast<long>(n - divider));
  JoinTriangulations(farLeft, innerLeft, innerRight, farRight, axis);
}

// Merges two adjacent triangulations given by their hull ghosts: finds the lower common tangent,
// bridges it with a ghost (base), then climbs, deleting edges that fail the in-circle test and
// adding cross edges, until the upper tangent is closed by a second ghost. farLeft and farRight
// are then the merged hull's end handles.
void MH_Mesher::JoinTriangulations(MH_OTri& farLeft, MH_OTri& innerLeft, MH_OTri& innerRight,
                                   MH_OTri& farRight, int16_t axis) {
  MH_Vertex* innerLeftDest = innerLeft.Dest();
  MH_Vertex* innerLeftApex = innerLeft.Apex();
  MH_Vertex* innerRightOrg = innerRight.Org();
  MH_Vertex* innerRightApex = innerRight.Apex();
  MH_Vertex *farLeftPt, *farLeftApex, *farRightPt, *farRightApex;
  MH_OTri check;

  // Halves one above the other: move the hull handles to the bottommost and
  // topmost vertices.
  if (Dwyer && axis == 1) {
    farLeftPt = farLeft.Org();
    farLeftApex = farLeft.Apex();
    farRightPt = farRight.Dest();
    farRightApex = farRight.Apex();
    // farLeft and innerRight walk down to their halves' lowest vertices, innerLeft and farRight up
    // to the highest; a null apex beyond means that side is a ghost too, as with a collinear run,
    // and stops the walk.
    while (farLeftApex->y < farLeftPt->y) {
      farLeft.ToNext();
      farLeft.ToOpposite();
      farLeftPt = farLeftApex;
      farLeftApex = farLeft.Apex();
    }
    while (true) {
      check = innerLeft.Opposite();
      MH_Vertex* c = check.Apex();
      if (!c || c->y <= innerLeftDest->y) break;
      innerLeft = check.Next();
      innerLeftApex = innerLeftDest;
      innerLeftDest = c;
    }
    while (innerRightApex->y < innerRightOrg->y) {
      innerRight.ToNext();
      innerRight.ToOpposite();
      innerRightOrg = innerRightApex;
      innerRightApex = innerRight.Apex();
    }
    while (true) {
      check = farRight.Opposite();
      MH_Vertex* c = check.Apex();
      if (!c || c->y <= farRightPt->y) break;
      farRight = check.Next();
      farRightApex = farRightPt;
      farRightPt = c;
    }
  }

  // Lower common tangent of the two hulls.
  bool changed;
  // A step on one side can make the other side's test positive again, so both are retested until a
  // pass moves neither.
  do {
    changed = false;
    if (OrientationTest(innerLeftDest, innerLeftApex, innerRightOrg) > 0.0) {
      innerLeft.ToPrev();
      innerLeft.ToOpposite();
      innerLeftDest = innerLeftApex;
      innerLeftApex = innerLeft.Apex();
      changed = true;
    }
    if (OrientationTest(innerRightApex, innerRightOrg, innerLeftDest) > 0.0) {
      innerRight.ToNext();
      innerRight.ToOpposite();
      innerRightOrg = innerRightApex;
      innerRightApex = innerRight.Apex();
      changed = true;
    }
  } while (changed);

  MH_OTri leftCand = innerLeft.Opposite();
  MH_OTri rightCand = innerRight.Opposite();
  MH_OTri base = NewTri();
  base.Bond(innerLeft);
  base.ToNext();
  base.Bond(innerRight);
  base.ToNext();
  base.SetOrg(innerRightOrg);
  base.SetDest(innerLeftDest);
  Trace("  Creating base bounding ");
  TraceTriangle(base);
  // When the left half's extreme vertex is itself a tangent end, farLeft moves onto base, whose
  // edges now carry the hull there; likewise farRight.
  if (farLeft.Org() == innerLeftDest) farLeft = base.Next();
  if (farRight.Dest() == innerRightOrg) farRight = base.Prev();

  MH_Vertex* lowerLeft = innerLeftDest;
  MH_Vertex* lowerRight = innerRightOrg;
  MH_Vertex* upperLeft = leftCand.Apex();
  MH_Vertex* upperRight = rightCand.Apex();

  // Knit the two triangulations together upwards.
  while (true) {
    // A candidate stays only while its apex lies on the positive side of the base edge; when
    // neither does, the base is the upper common tangent.
    const bool leftFinished = OrientationTest(upperLeft, lowerLeft, lowerRight) <= 0.0;
    const bool rightFinished = OrientationTest(upperRight, lowerLeft, lowerRight) <= 0.0;
    if (leftFinished && rightFinished) {
      MH_OTri top = NewTri();
      top.SetOrg(lowerLeft);
      top.SetDest(lowerRight);
      top.Bond(base);
      top.ToNext();
      top.Bond(rightCand);
      top.ToNext();
      top.Bond(leftCand);
      Trace("  Creating top bounding ");
      TraceTriangle(top);
      // Back to the leftmost and rightmost vertices, which the parent join, taking its halves side
      // by side, uses.
      if (Dwyer && axis == 1) {
        farLeftPt = farLeft.Org();
        farLeftApex = farLeft.Apex();
        farRightPt = farRight.Dest();
        farRightApex = farRight.Apex();
        while (true) {
          check = farLeft.Opposite();
          MH_Vertex* c = check.Apex();
          if (!c || c->x >= farLeftPt->x) break;
          farLeft = check.Prev();
          farLeftApex = farLeftPt;
          farLeftPt = c;
        }
        while (farRightApex->x > farRightPt->x) {
          farRight.ToPrev();
          farRight.ToOpposite();
          farRightPt = farRightApex;
          farRightApex = farRight.Apex();
        }
      }
      return;
    }
    if (!leftFinished) {
      MH_OTri next = leftCand.Prev().Opposite();
      MH_Vertex* nextApex = next.Apex();
      if (nextApex) {
        // While nextApex lies inside the circle through lowerLeft, lowerRight and upperLeft, the
        // edge from lowerLeft to upperLeft cannot be Delaunay: it is removed by rebonding the
        // triangles around it, nextApex becomes upperLeft and the test moves one triangle out. A
        // null nextApex means a ghost beyond, so a hull edge stays.
        bool bad = InCircleTest(lowerLeft, lowerRight, upperLeft, nextApex) > 0.0;
        while (bad) {
          next.ToNext();
          const MH_OTri topCasing = next.Opposite();
          next.ToNext();
          const MH_OTri sideCasing = next.Opposite();
          next.Bond(topCasing);
          leftCand.Bond(sideCasing);
          leftCand.ToNext();
          const MH_OTri outerCasing = leftCand.Opposite();
          next.ToPrev();
          next.Bond(outerCasing);
          // Corners set to null are filled when the base climbs into this triangle (SetDest or
          // SetOrg below).
          leftCand.SetOrg(lowerLeft);
          leftCand.SetDest(nullptr);
          leftCand.SetApex(nextApex);
          next.SetOrg(nullptr);
          next.SetDest(upperLeft);
          next.SetApex(nextApex);
          upperLeft = nextApex;
          next = sideCasing;
          nextApex = next.Apex();
          bad = nextApex && InCircleTest(lowerLeft, lowerRight, upperLeft, nextApex) > 0.0;
        }
      }
    }
    if (!rightFinished) {
      MH_OTri next = rightCand.Next().Opposite();
      MH_Vertex* nextApex = next.Apex();
      if (nextApex) {
        bool bad = InCircleTest(lowerLeft, lowerRight, upperRight, nextApex) > 0.0;
        while (bad) {
          next.ToPrev();
          const MH_OTri topCasing = next.Opposite();
          next.ToPrev();
          const MH_OTri sideCasing = next.Opposite();
          next.Bond(topCasing);
          rightCand.Bond(sideCasing);
          rightCand.ToPrev();
          const MH_OTri outerCasing = rightCand.Opposite();
          next.ToNext();
          next.Bond(outerCasing);
          rightCand.SetOrg(nullptr);
          rightCand.SetDest(lowerRight);
          rightCand.SetApex(nextApex);
          next.SetOrg(upperRight);
          next.SetDest(nullptr);
          next.SetApex(nextApex);
          upperRight = nextApex;
          next = sideCasing;
          nextApex = next.Apex();
          bad = nextApex && InCircleTest(lowerLeft, lowerRight, upperRight, nextApex) > 0.0;
        }
      }
    }
    // With both candidates valid, the right one wins when upperRight lies inside the circle
    // through upperLeft, lowerLeft and lowerRight, because the triangle on upperLeft would then
    // not be Delaunay; the new cross edge becomes the next base.
    if (leftFinished ||
        (!rightFinished && InCircleTest(upperLeft, lowerLeft, lowerRight, upperRight) > 0.0)) {
      base.Bond(rightCand);
      base = rightCand.Prev();
      base.SetDest(lowerLeft);
      lowerRight = upperRight;
      rightCand = base.Opposite();
      upperRight = rightCand.Apex();
    } else {
      base.Bond(leftCand);
      base = leftCand.Next();
      base.SetOrg(lowerRight);
      lowerLeft = upperLeft;
      leftCand = base.Opposite();
      upperLeft = leftCand.Apex();
    }
    Trace("  Connecting ");
    TraceTriangle(base);
  }
}

// Walks the ghosts around the hull from start, bonding each hull edge to dummyTri (outer space)
// and killing the ghost, and returns the number of ghosts walked, one per hull edge.
int16_t MH_Mesher::RemoveGhostTriangles(const MH_OTri& start) {
  Trace("  Removing ghost triangles.\n");
  // Set before the ghosts die, since this neighbour is the way into the triangulation afterwards.
  dummyTri->SetNeighbour(0, start.Prev().Opposite());
  MH_OTri dissolve = start;
  int32_t count = 0;
  do {
    ++count;
    const MH_OTri dead = dissolve.Next();
    dissolve.ToPrev();
    dissolve.ToOpposite();
    // Unless the input is a graph, each hull edge's origin with mark 0 gets mark 1; an edge whose
    // far side is already outer space is skipped.
    if (!inputIsGraph && dissolve.tri != dummyTri) {
      MH_Vertex* v = dissolve.Org();
      if (v && v->mark == 0) v->mark = 1;
    }
    dissolve.Dissolve(dummyTri);
    dissolve = dead.Opposite();
    trianglePool->KillTriangle(dead);
  } while (!dissolve.Equals(start));
  // Without any real triangle (all vertices collinear) the entry into the
  // triangulation points back at outer space.
  if (!MH_OTri(dummyTri, 0).Opposite().IsLive()) dummyTri->SetNeighbour(0, MH_OTri(dummyTri, 0));
  hullEdgeCount = count;
  // The 16-bit result saturates rather than wrap to zero or below.
  return static_cast<int16_t>(count > INT16_MAX ? INT16_MAX : count);
}
