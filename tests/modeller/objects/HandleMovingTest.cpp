// Moving handles keeps the shape: circles, cylinders, frustums, spheres,
// sectors, parallelograms and boxes, vertical outlines, and the fallbacks.
#include <numbers>

#include "ObjectsTestSupport.h"
#include "modeller/kernel/CircleThroughThreePoints.h"
#include "modeller/kernel/ModellerState.h"

namespace {

std::unique_ptr<ModObject> Circle(double r = 2.0) {
  return MakePrimitive(std::make_unique<DefCircle>(Point3D(r, 0, 0), Point3D(0, r, 0), Point3D(-r, 0, 0)));
}

DefCircle& CircleOf(ModObject& o) { return *static_cast<DefCircle*>(o.definition.get()); }

double Radius(ModObject& o) {
  DefCircle& c = CircleOf(o);
  return CircleRadiusThroughThreePoints(c.p1, c.p2, c.p3);
}

Point3D Centre(ModObject& o) {
  DefCircle& c = CircleOf(o);
  return CircleCentreThroughThreePoints(c.p1, c.p2, c.p3);
}

ModExtrusion& Extrusion(ModObject& o) { return *static_cast<ModExtrusion*>(o.modifications.GetMember(0)); }

std::vector<Point3D> Corners(ModObject& o) {
  std::vector<Point3D> p;
  for (const auto& s : static_cast<DefContour*>(o.definition.get())->segments.segments) p.push_back(s->point);
  return p;
}

void ExpectCorners(ModObject& o, std::initializer_list<Point3D> expected) {
  const std::vector<Point3D> p = Corners(o);
  ASSERT_EQ(p.size(), expected.size());
  std::size_t k = 0;
  for (const Point3D& e : expected) ExpectNear(p[k++], e);
}

std::unique_ptr<ModObject> Box() {
  std::unique_ptr<ModObject> o =
      MakePrimitive(MakeContour({Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 2, 0), Point3D(0, 2, 0)}));
  o->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 3)));
  o->shapeKind = ModShapeKind::Box;
  return o;
}

TEST(MoveHandle, CircleRadiusAndCentre) {
  std::unique_ptr<ModObject> o = Circle(2.0);
  ASSERT_TRUE(o->MoveHandle(0, Point3D(1, 0, 0)));  // handle 0 from (2, 0, 0) to distance 3
  EXPECT_NEAR(Radius(*o), 3.0, 1e-9);
  ExpectNear(Centre(*o), Point3D());
  // Onto the centre: nothing changes.
  o->MoveHandle(1, Point3D(0, -3 + 1e-5, 0));
  EXPECT_NEAR(Radius(*o), 3.0, 1e-9);
  // Off the plane: the circle is lifted.
  o->MoveHandle(2, Point3D(0, 0, 1));
  ExpectNear(Centre(*o), Point3D(0, 0, 1));
  EXPECT_NEAR(Radius(*o), 3.0, 1e-9);
  // The centre handle translates the circle.
  std::unique_ptr<ModObject> c = Circle(2.0);
  c->MoveHandle(3, Point3D(1, 2, 0));
  ExpectNear(CircleOf(*c).p1, Point3D(3, 2, 0));
  ExpectNear(CircleOf(*c).p2, Point3D(1, 4, 0));
  ExpectNear(CircleOf(*c).p3, Point3D(-1, 2, 0));
  // A circle of no size opens in the coordinate plane of the drag, with the
  // drag's length as radius; a drag along one axis spans no plane.
  std::unique_ptr<ModObject> dot = Circle(0.0);
  dot->MoveHandle(0, Point3D(0, 0, 2));
  EXPECT_NEAR(Radius(*dot), 0.0, 1e-12);
  dot->MoveHandle(0, Point3D(0, 2, 1));
  EXPECT_NEAR(Radius(*dot), std::sqrt(5.0), 1e-9);
  ExpectNear(CircleOf(*dot).p2, Point3D(0, -1, 2));  // the yz plane
  EXPECT_EQ(ModellerState().lock.Depth(), 0);
}

TEST(MoveHandle, CylinderHeightAndTop) {
  const auto cylinder = [] {
    std::unique_ptr<ModObject> o = Circle(1.0);
    o->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 5)));
    o->shapeKind = ModShapeKind::Cylinder;
    return o;
  };
  std::unique_ptr<ModObject> a = cylinder();
  a->MoveHandle(5, Point3D(1, 1, 2));
  ExpectNear(Extrusion(*a).direction, Point3D(0, 0, 7));
  std::unique_ptr<ModObject> b = cylinder();
  b->MoveHandle(7, Point3D(1, 1, 2));
  ExpectNear(Extrusion(*b).direction, Point3D(1, 1, 7));

  EXPECT_TRUE(b->MoveHandleBy(7, 10.0));
  EXPECT_NEAR(Extrusion(*b).direction.Length(), 10.0, 1e-9);
  EXPECT_TRUE(b->MoveHandleBy(5, 4.0));  // a side handle takes a radius
  EXPECT_NEAR(Radius(*b), 4.0, 1e-9);
}

