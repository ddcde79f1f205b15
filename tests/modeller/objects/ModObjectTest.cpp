// The modeller object: structure and index walks, edge sequences, copies and
// clones, rediscretisation, shape keeping, systems after modifications and
// point maps.
#include <numbers>

#include "ObjectsTestSupport.h"
#include "modeller/objects/ModObjectOutline.h"

namespace {

// Builds a fresh ModObject, which starts as an empty composite, and moves each part in through
// AddChild in vector order, so child k is parts[k]; the parts vector is left holding null
// pointers.
std::unique_ptr<ModObject> CompositeOf(std::vector<std::unique_ptr<ModObject>> parts) {
  auto c = std::make_unique<ModObject>();
  for (auto& p : parts) c->AddChild(std::move(p));
  return c;
}

// Makes n squares whose sides grow by one each, so n = 3 with side 5.0 gives sides 5, 6 and 7, and
// wraps them with CompositeOf.
std::unique_ptr<ModObject> CompositeOfSquares(int n, double side) {
  std::vector<std::unique_ptr<ModObject>> parts;
  for (int k = 0; k < n; ++k) parts.push_back(MakeSquare(side + k));
  return CompositeOf(std::move(parts));
}

// A default ModObject reports kind 15, holds nothing, and answers every index lookup, negative or
// not, with nullptr.
TEST(Object, NewObjectIsAnEmptyComposite) {
  ModObject o;
  EXPECT_TRUE(o.IsComposite());
  EXPECT_EQ(o.GetKind(), 15);
  EXPECT_EQ(o.GetContourCount(), 0);
  EXPECT_EQ(o.GetOutlineCount(), 0);
  EXPECT_EQ(o.GetEdgeCount(), 0);
  EXPECT_EQ(o.GetAllEdgeCount(), 0);
  EXPECT_EQ(o.GetContour(0), nullptr);
  EXPECT_EQ(o.GetEdge(0), nullptr);
  EXPECT_EQ(o.GetModification(0, 0), nullptr);
  EXPECT_EQ(o.GetModification(-1, 0), nullptr);
  EXPECT_EQ(o.GetModification(0, 1), nullptr);  // no second server outside an edit
  EXPECT_EQ(o.GetModificationOperation(0, 0, 0), nullptr);
  EXPECT_EQ(o.dataset.int1, 0);
  // The result is used without a null check: even an empty object hands back a system for (-1,
  // -2), and that system, like the object's own map, leaves (1, 2, 3) where it is.
  ModLCS* l = o.GetOperationLCS(-1, -2);
  ExpectNear(l->TransformPoint(Point3D(1, 2, 3)), Point3D(1, 2, 3));
  ExpectNear(o.TransformPoint(Point3D(1, 2, 3)), Point3D(1, 2, 3));
  EXPECT_EQ(o.HasContent(), 0);
  EXPECT_FALSE(o.IsMarked());
  EXPECT_EQ(o.GetTranslation(), nullptr);
  o.SetTranslation(Point3D(1, 0, 0));  // not tracked: nothing recorded
  EXPECT_EQ(o.GetTranslation(), nullptr);
}

TEST(Object, CompositeWalksItsChildrenByIndex) {
  std::vector<std::unique_ptr<ModObject>> parts;
  parts.push_back(CompositeOfSquares(2, 1.0));
  parts.push_back(CompositeOfSquares(3, 5.0));
  std::unique_ptr<ModObject> c = CompositeOf(std::move(parts));
  // Contour indices run depth first across nested composites: 0 and 1 belong to the first child's
  // two squares, 2 to 4 to the second child's three, so 5 is past the end; five squares of four
  // points give the 20 points below.
  EXPECT_EQ(c->GetContourCount(), 5);
  const auto* second = c->GetContour(2);
  EXPECT_EQ(second, c->GetChild(1)->GetChild(0)->GetContour(0));
  const auto* fourth = c->GetContour(4);
  EXPECT_EQ(fourth, c->GetChild(1)->GetChild(2)->GetContour(0));
  EXPECT_EQ(c->GetContour(5), nullptr);
  EXPECT_EQ(c->GetContour(-1), nullptr);
  EXPECT_EQ(c->GetPointCount(), 20);
  // Handles run through the first child's points, then the second's.
  PointCursor cursor(4);
  // Cursor 4 is the fifth point: points 0 to 3 are the first square's, so it lands on point 0 of
  // the first child's second square.
  const auto handle = c->NextHandle(cursor);
  EXPECT_EQ(handle, c->GetChild(0)->GetChild(1)->definition->GetPoint(0));
  // A cursor equal to the point count, 20, is one past the last point, so no handle comes back.
  cursor = PointCursor(20);
  EXPECT_EQ(c->NextHandle(cursor), nullptr);
}

// Points are gathered through composites at any depth, in child order.
TEST(Object, CompositeCollectsThePointsOfNestedDefinitions) {
  const auto circle = [](double r) {
    return MakePrimitive(std::make_unique<DefCircle>(Point3D(r, 0, 0), Point3D(0, r, 0), Point3D(-r, 0, 0)));
  };
  std::vector<std::unique_ptr<ModObject>> inner;
  inner.push_back(circle(2.0));
  std::vector<std::unique_ptr<ModObject>> parts;
  parts.push_back(circle(1.0));
  parts.push_back(CompositeOf(std::move(inner)));
  std::unique_ptr<ModObject> c = CompositeOf(std::move(parts));
  std::vector<Point3D> points;
  c->CollectPoints(points);
  ASSERT_EQ(points.size(), 8u);  // three points and the centre of each circle
  // The radius-1 circle is collected first and fills indices 0 to 3, so index 4 is the first point
  // of the radius-2 circle reached through the nested composite.
  ExpectNear(points[4], Point3D(2, 0, 0));
}

// GetEdgeCount counts the object's own edges followed by its references' edges, 4 + 2 = 6;
// GetAllEdge goes on into the modifications' edges, so it has 7 entries and index 6 is the first
// modification edge.
TEST(Object, EdgeSequencesEndWithTheServersEdges) {
  std::unique_ptr<ModObject> o = MakeSquare();
  o->Discretize();
  ASSERT_EQ(o->edges.size(), 4u);
  o->references.edges.resize(2);
  o->modifications.edges.resize(1);
  EXPECT_EQ(o->GetEdgeCount(), 6);
  // Each edge is asked for before the lists are read.
  const auto* own = o->GetEdge(3);
  EXPECT_EQ(own, &o->edges[3]);
  const auto* referenced = o->GetEdge(4);
  EXPECT_EQ(referenced, &o->references.edges[0]);
  const auto* referencedToo = o->GetEdge(5);
  EXPECT_EQ(referencedToo, &o->references.edges[1]);
  // GetEdge stops after the reference edges, so index 6 is out of range here even though
  // GetAllEdge below still answers it.
  EXPECT_EQ(o->GetEdge(6), nullptr);
  const auto* modification = o->GetAllEdge(6);
  EXPECT_EQ(modification, &o->modifications.edges[0]);
  EXPECT_EQ(o->GetAllEdge(7), nullptr);
}

// Discretize rebuilds the edges from the definition but keeps each edge's dataset by index, so
// texts on edges 0 to 3 survive a change from 4 to 5 corners and the added edge 4 starts with an
// empty text.
TEST(Object, DiscretizeKeepsEdgeTextsByPosition) {
  std::unique_ptr<ModObject> o = MakeSquare();
  o->Discretize();
  for (int k = 0; k < 4; ++k) o->edges[static_cast<std::size_t>(k)].dataset.text = "edge" + std::to_string(k);
  // Replacing the definition does not touch the edges; only the second Discretize rebuilds them.
  o->definition =
      MakeContour({Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(3, 1, 0), Point3D(1, 2, 0), Point3D(0, 1, 0)});
  o->Discretize();
  ASSERT_EQ(o->edges.size(), 5u);
  EXPECT_EQ(o->edges[3].dataset.text, "edge3");
  EXPECT_EQ(o->edges[4].dataset.text, "");
  // Edge 1 now runs from (2, 0, 0) to (3, 1, 0), so its end point shows the new geometry while its
  // text stays.
  ExpectNear(o->edges[1].points[1], Point3D(3, 1, 0));  // the new shape
  std::vector<Segment3D> segments;
  o->CollectEdgeSegments(segments);
  // Five corners give five segments and five nodes, one per edge of the closed contour.
  EXPECT_EQ(segments.size(), 5u);
  std::vector<Point3D> nodes;
  o->CollectNodePoints(nodes);
  EXPECT_EQ(nodes.size(), 5u);
}

// CopyTo with flag 1 copies the definition, the contour slots, shapeKind and userInt5, but leaves
// the target's modifications, nodes and edges as they were.
TEST(Object, CopyWithFlagOneCopiesOnlyTheShape) {
  std::unique_ptr<ModObject> o = MakeSquare();
  o->Discretize();
  o->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 1)));
  o->contours.push_back(std::make_unique<ModContour>());
  o->contours.push_back(nullptr);
  o->shapeKind = 6;
  o->userInt5 = 9;
  o->drawFlags = 1;
  ModObject target;
  target.modifications.AddMember(std::make_unique<ModLathe>());
  target.nodes.resize(7);
  // A return of 1 marks a completed copy; the ModLathe and the 7 nodes already in the target are
  // still there afterwards.
  ASSERT_EQ(o->CopyTo(&target, 1), 1);
  EXPECT_EQ(target.modifications.GetMemberCount(), 1);
  EXPECT_NE(dynamic_cast<ModLathe*>(target.modifications.GetMember(0)), nullptr);
  EXPECT_EQ(target.nodes.size(), 7u);
  EXPECT_TRUE(target.edges.empty());
  ASSERT_NE(target.definition, nullptr);
  EXPECT_EQ(target.definition->GetPointCount(), 4);
  ASSERT_EQ(target.contours.size(), 2u);
  EXPECT_NE(target.contours[0], nullptr);
  // Contour slots are copied one for one, the null slot included.
  EXPECT_EQ(target.contours[1], nullptr);
  EXPECT_EQ(target.shapeKind, 6);
  EXPECT_EQ(target.userInt5, 9);
  EXPECT_EQ(target.drawFlags, 3);  // not copied

  // A target that is not a ModObject is refused with 0.
  ModContour notAnObject;
  EXPECT_EQ(o->CopyTo(&notAnObject, 0), 0);
}

