// Fixed numerical integration rules of the finite elements.
//
// The constants and the evaluation orders are part of the elements' results
// (edge loads, surface loads, stiffness), so they are kept exactly as listed.
#pragma once

// Gauss-Legendre points [0] and weights [1] for the orders 2, 3 and 4 (rows),
// unused entries 0. The elements read only the order-2 row.
inline constexpr double GaussLegendreTable[2][3][4] = {
    {{-0.5773502691896257, 0.5773502691896257, 0.0, 0.0},
     {-0.7745967, 0.0, 0.7745967, 0.0},
     {-0.8611363, -0.339981, 0.339981, 0.8611363}},
    {{1.0, 1.0, 0.0, 0.0},
     {0.5555556, 0.8888889, 0.5555556, 0.0},
     {0.3478549, 0.6521452, 0.6521452, 0.3478549}}};

// Abscissa of the 2-point rule.
inline constexpr double kGaussPoint2 = 0.5773502691896257;

// Three-point Gauss rule on [-1, 1] with seven-digit constants (the weights
// sum to 2.0000001): f(0.7745967) 0.5555556 + f(-0.7745967) 0.5555556 +
// f(0) 0.8888889, evaluated in that order.
template <class F>
double IntegrateLine3(F&& f) {
  double sum = f(0.7745967) * 0.5555556;
  sum += f(-0.7745967) * 0.5555556;
  sum += f(0.0) * 0.8888889;
  return sum;
}

// Triangle points (xi, eta) for surface loads, weight 1/3 each; the weights sum
// to 1, so an integrand times the element area gives the integral.
inline constexpr double IntegrateTriangle3[3][2] = {
    {1.0 / 6.0, 1.0 / 6.0}, {2.0 / 3.0, 1.0 / 6.0}, {1.0 / 6.0, 2.0 / 3.0}};

// Quadrilateral points (xi, eta) for surface loads, weight 1 each, in this
// evaluation order.
inline constexpr double IntegrateQuad2x2[4][2] = {
    {kGaussPoint2, kGaussPoint2},
    {kGaussPoint2, -kGaussPoint2},
    {-kGaussPoint2, -kGaussPoint2},
    {-kGaussPoint2, kGaussPoint2}};

// Mid-edge points (xi, eta) of the triangular plate, weight 1/3 each: the
// midpoints of edges 0, 1 and 2.
inline constexpr double MidEdgeRule3[3][2] = {{0.5, 0.0}, {0.5, 0.5}, {0.0, 0.5}};

// Stress points of the quadrilaterals: the 2 x 2 Gauss points in the order
// (-g, -g), (-g, g), (g, -g), (g, g) (xi in the outer loop).
inline constexpr double QuadStressPoints[4][2] = {
    {-kGaussPoint2, -kGaussPoint2},
    {-kGaussPoint2, kGaussPoint2},
    {kGaussPoint2, -kGaussPoint2},
    {kGaussPoint2, kGaussPoint2}};
