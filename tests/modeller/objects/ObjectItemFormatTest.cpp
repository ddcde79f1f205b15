// The object's item format: the current layout item by item, round trips,
// older versions, the old layout, and refused streams.
#include <typeinfo>

#include "ObjectsTestSupport.h"
#include "modeller/kernel/ModItemFactory.h"
#include "modeller/kernel/ModMesh.h"
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/ModObjectOutline.h"
#include "modeller/objects/ObjectItemFactory.h"

namespace {

// A composite with a primitive and a circle, servers with members, edges,
// nodes, contours (one absent) and every saved attribute set.
std::unique_ptr<ModObject> RichComposite() {
  auto c = std::make_unique<ModObject>();
  std::unique_ptr<ModObject> square = MakeSquare(2.0);
  square->Discretize();
  square->edges[1].dataset.text = "support";
  square->arcDivision.fine = 1;
  square->arcDivision.step = 0.25;
  square->shapeKind = 6;
  c->AddChild(std::move(square));
  c->AddChild(MakePrimitive(std::make_unique<DefCircle>(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(-1, 0, 0))));
  auto e = std::make_unique<ModExtrusion>(Point3D(0, 0, 2));
  e->AddReference(std::make_unique<ModReference>(std::make_unique<ModScale>(Point3D(0.5, 0.5, 1), Point3D())));
  c->modifications.AddMember(std::move(e));
  auto py = std::make_unique<ModPyramid>();
  py->path = {Point3D(1, 0, 0), Point3D(0, 2, 0)};
  py->scales = {Point3D(2, 2, 1)};
  c->modifications.AddMember(std::move(py));
  c->modifications.edges.resize(1);
  c->modifications.edges[0].dataset.text = "swept";
  c->references.AddMember(
      std::make_unique<ModReference>(std::make_unique<ModAxeRotate>(Point3D(), Point3D(0, 0, 1), 0.5)));
  c->contours.push_back(std::make_unique<ModContour>());
  c->contours[0]->AddNode(Point3D(1, 2, 3), -1);
  c->contours.push_back(nullptr);
  c->userShort = -5;
  c->userInt1 = 100000;
  c->userInt2 = 7;
  c->userInt3 = 8;
  c->userInt4 = 9;
  c->userInt6 = 10;
  c->shapeKind = 3;
  c->mark = 1;
  c->interior.text = "interior";
  c->dataset.text1 = "name";
  return c;
}

TEST(ObjectItems, PrimitiveLayout) {
  std::unique_ptr<ModObject> o = MakeSquare();
  const std::vector<ModItem> items = o->Save();
  EXPECT_EQ(items[0].IntValue(), 15);
  EXPECT_EQ(items[1].IntValue(), static_cast<std::int32_t>(items.size()));
  EXPECT_TRUE(items[2].Is(ModItemTag::Short));
  EXPECT_EQ(items[2].ShortValue(), 66);
  EXPECT_EQ(items[3].IntValue(), 1);   // arc mode
  EXPECT_EQ(items[4].IntValue(), 36);  // arc count
  EXPECT_EQ(items[5].IntValue(), 0);   // fine
  EXPECT_EQ(items[6].DoubleValue(), 1.0);
  // Then the nested records, in order.
  const std::vector<ModItem> def = o->definition->Save();
  const std::vector<ModItem> mods = o->modifications.Save();
  const std::vector<ModItem> refs = o->references.Save();
  const std::vector<ModItem> data = o->dataset.Save();
  std::size_t at = 7;
  for (const std::vector<ModItem>* block : {&def, &mods, &refs, &data}) {
    EXPECT_TRUE(
        SameItems(*block, std::vector<ModItem>(items.begin() + static_cast<std::ptrdiff_t>(at),
                                               items.begin() + static_cast<std::ptrdiff_t>(at + block->size()))));
    at += block->size();
  }
  EXPECT_EQ(items[at].IntValue(), 0);                // edges
  EXPECT_EQ(items[at + 1].IntValue(), 0);            // nodes
  EXPECT_TRUE(items[at + 2].Is(ModItemTag::Short));  // userShort, no child count
  const std::size_t interior = o->interior.Save().size();
  // userShort, userInt1, userInt2, shapeKind, interior, 4 shorts, contour count.
  EXPECT_EQ(items.size(), at + 2 + 4 + interior + 4 + 1);
  EXPECT_EQ(items.back().IntValue(), 0);

  ModObject composite;
  const std::vector<ModItem> c = composite.Save();
  EXPECT_EQ(c[2].ShortValue(), 67);
  EXPECT_EQ(c[7].IntValue(), 10);  // the modification server, no definition
}

TEST(ObjectItems, CurrentVersionRoundTrips) {
  std::unique_ptr<ModObject> c = RichComposite();
  const std::vector<ModItem> items = c->Save();
  ModObject again;
  ASSERT_EQ(again.Load(items, 0), static_cast<std::int32_t>(items.size()));
  EXPECT_TRUE(SameItems(items, again.Save()));
  ASSERT_EQ(again.GetChildCount(), 2);
  EXPECT_EQ(again.GetChild(0)->edges[1].dataset.text, "support");
  EXPECT_EQ(again.GetChild(0)->arcDivision.step, 0.25);
  ASSERT_EQ(again.contours.size(), 2u);
  EXPECT_EQ(again.contours[1], nullptr);
  EXPECT_EQ(again.userInt1, 100000);
  EXPECT_EQ(again.modifications.GetMemberCount(), 2);

  // A block further into an array reads the same count.
  std::vector<ModItem> shifted(5, ModItem(std::int32_t{0}));
  shifted.insert(shifted.end(), items.begin(), items.end());
  ModObject fromFive;
  EXPECT_EQ(fromFive.Load(shifted, 5), static_cast<std::int32_t>(items.size()));

  // The format version in force before the load is restored.
  EXPECT_EQ(GetModFormatVersion(), kModCurrentFormatVersion);
}

TEST(ObjectItems, AttributesKeepTheirLowSixteenBits) {
  ModObject o;
  o.mark = 70000;
  o.userInt4 = -70000;
  ModObject again;
  const std::vector<ModItem> items = o.Save();
  ASSERT_EQ(again.Load(items, 0), static_cast<std::int32_t>(items.size()));
  EXPECT_EQ(again.mark, 4464);
  EXPECT_EQ(again.userInt4, -4464);
}

TEST(ObjectItems, LaterVersionsAreRefused) {
  std::unique_ptr<ModObject> o = MakeSquare();
  std::vector<ModItem> items = ModObject().Save();
  for (const std::int16_t word : {std::int16_t{68}, std::int16_t{69}, std::int16_t{1000}}) {
    items[2] = ModItem(word);
    const std::vector<ModItem> before = o->Save();
    EXPECT_EQ(o->Load(items, 0), -1) << word;
    EXPECT_TRUE(SameItems(before, o->Save()));
  }
}

TEST(ObjectItems, Version28LacksFineStepAndUserInt6) {
  // A composite without children in the layout of version 28.
  ModItemStream s;
  s.Begin(1);
  s.WriteInt(15);
  s.WriteShort(57);
  s.WriteInt(2);  // arc mode
  s.WriteInt(12);
  s.AppendItems(ModServer().Save());
  s.AppendItems(ModRefServer().Save());
  DefObjectDataset d;
  d.text1 = "old";
  std::vector<ModItem> data = d.Save();  // version 33 ends with text4, point2, real9, text6
  data.resize(data.size() - 4);
  s.AppendItems(data);
  s.WriteCount(0);
  s.WriteCount(0);
  s.WriteCount(0);  // children
  s.WriteShort(11);
  s.WriteInt(12);
  s.WriteInt(13);
  s.WriteInt(14);
  s.WriteString("in");
  s.WriteShort(15);
  s.WriteShort(16);
  s.WriteShort(17);
  s.WriteCount(0);  // contours
  const std::vector<ModItem> items = s.ToArray();
  ModObject o;
  o.userInt6 = 99;
  ASSERT_EQ(o.Load(items, 0), static_cast<std::int32_t>(items.size()));
  EXPECT_EQ(o.arcDivision.mode, 2);
  EXPECT_EQ(o.arcDivision.count, 12);
  EXPECT_EQ(o.arcDivision.fine, 0);
  EXPECT_EQ(o.arcDivision.step, 1.0);
  EXPECT_EQ(o.dataset.text1, "old");
  EXPECT_EQ(o.userShort, 11);
  EXPECT_EQ(o.userInt1, 12);
  EXPECT_EQ(o.userInt2, 13);
  EXPECT_EQ(o.shapeKind, 14);
  EXPECT_EQ(o.interior.text, "in");
  EXPECT_EQ(o.mark, 15);
  EXPECT_EQ(o.userInt4, 16);
  EXPECT_EQ(o.userInt3, 17);
  EXPECT_EQ(o.userInt6, 0);
  // What it saves now is the current version and reads back the same.
  const std::vector<ModItem> current = o.Save();
  ModObject again;
  ASSERT_EQ(again.Load(current, 0), static_cast<std::int32_t>(current.size()));
  EXPECT_TRUE(SameItems(current, again.Save()));
}

// The dataset record of format version 0.
void WriteVersion0Dataset(ModItemStream& s) {
  s.WriteString("v0");
  s.WriteString("");
  for (int k = 0; k < 9; ++k) s.WriteShort(0);
  for (int k = 0; k < 3; ++k) s.WriteDouble(0.0);
  for (int k = 0; k < 8; ++k) s.WriteShort(0);
  for (int k = 0; k < 2; ++k) s.WriteDouble(0.0);
}

// An old-layout primitive: the square of side 2 with one edge and one node.
void WriteOldPrimitive(ModItemStream& s) {
  s.WriteInt(15);
  s.WriteShort(0);
  s.WriteShort(1);  // arc mode
  s.WriteInt(24);   // arc count, a tag-8 item read as a value
  s.WriteInt(2);    // DefContour: kind, 4 line points, an unused int
  s.WriteCount(4);
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 2, 0), Point3D(0, 2, 0)}) s.WritePoint(p);
  s.WriteInt(0);
  s.WriteInt(10);  // ModServer, no members (no edges at version 0)
  s.WriteCount(0);
  s.WriteInt(11);
  s.WriteCount(0);
  WriteVersion0Dataset(s);
  s.WriteShort(1);  // edges: an untagged count
  s.WriteString("e");
  s.WriteCount(2);
  s.WritePoint(Point3D(0, 0, 0));
  s.WritePoint(Point3D(2, 0, 0));
  s.WriteCount(0);
  s.WriteCount(1);
  s.WriteShort(1);  // nodes
  s.WritePoint(Point3D(0, 0, 0));
}

