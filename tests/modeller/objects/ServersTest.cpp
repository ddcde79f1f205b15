// Servers and references: composition, the records, copies, and a reference
// whose nested object is no operation.
#include <numbers>

#include "ObjectsTestSupport.h"
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/ModObjectOutline.h"

namespace {

TEST(Server, ComposesItsMembersForwardAndBackward) {
  ModServer empty;
  ExpectNear(empty.TransformPoint(Point3D(1, 2, 3)), Point3D(1, 2, 3));
  ModObjectOutline outline({Point3D(1, 2, 3)}, {});
  auto copy = empty.TransformObject(&outline);
  ASSERT_NE(dynamic_cast<ModObjectOutline*>(copy.get()), nullptr);
  ExpectNear(dynamic_cast<ModObjectOutline*>(copy.get())->points[0], Point3D(1, 2, 3));

  ModServer s;
  s.AddMember(std::make_unique<ModExtrusion>(Point3D(1, 0, 0)));
  s.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 2, 0)));
  ExpectNear(s.TransformPoint(Point3D()), Point3D(1, 2, 0));
  ExpectNear(s.InverseTransformPoint(Point3D(1, 2, 0)), Point3D());
  // Order matters once a member does not commute: a lathe after a shift.
  ModServer turned;
  turned.AddMember(std::make_unique<ModExtrusion>(Point3D(1, 0, 0)));
  turned.AddMember(std::make_unique<ModLathe>(Point3D(), Point3D(0, 0, 1), std::numbers::pi / 2));
  ExpectNear(turned.TransformPoint(Point3D()), Point3D(0, 1, 0));
  ExpectNear(turned.InverseTransformPoint(Point3D(0, 1, 0)), Point3D());

  ModRefServer refs;
  refs.AddMember(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(5, 5, 5))));
  ExpectNear(refs.TransformPoint(Point3D(1, 2, 3)), Point3D(1, 2, 3));

  // Null members and references are not added, so every map, save and copy
  // finds an object in every entry.
  s.AddMember(nullptr);
  refs.AddMember(nullptr);
  ModExtrusion e(Point3D(0, 0, 1));
  e.AddReference(nullptr);
  EXPECT_EQ(s.GetMemberCount(), 2);
  EXPECT_EQ(refs.GetMemberCount(), 1);
  EXPECT_EQ(e.GetSubOperationCount(), 0);
  ExpectNear(e.TransformPoint(Point3D()), Point3D(0, 0, 1));
}

TEST(Server, RecordsRoundTripAndOldVersionsHaveNoEdges) {
  ModServer s;
  s.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 3)));
  s.AddMember(std::make_unique<ModLathe>(Point3D(), Point3D(1, 0, 0), 1.0));
  s.edges.resize(2);
  s.edges[0].dataset.text = "support";
  const std::vector<ModItem> items = s.Save();
  ModServer again;
  ASSERT_EQ(again.Load(items, 0), static_cast<std::int32_t>(items.size()));
  EXPECT_TRUE(SameItems(items, again.Save()));
  ASSERT_EQ(again.edges.size(), 2u);
  EXPECT_EQ(again.edges[0].dataset.text, "support");

  // Format version 0: a member in that version's layout, and no edges read.
  ModItemStream w;
  w.Begin(0);
  w.WriteInt(10);
  w.WriteCount(1);
  w.WriteInt(17);
  w.WriteCount(0);
  w.WriteCount(0);
  w.WriteString("");  // the dataset: text1, text2, 9 shorts, 3 doubles, 8 shorts, 2 doubles
  w.WriteString("");
  for (int k = 0; k < 9; ++k) w.WriteShort(0);
  for (int k = 0; k < 3; ++k) w.WriteDouble(0.0);
  for (int k = 0; k < 8; ++k) w.WriteShort(0);
  for (int k = 0; k < 2; ++k) w.WriteDouble(0.0);
  w.WriteShort(4);  // stepCount
  w.WriteShort(1);  // dataset.int1
  const std::int32_t memberEnd = w.GetItemCount();
  w.WriteCount(2);
  w.WriteString("a");
  w.WriteString("b");
  const std::vector<ModItem> old = w.ToArray();
  ModFormatVersionScope v0(0);
  ModServer server;
  EXPECT_EQ(server.Load(old, 0), memberEnd);
  ASSERT_EQ(server.GetMemberCount(), 1);
  EXPECT_EQ(server.GetMember(0)->stepCount, 4);
  EXPECT_TRUE(server.edges.empty());
}

