// Modifications: the three sweeps' point maps against hand-computed points,
// their steps and shape tests, bodies at a parameter, and the record.
#include <cmath>
#include <numbers>
#include <random>

#include "ObjectsTestSupport.h"
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/ModObjectOutline.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The last argument of PointAtParameter picks the direction: 0 moves p forward by the parameter
// times the direction, 1 moves it back, and 7 leaves it in place; at 0.5, (5, -1, 2) + (0.5, 1,
// 1.5) = (5.5, 0, 3.5).
TEST(Extrusion, MovesAlongItsDirectionByParameter) {
  ModExtrusion e(Point3D(1, 2, 3));
  const Point3D p(5, -1, 2);
  ExpectNear(e.PointAtParameter(p, 0.0, nullptr, 0, -1, 0), p);
  ExpectNear(e.PointAtParameter(p, 0.5, nullptr, 0, -1, 0), Point3D(5.5, 0, 3.5));
  // Backwards by the full direction: (5, -1, 2) - (1, 2, 3) = (4, -3, -1).
  ExpectNear(e.PointAtParameter(p, 1.0, nullptr, 0, -1, 1), Point3D(4, -3, -1));
  ExpectNear(e.PointAtParameter(p, 1.0, nullptr, 0, -1, 7), p);
  // The forward map moves first, then applies the sub-operations.
  e.AddReference(std::make_unique<ModReference>(std::make_unique<ModScale>(Point3D(2, 2, 2), Point3D())));
  // (5, -1, 2) moved by (1, 2, 3) is (6, 1, 5), and doubling about the origin gives (12, 2, 10);
  // the inverse undoes both steps.
  ExpectNear(e.TransformPoint(p), Point3D(12, 2, 10));
  ExpectNear(e.InverseTransformPoint(e.TransformPoint(p)), p);
}

TEST(Lathe, TurnsOneWayInEveryMap) {
  ModLathe l(Point3D(0, 0, 0), Point3D(0, 0, 1), kPi / 2);
  const Point3D p(1, 0, 0);
  // Right-handed about A -> B, like the kernel's axis rotation.
  ExpectNear(l.TransformPoint(p), Point3D(0, 1, 0));
  ExpectNear(l.PointAtParameter(p, 1.0, nullptr, 0, -1, 0), Point3D(0, 1, 0));
  // The inverse at the full parameter turns the other way: (1, 0, 0) goes to (0, -1, 0).
  ExpectNear(l.PointAtParameter(p, 1.0, nullptr, 0, -1, 1), Point3D(0, -1, 0));
  ExpectNear(l.InverseTransformPoint(Point3D(0, 1, 0)), p);
  const Point3D turned = l.TransformPoint(p);
  // The lathe's full map must agree with a ModAxeRotate built from the same axis and angle.
  ExpectNear(ModAxeRotate(l.axisStart, l.axisEnd, l.angle).TransformPoint(p), turned);

  // An axis parallel to z through (1, 1): half of a half turn at x = 0.5.
  ModLathe off(Point3D(1, 1, 0), Point3D(1, 1, 2), kPi);
  // (3, 1, 5) lies 2 from the axis along +x; a half turn puts it 2 along -x at (-1, 1, 5), and the
  // quarter turn at 0.5 puts it 2 along +y at (1, 3, 5).
  ExpectNear(off.TransformPoint(Point3D(3, 1, 5)), Point3D(-1, 1, 5));
  ExpectNear(off.PointAtParameter(Point3D(3, 1, 5), 0.5, nullptr, 0, -1, 0), Point3D(1, 3, 5));
  // About x, y turns into z.
  ExpectNear(ModLathe(Point3D(), Point3D(2, 0, 0), kPi / 2).TransformPoint(Point3D(0, 1, 0)), Point3D(0, 0, 1));
}