// Clone with flag 0 carries children, nested modifications with their sub-operations, object
// references, contour slots and the plain fields; comparing the Save item lists checks all of them
// at once.
TEST(Object, CloneEqualsTheOriginal) {
  std::vector<std::unique_ptr<ModObject>> parts;
  parts.push_back(MakeSquare(2.0));
  parts.push_back(MakePrimitive(std::make_unique<DefCircle>(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(-1, 0, 0))));
  std::unique_ptr<ModObject> c = CompositeOf(std::move(parts));
  // The children are discretised first so the original has edges when it is cloned and compared.
  for (const auto& child : c->children) child->Discretize();
  auto extrusion = std::make_unique<ModExtrusion>(Point3D(0, 0, 2));
  extrusion->AddReference(std::make_unique<ModReference>(std::make_unique<ModScale>(Point3D(2, 2, 1), Point3D())));
  c->modifications.AddMember(std::move(extrusion));
  c->references.AddMember(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(1, 1, 1))));
  c->contours.push_back(std::make_unique<ModContour>());
  c->userShort = -3;
  c->mark = 1;
  c->interior.text = "inside";
  std::unique_ptr<ModObject> copy = CloneAs<ModObject>(*c, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(SameItems(c->Save(), copy->Save()));
  // mark = 1 on the original shows up as IsMarked on the copy.
  EXPECT_TRUE(copy->IsMarked());
  // The editable copy is a clone too.
  std::unique_ptr<M_ObjEditable> editable = c->CloneForEdit();
  // CloneForEdit returns the M_ObjEditable interface, so the object is reached by a downcast.
  auto* asObject = dynamic_cast<ModObject*>(editable.get());
  ASSERT_NE(asObject, nullptr);
  EXPECT_TRUE(SameItems(c->Save(), asObject->Save()));
}

