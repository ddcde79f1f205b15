/*
 * Builds arcs from circles, from three points, or from a centre and two ends, and decides how many
 * equal-angle pieces an arc is divided into. PieceAngle may reset its own record, which is why
 * neither division method is const.
 */
#include "geometry/Arc2D.h"

#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/Transform2D.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}  // namespace

void Arc2D::SetFromCircle(const Circle2D& circle, double start, double sweepAngle) {
  centre = circle.centre;
  radius = circle.radius;
  startAngle = start;
  sweep = sweepAngle;
  valid = 1;
}

void Arc2D::SetFromCircleStart(const Circle2D& circle, const Point2D& s, const Point2D&, double sweepAngle) {
  valid = 1;
  centre = circle.centre;
  radius = circle.radius;
  startAngle = (s - centre).PolarAngle();
  sweep = sweepAngle;
}

void Arc2D::SetThroughPoints(const Point2D& a, const Point2D& b, const Point2D& m) {
  // The direction (am.y, -am.x) is am turned a quarter turn clockwise, so each line is the
  // perpendicular bisector of its chord.
  const Point2D am = m - a, mb = b - m;
  const ImplicitLine2D bis1 = ImplicitLine2D::FromPointDirection(a + am / 2.0, Point2D(am.y, -am.x));
  const ImplicitLine2D bis2 = ImplicitLine2D::FromPointDirection(m + mb / 2.0, Point2D(mb.y, -mb.x));
  const OptionalPoint2D c = IntersectLines2D(bis1, bis2);
  if (!c.found) {
    valid = 0;
    return;
  }
  centre = c.point;
  radius = (a - centre).Length();
  startAngle = (a - centre).PolarAngle();
  // s and beta are counter-clockwise angles in [0, 2 pi) from a to b and from a to m. Example: a
  // at 0, b at 90 degrees, m at 180 degrees gives beta > s, so the sweep is pi/2 - 2 pi = -3 pi/2,
  // running clockwise through m.
  double s = (a - centre).AngleTo(b - centre);
  if (s < 0.0) s += kTwoPi;
  double beta = (a - centre).AngleTo(m - centre);
  if (beta < 0.0) beta += kTwoPi;
  if (beta > s) s -= kTwoPi;
  sweep = s;
  valid = 1;
}

void Arc2D::SetFromCentreAndEnds(const Point2D& a, const Point2D& c, const Point2D& b, bool clockwise) {
  centre = c;
  radius = (a - c).Length();
  startAngle = (a - c).PolarAngle();
  sweep = (a - c).AngleTo(b - c);
  // Example: a at 0 and b at 90 degrees, clockwise: the sweep pi/2 is not negative, so 2 pi is
  // subtracted, giving -3 pi/2.
  if ((sweep < 0.0) != clockwise) sweep += clockwise ? -kTwoPi : kTwoPi;
  valid = 1;
}

Point2D Arc2D::StartPoint() const { return centre + Rotation2D(startAngle).Apply(Point2D(radius, 0.0)); }

Point2D Arc2D::EndPoint() const { return centre + Rotation2D(startAngle + sweep).Apply(Point2D(radius, 0.0)); }

double ArcDivision::PieceAngle(double sweepAngle, double radius) {
  const double phi = std::fabs(sweepAngle);
  if (!(phi > 0.0)) return 0.0;
  // The reset is written to the record itself, so later calls see mode 1 with 36 pieces per
  // circle.
  if (mode == 2 && !(step >= GetGeomTolerance())) *this = ArcDivision();  // NaN too
  if (fine != 0 || mode == 1) {
    const double perCircle = fine != 0 ? 72.0 : static_cast<double>(count);
    // No pieces per circle (count 0 or below) leaves the minimum of three.
    if (!(perCircle > 0.0)) return phi / 3.0;
    double delta = kTwoPi / perCircle;
    // Example: count 36 and phi = 0.1 give k = 1, so delta = 0.1. That is fewer than 3 pieces, so
    // delta becomes 0.1 / 3.
    const double k = std::floor(phi / delta + 0.5);
    // k is 0 when the sweep is under half the nominal angle; the three-piece floor below then sets
    // delta.
    if (k > 0.0) delta = phi / k;
    if (phi / delta < 3.0) delta = phi / 3.0;
    return delta;
  }
  if (mode == 0) return phi / static_cast<double>(count > 3 ? count : 3);
  // Example: a quarter circle of radius 10 with step 1 gives 15.71, which rounds to 16 pieces.
  double pieces = std::floor(phi * std::fabs(radius) / step + 0.5);
  if (!(pieces >= 1.0)) pieces = 1.0;  // also a NaN radius
  // The 1e-12 margin still treats as full a circle whose sweep lost a little to rounding.
  if (phi >= kTwoPi - 1e-12 && pieces < 3.0) pieces = 3.0;
  return phi / pieces;
}

int ArcDivision::PieceCount(double sweepAngle, double radius) {
  const double delta = PieceAngle(sweepAngle, radius);
  if (!(delta > 0.0)) return 0;
  const double n = std::floor(std::fabs(sweepAngle) / delta + 0.5);
  // The count is clamped so a very small piece angle cannot overflow int.
  return n < 2147483647.0 ? static_cast<int>(n) : 2147483647;
}
