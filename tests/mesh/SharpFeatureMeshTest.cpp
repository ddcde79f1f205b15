// Models with sharp corners and small node mesh sizes, built through the
// model's interface and meshed through the mesh object, each checked with
// the independent checks of SoundMesh.h: corners between arcs and lines of a
// few degrees (also arcs that leave the corner just past the line and curve
// back across it, which the model takes), and spikes whose tip asks for a
// node mesh size of a thousandth of the element size.
//
// VASKERIN_TEST_SEED replays other seeded families.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "tests/mesh/MeshingFixture.h"
#include "tests/mesh/SoundMesh.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

unsigned Seed() {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text != nullptr && *text != 0 ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20250212u;
}

// Meshes the model and answers what is wrong with the outcome ("" for a
// sound mesh of its region).
std::string MeshOutcome(MeshedModel& s, long type, double size) {
  if (!s.Mesh(type, size)) return "GenerateMesh failed:\n" + MeshLogText();
  return sound_mesh::MeshProblem(*s.model, s.mesh->Mesh(), type);
}

// The convex pentagon whose edge from its fifth node back to its first is
// an arc about (0.92907, 5.97144) through (6.0927, 4.7282). The arc leaves
// the first node 1.95 degrees past the first edge's direction, dips 3e-3
// below that edge and crosses back over it 0.37 from the node; the model
// takes it (its arcs are validated in 12 steps, whose first chord clears the
// edge). The ring starts at node `start` and runs backwards when `reverse`.
std::vector<FigurePoint> Pentagon(int start, bool reverse) {
  const double cx = 0.92907, cy = 5.97144;
  std::vector<FigurePoint> p = {
      {2.8086, 1.0039}, {9.8921, 3.9673}, {9.7661, 6.1532}, {8.7116, 7.8946}, {4.8636, 9.5391, true, 6.0927, 4.7282}};
  // The bulge point on the circle through the fifth node.
  const double r = std::hypot(p[4].x - cx, p[4].y - cy);
  const double dx = p[4].px - cx, dy = p[4].py - cy, l = std::hypot(dx, dy);
  p[4].px = cx + r * dx / l;
  p[4].py = cy + r * dy / l;
  if (reverse) {
    std::vector<FigurePoint> q;
    for (int k = 4; k >= 0; --k) {
      FigurePoint a = p[static_cast<std::size_t>((k + 1) % 5)];
      a.arc = p[static_cast<std::size_t>(k)].arc;
      a.px = p[static_cast<std::size_t>(k)].px;
      a.py = p[static_cast<std::size_t>(k)].py;
      q.push_back(a);
    }
    p = q;
  }
  std::vector<FigurePoint> out;
  for (int k = 0; k < 5; ++k) out.push_back(p[static_cast<std::size_t>((k + start) % 5)]);
  return out;
}

TEST(SharpFeatureMesh, PentagonWithAnArcDippingPastItsNeighbourMeshes) {
  const struct {
    int start;
    bool reverse;
  } rings[] = {{0, false}, {3, true}};
  for (const auto& ring : rings)
    for (const double size : {0.1, 0.35, 0.6, 0.8})
      for (const long type : {0L, 1L}) {
        SCOPED_TRACE("start " + std::to_string(ring.start) + (ring.reverse ? " reversed" : "") + ", size " +
                     std::to_string(size) + ", type " + std::to_string(type));
        MeshedModel s;
        ASSERT_GT(s.Figure(Pentagon(ring.start, ring.reverse), false), 0);
        EXPECT_EQ(MeshOutcome(s, type, size), "");
      }
}

// A star of n points about (5, 5) with its tips at radius 5, the first tip at
// `tip` (the others at equal steps) and its inner corners at the radius that
// makes every tip `degrees` wide.
std::vector<FigurePoint> Star(int n, double degrees, FigurePoint tip) {
  const double a0 = std::atan2(tip.y - 5.0, tip.x - 5.0);
  const double half = kPi / n, t = std::tan(degrees * kDegree / 2.0);
  const double inner = 5.0 * t / (std::sin(half) + t * std::cos(half));
  std::vector<FigurePoint> p;
  for (int k = 0; k < n; ++k) {
    const double a = a0 + 2.0 * half * k;
    p.push_back({5.0 + 5.0 * std::cos(a), 5.0 + 5.0 * std::sin(a)});
    p.push_back({5.0 + inner * std::cos(a + half), 5.0 + inner * std::sin(a + half)});
  }
  return p;
}

