/*
 * Round-trips saved kernel objects and definitions through CreateModFromItems and
 * CreateObjectDefFromItems. The factory reads from a start index, and consumed reports the items
 * read, or -1 on refusal. Truncated, unknown or mismatched input gives null, and an optional
 * expected kind filters the result. FakeServer and ServerKindScope exercise the registry of object
 * kinds: the scope registers a creator in its constructor and removes it in its destructor, so
 * tests outside a scope see that kind unregistered. FullContour and EveryKernelKind build objects
 * with non-default data, so a save, load and re-save compares real content.
 */
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "KernelTestSupport.h"
#include "modeller/kernel/DefArc.h"
#include "modeller/kernel/DefCircle.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefIntObj.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModItemFactory.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModMesh.h"
#include "modeller/kernel/ModOperation.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// A stand-in for one of the modeller objects' kinds: its kind item and a
// point.
class FakeServer : public Mod {
 public:
  std::int32_t GetKind() const override { return ModKind::Server; }
  // Save writes two items, the kind and the point, so a loaded FakeServer reports 2 consumed.
  std::vector<ModItem> Save() override {
    ModItemStream s;
    s.Begin(0);
    s.WriteInt(ModKind::Server);
    s.WritePoint(point);
    return s.ToArray();
  }
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override {
    ModItemStream s(items, start);
    s.SetPosition(0);
    std::int32_t k = 0;
    Point3D p;
    s.ReadInt(k);
    const int read = s.ReadPoint(p);
    // A failed read, an unreadable point or a kind other than Server returns -1 before point is
    // assigned, so a refused load leaves the object unchanged.
    if (s.Failed() || !read || k != ModKind::Server) return -1;
    point = p;
    // For a well-formed save this position is 2, the count the tests expect as consumed.
    return s.GetPosition();
  }
  Point3D point;
};

// Registers FakeServer for the test's lifetime.
class ServerKindScope {
 public:
  ServerKindScope() {
    // The constructor fails the test unless the registration reports Registered.
    EXPECT_EQ(RegisterModObjectKind(ModKind::Server, [] { return std::unique_ptr<Mod>(new FakeServer()); }),
              ModKindRegistration::Registered);
  }
  // Passing nullptr unregisters the kind, so the tests after the scope find Server without a class
  // again.
  ~ServerKindScope() { RegisterModObjectKind(ModKind::Server, nullptr); }
};

std::unique_ptr<ModContour> FullContour() {
  auto c = std::make_unique<ModContour>();
  for (const Point3D& p : {Point3D(0, 0, 1), Point3D(2, 0, 1), Point3D(2, 2, 1), Point3D(0, 2, 1)})
    c->inputNodes.emplace_back(p);
  // A non-default division count on one input node lets the round trip check that node datasets
  // survive.
  c->inputNodes[2].dataset.divisionCount = 4;
  // RefitLCS runs on the four input nodes before any mesh nodes are added.
  c->RefitLCS();
  for (const Point3D& p : {Point3D(0, 0, 1), Point3D(2, 0, 1), Point3D(2, 2, 1), Point3D(0, 2, 1)}) c->AddNode(p, 2);
  const std::int32_t quad[] = {1, 2, 3, 4};
  // Node numbers are 1-based here; the loaded element holds them as 0 to 3.
  c->AddElement(quad, ModContourElemKind::Quadrilateral4);
  c->corners = {0, 1, 2, 3};
  // Both children carry data, so their saves take part in the comparison.
  c->child1 = std::make_unique<ModContour>();
  c->child1->nodes.emplace_back(Point3D(1, 1, 1));
  c->child2 = std::make_unique<ModContour>();
  c->child2->inputNodes.emplace_back(Point3D(3, 3, 3));
  return c;
}

