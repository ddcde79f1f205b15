// The modification edit: parameters in global coordinates for its duration,
// under the modeller lock.
#include <atomic>
#include <chrono>
#include <thread>

#include "ObjectsTestSupport.h"
#include "modeller/kernel/ModMesh.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// BeginModificationEdit takes the modeller lock once and builds a second server from the
// modifications, empty here; a second Begin on the same object is refused without touching the
// lock, and EndModificationEdit releases the lock, drops the second server and returns the object
// itself.
TEST(ModificationEdit, WithoutModificationsTakesAndReleasesTheLock) {
  std::unique_ptr<ModObject> o = MakeSquare();
  ModObjectAccessLock& lock = ModellerState().lock;
  // The check assumes no edit was left open before this test.
  ASSERT_EQ(lock.Depth(), 0);
  ASSERT_TRUE(o->BeginModificationEdit(0));
  EXPECT_EQ(lock.Depth(), 1);
  EXPECT_TRUE(lock.IsHeldByCurrentThread());
  ASSERT_NE(o->GetSecondServer(), nullptr);
  EXPECT_EQ(o->GetSecondServer()->GetMemberCount(), 0);
  EXPECT_FALSE(o->BeginModificationEdit(0));  // edits do not nest
  EXPECT_EQ(lock.Depth(), 1);
  EXPECT_EQ(o->EndModificationEdit(0), o.get());
  EXPECT_EQ(lock.Depth(), 0);
  EXPECT_EQ(o->GetSecondServer(), nullptr);
  EXPECT_EQ(o->EndModificationEdit(0), o.get());  // nothing open: nothing happens
  EXPECT_EQ(lock.Depth(), 0);
}

// During an edit, point parameters are moved into global coordinates by the base system while
// direction vectors only turn; a pure translation by (1, 1, 0) therefore leaves the extrusion's
// (0, 0, 3) alone but shifts the lathe's axis ends.
TEST(ModificationEdit, PointsMoveWithTheBaseSystemAndVectorsDoNot) {
  // The square's system is a pure translation to its centre (1, 1, 0).
  std::unique_ptr<ModObject> extruded = MakeSquare(2.0);
  extruded->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 3)));
  auto* e = static_cast<ModExtrusion*>(extruded->modifications.GetMember(0));
  extruded->BeginModificationEdit(0);
  ExpectNear(e->direction, Point3D(0, 0, 3));
  // The second server keeps the parameters as they were.
  ExpectNear(static_cast<ModExtrusion*>(extruded->GetSecondServer()->GetMember(0))->direction, Point3D(0, 0, 3));
  extruded->EndModificationEdit(0);

  std::unique_ptr<ModObject> lathed = MakeSquare(2.0);
  lathed->modifications.AddMember(std::make_unique<ModLathe>(Point3D(0, 0, 0), Point3D(0, 0, 1), 1.0));
  auto* l = static_cast<ModLathe*>(lathed->modifications.GetMember(0));
  lathed->BeginModificationEdit(0);
  ExpectNear(l->axisStart, Point3D(1, 1, 0));
  ExpectNear(l->axisEnd, Point3D(1, 1, 1));
  lathed->EndModificationEdit(0);
  // EndModificationEdit writes the local axis ends back.
  ExpectNear(l->axisStart, Point3D(0, 0, 0));
  ExpectNear(l->axisEnd, Point3D(0, 0, 1));
}

