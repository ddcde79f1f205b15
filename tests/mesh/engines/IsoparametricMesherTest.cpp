// The isoparametric engine over a recording store.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "PatchRecorder.h"
#include "geometry/Point2D.h"
#include "mesh/engines/IsoparametricMesher.h"

namespace {

// Eight boundary nodes of the rectangle [0, w] x [0, h], clockwise from the
// origin (so the elements come out counter-clockwise), mid-side nodes at the
// side midpoints: node 1 (0, 0), 3 (0, h), 5 (w, h), 7 (w, 0); xi runs up the
// left side, eta along x.
std::vector<std::int32_t> Rectangle(PatchRecorder& r, double w, double h) {
  const double xy[8][2] = {{0, 0}, {0, h / 2}, {0, h}, {w / 2, h}, {w, h}, {w, h / 2}, {w, 0}, {w / 2, 0}};
  std::vector<std::int32_t> b;
  for (const auto& p : xy) b.push_back(r.Input(p[0], p[1]));
  b.push_back(0);
  return b;
}

std::int16_t Mesh(std::vector<std::int32_t>& b, std::int16_t a, std::int16_t bb, std::int16_t type) {
  return MeshIsoparametric(b.data(), a, bb, type, &PatchRecorder::AddNode, &PatchRecorder::GetNode,
                           &PatchRecorder::AddElement);
}

}  // namespace

TEST(IsoparametricMesher, NodeAndElementCountsFollowTheGrid) {
  struct Case {
    std::int16_t a, b, type;
  };
  const Case cases[] = {{2, 2, 3}, {2, 2, 4}, {2, 2, 1}, {2, 2, 2}, {4, 3, 3}, {4, 3, 4},
                        {4, 3, 1}, {4, 3, 2}, {3, 5, 2}, {7, 2, 1}};
  for (const Case& c : cases) {
    PatchRecorder r;
    std::vector<std::int32_t> b = Rectangle(r, 6, 4);
    ASSERT_EQ(Mesh(b, c.a, c.b, c.type), 0);
    const int cells = (c.a - 1) * (c.b - 1);
    const int fine = (2 * c.a - 1) * (2 * c.b - 1);
    const int nodes = c.type >= 3 ? c.a * c.b : c.type == 1 ? fine : fine - cells;
    const int elements = (c.type == 4 || c.type == 2) ? cells : 2 * cells;
    const std::string name = "a " + std::to_string(c.a) + " b " + std::to_string(c.b) + " type " +
                             std::to_string(c.type);
    EXPECT_EQ(r.Created(), nodes) << name;
    EXPECT_EQ(static_cast<int>(r.elements.size()), elements) << name;
    EXPECT_EQ(r.ElementsOfType(c.type), elements) << name;
    // Border points: the grid's outline, every other point inside.
    const int columns = c.type >= 3 ? c.a : 2 * c.a - 1, rows = c.type >= 3 ? c.b : 2 * c.b - 1;
    const int inside = (columns - 2) * (rows - 2) - (c.type == 2 ? cells : 0);
    EXPECT_EQ(r.CreatedWithFlag(0), inside) << name;
    EXPECT_EQ(r.CreatedWithFlag(1), nodes - inside) << name;
    r.ExpectConformingCover(24.0);
  }
}

// The meshing step's boundary list carries a division marker after each
// node; the engine passes over them and meshes the same grid.
TEST(IsoparametricMesher, DivisionMarkersBetweenTheNodesArePassedOver) {
  PatchRecorder r;
  std::vector<std::int32_t> b = Rectangle(r, 6, 4);
  std::vector<std::int32_t> marked;
  for (int k = 0; k < 8; ++k) {
    marked.push_back(b[k]);
    marked.push_back(-2);
    marked.push_back(k % 3);
  }
  marked.push_back(0);
  ASSERT_EQ(Mesh(marked, 3, 4, 4), 0);
  EXPECT_EQ(r.Created(), 12);
  EXPECT_EQ(r.elements.size(), 6u);
  r.ExpectConformingCover(24.0);
}

