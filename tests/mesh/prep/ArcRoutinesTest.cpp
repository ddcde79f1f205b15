#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/Affine3D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/Matrix3D.h"
#include "mesh/prep/ArcRoutines.h"
#include "modeller/kernel/ModContourNode.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A rigid map into a tilted plane, so that no answer rests on the xy plane.
Affine3D Tilt() {
  Affine3D m;
  Matrix3D::SetAxisAngleRotation({1, -2, 0.5}, std::sin(0.7), std::cos(0.7), m.m);
  m.t = {3, -1, 2};
  return m;
}

TEST(ArcRoutines, ArcLengthAndPointsOnTheArc) {
  const Affine3D m = Tilt();
  const auto at = [&](double angle, double r = 2.0, double z = 0.0) {
    return m.TransformPoint({r * std::cos(angle), r * std::sin(angle), z});
  };
  // Three quarters of a circle of radius 2, counter-clockwise from 0 to 3 pi / 2.
  const Point3D S = at(0), E = at(1.5 * kPi), T = at(kPi);
  EXPECT_NEAR(ArcLength3D(S, E, T, false), 3.0 * kPi, 1e-12);
  EXPECT_NEAR(ArcLength3D(S, E, T, true), 4.0 * kPi, 1e-12);
  EXPECT_EQ(ArcLength3D(S, S, T, false), 0.0);
  EXPECT_EQ(ArcLength3D({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, false), 0.0);

  const Point3D c = m.TransformPoint({0, 0, 0});
  EXPECT_TRUE(PointOnArc3D(S, E, T, c, at(0.3)));
  EXPECT_TRUE(PointOnArc3D(S, E, T, c, E));
  EXPECT_FALSE(PointOnArc3D(S, E, T, c, at(1.75 * kPi)));      // the circle's other part
  EXPECT_FALSE(PointOnArc3D(S, E, T, c, at(0.3, 2.1)));        // off the circle
  EXPECT_FALSE(PointOnArc3D(S, E, T, c, at(0.3, 2.0, 0.01)));  // off the plane
  EXPECT_FALSE(PointOnArc3D({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, c, {1, 0, 0}));
  // 50 tol off the plane, and 50 tol off the circle: on the arc for the loose
  // test only.
  const double tol = GetGeomTolerance();
  for (const Point3D& p : {at(0.3, 2.0, 50.0 * tol), at(0.3, 2.0 + 50.0 * tol)}) {
    EXPECT_TRUE(PointOnArc3D(S, E, T, c, p));
    EXPECT_FALSE(PointOnArcStrict(S, E, T, p));
  }
  EXPECT_TRUE(PointOnArcStrict(S, E, T, at(0.3)));
}

TEST(ArcRoutines, NodesReachTheCircleByTheirGuide) {
  // The arc of radius 2 about (1, 1, 0) from angle 0 to pi through pi / 2.
  const Point3D C(1, 1, 0), S(3, 1, 0), E(-1, 1, 0), T(1, 3, 0);
  const Point3D P(2, 2.5, 0);
  ModContourNode node;
  // Radially, whatever the node's own position.
  Point3D q = ProjectNodeOntoArc(node, S, E, T, C, P);
  EXPECT_NEAR(q.Distance(C), 2.0, 1e-12);
  EXPECT_NEAR((q - C).Cross(P - C).Length(), 0.0, 1e-12);
  // A point on the line from the centre through S lands on S.
  q = ProjectNodeOntoArc(node, S, E, T, C, {5, 1, 0});
  EXPECT_NEAR(q.Distance(S), 0.0, 1e-12);
  EXPECT_EQ(ProjectNodeOntoArc(node, S, E, T, C, C).x, C.x);  // the centre has no direction

  // A vertical guide line x = 2 meets the circle at (2, 1 +- sqrt 3); the
  // contact nearer to P is taken.
  node.flag = 1;
  node.position = {2, 0, 0};
  node.auxPoint1 = {2, 5, 0};
  q = ProjectNodeOntoArc(node, S, E, T, C, P);
  EXPECT_NEAR(q.x, 2.0, 1e-12);
  EXPECT_NEAR(q.y, 1.0 + std::sqrt(3.0), 1e-12);
  // A guide line that misses the circle falls back to the radial projection.
  node.position = {4, 0, 0};
  node.auxPoint1 = {4, 5, 0};
  q = ProjectNodeOntoArc(node, S, E, T, C, P);
  EXPECT_NEAR((q - C).Cross(P - C).Length(), 0.0, 1e-12);
  EXPECT_NEAR(q.Distance(C), 2.0, 1e-12);
  // A guide arc: the circle of radius 2 about (3, 1) meets ours at (2, 1 +- sqrt 3).
  node.flag = 2;
  node.position = {5, 1, 0};
  node.auxPoint1 = {1, 1, 0};
  node.auxPoint2 = {3, 3, 0};
  q = ProjectNodeOntoArc(node, S, E, T, C, P);
  EXPECT_NEAR(q.x, 2.0, 1e-12);
  EXPECT_NEAR(q.y, 1.0 + std::sqrt(3.0), 1e-12);
  // A guide out of the arc's plane, and an unknown kind.
  node.auxPoint2 = {3, 3, 1};
  EXPECT_NEAR(ProjectNodeOntoArc(node, S, E, T, C, P).Distance(C), 2.0, 1e-12);
  node.flag = 7;
  EXPECT_EQ(ProjectNodeOntoArc(node, S, E, T, C, P).y, P.y);
}

TEST(ArcRoutines, SharedCirclesTangentsAndSpans) {
  const Affine3D m = Tilt();
  const auto at = [&](double a, double r = 2.0, double z = 0.0) {
    return m.TransformPoint({r * std::cos(a), r * std::sin(a), z});
  };
  const double tol = GetGeomTolerance();
  EXPECT_TRUE(ArcsShareCircle(at(0.1), at(0.9), at(0.5), at(2.0), at(4.0), at(3.0)));
  EXPECT_TRUE(ArcsShareCircle(at(0.1), at(0.9), at(0.5, 2.0 + 50 * tol), at(2.0), at(4.0), at(3.0)));
  EXPECT_FALSE(ArcsShareCircle(at(0.1), at(0.9), at(0.5, 2.01), at(2.0), at(4.0), at(3.0)));
  EXPECT_FALSE(ArcsShareCircle(at(0.1), at(0.9), at(0.5), at(2.0), at(4.0), at(3.0, 2.0, 0.01)));

  // The tangent is perpendicular to the radius and of unit length; three
  // collinear points have none.
  Point3D t(9, 9, 9);
  ASSERT_EQ(ArcTangentAtPoint(at(0), at(1), at(2), at(0.7), t), 1);
  EXPECT_NEAR(t.Length(), 1.0, 1e-12);
  EXPECT_NEAR(t.Dot(at(0.7) - m.TransformPoint({0, 0, 0})), 0.0, 1e-12);
  EXPECT_EQ(ArcTangentAtPoint({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, t), 0);
  EXPECT_NEAR(t.Length(), 1.0, 1e-12);

  // Spans in a closed list of four nodes.
  std::vector<ModContourNode> nodes;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0)})
    nodes.emplace_back(p);
  std::int32_t end = -1;
  EXPECT_TRUE(FindNodeSpan({0, 0, 0}, {1, 1, 0}, nodes, 0, end));
  EXPECT_EQ(end, 2);
  EXPECT_TRUE(FindNodeSpan({0, 1, 0}, {0, 0, 0}, nodes, 3, end));
  EXPECT_EQ(end, 4);  // the last piece of the ring ends at node 0, named by the count
  end = -1;
  EXPECT_FALSE(FindNodeSpan({0.5, 0, 0}, {1, 1, 0}, nodes, 0, end));  // start off P
  EXPECT_FALSE(FindNodeSpan({0, 0, 0}, {5, 5, 0}, nodes, 0, end));    // Q nowhere
  EXPECT_FALSE(FindNodeSpan({0, 0, 0}, {1, 1, 0}, nodes, 4, end));    // start past the list
  EXPECT_EQ(end, -1);
}

TEST(ArcRoutines, MiddleOfAPieceKeepsTheArcsSide) {
  // Three quarters of the unit circle, counter-clockwise from (1, 0) to (0, -1).
  const Point3D S(1, 0, 0), E(0, -1, 0), T(-1, 0, 0);
  // The piece from S to (-1/sqrt2, -1/sqrt2) sweeps 225 degrees; its middle
  // lies at 112.5 degrees, not on the short way round.
  const double a = 1.25 * kPi;
  const Point3D m = ArcMidpointBetween(S, E, T, S, {std::cos(a), std::sin(a), 0});
  EXPECT_NEAR(m.x, std::cos(0.625 * kPi), 1e-12);
  EXPECT_NEAR(m.y, std::sin(0.625 * kPi), 1e-12);
  // The same arc run clockwise: from E back to S through T.
  const Point3D m2 = ArcMidpointBetween(E, S, T, E, {std::cos(a), std::sin(a), 0});
  EXPECT_NEAR(m2.x, std::cos(1.375 * kPi), 1e-12);
  EXPECT_NEAR(m2.y, std::sin(1.375 * kPi), 1e-12);
}

}  // namespace
