// An analysis does not depend on where the model lies or on its units:
// uniform stress states reproduced far from the origin, the example wall
// moved by 1e6 answering its stresses at the origin, and material regions
// (inner contours) found alike at every scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fem/ZarpFem2D.h"
#include "fem/coreFemFactory.h"
#include "mesh/MeshAttributes.h"
#include "mesh/ZarpMesh2D.h"
#include "platform/Bstr.h"
#include "tests/fem/AnalysisTestSupport.h"
#include "tests/fem/HostedAnalysis.h"

namespace {

// Deterministic values in [-1, 1) (a linear congruential sequence).
struct Sequence {
  uint64_t state;
  double Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1p-52 - 1.0;
  }
};

// Patch test: the rectangle [X, X + W] x [X, X + H] held by rollers along its
// left (ux) and bottom (uy) sides, pulled by px on its right side and py on
// its top, all per unit length and thickness 1. Every element of any shape
// represents the exact field, sigma_x = px, sigma_y = py, tau_xy = 0, with
// u_x = (px - nu py) x / E and u_y = (py - nu px) y / E. The grid's inner
// nodes are moved at random by up to a quarter of a cell, boundary nodes
// along their sides, so the elements are general quadrilaterals and
// triangles.
void PatchTest(int nx, int ny, bool triangles, double X) {
  SCOPED_TRACE(std::to_string(nx) + (triangles ? " triangles" : " quadrilaterals") + " at " + std::to_string(X));
  const double E = 1000.0, nu = 0.3, px = 2.0, py = -1.0, W = 1.0;
  const double H = nx == 10 ? 1.0 : W * ny / nx;
  femtest::Model model;
  const auto corners = femtest::AddContour(*model, {{X, X}, {X + W, X}, {X + W, X + H}, {X, X + H}});
  model->m_defaultMaterial.E = E;
  model->m_defaultMaterial.nu = nu;
  auto edge = [&](int i, int j) { return femtest::EdgeOf(*model, corners[i], corners[j]); };
  femtest::SupportEdge(*model, edge(3, 0), {true, false});
  femtest::SupportEdge(*model, edge(0, 1), {false, true});
  femtest::AddLoadCase(*model, "patch");
  femtest::AddEdgeLoad(*model, edge(1, 2), "patch", true, 0.0, 1.0, {px, 0}, {px, 0});
  femtest::AddEdgeLoad(*model, edge(2, 3), "patch", true, 0.0, 1.0, {0, py}, {0, py});

  MeshData d = femtest::RectangleGrid(X, X, W, H, nx, ny, triangles);
  Sequence random{static_cast<uint64_t>(nx) * 7 + (triangles ? 1 : 0)};
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) {
      const auto k = static_cast<size_t>(j * (nx + 1) + i);
      const double di = 0.25 * random.Next(), dj = 0.25 * random.Next();
      if (i > 0 && i < nx) d.nodeX[k] = X + W * (i + di) / nx;
      if (j > 0 && j < ny) d.nodeY[k] = X + H * (j + dj) / ny;
    }
  }
  femtest::LinkMesh(*model, d);
  femtest::Mesh mesh(d);
  coreFemFactory f;
  f.SetModel(model.p);
  f.SetMesh(mesh.p);
  std::string message;
  ASSERT_EQ(femtest::CalculateCode(f, &message), 0) << message;

  const double sigma = std::fmax(std::fabs(px), std::fabs(py));
  double worst = 0.0;
  for (int32_t k = 0; k < static_cast<int32_t>(d.nodeX.size()); ++k) {
    worst = std::fmax(worst, std::fabs(femtest::Stress(f, "patch", k, 0) - px));
    worst = std::fmax(worst, std::fabs(femtest::Stress(f, "patch", k, 1) - py));
    worst = std::fmax(worst, std::fabs(femtest::Stress(f, "patch", k, 2)));
  }
  EXPECT_LT(worst, 1e-9 * sigma);
  // The sides as the coordinates hold them (at 1e9, 0.002 is kept to 6e-5
  // of itself).
  const double width = (X + W) - X, height = (X + H) - X;
  const int32_t corner = femtest::NodeAt(d, X + W, X + H);
  const double ux = (px - nu * py) * width / E, uy = (py - nu * px) * height / E;
  EXPECT_NEAR(femtest::Displacement(f, "patch", corner, 0), ux, 1e-9 * std::fabs(ux));
  EXPECT_NEAR(femtest::Displacement(f, "patch", corner, 1), uy, 1e-9 * std::fabs(uy));
  const femtest::Resultant r = femtest::ReactionResultant(f, *mesh.p, "patch");
  EXPECT_NEAR(r.fx, -px * height, 1e-9 * sigma * height);
  EXPECT_NEAR(r.fy, -py * width, 1e-9 * sigma * width);
}

TEST(AnalysisPlacement, PatchTestsFarFromTheOrigin) {
  // Elements of a tenth and of a thousandth of the model's length.
  for (const bool triangles : {false, true}) {
    for (const double X : {0.0, 1e3, 1e6, 1e9}) {
      PatchTest(10, 4, triangles, X);
      PatchTest(1000, 2, triangles, X);
    }
  }
}

