// Membrane elements against answers from elasticity: Hooke's law under a
// uniform strain, constant-strain patch tests, the zero-energy modes of the
// bilinear quadrilateral and the exact representation of a bilinear field.
#include <gtest/gtest.h>

#include "ElementTestSupport.h"
#include "fem/coreQ4N1OMB.h"
#include "fem/coreT3N1OMB.h"

using namespace elementtest;

namespace {

// Stress from Hooke's law for plane stress (type 0) or plane strain (type 1).
void Hooke(int32_t type, double e, double nu, const double strain[3], double stress[3]) {
  if (type == 0) {
    const double f = e / (1.0 - nu * nu);
    stress[0] = f * (strain[0] + nu * strain[1]);
    stress[1] = f * (strain[1] + nu * strain[0]);
  } else {
    const double f = e / ((1.0 + nu) * (1.0 - 2.0 * nu));
    stress[0] = f * ((1.0 - nu) * strain[0] + nu * strain[1]);
    stress[1] = f * ((1.0 - nu) * strain[1] + nu * strain[0]);
  }
  stress[2] = e / (2.0 * (1.0 + nu)) * strain[2];
}

// Linear displacement field with the given constant strains:
// ux = ex x + g/2 y + 0.01, uy = g/2 x + ey y - 0.02.
void LinearField(const double strain[3], const Node& n, double& ux, double& uy) {
  ux = strain[0] * n.x + 0.5 * strain[2] * n.y + 0.01;
  uy = 0.5 * strain[2] * n.x + strain[1] * n.y - 0.02;
}

struct Patch {
  const char* name;
  std::vector<Node> nodes;
  std::vector<std::vector<int32_t>> quads;  // counter-clockwise
  std::vector<bool> boundary;               // per node
};

// A 2 x 2 patch of unit squares around one interior node, and the distorted
// patch of five quadrilaterals around four interior nodes in a 0.24 x 0.12
// rectangle.
std::vector<Patch> Patches() {
  Patch regular{"regular",
                {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
                {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}},
                {true, true, true, true, false, true, true, true, true}};
  Patch distorted{"distorted",
                  {{0, 0}, {0.24, 0}, {0.24, 0.12}, {0, 0.12},
                   {0.04, 0.02}, {0.18, 0.03}, {0.16, 0.08}, {0.08, 0.08}},
                  {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}},
                  {true, true, true, true, false, false, false, false}};
  return {regular, distorted};
}

struct MembraneCase {
  int32_t type;
  bool triangles;  // split each quadrilateral of the patch along its diagonal 0-2
};

class MembranePatch : public ::testing::TestWithParam<MembraneCase> {};