// The square answers true even with a squashing pyramid, while the circle answers false once the
// squash is added; a sub-operation scale of (2, 2, 3) keeps the plane shape but not the space
// shape.
TEST(Object, KeepsShapeForContoursWhateverTheModifications) {
  auto squash = [] {
    auto py = std::make_unique<ModPyramid>();
    // Scaling y by 0.001 while x and z stay 1 distorts a cross-section, which the false results
    // below depend on.
    py->scales = {Point3D(1, 0.001, 1)};
    return py;
  };
  std::unique_ptr<ModObject> square = MakeSquare();
  square->modifications.AddMember(squash());
  EXPECT_TRUE(square->KeepsShapeInPlane());
  std::unique_ptr<ModObject> circle =
      MakePrimitive(std::make_unique<DefCircle>(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(-1, 0, 0)));
  EXPECT_TRUE(circle->KeepsShapeInPlane());
  circle->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 1)));
  EXPECT_TRUE(circle->KeepsShapeInPlane());
  auto scaled = std::make_unique<ModExtrusion>(Point3D(0, 0, 1));
  scaled->AddReference(std::make_unique<ModReference>(std::make_unique<ModScale>(Point3D(2, 2, 3), Point3D())));
  circle->modifications.AddMember(std::move(scaled));
  EXPECT_TRUE(circle->KeepsShapeInPlane());
  EXPECT_FALSE(circle->KeepsShapeInSpace());
  circle->modifications.AddMember(squash());
  EXPECT_FALSE(circle->KeepsShapeInPlane());
}

