// Supports against the rigid-body motions of each connected part: held or
// not decided from the geometry and the restraints, with the free motion,
// its centre or axis and the node and dof that move most named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <numbers>
#include <string>
#include <vector>

#include "fem/coreElementOwner.h"
#include "fem/coreRigidBodyCheck.h"
#include "tests/fem/ElementTestSupport.h"
#include "tests/fem/SkylineTestSupport.h"

namespace {

// Node coordinates beside the solver owner's elements, restraints and skew
// systems; elements need no stiffness here.
class Structure : public skylinetest::TestOwner, public coreElementOwner {
 public:
  Structure(int32_t dofs, std::vector<std::pair<double, double>> points)
      : TestOwner(static_cast<int32_t>(points.size()), dofs), points_(std::move(points)) {}
  int32_t GetNodeCoordinates(int32_t node, double& x, double& y) override {
    x = points_.at(static_cast<size_t>(node)).first;
    y = points_.at(static_cast<size_t>(node)).second;
    return 0;
  }
  int32_t GetAnalysisType() override { return GetDofsPerNode() == 3 ? 2 : 0; }
  void Join(std::vector<int32_t> nodes) { elements.push_back({std::move(nodes), {}}); }
  // Restrains the listed dofs of a node.
  void Hold(int32_t node, std::vector<int32_t> dofs) {
    for (int32_t d : dofs) Restrain(node, d);
  }

