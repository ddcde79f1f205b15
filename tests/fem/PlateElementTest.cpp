// Plate elements against answers from plate theory: exact moments under a
// constant-curvature field, the constant-curvature patch test, and the centre
// deflection of square plates under a uniform load.
#include <gtest/gtest.h>

#include "ElementTestSupport.h"
#include "fem/coreQ4N1OPL.h"
#include "fem/coreT3N1OPL.h"

using namespace elementtest;

namespace {

// Kirchhoff field with constant curvatures (ka, kb, kc):
// w = -(ka x^2 + kb y^2 + kc x y) / 2 + linear part, rx = -dw/dx, ry = -dw/dy,
// so kappa_x = d(rx)/dx = ka, kappa_y = kb, kappa_xy = kc, zero shear strain.
struct CurvatureField {
  double ka = 2e-3, kb = -1e-3, kc = 1.5e-3;
  void At(const Node& n, double out[3]) const {
    const double x = n.x, y = n.y;
    out[0] = -(ka * x * x + kb * y * y + kc * x * y) / 2.0 + 0.01 + 0.002 * x - 0.003 * y;
    out[1] = ka * x + kc * y / 2.0 - 0.002;
    out[2] = kb * y + kc * x / 2.0 + 0.003;
  }
  // (Q_x, Q_y, M_x, M_y, M_xy) for bending rigidity d and Poisson's ratio nu.
  void Resultants(double d, double nu, double out[5]) const {
    out[0] = out[1] = 0.0;
    out[2] = d * (ka + nu * kb);
    out[3] = d * (kb + nu * ka);
    out[4] = d * (1.0 - nu) / 2.0 * kc;
  }
};

double BendingRigidity(double e, double nu, double t) { return e * t * t * t / (12.0 * (1.0 - nu * nu)); }

struct Patch {
  std::vector<Node> nodes;
  std::vector<std::vector<int32_t>> quads;
  std::vector<bool> boundary;
};

// Five distorted quadrilaterals around four interior nodes.
Patch DistortedPatch() {
  return {{{0, 0}, {0.24, 0}, {0.24, 0.12}, {0, 0.12}, {0.04, 0.02}, {0.18, 0.03}, {0.16, 0.08}, {0.08, 0.08}},
          {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}},
          {true, true, true, true, false, false, false, false}};
}

std::vector<std::unique_ptr<coreFiniteElement>> Build(bool triangles, TestOwner& owner,
                                                      const std::vector<std::vector<int32_t>>& quads,
                                                      coreMaterial& m, coreProperties& p) {
  std::vector<std::unique_ptr<coreFiniteElement>> elements;
  for (const auto& q : quads) {
    if (triangles) {
      elements.push_back(Make<coreT3N1OPL>(owner, {q[0], q[1], q[2]}, m, p));
      elements.push_back(Make<coreT3N1OPL>(owner, {q[0], q[2], q[3]}, m, p));
    } else {
      elements.push_back(Make<coreQ4N1OPL>(owner, q, m, p));
    }
  }
  return elements;
}

std::vector<double> ElementVector(const coreFiniteElement& e, const std::vector<double>& u) {
  std::vector<int32_t> ids;
  e.GetNodes(ids);
  std::vector<double> values(20, 0.0);
  for (std::size_t j = 0; j < ids.size(); ++j)
    for (int d = 0; d < 3; ++d) values[3 * j + d] = u[3 * ids[j] + d];
  return values;
}

struct PlateCase {
  bool triangles;
  double thickness;  // thin (Kirchhoff limit) and thick
};

class PlatePatch : public ::testing::TestWithParam<PlateCase> {};

