// Handles of the special shapes, handle modes, edit edges, the anchor point
// and drawing through a recording view.
#include <numbers>

#include "ObjectsTestSupport.h"
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/DefAcisObject.h"

namespace {

// Three points on a circle of radius r about the origin in the xy plane, at 0, 90 and 180 degrees.
std::unique_ptr<ModObject> Circle(double r = 2.0) {
  return MakePrimitive(std::make_unique<DefCircle>(Point3D(r, 0, 0), Point3D(0, r, 0), Point3D(-r, 0, 0)));
}

std::unique_ptr<ModObject> Cylinder(const Point3D& v) {
  std::unique_ptr<ModObject> o = Circle();
  o->modifications.AddMember(std::make_unique<ModExtrusion>(v));
  o->shapeKind = ModShapeKind::Cylinder;
  return o;
}

// The scale reference shrinks the top of the height 4 extrusion in x and y about the origin; a
// factor near zero makes a cone.
std::unique_ptr<ModObject> Frustum(double factor) {
  std::unique_ptr<ModObject> o = Circle();
  auto e = std::make_unique<ModExtrusion>(Point3D(0, 0, 4));
  e->AddReference(std::make_unique<ModReference>(std::make_unique<ModScale>(Point3D(factor, factor, 1), Point3D())));
  o->modifications.AddMember(std::move(e));
  o->shapeKind = ModShapeKind::Frustum;
  return o;
}

// A fresh cursor per call, so the handle at i is looked up independently of earlier queries.
Point3D* HandleAt(ModObject& o, std::int32_t i) {
  PointCursor c(i);
  return o.NextPoint(c);
}

std::vector<std::int32_t> Modes(ModObject& o, std::int32_t n) {
  std::vector<std::int32_t> m;
  for (std::int32_t i = 0; i < n; ++i) m.push_back(o.GetHandleMode(i));
  return m;
}

// Handles 4 to 7 are base handles 0 to 3 raised by the extrusion (0, 0, 5); each successful
// NextPoint advances the cursor by one.
TEST(Handles, CylinderTopHandlesAndModes) {
  std::unique_ptr<ModObject> o = Cylinder(Point3D(0, 0, 5));
  o->definition->anchorPoints.resize(3);  // a list shorter than the four entries written
  for (std::int32_t i = 0; i < 4; ++i) {
    const Point3D base = *o->definition->GetHandle(i);
    PointCursor c(i + 4);
    const Point3D* top = o->NextPoint(c);
    ASSERT_NE(top, nullptr) << i;
    ExpectNear(*top, base + Point3D(0, 0, 5));
    EXPECT_EQ(c.position, i + 5);
  }
  // The handle queries grew the anchor list from three entries to four.
  EXPECT_EQ(o->definition->anchorPoints.size(), 4u);
  PointCursor past(8);
  // Past the last handle the result is null and the cursor stays where it was.
  EXPECT_EQ(o->NextPoint(past), nullptr);
  EXPECT_EQ(past.position, 8);
  EXPECT_EQ(Modes(*o, 8), (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 1, 4}));
  EXPECT_EQ(ModellerState().lock.Depth(), 0);  // every edit of the handle queries ended
  // Not claimed as a cylinder: only the circle's own handles.
  o->shapeKind = 0;
  EXPECT_EQ(HandleAt(*o, 4), nullptr);
  EXPECT_EQ(Modes(*o, 8), (std::vector<std::int32_t>{1, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(Handles, FrustumAndConeTops) {
  std::unique_ptr<ModObject> f = Frustum(0.5);
  ExpectNear(*HandleAt(*f, 7), Point3D(0, 0, 4));  // the top centre
  // Rim point (2, 0, 0) raised to (2, 0, 4), then halfway to the top centre (0, 0, 4), gives (1,
  // 0, 4), matching the factor 0.5.
  ExpectNear(*HandleAt(*f, 4), Point3D(1, 0, 4));  // halfway from the rim's raised point to the centre
  EXPECT_EQ(Modes(*f, 8), (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 1, 4}));

  // With factor 1e-9 the top shrinks to a point, so only one top handle, the apex, remains.
  std::unique_ptr<ModObject> cone = Frustum(1e-9);
  ExpectNear(*HandleAt(*cone, 4), Point3D(0, 0, 4));  // the apex
  PointCursor c(5);
  EXPECT_EQ(cone->NextPoint(c), nullptr);
  EXPECT_EQ(c.position, 5);
  EXPECT_EQ(cone->GetHandleMode(4), 4);
  EXPECT_EQ(cone->GetHandleMode(5), 0);
}

TEST(Handles, CentresOfParallelogramsSpheresAndBoxes) {
  std::unique_ptr<ModObject> p =
      MakePrimitive(MakeContour({Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(5, 2, 0), Point3D(1, 2, 0)}));
  p->shapeKind = ModShapeKind::Parallelogram;
  // The centre is the corner average: x = (0 + 4 + 5 + 1) / 4 = 2.5 and y = (0 + 0 + 2 + 2) / 4 =
  // 1; handle 8 is stored in referencePoint.
  ExpectNear(*HandleAt(*p, 8), Point3D(2.5, 1, 0));
  EXPECT_EQ(HandleAt(*p, 8), &p->referencePoint);
  EXPECT_EQ(Modes(*p, 4), (std::vector<std::int32_t>{3, 3, 2, 2}));
  // A crossed quadrilateral with equal opposite sides has no centre.
  std::unique_ptr<ModObject> crossed =
      MakePrimitive(MakeContour({Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(0, 1, 0), Point3D(2, 1, 0)}));
  crossed->shapeKind = ModShapeKind::Parallelogram;
  ASSERT_EQ(crossed->IsParallelogram(), 1);
  EXPECT_EQ(HandleAt(*crossed, 8), nullptr);

  std::unique_ptr<ModObject> box = MakeSquare(2.0);
  box->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 3)));
  box->shapeKind = ModShapeKind::Box;
  // For the 2 by 2 square extruded by 3, handle 10 is corner (2, 2, 0) raised, and handles 12 and
  // 13 are the base and top centres.
  ExpectNear(*HandleAt(*box, 10), Point3D(2, 2, 3));
  ExpectNear(*HandleAt(*box, 12), Point3D(1, 1, 0));
  ExpectNear(*HandleAt(*box, 13), Point3D(1, 1, 3));
  EXPECT_EQ(HandleAt(*box, 5), nullptr);  // edge handles are selection midpoints
  EXPECT_EQ(HandleAt(*box, 14), nullptr);
  EXPECT_EQ(Modes(*box, 14), (std::vector<std::int32_t>{3, 3, 2, 2, 0, 0, 0, 0, 4, 4, 4, 4, 0, 4}));

