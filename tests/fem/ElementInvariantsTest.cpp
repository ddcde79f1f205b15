// Properties every element must have whatever its formulation: a symmetric
// stiffness, no energy and no stress under a rigid-body motion, and results
// that do not depend on which node is numbered first or on where the element
// lies. The grillage beam is checked beside the surface elements.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ElementTestSupport.h"
#include "fem/coreB2NPL.h"
#include "fem/coreQ4N1OMB.h"
#include "fem/coreQ4N1OPL.h"
#include "fem/coreT3N1OMB.h"
#include "fem/coreT3N1OPL.h"

using namespace elementtest;

namespace {

struct Kind {
  std::string name;
  int32_t type;  // analysis type
  std::function<std::unique_ptr<coreFiniteElement>(TestOwner&, std::vector<int32_t>, coreMaterial&,
                                                   coreProperties&)>
      make;
  std::vector<Node> nodes;  // a general (distorted) element
  bool beam = false;        // a grillage beam: its records come from MaterialFor and PropertiesFor
};

// The material of modulus E and Poisson's ratio nu; for a beam also its shear
// modulus E / (2 (1 + nu)).
coreMaterial MaterialFor(const Kind& kind, double E, double nu) {
  return kind.beam ? BeamMaterial(E, E / (2.0 * (1.0 + nu))) : SurfaceMaterial(E, nu);
}

// The properties of thickness t; for a beam those of a square section t x t.
coreProperties PropertiesFor(const Kind& kind, double t) {
  return kind.beam ? Section(t * t * t * t / 12.0, 0.141 * t * t * t * t) : Thickness(t);
}

std::vector<Kind> Kinds() {
  const std::vector<Node> tri = {{0.3, 0.1}, {2.1, 0.4}, {0.9, 1.7}};
  const std::vector<Node> quad = {{0.0, 0.0}, {2.2, 0.3}, {1.9, 1.6}, {0.2, 1.1}};
  return {
      {"T3 membrane, plane stress", 0, Make<coreT3N1OMB>, tri},
      {"T3 membrane, plane strain", 1, Make<coreT3N1OMB>, tri},
      {"Q4 membrane, plane stress", 0, Make<coreQ4N1OMB>, quad},
      {"Q4 membrane, plane strain", 1, Make<coreQ4N1OMB>, quad},
      {"T3 plate", 2, Make<coreT3N1OPL>, tri},
      {"Q4 plate", 2, Make<coreQ4N1OPL>, quad},
      {"B2 grillage beam", 2, Make<coreB2NPL>, {{0.3, 0.1}, {2.1, 0.9}}, true},
  };
}

// Rigid-body displacement of the element's nodes: a translation plus a small
// rotation about z for membranes; w = w0 + ty x - tx y, rx = -ty, ry = tx for
// plates and beams.
std::vector<double> RigidMotion(int32_t type, const std::vector<Node>& nodes) {
  std::vector<double> u;
  for (const Node& n : nodes) {
    if (type == 2) {
      const double w0 = 0.7, tx = 0.013, ty = -0.021;
      u.insert(u.end(), {w0 + ty * n.x - tx * n.y, -ty, tx});
    } else {
      const double a = 0.4, b = -0.25, theta = 0.017;
      u.insert(u.end(), {a - theta * n.y, b + theta * n.x});
    }
  }
  return u;
}

class ElementInvariants : public ::testing::TestWithParam<Kind> {};

TEST_P(ElementInvariants, StiffnessSymmetricAndRigidMotionsFree) {
  const Kind& kind = GetParam();
  TestOwner owner(kind.type, kind.nodes);
  coreMaterial m = MaterialFor(kind, 210000.0, 0.3);
  coreProperties p = PropertiesFor(kind, 0.2);
  std::vector<int32_t> ids;
  for (std::size_t i = 0; i < kind.nodes.size(); ++i) ids.push_back(static_cast<int32_t>(i));
  auto e = kind.make(owner, ids, m, p);
  ASSERT_EQ(e->CheckData(), coreElementCheck::ok);

  std::vector<double> k;
  const int32_t n = e->GetStiffness(k);
  ASSERT_EQ(n, e->GetDofCount());
  ASSERT_EQ(k.size(), static_cast<std::size_t>(n * n));
  const double scale = MaxAbs(k);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) EXPECT_NEAR(k[i * n + j], k[j * n + i], 1e-12 * scale) << i << "," << j;