TEST(MoveHandle, FrustumRimAndTypedRadius) {
  std::unique_ptr<ModObject> o = Circle(2.0);
  auto e = std::make_unique<ModExtrusion>(Point3D(0, 0, 4));
  e->AddReference(std::make_unique<ModReference>(std::make_unique<ModScale>(Point3D(0.5, 0.5, 1), Point3D())));
  o->modifications.AddMember(std::move(e));
  o->shapeKind = ModShapeKind::Frustum;
  ModScale& scale = *static_cast<ModScale*>(Extrusion(*o).references[0]->operation.get());
  // Rim handle 4 at (1, 0, 4) dragged to (2, 0, 6): height 6, top radius 2.
  o->MoveHandle(4, Point3D(1, 0, 2));
  ExpectNear(Extrusion(*o).direction, Point3D(0, 0, 6));
  ExpectNear(scale.GetFactors(), Point3D(1, 1, 1));
  PointCursor c(4);
  ExpectNear(*o->NextPoint(c), Point3D(2, 0, 6));
  // A typed top radius of 3 over the base radius 2.
  EXPECT_TRUE(o->MoveHandleBy(4, 3.0));
  ExpectNear(scale.GetFactors(), Point3D(1.5, 1.5, 1));
  // The top centre takes an extrusion length.
  EXPECT_TRUE(o->MoveHandleBy(7, 2.0));
  EXPECT_NEAR(Extrusion(*o).direction.Length(), 2.0, 1e-9);
}

TEST(MoveHandle, BoxCornersEdgesAndHeight) {
  std::unique_ptr<ModObject> o = Box();
  o->MoveHandle(0, Point3D(-1, -1, 0));
  ExpectCorners(*o, {Point3D(-1, -1, 0), Point3D(4, -1, 0), Point3D(4, 2, 0), Point3D(-1, 2, 0)});
  EXPECT_EQ(o->IsBox(), 1);

  std::unique_ptr<ModObject> edge = Box();
  edge->MoveHandle(4, Point3D(0, -1, 0));
  ExpectCorners(*edge, {Point3D(0, -1, 0), Point3D(4, -1, 0), Point3D(4, 2, 0), Point3D(0, 2, 0)});

  // A corner onto its neighbour would collapse a side: nothing moves.
  std::unique_ptr<ModObject> same = Box();
  same->MoveHandle(0, Point3D(4, 0, 0));
  ExpectCorners(*same, {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 2, 0), Point3D(0, 2, 0)});

  // A top corner changes only the height of an upright box; the base centre
  // moves the base.
  std::unique_ptr<ModObject> top = Box();
  top->MoveHandle(9, Point3D(1, 1, 2));
  ExpectNear(Extrusion(*top).direction, Point3D(0, 0, 5));
  top->MoveHandle(13, Point3D(1, 0, 0));
  ExpectNear(Extrusion(*top).direction, Point3D(1, 0, 5));
  top->MoveHandle(12, Point3D(0, 0, 1));
  ExpectNear(Corners(*top)[2], Point3D(4, 2, 1));

  // Typed side lengths and height.
  std::unique_ptr<ModObject> typed = Box();
  EXPECT_TRUE(typed->MoveHandleBy(0, 5.0));
  ExpectCorners(*typed, {Point3D(-1, 0, 0), Point3D(4, 0, 0), Point3D(4, 2, 0), Point3D(-1, 2, 0)});
  EXPECT_TRUE(typed->MoveHandleBy(3, 3.0));  // handle 3 along the side from handle 0
  EXPECT_NEAR((Corners(*typed)[3] - Corners(*typed)[0]).Length(), 3.0, 1e-9);
  EXPECT_TRUE(typed->MoveHandleBy(10, 7.0));
  EXPECT_NEAR(Extrusion(*typed).direction.Length(), 7.0, 1e-9);
  EXPECT_FALSE(typed->MoveHandleBy(1, 0.0));
  EXPECT_EQ(ModellerState().lock.Depth(), 0);
}

TEST(MoveHandle, ParallelogramKeepsItsSidesParallel) {
  std::unique_ptr<ModObject> o =
      MakePrimitive(MakeContour({Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(5, 2, 0), Point3D(1, 2, 0)}));
  o->shapeKind = ModShapeKind::Parallelogram;
  // Corner 2 moves; its neighbours slide along their sides' directions.
  o->MoveHandle(2, Point3D(1, 1, 0));
  ExpectCorners(*o, {Point3D(0, 0, 0), Point3D(4.5, 0, 0), Point3D(6, 3, 0), Point3D(1.5, 3, 0)});
  EXPECT_EQ(o->IsParallelogram(), 1);
  // The centre handle translates it.
  o->MoveHandle(8, Point3D(0, 0, 2));
  ExpectNear(Corners(*o)[0], Point3D(0, 0, 2));
}