// A point on the axis has radius 0 and stays; an axis whose two ends coincide has no direction,
// and such a lathe leaves every point, on it or off it, unchanged.
TEST(Lathe, PointsOnTheAxisAndDegenerateAxesStay) {
  ModLathe l(Point3D(0, 0, 0), Point3D(0, 0, 1), 1.0);
  ExpectNear(l.PointAtParameter(Point3D(0, 0, 5), 1.0, nullptr, 0, -1, 0), Point3D(0, 0, 5));
  ModLathe none(Point3D(1, 1, 1), Point3D(1, 1, 1), 1.0);
  for (const Point3D& p : {Point3D(3, 4, 5), Point3D(1, 1, 1)}) {
    ExpectNear(none.TransformPoint(p), p);
    ExpectNear(none.PointAtParameter(p, 0.5, nullptr, 0, -1, 0), p);
  }
}

TEST(Lathe, ForwardThenInverseIsTheIdentity) {
  std::mt19937 rng(TestSeed(33));
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  for (int k = 0; k < 50; ++k) {
    ModLathe l{Point3D{u(rng), u(rng), u(rng)}, Point3D{u(rng), u(rng), u(rng)}, u(rng)};
    const Point3D p{u(rng), u(rng), u(rng)};
    ExpectNear(l.InverseTransformPoint(l.TransformPoint(p)), p, 1e-9);
    // Moving forward at 0.3 and then backward at 0.3 must return p, just as the full forward and
    // inverse maps do.
    ExpectNear(l.PointAtParameter(l.PointAtParameter(p, 0.3, nullptr, 0, -1, 0), 0.3, nullptr, 0, -1, 1), p, 1e-9);
    // The distance to the axis is kept.
    const Point3D axis = (l.axisEnd - l.axisStart).Normalized();
    // The distance to the axis is |(q - A) x u| with u the unit axis direction; a turn about the
    // axis must keep it.
    const auto distance = [&](const Point3D& q) { return (q - l.axisStart).Cross(axis).Length(); };
    const Point3D turned = l.TransformPoint(p);
    EXPECT_NEAR(distance(turned), distance(p), 1e-9);
  }
}

TEST(Pyramid, SweepsThroughMitrePlanes) {
  ModPyramid straight;
  straight.path = {Point3D(10, 0, 0)};
  Point3D p(0, 2, 3);
  // Sweep changes p in place; a one-segment path along x carries (0, 2, 3) onto the end plane at x
  // = 10.
  straight.Sweep(p, 1.0);
  ExpectNear(p, Point3D(10, 2, 3));
  straight.scales = {Point3D(2, 3, 1)};
  p = Point3D(0, 2, 3);
  straight.Sweep(p, 1.0);
  // With scales (2, 3, 1) the cross-section coordinates grow: y 2 becomes 4 and z 3 becomes 9.
  ExpectNear(p, Point3D(10, 4, 9));

  // One step in all: below half nothing moves, from half on all of it.
  straight.scales.clear();
  // With a single step the parameter acts as if rounded to whole steps: 0.49 gives no move, 0.5
  // the whole move, and 3.0 no more than 1.0.
  for (const auto& [x, expected] : {std::pair{0.49, Point3D(0, 2, 3)}, std::pair{0.5, Point3D(10, 2, 3)},
                                    std::pair{0.0, Point3D(0, 2, 3)}, std::pair{3.0, Point3D(10, 2, 3)}}) {
    p = Point3D(0, 2, 3);
    straight.Sweep(p, x);
    ExpectNear(p, expected);
  }

  // A right-angle bend: the point meets the 45 degree mitre at the corner,
  // then the square plane at the end.
  ModPyramid bent;
  bent.path = {Point3D(10, 0, 0), Point3D(0, 10, 0)};
  EXPECT_EQ(bent.GetStepCount(), 2);
  p = Point3D(0, 1, 2);
  bent.Sweep(p, 1.0);
  // (0, 1, 2) sits 1 to the left of the path, on the inner side of the left bend, so it meets the
  // mitre at (9, 1, 2) and then rides to the end plane y = 10, keeping x = 9.
  ExpectNear(p, Point3D(9, 10, 2));
  p = Point3D(0, 1, 2);
  bent.Sweep(p, 0.5);
  // 0.5 of two steps stops on the corner's mitre.
  ExpectNear(p, Point3D(9, 1, 2));
}