TEST(Object, OperationSystemsFollowTheModifications) {
  // The square's own system sits at its centre (1, 1, 0) with the global axes.
  std::unique_ptr<ModObject> o = MakeSquare(2.0);
  // Mapping the local origin back to global coordinates gives where the system sits.
  ExpectNear(o->GetOperationLCS(-1, -2)->InverseTransformPoint(Point3D()), Point3D(1, 1, 0));
  o->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 3)));
  o->modifications.AddMember(std::make_unique<ModLathe>(Point3D(0, 0, 0), Point3D(0, 2, 0), std::numbers::pi / 2));
  // After the extrusion the frame is lifted by 3; after the quarter turn about
  // the global y axis its origin (1, 1, 3) has gone to (3, 1, -1).
  ModLCS* first = o->GetOperationLCS(0, -2);
  // GetOperationLCS(k, -2) is the system after modification k: after the extrusion it is lifted to
  // (1, 1, 3) with the x axis unchanged, so local (1, 0, 0) lands on (2, 1, 3).
  ExpectNear(first->InverseTransformPoint(Point3D()), Point3D(1, 1, 3));
  ExpectNear(first->InverseTransformPoint(Point3D(1, 0, 0)), Point3D(2, 1, 3));
  ModLCS* second = o->GetOperationLCS(1, -2);
  // Each modification index gets its own system object.
  EXPECT_NE(first, second);
  ExpectNear(second->InverseTransformPoint(Point3D()), Point3D(3, 1, -1));
  // The quarter turn about y sends a global (x, z) to (z, -x): (2, 1, 3) goes to (3, 1, -2), so
  // the turned x axis points along -z.
  ExpectNear(second->InverseTransformPoint(Point3D(1, 0, 0)), Point3D(3, 1, -2));
  // Served from the modification's cache the second time.
  EXPECT_EQ(o->modifications.GetMember(1)->lcsCache.size(), 1u);
  ExpectNear(o->GetOperationLCS(1, -2)->InverseTransformPoint(Point3D()), Point3D(3, 1, -1));
  // The repeated request adds no second cache entry, so the cached system is reused.
  EXPECT_EQ(o->modifications.GetMember(1)->lcsCache.size(), 1u);
}