  const std::vector<double> u = RigidMotion(kind.type, kind.nodes);
  EXPECT_LT(MaxAbs(Multiply(k, u)), 1e-11 * scale * MaxAbs(u));

  std::vector<double> values = u;
  values.resize(static_cast<std::size_t>(4 * e->GetStressComponentCount()), 0.0);
  e->ComputeStresses(values);
  std::vector<double> xs, ys;
  const int32_t entries = e->GetStressPoints(xs, ys) * e->GetStressComponentCount();
  for (int32_t i = 0; i < entries; ++i) EXPECT_NEAR(values[i], 0.0, 1e-9 * m.youngsModulus) << i;
}

// Exactly three zero-energy modes (the rigid-body motions: two translations
// and a rotation for membranes, a deflection and two tilts for plates): no
// spurious mechanism on a general element.
TEST_P(ElementInvariants, OnlyRigidBodyModesAreFree) {
  const Kind& kind = GetParam();
  TestOwner owner(kind.type, kind.nodes);
  coreMaterial m = MaterialFor(kind, 1.0, 0.3);
  coreProperties p = PropertiesFor(kind, 0.2);
  std::vector<int32_t> ids;
  for (std::size_t i = 0; i < kind.nodes.size(); ++i) ids.push_back(static_cast<int32_t>(i));
  std::vector<double> k;
  const int32_t n = kind.make(owner, ids, m, p)->GetStiffness(k);
  const std::vector<double> eig = SymmetricEigenvalues(k, static_cast<std::size_t>(n));
  const double largest = eig.back();
  for (int32_t i = 0; i < n; ++i) {
    if (i < 3)
      EXPECT_LT(std::fabs(eig[i]), 1e-12 * largest) << i;
    else
      EXPECT_GT(eig[i], 1e-6 * largest) << i;
  }
}

TEST_P(ElementInvariants, CyclicRenumberingPermutesStiffness) {
  const Kind& kind = GetParam();
  TestOwner owner(kind.type, kind.nodes);
  coreMaterial m = MaterialFor(kind, 30000.0, 0.2);
  coreProperties p = PropertiesFor(kind, 0.35);
  const int32_t count = static_cast<int32_t>(kind.nodes.size());
  std::vector<int32_t> ids, shifted;
  for (int32_t i = 0; i < count; ++i) {
    ids.push_back(i);
    shifted.push_back((i + 1) % count);
  }
  std::vector<double> k0, k1;
  const int32_t n = kind.make(owner, ids, m, p)->GetStiffness(k0);
  kind.make(owner, shifted, m, p)->GetStiffness(k1);
  const int32_t d = n / count;
  const double scale = MaxAbs(k0);
  // Local node j of the renumbered element is local node j + 1 of the first.
  for (int32_t a = 0; a < n; ++a) {
    for (int32_t b = 0; b < n; ++b) {
      const int32_t a0 = ((a / d + 1) % count) * d + a % d;
      const int32_t b0 = ((b / d + 1) % count) * d + b % d;
      EXPECT_NEAR(k1[a * n + b], k0[a0 * n + b0], 1e-12 * scale) << a << "," << b;
    }
  }
}