// The example host's wall (10 x 6 with a round opening of radius 1.5, its
// foot fixed, its top left corner held sideways, 0.25 thick, E 33e9,
// nu 0.2) meshed and analysed 1e6 away from the origin, then the same mesh
// moved back to the origin (exactly: the coordinates lie within a factor 2
// of 1e6) and analysed again: both give the same stresses to 1e-8 of the
// largest, under the line load on the top and the point load at the top
// right corner. The position queries find the nodes far away as well.
TEST(AnalysisPlacement, ExampleWallFarAwayGivesTheStressesOfTheOrigin) {
  using femhost::HostedAnalysis;
  constexpr double kOffset = 1e6;
  auto build = [](HostedAnalysis& h, double offset) {
    const LONG c = h.Figure({{offset, offset}, {offset + 10, offset}, {offset + 10, offset + 6}, {offset, offset + 6}});
    h.Figure(femhost::Circle(offset + 5, offset + 3, 1.5), true);
    h.SetMaterial(33e9, 0.2, 0.25);
    h.SupportEdge(h.ContourEdge(c, 0), true, {true, true});
    h.SupportNode(h.ContourNode(c, 3), {true});
    h.AddLoadCase("Dead");
    h.AddLoadCase("Live");
    h.EdgeLoad(h.ContourEdge(c, 2), "Dead", true, 0, 1, {0, -12e3}, {0, -12e3});
    h.NodeLoad(h.ContourNode(c, 2), "Live", {50e3, 0});
  };
  for (const LONG elementType : {0, 1}) {
    SCOPED_TRACE(elementType == 0 ? "triangles" : "quadrilaterals");
    HostedAnalysis far;
    build(far, kOffset);
    ASSERT_TRUE(far.Mesh(elementType, 0.25, 0.25));
    ASSERT_EQ(far.Calculate(0), 0);
    HostedAnalysis home;
    build(home, 0.0);
    ASSERT_TRUE(home.Mesh(elementType, 0.25, 0.25));  // numbers the model's nodes alike
    MeshData moved = static_cast<ZarpMesh2D*>(far.mesh)->Mesh();
    for (double& x : moved.nodeX) x -= kOffset;
    for (double& y : moved.nodeY) y -= kOffset;
    ASSERT_TRUE(static_cast<ZarpMesh2D*>(home.mesh)->ReplaceMesh(moved).ok());
    ASSERT_EQ(home.Calculate(0), 0);

    const LONG nodes = far.NodeCount();
    ASSERT_EQ(home.NodeCount(), nodes);
    for (const char* loadCase : {"Dead", "Live"}) {
      std::vector<double> a, b;
      for (LONG k = 0; k < nodes; ++k)
        for (LONG c = 0; c < 3; ++c) {
          a.push_back(home.Stress(loadCase, k, c));
          b.push_back(far.Stress(loadCase, k, c));
        }
      double largest = 0.0, worst = 0.0;
      for (size_t i = 0; i < a.size(); ++i) {
        largest = std::fmax(largest, std::fabs(a[i]));
        worst = std::fmax(worst, std::fabs(a[i] - b[i]));
      }
      EXPECT_GT(largest, 0.0);
      EXPECT_LT(worst, 1e-8 * largest) << loadCase;
      // The node nearest a far position is the one of the origin's.
      for (LONG k = 0; k < nodes; k += 97) {
        const auto [x, y] = home.Node(k);
        double value = 0.0;
        ASSERT_EQ(far.fem->GetStressAt(femtest::Bstr(loadCase), x + kOffset, y + kOffset, 1, &value), S_OK);
        EXPECT_EQ(value, far.Stress(loadCase, k, 1)) << k;
      }
    }
  }
}

// Material regions at every scale. An L 3.4 x 3.4 (legs 1.4 wide) with two
// round inner contours of radius 0.4, each of a material 100 times softer,
// all scaled by s from 1e-4 to 1e4, held along its foot and pulled along x
// on the top of its upright leg by p per unit length.
// - Meshed at each scale, each inner contour lists exactly the elements
//   inside it: their areas sum to the area of the polygon of its mesh nodes.
// - The mesh of scale 1 scaled by s gives the same lists and, analysed, the
//   stresses of scale 1 (a traction per unit length over a thickness is a
//   stress whatever the length unit) and s times its displacements.
struct LModel {
  femhost::HostedAnalysis h;
  LONG outer = 0, inner[2] = {0, 0};
  explicit LModel(double s) {
    auto at = [s](double x, double y) { return femhost::Vertex{x * s, y * s}; };
    outer = h.Figure({at(0, 0), at(3.4, 0), at(3.4, 1.4), at(1.4, 1.4), at(1.4, 3.4), at(0, 3.4)});
    inner[0] = h.Figure(femhost::Circle(0.7 * s, 2.4 * s, 0.4 * s));
    inner[1] = h.Figure(femhost::Circle(2.4 * s, 0.7 * s, 0.4 * s));
    h.SetMaterial(1000.0, 0.3, 1.0);
    for (LONG c : inner) {
      VARIANT_BOOL ok = VARIANT_FALSE;
      EXPECT_EQ(h.model->SetContourMaterial(c, femtest::Bstr("soft"), 10.0, 0.3, 0.0, &ok), S_OK);
      EXPECT_EQ(ok, VARIANT_TRUE);
    }
    h.SupportEdge(h.ContourEdge(outer, 0), true, {true, true});
    h.AddLoadCase("pull");
    h.EdgeLoad(h.ContourEdge(outer, 4), "pull", true, 0, 1, {1.0, 0}, {1.0, 0});
  }
  ZarpMesh2D& Mesh() { return *static_cast<ZarpMesh2D*>(h.mesh); }
};

