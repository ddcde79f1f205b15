#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "mesh/surface/SurfaceMeshCleanup.h"
#include "mesh/surface/SurfaceMeshTopology.h"
#include "mesh/engines/StaticInterface.h"
#include "modeller/kernel/ModContour.h"
#include "tests/mesh/surface/SurfaceMeshFixtures.h"

using namespace surface_test;

namespace {

// A plane through (1, -2, 3) with normal (1, 2, 2) / 3: (u, v) of the plane
// to global coordinates.
const LocalFrame3D kPlane(Point3D(1, -2, 3), Point3D(1, 2, 2) / 3.0);
Point3D OnPlane(double u, double v) { return kPlane.ToGlobal(Point3D(u, v, 0)); }

// The signed area of the elements seen from the plane's normal (a reflex
// corner counted right).
double AreaInPlane(const ModContour& c, const LocalFrame3D& plane) {
  double s = 0.0;
  for (const ModContourElem& e : c.elements)
    for (std::size_t k = 0; k < e.nodeIndices.size(); ++k) {
      const Point3D p = plane.ToLocal(c.nodes[static_cast<std::size_t>(e.nodeIndices[k])].position);
      const Point3D q =
          plane.ToLocal(c.nodes[static_cast<std::size_t>(e.nodeIndices[(k + 1) % e.nodeIndices.size()])].position);
      s += 0.5 * (p.x * q.y - q.x * p.y);
    }
  return s;
}

std::vector<std::vector<std::int32_t>> NonEmpty(const ModContour& c) {
  std::vector<std::vector<std::int32_t>> out;
  for (const ModContourElem& e : c.elements)
    if (!e.nodeIndices.empty()) out.emplace_back(e.nodeIndices.begin(), e.nodeIndices.end());
  return out;
}

// Whether the element's normal points along the direction.
bool Along(ModContour& c, std::int32_t e, const Point3D& direction) {
  Point3D n;
  return c.GetElementNormal(e, n) && n.Dot(direction) > 0.0;
}

// Low-valence fixtures in the plane: node 0 inside, its elements around it.
//   three triangles: 1 (0, 0), 2 (3, 0), 3 (0, 3), node 0 at (1, 1);
//   mixed: the triangle (0, 1, 2) and the quadrilateral (0, 2, 3, 1);
//   four triangles: the square 1 (0, 0), 2 (2, 0), 3 (2, 2), 4 (0, 2) about
//   node 0 at (1, 1).
enum class Fan { kThreeTriangles, kMixed, kFourTriangles };

void FillFan(ModContour& c, Fan fan) {
  if (fan == Fan::kFourTriangles) {
    AddNodes(c, {OnPlane(1, 1), OnPlane(0, 0), OnPlane(2, 0), OnPlane(2, 2), OnPlane(0, 2)});
    for (std::int32_t k = 1; k <= 4; ++k) AddElement(c, {0, k, k % 4 + 1});
    return;
  }
  AddNodes(c, {OnPlane(1, 1), OnPlane(0, 0), OnPlane(3, 0), OnPlane(0, 3)});
  if (fan == Fan::kThreeTriangles) {
    for (std::int32_t k = 1; k <= 3; ++k) AddElement(c, {0, k, k % 3 + 1});
  } else {
    AddElement(c, {0, 1, 2});
    AddElement(c, {0, 2, 3, 1});
  }
}

TEST(SurfaceMeshCleanup, LowValenceNodesMergeByTheirFlags) {
  const ToleranceScope tolerance(1e-10);
  const struct {
    Fan fan;
    bool mixed;
    bool four;
    std::size_t corners;  // of the merged element; 0: nothing merges
  } cases[] = {
      {Fan::kThreeTriangles, true, false, 3}, {Fan::kThreeTriangles, false, true, 0},
      {Fan::kMixed, true, false, 3},          {Fan::kMixed, false, true, 0},
      {Fan::kFourTriangles, false, true, 4},  {Fan::kFourTriangles, true, false, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message() << "fan " << static_cast<int>(t.fan) << " mixed " << t.mixed << " four "
                                      << t.four);
    ModContour c;
    FillFan(c, t.fan);
    const std::vector<ModContourElem> before = c.elements;
    const double area = AreaInPlane(c, kPlane);
    EXPECT_TRUE(c.MergeAroundLowValenceNodes(t.mixed, t.four));
    ASSERT_EQ(c.elements.size(), before.size());
    if (t.corners == 0) {
      for (std::size_t e = 0; e < before.size(); ++e) EXPECT_EQ(c.elements[e].nodeIndices, before[e].nodeIndices);
      continue;
    }
    const auto left = NonEmpty(c);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(left[0].size(), t.corners);
    EXPECT_EQ(std::count(left[0].begin(), left[0].end(), 0), 0);  // the node dropped out
    EXPECT_EQ(c.elements[0].nodeIndices, left[0]);                // in the first freed place
    EXPECT_TRUE(Along(c, 0, kPlane.AxisZ()));                      // oriented like the surface
    EXPECT_NEAR(AreaInPlane(c, kPlane), area, 1e-12);
  }
}

TEST(SurfaceMeshCleanup, MergedElementsFollowTheSurfaceSense) {
  // The same three triangles listed clockwise about the plane's normal: the
  // surface faces the other way, and so does the merged triangle.
  ModContour c;
  AddNodes(c, {OnPlane(1, 1), OnPlane(0, 0), OnPlane(3, 0), OnPlane(0, 3)});
  for (std::int32_t k = 1; k <= 3; ++k) AddElement(c, {0, k % 3 + 1, k});
  ASSERT_TRUE(c.MergeAroundLowValenceNodes(true, true));
  ASSERT_EQ(NonEmpty(c).size(), 1u);
  EXPECT_TRUE(Along(c, 0, -1.0 * kPlane.AxisZ()));
}

TEST(SurfaceMeshCleanup, ASecondCandidateSharingAnElementWaits) {
  // Triangle A (0, 0), B (6, 0), C (3, 6) with P (3, 1) inside A-B-Q and
  // Q (3, 3) inside A-P-B-C: P has three triangles, Q four, two shared.
  ModContour c;
  AddNodes(c, {OnPlane(3, 1), OnPlane(3, 3), OnPlane(0, 0), OnPlane(6, 0), OnPlane(3, 6)});
  const std::int32_t P = 0, Q = 1, A = 2, B = 3, C = 4;
  AddElement(c, {P, A, B});
  AddElement(c, {P, B, Q});
  AddElement(c, {P, Q, A});
  AddElement(c, {Q, B, C});
  AddElement(c, {Q, C, A});
  ASSERT_EQ(CheckSurfaceMesh(c), "");
  const double area = AreaInPlane(c, kPlane);
  c.MergeAroundLowValenceNodes(true, true);
  const auto left = NonEmpty(c);
  ASSERT_EQ(left.size(), 3u);  // P merged; Q, whose elements were touched, stays
  EXPECT_EQ(CheckSurfaceMesh(c), "");
  EXPECT_NEAR(AreaInPlane(c, kPlane), 18.0, 1e-12);
  EXPECT_NEAR(area, 18.0, 1e-12);
  for (const auto& e : left) EXPECT_EQ(std::count(e.begin(), e.end(), P), 0);
  EXPECT_EQ(left[1], (std::vector<std::int32_t>{Q, B, C}));
}

TEST(SurfaceMeshCleanup, ANodeOffItsNeighboursPlaneStays) {
  const ToleranceScope tolerance(1e-10);
  ModContour c;
  FillFan(c, Fan::kFourTriangles);
  c.nodes[0].position += 1e-6 * kPlane.AxisZ();  // 10^4 x the tolerance
  const std::vector<ModContourElem> before = c.elements;
  c.MergeAroundLowValenceNodes(true, true);
  for (std::size_t e = 0; e < before.size(); ++e) EXPECT_EQ(c.elements[e].nodeIndices, before[e].nodeIndices);
}

TEST(SurfaceMeshCleanup, PseudoAnglesAndTheOrderAroundAFrame) {
  const ToleranceScope tolerance(1e-10);
  const struct {
    double x, y, angle;
  } cases[] = {{2, 0, 2.0}, {1, 1, 1.0 + std::sqrt(0.5)}, {0, 3, 1.0}, {-1, 0, 0.0}, {0, -1, -1.0},
               {1, -1e-9, -2.0}, {0, 0, 0.0}};
  for (const auto& t : cases) EXPECT_NEAR(PseudoAngle(1, 1, 1 + t.x, 1 + t.y), t.angle, 1e-8) << t.x << ", " << t.y;

  ModContour c;
  for (const double a : {200.0, 10.0, 350.0, 90.0, 180.0, 10.0})
    c.nodes.emplace_back(OnPlane(std::cos(a * std::numbers::pi / 180.0), std::sin(a * std::numbers::pi / 180.0)));
  std::vector<std::int32_t> order{0, 1, 2, 3, 4, 5};
  c.OrderNodesAroundFrame(kPlane, order);
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 5, 3, 4, 0, 2}));  // ties keep their order
}