  std::vector<std::unique_ptr<ModSegment>> s;
  s.push_back(std::make_unique<ModSegmentLine>(Point3D(-1, 0, 0)));
  s.push_back(std::make_unique<ModSegmentArc>(Point3D(3, 0, 0), Point3D(1, 2, 0)));
  auto d = std::make_unique<DefContour>();
  for (auto& seg : s) d->segments.push_back(std::move(seg));
  std::unique_ptr<ModObject> sphere = MakePrimitive(std::move(d));
  // The profile runs from (-1, 0, 0) to (3, 0, 0) through (1, 2, 0), a circle of radius 2 about
  // (1, 0, 0), which handle 3 returns.
  sphere->modifications.AddMember(std::make_unique<ModLathe>(Point3D(), Point3D(1, 0, 0), 2.0 * std::numbers::pi));
  sphere->shapeKind = ModShapeKind::Sphere;
  ExpectNear(*HandleAt(*sphere, 3), Point3D(1, 0, 0));
  EXPECT_EQ(HandleAt(*sphere, 4), nullptr);
  EXPECT_EQ(Modes(*sphere, 4), (std::vector<std::int32_t>{1, 1, 1, 1}));
}

TEST(Handles, CompositeHandlesAreTheChildrensOwn) {
  ModObject c;
  c.AddChild(MakeSquare(1.0));
  c.AddChild(Circle(1.0));
  c.modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 1)));
  std::vector<Point3D*> handles;
  PointCursor cursor;
  while (Point3D* h = c.NextPoint(cursor)) handles.push_back(h);
  ASSERT_EQ(handles.size(), 8u);  // four corners, then the circle's three points and centre
  EXPECT_EQ(handles[1], c.GetChild(0)->definition->GetPoint(1));
  EXPECT_EQ(handles[4], &static_cast<DefCircle*>(c.GetChild(1)->definition.get())->p1);
  // The last one asked, mapped through the composite's modifications.
  ExpectNear(c.referencePoint, *handles[7] + Point3D(0, 0, 1));
  EXPECT_EQ(c.GetHandleMode(4), 0);
}

TEST(Handles, ADefinitionWithoutHandlesOffersItsAnchor) {
  // A contour definition without segments whose contour holds a triangle.
  auto d = std::make_unique<DefContour>();
  // Handles come from the contour's nodes, not segments; the expected anchor is the triangle's
  // centroid ((0 + 3 + 0) / 3, (0 + 0 + 3) / 3) = (1, 1).
  d->contour.AddNode(Point3D(0, 0, 0), -1);
  d->contour.AddNode(Point3D(3, 0, 0), -1);
  d->contour.AddNode(Point3D(0, 3, 0), -1);
  const std::int32_t triangle[3] = {1, 2, 3};
  d->contour.AddElement(triangle, 3);
  std::unique_ptr<ModObject> o = MakePrimitive(std::move(d));
  ASSERT_EQ(o->definition->GetHandleCount(), 0);
  const Point3D* h = HandleAt(*o, 0);
  ASSERT_NE(h, nullptr);
  ExpectNear(*h, Point3D(1, 1, 0));
  EXPECT_EQ(o->IsEditable(), 0);
  EXPECT_EQ(HandleAt(*o, 1), nullptr);

  // A view in which the element is not wholly visible finds nothing.
  RecordingView view;
  // The view hides (3, 0, 0) but not (1, 0, 0), so the triangle is not wholly visible; out is left
  // untouched, and a null view counts as all visible.
  view.hideFrom = 2.0;
  Point3D out(9, 9, 9);
  EXPECT_EQ(o->ComputeAnchorPoint(out, &view), 0);
  ExpectNear(out, Point3D(9, 9, 9));
  EXPECT_EQ(o->IsPointVisible(Point3D(1, 0, 0), &view), 1);
  EXPECT_EQ(o->IsPointVisible(Point3D(3, 0, 0), &view), 0);
  EXPECT_EQ(o->IsPointVisible(Point3D(3, 0, 0), nullptr), 1);
}