TEST(MoveHandle, SphereAndSector) {
  auto d = std::make_unique<DefContour>();
  d->segments.push_back(std::make_unique<ModSegmentLine>(Point3D(-1, 0, 0)));
  d->segments.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 0, 0), Point3D(0, 1, 0)));
  std::unique_ptr<ModObject> sphere = MakePrimitive(std::move(d));
  sphere->modifications.AddMember(
      std::make_unique<ModLathe>(Point3D(-1, 0, 0), Point3D(1, 0, 0), 2 * std::numbers::pi));
  sphere->shapeKind = ModShapeKind::Sphere;
  sphere->MoveHandle(2, Point3D(0, 2, 0));  // the arc's top to radius 3
  ExpectCorners(*sphere, {Point3D(-3, 0, 0), Point3D(3, 0, 0)});
  EXPECT_EQ(sphere->IsSphere(), 1);
  EXPECT_TRUE(sphere->MoveHandleBy(0, 5.0));
  ExpectCorners(*sphere, {Point3D(-5, 0, 0), Point3D(5, 0, 0)});
  sphere->MoveHandle(3, Point3D(0, 0, 1));  // the centre moves the whole profile
  ExpectCorners(*sphere, {Point3D(-5, 0, 1), Point3D(5, 0, 1)});

  const double h = std::sqrt(0.5);
  auto s = std::make_unique<DefContour>();
  s->segments.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 0, 0), Point3D(h, h, 0)));
  s->segments.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 1, 0)));
  s->segments.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
  std::unique_ptr<ModObject> sector = MakePrimitive(std::move(s));
  sector->shapeKind = ModShapeKind::Sector;
  sector->MoveHandle(1, Point3D(0, 1, 0));  // the second end away from the centre
  EXPECT_EQ(sector->IsSector(), 1);
  sector->MoveHandle(2, Point3D(5, 5, 0));  // the centre drags the whole sector
  ExpectNear(Corners(*sector)[0], Point3D(6, 5, 0), 1e-9);
  EXPECT_EQ(sector->IsSector(), 1);
}

TEST(MoveHandle, VerticalOutlinesMoveAlongTheWall) {
  // A house-shaped wall in the plane y = 0.
  const auto house = [] {
    return MakePrimitive(
        MakeContour({Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 0, 3), Point3D(2, 0, 5), Point3D(0, 0, 3)}));
  };
  std::unique_ptr<ModObject> o = house();
  o->MoveHandle(1, Point3D(1, 0, 0));  // the right side follows its corner
  ExpectCorners(*o, {Point3D(0, 0, 0), Point3D(5, 0, 0), Point3D(5, 0, 3), Point3D(2, 0, 5), Point3D(0, 0, 3)});
  std::unique_ptr<ModObject> off = house();
  off->MoveHandle(3, Point3D(0, 1, 0));  // off the wall: the whole outline
  ExpectCorners(*off, {Point3D(0, 1, 0), Point3D(4, 1, 0), Point3D(4, 1, 3), Point3D(2, 1, 5), Point3D(0, 1, 3)});
  std::unique_ptr<ModObject> up = house();
  up->MoveHandle(3, Point3D(0, 0, 1));  // up: only the handle dragged
  ExpectNear(Corners(*up)[3], Point3D(2, 0, 6));
  ExpectNear(Corners(*up)[2], Point3D(4, 0, 3));
}

TEST(MoveHandle, FallbacksForCompositesAndMissingHandles) {
  // A composite: the child's point moves by d and nothing else.
  ModObject c;
  c.AddChild(MakeSquare(1.0));
  c.AddChild(MakeSquare(2.0));
  c.MoveHandle(5, Point3D(0, 0, 1));
  ExpectCorners(*c.GetChild(1), {Point3D(0, 0, 0), Point3D(2, 0, 1), Point3D(2, 2, 0), Point3D(0, 2, 0)});
  ExpectCorners(*c.GetChild(0), {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0)});

  // A level square: a missing handle (the midpoint of edge 1-2) takes the
  // inherited drag of 2 d, which moves both ends of the edge by d.
  std::unique_ptr<ModObject> square = MakeSquare(1.0);
  EXPECT_TRUE(square->MoveHandle(5, Point3D(0.5, 0, 0)));
  ExpectCorners(*square, {Point3D(0, 0, 0), Point3D(1.5, 0, 0), Point3D(1.5, 1, 0), Point3D(0, 1, 0)});

  // Anything without a rule answers false to a typed value.
  std::unique_ptr<ModObject> plain = MakeSquare(1.0);
  EXPECT_FALSE(plain->MoveHandleBy(0, 2.0));
  EXPECT_FALSE(plain->MoveHandleBy(9, 2.0));
  EXPECT_FALSE(c.MoveHandleBy(0, 2.0));
}

}  // namespace
