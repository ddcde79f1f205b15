// The seven special shapes and their near misses.
#include <numbers>

#include "ObjectsTestSupport.h"
#include "modeller/objects/DefAcisObject.h"

namespace {

// A whole turn in radians; the sphere cases below check lathe angles against it.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The four corners are joined in the order given, so swapping two of them gives a different,
// crossed outline.
std::unique_ptr<ModObject> Quad(Point3D a, Point3D b, Point3D c, Point3D d) {
  return MakePrimitive(MakeContour({a, b, c, d}));
}

std::unique_ptr<ModObject> Circle(double r = 1.0) {
  // Three points on a circle of radius r in the z = 0 plane, centred on the origin.
  return MakePrimitive(std::make_unique<DefCircle>(Point3D(r, 0, 0), Point3D(0, r, 0), Point3D(-r, 0, 0)));
}

// A contour of the segments, without rebuilding its derived contour.
std::unique_ptr<ModObject> Chain(std::vector<std::unique_ptr<ModSegment>> segments) {
  auto d = std::make_unique<DefContour>();
  for (auto& s : segments) d->segments.push_back(std::move(s));
  return MakePrimitive(std::move(d));
}

// A half disc of radius 1: the diameter from (-1, 0, 0) to (1, 0, 0), then the
// arc back through (0, 1, 0).
std::unique_ptr<ModObject> HalfDisc(double turn) {
  std::vector<std::unique_ptr<ModSegment>> s;
  s.push_back(std::make_unique<ModSegmentLine>(Point3D(-1, 0, 0)));
  s.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 0, 0), Point3D(0, 1, 0)));
  std::unique_ptr<ModObject> o = Chain(std::move(s));
  // The lathe axis is the diameter itself, so the turn angle alone decides whether the half disc
  // sweeps a whole sphere.
  o->modifications.AddMember(std::make_unique<ModLathe>(Point3D(-1, 0, 0), Point3D(1, 0, 0), turn));
  return o;
}

TEST(Shapes, ParallelogramsBoxesAndUprightQuads) {
  std::unique_ptr<ModObject> rectangle = Quad(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 1, 0), Point3D(0, 1, 0));
  EXPECT_EQ(rectangle->IsParallelogram(), 1);
  EXPECT_EQ(rectangle->IsBox(), 0);
  // A sheared 2 by 1 shape: its opposite sides are 2 and √2 long and parallel in pairs.
  EXPECT_EQ(Quad(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(3, 1, 0), Point3D(1, 1, 0))->IsParallelogram(), 1);
  // A trapezoid: the bottom side is 3 long but the top side only 1.
  EXPECT_EQ(Quad(Point3D(0, 0, 0), Point3D(3, 0, 0), Point3D(2, 1, 0), Point3D(1, 1, 0))->IsParallelogram(), 0);
  // A side longer by a few tolerances is a near miss.
  EXPECT_EQ(Quad(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 1, 0), Point3D(0, 1 + 1e-6, 0))->IsParallelogram(), 0);
  // A line with its flag set is no plain side.
  static_cast<ModSegmentLine*>(static_cast<DefContour*>(rectangle->definition.get())->segments[2])->filletFlag = 1;
  // The same corners fail once the third segment carries the flag.
  EXPECT_EQ(rectangle->IsParallelogram(), 0);

  std::unique_ptr<ModObject> box = Quad(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 1, 0), Point3D(0, 1, 0));
  box->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 1)));
  EXPECT_EQ(box->IsBox(), 1);
  // As the test expects, an extruded quad counts as a box and no longer as a plain parallelogram.
  EXPECT_EQ(box->IsParallelogram(), 0);
  static_cast<ModExtrusion*>(box->modifications.GetMember(0))
      ->AddReference(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(1, 0, 0))));
  // A translate reference on the extrusion makes it slanted, and it is then no longer a box.
  EXPECT_EQ(box->IsBox(), 0);

  // This quad lies in the x = 0 plane with its sides 0 to 1 along y and along z, so it stands
  // upright.
  EXPECT_EQ(Quad(Point3D(0, 0, 0), Point3D(0, 1, 0), Point3D(0, 1, 1), Point3D(0, 0, 1))->IsUprightQuad(), 1);
  EXPECT_EQ(Quad(Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0))->IsUprightQuad(), 0);
  // The top edge runs from y 0 to 1.1 but the bottom edge from 0 to 1, so the quad is not a
  // rectangle.
  EXPECT_EQ(Quad(Point3D(0, 0, 0), Point3D(0, 1, 0), Point3D(0, 1.1, 1), Point3D(0, 0, 1))->IsUprightQuad(), 0);
}

TEST(Shapes, CylindersAndFrustums) {
  std::unique_ptr<ModObject> cylinder = Circle();
  EXPECT_EQ(cylinder->IsCylinder(), 0);  // no modification
  cylinder->modifications.AddMember(std::make_unique<ModExtrusion>(Point3D(0, 0, 4)));
  EXPECT_EQ(cylinder->IsCylinder(), 1);
  EXPECT_EQ(cylinder->IsFrustum(), 0);

  std::unique_ptr<ModObject> shifted = Circle();
  auto e = std::make_unique<ModExtrusion>(Point3D(0, 0, 4));
  // Shifting the far end by 1 along x makes a slanted solid, which the test expects to be neither
  // cylinder nor frustum.
  e->AddReference(std::make_unique<ModReference>(std::make_unique<ModTranslate>(Point3D(1, 0, 0))));
  shifted->modifications.AddMember(std::move(e));
  EXPECT_EQ(shifted->IsFrustum(), 0);
  EXPECT_EQ(shifted->IsCylinder(), 0);

  std::unique_ptr<ModObject> frustum = Circle();
  auto f = std::make_unique<ModExtrusion>(Point3D(0, 0, 4));
  // Scaling the far end by 0.5 about the origin gives a top radius of 0.5 over a base of 1: a
  // frustum.
  f->AddReference(std::make_unique<ModReference>(std::make_unique<ModScale>(Point3D(0.5, 0.5, 1), Point3D())));
  frustum->modifications.AddMember(std::move(f));
  EXPECT_EQ(frustum->IsFrustum(), 1);
  EXPECT_EQ(frustum->IsCylinder(), 0);
  EXPECT_EQ(MakeSquare()->IsCylinder(), 0);
}