// One saved object of every kind the factory builds from its own classes.
std::vector<std::unique_ptr<Mod>> EveryKernelKind() {
  std::vector<std::unique_ptr<Mod>> all;
  auto mesh = std::make_unique<ModMesh>();
  mesh->AddDisplacement(2, Point3D(0.5, -1, 0));
  mesh->AddDisplacement(4, Point3D(0, 0, 3));
  all.push_back(std::move(mesh));
  all.push_back(std::make_unique<ModTranslate>(Point3D(1, 2, 3)));
  all.push_back(std::make_unique<ModScale>(Point3D(2, 3, 4), Point3D(1, 1, 1)));
  auto rotate = std::make_unique<ModRotate>();
  rotate->SetFromPoints(Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 0, 0));
  all.push_back(std::move(rotate));
  for (const std::int32_t k : {ModKind::LCS, ModKind::CylindricalLCS, ModKind::LCSVariant20, ModKind::LCSVariant21}) {
    auto l = std::make_unique<ModLCS>();
    l->kind = k;
    l->translate.vector = Point3D(0, 0, 5);
    all.push_back(std::move(l));
  }
  all.push_back(FullContour());
  auto operation = std::make_unique<ModOperation>();
  // With the value a loaded operation holds, the re-save matches the first save item for item.
  operation->baseKind = ModKind::Operation;  // what a loaded operation holds
  all.push_back(std::move(operation));
  all.push_back(std::make_unique<ModAxeRotate>(Point3D(0, 0, 0), Point3D(0, 0, 1), 0.25));
  return all;
}

TEST(ItemFactory, EveryKindRoundTrips) {
  ServerKindScope server;
  std::vector<std::unique_ptr<Mod>> all = EveryKernelKind();
  auto fake = std::make_unique<FakeServer>();
  fake->point = Point3D(7, 8, 9);
  all.push_back(std::move(fake));
  for (const auto& original : all) {
    const std::vector<ModItem> items = original->Save();
    ASSERT_FALSE(items.empty());
    // Behind two items of another object, read from start 2.
    std::vector<ModItem> stream{ModItem(std::int32_t{99}), ModItem(2.5)};
    stream.insert(stream.end(), items.begin(), items.end());
    std::int32_t consumed = 0;
    std::unique_ptr<Mod> back = CreateModFromItems(stream, &consumed, 2);
    // The message prints the kind item of the save that failed.
    ASSERT_NE(back, nullptr) << items[0].IntValue();
    const auto &read = *back, &written = *original;
    // typeid on the dereferenced objects compares dynamic types, so the factory must build the
    // exact class, not a base.
    EXPECT_EQ(typeid(read), typeid(written));
    EXPECT_EQ(consumed, static_cast<std::int32_t>(items.size()));
    // Re-saving the loaded object must give the same items.
    EXPECT_TRUE(SameItems(back->Save(), items)) << items[0].IntValue();

    // Every truncation is refused, with nothing built (the sanitizers watch
    // for leaks).
    for (std::size_t n = 0; n < items.size(); ++n) {
      // Every prefix of 0 to size minus 1 items must be refused, with consumed set to -1.
      consumed = 0;
      EXPECT_EQ(CreateModFromItems(ModItemSpan(items.data(), static_cast<std::int32_t>(n)), &consumed, 0), nullptr)
          << items[0].IntValue() << " cut to " << n;
      EXPECT_EQ(consumed, -1);
    }
  }
}

