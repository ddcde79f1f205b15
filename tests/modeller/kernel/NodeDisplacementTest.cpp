#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "modeller/kernel/ModMesh.h"
#include "modeller/kernel/ModObjectServices.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// A modification that moves every handle by x times its shift, recording
// how it was run.
class ShiftModification : public ModModificationAccess {
 public:
  explicit ShiftModification(const Point3D& s) : shift(s) {}
  std::int32_t GetSubOperationCount() override { return 3; }
  void CutSubOperations(std::int32_t n) override { cutTo.push_back(n); }
  void RestoreSubOperations() override { ++restores; }
  std::unique_ptr<M_ObjEditable> InterpolateBody(M_ObjEditable* e, double x, ModModifiedObject*, std::int32_t,
                                                 std::int32_t) override {
    parameters.push_back(x);
    auto copy = e->CloneForEdit();
    PointCursor c;
    while (Point3D* h = copy->NextHandle(c)) *h += x * shift;
    return copy;
  }
  ModLcsCache* GetLcsCache(std::int32_t) override { return nullptr; }

  Point3D shift;
  std::vector<std::int32_t> cutTo;
  std::vector<double> parameters;
  int restores = 0;
};

// An object whose outline is a list of handle points.
class OutlineObject : public ModModifiedObject {
 public:
  explicit OutlineObject(std::vector<Point3D> h) : handles(std::move(h)) {}
  std::int32_t GetModificationCount() override { return static_cast<std::int32_t>(mods.size()); }
  ModModificationAccess* GetModification(std::int32_t i) override {
    return i >= 0 && i < GetModificationCount() ? &mods[static_cast<std::size_t>(i)] : nullptr;
  }
  Mod* GetModificationOperation(std::int32_t, std::int32_t, std::int32_t) override { return nullptr; }
  std::unique_ptr<M_ObjEditable> NewEditLCS() override { return nullptr; }
  const std::vector<Point3D>* OutlinePoints(M_ObjEditable* e) override {
    auto* o = dynamic_cast<FakeOutline*>(e);
    return o ? &o->handles : nullptr;
  }
  std::unique_ptr<M_ObjEditable> NewBufferedOutline(double) override {
    ++outlinesMade;
    return std::make_unique<FakeOutline>(handles);
  }

  std::vector<Point3D> handles;
  std::vector<ShiftModification> mods;
  int outlinesMade = 0;
};

std::vector<Point3D> UnitSquare() { return {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0)}; }

// Sets the displacement settings for a scope.
class DisplacementSettingsScope {
 public:
  DisplacementSettingsScope(std::int32_t weighting, std::int32_t rootDistances) : saved_(ModellerState().settings) {
    ModellerState().settings.displacementWeighting = weighting;
    ModellerState().settings.displacementRootDistances = rootDistances;
  }
  ~DisplacementSettingsScope() { ModellerState().settings = saved_; }

 private:
  ModellerSettings saved_;
};

TEST(NodeDisplacement, HandlesAreNumberedFromOne) {
  ModMesh m;
  EXPECT_TRUE(m.KeepsShapeInPlane());
  m.AddDisplacement(1, Point3D(0, 0, 1));
  m.AddDisplacement(3, Point3D(1, 0, 0));
  m.AddDisplacement(3, Point3D(0, 2, 0));
  m.AddDisplacement(0, Point3D(9, 9, 9));  // names no handle
  m.AddDisplacement(5, Point3D(9, 9, 9));
  EXPECT_FALSE(m.KeepsShapeInPlane());
  EXPECT_FALSE(m.KeepsShapeInSpace());

  FakeOutline square(UnitSquare());
  const auto moved = m.TransformObject(&square);
  const auto& h = static_cast<FakeOutline&>(*moved).handles;
  ExpectNear(h[0], Point3D(0, 0, 1));  // node 1 is the first handle
  ExpectNear(h[1], Point3D(1, 0, 0));
  ExpectNear(h[2], Point3D(2, 3, 0));  // both entries of node 3
  ExpectNear(h[3], Point3D(0, 1, 0));
  const auto back = m.InverseTransformObject(moved.get());
  for (std::size_t k = 0; k < 4; ++k) ExpectNear(static_cast<FakeOutline&>(*back).handles[k], UnitSquare()[k]);
  EXPECT_EQ(m.TransformObject(nullptr), nullptr);
}