// For both values of clear, every parameter, including those of the sub-operations and the
// pyramid's path, must come back within 1e-9 after Begin and End.
TEST(ModificationEdit, BeginThenEndRestoresEveryParameter) {
  // A square in the tilted plane z = x, two modifications with sub-operations.
  for (const std::int32_t clear : {0, 1}) {
    std::unique_ptr<ModObject> o =
        MakePrimitive(MakeContour({Point3D(0, 0, 0), Point3D(1, 0, 1), Point3D(1, 1, 1), Point3D(0, 1, 0)}));
    auto e = std::make_unique<ModExtrusion>(Point3D(1, 2, 3));
    e->AddReference(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(0, 1, 0))));
    e->AddReference(std::make_unique<ModReference>(std::make_unique<ModScale>(Point3D(2, 2, 2), Point3D(1, 1, 1))));
    o->modifications.AddMember(std::move(e));
    auto py = std::make_unique<ModPyramid>();
    py->path = {Point3D(1, 0, 0), Point3D(0, 1, 1)};
    py->AddReference(
        std::make_unique<ModReference>(std::make_unique<ModAxeRotate>(Point3D(0, 0, 0), Point3D(1, 0, 0), 0.3)));
    o->modifications.AddMember(std::move(py));
    // Save gives a list of items, so the snapshot and the result are reloaded into fresh servers
    // below to compare the parameters member by member.
    const std::vector<ModItem> before = o->modifications.Save();
    ASSERT_TRUE(o->BeginModificationEdit(clear));
    // Inside the edit the tilted system shows: the extrusion is no longer (1, 2, 3).
    EXPECT_GT((static_cast<ModExtrusion*>(o->modifications.GetMember(0))->direction - Point3D(1, 2, 3)).Length(), 0.1);
    o->EndModificationEdit(clear);
    ModServer restored;
    const std::vector<ModItem> after = o->modifications.Save();
    // Load returns the number of items it consumed, which must be the whole list.
    ASSERT_EQ(restored.Load(after, 0), static_cast<std::int32_t>(after.size()));
    ModServer original;
    ASSERT_EQ(original.Load(before, 0), static_cast<std::int32_t>(before.size()));
    const auto* e0 = static_cast<ModExtrusion*>(original.GetMember(0));
    const auto* e1 = static_cast<ModExtrusion*>(restored.GetMember(0));
    ExpectNear(e1->direction, e0->direction, 1e-9);
    ExpectNear(static_cast<ModTranslate*>(e1->references[0]->operation.get())->vector, Point3D(0, 1, 0), 1e-9);
    ExpectNear(static_cast<ModScale*>(e1->references[1]->operation.get())->centre, Point3D(1, 1, 1), 1e-9);
    const auto* p1 = static_cast<ModPyramid*>(restored.GetMember(1));
    ExpectNear(p1->path[1], Point3D(0, 1, 1), 1e-9);
    ExpectNear(static_cast<ModAxeRotate*>(p1->references[0]->operation.get())->axisEnd, Point3D(1, 0, 0), 1e-9);
  }
}

TEST(ModificationEdit, NodeDisplacementVectorsTurnWithTheSystem) {
  // A square in the plane y = 0: its system's axes are x, z and -y, so a
  // local displacement (1, 2, 3) reads (1, -3, 2) in global coordinates.
  std::unique_ptr<ModObject> o =
      MakePrimitive(MakeContour({Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 0, 1), Point3D(0, 0, 1)}));
  auto e = std::make_unique<ModExtrusion>(Point3D(0, 0, 2));
  auto mesh = std::make_unique<ModMesh>();
  mesh->AddDisplacement(1, Point3D(1, 2, 3));
  mesh->AddDisplacement(3, Point3D(0, 0, 1));
  // The mesh is owned by the reference once moved, so the raw pointer is kept to read its vectors
  // during and after the edit.
  ModMesh* m = mesh.get();
  e->AddReference(std::make_unique<ModReference>(std::move(mesh)));
  o->modifications.AddMember(std::move(e));
  // End restores the local vectors, so the round with clear = 1 starts from the same values as the
  // round with 0.
  for (const std::int32_t clear : {0, 1}) {
    ASSERT_TRUE(o->BeginModificationEdit(clear));
    ExpectNear(m->vectors[0], Point3D(1, -3, 2));
    // Local (0, 0, 1) is the third axis, -y, so it reads (0, -1, 0).
    ExpectNear(m->vectors[1], Point3D(0, -1, 0));
    o->EndModificationEdit(clear);
    ExpectNear(m->vectors[0], Point3D(1, 2, 3));
    ExpectNear(m->vectors[1], Point3D(0, 0, 1));
  }
}

// Destroying an object while its edit is open releases the lock, so the depth falls back to 0
// without EndModificationEdit.
TEST(ModificationEdit, DeletingAnObjectInAnEditReleasesTheLock) {
  std::unique_ptr<ModObject> o = MakeSquare();
  o->BeginModificationEdit(0);
  EXPECT_EQ(ModellerState().lock.Depth(), 1);
  o.reset();
  EXPECT_EQ(ModellerState().lock.Depth(), 0);
}

// The lock is shared between threads: the other thread's Begin, on a different object, blocks
// while this edit is open.
TEST(ModificationEdit, AnotherThreadWaitsForTheEditToEnd) {
  std::unique_ptr<ModObject> o = MakeSquare();
  o->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 1)));
  ASSERT_TRUE(o->BeginModificationEdit(0));
  std::atomic<bool> entered{false};
  std::thread other([&] {
    std::unique_ptr<ModObject> q = MakeSquare();
    q->BeginModificationEdit(0);
    entered = true;
    q->EndModificationEdit(0);
  });
  // The 100 ms pause gives the other thread time to reach BeginModificationEdit; entered still
  // being false shows it is waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(entered.load());
  o->EndModificationEdit(0);
  // After End the other thread can take the lock, finish its own edit and release it, leaving
  // depth 0.
  other.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(ModellerState().lock.Depth(), 0);
}

}  // namespace