TEST(ItemFactory, KindsAndExpectations) {
  std::int32_t consumed = 0;
  // A cylindrical system is a ModLCS that keeps its variant.
  ModLCS cylinder;
  cylinder.kind = ModKind::CylindricalLCS;
  auto back = CreateModFromItems(cylinder.Save(), &consumed, 0);
  auto* l = dynamic_cast<ModLCS*>(back.get());
  ASSERT_NE(l, nullptr);
  // The variant kind survives the factory, so IsCylindrical stays true.
  EXPECT_TRUE(l->IsCylindrical());

  // A saved translation read as one.
  const ModTranslate t(Point3D(1, -2, 3));
  const std::vector<ModItem> items = ModTranslate(t.vector).Save();
  // The last argument names the expected kind. A translation reads two items, its kind and its
  // vector.
  auto tb = CreateModFromItems(items, &consumed, 0, ModKind::Translate);
  ASSERT_NE(dynamic_cast<ModTranslate*>(tb.get()), nullptr);
  ExpectNear(static_cast<ModTranslate&>(*tb).vector, Point3D(1, -2, 3));
  EXPECT_EQ(consumed, 2);

  // Another kind than expected: null, consumed not written.
  consumed = 77;
  // Expecting a scaling for a translation's items gives null and leaves consumed at 77.
  EXPECT_EQ(CreateModFromItems(items, &consumed, 0, ModKind::Scale), nullptr);
  EXPECT_EQ(consumed, 77);

  // Kinds without a class fail the load: 0, 22, and the objects' kinds while
  // nobody registered them; so does a start outside the items.
  for (const std::int32_t k : {0, 22, -1, ModKind::Object, ModKind::Server}) {
    // Each single-item stream holds just a kind. Server is refused here because no scope has
    // registered it.
    const std::vector<ModItem> one{ModItem(k)};
    consumed = 0;
    EXPECT_EQ(CreateModFromItems(one, &consumed, 0), nullptr) << k;
    EXPECT_EQ(consumed, -1);
  }
  consumed = 0;
  // Start 5 lies past the two items.
  EXPECT_EQ(CreateModFromItems(items, &consumed, 5), nullptr);
  EXPECT_EQ(consumed, -1);
  EXPECT_NE(CreateModFromItems(items, nullptr, 0), nullptr);  // the count is optional

  // The kinds without data consume nothing and are returned.
  const std::vector<ModItem> path{ModItem(std::int32_t{ModKind::Path})};
  // ModPath is built from its kind item, yet consumed is 0.
  auto p = CreateModFromItems(path, &consumed, 0);
  EXPECT_NE(dynamic_cast<ModPath*>(p.get()), nullptr);
  EXPECT_EQ(consumed, 0);

  // A refused load deletes the object: a scaling with a zero factor.
  std::vector<ModItem> zero = ModScale().Save();
  // The factor item becomes (0, 1, 1); ModScale's Load refuses it, and the factory deletes the
  // object.
  zero[1] = ModItem(Point3D(0, 1, 1));
  EXPECT_EQ(CreateModFromItems(zero, &consumed, 0), nullptr);
  EXPECT_EQ(consumed, -1);
}

TEST(ItemFactory, ObjectKindsRegisterThemselves) {
  // Registration is refused for a kind that is not an object kind, such as Translate or 22.
  EXPECT_EQ(RegisterModObjectKind(ModKind::Translate, [] { return std::unique_ptr<Mod>(new FakeServer()); }),
            ModKindRegistration::NotAnObjectKind);
  EXPECT_EQ(RegisterModObjectKind(22, [] { return std::unique_ptr<Mod>(new FakeServer()); }),
            ModKindRegistration::NotAnObjectKind);
  // Kinds 6 to 11, 15 and 17 count as object kinds; the kinds listed next do not.
  for (const std::int32_t k : {6, 7, 8, 9, 10, 11, 15, 17}) EXPECT_TRUE(IsModObjectKind(k)) << k;
  for (const std::int32_t k : {1, 5, 12, 13, 14, 16, 18, 19}) EXPECT_FALSE(IsModObjectKind(k)) << k;

  FakeServer s;
  s.point = Point3D(1, 2, 3);
  const std::vector<ModItem> items = s.Save();
  std::int32_t consumed = 0;
  {
    ServerKindScope scope;
    auto back = CreateModFromItems(items, &consumed, 0);
    ASSERT_NE(dynamic_cast<FakeServer*>(back.get()), nullptr);
    // The kind item plus the point item make 2.
    EXPECT_EQ(consumed, 2);
    // The kind's own Load refusing: deleted, null.
    std::vector<ModItem> bad = items;
    // A double where the point belongs makes FakeServer::Load return -1, so the factory returns
    // null and sets consumed to -1.
    bad[1] = ModItem(1.0);
    EXPECT_EQ(CreateModFromItems(bad, &consumed, 0), nullptr);
    EXPECT_EQ(consumed, -1);
  }
  // After the scope's destructor, the same items no longer load.
  EXPECT_EQ(CreateModFromItems(items, &consumed, 0), nullptr);  // unregistered again
}

