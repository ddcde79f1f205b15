// Helpers shared by the mesher tests: feeding points and segments the way the
// adaptor does, reading the result back, and geometric reference answers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "mesh/delaunay/MH_MeshCheck.h"
#include "mesh/delaunay/MH_Mesher.h"

namespace mhtest {

struct P {
  double x, y;
};

// Settings the adaptor writes for a first quality attempt, for an area
// bound maxArea.
inline void Configure(MH_Mesher& m, double maxArea, double minAngle = 25.0, int16_t fixedArea = 1) {
  m.Configure(minAngle, maxArea);
  m.FixedArea = fixedArea;
  m.quantum = 1e-12;
}

// Feeds the points (mark 1, nodeIndex = position) and triangulates; returns
// the vertices in feed order (found after the triangulation by their node
// index: it arranges them within the pool) and TriangulateVertices' result
// in *hull.
inline std::vector<MH_Vertex*> Feed(MH_Mesher& m, const std::vector<P>& pts, int16_t* hull = nullptr) {
  std::vector<MH_Vertex*> vs;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    MH_Vertex* v = m.vertexPool->Alloc();
    v->x = pts[i].x;
    v->y = pts[i].y;
    v->mark = 1;
    v->nodeIndex = static_cast<int32_t>(i);
    vs.push_back(v);
    if (i == 0 || pts[i].x < x0) x0 = pts[i].x;
    if (i == 0 || pts[i].x > x1) x1 = pts[i].x;
    if (i == 0 || pts[i].y < y0) y0 = pts[i].y;
    if (i == 0 || pts[i].y > y1) y1 = pts[i].y;
  }
  m.SetBoundingBox(x0, x1, y0, y1);
  const int16_t h = m.TriangulateVertices();
  if (hull) *hull = h;
  m.BuildVertexMap();
  for (uint32_t i = 0; i < m.vertexPool->Count(); ++i) {
    MH_Vertex* v = m.vertexPool->ItemAt(i);
    if (v->nodeIndex >= 0 && size_t(v->nodeIndex) < vs.size()) vs[size_t(v->nodeIndex)] = v;
  }
  return vs;
}

// Closed loop of segments through the given vertex indices.
inline void InsertLoop(MH_Mesher& m, const std::vector<MH_Vertex*>& vs, size_t first, size_t count) {
  for (size_t i = 0; i < count; ++i)
    m.insertsegment(vs[first + i], vs[first + (i + 1) % count], 0);
}

// Sum of the areas of the live triangles.
inline double MeshArea(MH_Mesher& m) {
  double area = 0;
  const uint32_t n = m.trianglePool->Count();
  for (uint32_t i = 0; i < n; ++i) {
    MH_OTri t(m.trianglePool->ItemAt(i), 0);
    if (!t.IsLive() || t.IsMarkedForRemoval()) continue;
    const MH_Vertex *a = t.Org(), *b = t.Dest(), *c = t.Apex();
    area += 0.5 * ((b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x));
  }
  return area;
}

// Total length of the live subsegments lying on the segment a-b (both ends
// on its line and inside its extent).
inline double CoveredLength(MH_Mesher& m, P a, P b) {
  double len = 0;
  const uint32_t n = m.subsegPool->Count();
  for (uint32_t i = 0; i < n; ++i) {
    MH_SubSeg* s = m.subsegPool->ItemAt(i);
    if (!s || s->IsFree()) continue;
    const MH_Vertex* p = s->vertices[0];
    const MH_Vertex* q = s->vertices[1];
    auto on = [&](const MH_Vertex* v) {
      const double cross = (b.x - a.x) * (v->y - a.y) - (b.y - a.y) * (v->x - a.x);
      const double t = ((v->x - a.x) * (b.x - a.x) + (v->y - a.y) * (b.y - a.y)) /
                       ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
      return std::fabs(cross) < 1e-9 && t > -1e-12 && t < 1 + 1e-12;
    };
    if (on(p) && on(q)) len += std::hypot(q->x - p->x, q->y - p->y);
  }
  return len;
}

template <class F>
void ForEachTriangle(MH_Mesher& m, F f) {
  const uint32_t n = m.trianglePool->Count();
  for (uint32_t i = 0; i < n; ++i) {
    MH_OTri t(m.trianglePool->ItemAt(i), 0);
    if (t.IsLive() && !t.IsMarkedForRemoval()) f(t);
  }
}

// Smallest interior angle of a triangle, degrees.
inline double MinAngleDeg(const MH_OTri& t) {
  const MH_Vertex* p[3] = {t.Org(), t.Dest(), t.Apex()};
  double best = 180.0;
  for (int i = 0; i < 3; ++i) {
    const MH_Vertex *a = p[i], *b = p[(i + 1) % 3], *c = p[(i + 2) % 3];
    const double ux = b->x - a->x, uy = b->y - a->y, vx = c->x - a->x, vy = c->y - a->y;
    const double ang = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
    best = std::min(best, ang * 180.0 / 3.14159265358979323846);
  }
  return best;
}

// Convex hull (monotone chain), counter-clockwise, collinear points kept out;
// returns the hull and, in *boundaryCount, the number of input points on the
// hull boundary (corners and points on hull edges).
inline std::vector<P> ConvexHull(std::vector<P> pts, size_t* boundaryCount = nullptr) {
  std::sort(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  pts.erase(std::unique(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.x == b.x && a.y == b.y; }), pts.end());
  auto cross = [](const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<P> h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  h.resize(k > 1 ? k - 1 : k);
  if (boundaryCount) {
    size_t count = 0;
    for (const P& p : pts) {
      for (size_t i = 0; i < h.size(); ++i) {
        const P& a = h[i];
        const P& b = h[(i + 1) % h.size()];
        if (cross(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
            std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y)) {
          ++count;
          break;
        }
      }
    }
    *boundaryCount = count;
  }
  return h;
}

inline double PolygonArea(const std::vector<P>& poly) {
  double a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const P& p = poly[i];
    const P& q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return 0.5 * a;
}

}  // namespace mhtest
