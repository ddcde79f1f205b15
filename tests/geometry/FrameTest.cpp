/*
 * Checks LocalFrame3D, a right-handed orthonormal frame built from an origin and either two more
 * points or a normal, along with Circumcentre3D and FrameTransform3D, whose axes may be scaled or
 * sheared. Each test builds a frame and then compares its axes, or its ToLocal and ToGlobal
 * mappings, against worked values or against round trips. Two shared helpers do the comparisons:
 * ExpectNear works point by point, and ExpectRightHandedOrthonormal checks a frame's axes.
 * Degenerate input is expected to give an invalid frame that still maps points by subtracting its
 * origin.
 */
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "geometry/FrameTransform3D.h"
#include "geometry/LocalFrame3D.h"

namespace {
constexpr double pi = std::numbers::pi;

// Compares each coordinate with an absolute tolerance. Passing 0 demands exact equality, which the
// degenerate cases rely on.
void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Z is not measured directly: if X and Y are perpendicular unit vectors, then Z equal to X×Y is a
// unit vector too, and the frame is right-handed.
void ExpectRightHandedOrthonormal(const LocalFrame3D& f) {
  EXPECT_NEAR(f.AxisX().Length(), 1.0, 1e-12);
  EXPECT_NEAR(f.AxisY().Length(), 1.0, 1e-12);
  EXPECT_NEAR(f.AxisX().Dot(f.AxisY()), 0.0, 1e-12);
  ExpectNear(f.AxisX().Cross(f.AxisY()), f.AxisZ());
}

TEST(LocalFrame3D, ThreePointFramesAreRightHandedAndRoundTrip) {
  // The fixed seed makes the 40 random triples the same on every run, so any failure can be
  // reproduced.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int i = 0; i < 40; ++i) {
    const Point3D o{u(rng), u(rng), u(rng)}, px{u(rng), u(rng), u(rng)}, pxy{u(rng), u(rng), u(rng)};
    const LocalFrame3D f(o, px, pxy);
    ASSERT_TRUE(f.IsValid());
    ExpectRightHandedOrthonormal(f);
    // px on the positive x axis, pxy in the xy plane on the positive-y side.
    const Point3D lx = f.ToLocal(px), lxy = f.ToLocal(pxy);
    EXPECT_NEAR(lx.y, 0.0, 1e-9);
    EXPECT_NEAR(lx.z, 0.0, 1e-9);
    EXPECT_GT(lx.x, 0.0);
    EXPECT_NEAR(lxy.z, 0.0, 1e-9);
    EXPECT_GT(lxy.y, 0.0);
    const Point3D p{u(rng), u(rng), u(rng)};
    // The looser 1e-11 allows for rounding in a forward and backward mapping of coordinates up to
    // 10 in size.
    ExpectNear(f.ToGlobal(f.ToLocal(p)), p, 1e-11);
  }
  // A point on +x and a point above the x axis in the xy plane give the global axes, so ToLocal
  // leaves (5,6,7) unchanged.
  const LocalFrame3D id(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(1, 1, 0));
  EXPECT_TRUE(id.IsValid());
  ExpectNear(id.ToLocal(Point3D(5, 6, 7)), Point3D(5, 6, 7));
}

TEST(LocalFrame3D, DegenerateInputGivesTranslationFrame) {
  // px equals the origin, so there is no x direction. The invalid frame keeps the global axes:
  // (2,3,4) − (1,1,1) = (1,2,3), exactly.
  const LocalFrame3D f(Point3D(1, 1, 1), Point3D(1, 1, 1), Point3D(3, 0, 0));
  EXPECT_FALSE(f.IsValid());
  ExpectNear(f.ToLocal(Point3D(2, 3, 4)), Point3D(1, 2, 3), 0.0);
  ExpectNear(f.ToGlobal(f.ToLocal(Point3D(2, 3, 4))), Point3D(2, 3, 4), 0.0);
  // Collinear points and NaN coordinates, in both the three-point and the normal form, must also
  // give an invalid frame.
  EXPECT_FALSE(LocalFrame3D(Point3D(), Point3D(1, 0, 0), Point3D(5, 0, 0)).IsValid());
  EXPECT_FALSE(LocalFrame3D(Point3D(), Point3D(NAN, 0, 0), Point3D(0, 1, 0)).IsValid());
  EXPECT_FALSE(LocalFrame3D(Point3D(), Point3D(NAN, 1, 0)).IsValid());
  // A tolerance of 0 still refuses zero lengths instead of dividing by them;
  // an exactly vertical normal stays the valid vertical frame.
  for (const LocalFrame3D& g : {LocalFrame3D(Point3D(1, 2, 3), Point3D(1, 2, 3), Point3D(4, 0, 0), 0.0),
                                LocalFrame3D(Point3D(), Point3D(1, 1, 0), Point3D(2, 2, 0), 0.0)}) {
    EXPECT_FALSE(g.IsValid());
    ExpectNear(g.AxisX(), Point3D(1, 0, 0), 0.0);
    ExpectNear(g.AxisZ(), Point3D(0, 0, 1), 0.0);
  }
  // With Z = (0,0,−1) and X left at (1,0,0), Y = Z×X = (0,−1,0).
  const LocalFrame3D up(Point3D(), Point3D(0, 0, -2), 0.0);
  EXPECT_TRUE(up.IsValid());
  ExpectNear(up.AxisY(), Point3D(0, -1, 0), 0.0);
  ExpectNear(up.AxisZ(), Point3D(0, 0, -1), 0.0);
}