 private:
  std::vector<std::pair<double, double>> points_;
};

// A 2 x 1 rectangle of two triangles far from the origin (0 1 2 3 counter-
// clockwise from (X, Y)), with `dofs` dofs per node.
constexpr double X = 1e6, Y = -3e6;
Structure Rectangle(int32_t dofs) {
  Structure s(dofs, {{X, Y}, {X + 2, Y}, {X + 2, Y + 1}, {X, Y + 1}});
  s.Join({0, 1, 2});
  s.Join({0, 2, 3});
  return s;
}

struct Case {
  const char* name;
  int32_t dofs;
  void (*restrain)(Structure&);
  const char* motion;  // start of the free motion's text; null when held
  int32_t node = -1, dof = -1;
};

TEST(RigidBodyCheck, HeldOrTheFreeMotionNamed) {
  const Case cases[] = {
      {"membrane, pin and roller", 2, [](Structure& s) { s.Hold(0, {0, 1}); s.Hold(1, {1}); }, nullptr},
      {"membrane, clamped edge", 2, [](Structure& s) { s.Hold(0, {0, 1}); s.Hold(3, {0, 1}); }, nullptr},
      {"membrane, three rollers not meeting in a point", 2,
       [](Structure& s) { s.Hold(0, {1}); s.Hold(1, {1}); s.Hold(3, {0}); }, nullptr},
      // The node farthest from the pin moves most; both far corners move 2
      // along y (node 1 first), node 2 also 1 along x.
      {"membrane, one pin", 2, [](Structure& s) { s.Hold(0, {0, 1}); }, "turning about (1000000, -3000000)", 1, 1},
      // A roller whose line of action runs through the pin adds nothing.
      {"membrane, pin and a roller in line with it", 2, [](Structure& s) { s.Hold(0, {0, 1}); s.Hold(3, {1}); },
       "turning about (1000000, -3000000)", 1, 1},
      {"membrane, rollers all along y", 2, [](Structure& s) { s.Hold(0, {1}); s.Hold(1, {1}); },
       "translation along (1, 0)", 0, 0},
      {"membrane, no support", 2, [](Structure&) {}, "", 0},
      // Skew rollers at the two bottom corners along 45 degrees (local y
      // restrained: normal (-sin, cos)), and nothing else: the lines of action
      // cross at (X + 1, Y - 1), about which the part may turn.
      {"membrane, two skew rollers", 2,
       [](Structure& s) {
         s.angles[0] = std::numbers::pi / 4;
         s.angles[1] = -std::numbers::pi / 4;
         s.Hold(0, {1});
         s.Hold(1, {1});
       },
       "turning about (1000001, -3000001)"},
      {"plate, three point supports", 3, [](Structure& s) { s.Hold(0, {0}); s.Hold(1, {0}); s.Hold(3, {0}); },
       nullptr},
      {"plate, clamped corner", 3, [](Structure& s) { s.Hold(0, {0, 1, 2}); }, nullptr},
      // Held in w along the bottom side only: the plate turns about it. The
      // rotation ry, counted times the part's size 2, outruns the rise of the
      // top side, 1: node 0 (the first), dof 2 (ry).
      {"plate, bottom side held in w", 3, [](Structure& s) { s.Hold(0, {0}); s.Hold(1, {0}); },
       "turning about the line through (1000001, -3000000) along (1, 0)", 0, 2},
      // A skew system turns the rotation pair only: held in w at one corner
      // and in its local rx (the rotation about the local y axis), the plate
      // can still turn about the local x axis through the corner.
      {"plate, one corner with a skew rotation held", 3,
       [](Structure& s) {
         s.angles[0] = std::numbers::pi / 2;
         s.Hold(0, {0, 1});
       },
       "turning about the line through (1000000, -2999999.5) along (0, 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Structure s = Rectangle(c.dofs);
    c.restrain(s);
    const coreFreeMotion free = FindFreeRigidMotion(s, s);
    ASSERT_EQ(free.found, c.motion != nullptr) << free.motion;
    if (c.motion == nullptr) continue;
    EXPECT_EQ(free.motion.rfind(c.motion, 0), 0u) << free.motion;
    EXPECT_EQ(free.partNodes, 4);
    if (c.node >= 0) EXPECT_EQ(free.node, c.node);
    if (c.dof >= 0) EXPECT_EQ(free.dof, c.dof);
  }
}

// Each connected part must be held on its own: supports on one part do not
// hold another, nodes in no element are no part, and the part named is the
// first one (by its lowest node) that is not held.
TEST(RigidBodyCheck, EveryPartHeldOnItsOwn) {
  Structure s(2, {{0, 0}, {1, 0}, {0, 1}, {5, 0}, {6, 0}, {5, 1}, {9, 9}});
  s.Join({0, 1, 2});
  s.Join({3, 4, 5});
  s.Hold(0, {0, 1});
  s.Hold(1, {1});
  s.Hold(6, {0, 1});  // an orphan node's support holds nothing
  coreFreeMotion free = FindFreeRigidMotion(s, s);
  ASSERT_TRUE(free.found);
  EXPECT_EQ(free.partNodes, 3);
  EXPECT_GE(free.node, 3);
  EXPECT_LE(free.node, 5);
  s.Hold(3, {0, 1});
  s.Hold(4, {0, 1});
  EXPECT_FALSE(FindFreeRigidMotion(s, s).found);
  // A plate's beam (a two-node element) joins parts like any other: its
  // nodes carry rotations, so what it joins moves as one.
  Structure t(3, {{0, 0}, {1, 0}, {0, 1}, {5, 0}, {6, 0}, {5, 1}});
  t.Join({0, 1, 2});
  t.Join({3, 4, 5});
  t.Join({1, 3});
  t.Hold(0, {0});
  t.Hold(2, {0});
  t.Hold(4, {0});
  EXPECT_FALSE(FindFreeRigidMotion(t, t).found);
  // In a membrane the same bar is a third piece, hinged to both triangles:
  // with a pin and a roller the three may still move.
  Structure u(2, {{0, 0}, {1, 0}, {0, 1}, {5, 0}, {6, 0}, {5, 1}});
  u.Join({0, 1, 2});
  u.Join({3, 4, 5});
  u.Join({1, 3});
  u.Hold(0, {0, 1});
  u.Hold(4, {1});
  const coreFreeMotion free3 = FindFreeRigidMotion(u, u);
  EXPECT_TRUE(free3.found);
  EXPECT_EQ(free3.pieces, 3);
}

// Held or not does not change with the structure's size or place: the same
// supports at scales 1e-6 to 1e6 and offsets up to 1e9 answer alike, down to
// supports 1e-4 of the size from being a mechanism.
TEST(RigidBodyCheck, AnswerIndependentOfScaleAndPlace) {
  for (double scale : {1e-6, 1.0, 1e6}) {
    for (double offset : {0.0, 1e9}) {
      for (double gap : {0.0, 1e-4}) {
        SCOPED_TRACE(std::to_string(scale) + " at " + std::to_string(offset) + ", gap " + std::to_string(gap));
        // A strip 100 x 0.1, pinned at its right bottom corner, with a roller
        // along y at its right top corner moved `gap` of the length inwards.
        const double o = offset * scale;
        Structure s(2, {{o, o}, {o + 100 * scale, o}, {o + (100 - 100 * gap) * scale, o + 0.1 * scale},
                        {o, o + 0.1 * scale}});
        s.Join({0, 1, 2, 3});
        s.Hold(1, {0, 1});
        s.Hold(2, {1});
        EXPECT_EQ(FindFreeRigidMotion(s, s).found, gap == 0.0);
      }
    }
  }
}

// Membrane pieces joined at single nodes (hinges) turn about them unless the
// supports hold each piece; plate nodes carry rotations, so there the same
// joints hold. Each structure is checked at scales 1e-6 to 1e6 and far from
// the origin: the answer and the node named do not change.
struct Hinged {
  const char* name;
  int32_t dofs;
  std::vector<std::pair<double, double>> points;  // unit coordinates
  std::vector<std::vector<int32_t>> elements;
  std::vector<std::pair<int32_t, std::vector<int32_t>>> holds;
  bool found;
  int32_t pieces = 1, pieceNodes = 0, node = -1;
  const char* motion = nullptr;  // exact text at scale 1 at the origin
};

// Two unit squares (two triangles each) meeting at their corner (1, 1).
const std::vector<std::pair<double, double>> kBowTie = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 1}, {2, 2}, {1, 2}};
const std::vector<std::vector<int32_t>> kBowTieElements = {{0, 1, 2}, {0, 2, 3}, {2, 4, 5}, {2, 5, 6}};

