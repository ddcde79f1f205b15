// Supports against the rigid-body motions of each connected part: held or
// not decided from the geometry and the restraints, with the free motion,
// its centre or axis and the node and dof that move most named.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "fem/coreElementOwner.h"
#include "fem/coreRigidBodyCheck.h"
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
  // A beam-like two-node element joins parts like any other.
  Structure t(2, {{0, 0}, {1, 0}, {0, 1}, {5, 0}, {6, 0}, {5, 1}});
  t.Join({0, 1, 2});
  t.Join({3, 4, 5});
  t.Join({1, 3});
  t.Hold(0, {0, 1});
  t.Hold(4, {1});
  EXPECT_FALSE(FindFreeRigidMotion(t, t).found);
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

}  // namespace