TEST(Server, NestedObjectsOfAnotherClassAreDropped) {
  // A server record holding a reference where a modification belongs, and
  // a reference server holding an extrusion.
  ModItemStream w;
  w.Begin(0);
  w.WriteInt(10);
  w.WriteCount(1);
  w.AppendItems(ModReference(std::make_unique<ModTranslate>(Point3D(1, 0, 0))).Save());
  w.WriteCount(0);
  const std::vector<ModItem> items = w.ToArray();
  ModServer s;
  ASSERT_EQ(s.Load(items, 0), static_cast<std::int32_t>(items.size()));
  EXPECT_EQ(s.GetMemberCount(), 0);

  ModItemStream r;
  r.Begin(0);
  r.WriteInt(11);
  r.WriteCount(1);
  r.AppendItems(ModExtrusion().Save());
  const std::vector<ModItem> refItems = r.ToArray();
  ModRefServer refs;
  ASSERT_EQ(refs.Load(refItems, 0), static_cast<std::int32_t>(refItems.size()));
  EXPECT_EQ(refs.GetMemberCount(), 0);
}

TEST(Server, CopiesAppendToWhatTheTargetHolds) {
  ModServer a;
  a.AddMember(std::make_unique<ModExtrusion>(Point3D(1, 0, 0)));
  a.edges.resize(1);
  ModServer b;
  b.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 1, 0)));
  b.edges.resize(3);
  a.CopyTo(&b, 0);
  EXPECT_EQ(b.GetMemberCount(), 2);
  EXPECT_EQ(b.edges.size(), 1u);  // edges replaced
  ExpectNear(b.TransformPoint(Point3D()), Point3D(1, 1, 0));
  EXPECT_EQ(a.CopyTo(&a, 0), 0);
  ModRefServer r;
  EXPECT_EQ(a.CopyTo(&r, 0), 0);
}

TEST(Reference, WithoutAnOperationActsAsTheIdentity) {
  ModReference bare;
  ExpectNear(bare.TransformPoint(Point3D(1, 2, 3)), Point3D(1, 2, 3));
  ModObjectOutline outline({Point3D(4, 5, 6)}, {});
  EXPECT_NE(bare.TransformObject(&outline), nullptr);

  // A reference whose nested object is a contour: loaded, it holds an
  // identity operation, and what it saves loads again to the same items.
  ModItemStream w;
  w.Begin(0);
  w.WriteInt(6);
  w.AppendItems(ModContour().Save());
  const std::vector<ModItem> items = w.ToArray();
  ModReference r;
  ASSERT_EQ(r.Load(items, 0), static_cast<std::int32_t>(items.size()));
  ASSERT_NE(r.operation, nullptr);
  ExpectNear(r.TransformPoint(Point3D(1, 2, 3)), Point3D(1, 2, 3));
  const std::vector<ModItem> saved = r.Save();
  ModReference again;
  ASSERT_EQ(again.Load(saved, 0), static_cast<std::int32_t>(saved.size()));
  EXPECT_TRUE(SameItems(saved, again.Save()));
}

TEST(Reference, CopiesKeepTheOperationAndTheCache) {
  auto op = std::make_unique<ModOperation>();
  op->baseKind = ModKind::Operation;
  ModReference r(std::move(op));
  r.lcsCache.push_back(std::make_unique<ModBufferedLCS>());
  r.lcsCache.back()->parameter = 0.25;
  std::unique_ptr<Mod> c = r.Clone(0);
  auto* copy = dynamic_cast<ModReference*>(c.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(dynamic_cast<ModOperation*>(copy->operation.get()), nullptr);
  ASSERT_EQ(copy->lcsCache.size(), 1u);
  EXPECT_EQ(copy->lcsCache[0]->parameter, 0.25);
  EXPECT_TRUE(SameItems(r.Save(), copy->Save()));
  EXPECT_TRUE(copy->lcsCache.empty());  // Save empties the cache
}

}  // namespace
