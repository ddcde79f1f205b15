// Equivalent nodal loads of edge and surface loads against their closed-form
// integrals.
#include <gtest/gtest.h>

#include "ElementTestSupport.h"
#include "fem/coreQ4N1OMB.h"
#include "fem/coreQ4N1OPL.h"
#include "fem/coreT3N1OMB.h"
#include "fem/coreT3N1OPL.h"

using namespace elementtest;

namespace {

struct SurfaceKind {
  const char* name;
  int32_t type;
  int32_t dofs;
  bool quad;
  std::unique_ptr<coreFiniteElement> (*make)(TestOwner&, std::vector<int32_t>, coreMaterial&, coreProperties&);
};

const SurfaceKind kKinds[] = {
    {"T3 membrane", 0, 2, false, Make<coreT3N1OMB>},
    {"Q4 membrane", 1, 2, true, Make<coreQ4N1OMB>},
    {"T3 plate", 2, 3, false, Make<coreT3N1OPL>},
    {"Q4 plate", 2, 3, true, Make<coreQ4N1OPL>},
};

// Triangle and quadrilateral whose last edge (from the last node back to node
// 0) has length 5.
const std::vector<Node> kTriangle = {{0, 0}, {4, -1}, {3, 4}};
const std::vector<Node> kQuad = {{0, 0}, {4, -1}, {5, 3}, {3, 4}};

struct EdgeCase {
  const char* name;
  double from, to;
  double qs, qe;               // intensities at the edge's start and end node
  double startShare, endShare;  // exact nodal loads divided by q L
};

// A uniform load gives q L / 2 at both ends; over the first half only,
// 3 q L / 8 and q L / 8; rising from 0 to q, q L / 6 and q L / 3.
const EdgeCase kEdgeCases[] = {
    {"uniform", 0.0, 1.0, 1.0, 1.0, 0.5, 0.5},
    {"first half", 0.0, 0.5, 1.0, 1.0, 3.0 / 8.0, 1.0 / 8.0},
    {"triangular", 0.0, 1.0, 0.0, 1.0, 1.0 / 6.0, 1.0 / 3.0},
};

TEST(EdgeLoad, ClosedFormNodalLoadsOnTheClosingEdge) {
  const double length = 5.0;
  for (const SurfaceKind& kind : kKinds) {
    const std::vector<Node>& nodes = kind.quad ? kQuad : kTriangle;
    const int32_t n = static_cast<int32_t>(nodes.size());
    coreMaterial m = SurfaceMaterial(1.0, 0.3);
    coreProperties p = Thickness(1.0);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < n; ++i) ids.push_back(10 + i);  // global ids differ from local numbers
    TestOwner shifted(kind.type, {});
    for (int32_t i = 0; i < 10; ++i) shifted.Nodes().push_back({99.0, 99.0});
    for (const Node& node : nodes) shifted.Nodes().push_back(node);
    auto e = kind.make(shifted, ids, m, p);
    for (const EdgeCase& c : kEdgeCases) {
      SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
      // Component i carries the scaled load (i + 1) q.
      std::vector<double> loads(2 * kind.dofs);
      for (int32_t i = 0; i < kind.dofs; ++i) {
        loads[i] = (i + 1) * c.qs;
        loads[kind.dofs + i] = (i + 1) * c.qe;
      }
      std::vector<int32_t> edgeNodes;
      e->GetEdgeLoadVector(n - 1, c.from, c.to, loads, edgeNodes);
      ASSERT_EQ(edgeNodes, (std::vector<int32_t>{10 + n - 1, 10}));
      for (int32_t i = 0; i < kind.dofs; ++i) {
        const double ql = (i + 1) * length;
        EXPECT_NEAR(loads[i], c.startShare * ql, 1e-14 * ql);
        EXPECT_NEAR(loads[kind.dofs + i], c.endShare * ql, 1e-14 * ql);
      }
    }
    std::vector<double> loads(2 * kind.dofs, 1.0);
    std::vector<int32_t> edgeNodes = {1, 2};
    e->GetEdgeLoadVector(n, 0.0, 1.0, loads, edgeNodes);
    EXPECT_TRUE(edgeNodes.empty()) << kind.name;
    EXPECT_EQ(MaxAbs(loads), 0.0) << kind.name;
  }
}

