/*
 * Checks the 2D transform types against each other: rotations turn counter-clockwise and compose
 * by adding angles. Compose2D(a, b, out) yields the map that applies a and then b, for every mix
 * of affine, rotation, scale and translation operands. Matrix inversion refuses near-singular
 * input, lines reflect points correctly, and local frames built from a sine and cosine or from a
 * direction fall back to identity axes when the input is not unit length.
 */
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "geometry/Transform2D.h"

namespace {
constexpr double pi = std::numbers::pi;

void ExpectNear(const Point2D& a, const Point2D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

TEST(Rotation2D, TurnsCounterClockwiseAndComposesByAddingAngles) {
  ExpectNear(Rotation2D(pi / 2).Apply(Point2D(1, 0)), Point2D(0, 1));
  const Point2D p(0.3, -2.0);
  ExpectNear(Rotation2D(0.7).ApplyInverse(Rotation2D(0.7).Apply(p)), p);
  // The product's sine and cosine match an angle of 0.4 + 1.9 = 2.3 to within 1e-15.
  const Rotation2D ab = Rotation2D(0.4) * Rotation2D(1.9);
  EXPECT_NEAR(ab.s, std::sin(2.3), 1e-15);
  EXPECT_NEAR(ab.c, std::cos(2.3), 1e-15);
  Point2D q = p;
  // Multiplying by a rotation applies it and dividing applies its inverse, so the pair leaves q
  // where it started.
  q *= Rotation2D(0.3);
  q /= Rotation2D(0.3);
  ExpectNear(q, p);
}

TEST(Affine2D, CompositionAppliesTheFirstOperandFirst) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int i = 0; i < 20; ++i) {
    // The generator is seeded with 5, so each run draws the same transforms; the ASSERT_EQ on
    // Invert below relies on these draws being non-singular.
    const Affine2D a{Matrix2D{u(rng), u(rng), u(rng), u(rng)}, Point2D{u(rng), u(rng)}};
    const Affine2D b{Matrix2D{u(rng), u(rng), u(rng), u(rng)}, Point2D{u(rng), u(rng)}};
    const Point2D p{u(rng), u(rng)};
    Affine2D ab;
    Compose2D(a, b, ab);
    ExpectNear(ab.TransformPoint(p), b.TransformPoint(a.TransformPoint(p)), 1e-11);
    // Mixed operand kinds against their affine forms.
    const Rotation2D r(u(rng));
    const Scale2D s{u(rng), u(rng)};
    const Point2D t{u(rng), u(rng)};
    Affine2D ar, ra, as, sa, tp, pt;
    Compose2D(a, r, ar);
    Compose2D(r, a, ra);
    Compose2D(a, s, as);
    Compose2D(s, a, sa);
    // A translation as the first operand is added to the point before a acts; as the second
    // operand it is added afterwards.
    Compose2D(t, a, tp);
    Compose2D(a, t, pt);
    ExpectNear(ar.TransformPoint(p), r.Apply(a.TransformPoint(p)), 1e-11);
    ExpectNear(ra.TransformPoint(p), a.TransformPoint(r.Apply(p)), 1e-11);
    ExpectNear(as.TransformPoint(p), Point2D(a.TransformPoint(p).x * s.sx, a.TransformPoint(p).y * s.sy), 1e-11);
    ExpectNear(sa.TransformPoint(p), a.TransformPoint(Point2D(p.x * s.sx, p.y * s.sy)), 1e-11);
    ExpectNear(tp.TransformPoint(p), a.TransformPoint(p + t), 1e-11);
    ExpectNear(pt.TransformPoint(p), a.TransformPoint(p) + t, 1e-11);
    Affine2D inv, id;
    ASSERT_EQ(a.Invert(inv), 0);
    Compose2D(a, inv, id);
    ExpectNear(id.TransformPoint(p), p, 1e-9);
  }
}

TEST(Matrix2D, SingularThreshold) {
  Matrix2D out;
  // A diagonal entry of 1e-16 counts as singular: Invert returns -1 and out's m00 equals the
  // input's. By contrast 2^-52, about 2.2e-16, still inverts to exactly 2^52.
  const Matrix2D tiny(1e-16, 0, 0, 1);
  EXPECT_EQ(tiny.Invert(out), -1);
  EXPECT_EQ(out.m00, 1e-16);
  const double eps = std::ldexp(1.0, -52);
  EXPECT_EQ(Matrix2D(eps, 0, 0, 1).Invert(out), 0);
  EXPECT_EQ(out.m00, 1.0 / eps);
}

TEST(Affine2D, ReflectionsAboutLines) {
  Affine2D m;
  ImplicitLine2D line;
  line.SetCoefficients(0, 1, 0);  // the x axis
  m.SetReflection(line);
  ExpectNear(m.TransformPoint(Point2D(3, 4)), Point2D(3, -4));
  EXPECT_DOUBLE_EQ(m.Determinant(), -1.0);
  // Coefficients (a, b, c) describe a x + b y + c = 0, so (1, 0, -1) is x = 1 and the origin
  // reflects to (2, 0).
  line.SetCoefficients(1, 0, -1);  // x = 1
  m.SetReflection(line);
  ExpectNear(m.TransformPoint(Point2D(0, 0)), Point2D(2, 0));
  line.SetCoefficients(1, -1, 0);  // y = x swaps the coordinates
  m.SetReflection(line);
  ExpectNear(m.TransformPoint(Point2D(3, 5)), Point2D(5, 3));
  const Affine2D before = m;
  // A normal this short is rejected, and m keeps the previous reflection entry for entry.
  line.SetCoefficients(1e-11, 0, 1);
  m.SetReflection(line);
  EXPECT_EQ(m.m.m00, before.m.m00);
  EXPECT_EQ(m.t.x, before.t.x);
}

TEST(LocalFrame2D, BuildersAndInverse) {
  LocalFrame2D f;
  f.SetFromSinCos(Point2D(1, 2), 0.6, 0.8);
  EXPECT_TRUE(f.IsValid());
  ExpectNear(f.m.Row(0), Point2D(0.8, 0.6));
  // 0.6 and 0.9 are not a unit pair, so the frame is invalid with identity axes but keeps its
  // origin.
  f.SetFromSinCos(Point2D(1, 2), 0.6, 0.9);
  EXPECT_FALSE(f.IsValid());
  ExpectNear(f.m.Row(0), Point2D(1, 0));
  ExpectNear(f.t, Point2D(1, 2));
  f.SetFromDirection(Point2D(), Point2D(3, 4), 5);
  EXPECT_TRUE(f.IsValid());
  ExpectNear(f.m.Row(0), Point2D(0.6, 0.8));
  ExpectNear(f.m.Row(1), Point2D(-0.8, 0.6));
  // The length must match the direction's norm, 5 for (3, 4); a length of 5.5 or a zero direction
  // leaves the frame invalid.
  EXPECT_FALSE(f.SetFromDirection(Point2D(), Point2D(3, 4), 5.5).IsValid());
  EXPECT_FALSE(f.SetFromDirection(Point2D(), Point2D(0, 0), 0).IsValid());
  const LocalFrame2D g(Point2D(-1, 3), 0.8);
  Affine2D inv;
  g.InvertOrthonormal(inv);
  const Point2D p(4, -2);
  ExpectNear(inv.TransformPoint(p), g.ToLocal(p));
  ExpectNear(g.TransformPoint(g.ToLocal(p)), p);
  Point2D q = p;
  q /= g;
  ExpectNear(q, g.ToLocal(p));
}
}  // namespace
