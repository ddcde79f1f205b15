/*
 * Tests ModLCS, a local coordinate system built from translate, scale and rotate parts.
 * TransformPoint maps points into the system and InverseTransformPoint maps them back. Cylindrical
 * kinds return arc length, height and radial offset, while the variant kinds act as Cartesian but
 * keep their kind number through a save and load. ModOperationLCS and ModModificationLCS are
 * evaluated by replaying an object's modifications through the fake object and modification
 * classes below. Their results are stored in per-modification caches, and later evaluations reuse
 * them.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "KernelTestSupport.h"
#include "modeller/kernel/ModLCS.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Builds a cylindrical system from an origin, a point giving the reference radius and x direction,
// and a third point.
ModLCS Cylinder(const Point3D& o, const Point3D& xp, const Point3D& pp) {
  ModLCS l;
  l.kind = ModKind::CylindricalLCS;
  l.SetRotation(o, xp, pp);
  return l;
}

TEST(LocalSystems, DefaultIsTheIdentity) {
  ModLCS l;
  const Point3D p(1.5, -2, 7);
  ExpectNear(l.TransformPoint(p), p);
  ExpectNear(l.InverseTransformPoint(p), p);
  EXPECT_EQ(l.GetKind(), ModKind::LCS);
}

TEST(LocalSystems, CylindricalKnownAnswers) {
  ModLCS c = Cylinder(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(0, 1, 0));
  // The reference radius is |xp - o| = 2. The point (0,2,5) lies a quarter turn from x at radius
  // 2, so the first coordinate is the arc (pi/2)·2 = pi, the second is the height 5, and the third
  // is 2 - 2 = 0.
  ExpectNear(c.TransformPoint(Point3D(0, 2, 5)), Point3D(kPi, 5, 0));
  ExpectNear(c.InverseTransformPoint(Point3D(kPi, 5, 0)), Point3D(0, 2, 5));
  // On the axis the angle is 0, and the radial term is 0 - 2 = -2.
  ExpectNear(c.TransformPoint(Point3D(0, 0, 3)), Point3D(0, 3, -2));  // on the axis
  ExpectNear(c.TransformPoint(Point3D(-4, 0, 0)), Point3D(2 * kPi, 0, 2));  // angle +pi, not -pi
  // A negative zero y gives the same +pi as a positive one: the arc is pi·2 and the radial term is
  // 4 - 2 = 2.
  ExpectNear(c.TransformPoint(Point3D(-4, -0.0, 0)), Point3D(2 * kPi, 0, 2));

  ModLCS d = Cylinder(Point3D(1, 1, 1), Point3D(1, 1, 1), Point3D(0, 1, 0));  // radius 0
  // Relative to o the point is (3,4,2), so the radial distance is 5 and the height is 2; a zero
  // radius makes the arc 0.
  ExpectNear(d.TransformPoint(Point3D(4, 5, 3)), Point3D(0, 2, 5));
  const Point3D back = d.InverseTransformPoint(Point3D(0, 2, 0));  // radius taken as 1
  // Relative to o the result is (1,0,2): angle 0 at distance 1, height 2.
  ExpectNear(back, Point3D(2, 1, 3));
}

TEST(LocalSystems, VariantKindsActCartesianAndKeepTheirNumber) {
  for (std::int32_t k : {ModKind::LCSVariant20, ModKind::LCSVariant21}) {
    ModLCS l;
    l.kind = k;
    l.translate.vector = Point3D(1, 2, 3);
    // The variant kinds behave as plain Cartesian systems, so the zero point maps onto the
    // translation.
    ExpectNear(l.TransformPoint(Point3D()), Point3D(1, 2, 3));
    ModLCS back;
    ExpectSaveLoadSave(l, back);
    EXPECT_EQ(back.GetKind(), k);
  }
  ModLCS bad;
  std::vector<ModItem> items = bad.Save();
  // Item 0 holds the kind; 3 is refused with -1.
  items[0] = ModItem(std::int32_t{3});
  EXPECT_EQ(bad.Load(items, 0), -1);  // not a system's kind
}

TEST(LocalSystems, WrongTagStopsTheReadsWhereItStands) {
  ModLCS source;
  source.translate.vector = Point3D(1, 1, 1);
  source.scale.SetFactors(Point3D(2, 2, 2));
  std::vector<ModItem> items = source.Save();
  items[2] = ModItem(std::int32_t{7});  // an int where the factors belong
  ModLCS l;
  l.SetRotation(Point3D(5, 0, 0), Point3D(6, 0, 0), Point3D(5, 1, 0));
  // Load reads up to the bad item and returns its position, 2. The translation is taken, the scale
  // keeps its default factors, and the rotation set just above stays as it was.
  EXPECT_EQ(l.Load(items, 0), 2);
  ExpectNear(l.translate.vector, Point3D(1, 1, 1));
  ExpectNear(l.scale.GetFactors(), Point3D(1, 1, 1));
  ExpectNear(l.rotate.origin, Point3D(5, 0, 0));
  EXPECT_TRUE(l.rotate.frame.IsValid());
}

TEST(LocalSystems, CloneAndCopyByClass) {
  ModBufferedLCS b;
  b.parameter = 0.25;
  b.translate.vector = Point3D(1, 0, 0);
  // Clone(0) keeps the dynamic class and copies the parameter and the translation.
  std::unique_ptr<Mod> c = b.Clone(0);
  auto* cb = dynamic_cast<ModBufferedLCS*>(c.get());
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->parameter, 0.25);
  ExpectNear(cb->translate.vector, Point3D(1, 0, 0));

  ModTranslate t(Point3D(9, 9, 9));
  // Copying into a different class returns 0 and leaves the target's vector unchanged.
  EXPECT_EQ(b.CopyTo(&t, 0), 0);
  ExpectNear(t.vector, Point3D(9, 9, 9));

  ModOperationLCS op(nullptr, 0, 0, 0.5);
  // Cloning an operation system yields a plain ModLCS of kind LCS, not another operation system.
  std::unique_ptr<Mod> oc = op.Clone(0);
  ASSERT_NE(dynamic_cast<ModLCS*>(oc.get()), nullptr);
  EXPECT_EQ(dynamic_cast<ModOperationLCS*>(oc.get()), nullptr);
  EXPECT_EQ(oc->GetKind(), ModKind::LCS);
  ModLCS out;
  EXPECT_EQ(op.Evaluate(out), 0);  // no object
}

// An object with modifications, each turning the edit frame about z by a
// quarter of a turn times the parameter.
class FakeModification : public ModModificationAccess {
 public:
  std::int32_t GetSubOperationCount() override { return static_cast<std::int32_t>(subOperations); }
  // The old count is remembered so that RestoreSubOperations can put it back; the test later
  // checks that it is 2 again.
  void CutSubOperations(std::int32_t n) override {
    saved = subOperations;
    subOperations = n;
  }
  void RestoreSubOperations() override { subOperations = saved; }
  // Runs are counted so the cache test can see whether evaluation ran again. Only the copy's
  // handles are turned; the input is left as is.
  std::unique_ptr<M_ObjEditable> InterpolateBody(M_ObjEditable* e, double x, ModModifiedObject*, std::int32_t,
                                                 std::int32_t) override {
    ++runs;
    ModAxeRotate turn(Point3D(), Point3D(0, 0, 1), x * kPi / 2);
    auto copy = e->CloneForEdit();
    PointCursor c;
    while (Point3D* h = copy->NextHandle(c)) *h = turn.TransformPoint(*h);
    return copy;
  }
  // A negative index selects the modification's own cache, other indices select per-sub-operation
  // entries, and out-of-range indices give null.
  ModLcsCache* GetLcsCache(std::int32_t j) override {
    if (j < 0) return &own;
    return static_cast<std::size_t>(j) < entries.size() ? &entries[static_cast<std::size_t>(j)] : nullptr;
  }

  // Each modification starts with two sub-operations.
  std::size_t subOperations = 2, saved = 0;
  ModLcsCache own;
  std::vector<ModLcsCache> entries = std::vector<ModLcsCache>(2);
  int runs = 0;
};

class FakeObject : public ModModifiedObject {
 public:
  std::int32_t GetModificationCount() override { return static_cast<std::int32_t>(mods.size()); }
  ModModificationAccess* GetModification(std::int32_t i) override {
    return i >= 0 && i < GetModificationCount() ? &mods[static_cast<std::size_t>(i)] : nullptr;
  }
  Mod* GetModificationOperation(std::int32_t, std::int32_t, std::int32_t) override { return nullptr; }
  // The edit frame starts as the origin plus the three unit points, so a turn shows in where UnitX
  // lands.
  std::unique_ptr<M_ObjEditable> NewEditLCS() override {
    return std::make_unique<FakeOutline>(
        std::vector<Point3D>{Point3D(), Point3D::UnitX, Point3D::UnitY, Point3D::UnitZ});
  }
  const std::vector<Point3D>* OutlinePoints(M_ObjEditable* e) override {
    auto* o = dynamic_cast<FakeOutline*>(e);
    return o ? &o->handles : nullptr;
  }
  std::unique_ptr<M_ObjEditable> NewBufferedOutline(double) override { return nullptr; }
  std::vector<FakeModification> mods = std::vector<FakeModification>(2);
};

TEST(LocalSystems, OperationSystemEvaluatesAndCaches) {
  FakeObject object;
  ModModificationLCS last(&object, -1, 0.5);  // modification 1, after its last sub-operation
  EXPECT_EQ(last.modificationIndex, 1);
  EXPECT_EQ(last.operationIndex, 1);
  // Modification 0 turns by pi/2, modification 1 by pi/4 at x = 0.5.
  const double a = kPi / 2 + kPi / 4;
  // Mapping (1,0,0) back out of the system gives the frame's x direction after both turns.
  ExpectNear(last.InverseTransformPoint(Point3D(1, 0, 0)), Point3D(std::cos(a), std::sin(a), 0));
  EXPECT_EQ(object.mods[1].entries[1].size(), 1u);  // cached with its sub-operation entry
  EXPECT_EQ(object.mods[1].subOperations, 2u);      // put back
  ModOperationLCS first(&object, 1, -1, 0.5);
  ModLCS out;
  // Evaluate returns 1 on success. With -1 as the operation index, the result goes into
  // modification 1's own cache.
  EXPECT_EQ(first.Evaluate(out), 1);
  EXPECT_EQ(object.mods[1].own.size(), 1u);
  const int runs = object.mods[0].runs;
  // A parameter 1e-7 away still counts as the cached one.
  ModOperationLCS again(&object, 1, -1, 0.5 + 1e-7);
  EXPECT_EQ(again.Evaluate(out), 1);  // served by the cache
  EXPECT_EQ(object.mods[0].runs, runs);
  ExpectNear(out.InverseTransformPoint(Point3D(1, 0, 0)), Point3D(std::cos(a), std::sin(a), 0));
  // Modification 5 does not exist, so evaluation returns 0.
  ModOperationLCS outside(&object, 5, 0, 0.5);
  EXPECT_EQ(outside.Evaluate(out), 0);
}

}  // namespace