TEST(IsoparametricMesher, SmallestGridsNameTheirNodes) {
  PatchRecorder r;
  std::vector<std::int32_t> b = Rectangle(r, 2, 2);
  ASSERT_EQ(Mesh(b, 2, 2, 3), 0);
  // Grid G(i, j) = node 9 + i + 2 j: (0,0), (0,2), (2,0), (2,2).
  ASSERT_EQ(r.elements.size(), 2u);
  EXPECT_EQ(r.elements[0].nodes, (std::vector<std::int32_t>{9, 11, 12}));
  EXPECT_EQ(r.elements[1].nodes, (std::vector<std::int32_t>{9, 12, 10}));
  EXPECT_DOUBLE_EQ(r.Node(10).y, 2.0);
  EXPECT_DOUBLE_EQ(r.Node(11).x, 2.0);

  PatchRecorder q;
  b = Rectangle(q, 2, 2);
  ASSERT_EQ(Mesh(b, 2, 2, 2), 0);
  ASSERT_EQ(q.elements.size(), 1u);
  // Columns of 3 with the centre left out: rows 0 (9, 10, 11), 1 (12, 13), 2
  // (14, 15, 16).
  EXPECT_EQ(q.elements[0].nodes, (std::vector<std::int32_t>{9, 12, 14, 15, 16, 13, 11, 10}));
}

// A rectangle with mid-side nodes at the midpoints maps to an evenly spaced
// grid; moving the mid-side node of one side bends that side into a parabola
// and the grid lines along it less and less towards the opposite side, which
// stays straight: the offset of a grid point is delta N_6(xi, eta).
TEST(IsoparametricMesher, MovedMidsideNodeBendsItsSideIntoAParabola) {
  for (double delta : {0.0, 0.5}) {
    PatchRecorder r;
    std::vector<std::int32_t> b = Rectangle(r, 4, 2);
    r.nodes[5].x += delta;  // node 6, the middle of the side x = 4
    ASSERT_EQ(Mesh(b, 5, 5, 4), 0);
    for (std::int32_t j = 0; j < 5; ++j) {
      for (std::int32_t i = 0; i < 5; ++i) {
        const Point3D& p = r.Node(9 + i + 5 * j);
        const double xi = -1 + 0.5 * i, eta = -1 + 0.5 * j;
        EXPECT_NEAR(p.x, 4.0 * j / 4 + delta * 0.5 * (1 - xi * xi) * (1 + eta), 1e-12);
        EXPECT_NEAR(p.y, 2.0 * i / 4, 1e-12);
      }
    }
  }
}

TEST(IsoparametricMesher, FailuresAreAnsweredInTheirOrder) {
  {
    PatchRecorder r;
    std::vector<std::int32_t> b = Rectangle(r, 1, 1);
    EXPECT_EQ(Mesh(b, 1, 3, 3), CodeValue(IsoparametricCode::kTooFewCorners));
    EXPECT_EQ(Mesh(b, 3, -2, 0), CodeValue(IsoparametricCode::kTooFewCorners));
    EXPECT_EQ(r.Calls(), 0);
    EXPECT_EQ(Mesh(b, 3, 3, 0), CodeValue(IsoparametricCode::kBadType));
    EXPECT_EQ(r.getNodeCalls, 8) << "type 0 is refused after the boundary was read";
    EXPECT_EQ(r.addNodeCalls, 0);
    b[4] = 99;
    EXPECT_EQ(Mesh(b, 3, 3, 0), CodeValue(IsoparametricCode::kNodeRead));
    EXPECT_EQ(r.addNodeCalls, 0);
    EXPECT_EQ(MeshIsoparametric(nullptr, 3, 3, 3, &PatchRecorder::AddNode, &PatchRecorder::GetNode,
                                &PatchRecorder::AddElement),
              CodeValue(IsoparametricCode::kNodeRead));
  }
  {
    // Lists that end, or hold another command, before their eighth node.
    PatchRecorder r;
    std::vector<std::int32_t> b = Rectangle(r, 1, 1);
    std::vector<std::int32_t> four = {b[0], b[2], b[4], b[6], 0};
    EXPECT_EQ(Mesh(four, 3, 3, 3), CodeValue(IsoparametricCode::kNodeRead));
    std::vector<std::int32_t> arc = {b[0], -1, b[1], 2, b[2], b[3], b[4], b[5], b[6], b[7], 0};
    EXPECT_EQ(Mesh(arc, 3, 3, 3), CodeValue(IsoparametricCode::kNodeRead));
    EXPECT_EQ(r.addNodeCalls, 0);
  }
  {
    PatchRecorder r;
    std::vector<std::int32_t> b = Rectangle(r, 1, 1);
    r.nodes[2].y = std::nan("");
    EXPECT_EQ(Mesh(b, 3, 3, 3), CodeValue(IsoparametricCode::kNodeRead));
    EXPECT_EQ(r.addNodeCalls, 0);
  }
  {
    PatchRecorder r;
    std::vector<std::int32_t> b = Rectangle(r, 1, 1);
    EXPECT_EQ(MeshIsoparametric(b.data(), 3, 3, 3, nullptr, &PatchRecorder::GetNode, &PatchRecorder::AddElement),
              CodeValue(IsoparametricCode::kAddNode));
    EXPECT_EQ(MeshIsoparametric(b.data(), 3, 3, 3, &PatchRecorder::AddNode, &PatchRecorder::GetNode, nullptr),
              CodeValue(IsoparametricCode::kAddElement));
    EXPECT_EQ(r.addNodeCalls, 0);
    EXPECT_EQ(Mesh(b, 32767, 32767, 1), CodeValue(IsoparametricCode::kNoMemory));
    EXPECT_EQ(r.addNodeCalls, 0);
  }
  {
    PatchRecorder r;
    std::vector<std::int32_t> b = Rectangle(r, 1, 1);
    r.failAddNodeAt = 4;
    EXPECT_EQ(Mesh(b, 3, 3, 4), CodeValue(IsoparametricCode::kAddNode));
    EXPECT_EQ(r.Created(), 3) << "nodes made before the failure stay";
    EXPECT_TRUE(r.elements.empty());
  }
  {
    PatchRecorder r;
    std::vector<std::int32_t> b = Rectangle(r, 1, 1);
    r.failAddElementAt = 2;
    EXPECT_EQ(Mesh(b, 3, 3, 3), CodeValue(IsoparametricCode::kAddElement));
    EXPECT_EQ(r.elements.size(), 1u);
  }
}

