// Stateless 2D polygon and segment tests of the analysis core, and the plane
// through three points used for linear interpolation.
//
// The segment conflict test measures the two segments by themselves and so
// needs no unit. For the other tests, a default-constructed object works
// with absolute tolerances in model units (1e-6 on products and parameters,
// 1e-5 for collinearity), independent of the global geometric tolerance. An
// object made for a length unit u (ForExtent) multiplies every tolerance on
// a product of coordinates by u^2 and every tolerance on a length by u,
// leaving those on parameters as they are, so its answers do not change when
// every coordinate is multiplied by the same factor together with u: callers
// that classify points of a figure of their own scale use it (the model's
// figure lookups and contour loads, for the extent of contour 1; mesh
// elements against an inner contour). Neither depends on the global
// geometric tolerance, so the model answers the same whatever model scale
// the mesher later sets. (The model's validation uses the scale-free tests
// of SegmentContact.h throughout.)
//
// Polygons are two parallel coordinate lists (or an index list into them): the
// closed ring through the points in list order, the first point not repeated.
#pragma once

#include <cstdint>
#include <vector>

class coreGeometry {
 public:
  // Absolute tolerances (length unit 1).
  coreGeometry() = default;
  // Tolerances for the length unit `unit`: 1 gives the absolute ones; a unit
  // that is not finite and positive is taken as 1.
  explicit coreGeometry(double unit);
  // Tolerances for a figure `extent` across: the unit is extent / 10, so a
  // figure 10 units across is tested as with the absolute tolerances (a
  // point counts as on a side as long as the figure when it lies within
  // 1e-8 of the extent from it). An extent that is not finite and positive
  // gives the absolute tolerances.
  static coreGeometry ForExtent(double extent);
  virtual ~coreGeometry() = default;

  // Whether (x, y) lies on the segment (x1, y1)-(x2, y2): the cross product
  // c = d x a of d = P2 - P1 and a = P - P1 is within 1e-6 u^2 of 0 and the
  // dot product d.a lies in (-1e-6 u^2, |d|^2 + 1e-6 u^2). Both tolerances are
  // on the products, not on distances, so a point slightly beyond an end
  // still counts. A zero-length segment holds only points within 1e-6 u of it.
  bool IsPointOnSegment(double x, double y, double x1, double y1, double x2, double y2) const;

  // Whether (x, y) lies inside the ring: a point on a side (closing side
  // included) answers `boundaryValue`, otherwise crossing parity decides,
  // worked out from differences of coordinates so that a ring far from the
  // origin keeps its digits.
  // A ring without points contains nothing: false.
  bool PointInPolygon(const double* x, const double* y, const std::vector<double>& xs,
                      const std::vector<double>& ys, bool boundaryValue) const;

  // The same test on the ring of points xs[indices[i]], ys[indices[i]].
  // An index outside the lists is skipped; no indices contain nothing: false.
  bool PointInIndexedPolygon(const std::vector<int32_t>& indices, const double* x, const double* y,
                             const std::vector<double>& xs, const std::vector<double>& ys,
                             bool boundaryValue) const;

  // Conflict test of segment P against segment Q, by the segments' own
  // measure (SegmentContact.h; the unit plays no part, and the order of P
  // and Q none): a crossing inside both is a conflict; an end within the
  // touching band of the other segment (1e-6 of the shorter one's length
  // plus the coordinates' rounding: a shared end, an end on the other's side,
  // a collinear overlap) answers the touching flag; segments apart, and a
  // segment of zero length, never conflict.
  bool ClassifySegmentIntersection(double px1, double py1, double px2, double py2, double qx1,
                                   double qy1, double qx2, double qy2, bool touching) const;

  // |(x2 - x1)(y3 - y2) - (x3 - x2)(y2 - y1)| < 1e-5 u^2; coincident points
  // count as collinear.
  bool AreCollinear(double x1, double y1, double x2, double y2, double x3, double y3) const;

  // -1 when the indexed ring runs counterclockwise (y up), +1 when clockwise
  // or degenerate; decided by the turn at the lowest point (ties within
  // 1e-6 u in y go to the larger x). An index outside the lists is skipped; no
  // indices: +1.
  int32_t PolygonOrientation(const std::vector<int32_t>& indices, const std::vector<double>& xs,
                             const std::vector<double>& ys) const;

  // The length unit of the tolerances.
  double Unit() const { return unit_; }

 private:
  double unit_ = 1.0;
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