// Three-hinged frame: two triangular legs, pinned at (0, 0) and (10, 0),
// meeting at the crown (5, h).
std::vector<std::pair<double, double>> Frame(double h) { return {{0, 0}, {2, 2}, {5, h}, {8, 2}, {10, 0}}; }
const std::vector<std::vector<int32_t>> kFrameElements = {{0, 2, 1}, {2, 4, 3}};

TEST(RigidBodyCheck, HingedPiecesHeldOrTheirTurnNamed) {
  const Hinged cases[] = {
      // The first square on a pin and a roller; the second turns about the
      // shared corner, its other three corners moving alike along one axis
      // (node 4 the first of them).
      {"bow tie, one square held", 2, kBowTie, kBowTieElements, {{0, {0, 1}}, {1, {1}}}, true, 2, 4, 4,
       "turning about (1, 1)"},
      {"bow tie, a roller on the second square", 2, kBowTie, kBowTieElements, {{0, {0, 1}}, {1, {1}}, {5, {0}}},
       false},
      // The hinge is no hinge in a plate: three point supports hold both.
      {"bow tie, plate", 3, kBowTie, kBowTieElements, {{0, {0}}, {1, {0}}, {3, {0}}}, false},
      {"three-hinged frame on two pins", 2, Frame(4), kFrameElements, {{0, {0, 1}}, {4, {0, 1}}}, false},
      // On a roller the right leg's foot (node 4) slides, moving most, as the
      // left leg turns about its pin.
      {"three-hinged frame on a pin and a roller", 2, Frame(4), kFrameElements, {{0, {0, 1}}, {4, {1}}}, true, 2, 3, 4},
      // Three hinges in a line: the crown may move across it.
      {"flat three-hinged frame", 2, Frame(0), kFrameElements, {{0, {0, 1}}, {4, {0, 1}}}, true, 2, 3, 2},
      {"three-hinged frame 1e-9 of its span from flat", 2, Frame(1e-8), kFrameElements, {{0, {0, 1}}, {4, {0, 1}}},
       true, 2, 3, 2},
      {"three-hinged frame 1e-4 of its span from flat", 2, Frame(1e-3), kFrameElements, {{0, {0, 1}}, {4, {0, 1}}},
       false},
  };
  for (const Hinged& c : cases) {
    for (double scale : {1e-6, 1.0, 1e6}) {
      for (double offset : {0.0, 1e9}) {
        SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale) + ", offset " + std::to_string(offset));
        std::vector<std::pair<double, double>> points;
        for (const auto& [x, y] : c.points) points.emplace_back(offset * scale + x * scale, offset * scale + y * scale);
        Structure s(c.dofs, points);
        for (const auto& e : c.elements) s.Join(e);
        for (const auto& [node, dofs] : c.holds) s.Hold(node, dofs);
        const coreFreeMotion free = FindFreeRigidMotion(s, s);
        ASSERT_EQ(free.found, c.found) << free.motion;
        if (!c.found) continue;
        EXPECT_EQ(free.partNodes, static_cast<int32_t>(c.points.size()));
        EXPECT_EQ(free.pieces, c.pieces);
        EXPECT_EQ(free.pieceNodes, c.pieceNodes);
        EXPECT_EQ(free.node, c.node);
        if (c.motion != nullptr && scale == 1.0 && offset == 0.0) EXPECT_EQ(free.motion, c.motion);
      }
    }
  }
}

