// Stateless 2D polygon and segment tests of the analysis core, and the plane
// through three points used for linear interpolation.
//
// Every tolerance here is an absolute number in model units (1e-6 on products
// and parameters, 1e-5 for collinearity), independent of the global geometric
// tolerance, so the model's validation answers the same whatever model scale
// the mesher later sets.
//
// Polygons are two parallel coordinate lists (or an index list into them): the
// closed ring through the points in list order, the first point not repeated.
#pragma once

#include <cstdint>
#include <vector>

class coreGeometry {
 public:
  virtual ~coreGeometry() = default;

  // Whether (x, y) lies on the segment (x1, y1)-(x2, y2): the cross product
  // c = d x a of d = P2 - P1 and a = P - P1 is within 1e-6 of 0 and the dot
  // product d.a lies in (-1e-6, |d|^2 + 1e-6). Both tolerances are on the
  // products, not on distances, so a point slightly beyond an end still counts.
  // A zero-length segment holds only points within 1e-6 of it.
  bool IsPointOnSegment(double x, double y, double x1, double y1, double x2, double y2) const;

  // Whether (x, y) lies inside the ring: a point on a side (closing side
  // included) answers `boundaryValue`, otherwise crossing parity decides.
  // A ring without points contains nothing: false.
  bool PointInPolygon(const double* x, const double* y, const std::vector<double>& xs,
                      const std::vector<double>& ys, bool boundaryValue) const;

  // The same test on the ring of points xs[indices[i]], ys[indices[i]].
  // An index outside the lists is skipped; no indices contain nothing: false.
  bool PointInIndexedPolygon(const std::vector<int32_t>& indices, const double* x, const double* y,
                             const std::vector<double>& xs, const std::vector<double>& ys,
                             bool boundaryValue) const;

  // Conflict test of segment P against segment Q. With b the cross product of
  // their directions: |b| < 1e-6 (parallel, collinear or degenerate) never
  // conflicts. Otherwise the crossing parameters t on P and s on Q are each
  // classed as end (within 1e-6 of 0 or 1), middle (inside (0, 1)) or outside.
  // Both middle: true (a proper crossing); middle and end or end and end: the
  // touching flag; any outside: false.
  bool ClassifySegmentIntersection(double px1, double py1, double px2, double py2, double qx1,
                                   double qy1, double qx2, double qy2, bool touching) const;

  // |(x2 - x1)(y3 - y2) - (x3 - x2)(y2 - y1)| < 1e-5; coincident points count
  // as collinear.
  bool AreCollinear(double x1, double y1, double x2, double y2, double x3, double y3) const;

  // -1 when the indexed ring runs counterclockwise (y up), +1 when clockwise
  // or degenerate; decided by the turn at the lowest point (ties within 1e-6
  // in y go to the larger x). An index outside the lists is skipped; no
  // indices: +1.
  int32_t PolygonOrientation(const std::vector<int32_t>& indices, const std::vector<double>& xs,
                             const std::vector<double>& ys) const;
};

// The plane through three points (x, y, value): the normal (P2 - P1) x (P3 - P2),
// not normalised, and the first point as origin.
class corePlane {
 public:
  corePlane(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
            double z3);

  // The plane's value at (x, y). A plane standing vertical over the x-y plane
  // (nz exactly 0) answers the largest finite double, negated when the point
  // lies on the negative side.
  double ZAt(double x, double y) const;

  double nx, ny, nz;
  double ox, oy, oz;
};
