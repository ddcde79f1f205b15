#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "ContourTestSupport.h"
#include "contour/PolylineTools.h"

namespace {
constexpr double pi = std::numbers::pi;

TEST(PolylineMeasures, AppendMergesAndMeasures) {
  Polyline2D p;
  PolylineAppendPoint(p, {0, 0});
  PolylineAppendPoint(p, {0, 0});
  PolylineAppendPoint(p, {1, 0});
  PolylineAppendPoint(p, {2, 0});  // straight on: moves the last point
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].x, 2.0);
  PolylineAppendPoint(p, {200, 100});  // a wide turn of long edges is a vertex
  EXPECT_EQ(p.size(), 3u);
  Polyline2D d = {{0, 0}, {1, 0}, {1, 1e-9}};
  PolylineAppendPoint(d, {5, 5});  // after a degenerate last edge: dropped
  EXPECT_EQ(d.size(), 3u);

  Polyline2D sq = Box(0, 0, 1, 1);
  EXPECT_EQ(PolylineClosedVertexCount(sq), 5u);
  EXPECT_DOUBLE_EQ(PolylineSignedArea(sq), 1.0);
  EXPECT_DOUBLE_EQ(PolylineClosedLength(sq), 4.0);
  EXPECT_DOUBLE_EQ(PolylineLength(sq), 3.0);
  Point2D v;
  EXPECT_TRUE(PolylineClosedVertex(sq, 4, v));
  EXPECT_EQ(v.x, 0.0);
  EXPECT_FALSE(PolylineClosedVertex(sq, 5, v));
  EXPECT_FALSE(PolylineClosedVertex(sq, -1, v));
  sq.push_back(sq[0]);
  EXPECT_EQ(PolylineClosedVertexCount(sq), 5u);
  Polyline2D cw(sq.rbegin(), sq.rend());
  EXPECT_DOUBLE_EQ(PolylineSignedArea(cw), -1.0);
  EXPECT_DOUBLE_EQ(PolylineWidth(cw), 1.0);

  Polyline2D line = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 0}};
  PolylineRemoveCollinear(line);
  EXPECT_EQ(line, (Polyline2D{{0, 0}, {2, 0}, {2, 1}, {2, 0}}));  // the reversal stays

  Point2D lo, hi;
  EXPECT_EQ(PolylineCorners({}, &lo, &hi), -1);
  EXPECT_EQ(PolylineCorners({{3, 4}}, &lo, &hi), -1);
  EXPECT_EQ(lo.x, 3.0);
  EXPECT_EQ(PolylineCorners({{3, 4}, {1, 6}}, &lo, &hi), 0);
  EXPECT_EQ(lo.x, 1.0);
  EXPECT_EQ(hi.y, 6.0);
  Point2D far;
  EXPECT_DOUBLE_EQ(PolylineExtentAlong({{0, 0}, {1, 1}, {2, 0}}, {0, 0}, pi / 2, &far), 1.0);
  EXPECT_EQ(far.x, 1.0);
}

TEST(PolylineMeasures, Match) {
  const Polyline2D a = Box(0, 0, 1, 1);
  const Polyline2D b = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};  // other corner, other way
  EXPECT_TRUE(PolylinesMatch(a, b, 1e-9));
  EXPECT_TRUE(PolylinesMatch(a, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1e-9));
  EXPECT_FALSE(PolylinesMatch(a, {{1, 0}, {0, 1}, {1, 1}, {0, 0}}, 1e-9));
  EXPECT_FALSE(PolylinesMatch({}, {}, 1.0));
}