// Boundary nodes follow the constant-curvature field, interior nodes are free
// and unloaded: the interior must reproduce the field and every element must
// give the exact moments and zero shear forces at its stress points and nodes.
TEST_P(PlatePatch, ConstantCurvatureReproducedExactly) {
  const PlateCase c = GetParam();
  const double e = 1000.0, nu = 0.25;
  const Patch patch = DistortedPatch();
  TestOwner owner(2, patch.nodes);
  coreMaterial m = SurfaceMaterial(e, nu);
  coreProperties p = Thickness(c.thickness);
  auto elements = Build(c.triangles, owner, patch.quads, m, p);
  const CurvatureField field;
  double exact[5];
  field.Resultants(BendingRigidity(e, nu, c.thickness), nu, exact);
  const double momentScale = std::fabs(exact[2]) + std::fabs(exact[3]) + std::fabs(exact[4]);

  const int32_t count = static_cast<int32_t>(patch.nodes.size());
  const std::vector<double> k = Assemble(elements, count, 3);
  std::vector<double> u(3 * count, 0.0), exactU(3 * count), f(3 * count, 0.0);
  std::vector<bool> fixed(3 * count);
  for (int32_t i = 0; i < count; ++i) {
    field.At(patch.nodes[i], &exactU[3 * i]);
    for (int d = 0; d < 3; ++d) {
      fixed[3 * i + d] = patch.boundary[i];
      if (patch.boundary[i]) u[3 * i + d] = exactU[3 * i + d];
    }
  }
  SolveWithPrescribed(k, f, fixed, u);
  for (int32_t i = 0; i < 3 * count; ++i) EXPECT_NEAR(u[i], exactU[i], 1e-12) << "dof " << i;

  for (const auto& el : elements) {
    std::vector<double> atPoints = ElementVector(*el, u);
    std::vector<double> atNodes = atPoints;
    el->ComputeStresses(atPoints);
    el->ComputeNodalValues(atNodes);
    std::vector<double> xs, ys;
    const int32_t points = el->GetStressPoints(xs, ys);
    for (int32_t k2 = 0; k2 < points; ++k2)
      for (int comp = 0; comp < 5; ++comp) EXPECT_NEAR(atPoints[5 * k2 + comp], exact[comp], 1e-8 * momentScale);
    std::vector<int32_t> ids;
    for (int32_t j = 0; j < el->GetNodes(ids); ++j)
      for (int comp = 0; comp < 5; ++comp) EXPECT_NEAR(atNodes[5 * j + comp], exact[comp], 1e-8 * momentScale);
  }
}

INSTANTIATE_TEST_SUITE_P(Plates, PlatePatch,
                         ::testing::Values(PlateCase{true, 0.001}, PlateCase{true, 0.05}, PlateCase{false, 0.001},
                                           PlateCase{false, 0.05}));

// Square plate a x a under a uniform load q, meshed n x n with either
// element and loaded through GetSurfaceLoadVector.
// - Clamped, thin (t = a / 1000): Kirchhoff theory gives the centre
//   deflection 0.00126532 q a^4 / D.
// - Simply supported (w and the rotation along the edge held): the Navier
//   series of Mindlin plate theory with shear correction 5/6,
//   w = sum over odd m, n of 16 q / (pi^2 m n) sin(m pi/2) sin(n pi/2)
//       (1 / (D l^2) + 1 / (5/6 G t l)),  l = pi^2 (m^2 + n^2) / a^2,
//   which tends to 0.00406235 q a^4 / D for a thin plate and is about 5 %
//   larger at t = a / 10.
struct SquarePlateCase {
  bool triangles;
  bool clamped;
  double slenderness;  // a / t
};

double CentreDeflection(const SquarePlateCase& c, int n, double a, double q, double e, double nu, double t) {
  std::vector<Node> nodes;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) nodes.push_back({a * i / n, a * j / n});
  auto id = [n](int i, int j) { return j * (n + 1) + i; };
  std::vector<std::vector<int32_t>> quads;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) quads.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
  TestOwner owner(2, nodes);
  coreMaterial m = SurfaceMaterial(e, nu);
  coreProperties p = Thickness(t);
  auto elements = Build(c.triangles, owner, quads, m, p);
  const int32_t count = static_cast<int32_t>(nodes.size());
  const std::vector<double> k = Assemble(elements, count, 3);
  std::vector<double> f(3 * count, 0.0), u(3 * count, 0.0);
  for (const auto& el : elements) {
    std::vector<double> loads = {q, q, q, 0, 0, 0, 0, 0};
    el->GetSurfaceLoadVector(loads);
    std::vector<int32_t> ids;
    const int32_t nn = el->GetNodes(ids);
    for (int32_t i = 0; i < nn; ++i) f[3 * ids[i]] += loads[i];
  }
  std::vector<bool> fixed(3 * count, false);
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const int32_t node = id(i, j);
      const bool onX = (i == 0 || i == n);  // edge along y: ry is the rotation along it
      const bool onY = (j == 0 || j == n);  // edge along x: rx is the rotation along it
      if (!onX && !onY) continue;
      fixed[3 * node] = true;
      if (c.clamped || onY) fixed[3 * node + 1] = true;
      if (c.clamped || onX) fixed[3 * node + 2] = true;
    }
  }
  SolveWithPrescribed(k, f, fixed, u);
  return u[3 * id(n / 2, n / 2)];
}

double NavierCentreDeflection(double a, double q, double e, double nu, double t) {
  const double pi = std::acos(-1.0);
  const double d = BendingRigidity(e, nu, t);
  const double shear = 5.0 / 6.0 * e / (2.0 * (1.0 + nu)) * t;
  double w = 0.0;
  for (int m = 1; m < 400; m += 2) {
    for (int n = 1; n < 400; n += 2) {
      const double l = pi * pi * (m * m + n * n) / (a * a);
      const double sign = ((m / 2 + n / 2) % 2 == 0) ? 1.0 : -1.0;  // sin(m pi/2) sin(n pi/2)
      w += 16.0 * q / (pi * pi * m * n) * sign * (1.0 / (d * l * l) + 1.0 / (shear * l));
    }
  }
  return w;
}