// ---- Regions of no area --------------------------------------------------------------

namespace {

// Eight boundary nodes o + s (x, y), with the closing 0.
std::vector<std::int32_t> Placed(PatchRecorder& r, const std::vector<Point2D>& xy, double s, double o) {
  std::vector<std::int32_t> b;
  for (const Point2D& p : xy) b.push_back(r.Input(o + s * p.x, o + s * p.y));
  b.push_back(0);
  return b;
}

const struct {
  double scale, origin;
} kPlaces[] = {{1, 0}, {1e-6, 0}, {1e6, 0}, {1, 1e6}};

}  // namespace

// A boundary that encloses no area, or that folds the grid over, is refused
// before anything is made, at every scale and place, for every element type.
TEST(IsoparametricMesher, ABoundaryOfNoAreaOrAFoldedOneIsRefused) {
  struct Case {
    const char* name;
    std::vector<Point2D> nodes;
  };
  const Case cases[] = {
      {"eight collinear nodes", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}},
      {"an outline crossing itself", {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {1, 1}}},
      // The rectangle 4 x 2 listed clockwise, the middle of its side x = 4
      // pulled over to x = -3: that side's parabola crosses the opposite one.
      {"a side bent across the region", {{0, 0}, {0, 1}, {0, 2}, {2, 2}, {4, 2}, {-3, 1}, {4, 0}, {2, 0}}},
  };
  for (const Case& c : cases) {
    for (const std::int16_t type : {3, 4, 1, 2}) {
      for (const auto& at : kPlaces) {
        SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type) + ", scale " + std::to_string(at.scale) +
                     ", origin " + std::to_string(at.origin));
        PatchRecorder r;
        std::vector<std::int32_t> b = Placed(r, c.nodes, at.scale, at.origin);
        EXPECT_EQ(Mesh(b, 3, 3, type), CodeValue(IsoparametricCode::kDegenerate));
        EXPECT_EQ(r.addNodeCalls, 0);
        EXPECT_EQ(r.addElementCalls, 0);
      }
    }
  }
}

// A region with area meshes at every scale and place, its elements' areas
// adding up to the polygon they span: the rectangle 4 x 2 with its side x = 4
// bent out into the parabola x = 4.6 - 0.6 xi^2 (a bulge of 2/3 x 2 x 0.6 =
// 0.8), which the four chords of its elements follow short of the bulge's
// 1/16.
TEST(IsoparametricMesher, ARegionWithAreaMeshesAtEveryScaleAndPlace) {
  const std::vector<Point2D> nodes = {{0, 0}, {0, 1}, {0, 2}, {2, 2}, {4, 2}, {4.6, 1}, {4, 0}, {2, 0}};
  const double area = 8.0 + 0.8 - 0.8 / 16.0;
  for (const std::int16_t type : {3, 4, 1, 2}) {
    for (const auto& at : kPlaces) {
      SCOPED_TRACE("type " + std::to_string(type) + ", scale " + std::to_string(at.scale) + ", origin " +
                   std::to_string(at.origin));
      PatchRecorder r;
      std::vector<std::int32_t> b = Placed(r, nodes, at.scale, at.origin);
      ASSERT_EQ(Mesh(b, 5, 4, type), 0);
      const double s2 = at.scale * at.scale;
      // Far from the origin the nodes hold fewer of the region's digits.
      r.ExpectConformingCover(area * s2, 1e-9 * s2 * std::max(1.0, 1e-5 * at.origin / at.scale));
    }
  }
}