// An element far from the origin gives what it gives at the origin: its
// geometry is worked out from coordinates relative to its first node. The
// element, 2^-10 across (its nodes on a 2^-13 grid, so every translation is
// exact), is moved by 1e3, 1e6 and 1e9 along both axes; its stiffness, nodal
// results, edge and surface loads stay what they were to 1e-12, its stress
// points move with it.
TEST_P(ElementInvariants, TranslationFarFromTheOriginChangesNothing) {
  const Kind& kind = GetParam();
  std::vector<Node> nodes;
  for (const Node& n : kind.nodes)
    nodes.push_back({std::round(n.x * 8.0) * 0x1p-13, std::round(n.y * 8.0) * 0x1p-13});
  coreMaterial m = MaterialFor(kind, 210000.0, 0.3);
  coreProperties p = PropertiesFor(kind, 0.2 * 0x1p-10);
  std::vector<int32_t> ids;
  for (std::size_t i = 0; i < nodes.size(); ++i) ids.push_back(static_cast<int32_t>(i));
  const int32_t d = kind.type == 2 ? 3 : 2;
  const std::size_t n = nodes.size() * static_cast<std::size_t>(d);

  struct Outcome {
    std::vector<double> k, nodal, edge, surface, xs, ys;
  };
  auto evaluate = [&](double offset) {
    std::vector<Node> moved = nodes;
    for (Node& node : moved) {
      node.x += offset;
      node.y += offset;
    }
    TestOwner owner(kind.type, moved);
    auto e = kind.make(owner, ids, m, p);
    EXPECT_EQ(e->CheckData(), coreElementCheck::ok) << offset;
    Outcome o;
    e->GetStiffness(o.k);
    // A strain state with a rigid part, and a bending state for plates.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const double x = nodes[i].x * 0x1p10, y = nodes[i].y * 0x1p10;
      if (d == 2)
        o.nodal.insert(o.nodal.end(), {1e-3 * x + 2e-4 * y + 0.3, -4e-4 * x + 7e-4 * y - 0.1});
      else
        o.nodal.insert(o.nodal.end(), {1e-3 * x * y + 0.2, 3e-4 * x - 1e-3 * y, 2e-4 * y + 5e-4 * x});
    }
    o.nodal.resize(static_cast<std::size_t>(4 * e->GetStressComponentCount()), 0.0);
    e->ComputeNodalValues(o.nodal);
    std::vector<int32_t> edgeNodes;
    o.edge.assign(static_cast<std::size_t>(2 * d), 0.0);
    for (int32_t i = 0; i < 2 * d; ++i) o.edge[static_cast<std::size_t>(i)] = 1.0 + 0.5 * i;
    e->GetEdgeLoadVector(1, 0.25, 0.75, o.edge, edgeNodes);
    o.surface = {2.0, -1.0, 0.5, 3.0, 1.5, -0.5, 0.0, 0.0};
    e->GetSurfaceLoadVector(o.surface);
    e->GetStressPoints(o.xs, o.ys);
    return o;
  };
  auto same = [](const std::vector<double>& a, const std::vector<double>& b, const char* what, double offset) {
    ASSERT_EQ(a.size(), b.size()) << what;
    const double scale = MaxAbs(a);
    for (std::size_t i = 0; i < a.size(); ++i)
      EXPECT_NEAR(b[i], a[i], 1e-12 * scale) << what << " " << i << " at offset " << offset;
  };
  const Outcome home = evaluate(0.0);
  ASSERT_EQ(home.k.size(), n * n);
  for (double offset : {1e3, 1e6, 1e9}) {
    const Outcome far = evaluate(offset);
    same(home.k, far.k, "stiffness", offset);
    same(home.nodal, far.nodal, "nodal values", offset);
    same(home.edge, far.edge, "edge load", offset);
    same(home.surface, far.surface, "surface load", offset);
    ASSERT_EQ(far.xs.size(), home.xs.size());
    for (std::size_t i = 0; i < home.xs.size(); ++i) {
      EXPECT_NEAR(far.xs[i] - offset, home.xs[i], 4e-16 * offset) << i;
      EXPECT_NEAR(far.ys[i] - offset, home.ys[i], 4e-16 * offset) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllElements, ElementInvariants, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           std::string s;
                           for (char c : info.param.name)
                             if (std::isalnum(static_cast<unsigned char>(c))) s += c;
                           return s;
                         });

}  // namespace