class SquarePlate : public ::testing::TestWithParam<SquarePlateCase> {};

TEST_P(SquarePlate, CentreDeflectionConvergesToPlateTheory) {
  const SquarePlateCase c = GetParam();
  const double a = 2.0, q = 1.0, e = 1e6, nu = 0.3, t = a / c.slenderness;
  const double exact = c.clamped ? 0.00126532 * q * a * a * a * a / BendingRigidity(e, nu, t)
                                 : NavierCentreDeflection(a, q, e, nu, t);
  if (!c.clamped && c.slenderness > 100.0) {
    EXPECT_NEAR(exact * BendingRigidity(e, nu, t) / (q * a * a * a * a), 0.00406235, 1e-7);
  }
  const double coarse = CentreDeflection(c, 4, a, q, e, nu, t);
  const double fine = CentreDeflection(c, 8, a, q, e, nu, t);
  // A load along +z gives a positive w; halving the element size at least
  // halves the error.
  EXPECT_GT(fine, 0.0);
  EXPECT_LT(std::fabs(fine - exact), 0.5 * std::fabs(coarse - exact));
  EXPECT_NEAR(fine / exact, 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Plates, SquarePlate,
                         ::testing::Values(SquarePlateCase{false, true, 1000.0}, SquarePlateCase{false, false, 1000.0},
                                           SquarePlateCase{false, false, 10.0}, SquarePlateCase{true, true, 1000.0},
                                           SquarePlateCase{true, false, 1000.0}, SquarePlateCase{true, false, 10.0}));

// Nodal values: the triangle gives each node the mean of the values at the
// midpoints of its two edges; the quadrilateral weighs the Gauss-point values
// with the node's own shape function ((1 + g)^2/4 nearest, 1/6 adjacent,
// (1 - g)^2/4 farthest, summing to 1).
TEST(PlateNodalValues, AveragingRules) {
  TestOwner owner(2, {{0, 0}, {1.2, 0.1}, {1.0, 0.9}, {-0.1, 1.1}});
  coreMaterial m = SurfaceMaterial(100.0, 0.3);
  coreProperties p = Thickness(0.1);
  const std::vector<double> u = {0.01, 0.02, -0.03, -0.02, 0.05, 0.01, 0.03, -0.01, 0.02, 0.0, 0.04, -0.05};

  auto tri = Make<coreT3N1OPL>(owner, {0, 1, 2}, m, p);
  std::vector<double> points(u.begin(), u.begin() + 9), nodal(points);
  points.resize(15, 0.0);
  nodal.resize(15, 0.0);
  tri->ComputeStresses(points);
  tri->ComputeNodalValues(nodal);
  const int edgesAtNode[3][2] = {{0, 2}, {0, 1}, {1, 2}};
  for (int n = 0; n < 3; ++n)
    for (int c = 0; c < 5; ++c)
      EXPECT_NEAR(nodal[5 * n + c], 0.5 * (points[5 * edgesAtNode[n][0] + c] + points[5 * edgesAtNode[n][1] + c]),
                  1e-12 * MaxAbs(points));

  auto quad = Make<coreQ4N1OPL>(owner, {0, 1, 2, 3}, m, p);
  std::vector<double> qp = u, qn = u;
  qp.resize(20, 0.0);
  quad->ComputeStresses(qp);
  quad->ComputeNodalValues(qn);
  ASSERT_EQ(qn.size(), 20u);
  const double g = 1.0 / std::sqrt(3.0);
  const double near = (1 + g) * (1 + g) / 4, adjacent = 1.0 / 6.0, far = (1 - g) * (1 - g) / 4;
  EXPECT_NEAR(near + 2 * adjacent + far, 1.0, 1e-15);
  // Gauss points in stress-point order sit nearest to nodes 0, 3, 1, 2.
  const int nearestPoint[4] = {0, 2, 3, 1};
  for (int n = 0; n < 4; ++n) {
    const int nearP = nearestPoint[n], farP = 3 - nearP;
    for (int c = 0; c < 5; ++c) {
      double expected = near * qp[5 * nearP + c] + far * qp[5 * farP + c];
      for (int k = 0; k < 4; ++k)
        if (k != nearP && k != farP) expected += adjacent * qp[5 * k + c];
      EXPECT_NEAR(qn[5 * n + c], expected, 1e-12 * MaxAbs(qp));
    }
  }
}

}  // namespace