TEST(ItemFactory, ContourWithEverythingThroughTheFactory) {
  const std::unique_ptr<ModContour> c = FullContour();
  // A non-default LCS translation checks that the contour's system is saved and read back with it.
  c->lcs->translate.vector = Point3D(0.5, 0, 0);
  const std::vector<ModItem> items = c->Save();
  std::int32_t consumed = 0;
  std::unique_ptr<Mod> m = CreateModFromItems(items, &consumed, 0);
  auto* back = dynamic_cast<ModContour*>(m.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(consumed, static_cast<std::int32_t>(items.size()));
  ExpectNear(back->lcs->translate.vector, Point3D(0.5, 0, 0));
  ASSERT_EQ(back->inputNodes.size(), 4u);
  EXPECT_EQ(back->inputNodes[2].dataset.divisionCount, 4);
  ASSERT_EQ(back->nodes.size(), 4u);
  ExpectNear(back->nodes[2].position, Point3D(2, 2, 1));
  ASSERT_EQ(back->elements.size(), 1u);
  // The 1-based quad numbers come back as 0-based indices.
  EXPECT_EQ(back->elements[0].nodeIndices, (std::vector<std::int32_t>{0, 1, 2, 3}));
  // The four saved corners are restored.
  EXPECT_EQ(back->GetCornerCount(), 4);
  ASSERT_NE(back->child1, nullptr);
  EXPECT_EQ(back->child1->nodes.size(), 1u);
  ASSERT_NE(back->child2, nullptr);
  EXPECT_EQ(back->child2->inputNodes.size(), 1u);
}

TEST(DefinitionFactory, EveryKindRoundTrips) {
  std::vector<std::unique_ptr<ModObjectDef>> all;
  auto polyline = std::make_unique<DefPolyLine>();
  polyline->segments.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
  polyline->segments.push_back(std::make_unique<ModSegmentLine>(Point3D(1, 0, 0)));
  all.push_back(std::move(polyline));
  auto contour = std::make_unique<DefContour>();
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0)})
    contour->segments.push_back(std::make_unique<ModSegmentLine>(p));
  // Rebuild runs once the three segments are in place, before the save.
  contour->Rebuild();
  all.push_back(std::move(contour));
  all.push_back(std::make_unique<DefArc>(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(0.6, 0.8, 0)));
  all.push_back(std::make_unique<DefCircle>(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(-1, 0, 0)));
  auto set = std::make_unique<DefIntObj>();
  set->polylines = {{Point3D(0, 0, 0), Point3D(1, 0, 0)}};
  all.push_back(std::move(set));

  for (const auto& original : all) {
    const std::vector<ModItem> items = original->Save();
    std::int32_t consumed = 0;
    std::unique_ptr<ModObjectDef> back = CreateObjectDefFromItems(items, &consumed, 0);
    ASSERT_NE(back, nullptr) << original->GetKind();
    const auto &read = *back, &written = *original;
    EXPECT_EQ(typeid(read), typeid(written));
    EXPECT_EQ(consumed, static_cast<std::int32_t>(items.size()));
    EXPECT_TRUE(SameItems(back->Save(), items)) << original->GetKind();
    // Each prefix shorter than the full save must be refused, with consumed set to -1.
    for (std::size_t n = 0; n < items.size(); ++n) {
      EXPECT_EQ(CreateObjectDefFromItems(ModItemSpan(items.data(), static_cast<std::int32_t>(n)), &consumed, 0),
                nullptr)
          << original->GetKind() << " cut to " << n;
      EXPECT_EQ(consumed, -1);
    }
  }
}

TEST(DefinitionFactory, KindsWithoutAClass) {
  std::int32_t consumed = 0;
  // A saved arc: four items, the same three points.
  const DefArc arc(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(0.6, 0.8, 0));
  // A fresh DefArc from the same three points is saved: the kind item plus three points, four
  // items in all.
  auto back = CreateObjectDefFromItems(DefArc(arc.start, arc.end, arc.through).Save(), &consumed, 0);
  auto* a = dynamic_cast<DefArc*>(back.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(consumed, 4);
  ExpectNear(a->through, Point3D(0.6, 0.8, 0));

  // Kinds 5, 6, 0 and 101 have no definition class, so each gives null and -1.
  for (const std::int32_t k : {5, 6, 0, 101}) {
    consumed = 0;
    EXPECT_EQ(CreateObjectDefFromItems(std::vector<ModItem>{ModItem(k)}, &consumed, 0), nullptr) << k;
    EXPECT_EQ(consumed, -1);
  }
  // The rectangle saves nothing of its own and consumes nothing.
  auto r = CreateObjectDefFromItems(std::vector<ModItem>{ModItem(std::int32_t{DefKind::Rectangle})}, &consumed, 0);
  EXPECT_NE(dynamic_cast<DefRectangle*>(r.get()), nullptr);
  EXPECT_EQ(consumed, 0);
}

}  // namespace