// Boundary nodes follow a linear field, interior nodes are free and unloaded:
// the solution must reproduce the field at the interior nodes and give the
// exact constant stress in every element, at every stress point and node.
TEST_P(MembranePatch, ConstantStrainReproducedExactly) {
  const MembraneCase c = GetParam();
  const double e = 1000.0, nu = 0.25;
  const double strain[3] = {1e-3, -4e-4, 6e-4};
  double exact[3];
  Hooke(c.type, e, nu, strain, exact);

  for (const Patch& patch : Patches()) {
    SCOPED_TRACE(patch.name);
    TestOwner owner(c.type, patch.nodes);
    coreMaterial m = SurfaceMaterial(e, nu);
    coreProperties p = Thickness(0.1);
    std::vector<std::unique_ptr<coreFiniteElement>> elements;
    for (const auto& q : patch.quads) {
      if (c.triangles) {
        elements.push_back(Make<coreT3N1OMB>(owner, {q[0], q[1], q[2]}, m, p));
        elements.push_back(Make<coreT3N1OMB>(owner, {q[0], q[2], q[3]}, m, p));
      } else {
        elements.push_back(Make<coreQ4N1OMB>(owner, q, m, p));
      }
    }
    const int32_t count = static_cast<int32_t>(patch.nodes.size());
    const std::vector<double> k = Assemble(elements, count, 2);
    std::vector<double> u(2 * count, 0.0), exactU(2 * count), f(2 * count, 0.0);
    std::vector<bool> fixed(2 * count);
    for (int32_t i = 0; i < count; ++i) {
      LinearField(strain, patch.nodes[i], exactU[2 * i], exactU[2 * i + 1]);
      fixed[2 * i] = fixed[2 * i + 1] = patch.boundary[i];
      if (patch.boundary[i]) {
        u[2 * i] = exactU[2 * i];
        u[2 * i + 1] = exactU[2 * i + 1];
      }
    }
    SolveWithPrescribed(k, f, fixed, u);
    for (int32_t i = 0; i < 2 * count; ++i) EXPECT_NEAR(u[i], exactU[i], 1e-13) << "dof " << i;

    for (const auto& el : elements) {
      std::vector<int32_t> ids;
      el->GetNodes(ids);
      std::vector<double> values(12, 0.0);
      for (std::size_t j = 0; j < ids.size(); ++j) {
        values[2 * j] = u[2 * ids[j]];
        values[2 * j + 1] = u[2 * ids[j] + 1];
      }
      std::vector<double> atNodes = values;
      el->ComputeStresses(values);
      el->ComputeNodalValues(atNodes);
      std::vector<double> xs, ys;
      const int32_t points = el->GetStressPoints(xs, ys);
      for (int32_t k2 = 0; k2 < points; ++k2)
        for (int comp = 0; comp < 3; ++comp) EXPECT_NEAR(values[3 * k2 + comp], exact[comp], 1e-9);
      for (std::size_t j = 0; j < ids.size(); ++j)
        for (int comp = 0; comp < 3; ++comp) EXPECT_NEAR(atNodes[3 * j + comp], exact[comp], 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Membranes, MembranePatch,
                         ::testing::Values(MembraneCase{0, true}, MembraneCase{1, true}, MembraneCase{0, false},
                                           MembraneCase{1, false}));

// Uniform strain eps_x = 1 in plane stress: sigma_x = E / (1 - nu^2),
// sigma_y = nu E / (1 - nu^2), tau_xy = 0, for the right triangle
// (0, 0), (1, 0), (0, 1) whose strain matrix is known in closed form.
TEST(MembraneTriangle, UnitStrainOnRightTriangle) {
  TestOwner owner(0, {{0, 0}, {1, 0}, {0, 1}});
  coreMaterial m = SurfaceMaterial(200.0, 0.3);
  coreProperties p = Thickness(1.0);
  auto e = Make<coreT3N1OMB>(owner, {0, 1, 2}, m, p);
  std::vector<double> values = {0, 0, 1, 0, 0, 0, 7, 7, 7, 7};
  e->ComputeNodalValues(values);
  const double f = 200.0 / (1.0 - 0.09);
  for (int n = 0; n < 3; ++n) {
    EXPECT_NEAR(values[3 * n], f, 1e-12);
    EXPECT_NEAR(values[3 * n + 1], 0.3 * f, 1e-12);
    EXPECT_NEAR(values[3 * n + 2], 0.0, 1e-12);
  }
  EXPECT_EQ(values.size(), 10u);
  EXPECT_EQ(values[9], 7.0);  // beyond the nine nodal entries nothing is touched

  // Stiffness of this triangle under plane stress with nu = 0, E = 1, t = 1:
  // K = A B^T D B with A = 1/2, B rows (-1 0 1 0 0 0), (0 -1 0 0 0 1),
  // (-1 -1 0 1 1 0) and D = diag(1, 1, 1/2); row 0 (ux of node 0) follows.
  coreMaterial unit = SurfaceMaterial(1.0, 0.0);
  e->SetMaterial(&unit);
  std::vector<double> k;
  e->GetStiffness(k);
  const double expectedRow0[6] = {0.75, 0.25, -0.5, -0.25, -0.25, 0.0};
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(k[j], expectedRow0[j], 1e-15) << j;
}

// The bilinear quadrilateral on a unit square has exactly three zero-energy
// modes (two translations and the rotation): no spurious mechanism.
TEST(MembraneQuadrilateral, UnitSquareHasThreeZeroEnergyModes) {
  for (int32_t type : {0, 1}) {
    TestOwner owner(type, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    coreMaterial m = SurfaceMaterial(1.0, 0.3);
    coreProperties p = Thickness(1.0);
    std::vector<double> k;
    Make<coreQ4N1OMB>(owner, {0, 1, 2, 3}, m, p)->GetStiffness(k);
    const std::vector<double> eig = SymmetricEigenvalues(k, 8);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(eig[i], 0.0, 1e-12) << "type " << type;
    for (int i = 3; i < 8; ++i) EXPECT_GT(eig[i], 1e-2) << "type " << type;
  }
}

// u = x y, v = 0 on a 2 x 1 rectangle is a bilinear field the element
// represents exactly: eps_x = y, gamma_xy = x. Its stresses are linear in x and
// y, so extrapolating the Gauss-point values gives the exact corner stresses.
TEST(MembraneQuadrilateral, BilinearFieldGivesExactCornerStresses) {
  const std::vector<Node> nodes = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  TestOwner owner(0, nodes);
  const double e = 100.0, nu = 0.2;
  coreMaterial m = SurfaceMaterial(e, nu);
  coreProperties p = Thickness(1.0);
  auto el = Make<coreQ4N1OMB>(owner, {0, 1, 2, 3}, m, p);
  std::vector<double> values(8, 0.0);
  for (int i = 0; i < 4; ++i) values[2 * i] = nodes[i].x * nodes[i].y;
  el->ComputeNodalValues(values);
  ASSERT_EQ(values.size(), 12u);
  for (int i = 0; i < 4; ++i) {
    const double strain[3] = {nodes[i].y, 0.0, nodes[i].x};
    double exact[3];
    Hooke(0, e, nu, strain, exact);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(values[3 * i + c], exact[c], 1e-12) << "node " << i;
  }
}

TEST(MembraneQuadrilateral, StressPointsAreTheGaussPoints) {
  TestOwner owner(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  coreMaterial m = SurfaceMaterial(1.0, 0.3);
  coreProperties p = Thickness(1.0);
  auto el = Make<coreQ4N1OMB>(owner, {0, 1, 2, 3}, m, p);
  std::vector<double> xs, ys;
  ASSERT_EQ(el->GetStressPoints(xs, ys), 4);
  const double lo = 0.5 - std::sqrt(3.0) / 6.0, hi = 0.5 + std::sqrt(3.0) / 6.0;
  const double ex[4][2] = {{lo, lo}, {lo, hi}, {hi, lo}, {hi, hi}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(xs[k], ex[k][0], 1e-15);
    EXPECT_NEAR(ys[k], ex[k][1], 1e-15);
  }
}

}  // namespace
