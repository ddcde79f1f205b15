/*
 * Tests the editing and selection behaviour of outline objects, using the FakeOutline test object
 * on a unit square and a few other point sets. The tests cover several kinds of handle drag
 * (corner, rotated corner, midpoint, unconstrained, single-handle), copying and in-place
 * transforms, screen hit tests through a fake view, and slab, filter and bounding-box queries.
 * FakeView turns a point into the pixel (10 x, 10 y) and records every line drawn. FakeFilter
 * accepts a point when its x is below 0.5, and accepts a whole object according to its flag.
 */
#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "modeller/kernel/M_ObjEditable.h"

namespace {

// The corners are listed in order, so handle k is corner k; the midpoint select points come after
// them, starting at index 4.
std::vector<Point3D> UnitSquare() { return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}; }

// A view projecting (x, y, z) to pixels (10 x, 10 y) that records lines.
class FakeView : public RZoom3, public RView {
 public:
  // The casts truncate toward zero, so (1, 0.5, 0) lands on pixel (10, 5) and the square's corners
  // fall exactly on multiples of ten.
  void Project(const Point3D& p, std::int32_t pixel[2]) override {
    pixel[0] = static_cast<std::int32_t>(10 * p.x);
    pixel[1] = static_cast<std::int32_t>(10 * p.y);
  }
  void DrawLine(const Point3D& a, const Point3D& b, std::int16_t style) override {
    lines.push_back({a, b});
    styles.push_back(style);
  }
  std::vector<std::pair<Point3D, Point3D>> lines;
  std::vector<std::int16_t> styles;
};

class FakeFilter : public SelectionFilter {
 public:
  // On the unit square only corners 0 and 3 pass this test, which separates the two settings of
  // IsAcceptedBy's flag.
  bool AcceptsPoint(const Point3D& p) override { return p.x < 0.5; }
  bool AcceptsObject(M_ObjSelectable*) override { return whole; }
  bool whole = false;
};

