/*
 * Implements a line held as a point and direction, and a plane held as normal n and offset d with
 * n·p + d = 0, which the points built in FromPointDirections and GetNormalAndPoint satisfy. Both
 * classes decide validity lazily: the first IsValid call caches the squared length and records 1
 * or -1, so later calls return at once. The plain length is computed only when a method needs it.
 * Invalid objects answer zero distances or not-found results.
 */
#include "geometry/Plane3D.h"

#include <cmath>

namespace {
constexpr double kDefaultTol = 1e-10;
}  // namespace

// ---- Line3D ------------------------------------------------------------------

void Line3D::MakeInvalid(double tol) {
  // A validity_ of -1 makes IsValid answer false without recomputing, and clearing normKnown_
  // drops any cached length.
  dir_ = Point3D();
  point_ = Point3D();
  tol_ = tol;
  validity_ = -1;
  normKnown_ = 0;
}

bool Line3D::IsValid() const {
  if (validity_ != 0) return validity_ > 0;
  // For example, with tolerance 1e-5 the direction (1e-6, 0, 0) has squared length 1e-12 < 1e-10
  // and is invalid.
  sqNorm_ = dir_.Dot(dir_);
  const double t = Tolerance();
  // NaN is degenerate, and so is a zero direction even under a zero tolerance.
  validity_ = (sqNorm_ >= t * t && sqNorm_ > 0.0) ? 1 : -1;
  return validity_ > 0;
}

double Line3D::DirectionLength() const {
  if (!IsValid()) return 0.0;
  if (!normKnown_) ComputeNorm();
  return norm_;
}

void Line3D::Normalize() {
  if (!IsValid()) return;
  if (!normKnown_) ComputeNorm();
  if (norm_ == 1.0) return;
  dir_ /= norm_;
  norm_ = 1.0;
  sqNorm_ = 1.0;
}

double Line3D::SquaredDistance(const Point3D& q) const {
  if (!IsValid()) return 0.0;
  // The squared distance is |(q - p) x d|^2 / |d|^2. With p at the origin, d = (2, 0, 0) and q =
  // (0, 3, 0), the cross product is (0, 0, -6), giving 36 / 4 = 9.
  return (q - point_).Cross(dir_).SquaredLength() / sqNorm_;
}

double Line3D::Distance(const Point3D& q) const { return std::sqrt(SquaredDistance(q)); }

OptionalPoint3D Line3D::FootOfPerpendicular(const Point3D& q) const {
  if (!IsValid()) return {};
  return {point_ + dir_ * ((q - point_).Dot(dir_) / sqNorm_), 1};
}

double Line3D::SquaredDistanceToLine(const Line3D& other) const {
  if (!IsValid() || !other.IsValid()) return 0.0;
  const Point3D u1 = dir_.Normalized(), u2 = other.dir_.Normalized();
  // Nearly parallel unit directions (|u1 x u2| below 1e-20) have no unique closest pair, so the
  // distance of other's point from this line is used.
  if (u1.Cross(u2).Length() < kDefaultTol * kDefaultTol) return SquaredDistance(other.point_);
  const Point3D& p1 = point_;
  const Point3D& p2 = other.point_;
  const double a = u1.Dot(u1), b = u1.Dot(u2), c = u2.Dot(u2);
  const double m = u1.Dot(p2 - p1), t = u2.Dot(p1 - p2);
  const double den = a * c - b * b;
  // s1 and s2 place the closest points p1 + s1 u1 and p2 + s2 u2, chosen so that their difference
  // is perpendicular to both u1 and u2.
  const double s1 = (m * c + t * b) / den;
  const double s2 = (t * a + m * b) / den;
  return ((p1 + s1 * u1) - (p2 + s2 * u2)).SquaredLength();
}

double Line3D::DistanceToLine(const Line3D& other) const { return std::sqrt(SquaredDistanceToLine(other)); }

bool Line3D::IsParallelToPlane(const Plane3D& plane, double tol) const {
  if (tol < 0.0) tol = kDefaultTol;
  if (!IsValid() || !plane.IsValid()) return false;
  const Point3D& n = plane.Normal();
  const double dd = dir_.Dot(dir_), nn = n.Dot(n);
  if (dd == 0.0 || nn == 0.0) return false;
  const double dn = dir_.Dot(n);
  // This tests |d·n| < tol |d| |n| without square roots, meaning the cosine between direction and
  // normal is below tol.
  return dn * dn < tol * tol * dd * nn;
}