// A chain of 1000 unit squares (one quadrilateral each) in a zig-zag, each
// meeting the next at one corner: the first on a pin and a roller, each
// further one on a roller at the corner across from the hinge before it. It
// is held; without the roller of square 600 the squares from 600 on move, and
// one of their nodes is named.
TEST(RigidBodyCheck, LongChainOfHingedPieces) {
  constexpr int32_t kSquares = 1000, kLoose = 600;
  std::vector<std::pair<double, double>> points;
  std::vector<std::vector<int32_t>> squares;
  for (int32_t k = 0; k < kSquares; ++k) {
    const double x = k, y = k % 2;
    std::vector<int32_t> corners;
    for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
      // A corner of the square before is shared.
      int32_t found = -1;
      if (!squares.empty())
        for (int32_t i : squares.back())
          if (points[static_cast<size_t>(i)] == std::pair{x + dx, y + dy}) found = i;
      if (found < 0) {
        found = static_cast<int32_t>(points.size());
        points.emplace_back(x + dx, y + dy);
      }
      corners.push_back(found);
    }
    squares.push_back(corners);
  }
  for (const bool loose : {false, true}) {
    SCOPED_TRACE(loose ? "one roller missing" : "held");
    Structure s(2, points);
    for (const auto& e : squares) s.Join(e);
    s.Hold(squares[0][0], {0, 1});
    s.Hold(squares[0][1], {1});
    for (int32_t k = 1; k < kSquares; ++k)
      if (!(loose && k == kLoose)) s.Hold(squares[static_cast<size_t>(k)][k % 2 == 1 ? 2 : 1], {1});
    const coreFreeMotion free = FindFreeRigidMotion(s, s);
    ASSERT_EQ(free.found, loose) << free.motion;
    if (!loose) continue;
    EXPECT_EQ(free.pieces, kSquares);
    EXPECT_EQ(free.pieceNodes, 4);
    EXPECT_GE(points[static_cast<size_t>(free.node)].first, kLoose);
  }
}

// An owner whose element lists are not what they claim: counts past the
// nodes it fills, negative counts, node numbers outside the structure,
// repeated nodes and empty elements. The check reads only what the list
// holds, drops what names no node, and judges the rest: two triangles hinged
// at node 2 are held by two pins and free with one.
class LyingStructure : public Structure {
 public:
  using Structure::Structure;
  int32_t GetElementNodeList(int32_t element, std::vector<int32_t>& nodes) override {
    const int32_t listed = Structure::GetElementNodeList(element, nodes);
    return claims.empty() ? listed : claims.at(static_cast<size_t>(element));
  }
  std::vector<int32_t> claims;
};

TEST(RigidBodyCheck, ElementListsAreReadOnlyAsFarAsTheyHold) {
  for (const bool bothPinned : {true, false}) {
    SCOPED_TRACE(bothPinned ? "two pins" : "one pin");
    LyingStructure s(2, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 0}});
    s.Join({});               // no nodes, claimed 3
    s.Join({0, 1, 2, 7});     // a node past the structure, claimed 9
    s.Join({2, 3, -1, 4, 4});  // a negative node and a repeat
    s.Join({3});              // one node, claimed -5
    s.claims = {3, 9, 5, -5};
    s.Hold(0, {0, 1});
    if (bothPinned) s.Hold(4, {0, 1});
    const coreFreeMotion free = FindFreeRigidMotion(s, s);
    EXPECT_EQ(free.found, !bothPinned) << free.motion;
    if (!bothPinned) EXPECT_EQ(free.motion.rfind("turning about (", 0), 0u) << free.motion;
  }
}

