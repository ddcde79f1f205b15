// Outlines and edit frames, point iterators, the explode buffer and the view
// markers drawn through a recording view.
#include "ObjectsTestSupport.h"
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/ModObjectOutline.h"
#include "modeller/objects/ModStaticExplodeBuffer.h"
#include "modeller/objects/ModellerObjectsState.h"
#include "modeller/objects/PointIterators.h"
#include "modeller/objects/ViewMarkers.h"

namespace {

// Two segments and three points: the expected x order 0, 2, 1, 3, 10, 11, 12 shows every segment
// start first, then every segment end, then the points.
TEST(Outline, HandlesAreSegmentStartsThenEndsThenPoints) {
  ModObjectOutline o({Point3D(10, 0, 0), Point3D(11, 0, 0), Point3D(12, 0, 0)},
                     {Segment3D(Point3D(0, 0, 0), Point3D(1, 0, 0)), Segment3D(Point3D(2, 0, 0), Point3D(3, 0, 0))});
  std::vector<double> xs;
  PointCursor c;
  while (Point3D* h = o.NextHandle(c)) xs.push_back(h->x);
  EXPECT_EQ(xs, (std::vector<double>{0, 2, 1, 3, 10, 11, 12}));
  // Seven handles leave the cursor at 7; the eighth call returns null and still moves it to 8.
  EXPECT_EQ(c.position, 8);  // the null answer advanced it too

  // The buffered outline is built from the plain outline's points and segments, so its clone must
  // keep both segments and the 0.3 parameter.
  ModBufferedObjectOutline b(0.3, o.points, o.segments);
  auto copy = b.CloneForEdit();
  auto* bc = dynamic_cast<ModBufferedObjectOutline*>(copy.get());
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->parameter, 0.3);
  EXPECT_EQ(bc->segments.size(), 2u);
  EXPECT_EQ(ModBufferedObjectOutline().parameter, 1.0);
}

TEST(Outline, DrawsSegmentsAndCrossesIntoTheView) {
  ModObjectOutline o({Point3D(5, 5, 0)}, {Segment3D(Point3D(0, 0, 0), Point3D(1, 0, 0))});
  RecordingView view;
  o.Draw(&view, nullptr, nullptr);
  // One segment and one point give three lines: the segment in style 2, then the two arms of the
  // point's cross in style 0.
  ASSERT_EQ(view.lines.size(), 3u);
  EXPECT_EQ(view.lines[0].style, 2);
  ExpectNear(view.lines[0].b, Point3D(1, 0, 0));
  // The cross: arms of 1.5 units through (5, 5).
  ExpectNear(view.lines[1].a, Point3D(3.5, 5, 0));
  ExpectNear(view.lines[1].b, Point3D(6.5, 5, 0));
  ExpectNear(view.lines[2].a, Point3D(5, 3.5, 0));
  EXPECT_EQ(view.lines[2].style, 0);
  // A pixel interface that is a view serves as well; without a view nothing.
  RecordingView pixels;
  // With neither a view nor a pixel interface nothing is drawn, so the first view stays at three
  // lines and only the second view records the call that passes it as pixels.
  o.Draw(nullptr, nullptr, nullptr);
  o.Draw(nullptr, &pixels, nullptr);
  EXPECT_EQ(pixels.lines.size(), 3u);
  EXPECT_EQ(view.lines.size(), 3u);
}

TEST(EditFrame, ClonesItsFourPointsOrTheDefaultOnes) {
  ModEditLCS frame(Point3D(1, 1, 1), Point3D(3, 1, 1), Point3D(1, 2, 1), Point3D(1, 1, 5));
  frame.lcs.translate.vector = Point3D(7, 7, 7);
  // The clone copies the four points but not the translated system.
  auto copy = frame.CloneForEdit();
  auto* f = dynamic_cast<ModEditLCS*>(copy.get());
  ASSERT_NE(f, nullptr);
  ExpectNear(f->points[3], Point3D(1, 1, 5));
  ExpectNear(f->lcs.translate.vector, Point3D());  // the copy's system is the default one
  frame.points.resize(3);
  // With only three points left, the clone takes the default points, whose second is (1, 0, 0).
  auto fewer = frame.CloneForEdit();
  ExpectNear(dynamic_cast<ModEditLCS*>(fewer.get())->points[1], Point3D(1, 0, 0));

  ModEditLCS arms(Point3D(1, 1, 1), Point3D(3, 1, 1), Point3D(1, 2, 1), Point3D(1, 1, 5));
  ASSERT_TRUE(arms.UpdateLCS());
  // The arms from (1, 1, 1) have lengths 2 in x, 1 in y and 4 in z, which become the scale
  // factors; the first point becomes the origin.
  ExpectNear(arms.lcs.scale.GetFactors(), Point3D(2, 1, 4));
  ExpectNear(arms.lcs.rotate.frame.ToGlobal(Point3D()), Point3D(1, 1, 1));
  arms.points[2] = arms.points[0];  // a zero arm is no scale factor
  EXPECT_FALSE(arms.UpdateLCS());
}

TEST(EditFrame, ObjectFrameIsItsSystemsImage) {
  std::unique_ptr<ModObject> o = MakeSquare(2.0);
  std::unique_ptr<M_ObjEditable> e = o->NewEditLCS();
  const std::vector<Point3D>* points = o->OutlinePoints(e.get());
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->size(), 4u);
  // For the side-2 square the frame's origin lands at (1, 1, 0), with arms of one unit along x and
  // z.
  ExpectNear((*points)[0], Point3D(1, 1, 0));
  ExpectNear((*points)[1], Point3D(2, 1, 0));
  ExpectNear((*points)[3], Point3D(1, 1, 1));
  // An object that is not an outline has no outline points.
  EXPECT_EQ(o->OutlinePoints(o.get()), nullptr);
}