OptionalPoint3D Line3D::IntersectPlane(const Plane3D& plane) const {
  if (!IsValid()) return {};
  Point3D n;
  double d = 0.0;
  if (!plane.GetEquation(n, d)) return {};
  if (IsParallelToPlane(plane, -1)) {
    // A parallel line lying in the plane returns its own point with flag 0. A parallel line off
    // the plane gets the empty result instead.
    if (plane.SquaredDistance(point_) < kDefaultTol * kDefaultTol) return {point_, 0};
    return {};
  }
  // Expanding n x (p x dir) = p (n·dir) - dir (n·p) turns this into p - dir (n·p + d) / (n·dir),
  // the line point where the plane equation is zero.
  return {(n.Cross(point_.Cross(dir_)) - d * dir_) / n.Dot(dir_), 1};
}

bool Line3D::ToImplicitXY(ImplicitLine2D& out) const {
  out.SetPointDirection(Point2D(point_.x, point_.y), Point2D(dir_.x, dir_.y));
  return out.IsValid();
}

bool Line3D::ToImplicitXZ(ImplicitLine2D& out) const {
  out.SetPointDirection(Point2D(point_.x, point_.z), Point2D(dir_.x, dir_.z));
  return out.IsValid();
}

// ---- Plane3D -----------------------------------------------------------------

Plane3D Plane3D::FromPointDirections(const Point3D& point, const Point3D& u, const Point3D& v) {
  Plane3D p;
  // d = u·(point x v) = -(u x v)·point, so the given point satisfies n·point + d = 0.
  p.Set(u.Cross(v), u.Dot(point.Cross(v)));
  return p;
}

Plane3D& Plane3D::SetThroughPoints(const Point3D& p0, const Point3D& p1, const Point3D& p2) {
  *this = FromPointDirections(p0, p1 - p0, p2 - p0);
  return *this;
}

bool Plane3D::IsValid() const {
  if (validity_ != 0) return validity_ > 0;
  sqNorm_ = n_.Dot(n_);
  validity_ = (sqNorm_ >= kDefaultTol * kDefaultTol) ? 1 : -1;  // NaN is degenerate
  return validity_ > 0;
}

double Plane3D::NormalLength() const {
  if (!IsValid()) return 0.0;
  if (!normKnown_) ComputeNorm();
  return norm_;
}

bool Plane3D::GetNormalAndPoint(Point3D& normal, Point3D& point) const {
  if (!IsValid()) return false;
  normal = n_;
  // -d n / |n|^2 is the plane point nearest the origin; for example, n = (0, 0, 2) and d = -4 give
  // (0, 0, 2).
  point = n_ * (-d_ / sqNorm_);
  return true;
}

int Plane3D::SideOfPoint(const Point3D& p) const {
  if (!IsValid()) return 0;
  double v = Value(p);
  double c;
  // Both branches test the same distance of 1e-10. With the norm cached, v is compared with |n|
  // 1e-10; otherwise the signed square v|v| is compared with |n|^2 1e-20, which avoids a square
  // root.
  if (normKnown_) {
    c = norm_ * kDefaultTol;
  } else {
    v = v * std::fabs(v);
    c = (sqNorm_ * kDefaultTol) * kDefaultTol;
  }
  if (v < -c) return -1;
  if (v > c) return 1;
  return 0;
}

double Plane3D::SignedSquaredDistance(const Point3D& p) const {
  if (!IsValid()) return 0.0;
  const double v = Value(p);
  return v * std::fabs(v) / sqNorm_;
}

double Plane3D::SquaredDistance(const Point3D& p) const {
  if (!IsValid()) return 0.0;
  const double v = Value(p);
  return v * v / sqNorm_;
}

double Plane3D::SignedDistance(const Point3D& p) const {
  if (!IsValid()) return 0.0;
  if (!normKnown_) ComputeNorm();
  return Value(p) / norm_;
}

double Plane3D::Distance(const Point3D& p) const { return std::fabs(SignedDistance(p)); }