TEST(ObjectItems, OldPrimitiveLoadsIntoTheSameObject) {
  ModItemStream s;
  s.Begin(0);
  WriteOldPrimitive(s);
  const std::vector<ModItem> items = s.ToArray();
  ModObject o;
  o.userInt3 = 5;
  o.contours.push_back(std::make_unique<ModContour>());
  ASSERT_EQ(o.Load(items, 0), static_cast<std::int32_t>(items.size()));

  // The same object built directly.
  std::unique_ptr<ModObject> expected = MakeSquare(2.0);
  expected->arcDivision.count = 24;
  {
    ModFormatVersionScope v0(0);
    ModItemStream d;
    d.Begin(0);
    WriteVersion0Dataset(d);
    const std::vector<ModItem> dataItems = d.ToArray();
    ASSERT_GT(expected->dataset.Load(dataItems, 0), 0);
  }
  expected->edges.resize(1);
  expected->edges[0].dataset.text = "e";
  expected->edges[0].points = {Point3D(0, 0, 0), Point3D(2, 0, 0)};
  expected->edges[0].endNode = 1;
  expected->nodes.emplace_back(Point3D(0, 0, 0));
  EXPECT_TRUE(SameItems(expected->Save(), o.Save()));
  EXPECT_EQ(o.userInt3, 0);
  EXPECT_TRUE(o.contours.empty());
}

