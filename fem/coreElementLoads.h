// Equivalent nodal loads shared by the surface elements.
#pragma once

#include <cstdint>
#include <vector>

// Line load on one edge of length `length` (length units), `d` components per
// node. On entry loads[i] = q_s and loads[d + i] = q_e are the intensities of
// component i at the edge's start and end node (force / length); q(s) =
// q_s + s (q_e - q_s) at the fraction s of the edge. Only the stretch
// from <= s <= to is loaded. With s = ((to - from) t + to + from) / 2 the
// integrals over t in [-1, 1] use IntegrateLine3:
//   start node: sum q(s) (1 - s) (to - from) L / 2,
//   end node:   sum q(s) s (to - from) L / 2,
// written back to loads[i] and loads[d + i]. A list shorter than 2d is grown
// (missing intensities count as 0).
void IntegrateEdgeLoad(int32_t d, double from, double to, double length, std::vector<double>& loads);

// Surface load on a triangle with signed area `area`, `components` per node.
// Intensity of component c at local node i: loads[components * i + c]
// (i = 0, 1, 2); it varies linearly (q = q0 L1 + q1 L2 + q2 L3). Nodal load of
// node i: area times the IntegrateTriangle3 sum of q L(i + 1), written to the
// same entries. A list shorter than 3 * components is grown.
void IntegrateTriangleSurfaceLoad(int32_t components, double area, std::vector<double>& loads);

// Surface load on a bilinear quadrilateral with corners (x[i], y[i]).
// Intensities at local nodes 0, 1, 2 as for the triangle; the load is the
// plane through the parent points (-1, -1, q0), (1, -1, q1), (1, 1, q2):
// q = q0 + (q1 - q0)(1 + xi)/2 + (q2 - q1)(1 + eta)/2. Nodal load of node i
// (0 to 3): the IntegrateQuad2x2 sum of q N(i + 1) times the signed Jacobian
// determinant, written to loads[components * i + c]. A list shorter than
// 4 * components is grown.
void IntegrateQuadSurfaceLoad(int32_t components, const double x[4], const double y[4],
                              std::vector<double>& loads);