TEST(Pyramid, StepsFollowTheShortestSegment) {
  ModPyramid py;
  py.stepCount = 2;
  py.path = {Point3D(10, 0, 0), Point3D(5, 0, 0)};
  EXPECT_DOUBLE_EQ(py.GetPathLength(), 15.0);
  EXPECT_DOUBLE_EQ(py.GetShortestSegment(), 5.0);
  EXPECT_DOUBLE_EQ(py.GetLongestSegment(), 10.0);
  // With stepCount 2 per shortest segment of length 5, a segment gets 2 × length / 5 steps: 4 for
  // length 10 and 2 for length 5, 6 in all.
  EXPECT_EQ(py.GetSegmentSteps(0), 4);
  EXPECT_EQ(py.GetSegmentSteps(1), 2);
  EXPECT_EQ(py.GetStepCount(), 6);
  // Three of six steps: three quarters of the first segment.
  Point3D p(0, 2, 3);
  py.Sweep(p, 0.5);
  // Three of six steps stop three quarters along the first segment: 10 × 0.75 = 7.5.
  ExpectNear(p, Point3D(7.5, 2, 3));

  // Zero-length segments: one step each, no division by a zero length, and
  // nothing moves.
  ModPyramid flat;
  flat.stepCount = 5;
  flat.path = {Point3D(), Point3D()};
  EXPECT_EQ(flat.GetSegmentSteps(0), 1);
  // Each zero-length segment still counts one step, so two of them give 2.
  EXPECT_EQ(flat.GetStepCount(), 2);
  p = Point3D(1, 2, 3);
  flat.Sweep(p, 1.0);
  ExpectNear(p, Point3D(1, 2, 3));

  ModPyramid empty;
  // An empty path has no steps and reports 0 for both segment lengths; sweeping it leaves the
  // point alone.
  EXPECT_EQ(empty.GetStepCount(), 0);
  EXPECT_EQ(empty.GetShortestSegment(), 0.0);
  EXPECT_EQ(empty.GetLongestSegment(), 0.0);
  p = Point3D(1, 2, 3);
  empty.Sweep(p, 1.0);
  ExpectNear(p, Point3D(1, 2, 3));
  // A parameter that is not a number moves nothing.
  p = Point3D(0, 2, 3);
  py.Sweep(p, std::nan(""));
  ExpectNear(p, Point3D(0, 2, 3));
}

// Without scales both tests hold; (2, 2, 7) scales the plane evenly but not the third direction,
// and (1, 0.001, 1) distorts the plane too.
TEST(Pyramid, KeepsShapeByItsScales) {
  ModPyramid py;
  EXPECT_TRUE(py.KeepsShapeInPlane());
  EXPECT_TRUE(py.KeepsShapeInSpace());
  py.scales = {Point3D(2, 2, 7)};
  EXPECT_TRUE(py.KeepsShapeInPlane());
  EXPECT_FALSE(py.KeepsShapeInSpace());
  py.scales = {Point3D(1, 0.001, 1)};
  EXPECT_FALSE(py.KeepsShapeInPlane());
  EXPECT_FALSE(py.KeepsShapeInSpace());
}

TEST(Pyramid, PointAtParameterSweepsAboutTheDefinitionsOrigin) {
  // The square's system is centred on its corners: origin (1, 1, 0).
  std::unique_ptr<ModObject> o = MakeSquare(2.0);
  ModPyramid py;
  py.path = {Point3D(10, 0, 0)};
  // With the object given, the sweep works about its system origin (1, 1, 0), so a point on the
  // start plane there lands on the end plane at 1 + 10 = 11.
  ExpectNear(py.PointAtParameter(Point3D(1, 3, 4), 1.0, o.get(), 0, -1, 0), Point3D(11, 3, 4));
  ExpectNear(py.PointAtParameter(Point3D(1, 3, 4), 1.0, o.get(), 0, -1, 1), Point3D(1, 3, 4));
  // TransformPoint sweeps about the global origin.
  ExpectNear(py.TransformPoint(Point3D(1, 3, 4)), Point3D(10, 3, 4));
  ExpectNear(py.InverseTransformPoint(Point3D(1, 3, 4)), Point3D(1, 3, 4));
}