TEST(ObjectItems, OldCompositeLoadsChildrenFirstAndSkipsTheObsoleteBlock) {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(15);
  s.WriteShort(1);
  s.WriteInt(2);  // children
  s.WriteShort(1);
  s.WriteShort(36);
  WriteOldPrimitive(s);
  WriteOldPrimitive(s);
  s.WriteInt(10);
  s.WriteCount(0);
  s.WriteInt(11);
  s.WriteCount(0);
  s.WriteInt(3);  // the obsolete block: three items skipped
  s.WritePoint(Point3D(1, 2, 3));
  s.WriteDouble(4.0);
  s.WriteString("");
  WriteVersion0Dataset(s);
  s.WriteInt(0);
  s.WriteInt(0);
  const std::vector<ModItem> items = s.ToArray();
  ModObject o;
  ASSERT_EQ(o.Load(items, 0), static_cast<std::int32_t>(items.size()));
  ASSERT_EQ(o.GetChildCount(), 2);
  EXPECT_EQ(o.GetChild(1)->definition->GetPointCount(), 4);
  EXPECT_EQ(o.dataset.text1, "v0");
}

TEST(ObjectItems, RefusedStreamsLeaveTheObjectUnchanged) {
  const std::vector<ModItem> items = RichComposite()->Save();
  std::unique_ptr<ModObject> target = MakeSquare(3.0);
  target->userInt2 = 42;
  const std::vector<ModItem> before = target->Save();
  // Every truncation (every nested count then claims more than remains).
  for (std::size_t n = 0; n < items.size(); ++n) {
    const std::vector<ModItem> cut(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(target->Load(cut, 0), -1) << n;
  }
  EXPECT_TRUE(SameItems(before, target->Save()));
  // Damaged: a child count, a definition kind, an item of another tag where a
  // record begins.
  std::vector<ModItem> damaged = ModObject().Save();
  damaged[damaged.size() - 1] = ModItem(std::int32_t{-1});  // contour count
  EXPECT_EQ(target->Load(damaged, 0), -1);
  std::vector<ModItem> square = MakeSquare()->Save();
  square[7] = ModItem(std::int32_t{55});  // no definition of kind 55
  EXPECT_EQ(target->Load(square, 0), -1);
  EXPECT_TRUE(SameItems(before, target->Save()));
  // A server block that holds another kind of object: 0, nothing changed.
  std::vector<ModItem> swapped = MakeSquare()->Save();
  const std::size_t server = 7 + MakeSquare()->definition->Save().size();
  swapped[server] = ModItem(std::int32_t{11});  // a reference server where the modifications belong
  EXPECT_EQ(target->Load(swapped, 0), 0);
  EXPECT_TRUE(SameItems(before, target->Save()));
}

TEST(ObjectItems, NestingDeeperThanTheLimitIsRefused) {
  const auto nest = [](int depth) {
    auto o = std::make_unique<ModObject>();
    ModObject* at = o.get();
    for (int k = 0; k < depth; ++k) {
      at->AddChild(std::make_unique<ModObject>());
      at = at->GetChild(0);
    }
    return o;
  };
  const std::vector<ModItem> shallow = nest(20)->Save();
  ModObject a;
  EXPECT_EQ(a.Load(shallow, 0), static_cast<std::int32_t>(shallow.size()));
  const std::vector<ModItem> deep = nest(kModMaxNestingDepth + 2)->Save();
  ModObject b;
  EXPECT_EQ(b.Load(deep, 0), -1);
  EXPECT_EQ(b.GetChildCount(), 0);
}

}  // namespace