// The distances from the node to its two neighbours along the outer contour.
std::pair<double, double> BoundaryNeighbourDistances(const MeshedModel& s, LONG node) {
  const MeshData& m = s.mesh->Mesh();
  const auto v = static_cast<std::size_t>(s.model->m_nodes.at(node).meshIndex);
  std::vector<double> d;
  for (const auto& [id, list] : m.edgeNodeLists) {
    const std::vector<int>& n = list.nodes;
    if (n.size() < 2) continue;
    for (const std::size_t end : {std::size_t{0}, n.size() - 1})
      if (static_cast<std::size_t>(n[end]) == v) {
        const auto w = static_cast<std::size_t>(n[end == 0 ? 1 : n.size() - 2]);
        d.push_back(std::hypot(m.nodeX[w] - m.nodeX[v], m.nodeY[w] - m.nodeY[v]));
      }
  }
  return d.size() == 2 ? std::make_pair(d[0], d[1]) : std::make_pair(-1.0, -1.0);
}

TEST(SharpFeatureMesh, StarsWithATinyNodeMeshSizeAtASpikeMesh) {
  const struct {
    int points;
    double degrees, nodeSize;
  } stars[] = {{18, 21.6, 5.3e-4}, {19, 19.3, 3.7e-4}};
  for (const auto& star : stars)
    for (const double size : {0.473, 0.25})
      for (const long type : {0L, 1L}) {
        SCOPED_TRACE(std::to_string(star.points) + "-point star, size " + std::to_string(size) + ", type " +
                     std::to_string(type));
        MeshedModel s;
        ASSERT_GT(s.Figure(Star(star.points, star.degrees, {0.015675, 4.604394}), false), 0);
        const LONG tip = s.model->m_contours.at(1).nodeIds[0];
        VARIANT_BOOL ok = VARIANT_FALSE;
        s.model->SetNodeMeshSize(tip, star.nodeSize, &ok);
        ASSERT_EQ(ok, VARIANT_TRUE);
        ASSERT_EQ(MeshOutcome(s, type, size), "");
        // The tip's boundary pieces honour its node mesh size (the mesher may
        // split them further at the sharp tip).
        const auto [a, b] = BoundaryNeighbourDistances(s, tip);
        for (const double piece : {a, b}) {
          EXPECT_LE(piece, 1.1 * star.nodeSize);
          EXPECT_GE(piece, 0.25 * star.nodeSize);
        }
      }
}

// A quadrilateral O, A, C, B: the line O-A of length `line` along x, and the
// arc B -> O whose tangent at O makes `tangent` degrees with O-A (negative:
// the arc leaves O below the line and curves back across it), with a half
// sweep of `half` degrees, bulging out of the figure (`out`) or into it.
std::vector<FigurePoint> Corner(double tangent, double half, bool out, double line) {
  const double beta = half * kDegree;
  const double chord = (out ? tangent - half : tangent + half) * kDegree;  // direction of O -> B
  const FigurePoint O{0, 0}, A{line, 0};
  const double reach = 1.3 * std::max(1.0, line);
  const FigurePoint C{reach * std::cos(chord / 2.0), reach * std::sin(chord / 2.0)};
  FigurePoint B{std::cos(chord), std::sin(chord), true};
  const double sagitta = 0.5 * std::tan(beta / 2.0), side = out ? 1.0 : -1.0;
  B.px = 0.5 * B.x - side * sagitta * std::sin(chord);
  B.py = 0.5 * B.y + side * sagitta * std::cos(chord);
  return {O, A, C, B};
}

TEST(SharpFeatureMesh, SeededCornersBetweenArcsAndLinesMesh) {
  const unsigned seed = Seed();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int k = 0; k < 24; ++k) {
    // Even cases: an arc dipping 1 to 5 degrees past the line and crossing
    // back within its first twelfth (so the model takes it); odd cases: a
    // true corner of 1 to 5 degrees, the arc bulging out or in.
    const bool dip = k % 2 == 0;
    const bool out = !dip && k % 4 == 1;
    const double degrees = 1.0 + 4.0 * u(rng);
    const double half = dip ? std::min(85.0, 12.0 * degrees * (1.05 + 1.5 * u(rng)))
                            : degrees * (out ? 0.1 + 0.8 * u(rng) : 0.1 + 10.0 * u(rng));
    const double line = std::pow(10.0, -0.5 + u(rng));
    const double size = std::pow(10.0, -1.5 + u(rng));
    const long type = (k / 2) % 2;
    std::ostringstream name;
    name << "seed " << seed << ", case " << k << ": " << (dip ? "dipping" : out ? "outward" : "inward") << " arc, "
         << degrees << " degrees, half sweep " << half << ", line " << line << ", size " << size << ", type " << type;
    SCOPED_TRACE(name.str());
    MeshedModel s;
    ASSERT_GT(s.Figure(Corner(dip ? -degrees : degrees, half, out, line), false), 0);
    EXPECT_EQ(MeshOutcome(s, type, size), "");
  }
}