TEST(Shapes, SpheresSectorsAndSegments) {
  EXPECT_EQ(HalfDisc(kTwoPi)->IsSphere(), 1);
  EXPECT_EQ(HalfDisc(std::numbers::pi)->IsSphere(), 0);
  // Short of a whole turn by 0.05 is still accepted as a sphere, and so is a whole turn in the
  // negative sense, but short by 0.2 is not.
  EXPECT_EQ(HalfDisc(kTwoPi - 0.05)->IsSphere(), 1);
  EXPECT_EQ(HalfDisc(-kTwoPi)->IsSphere(), 1);
  EXPECT_EQ(HalfDisc(kTwoPi - 0.2)->IsSphere(), 0);
  // A profile whose line is a chord, not a diameter.
  std::vector<std::unique_ptr<ModSegment>> chord;
  // Both ends lie on the unit circle (0.36 + 0.64 = 1), but the line runs along y = 0.8 and so
  // misses the centre.
  chord.push_back(std::make_unique<ModSegmentLine>(Point3D(-0.6, 0.8, 0)));
  chord.push_back(std::make_unique<ModSegmentArc>(Point3D(0.6, 0.8, 0), Point3D(0, -1, 0)));
  std::unique_ptr<ModObject> cap = Chain(std::move(chord));
  cap->modifications.AddMember(std::make_unique<ModLathe>(Point3D(), Point3D(0, 1, 0), kTwoPi));
  EXPECT_EQ(cap->IsSphere(), 0);

  // (h, h, 0) is the midpoint of the unit quarter arc from (1, 0, 0) to (0, 1, 0).
  const double h = std::sqrt(0.5);
  const auto sector = [&](const Point3D& centre) {
    std::vector<std::unique_ptr<ModSegment>> s;
    s.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 0, 0), Point3D(h, h, 0)));
    s.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 1, 0)));
    // The arc goes from (1, 0, 0) through (h, h, 0) to (0, 1, 0), then lines run to centre and
    // back, so the shape is a quarter sector only when centre is the origin.
    s.push_back(std::make_unique<ModSegmentLine>(centre));
    return Chain(std::move(s));
  };
  EXPECT_EQ(sector(Point3D())->IsSector(), 1);
  EXPECT_EQ(sector(Point3D(0.1, 0, 0))->IsSector(), 0);

  std::vector<std::unique_ptr<ModSegment>> s;
  // A half circle from (1, 0, 0) through (0, 1, 0) to (-1, 0, 0), closed by the diameter.
  s.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 0, 0), Point3D(0, 1, 0)));
  s.push_back(std::make_unique<ModSegmentLine>(Point3D(-1, 0, 0)));
  EXPECT_EQ(Chain(std::move(s))->IsCircularSegment(), 1);
}

TEST(Shapes, CompositesAndHostDefinitions) {
  ModObject composite;
  composite.AddChild(MakeSquare());
  // A composite with a child is expected to match no shape code.
  for (std::int32_t k = 1; k <= 8; ++k) EXPECT_EQ(composite.IsShape(k), 0) << k;
  EXPECT_EQ(composite.IsCircularSegment(), 0);

  auto host = std::make_unique<DefAcisObject>();
  host->primitiveCode = 3;
  std::unique_ptr<ModObject> o = MakePrimitive(std::move(host));
  // For a host definition the answer comes from its primitive code and not from any contour, so
  // only the parallelogram test succeeds.
  EXPECT_EQ(o->IsParallelogram(), 1);
  EXPECT_EQ(o->IsBox(), 0);
  EXPECT_EQ(o->IsUprightQuad(), 0);
  o->shapeKind = ModShapeKind::Parallelogram;
  EXPECT_FALSE(o->ShapeInForce(ModShapeKind::Parallelogram));  // special handles are for our definitions

  std::unique_ptr<ModObject> square = MakeSquare();
  EXPECT_FALSE(square->ShapeInForce(ModShapeKind::Parallelogram));  // not claimed by the owner
  square->shapeKind = ModShapeKind::Parallelogram;
  EXPECT_TRUE(square->ShapeInForce(ModShapeKind::Parallelogram));
  // Both segments are 5 long: (3, 4) from the origin, and 5 along y.
  EXPECT_TRUE(SameLength(Point3D(), Point3D(3, 4, 0), Point3D(1, 1, 1), Point3D(1, 6, 1)));
  EXPECT_TRUE(IsAlongZ(Point3D(1, 1, 0), Point3D(1, 1, -2)));
  // An offset of 0.01 in y is enough to make the pair no longer lie along z.
  EXPECT_FALSE(IsAlongZ(Point3D(1, 1, 0), Point3D(1, 1.01, 2)));
  EXPECT_TRUE(IsLevel(Point3D(0, 0, 1), Point3D(5, 3, 1)));
}

}  // namespace
