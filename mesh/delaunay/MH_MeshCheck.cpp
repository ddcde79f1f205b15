/*
 * Walks a mesher's triangle and subsegment pools and checks the triangulation's topology,
 * orientation and constrained Delaunay property, stopping at the first fault and recording its
 * message and a coordinate in an MH_MeshReport. ForEachLiveTriangle hands each live triangle not
 * marked for removal to a callback, which returns false to end the walk. Describe formats the
 * faulty triangle's three corners.
 */
#include "mesh/delaunay/MH_MeshCheck.h"

#include <cstdio>

#include "mesh/delaunay/MH_Mesher.h"

namespace {

// A null corner prints as 0, so even a damaged triangle can be described; %.17g gives every digit
// a double needs to read back exactly.
std::string Describe(const char* what, const MH_OTri& t) {
  char buf[256];
  const MH_Vertex* o = t.Org();
  const MH_Vertex* d = t.Dest();
  const MH_Vertex* a = t.Apex();
  std::snprintf(buf, sizeof buf, "%s at triangle (%.17g, %.17g) (%.17g, %.17g) (%.17g, %.17g)",
                what, o ? o->x : 0.0, o ? o->y : 0.0, d ? d->x : 0.0, d ? d->y : 0.0,
                a ? a->x : 0.0, a ? a->y : 0.0);
  return buf;
}

template <class F>
void ForEachLiveTriangle(MH_Mesher& m, F f) {
  const uint32_t n = m.trianglePool->Count();
  for (uint32_t i = 0; i < n; ++i) {
    // Slot i may hold a dead triangle, which IsLive filters out; orientation 0 is just a starting
    // edge.
    MH_OTri t(m.trianglePool->ItemAt(i), 0);
    if (!t.IsLive() || t.IsMarkedForRemoval()) continue;
    if (!f(t)) return;
  }
}

}  // namespace

MH_MeshReport MH_CheckMesh(MH_Mesher& m) {
  MH_MeshReport r;
  // Keeps only the first fault, because returning false ends the walk; r.x and r.y stay 0 when the
  // origin is null.
  auto fail = [&](const char* what, const MH_OTri& t) {
    r.ok = false;
    r.message = Describe(what, t);
    if (const MH_Vertex* o = t.Org()) r.x = o->x, r.y = o->y;
    return false;
  };
  ForEachLiveTriangle(m, [&](MH_OTri t) {
    ++r.triangles;
    // The orientation is exact, so a collinear, flat triangle fails as well as a clockwise one.
    if (m.OrientationTest(t.Org(), t.Dest(), t.Apex()) <= 0.0)
      return fail("not counter-clockwise", t);
    // Setting orient turns t to each of its three edges in turn; Opposite then gives the triangle
    // across that edge.
    for (int16_t o = 0; o < 3; ++o) {
      t.orient = o;
      const MH_OTri nb = t.Opposite();
      if (!nb.tri) return fail("null neighbour", t);
      // The dummy triangle stands for outer space, so every edge facing it is a hull edge.
      if (nb.tri == m.dummyTri) {
        ++r.hullEdges;
      } else {
        if (!nb.IsLive()) return fail("neighbour not live", t);
        // From the neighbour's side the shared edge runs the other way: t's origin to destination
        // is nb's destination to origin.
        if (!nb.Opposite().Equals(t)) return fail("neighbour link not mutual", t);
        if (nb.Org() != t.Dest() || nb.Dest() != t.Org()) return fail("shared edge differs", t);
      }
      const MH_OSub s = t.Subseg();
      if (s.sub) {
        if (s.sub->IsFree()) return fail("free subsegment on edge", t);
        if (!s.Triangle().Equals(t)) return fail("subsegment not linked back", t);
        if (s.Org() != t.Dest() || s.Dest() != t.Org()) return fail("subsegment ends differ", t);
        // Only a real, live neighbour is checked, since outer space carries no subsegment.
        if (nb.tri != m.dummyTri && nb.IsLive() && nb.Subseg().sub != s.sub)
          return fail("subsegment on one side only", t);
      }
    }
    return true;
  });
  const uint32_t ns = m.subsegPool->Count();
  // Skipped entirely when the triangle walk has already failed.
  for (uint32_t i = 0; i < ns && r.ok; ++i) {
    MH_SubSeg* s = m.subsegPool->ItemAt(i);
    if (!s || s->IsFree()) continue;
    ++r.subsegments;
    // Links along the segment lead to live subsegments that link back.
    for (int16_t o = 0; o < 2; ++o) {
      // The two orientations of a subsegment lead to the next subsegment of the same segment at
      // each end; the dummy subsegment ends the segment.
      const MH_OSub adj = MH_OSub(s, o).Adjacent();
      if (!adj.sub || adj.sub == m.dummySub) continue;
      if (adj.sub->IsFree() || adj.Adjacent().sub != s) {
        r.ok = false;
        char buf[160];
        std::snprintf(buf, sizeof buf, "dangling segment link at subsegment (%.17g, %.17g) (%.17g, %.17g)",
                      s->vertices[0]->x, s->vertices[0]->y, s->vertices[1]->x, s->vertices[1]->y);
        r.message = buf;
        r.x = s->vertices[0]->x;
        r.y = s->vertices[0]->y;
        break;
      }
    }
  }
  return r;
}

MH_MeshReport MH_CheckDelaunay(MH_Mesher& m) {
  MH_MeshReport r;
  ForEachLiveTriangle(m, [&](MH_OTri t) {
    ++r.triangles;
    for (int16_t o = 0; o < 3; ++o) {
      t.orient = o;
      const MH_OTri nb = t.Opposite();
      // Outer space and dead or removed neighbours have no apex to test.
      if (nb.tri == m.dummyTri || !nb.IsLive() || nb.IsMarkedForRemoval()) continue;
      // An edge with a subsegment is constrained and need not be locally Delaunay.
      if (t.HasSubseg()) continue;
      // Positive means nb's apex is strictly inside t's circumcircle; an apex exactly on it (0)
      // passes.
      if (m.InCircleTest(t.Org(), t.Dest(), t.Apex(), nb.Apex()) > 0.0) {
        r.ok = false;
        r.message = Describe("edge not locally Delaunay", t);
        r.x = t.Org()->x;
        r.y = t.Org()->y;
        return false;
      }
    }
    return true;
  });
  return r;
}