// A constant surface load q gives nodal loads summing to q A; on a triangle a
// linear load gives node i the consistent load A (2 q_i + q_j + q_k) / 12.
TEST(SurfaceLoad, TotalsAndConsistentLoads) {
  const double triangleArea = 0.5 * (4.0 * 4.0 - 3.0 * -1.0);       // 9.5
  const double quadArea = 0.5 * ((4 * 3 - 5 * -1) + (5 * 4 - 3 * 3));  // shoelace: 14
  for (const SurfaceKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::vector<Node>& nodes = kind.quad ? kQuad : kTriangle;
    const int32_t n = static_cast<int32_t>(nodes.size());
    const double area = kind.quad ? quadArea : triangleArea;
    TestOwner owner(kind.type, nodes);
    coreMaterial m = SurfaceMaterial(1.0, 0.3);
    coreProperties p = Thickness(1.0);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < n; ++i) ids.push_back(i);
    auto e = kind.make(owner, ids, m, p);
    const int32_t components = kind.dofs == 2 ? 2 : 1;

    std::vector<double> loads(8, 0.0);
    for (int i = 0; i < 3; ++i)
      for (int32_t c = 0; c < components; ++c) loads[components * i + c] = 2.0 + c;
    e->GetSurfaceLoadVector(loads);
    for (int32_t c = 0; c < components; ++c) {
      double total = 0.0;
      for (int32_t i = 0; i < n; ++i) total += loads[components * i + c];
      EXPECT_NEAR(total, (2.0 + c) * area, 1e-12 * area);
    }

    if (!kind.quad) {
      const double q[3] = {1.0, -2.0, 4.0};
      std::fill(loads.begin(), loads.end(), 0.0);
      for (int i = 0; i < 3; ++i) loads[components * i] = q[i];
      e->GetSurfaceLoadVector(loads);
      for (int i = 0; i < 3; ++i) {
        const double expected = area * (2 * q[i] + q[(i + 1) % 3] + q[(i + 2) % 3]) / 12.0;
        EXPECT_NEAR(loads[components * i], expected, 1e-12 * area);
      }
    }
  }
}

// On a rectangle a constant load q gives q A / 4 at every corner; a load
// varying linearly along x (through (-1,-1, q0), (1,-1, q1), (1,1, q1)) puts
// A (2 q0 + q1) / 12 on each of the two nodes at x = 0 and A (q0 + 2 q1) / 12 on
// each at x = a.
TEST(SurfaceLoad, RectangleLinearLoad) {
  TestOwner owner(2, {{0, 0}, {3, 0}, {3, 2}, {0, 2}});
  coreMaterial m = SurfaceMaterial(1.0, 0.3);
  coreProperties p = Thickness(1.0);
  auto e = Make<coreQ4N1OPL>(owner, {0, 1, 2, 3}, m, p);
  const double area = 6.0, q0 = 1.0, q1 = 4.0;
  std::vector<double> loads = {q0, q1, q1};
  e->GetSurfaceLoadVector(loads);
  ASSERT_GE(loads.size(), 4u);
  EXPECT_NEAR(loads[0], area * (2 * q0 + q1) / 12.0, 1e-12);
  EXPECT_NEAR(loads[3], area * (2 * q0 + q1) / 12.0, 1e-12);
  EXPECT_NEAR(loads[1], area * (q0 + 2 * q1) / 12.0, 1e-12);
  EXPECT_NEAR(loads[2], area * (q0 + 2 * q1) / 12.0, 1e-12);
}

}  // namespace