// Twice the signed area of a polygon, from coordinates relative to its first point.
double TwiceArea(const std::vector<std::pair<double, double>>& ring) {
  double sum = 0.0;
  for (size_t k = 1; k + 1 < ring.size(); ++k)
    sum += (ring[k].first - ring[0].first) * (ring[k + 1].second - ring[0].second) -
           (ring[k + 1].first - ring[0].first) * (ring[k].second - ring[0].second);
  return sum;
}

TEST(AnalysisPlacement, MaterialRegionsAtEveryScale) {
  for (const LONG elementType : {0, 1}) {
    SCOPED_TRACE(elementType == 0 ? "triangles" : "quadrilaterals");
    LModel unit(1.0);
    ASSERT_TRUE(unit.h.Mesh(elementType, 0.2, 0.2));
    ASSERT_EQ(unit.h.Calculate(0), 0);
    const MeshData unitMesh = unit.Mesh().Mesh();
    for (const double s : {1e-4, 1e-2, 1.0, 1e2, 1e4}) {
      SCOPED_TRACE("scale " + std::to_string(s));
      LModel scaled(s);
      ASSERT_TRUE(scaled.h.Mesh(elementType, 0.2 * s, 0.2 * s));
      const MeshData& d = scaled.Mesh().Mesh();
      auto point = [&](int k) { return std::pair{d.nodeX[static_cast<size_t>(k)], d.nodeY[static_cast<size_t>(k)]}; };
      for (LONG c : scaled.inner) {
        // The contour's polygon, chained from its four arcs' node lists.
        std::vector<std::pair<double, double>> ring;
        for (LONG i = 0; i < 4; ++i) {
          std::vector<LONG> nodes = scaled.h.EdgeNodes(scaled.h.ContourEdge(c, i));
          ASSERT_GE(nodes.size(), 2u);
          if (!ring.empty() && point(static_cast<int>(nodes.back())) == ring.back())
            std::reverse(nodes.begin(), nodes.end());
          for (size_t k = ring.empty() ? 0 : 1; k < nodes.size(); ++k) ring.push_back(point(static_cast<int>(nodes[k])));
        }
        const double polygon = std::fabs(TwiceArea(ring)) / 2.0;
        EXPECT_NEAR(polygon, 3.14159265 * 0.16 * s * s, 0.05 * polygon);
        double listed = 0.0;
        for (int e : d.contourElementLists.at(static_cast<int>(c))) {
          std::vector<std::pair<double, double>> element;
          for (int k : d.elements[static_cast<size_t>(e)]) element.push_back(point(k));
          listed += TwiceArea(element) / 2.0;
        }
        EXPECT_NEAR(listed, polygon, 1e-9 * polygon) << "contour " << c;
      }

      // The mesh of scale 1, scaled.
      MeshData moved = unitMesh;
      for (double& x : moved.nodeX) x *= s;
      for (double& y : moved.nodeY) y *= s;
      moved.contourElementLists = BuildContourElementLists(*scaled.h.modelObject, moved);
      EXPECT_EQ(moved.contourElementLists, unitMesh.contourElementLists);
      ASSERT_TRUE(scaled.Mesh().ReplaceMesh(moved).ok());
      ASSERT_EQ(scaled.h.Calculate(0), 0);
      const LONG nodes = unit.h.NodeCount();
      double largestStress = 0.0, largestShift = 0.0;
      for (LONG k = 0; k < nodes; ++k) {
        largestStress = std::fmax(largestStress, std::fabs(unit.h.Stress("pull", k, 0)));
        largestShift = std::fmax(largestShift, std::fabs(unit.h.Displacement("pull", k, 0)));
      }
      for (LONG k = 0; k < nodes; ++k) {
        for (LONG c = 0; c < 3; ++c)
          EXPECT_NEAR(scaled.h.Stress("pull", k, c), unit.h.Stress("pull", k, c), 1e-9 * largestStress) << k;
        for (LONG c = 0; c < 2; ++c)
          EXPECT_NEAR(scaled.h.Displacement("pull", k, c), s * unit.h.Displacement("pull", k, c),
                      1e-9 * s * largestShift)
              << k;
      }
    }
  }
}

}  // namespace
