#pragma once
// Ear-clipping triangulation of simple polygons, with holes and with loose
// interior points that must become triangle corners.
//
// Rings are lists of positions into a point list, in clockwise order (a
// vertex is convex when Triangle2D::Orientation of (previous, vertex, next) is
// +1). Triangles refer to the points by pointer (Triangle2D views), so the
// point list must not change while the triangles are used. Every tolerance is
// an argument; nothing throws.
//
// Polygon2D::Triangulate() (declared with the class) clips the polygon's own
// points: empty for fewer than 3 points or orientation 0. A ring on which no
// convex unblocked vertex is found within size + 2 tests is left partly
// untriangulated. Triangulate and TriangulatePolygonWithHoles clip in local
// coordinates (LocalCoordinates), so position and units do not change the
// triangles. Polygon2D::InteriorPoint(out) takes the largest triangle
// (a, b, c) of that triangulation and answers m + r unit(a - m), with m the
// middle of b and c and r the triangle's inradius; (0, 0) without triangles.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Polygon2D.h"
#include "geometry/Segment2D.h"
#include "geometry/Triangle2D.h"

using IndexRing = std::vector<std::uint64_t>;

// How a triangulation ended.
enum class EarClipStatus {
  Complete,        // every ring was clipped to triangles
  Partial,         // some ring of non-zero area was left untriangulated
  HoleNotBridged,  // a hole could not be joined to the outline: no triangles
  Degenerate,      // outline of fewer than 3 points or orientation 0: none
};

// Removes cyclically repeated neighbours in place: each run of equal entries,
// also one wrapping from the end to the start, shrinks to its last entry.
void RemoveRepeatedIndices(IndexRing& ring);

// Among list[start], list[start + 1], ... (wrapping) up to but not including
// list[stop] (start == stop: the whole list once), the entry whose point Q
// lies inside or on the ear and is farthest from the ear's base diagonal
// (area of (points[nextIndex], points[prevIndex], Q)); the first of equal
// areas. Entries equal to prevIndex or nextIndex, or whose area is below
// minArea, are skipped. bestArea becomes that area, or -1 with no entry.
// Returns a pointer into list, or null.
const std::uint64_t* FindEarBlocker(const Triangle2D& ear, const std::vector<Point2D>& points, const IndexRing& list,
                                    std::size_t start, std::size_t stop, std::uint64_t prevIndex,
                                    std::uint64_t nextIndex, double tol, double& bestArea, double minArea);

// Appends the triangles of the clockwise ring. An ear with a ring vertex in it
// splits the ring along the diagonal to the farthest such vertex. Returns
// Partial when some ring of non-zero area is left, else Complete.
EarClipStatus EarClipTriangulate(const std::vector<Point2D>& points, IndexRing ring,
                                 std::vector<Triangle2D>& triangles, double tol);

// As EarClipTriangulate, but every interior point strictly inside the ring
// becomes a triangle corner: at an ear holding some, the chain of those that
// face the ear's vertex (the side of the convex hull of the ear's interior
// points and its base toward the vertex, decided by exact orientations) is
// joined to the vertex by a fan of triangles (two for a single point) and
// replaces the vertex in the ring, so no interior point falls inside a
// triangle. Interior points not strictly inside the ring are dropped.
EarClipStatus EarClipWithInteriorPoints(const std::vector<Point2D>& points, IndexRing ring, IndexRing interior,
                                        std::vector<Triangle2D>& triangles, double tol);

// Tells whether a bridge segment crosses the outline or a hole ring; edges
// sharing an end with the segment exactly are not looked at.
struct HoleCrossingTester {
  const std::vector<Point2D>* outer;               // not owned
  const std::vector<std::vector<Point2D>>* holes;  // not owned
  double tolerance;

  bool CrossesRing(const std::vector<Point2D>& ring, const Segment2D& s) const;
  // The outline, then the holes from the last to the first.
  bool Crosses(const Segment2D& s) const;
};

// Triangulates the outer ring with its holes: holes not inside the outline
// are dropped; otherwise one hole is joined to the outline by two bridges
// that cross nothing, the ring is cut into two pieces along them, and each
// piece is handled the same way. Interior points strictly inside a piece
// without holes become corners. HoleNotBridged when some hole admits no pair
// of bridges (the triangles appended so far are left to the caller to drop).
EarClipStatus BridgeHolesAndTriangulate(const std::vector<Point2D>& store, IndexRing outer,
                                        std::vector<IndexRing> holes, IndexRing interior,
                                        std::vector<Triangle2D>& triangles, double tol);

// Position of the first store point within tol (per coordinate) of p, or p
// appended and its position.
std::size_t FindOrAddPoint(std::vector<Point2D>& store, const Point2D& p, double tol);
// list = FindOrAddPoint of every point, in order or from the last (reverse).
void AddPointsToStore(std::vector<Point2D>& store, const std::vector<Point2D>& points, IndexRing& list, bool reverse,
                      double tol);

// Triangulates the outer polygon with the given holes and interior points
// (null: none), all with the outer polygon's tolerance. The store is cleared
// and receives every distinct point once; triangles refer to it and are
// replaced. Holes of orientation 0 are ignored; hole vertices lying on the
// outline's edges are inserted into it. On HoleNotBridged and Degenerate the
// triangle list is empty.
EarClipStatus TriangulatePolygonWithHoles(const Polygon2D& outer, std::vector<Triangle2D>& triangles,
                                          const std::vector<std::vector<Point2D>>& holes,
                                          std::vector<Point2D>& store, const std::vector<Point2D>* interior);