TEST(Handles, HostDefinitionsOfferTheirEdgesEndNodes) {
  // Claims four handles, but handles come from each edge's start and end nodes, so one edge gives
  // two.
  struct Host : DefAcisObject {
    std::int32_t GetHandleCount() override { return 4; }
  };
  std::unique_ptr<ModObject> o = MakePrimitive(std::make_unique<Host>());
  o->nodes = {DefEdgeNode(Point3D(1, 0, 0)), DefEdgeNode(Point3D(2, 0, 0))};
  o->edges.resize(1);
  o->edges[0].startNode = 1;
  o->edges[0].endNode = 0;
  ExpectNear(*HandleAt(*o, 0), Point3D(2, 0, 0));
  ExpectNear(*HandleAt(*o, 1), Point3D(1, 0, 0));
  EXPECT_EQ(HandleAt(*o, 2), nullptr);  // past the edges
  // A bad node index yields null rather than a point.
  o->edges[0].endNode = 7;              // a node index outside the list
  EXPECT_EQ(HandleAt(*o, 1), nullptr);
}

// Only line segments make edit edges; segment 2 closes back to point 0, while the arc and the
// circle make none.
TEST(EditEdges, LinesGiveEdgesAndArcsNone) {
  auto closed = std::make_unique<DefContour>();
  closed->segments.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
  closed->segments.push_back(std::make_unique<ModSegmentArc>(Point3D(2, 0, 0), Point3D(1, 1, 0)));
  closed->segments.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 2, 0)));
  std::unique_ptr<ModObject> a = MakePrimitive(std::move(closed));
  a->BuildEdgeList();
  ASSERT_EQ(a->M_ObjEditable::edges.size(), 2u);
  EXPECT_EQ(a->M_ObjEditable::edges[0].first, 0);
  EXPECT_EQ(a->M_ObjEditable::edges[0].second, 1);
  EXPECT_EQ(a->M_ObjEditable::edges[1].first, 2);
  EXPECT_EQ(a->M_ObjEditable::edges[1].second, 0);

  std::unique_ptr<ModObject> b = MakePrimitive(MakePolyLine({Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0)}));
  b->BuildEdgeList();
  ASSERT_EQ(b->M_ObjEditable::edges.size(), 2u);
  EXPECT_EQ(b->M_ObjEditable::edges[1].first, 1);
  EXPECT_EQ(b->M_ObjEditable::edges[1].second, 2);

  std::unique_ptr<ModObject> circle = Circle();
  circle->BuildEdgeList();
  EXPECT_TRUE(circle->M_ObjEditable::edges.empty());
}

TEST(Drawing, FlagsChooseEdgesAndNodeCrosses) {
  std::unique_ptr<ModObject> o = MakeSquare(2.0);
  RecordingView view;
  // Flag 2 draws the discretised edges in style 2, and flag 1 draws two cross arms at each node in
  // style 0.
  o->drawFlags = 2;
  o->Draw(&view, nullptr, nullptr);
  ASSERT_EQ(view.lines.size(), 4u);  // the four sides, discretised by Draw
  for (const auto& l : view.lines) EXPECT_EQ(l.style, 2);
  ExpectNear(view.lines[0].a, Point3D(0, 0, 0));
  ExpectNear(view.lines[0].b, Point3D(2, 0, 0));

  view.lines.clear();
  o->drawFlags = 1;
  o->Draw(&view, nullptr, nullptr);
  EXPECT_EQ(view.lines.size(), 8u);  // two cross arms at each corner node
  for (const auto& l : view.lines) EXPECT_EQ(l.style, 0);

  // Edges with an end that is not shown are left out.
  view.lines.clear();
  // Only the left side has both ends (0, 0, 0) and (0, 2, 0) shown, so it is the one edge drawn.
  view.hideFrom = 1.0;
  o->drawFlags = 2;
  o->Draw(&view, nullptr, nullptr);
  EXPECT_EQ(view.lines.size(), 1u);  // the left side x = 0
  // A null view draws nothing, has no bounding box and gives screen distance 0.
  o->Draw(nullptr, nullptr, nullptr);
  EXPECT_EQ(view.lines.size(), 1u);
  EXPECT_FALSE(o->GetBoundingBox(nullptr, nullptr));
  EXPECT_EQ(o->ScreenDistanceSquared(&view, ScreenPoint{}), 0.0);
}

}  // namespace