TEST(Object, TransformPointWorksInTheObjectsSystem) {
  // A square standing in the plane y = 0: its system's z axis is the plane's
  // normal, so an extrusion by (0, 0, 1) moves points by one unit along y.
  std::unique_ptr<ModObject> o =
      MakePrimitive(MakeContour({Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 0, 2), Point3D(0, 0, 2)}));
  o->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 1)));
  const Point3D p(0.5, 0.0, 1.5);
  // Only the size of the y move is checked, so either orientation of the plane's normal passes; x
  // and z must not change.
  const Point3D q = o->TransformPoint(p);
  EXPECT_NEAR(q.x, p.x, 1e-9);
  EXPECT_NEAR(q.z, p.z, 1e-9);
  EXPECT_NEAR(std::fabs(q.y - p.y), 1.0, 1e-9);
  // The inverse map takes q back to p.
  ExpectNear(o->InverseTransformPoint(q), p);
}

TEST(Object, TransformedCopiesCarryTheSubOperations) {
  // Whole-object maps apply the modifications' sub-operations (a sweep's own
  // displacement belongs to its body at a parameter).
  std::unique_ptr<ModObject> o = MakeSquare();
  auto e = std::make_unique<ModExtrusion>(Point3D(0, 0, 5));
  e->AddReference(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(0, 1, 0))));
  o->modifications.AddMember(std::move(e));
  // The copy moves by the extrusion's translate of (0, 1, 0) only, not by its direction (0, 0, 5):
  // handle 2, at (1, 1, 0), comes out at (1, 2, 0).
  std::unique_ptr<ModObject> moved = o->NewTransformedCopy();
  ASSERT_NE(moved, nullptr);
  PointCursor c(2);
  ExpectNear(*moved->NextHandle(c), Point3D(1, 2, 0));
  std::unique_ptr<ModObject> back = moved->NewInverseTransformedCopy();
  c = PointCursor(2);
  // Undoing the translate gives (1, 1, 0); -0.0 equals 0.0, so the sign of the zero does not
  // matter.
  ExpectNear(*back->NextHandle(c), Point3D(1, 1, -0.0));
  PointCursor same(2);
  ExpectNear(*o->NextHandle(same), Point3D(1, 1, 0));  // the original stays

  std::vector<std::unique_ptr<ModObject>> parts;
  parts.push_back(std::move(o));
  std::unique_ptr<ModObject> composite = CompositeOf(std::move(parts));
  // The composite has no modifications of its own, yet its transformed copy still moves the
  // child's handle to (1, 2, 0), so the child's sub-operations are applied inside it.
  std::unique_ptr<ModObject> mappedComposite = composite->NewTransformedCopy();
  c = PointCursor(2);
  ExpectNear(*mappedComposite->NextHandle(c), Point3D(1, 2, 0));
}

TEST(Object, ModificationAccessors) {
  std::unique_ptr<ModObject> o = MakeSquare();
  auto e = std::make_unique<ModExtrusion>(Point3D(0, 0, 1));
  e->AddReference(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(1, 0, 0))));
  e->flag1 = 1;
  ModExtrusion* raw = e.get();
  o->modifications.AddMember(std::make_unique<ModLathe>());
  o->modifications.AddMember(std::move(e));
  // Modification index -1 picks the last one, the extrusion; 2 is past the two modifications.
  EXPECT_EQ(o->GetModification(-1, 0), raw);
  EXPECT_EQ(o->GetModification(2, 0), nullptr);
  // The first two indices pick the modification and its reference; the extrusion has one
  // reference, so reference 1 and reference -1 both give nullptr, and -1 does not mean the last
  // one here.
  EXPECT_EQ(o->GetModificationOperation(1, 0, 0), raw->references[0]->operation.get());
  EXPECT_EQ(o->GetModificationOperation(1, 1, 0), nullptr);
  EXPECT_EQ(o->GetModificationOperation(1, -1, 0), nullptr);
  EXPECT_TRUE(o->IsMarked());
  EXPECT_EQ(o->HasContent(), 2);
  // With trackTranslation set, SetTranslation stores a translation whose vector GetTranslation
  // returns.
  o->trackTranslation = 1;
  o->SetTranslation(Point3D(0, 3, 0));
  ASSERT_NE(o->GetTranslation(), nullptr);
  ExpectNear(o->GetTranslation()->vector, Point3D(0, 3, 0));
}

}  // namespace