TEST(Modification, InterpolateMovesHandlesByTheModificationThenItsOperations) {
  ModObjectOutline outline({Point3D(1, 0, 0), Point3D(0, 1, 0)}, {});
  ModModification plain;
  // A plain ModModification moves nothing: Interpolate returns a ModObjectOutline copy with the
  // same points.
  std::unique_ptr<M_ObjEditable> same = plain.Interpolate(&outline, 0.5, nullptr, 0, -1, 0);
  ASSERT_NE(dynamic_cast<ModObjectOutline*>(same.get()), nullptr);
  ExpectNear(dynamic_cast<ModObjectOutline*>(same.get())->points[1], outline.points[1]);

  ModExtrusion e(Point3D(0, 0, 4));
  e.AddReference(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(1, 0, 0))));
  auto forward = e.Interpolate(&outline, 0.5, nullptr, 0, -1, 0);
  auto* f = dynamic_cast<ModObjectOutline*>(forward.get());
  ASSERT_NE(f, nullptr);
  // Half of the direction (0, 0, 4) is (0, 0, 2), then the translate adds (1, 0, 0): (1, 0, 0)
  // becomes (1.5, 0, 2).
  ExpectNear(f->points[0], Point3D(1.5, 0, 2));
  ExpectNear(f->points[1], Point3D(0.5, 1, 2));
  // Direction 1 applied to the moved outline undoes both steps.
  auto back = e.Interpolate(f, 0.5, nullptr, 0, -1, 1);
  auto* b = dynamic_cast<ModObjectOutline*>(back.get());
  ASSERT_NE(b, nullptr);
  ExpectNear(b->points[0], outline.points[0]);
  ExpectNear(b->points[1], outline.points[1]);

  // TransformObject applies only the sub-operations.
  auto mapped = e.TransformObject(&outline);
  // (1, 0, 0) + (1, 0, 0) = (2, 0, 0): the direction (0, 0, 4) adds nothing here.
  ExpectNear(dynamic_cast<ModObjectOutline*>(mapped.get())->points[0], Point3D(2, 0, 0));
}

// A DefObjectDataset record as format version 1 writes it.
void WriteVersion1Dataset(ModItemStream& s, const std::string& text1) {
  // The first string is text1, which the loader below must place in datasets[0] or in dataset.
  s.WriteString(text1);
  s.WriteString("");
  for (int k = 0; k < 9; ++k) s.WriteShort(static_cast<std::int16_t>(k));
  for (int k = 0; k < 3; ++k) s.WriteDouble(0.5 * k);
  for (int k = 0; k < 8; ++k) s.WriteShort(0);
  s.WriteDouble(1.0);
  s.WriteDouble(2.0);
}