OptionalPoint3D Plane3D::FootOfPerpendicular(const Point3D& p) const {
  if (!IsValid()) return {p, 0};
  // After expanding the double cross product this equals p - n (n·p + d) / |n|^2.
  return {(n_.Cross(p.Cross(n_)) - d_ * n_) / sqNorm_, 1};
}

OptionalPoint3D Plane3D::ProjectAlong(const Point3D& u, const Point3D& p) const {
  if (!IsValid()) return {p, 0};
  const OptionalPoint3D hit = Line3D(p, u, -1).IntersectPlane(*this);
  if (hit.found) return hit;
  return {p, 0};
}

bool Plane3D::ContainsLine(const Line3D& line, double tol) const {
  if (tol < 0.0) tol = kDefaultTol;
  if (!IsValid() || !line.IsValid()) return false;
  return line.IsParallelToPlane(*this, tol) && tol > Distance(line.Point());
}

OptionalLine3D Plane3D::ValidLine(const Line3D& line) const {
  return {line, static_cast<unsigned char>(IsValid() && line.IsValid() ? 1 : 0)};
}

OptionalLine3D Plane3D::IntersectPlane(const Plane3D& other, double tol) const {
  if (tol < 0.0) tol = kDefaultTol;
  OptionalLine3D none;
  none.line.MakeInvalid(-1);
  const Point3D& n1 = n_;
  const Point3D& n2 = other.n_;
  const double d1 = d_, d2 = other.d_;
  const Point3D s = n1.Cross(n2);
  if (!(s.Length() >= tol) || s.Length() == 0.0) return none;  // parallel, also at tol 0
  const double a = n1.x * n2.y - n2.x * n1.y;
  const double b = n1.x * n2.z - n2.x * n1.z;
  const double c = n1.y * n2.z - n2.y * n1.z;
  const double fa = std::fabs(a), fb = std::fabs(b), fc = std::fabs(c);
  Point3D p;
  // a, b and c are the minors equal to s.z, -s.y and s.x. The coordinate of the largest minor is
  // set to 0, and the other two are solved by Cramer's rule. For planes z = 1 (n1 = (0, 0, 1), d1
  // = -1) and x = 2 (n2 = (1, 0, 0), d2 = -2): s = (0, 1, 0), b = -1 is largest, and p = (2, 0,
  // 1).
  if (fa >= fb && fa >= fc) {
    p = Point3D((d2 * n1.y - d1 * n2.y) / a, (d1 * n2.x - d2 * n1.x) / a, 0.0);
  } else if (fb >= fa && fb >= fc) {
    p = Point3D((d2 * n1.z - d1 * n2.z) / b, 0.0, (d1 * n2.x - d2 * n1.x) / b);
  } else if (fc >= fa && fc >= fb) {
    p = Point3D(0.0, (d2 * n1.z - d1 * n2.z) / c, (d1 * n2.y - d2 * n1.y) / c);
  }
  return {Line3D(p, s, tol), 1};
}

OptionalLine3D Plane3D::IntersectPlaneInFrame(const Plane3D& other) const {
  OptionalLine3D none;
  none.line.MakeInvalid(-1);
  const Point3D& n1 = n_;
  const Point3D& n2 = other.n_;
  const Point3D s = n1.Cross(n2);
  const double det = s.SquaredLength();  // = |n1|^2 |n2|^2 - (n1.n2)^2
  if (!(det >= kDefaultTol * kDefaultTol)) return none;
  // The point alpha n1 + beta n2 on both planes is the one nearest the origin.
  const double n11 = n1.Dot(n1), n22 = n2.Dot(n2), n12 = n1.Dot(n2);
  // alpha and beta solve alpha n11 + beta n12 = -d1 and alpha n12 + beta n22 = -d2, which puts the
  // point on both planes.
  const double alpha = (-d_ * n22 + other.d_ * n12) / det;
  const double beta = (-other.d_ * n11 + d_ * n12) / det;
  return {Line3D(alpha * n1 + beta * n2, s, -1), 1};
}

void Plane3D::Normalize() {
  if (!IsValid()) return;
  if (!normKnown_) ComputeNorm();
  if (norm_ == 1.0) return;
  n_ /= norm_;
  // Dividing d as well as n keeps the same plane while making the normal unit length.
  d_ /= norm_;
  norm_ = 1.0;
  sqNorm_ = 1.0;
}