// The check against a dense reference: random membrane structures of a few
// triangles that share nodes at random (so some share edges, some a single
// node, some nothing), with random restraints. The reference gives every
// triangle its own three rigid motions (about the origin), ties the
// translations of all triangles at every shared node and asks the rank of
// all rows at once: the check finds a free motion exactly when that rank is
// short.
TEST(RigidBodyCheck, MatchesTheRankOfAllConstraintsAtOnce) {
  std::mt19937 rng(2024);
  auto uniform = [&rng] { return static_cast<double>(rng()) / 4294967296.0; };
  auto pick = [&rng](uint32_t n) { return static_cast<int32_t>(rng() % n); };
  int32_t foundCount = 0, hinged = 0;
  for (int32_t trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int32_t nodes = 5 + pick(6);
    std::vector<std::pair<double, double>> points;
    for (int32_t i = 0; i < nodes; ++i) points.push_back({uniform(), uniform()});
    std::vector<std::vector<int32_t>> triangles;
    const int32_t wanted = 1 + pick(5);
    for (int32_t attempt = 0; attempt < 50 && static_cast<int32_t>(triangles.size()) < wanted; ++attempt) {
      const int32_t a = pick(static_cast<uint32_t>(nodes)), b = pick(static_cast<uint32_t>(nodes)),
                    c = pick(static_cast<uint32_t>(nodes));
      const auto& [ax, ay] = points[static_cast<size_t>(a)];
      const auto& [bx, by] = points[static_cast<size_t>(b)];
      const auto& [cx, cy] = points[static_cast<size_t>(c)];
      if (std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) > 0.02) triangles.push_back({a, b, c});
    }
    Structure s(2, points);
    for (const auto& t : triangles) s.Join(t);
    std::vector<std::pair<int32_t, int32_t>> holds;  // (node, dof)
    const int32_t restraints = 2 + pick(10);
    for (int32_t k = 0; k < restraints; ++k) {
      const int32_t node = pick(static_cast<uint32_t>(nodes)), dof = pick(2);
      holds.emplace_back(node, dof);
      s.Hold(holds.back().first, {holds.back().second});
    }
    // Reference rows over 3 unknowns a triangle: (ux, uy) = (a - r y, b + r x).
    const auto columns = 3 * triangles.size();
    std::vector<std::vector<double>> rows;
    for (int32_t i = 0; i < nodes; ++i) {
      const auto [x, y] = points[static_cast<size_t>(i)];
      std::vector<size_t> at;
      for (size_t t = 0; t < triangles.size(); ++t)
        if (std::find(triangles[t].begin(), triangles[t].end(), i) != triangles[t].end()) at.push_back(t);
      if (at.empty()) continue;
      for (size_t k = 1; k < at.size(); ++k)
        for (int dir = 0; dir < 2; ++dir) {
          std::vector<double> row(columns, 0.0);
          for (const auto& [t, sign] : {std::pair{at[k], 1.0}, {at[0], -1.0}}) {
            row[3 * t + static_cast<size_t>(dir)] = sign;
            row[3 * t + 2] = sign * (dir == 0 ? -y : x);
          }
          rows.push_back(row);
        }
      const auto restrained = s.restraints.find(i);
      if (restrained == s.restraints.end()) continue;
      for (int dir = 0; dir < 2; ++dir) {
        if (!restrained->second[static_cast<size_t>(dir)]) continue;
        std::vector<double> row(columns, 0.0);
        row[3 * at[0] + static_cast<size_t>(dir)] = 1.0;
        row[3 * at[0] + 2] = dir == 0 ? -y : x;
        rows.push_back(row);
      }
    }
    std::vector<double> gram(columns * columns, 0.0);
    for (const auto& row : rows)
      for (size_t i = 0; i < columns; ++i)
        for (size_t j = 0; j < columns; ++j) gram[i * columns + j] += row[i] * row[j];
    const std::vector<double> values = elementtest::SymmetricEigenvalues(gram, columns);
    const double smallest = *std::min_element(values.begin(), values.end());
    const double largest = *std::max_element(values.begin(), values.end());
    const bool free = triangles.empty() ? false : !(smallest > 1e-10 * largest);
    const coreFreeMotion found = FindFreeRigidMotion(s, s);
    EXPECT_EQ(found.found, free);
    if (found.found && found.pieces > 1) ++hinged;
    foundCount += free ? 1 : 0;
  }
  // Both answers are well represented, and free motions of hinged pieces
  // among them.
  EXPECT_GT(foundCount, 60);
  EXPECT_LT(foundCount, 240);
  EXPECT_GT(hinged, 30);
}

}  // namespace