TEST(PointIterator, ListsDefinitionPointsDepthFirst) {
  auto c = std::make_unique<ModObject>();
  c->AddChild(MakeSquare(1.0));
  c->AddChild(MakePrimitive(std::make_unique<DefCircle>(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(-1, 0, 0))));
  DefPointIterator points(c.get());
  // Four square corners plus three circle points make 7; index 4 is the circle's first point.
  EXPECT_EQ(points.GetCount(), 7);
  std::int32_t cursor = 4;
  EXPECT_EQ(points.Next(cursor), &static_cast<DefCircle*>(c->GetChild(1)->definition.get())->p1);
  EXPECT_EQ(cursor, 5);
  cursor = 7;
  // Past the end, Next returns null and leaves the cursor at 7, unlike the outline's handle
  // cursor.
  EXPECT_EQ(points.Next(cursor), nullptr);
  EXPECT_EQ(cursor, 7);
  // A primitive circle adds its centre handle.
  HndPointIterator handles(c->GetChild(1));
  ASSERT_EQ(handles.GetCount(), 4);
  cursor = 3;
  // The fourth handle is the centre of the circle through (1, 0, 0), (0, 1, 0) and (-1, 0, 0).
  ExpectNear(*handles.Next(cursor), Point3D(0, 0, 0));
  DefPointIterator none(nullptr);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST(ExplodeBuffer, StoresByLevelAndIndexAboveLevelZero) {
  ModStaticExplodeBuffer& b = ModStaticExplodeBuffer::Instance();
  EXPECT_EQ(ModellerState().explodeBuffer, &b);  // installed as the kernel's hook
  b.Reset();
  b.StoreCurrent({Point3D(1, 1, 1)});
  // At level 0 nothing is stored.
  EXPECT_EQ(b.Get(0, 0), nullptr);
  b.SetLevel(2);
  b.SetIndex(3);
  b.StoreCurrent({Point3D(1, 2, 3), Point3D(4, 5, 6)});
  ASSERT_NE(b.Get(-1, -1), nullptr);
  EXPECT_EQ(b.Get(2, 3)->size(), 2u);
  // Storing at index 3 makes indices 0 to 2 exist as empty lists; index 4 and other levels stay
  // absent.
  ASSERT_NE(b.Get(2, 0), nullptr);
  EXPECT_TRUE(b.Get(2, 0)->empty());
  EXPECT_EQ(b.Get(2, 4), nullptr);
  EXPECT_EQ(b.Get(1, 0), nullptr);
  EXPECT_EQ(b.Get(3, 0), nullptr);
  b.SetLevel(1);
  // Changing the level resets the index to 0.
  EXPECT_EQ(b.index, 0);
  b.Reset();
  EXPECT_EQ(b.Get(2, 3), nullptr);
}

TEST(Markers, NodeSymbolsAndScreenCrosses) {
  RecordingView view;
  const Point3D p(2, 3, -4);  // view (u, d, v) = (2, 4, 3)
  DrawNodeSymbol(view, p, 1, 3);
  ASSERT_EQ(view.lines.size(), 3u);
  EXPECT_EQ(view.prepared, (std::vector<std::int16_t>{-1}));
  ExpectNear(view.lines[0].a, Point3D(0.2, 1.2, -4));  // (u - 1.8, v - 1.8) at P's depth
  ASSERT_EQ(view.fills.size(), 1u);
  EXPECT_EQ(view.fills[0], (std::vector<double>{3.8, 1.2, 2.9, 3.0, 2.0, 1.2}));

  view.lines.clear();
  view.fills.clear();
  DrawNodeSymbol(view, p, 2, 4);
  EXPECT_EQ(view.lines.size(), 4u);
  ASSERT_EQ(view.fills.size(), 1u);
  EXPECT_EQ(view.fills[0], (std::vector<double>{2.0, 3.0, 3.8, 3.0, 3.8, 4.8, 2.0, 4.8}));

  view.lines.clear();
  view.fills.clear();
  DrawNodeSymbol(view, p, 9, 3);  // a triangle without a defined fill
  DrawNodeSymbol(view, p, 0, 0);  // a diamond
  // The triangle draws three lines and the diamond four, with no fill from either.
  EXPECT_EQ(view.lines.size(), 7u);
  EXPECT_TRUE(view.fills.empty());

  DrawScreenCross(view, p);
  ASSERT_EQ(view.viewLines.size(), 2u);
  // Here u1 = 2 - 1.5 = 0.5 and v2 = 3 + 1.5 = 4.5.
  EXPECT_DOUBLE_EQ(view.viewLines[0].u1, 0.5);  // h = 0.75 x 2
  EXPECT_DOUBLE_EQ(view.viewLines[1].v2, 4.5);

  // A point that is not shown draws nothing.
  view.hideFrom = 0.0;
  const std::size_t lines = view.lines.size();
  DrawPointCross(view, p);
  DrawNodeSymbol(view, p, 0, 4);
  DrawScreenCross(view, p);
  EXPECT_EQ(view.lines.size(), lines);
  EXPECT_EQ(view.viewLines.size(), 2u);
}

}  // namespace