TEST(NodeDisplacement, PointsCarriedOnTheUnitSquare) {
  const Point3D v(0.2, -0.1, 0.3), a(0.1, 0.4, 0), b(-0.3, 0, 0.2);
  const Point3D big(50, 50, 50);
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, Point3D>> entries;
    Point3D p;
    double x;
    std::int32_t direction;
    Point3D expected;
  } cases[] = {
      // At a listed vertex: its vector in one step.
      {"vertex forward", {{2, v}}, Point3D(1, 0, 0), 0.5, 0, Point3D(1, 0, 0) + 0.5 * v},
      // Backward the base polygon is the deformed one.
      {"vertex backward", {{2, v}}, Point3D(1, 0, 0) + v, 0.5, 1, Point3D(1, 0, 0) + 0.5 * v},
      // On edge 1-2 at a quarter: inverse distances 4 and 4/3 share 0.75 : 0.25.
      {"edge", {{1, a}, {2, b}}, Point3D(0.25, 0, 0), 0.8, 0, Point3D(0.25, 0, 0) + 0.8 * (0.75 * a + 0.25 * b)},
      // An interior point follows a uniform displacement exactly.
      {"uniform forward", {{1, v}, {2, v}, {3, v}, {4, v}}, Point3D(0.3, 0.6, 0), 0.7, 0, Point3D(0.3, 0.6, 0) + 0.7 * v},
      {"uniform backward", {{1, v}, {2, v}, {3, v}, {4, v}}, Point3D(0.3, 0.6, 0), 0.7, 1,
       Point3D(0.3, 0.6, 0) - 0.7 * v},
      // Numbers naming no vertex move nothing.
      {"out of range", {{0, big}, {1, v}, {2, v}, {3, v}, {4, v}, {5, big}, {-2, big}}, Point3D(0.5, 0.2, 0), 1.0, 0,
       Point3D(0.5, 0.2, 0) + v},
      {"other direction", {{1, v}}, Point3D(0.3, 0.3, 0), 1.0, 2, Point3D(0.3, 0.3, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutlineObject object(UnitSquare());
    ModMesh m;
    for (const auto& [n, vec] : c.entries) m.AddDisplacement(n, vec);
    ExpectNear(m.PointAtParameter(c.p, c.x, &object, 0, 0, c.direction), c.expected, 1e-12);
  }

  // Without an object there is no outline: p stays.
  ModMesh m;
  m.AddDisplacement(1, v);
  ExpectNear(m.PointAtParameter(Point3D(0.5, 0.5, 0), 1.0, nullptr, 0, 0, 0), Point3D(0.5, 0.5, 0));
}

TEST(NodeDisplacement, NearestEdgeOnlyWithoutEdgeWeighting) {
  const Point3D a(0.1, 0.4, 0), b(-0.3, 0, 0.2), far(2, 2, 2);
  const Point3D p(0.3, 0.1, 0);  // nearest to the bottom edge, nodes 1 and 2
  const double i1 = 1 / std::sqrt(0.3 * 0.3 + 0.01), i2 = 1 / std::sqrt(0.7 * 0.7 + 0.01);
  const Point3D expected = p + (i1 * a + i2 * b) / (i1 + i2);
  DisplacementSettingsScope nearestEdge(0, 0);
  OutlineObject object(UnitSquare());
  ModMesh m;
  m.AddDisplacement(1, a);
  m.AddDisplacement(2, b);
  m.AddDisplacement(3, far);  // the far vertices do not pull
  m.AddDisplacement(4, far);
  ExpectNear(m.PointAtParameter(p, 1.0, &object, 0, 0, 0), expected, 1e-12);
}

TEST(NodeDisplacement, BackwardUndoesForward) {
  // One corner of the square pulled outwards: an interior point carried
  // forward and then back returns where it started, up to the error of the
  // steps, about 0.002 with ten steps; the error is the steps' own: it
  // halves as their number doubles. (A working polygon that moved on away
  // from the point would leave about 0.03 whatever the steps.)
  OutlineObject object(UnitSquare());
  const ModellerSettings saved = ModellerState().settings;
  for (const Point3D& p : {Point3D(0.5, 0.5, 0), Point3D(0.8, 0.3, 0), Point3D(0.2, 0.7, 0)}) {
    double previous = 0.0;
    for (const std::int32_t steps : {10, 20, 40}) {
      ModellerState().settings.displacementStepCount = steps;
      ModMesh m;
      m.AddDisplacement(3, Point3D(0.4, 0.3, 0));
      const Point3D forward = m.PointAtParameter(p, 1.0, &object, 0, 0, 0);
      EXPECT_GT((forward - p).Length(), 0.04);
      const double error = (m.PointAtParameter(forward, 1.0, &object, 0, 0, 1) - p).Length();
      if (steps == 10) EXPECT_LT(error, 0.002) << p.x << " " << p.y;
      if (steps > 10) EXPECT_NEAR(error / previous, 0.5, 0.02) << p.x << " " << p.y << ", " << steps << " steps";
      previous = error;
    }
  }
  ModellerState().settings = saved;
}

TEST(NodeDisplacement, TheSameDeformationAtEveryScaleAndPlace) {
  // The unit square scaled by s and moved to o, its third corner displaced by
  // s (0.2, 0.1, 0): o + s (0.5, 0.3, 0) is carried to o + s (0.5235,
  // 0.3118, 0) forward, in ten edge-weighted steps, and back again to within
  // the steps' error, wherever the square lies and whatever its size, in
  // both settings of the edge distances.
  const ModellerSettings saved = ModellerState().settings;
  for (const std::int32_t root : {0, 1}) {
    ModellerState().settings.displacementRootDistances = root;
    Point3D unitForward, unitBack;
    for (const double s : {1.0, 1e-6, 1e-3, 1e3, 1e6})
      for (const Point3D& o : {Point3D(), Point3D(1e6, -1e6, 1e6), Point3D(3e9, 1e9, -2e9)}) {
        if (o.Length() > 1e7 * s) continue;  // the square would keep too few digits of its own
        SCOPED_TRACE(::testing::Message() << "roots " << root << ", scale " << s << " at " << o.x);
        std::vector<Point3D> square = UnitSquare();
        for (Point3D& p : square) p = o + s * p;
        OutlineObject object(square);
        ModMesh m;
        m.AddDisplacement(3, s * Point3D(0.2, 0.1, 0));
        const Point3D p = o + s * Point3D(0.5, 0.3, 0);
        const Point3D forward = (m.PointAtParameter(p, 1.0, &object, 0, 0, 0) - o) / s;
        const Point3D back = (m.PointAtParameter(o + s * forward, 1.0, &object, 0, 0, 1) - o) / s;
        if (s == 1.0 && o.Length() == 0.0) {
          unitForward = forward;
          unitBack = back;
          if (root == 0) ExpectNear(forward, Point3D(0.5235, 0.3118, 0), 1e-4);
          ExpectNear(back, Point3D(0.5, 0.3, 0), 2e-3);
        }
        // Far out the square itself keeps digits to about 1e-16 |o| / s.
        const double tol = 1e-9 + 1e-15 * o.Length() / s;
        ExpectNear(forward, unitForward, tol);
        ExpectNear(back, unitBack, tol);
      }
  }
  ModellerState().settings = saved;
}

TEST(NodeDisplacement, OutlineBeforeTheOperationIsCached) {
  // Modification 0 shifts by (1, 0, 0); this operation is sub-operation 2 of
  // modification 1, which shifts by x (0, 1, 0) with its first two entries.
  OutlineObject object(UnitSquare());
  object.mods = {ShiftModification(Point3D(1, 0, 0)), ShiftModification(Point3D(0, 1, 0))};
  ModMesh m;
  m.AddDisplacement(1, Point3D(0, 0, 1));
  // The first outline vertex is now at (1, 0.5, 0).
  ExpectNear(m.PointAtParameter(Point3D(1, 0.5, 0), 0.5, &object, 1, 2, 0), Point3D(1, 0.5, 0.5));
  EXPECT_EQ(object.mods[0].parameters, std::vector<double>{1.0});
  EXPECT_EQ(object.mods[1].parameters, std::vector<double>{0.5});
  EXPECT_EQ(object.mods[1].cutTo, std::vector<std::int32_t>{2});
  EXPECT_EQ(object.mods[1].restores, 1);
  EXPECT_EQ(object.mods[0].cutTo.size(), 0u);

  // The same parameter is served by the cache; copies take it along.
  m.PointAtParameter(Point3D(0.5, 0.5, 0), 0.5 + 1e-7, &object, 1, 2, 0);
  EXPECT_EQ(object.outlinesMade, 1);
  EXPECT_EQ(m.outlineCache.size(), 1u);
  ModMesh copy;
  EXPECT_EQ(m.CopyTo(&copy, 0), 1);
  EXPECT_EQ(copy.outlineCache.size(), 1u);
  EXPECT_EQ(copy.EntryCount(), 1u);
  EXPECT_EQ(m.CopyTo(&m, 0), 0);
  EXPECT_EQ(m.EntryCount(), 1u);

  // Saving and loading empty the cache.
  const std::vector<ModItem> items = m.Save();
  EXPECT_TRUE(m.outlineCache.empty());
  EXPECT_EQ(copy.Load(items, 0), static_cast<std::int32_t>(items.size()));
  EXPECT_TRUE(copy.outlineCache.empty());

  // A modification index past the server runs every modification in full.
  ModMesh late;
  late.AddDisplacement(1, Point3D(0, 0, 1));
  ExpectNear(late.PointAtParameter(Point3D(1, 1, 0), 0.5, &object, 1000000, 0, 0), Point3D(1, 1, 0.5));
}

TEST(NodeDisplacement, SaveFormatAndDamagedItems) {
  ModMesh m;
  m.AddDisplacement(2, Point3D(1, 2, 3));
  m.AddDisplacement(7, Point3D(4, 5, 6));
  const std::vector<ModItem> items = m.Save();
  const ModItemTag tags[] = {ModItemTag::Int,   ModItemTag::Int, ModItemTag::Int, ModItemTag::Point,
                             ModItemTag::Point, ModItemTag::Int, ModItemTag::Int};
  ASSERT_EQ(items.size(), std::size(tags));
  for (std::size_t k = 0; k < items.size(); ++k) EXPECT_TRUE(items[k].Is(tags[k])) << k;
  EXPECT_EQ(items[0].IntValue(), ModKind::Mesh);
  EXPECT_EQ(items[6].IntValue(), 7);
  ModMesh back;
  back.AddDisplacement(1, Point3D());  // replaced by the load
  ExpectSaveLoadSave(m, back);
  EXPECT_EQ(back.nodeNumbers, (std::vector<std::int32_t>{2, 7}));

  // Unequal counts: the longer list is cut to the shorter.
  const std::vector<ModItem> unequal{ModItem(std::int32_t{1}),  ModItem(std::int32_t{2}),  ModItem(std::int32_t{1}),
                                     ModItem(Point3D(1, 1, 1)), ModItem(Point3D(2, 2, 2)), ModItem(std::int32_t{4})};
  ModMesh cut;
  EXPECT_EQ(cut.Load(unequal, 0), 6);
  ASSERT_EQ(cut.vectors.size(), 1u);
  ASSERT_EQ(cut.nodeNumbers.size(), 1u);
  EXPECT_EQ(cut.nodeNumbers[0], 4);
  ExpectNear(cut.vectors[0], Point3D(1, 1, 1));

  // Truncated, negative or oversized counts: refused, the operation unchanged.
  for (std::size_t n = 0; n < items.size(); ++n) {
    EXPECT_EQ(back.Load(ModItemSpan(items.data(), static_cast<std::int32_t>(n)), 0), -1) << n;
    EXPECT_EQ(back.EntryCount(), 2u);
  }
  for (const std::int32_t count : {-1, 3, 1 << 30}) {
    std::vector<ModItem> bad = items;
    bad[1] = ModItem(count);
    EXPECT_EQ(back.Load(bad, 0), -1) << count;
    EXPECT_EQ(back.EntryCount(), 2u);
  }
}

}  // namespace