TEST(SharpFeatureMesh, SeededSpikesWithTinyNodeMeshSizesMesh) {
  const unsigned seed = Seed();
  std::mt19937 rng(seed + 1);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int k = 0; k < 12; ++k) {
    // A unit square with a spike out of its left side, the tip asking for
    // h / 10 to h / 1000.
    const double degrees = 3.0 + 22.0 * u(rng);
    const double size = std::pow(10.0, -2.0 + u(rng));
    const double ratio = std::pow(10.0, 1.0 + 2.0 * u(rng));
    const double length = 0.3 + 0.5 * u(rng), w = length * std::tan(degrees * kDegree / 2.0);
    const long type = k % 2;
    std::ostringstream name;
    name << "seed " << seed << ", case " << k << ": spike of " << degrees << " degrees, size " << size
         << ", node mesh size size / " << ratio << ", type " << type;
    SCOPED_TRACE(name.str());
    MeshedModel s;
    ASSERT_GT(s.Figure({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.5 + w}, {-length, 0.5}, {0, 0.5 - w}}, false), 0);
    VARIANT_BOOL ok = VARIANT_FALSE;
    s.model->SetNodeMeshSize(s.model->m_contours.at(1).nodeIds[5], size / ratio, &ok);
    ASSERT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(MeshOutcome(s, type, size), "");
  }
}

// A square whose top is an arc of 90 degrees bulging down, and a hole whose
// top corner pokes `poke` above the arc halfway between two of the 12 steps
// the model validates arcs with (a negative poke keeps it below). The model
// takes it; split finer, the arc passes below the corner.
void SquareWithHoleUnderItsArc(MeshedModel& s, double poke, double x0, double scale) {
  const double r = 10.0 / std::sqrt(2.0), cx = 5.0, cy = 10.0 + r / std::sqrt(2.0);
  const double t = std::atan2(10.0 - cy, 10.0 - cx) - kPi / 48.0;
  const double px = cx + r * std::cos(t), py = cy + r * std::sin(t);
  auto place = [&](std::vector<FigurePoint> p) {
    for (FigurePoint& q : p) {
      q.x = x0 + scale * q.x, q.y = x0 + scale * q.y;
      q.px = x0 + scale * q.px, q.py = x0 + scale * q.py;
    }
    return p;
  };
  ASSERT_GT(s.Figure(place({{0, 0}, {10, 0}, {10, 10, true, 5.0, cy - r}, {0, 10}}), false), 0);
  ASSERT_EQ(s.Figure(place({{px - 1, py - 2}, {px, py - 2}, {px, py + poke}, {px - 1, py - 1}}), true), 1)
      << "the model takes the hole";
}

TEST(SharpFeatureMesh, HoleThroughAnArcBetweenItsValidationStepsIsRefusedSayingWhere) {
  for (const double x0 : {0.0, 1e6})
    for (const double scale : {1.0, 1e-3}) {
      SCOPED_TRACE("at " + std::to_string(x0) + ", scale " + std::to_string(scale));
      MeshedModel clear;
      SquareWithHoleUnderItsArc(clear, -0.02, x0, scale);
      EXPECT_EQ(MeshOutcome(clear, 0, 0.2 * scale), "");

      MeshedModel poking;
      SquareWithHoleUnderItsArc(poking, 0.005, x0, scale);
      EXPECT_FALSE(poking.Mesh(0, 0.2 * scale));
      EXPECT_EQ(sound_mesh::FailureProblem(*poking.model, poking.mesh->Mesh()), "");
      // The log names the hole and its side through the arc, at the model's
      // own coordinates.
      const ModelContour& hole = poking.model->m_holes.at(1);
      const ModelNode& a = poking.model->m_nodes.at(hole.nodeIds[1]);
      const ModelNode& b = poking.model->m_nodes.at(hole.nodeIds[2]);
      char side[128];
      std::snprintf(side, sizeof side, "crosses hole 1 from (%.10g, %.10g) to (%.10g, %.10g)", a.x, a.y, b.x, b.y);
      const std::string log = MeshLogText();
      EXPECT_EQ(log.rfind("The boundary as split for the mesh crosses itself: the outer contour from ", 0), 0u) << log;
      EXPECT_NE(log.find(side), std::string::npos) << log;
    }
}

}  // namespace
