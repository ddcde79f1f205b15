// Fixed numerical integration rules of the finite elements.
//
// The constants and the evaluation orders are part of the elements' results
// (edge loads, surface loads, stiffness).
#pragma once

// Gauss-Legendre points [0] and weights [1] for the orders 2, 3 and 4 (rows),
// unused entries 0, in full double precision. The elements read only the
// order-2 row.
inline constexpr double GaussLegendreTable[2][3][4] = {
    {{-0.5773502691896257, 0.5773502691896257, 0.0, 0.0},
     {-0.7745966692414834, 0.0, 0.7745966692414834, 0.0},
     {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526}},
    {{1.0, 1.0, 0.0, 0.0},
     {0.5555555555555556, 0.8888888888888888, 0.5555555555555556, 0.0},
     {0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538}}};

// Abscissa of the 2-point rule, 1 / sqrt(3).
inline constexpr double kGaussPoint2 = 0.5773502691896257;

// Three-point Gauss rule on [-1, 1] in full double precision (points
// +-sqrt(3/5) and 0, weights 5/9 and 8/9), exact for polynomials up to degree
// five: f(a) w + f(-a) w + f(0) w0, evaluated in that order.
template <class F>
double IntegrateLine3(F&& f) {
  constexpr double a = 0.7745966692414834;
  constexpr double w = 5.0 / 9.0;
  constexpr double w0 = 8.0 / 9.0;
  double sum = f(a) * w;
  sum += f(-a) * w;
  sum += f(0.0) * w0;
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