namespace {

// The objects' kinds, registered with the kernel's item factory, are rebuilt
// by it like the kernel's own; a node displacement nested in a reference
// comes back too.
TEST(ObjectItems, KindsThroughTheKernelFactory) {
  RegisterObjectItemKinds();
  auto mesh = std::make_unique<ModMesh>();
  mesh->AddDisplacement(2, Point3D(0, 0, 1));
  auto modification = std::make_unique<ModModification>();
  modification->AddReference(std::make_unique<ModReference>(std::move(mesh)));
  auto server = std::make_unique<ModServer>();
  server->AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 2)));

  std::vector<std::unique_ptr<Mod>> all;
  all.push_back(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(1, 2, 3))));
  all.push_back(std::make_unique<ModExtrusion>(Point3D(0, 0, 2)));
  all.push_back(std::make_unique<ModLathe>(Point3D(), Point3D(0, 1, 0), 0.5));
  all.push_back(std::make_unique<ModPyramid>());
  all.push_back(std::move(server));
  all.push_back(std::make_unique<ModRefServer>());
  all.push_back(RichComposite());
  all.push_back(std::move(modification));
  for (const auto& original : all) {
    const std::vector<ModItem> items = original->Save();
    std::int32_t consumed = 0;
    std::unique_ptr<Mod> back = CreateModFromItems(items, &consumed, 0);
    ASSERT_NE(back, nullptr) << items[0].IntValue();
    const Mod& o = *original;
    const Mod& b = *back;
    EXPECT_EQ(typeid(b), typeid(o));
    EXPECT_EQ(consumed, static_cast<std::int32_t>(items.size()));
    EXPECT_TRUE(SameItems(items, back->Save())) << items[0].IntValue();
  }
  auto* m = dynamic_cast<ModModification*>(all.back().get());
  ASSERT_NE(m, nullptr);
  ASSERT_NE(dynamic_cast<ModMesh*>(m->GetReference(0)->operation.get()), nullptr);
}

TEST(ObjectItems, BufferedOutlineHoldsTheHandles) {
  std::unique_ptr<ModObject> square = MakeSquare(2.0);
  std::unique_ptr<M_ObjEditable> outline = square->NewBufferedOutline(0.25);
  auto* b = dynamic_cast<ModBufferedObjectOutline*>(outline.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parameter, 0.25);
  EXPECT_TRUE(b->segments.empty());
  const std::vector<Point3D>* points = square->OutlinePoints(outline.get());
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->size(), 4u);
  ExpectNear((*points)[2], Point3D(2, 2, 0));
}

}  // namespace