TEST(LocalFrame3D, FramesFromNormals) {
  struct Case { Point3D n, x, y, z; };
  // Each case lists a normal and the X, Y, Z it should give. For a normal along +x, X = (0,1,0)
  // and Y = Z×X = (0,0,1). A zero normal gives the global axes and still counts as valid.
  const Case cases[] = {
      {{0, 0, -5}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{1e-11, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // vertical within the tolerance
  };
  for (const Case& c : cases) {
    const LocalFrame3D f(Point3D(), c.n);
    EXPECT_TRUE(f.IsValid());
    ExpectNear(f.AxisX(), c.x);
    ExpectNear(f.AxisY(), c.y);
    ExpectNear(f.AxisZ(), c.z);
  }
  const Point3D n(1, -2, 3);
  const LocalFrame3D f(Point3D(1, 2, 3), n);
  ExpectRightHandedOrthonormal(f);
  ExpectNear(f.AxisZ(), n.Normalized());
  // For a normal that is not vertical, X is horizontal: its z component is exactly zero.
  EXPECT_EQ(f.AxisX().z, 0.0);
}

TEST(LocalFrame3D, RotationsTurnAboutTheOriginParallelToGlobalAxes) {
  LocalFrame3D f(Point3D(1, 0, 0), Point3D(0, 0, 1));
  const LocalFrame3D before = f;
  // The test expects this call, with axis argument 3, to leave the frame equal to its copy.
  f.Rotate(pi / 2, 3);
  EXPECT_TRUE(f == before);
  // The axes turn a quarter about a line parallel to global z, while the origin stays at (1,0,0).
  f.RotateAboutZ(RotationAboutZ(pi / 2));
  ExpectNear(f.AxisX(), Point3D(0, 1, 0));
  ExpectNear(f.AxisY(), Point3D(-1, 0, 0));
  ExpectNear(f.AxisZ(), Point3D(0, 0, 1));
  ExpectNear(f.Origin(), Point3D(1, 0, 0));
  LocalFrame3D g(Point3D(0, 0, 0), Point3D(0, 0, 1));
  // A third of a turn about (1,1,1) cycles x→y→z→x.
  g.RotateAboutAxis(2 * pi / 3, Point3D(1, 1, 1));
  ExpectNear(g.AxisX(), Point3D(0, 1, 0));
  ExpectNear(g.AxisY(), Point3D(0, 0, 1));
  ExpectNear(g.AxisZ(), Point3D(1, 0, 0));
}

TEST(LocalFrame3D, EqualityWithinTheLeftTolerance) {
  // The last argument, 0.25, is the tolerance: origins 0.25 apart compare equal, and origins 0.5
  // apart do not.
  EXPECT_TRUE(LocalFrame3D(Point3D(), Point3D(0, 0, 1), 0.25) ==
              LocalFrame3D(Point3D(0.25, 0, 0), Point3D(0, 0, 1), 0.25));
  EXPECT_FALSE(LocalFrame3D(Point3D(), Point3D(0, 0, 1), 0.25) ==
               LocalFrame3D(Point3D(0.5, 0, 0), Point3D(0, 0, 1), 0.25));
}

TEST(LocalFrame3D, PlacementAndMappingRoundTrip) {
  const LocalFrame3D f(Point3D(1, 2, 3), Point3D(2, 4, 1), Point3D(-1, 0, 5));
  FramePlacement3D pl;
  // GetPlacement fills pl, and FromPlacement rebuilds the same axes and origin from it.
  f.GetPlacement(pl);
  const LocalFrame3D g = LocalFrame3D::FromPlacement(pl);
  EXPECT_TRUE(g.IsValid());
  ExpectNear(g.AxisX(), f.AxisX());
  ExpectNear(g.AxisY(), f.AxisY());
  ExpectNear(g.Origin(), f.Origin());
  // Expressing f in another frame and back gives f.
  const LocalFrame3D t(Point3D(-3, 1, 0), Point3D(1, 1, 1));
  LocalFrame3D h = f;
  h.MapToLocalOf(t);
  h.MapToGlobalOf(t);
  ExpectNear(h.AxisX(), f.AxisX());
  ExpectNear(h.AxisZ(), f.AxisZ());
  ExpectNear(h.Origin(), f.Origin());
}

TEST(Circumcentre3D, IsEquidistantFromTheThreePoints) {
  // The circumcentre of a right triangle is the midpoint of its hypotenuse: for (2,0,0) and
  // (0,2,0) that is (1,1,0).
  ExpectNear(Circumcentre3D(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(0, 2, 0), 0.0), Point3D(1, 1, 0));
  const Point3D a(1, 2, 3), b(4, -1, 2), c(0, 5, -2);
  const Point3D m = Circumcentre3D(a, b, c, 0.0);
  EXPECT_NEAR(m.Distance(a), m.Distance(b), 1e-10);
  EXPECT_NEAR(m.Distance(a), m.Distance(c), 1e-10);
  // A zero dot product with the triangle's normal keeps m in the plane of a, b and c.
  EXPECT_NEAR((m - a).Dot((b - a).Cross(c - a)), 0.0, 1e-9);  // in the plane
  // Here c = a + 2(b − a) is collinear with a and b, and the result is expected to be exactly a.
  ExpectNear(Circumcentre3D(a, b, a + 2.0 * (b - a), 0.0), a, 0.0);  // collinear
}

TEST(FrameTransform3D, GeneralAxesInvertExactly) {
  // The axes have lengths 2, 3 and 4, so o + (2,3,4) maps to (2/2, 3/3, 4/4) = (1,1,1).
  Point3D x(2, 0, 0), y(0, 3, 0), z(0, 0, 4);
  const Point3D o(1, 1, 1);
  FrameTransform3D f;
  f.SetFromAxes(o, x, y, z, false);
  ASSERT_TRUE(f.IsValid());
  ExpectNear(f.ToLocal(Point3D(2, 3, 4) + o), Point3D(1, 1, 1));
  // With true, the axis vectors are normalized in place through their references: x becomes
  // (1,0,0).
  f.SetFromAxes(o, x, y, z, true);
  ExpectNear(x, Point3D(1, 0, 0));
  ExpectNear(z, Point3D(0, 0, 1));
  // Sheared axes.
  const FrameTransform3D s(o, Point3D(1, 0.5, 0), Point3D(0.2, 1, 0.3), Point3D(0, 0.1, 2), false);
  const Point3D p(-2, 5, 0.7);
  ExpectNear(s.ToGlobal(s.ToLocal(p)), p);
  ExpectNear(s.ToLocal(s.ToGlobal(p)), p);
}

TEST(FrameTransform3D, SingularAxesGiveTranslationOnly) {
  // z = (1,1,0) lies in the plane of x and y, so the axes are singular. ToLocal then only
  // subtracts the origin: (2,2,2) − (1,2,3) = (1,0,−1).
  const FrameTransform3D f(Point3D(1, 2, 3), Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(1, 1, 0), true);
  EXPECT_FALSE(f.IsValid());
  ExpectNear(f.ToLocal(Point3D(2, 2, 2)), Point3D(1, 0, -1), 0.0);
  ExpectNear(f.ToGlobal(Point3D(0, 0, 0)), Point3D(1, 2, 3), 0.0);
  FrameTransform3D g;
  // SetTolerance returns the tolerance now in effect, and a negative request gives 1e-10.
  EXPECT_EQ(g.SetTolerance(-1), 1e-10);
  EXPECT_EQ(g.SetTolerance(0.5), 0.5);
  // (0.4,0,0) is parallel to (1,0,0), so the two axes span no plane and the transform stays
  // invalid.
  g.SetFromTwoAxes(Point3D(), Point3D(1, 0, 0), Point3D(0.4, 0, 0), true);
  EXPECT_FALSE(g.IsValid());
}
}  // namespace
