// Grillage beam against beam theory: cantilever tip deflection and slope,
// twist of a shaft, end forces, rigid-body motions, for beams in any direction.
#include <gtest/gtest.h>

#include "ElementTestSupport.h"
#include "fem/coreB2NPL.h"

using namespace elementtest;

namespace {

constexpr double kE = 2.1e5, kG = 8.1e4, kI = 3.0e-2, kJ = 1.2e-2, kL = 2.5;

class BeamDirection : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    const double a = GetParam() * std::acos(-1.0) / 180.0;
    c = std::cos(a);
    s = std::sin(a);
    owner = std::make_unique<TestOwner>(2, std::vector<Node>{{1.0, -0.5}, {1.0 + kL * c, -0.5 + kL * s}});
    beam = Make<coreB2NPL>(*owner, {0, 1}, material, section);
    beam->GetStiffness(k);
  }

  // Solves the beam fixed at node 0 for global loads (Fz, Mx, My) at node 1.
  std::vector<double> Cantilever(double fz, double mx, double my) {
    std::vector<double> u(6, 0.0), f = {0, 0, 0, fz, mx, my};
    SolveWithPrescribed(k, f, {true, true, true, false, false, false}, u);
    return u;
  }

  double c = 1.0, s = 0.0;
  coreMaterial material = BeamMaterial(kE, kG);
  coreProperties section = Section(kI, kJ);
  std::unique_ptr<TestOwner> owner;
  std::unique_ptr<coreFiniteElement> beam;
  std::vector<double> k;
};

// Tip force P: deflection P L^3 / (3 E I), bending rotation
// beta_s = c rx + s ry = -P L^2 / (2 E I), no twist; end forces (-P, P L, 0)
// at the root and (P, 0, 0) at the tip.
TEST_P(BeamDirection, CantileverUnderTipForce) {
  const double p = 10.0;
  std::vector<double> u = Cantilever(p, 0.0, 0.0);
  EXPECT_NEAR(u[3], p * kL * kL * kL / (3.0 * kE * kI), 1e-12);
  EXPECT_NEAR(c * u[4] + s * u[5], -p * kL * kL / (2.0 * kE * kI), 1e-12);
  EXPECT_NEAR(-s * u[4] + c * u[5], 0.0, 1e-12);

  beam->ComputeNodalValues(u);
  const double expected[6] = {-p, p * kL, 0.0, p, 0.0, 0.0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(u[i], expected[i], 1e-9) << i;
}

// Torque T about the beam axis at the tip (global moment (-s T, c T), the
// load conjugate to beta_n = -s rx + c ry): twist T L / (G J), torques -T and T.
TEST_P(BeamDirection, ShaftUnderTorque) {
  const double t = 3.0;
  std::vector<double> u = Cantilever(0.0, -s * t, c * t);
  EXPECT_NEAR(-s * u[4] + c * u[5], t * kL / (kG * kJ), 1e-12);
  EXPECT_NEAR(c * u[4] + s * u[5], 0.0, 1e-12);
  EXPECT_NEAR(u[3], 0.0, 1e-12);

  beam->ComputeNodalValues(u);
  const double expected[6] = {0.0, 0.0, -t, 0.0, 0.0, t};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(u[i], expected[i], 1e-9) << i;
}

TEST_P(BeamDirection, RigidMotionGivesNoEndForces) {
  std::vector<double> u;
  for (const Node& n : owner->Nodes()) {
    const double w0 = 0.3, tx = 0.02, ty = -0.05;
    u.insert(u.end(), {w0 + ty * n.x - tx * n.y, -ty, tx});
  }
  u.resize(9, 5.0);  // entries past the six end values are cleared
  beam->ComputeNodalValues(u);
  ASSERT_EQ(u.size(), 9u);
  for (double v : u) EXPECT_NEAR(v, 0.0, 1e-9);
}

// The global stiffness is symmetric and, being the local one turned, has the
// same eigenvalues whatever the direction.
TEST_P(BeamDirection, StiffnessIsTheTurnedLocalStiffness) {
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(k[6 * i + j], k[6 * j + i], 1e-9);
  TestOwner alongX(2, {{0, 0}, {kL, 0}});
  std::vector<double> k0;
  Make<coreB2NPL>(alongX, {0, 1}, material, section)->GetStiffness(k0);
  const std::vector<double> e0 = SymmetricEigenvalues(k0, 6), e1 = SymmetricEigenvalues(k, 6);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(e1[i], e0[i], 1e-9 * e0[5]) << i;
}

INSTANTIATE_TEST_SUITE_P(Directions, BeamDirection, ::testing::Values(0.0, 90.0, 37.0, 200.0));

TEST(Beam, ClassValues) {
  TestOwner owner(2, {{0, 0}, {1, 0}});
  coreMaterial m = BeamMaterial(1.0, 1.0);
  coreProperties p = Section(1.0, 1.0);
  auto beam = Make<coreB2NPL>(owner, {0, 1}, m, p);
  std::vector<double> xs = {1.0}, ys = {2.0};
  EXPECT_EQ(beam->GetStressPoints(xs, ys), 0);
  EXPECT_EQ(xs.size(), 1u);  // left as they were
  std::vector<int32_t> ids;
  EXPECT_EQ(beam->GetNodes(ids), 2);
  EXPECT_TRUE(beam->SupportsAnalysisType(2));
  EXPECT_FALSE(beam->SupportsAnalysisType(0));
}

}  // namespace
