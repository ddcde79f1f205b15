/*
 * Tests the geometric operations: translation, scaling about a centre, three-point and axis
 * rotations, and Cartesian and cylindrical local coordinate systems. The tests check forward and
 * inverse transforms on random points, fixed known answers, the shape-keeping tests, refusal of
 * zero or NaN scale factors, save-load-save round trips, refusal of truncated item streams,
 * loading of an older format version, and copying between classes. SampleOperations builds a fresh
 * set of six operations for each test, so no test sees another test's changes. The one test that
 * changes the format version does so through a scope.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <random>

#include "KernelTestSupport.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModOperation.h"
#include "modeller/kernel/ModellerState.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Each kind appears once. The scale has a negative factor and a centre away from the origin, and
// the LCS combines a shift, a scale and a rotation.
std::vector<std::unique_ptr<ModOperation>> SampleOperations() {
  std::vector<std::unique_ptr<ModOperation>> ops;
  ops.push_back(std::make_unique<ModTranslate>(Point3D(1, -2, 3)));
  ops.push_back(std::make_unique<ModScale>(Point3D(2, -0.5, 3), Point3D(1, 1, 1)));
  auto rotate = std::make_unique<ModRotate>();
  rotate->SetFromPoints(Point3D(1, 1, 0), Point3D(1, 2, 0.5), Point3D(0, 1, 2));
  ops.push_back(std::move(rotate));
  ops.push_back(std::make_unique<ModAxeRotate>(Point3D(1, 0, 0), Point3D(2, 1, 3), 0.7));
  auto lcs = std::make_unique<ModLCS>();
  lcs->translate.vector = Point3D(3, 0, -1);
  lcs->scale.SetFactors(Point3D(2, 2, 0.5));
  lcs->SetRotation(Point3D(0, 1, 0), Point3D(1, 2, 0), Point3D(-1, 2, 1));
  ops.push_back(std::move(lcs));
  auto cyl = std::make_unique<ModLCS>();
  cyl->kind = ModKind::CylindricalLCS;
  cyl->SetRotation(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(0, 1, 0));
  ops.push_back(std::move(cyl));
  return ops;
}

TEST(Operations, ForwardThenInverseIsTheIdentity) {
  std::mt19937 rng(TestSeed(18));
  std::uniform_real_distribution<double> coord(-10, 10);
  for (auto& op : SampleOperations()) {
    for (int n = 0; n < 50; ++n) {
      Point3D p{coord(rng), coord(rng), coord(rng)};
      // Only the local-to-global-to-local direction is checked here. The angle stays inside (-pi,
      // pi) through the 0.999 factor, and the third coordinate is kept non-negative.
      if (op->GetKind() == ModKind::CylindricalLCS) {
        // Local cylindrical coordinates with the angle in (-pi, pi].
        const Point3D local{2 * (coord(rng) / 10) * kPi * 0.999, coord(rng), std::fabs(coord(rng))};
        ExpectNear(op->TransformPoint(op->InverseTransformPoint(local)), local, 1e-9);
        continue;
      }
      ExpectNear(op->InverseTransformPoint(op->TransformPoint(p)), p, 1e-9);
      ExpectNear(op->TransformPoint(op->InverseTransformPoint(p)), p, 1e-9);
    }
  }
}

TEST(Operations, KnownAnswers) {
  // Scaling (2, 1, 0) by 2 about (1, 0, 0) gives (1 + 2·1, 2·1, 0) = (3, 2, 0).
  ModScale scale(Point3D(2, 2, 2), Point3D(1, 0, 0));
  ExpectNear(scale.TransformPoint(Point3D(2, 1, 0)), Point3D(3, 2, 0));
  ExpectNear(scale.InverseTransformPoint(Point3D(3, 2, 0)), Point3D(2, 1, 0));

  ModRotate rotate;
  // Three usable points return 1, and (1, 3, 0) maps to (2, 0, 0). Collinear points return 0 and
  // leave only a shift by (-1, -1, 0).
  EXPECT_EQ(rotate.SetFromPoints(Point3D(1, 1, 0), Point3D(1, 2, 0), Point3D(0, 1, 0)), 1);
  ExpectNear(rotate.TransformPoint(Point3D(1, 3, 0)), Point3D(2, 0, 0));
  EXPECT_EQ(rotate.SetFromPoints(Point3D(1, 1, 0), Point3D(2, 2, 0), Point3D(3, 3, 0)), 0);
  ExpectNear(rotate.TransformPoint(Point3D(2, 1, 0)), Point3D(1, 0, 0));  // a shift only

  // A quarter turn about z carries (1, 0, 5) to (0, 1, 5); the inverse turns the other way, so z
  // is unchanged.
  ModAxeRotate axis(Point3D(0, 0, 0), Point3D(0, 0, 1), kPi / 2);
  ExpectNear(axis.TransformPoint(Point3D(1, 0, 5)), Point3D(0, 1, 5));
  ExpectNear(axis.InverseTransformPoint(Point3D(1, 0, 5)), Point3D(0, -1, 5));

  ModTranslate t(Point3D(2, 0, 0));
  // In direction 0, half the vector is added: (1, 1, 1) + (1, 0, 0) = (2, 1, 1). Direction 1
  // subtracts it, and direction 2 gives the origin.
  ExpectNear(t.PointAtParameter(Point3D(1, 1, 1), 0.5, nullptr, 0, 0, 0), Point3D(2, 1, 1));
  ExpectNear(t.PointAtParameter(Point3D(1, 1, 1), 0.5, nullptr, 0, 0, 1), Point3D(0, 1, 1));
  ExpectNear(t.PointAtParameter(Point3D(1, 1, 1), 0.5, nullptr, 0, 0, 2), Point3D(0, 0, 0));
}

TEST(Operations, AxisRotationKeepsTheDistanceToTheAxis) {
  std::mt19937 rng(TestSeed(19));
  std::uniform_real_distribution<double> coord(-5, 5);
  for (int n = 0; n < 30; ++n) {
    const Point3D s{coord(rng), coord(rng), coord(rng)}, e{coord(rng), coord(rng), coord(rng)};
    const double a = coord(rng);
    ModAxeRotate forward(s, e, a), back(s, e, -a);
    const Point3D p{coord(rng), coord(rng), coord(rng)};
    const Point3D q = forward.TransformPoint(p);
    ExpectNear(back.TransformPoint(q), p, 1e-9);
    const Point3D u = (e - s).Normalized();
    // The distance to the axis is the cross product of the offset with the unit axis direction.
    const auto axisDistance = [&](const Point3D& x) { return (x - s).Cross(u).Length(); };
    EXPECT_NEAR(axisDistance(q), axisDistance(p), 1e-9);
  }
}

TEST(Operations, ShapeTests) {
  // A factor off by 0.0005 still counts as keeping shape, but one off by 0.002 does not. Negative
  // factors (-1, -1) fail the plane test.
  const double near = 1 + 0.0005, far = 1 + 0.002;
  EXPECT_TRUE(ModScale(Point3D(1, near, 1), Point3D()).KeepsShapeInPlane());
  EXPECT_TRUE(ModScale(Point3D(1, near, 1), Point3D()).KeepsShapeInSpace());
  EXPECT_FALSE(ModScale(Point3D(1, far, 1), Point3D()).KeepsShapeInPlane());
  EXPECT_FALSE(ModScale(Point3D(1, far, 1), Point3D()).KeepsShapeInSpace());
  EXPECT_FALSE(ModScale(Point3D(-1, -1, 1), Point3D()).KeepsShapeInPlane());
  EXPECT_TRUE(ModTranslate().KeepsShapeInSpace());
}

TEST(Operations, ZeroScaleFactorsAreRefused) {
  ModScale s;
  ExpectNear(s.GetFactors(), Point3D(1, 1, 1));
  EXPECT_FALSE(s.SetFactors(Point3D(1, 0, 1)));
  EXPECT_FALSE(s.SetFactors(Point3D(1, std::nan(""), 1)));
  ExpectNear(s.GetFactors(), Point3D(1, 1, 1));
  // The hand-built stream holds the kind, the factors (2, 0, 2) and the centre. The zero factor
  // makes Load return -1 and leaves the factors at their defaults.
  ModItemStream w;
  w.Begin(0);
  w.WriteInt(ModKind::Scale);
  w.WritePoint(Point3D(2, 0, 2));
  w.WritePoint(Point3D());
  EXPECT_EQ(s.Load(w.ToArray(), 0), -1);
  ExpectNear(s.GetFactors(), Point3D(1, 1, 1));

  ModLCS lcs;
  std::vector<ModItem> items = lcs.Save();
  // A zero z scale factor fails the whole LCS load, so its scale keeps its default ones.
  items[2] = ModItem(Point3D(1, 1, 0));  // the scale factors
  EXPECT_EQ(lcs.Load(items, 0), -1);
  ExpectNear(lcs.scale.GetFactors(), Point3D(1, 1, 1));
}

TEST(Operations, SaveLoadSaveIsIdentical) {
  for (auto& op : SampleOperations()) {
    std::unique_ptr<Mod> fresh = op->Clone(0);
    ASSERT_NE(fresh, nullptr);
    // Reset the copy so the load has to restore it.
    if (auto* lcs = dynamic_cast<ModLCS*>(fresh.get())) *lcs = ModLCS();
    ExpectSaveLoadSave(*op, *fresh);
    const Point3D p(0.3, -1.2, 2.5);
    ExpectNear(fresh->TransformPoint(p), op->TransformPoint(p), 1e-12);
  }
  // ModPath saves no items and consumes none on load. Neither ModPath nor ModSkeleton produces a
  // clone.
  ModPath path;
  EXPECT_TRUE(path.Save().empty());
  EXPECT_EQ(path.Load(ModItemSpan(), 0), 0);
  EXPECT_EQ(path.Clone(0), nullptr);
  EXPECT_EQ(ModSkeleton().Clone(0), nullptr);
}

TEST(Operations, TruncatedStreamsAreRefused) {
  for (auto& op : SampleOperations()) {
    const std::vector<ModItem> items = op->Save();
    // Every proper prefix of the saved items must be refused, and the target's saved form must
    // stay exactly as it was before.
    for (std::size_t n = 0; n < items.size(); ++n) {
      std::unique_ptr<Mod> target = op->Clone(0);
      const std::vector<ModItem> before = target->Save();
      EXPECT_EQ(target->Load(ModItemSpan(items.data(), static_cast<std::int32_t>(n)), 0), -1);
      EXPECT_TRUE(SameItems(before, target->Save()));
    }
  }
}

TEST(Operations, AxisRotationFromOldFormatsHasLocalAxis) {
  ModAxeRotate r;
  EXPECT_EQ(r.localAxis, 0);
  ModItemStream w;
  w.Begin(0);
  w.WriteInt(ModKind::AxeRotate);
  w.WritePoint(Point3D());
  w.WritePoint(Point3D(0, 0, 1));
  w.WriteDouble(1.0);
  // Under format version 1, the four items (kind, two points, angle) are all consumed and
  // localAxis becomes 1, while a default-constructed rotation has 0.
  ModFormatVersionScope v1(1);
  EXPECT_EQ(r.Load(w.ToArray(), 0), 4);
  EXPECT_EQ(r.localAxis, 1);
}

TEST(Operations, CopyOnlyIntoTheSameClass) {
  ModScale scale(Point3D(2, 3, 4), Point3D(1, 1, 1));
  ModTranslate translate(Point3D(5, 5, 5));
  // Copying into a different class returns 0 and leaves the target's vector as it was.
  EXPECT_EQ(scale.CopyTo(&translate, 0), 0);
  ExpectNear(translate.vector, Point3D(5, 5, 5));
  ModOperation op;
  std::unique_ptr<Mod> c = op.Clone(0);
  EXPECT_EQ(dynamic_cast<ModOperation*>(c.get()), nullptr);  // a plain Mod
  EXPECT_EQ(op.GetKind(), ModKind::Operation);
}

}  // namespace