TEST(PolylineTools, FillZeroSigns) {
  struct Case { std::vector<std::int8_t> in; std::int8_t def; std::vector<std::int8_t> out; };
  const Case cases[] = {
      {{1, 0, 0, -1}, -1, {1, -1, -1, -1}},
      {{0, 0, 1}, -1, {1, 1, 1}},
      {{0, 0, 0, 0}, -1, {1, 1, 1, 1}},
      {{-1, 0, 0, -1, 0}, 1, {-1, -1, -1, -1, -1}},
      {{1, 0, -1, 0, 0, 1}, 1, {1, 1, -1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::int8_t> s = c.in;
    FillZeroSigns(s, 0, static_cast<long>(s.size()) - 1, c.def);
    EXPECT_EQ(s, c.out);
  }
}

TEST(PolylineTools, SplitPolygonByLine) {
  const Polyline2D sq = Box(0, 0, 2, 2);
  Polyline2D nearPart, farPart;
  SplitPolygonByLine(sq, {0, 0}, pi / 2, 1, &nearPart, &farPart);  // y = 1
  EXPECT_NEAR(std::fabs(ShoelaceArea(nearPart)), 2.0, 1e-12);
  EXPECT_NEAR(std::fabs(ShoelaceArea(farPart)), 2.0, 1e-12);
  EXPECT_EQ(nearPart.size(), 4u);
  for (const Point2D& p : nearPart) EXPECT_LE(p.y, 1.0 + 1e-12);
  // The diagonal x + y = 2 through two vertices: both belong to both parts.
  SplitPolygonByLine(sq, {0, 0}, pi / 4, std::sqrt(2.0), &nearPart, &farPart);
  EXPECT_EQ(nearPart.size(), 3u);
  EXPECT_EQ(farPart.size(), 3u);
  EXPECT_NEAR(std::fabs(ShoelaceArea(nearPart)), 2.0, 1e-12);
  // A line that misses: all near, nothing far; a closing repeat is ignored.
  Polyline2D closed = sq;
  closed.push_back(sq[0]);
  SplitPolygonByLine(closed, {0, 0}, pi / 2, 5, &nearPart, &farPart);
  EXPECT_EQ(nearPart.size(), 4u);
  EXPECT_TRUE(farPart.empty());
  // A line touching one vertex only (x + y = 0 at (0, 0)): the touching
  // vertex belongs to the side holding the rest, the other side is empty.
  SplitPolygonByLine(sq, {0, 0}, pi / 4, 0, &nearPart, &farPart);
  EXPECT_TRUE(nearPart.empty());
  EXPECT_EQ(farPart.size(), 4u);
  EXPECT_NEAR(std::fabs(ShoelaceArea(farPart)), 4.0, 1e-12);
  // A line along an edge (d = 0: the near side is the positive one, empty
  // here): the edge's points go to the other side with the rest.
  SplitPolygonByLine(sq, {0, 0}, pi / 2, 0, &nearPart, &farPart);
  EXPECT_TRUE(nearPart.empty());
  EXPECT_EQ(farPart.size(), 4u);
}

struct Recorder : OffsetPathSink {
  std::vector<PathElement2D> items;
  void AddLine(const Point2D& s, const Point2D& e, std::int16_t flag) override {
    PathElement2D x;
    x.kind = PathElement2D::kLine;
    x.start = s;
    x.end = e;
    x.flag = flag;
    items.push_back(x);
  }
  void AddArc(const Point2D& c, double r, double s, double e, std::int16_t sense, std::int16_t flag) override {
    PathElement2D x;
    x.kind = PathElement2D::kArc;
    x.centre = c;
    x.radius = r;
    x.startAngle = s;
    x.endAngle = e;
    x.sense = sense;
    x.flag = flag;
    items.push_back(x);
  }
  static Point2D Begin(const PathElement2D& e) {
    return e.kind == PathElement2D::kLine ? e.start : e.centre + e.radius * Point2D(std::cos(e.startAngle), std::sin(e.startAngle));
  }
  static Point2D Finish(const PathElement2D& e) {
    return e.kind == PathElement2D::kLine ? e.end : e.centre + e.radius * Point2D(std::cos(e.endAngle), std::sin(e.endAngle));
  }
};

TEST(PolylineTools, ClosedConvexOffsetIsPerimeterPlusCircle) {
  // Caps of half the closing corner's turn each: P + 2 pi d, and the path is
  // one continuous outline.
  struct Case { Polyline2D poly; double cap; };
  Polyline2D hex;
  for (int k = 0; k <= 6; ++k) hex.emplace_back(std::cos(k * pi / 3), std::sin(k * pi / 3));
  Polyline2D sq = Box(0, 0, 1, 1);
  sq.push_back(sq[0]);
  const Case cases[] = {{sq, pi / 4}, {hex, pi / 6}};
  const double d = 0.25;
  for (const Case& c : cases) {
    Recorder r;
    const double total = OffsetPolyline(c.poly, nullptr, d, &r, 0, c.cap, 0, 0, c.cap, 0);
    EXPECT_NEAR(total, PolylineLength(c.poly) + 2 * pi * d, 1e-12);
    for (std::size_t i = 1; i < r.items.size(); ++i) {
      EXPECT_NEAR((Recorder::Finish(r.items[i - 1]) - Recorder::Begin(r.items[i])).Length(), 0.0, 1e-12) << i;
    }
    EXPECT_NEAR((Recorder::Finish(r.items.back()) - Recorder::Begin(r.items.front())).Length(), 0.0, 1e-12);
    EXPECT_EQ(OffsetPolyline(c.poly, nullptr, d, nullptr, 0, c.cap, 0, 0, c.cap, 0), total);  // no state kept
  }
}

TEST(PolylineTools, TwoPointOffsetElementOrderAndShortEdge) {
  Recorder r;
  const Polyline2D seg = {{0, 0}, {1, 0}};
  OffsetPolyline(seg, nullptr, 1.0, &r, 0.5, pi / 2, 1, 0.5, pi / 2, 1);
  ASSERT_EQ(r.items.size(), 5u);
  const std::int16_t order[] = {32, 4, 16, 8, 64};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.items[i].flag, order[i]);
  // The edge (length 1) is shorter than 2 d: the acos angles, pi/3 either end.
  const PathElement2D& line = r.items[2];
  EXPECT_NEAR(line.start.x, -0.5 + std::cos(pi / 3), 1e-12);
  EXPECT_NEAR(line.end.x, 1.5 + std::cos(pi / 3), 1e-12);
  EXPECT_NEAR(std::fabs(line.start.y), std::sin(pi / 3), 1e-12);
  // Unusable input.
  EXPECT_EQ(OffsetPolyline({{0, 0}}, nullptr, 1, &r, 0, 0, 0, 0, 0, 0), 0.0);
  EXPECT_EQ(OffsetPolyline(seg, nullptr, 0, &r, 0, 0, 0, 0, 0, 0), 0.0);
  EXPECT_EQ(OffsetPolyline(seg, nullptr, std::nan(""), &r, 0, 0, 0, 0, 0, 0), 0.0);
}

TEST(PolylineTools, ArcEdgesAboutTheCentre) {
  const Point2D c(0, 0);
  const Polyline2D arc = {{2, 0}, {0, 2}, {-2, 0}};
  Recorder r;
  const double total = OffsetPolyline(arc, &c, 0.5, &r, 0, 0, -1, 0, 0, -1);
  EXPECT_NEAR(total, 2.5 * pi, 1e-12);
  ASSERT_EQ(r.items.size(), 2u);
  for (const PathElement2D& e : r.items) {
    EXPECT_EQ(e.kind, PathElement2D::kArc);
    EXPECT_DOUBLE_EQ(e.radius, 2.5);
  }
  // The right turn at (0, 2) puts the arc edge's offset inside, and 3 is more
  // than its radius: no arc, and the start cap sits at the polyline's start,
  // not at the origin.
  Recorder inner;
  OffsetPolyline({{2, 0}, {0, 2}, {0, 10}}, &c, 3.0, &inner, 0, pi / 2, 0, 0, pi / 2, 0);
  bool anyArcEdge = false;
  for (const PathElement2D& e : inner.items) anyArcEdge = anyArcEdge || e.flag == PathElement2D::kArcEdge;
  EXPECT_FALSE(anyArcEdge);
  ASSERT_FALSE(inner.items.empty());
  EXPECT_EQ(inner.items[0].flag, PathElement2D::kStartCap);
  EXPECT_EQ(inner.items[0].centre.x, 2.0);
  EXPECT_EQ(inner.items[0].centre.y, 0.0);
  EXPECT_EQ(inner.items.back().flag, PathElement2D::kEndCap);
  EXPECT_EQ(inner.items.back().centre.y, 10.0);
}

TEST(PolylineTools, LeadingDegenerateEdgeKeepsCapsAndAddsNoCorner) {
  const Polyline2D plain = {{0, 0}, {2, 0}, {2, 2}}, doubled = {{0, 0}, {0, 0}, {2, 0}, {2, 2}};
  const double a = OffsetPolyline(plain, nullptr, 0.5, nullptr, 0, pi / 2, 0, 0, pi / 2, 0);
  OffsetPolyline({{5, 5}, {5, 9}}, nullptr, 0.5, nullptr, 0, 0, 0, 0, 0, 0);  // another direction last
  EXPECT_NEAR(OffsetPolyline(doubled, nullptr, 0.5, nullptr, 0, pi / 2, 0, 0, pi / 2, 0), a, 1e-12);
}

}  // namespace