TEST(SurfaceMeshCleanup, OrientElementReversesBehindTheFirstNode) {
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0), Point3D(2, 0, 0),
               Point3D(3, 0, 0)});
  AddElement(c, {0, 1, 2, 3});     // normal +z
  AddElement(c, {0, 1, 2, 3, 4});  // no normal
  AddElement(c, {0, 4, 5});        // collinear: no normal
  const Point3D down(0, 0, -1);
  c.OrientElement(0, Point3D(0, 0, 1));
  EXPECT_EQ(c.elements[0].nodeIndices, (std::vector<std::int32_t>{0, 1, 2, 3}));
  c.OrientElement(0, Point3D());  // no direction
  EXPECT_EQ(c.elements[0].nodeIndices, (std::vector<std::int32_t>{0, 1, 2, 3}));
  c.OrientElement(0, down);
  EXPECT_EQ(c.elements[0].nodeIndices, (std::vector<std::int32_t>{0, 3, 2, 1}));
  for (const std::int32_t e : {1, 2, 7, -1}) c.OrientElement(e, down);
  EXPECT_EQ(c.elements[1].nodeIndices, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(c.elements[2].nodeIndices, (std::vector<std::int32_t>{0, 4, 5}));
}

TEST(SurfaceMeshCleanup, ConsolidationMakesQuadrilateralsAlongTheSurface) {
  // Triangle grids in a tilted and in a vertical plane (seen edge-on from
  // +z), two triangles listed against the others.
  const ToleranceScope tolerance(1e-10);
  const LocalFrame3D vertical(Point3D(5, 0, 0), Point3D(1, 0, 0));
  for (const LocalFrame3D* plane : {&kPlane, &vertical}) {
    ModContour c;
    FillGrid(c, 4, 4, 1.0, 1.0, true, [&](double u, double v) { return plane->ToGlobal(Point3D(u, v, 0)); });
    for (const std::size_t e : {5u, 18u}) {
      auto& n = c.elements[e].nodeIndices;
      std::reverse(n.begin() + 1, n.end());
    }
    ModLCS* system = c.lcs.get();
    const Point3D probe = c.TransformPoint(Point3D(1, 2, 3));

    EXPECT_TRUE(c.ImproveSurfaceMesh(false, false, true));
    EXPECT_EQ(c.lcs.get(), system);  // the contour's own system is back
    ExpectNear(c.TransformPoint(Point3D(1, 2, 3)), probe, 0.0);
    int quads = 0;
    for (std::int32_t e = 0; e < static_cast<std::int32_t>(c.elements.size()); ++e) {
      const std::size_t n = c.elements[static_cast<std::size_t>(e)].nodeIndices.size();
      if (n == 0) continue;
      quads += n == 4 ? 1 : 0;
      EXPECT_TRUE(Along(c, e, plane->AxisZ())) << "element " << e;
    }
    EXPECT_GE(quads, 12);
    EXPECT_EQ(CheckSurfaceMesh(c), "");
    EXPECT_NEAR(AreaInPlane(c, *plane), 16.0, 1e-9);
    EXPECT_EQ(GetCurrentStaticInterface(), nullptr);
  }
}

TEST(SurfaceMeshCleanup, ImproveRunsOnlyWhatItIsAskedFor) {
  ModContour c;
  FillFan(c, Fan::kFourTriangles);
  const std::vector<ModContourElem> before = c.elements;
  EXPECT_FALSE(c.ImproveSurfaceMesh(false, false, false));
  for (std::size_t e = 0; e < before.size(); ++e) EXPECT_EQ(c.elements[e].nodeIndices, before[e].nodeIndices);
  EXPECT_TRUE(c.ImproveSurfaceMesh(false, true, false));
  EXPECT_EQ(NonEmpty(c).size(), 1u);
  ModContour empty;
  empty.ImproveSurfaceMesh(true, true, true);
  EXPECT_TRUE(empty.elements.empty());
}

}  // namespace