// Save writes the lathe's whole state, the extra datasets and the sub-operation included, so a
// Load into a default lathe must consume every item and save back the same list.
TEST(Modification, RecordRoundTripsAndReadsOldEntries) {
  ModLathe l(Point3D(1, 2, 3), Point3D(4, 5, 6), 0.75);
  l.stepCount = 12;
  l.flag1 = 1;
  l.flag2 = -2;
  l.dataset.text1 = "lathe";
  DefObjectDataset entry;
  entry.text1 = "first";
  entry.short22 = 1;
  entry.point1 = Point3D(7, 8, 9);
  entry.text6 = "sixth";
  l.datasets = {entry, DefObjectDataset()};
  l.AddReference(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(0, 0, 1))));
  l.lcsCache.push_back(std::make_unique<ModBufferedLCS>());
  const std::vector<ModItem> items = l.Save();
  EXPECT_TRUE(l.lcsCache.empty());  // Save empties the cache
  EXPECT_EQ(items[0].IntValue(), 8);
  EXPECT_EQ(items[1].IntValue(), 17);  // the nested ModModification record
  ModLathe again;
  // Load returns the count of items read.
  ASSERT_EQ(again.Load(items, 0), static_cast<std::int32_t>(items.size()));
  EXPECT_TRUE(SameItems(items, again.Save()));
  EXPECT_EQ(again.datasets[0].text6, "sixth");
  ExpectNear(again.datasets[0].point1, Point3D(7, 8, 9));
  EXPECT_EQ(again.flag2, -2);

  // Version 1: whole dataset records, and one more short for dataset.int1.
  ModItemStream s;
  // The hand-built record starts with the marker 17 and the counts 0 and 1, after which the first
  // dataset record, "old", lands in datasets and the second, "own", in dataset.
  s.Begin(0);
  s.WriteInt(17);
  s.WriteCount(0);
  s.WriteCount(1);
  WriteVersion1Dataset(s, "old");
  WriteVersion1Dataset(s, "own");
  s.WriteShort(3);  // stepCount
  s.WriteShort(0);  // dataset.int1
  const std::vector<ModItem> old = s.ToArray();
  // The Load below runs while v1 is alive and reads the version-1 layout, with the extra short.
  ModFormatVersionScope v1(1);
  ModModification m;
  ASSERT_EQ(m.Load(old, 0), static_cast<std::int32_t>(old.size()));
  ASSERT_EQ(m.datasets.size(), 1u);
  EXPECT_EQ(m.datasets[0].text1, "old");
  EXPECT_EQ(m.datasets[0].int1, 1);
  EXPECT_EQ(m.dataset.text1, "own");
  EXPECT_EQ(m.dataset.int1, 0);
  EXPECT_EQ(m.stepCount, 3);
  EXPECT_EQ(m.flag1, 0);
}

// CopyTo refuses a target of another modification class with 0 and leaves it untouched, while
// Clone(0) gives a ModPyramid whose Save matches the original.
TEST(Modification, CopiesOnlyIntoItsOwnClass) {
  ModPyramid py;
  py.path = {Point3D(1, 2, 3)};
  py.AddReference(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(1, 0, 0))));
  ModExtrusion e;
  EXPECT_EQ(py.CopyTo(&e, 0), 0);
  EXPECT_TRUE(e.references.empty());
  std::unique_ptr<Mod> c = py.Clone(0);
  auto* copy = dynamic_cast<ModPyramid*>(c.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(SameItems(py.Save(), copy->Save()));
  // A second copy appends the references and replaces the path.
  py.CopyTo(copy, 0);
  EXPECT_EQ(copy->references.size(), 2u);
  EXPECT_EQ(copy->path.size(), 1u);
}

TEST(Modification, RefusedRecordsLeaveItUnchanged) {
  ModExtrusion e(Point3D(1, 1, 1));
  e.AddReference(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(1, 0, 0))));
  const std::vector<ModItem> items = e.Save();
  ModExtrusion target(Point3D(9, 9, 9));
  const std::vector<ModItem> before = target.Save();
  // Every prefix of a valid record, the empty one included, is refused with -1, and the target
  // saves exactly as before, so a failing Load changes nothing.
  for (std::size_t n = 0; n < items.size(); ++n) {
    std::vector<ModItem> cut(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(target.Load(cut, 0), -1) << n;
    EXPECT_TRUE(SameItems(before, target.Save())) << n;
  }
  // A reference count that the items cannot hold.
  std::vector<ModItem> damaged = items;
  // A count of a million cannot be met by the few items that follow, so Load answers -1 and the
  // target again stays as it was.
  damaged[2] = ModItem(std::int32_t{1000000});
  EXPECT_EQ(target.Load(damaged, 0), -1);
  EXPECT_TRUE(SameItems(before, target.Save()));
}

}  // namespace