TEST(ObjectInterfaces, CornerDragKeepsTheRectangle) {
  FakeOutline square(UnitSquare());
  // MoveHandle takes an offset, not a target: corner 0 moves by (-0.5, -0.25). Corners 1 and 3
  // each follow in one coordinate, corner 2 stays put, and all four handles are reported as moved.
  EXPECT_TRUE(square.MoveHandle(0, Point3D(-0.5, -0.25, 0)));
  const std::vector<Point3D> want{{-0.5, -0.25, 0}, {1, -0.25, 0}, {1, 1, 0}, {-0.5, 1, 0}};
  for (std::size_t k = 0; k < 4; ++k) ExpectNear(square.handles[k], want[k]);
  EXPECT_EQ(square.moved, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST(ObjectInterfaces, CornerDragInAnyFrame) {
  // The same drag on a rotated, stretched rectangle: the result is still a
  // rectangle with the dragged corner at its target and the opposite corner
  // in place.
  const double c = std::cos(0.3), s = std::sin(0.3);
  // u is a side of length 3 turned 0.3 rad and v is a unit side perpendicular to it, so the
  // rectangle is 3 by 1 with a corner at o.
  const Point3D u(3 * c, 3 * s, 0), v(-s, c, 0), o(5, -2, 1);
  FakeOutline r({o, o + u, o + u + v, o + v});
  const Point3D d(0.2, -0.7, 0);
  ASSERT_TRUE(r.MoveHandle(2, d));
  ExpectNear(r.handles[2], o + u + v + d);
  ExpectNear(r.handles[0], o);
  const Point3D e1 = r.handles[1] - r.handles[0], e2 = r.handles[2] - r.handles[1];
  const Point3D e3 = r.handles[3] - r.handles[2], e4 = r.handles[0] - r.handles[3];
  EXPECT_NEAR(e1.Dot(e2), 0.0, 1e-9);
  EXPECT_NEAR(e2.Dot(e3), 0.0, 1e-9);
  EXPECT_NEAR(e3.Dot(e4), 0.0, 1e-9);
  EXPECT_NEAR(e1.Cross(u).Length(), 0.0, 1e-9);  // edge directions kept
}

TEST(ObjectInterfaces, MidpointDragMovesBothEnds) {
  FakeOutline square(UnitSquare());
  // Starting the cursor at 5 yields select point 5, the second midpoint, which lies halfway
  // between handles 1 and 2.
  PointCursor c(5);
  const Point3D* mid = square.NextSelectPoint(c);
  ASSERT_NE(mid, nullptr);
  ExpectNear(*mid, Point3D(1, 0.5, 0));
  EXPECT_EQ(square.firstMidpoint, 4);
  // Moving that midpoint by (2, 0, 0) shifts both ends of edge 1-2, so the square widens to 3.
  EXPECT_TRUE(square.MoveHandle(5, Point3D(2, 0, 0)));
  const std::vector<Point3D> want{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}};
  for (std::size_t k = 0; k < 4; ++k) ExpectNear(square.handles[k], want[k]);
}

TEST(ObjectInterfaces, UnconstrainedAndSingleHandleDragsTranslate) {
  FakeOutline square(UnitSquare());
  // With constraints off, dragging handle 2 by (1, 2, 3) translates every handle by that offset.
  square.SetConstrained(0);
  EXPECT_TRUE(square.MoveHandle(2, Point3D(1, 2, 3)));
  ExpectNear(square.handles[0], Point3D(1, 2, 3));
  ExpectNear(square.handles[2], Point3D(2, 3, 3));

  FakeOutline single({Point3D(4, 4, 4)});
  EXPECT_TRUE(single.MoveHandle(0, Point3D(1, 0, 0)));
  ExpectNear(single.handles[0], Point3D(5, 4, 4));
  EXPECT_TRUE(single.edges.empty());

  FakeOutline locked(UnitSquare());
  // An outline that is not editable refuses the drag and reports false.
  locked.SetEditable(0);
  EXPECT_FALSE(locked.MoveHandle(0, Point3D(1, 0, 0)));
  EXPECT_FALSE(square.MoveHandle(99, Point3D(1, 0, 0)));  // no such selection point
}

TEST(ObjectInterfaces, TransformAndTranslateHandles) {
  FakeOutline square(UnitSquare());
  const MTransVector3 shift(Point3D(0, 0, 2));
  // Passing true returns a transformed copy and leaves the original alone. Passing false
  // transforms in place and returns null, touching all four handles and ending one edit.
  auto copy = square.ApplyTransform(&shift, true);
  ASSERT_NE(copy, nullptr);
  ExpectNear(dynamic_cast<FakeOutline*>(copy.get())->handles[3], Point3D(0, 1, 2));
  ExpectNear(square.handles[3], Point3D(0, 1, 0));
  EXPECT_EQ(square.ApplyTransform(&shift, false), nullptr);
  ExpectNear(square.handles[3], Point3D(0, 1, 2));
  EXPECT_EQ(square.transformed.size(), 4u);
  EXPECT_EQ(square.endEdits, 1);
  // TranslateHandle reports false, yet handle 1 still moves from (1, 0, 2) to (2, 0, 2).
  EXPECT_FALSE(square.TranslateHandle(1, Point3D(1, 0, 0)));
  ExpectNear(square.handles[1], Point3D(2, 0, 2));
}

TEST(ObjectInterfaces, ScreenTests) {
  FakeView view;
  FakeOutline square(UnitSquare());  // pixels (0,0) (10,0) (10,10) (0,10) and midpoints
  square.SetSelectsMidpoints(0);
  // The rectangle corners may come in either order. (0, 0) to (5, 10) holds only the pixels (0, 0)
  // and (0, 10), so the whole-object test fails and the partial test succeeds.
  EXPECT_TRUE(square.IsInScreenRect(&view, {10, 10}, {0, 0}, false));
  EXPECT_FALSE(square.IsInScreenRect(&view, {0, 0}, {5, 10}, false));
  EXPECT_TRUE(square.IsInScreenRect(&view, {0, 0}, {5, 10}, true));
  // The nearest corner pixel (10, 10) lies at distance 5 from (13, 14), a 3-4-5 triangle, so the
  // squared distance is 25.
  EXPECT_TRUE(square.IsNearScreenPoint(&view, {13, 14}, 5.0, true));
  EXPECT_FALSE(square.IsNearScreenPoint(&view, {13, 14}, 4.9, true));
  EXPECT_DOUBLE_EQ(square.ScreenDistanceSquared(&view, {13, 14}), 25.0);
  const std::vector<ScreenPoint> around{{-5, -5}, {15, -5}, {15, 15}, {-5, 15}};
  EXPECT_TRUE(square.IsInScreenPolygon(&view, around, false));
  const std::vector<ScreenPoint> onEdge{{0, 0}, {20, 0}, {20, 20}, {0, 20}};  // boundary points are out
  EXPECT_FALSE(square.IsInScreenPolygon(&view, onEdge, false));
  EXPECT_TRUE(square.IsInScreenPolygon(&view, onEdge, true));  // (10, 10) is inside
  // A concave polygon whose notch holds the pixel (10, 10): that corner is
  // outside, the three others inside.
  const std::vector<ScreenPoint> notched{{-5, -5}, {15, -5}, {15, 5}, {5, 5}, {5, 15}, {-5, 15}};
  EXPECT_FALSE(square.IsInScreenPolygon(&view, notched, false));
  EXPECT_TRUE(square.IsInScreenPolygon(&view, notched, true));
  // With no view there is nothing to project, so the rectangle test fails.
  EXPECT_FALSE(square.IsInScreenRect(nullptr, {0, 0}, {10, 10}, true));

  FakeOutline empty;
  EXPECT_FALSE(empty.IsInScreenRect(&view, {0, 0}, {10, 10}, false));
  // An empty outline returns -1 for the distance; once it is made unselectable it returns kNoHit
  // instead, and selecting it changes nothing.
  EXPECT_EQ(empty.ScreenDistanceSquared(&view, {0, 0}), -1.0);
  empty.selectable = 0;
  EXPECT_EQ(empty.ScreenDistanceSquared(&view, {0, 0}), M_ObjSelectable::kNoHit);
  EXPECT_EQ(empty.SetSelected(1), 0);
}

TEST(ObjectInterfaces, SlabFilterAndBox) {
  FakeOutline points({Point3D(0, 0, 0.999), Point3D(0, 0, 1)});
  points.SetSelectsMidpoints(0);
  const LocalFrame3D frame;  // identity
  // In partial mode the point at z 0.999 is enough to pass the slab test.
  EXPECT_TRUE(points.IsInSlab(&frame, 1.0, 1.0, true));
  EXPECT_FALSE(points.IsInSlab(&frame, 1.0, 1.0, false));  // z = 1 is not below 1

  FakeOutline square(UnitSquare());
  square.SetSelectsMidpoints(0);
  FakeFilter filter;
  EXPECT_TRUE(square.IsAcceptedBy(&filter, true));
  EXPECT_FALSE(square.IsAcceptedBy(&filter, false));
  filter.whole = true;
  EXPECT_TRUE(square.IsAcceptedBy(&filter, false));

  Point3D lo, hi;
  // The box spans the corners of the square.
  ASSERT_TRUE(square.GetBoundingBox(&lo, &hi));
  ExpectNear(lo, Point3D(0, 0, 0));
  ExpectNear(hi, Point3D(1, 1, 0));
  FakeOutline empty;
  EXPECT_FALSE(empty.GetBoundingBox(&lo, &hi));
}

}  // namespace
