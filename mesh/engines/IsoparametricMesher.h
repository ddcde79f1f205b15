#pragma once
// The isoparametric engine: a four-sided region given by the eight nodes of a
// serendipity quadrilateral, meshed by mapping a regular grid of the
// parametric square -1 <= xi, eta <= 1.
//
// Boundary nodes, once around the region, corner and mid-side alternating:
//
//   k  kind      (xi, eta)  N_k(xi, eta)
//   1  corner    (-1, -1)   -0.25 (1 - xi)(1 - eta)(xi + eta + 1)
//   2  mid-side  ( 0, -1)    0.5  (1 - xi^2)(1 - eta)
//   3  corner    ( 1, -1)    0.25 (1 + xi)(1 - eta)(xi - eta - 1)
//   4  mid-side  ( 1,  0)    0.5  (1 + xi)(1 - eta^2)
//   5  corner    ( 1,  1)    0.25 (1 + xi)(1 + eta)(xi + eta - 1)
//   6  mid-side  ( 0,  1)    0.5  (1 - xi^2)(1 + eta)
//   7  corner    (-1,  1)    0.25 (1 - xi)(1 + eta)(eta - xi - 1)
//   8  mid-side  (-1,  0)    0.5  (1 - xi)(1 - eta^2)
//
// A grid point at (xi, eta) maps to sum N_k(xi, eta) P_k (x, y and z alike),
// so each side of the region may be a parabola through its three nodes.
//
// Grid: a corners along xi and b along eta, so a - 1 by b - 1 cells.
//   type 3, 4: a x b points, steps 2/(a-1) and 2/(b-1);
//   type 1:    (2a-1) x (2b-1) points, steps 1/(a-1) and 1/(b-1);
//   type 2:    as type 1 without the cell centres (odd column and odd row).
// G(i, j) is the node of column i (xi = -1 + i step) and row j.
//
// Elements, rows of cells from eta = -1 upward, within a row from xi = -1:
//   3: (G(i,j), G(i,j+1), G(i+1,j+1)) and (G(i,j), G(i+1,j+1), G(i+1,j));
//   4: G(i,j), G(i,j+1), G(i+1,j+1), G(i+1,j);
//   1: (G(i,j), G(i,j+1), G(i,j+2), G(i+1,j+2), G(i+2,j+2), G(i+1,j+1)) and
//      (G(i,j), G(i+1,j+1), G(i+2,j+2), G(i+2,j+1), G(i+2,j), G(i+1,j));
//   2: G(i,j), G(i,j+1), G(i,j+2), G(i+1,j+2), G(i+2,j+2), G(i+2,j+1),
//      G(i+2,j), G(i+1,j).
// Cells are cut along the diagonal from the corner nearest boundary node 1 to
// the one nearest node 5. Element corners run towards increasing eta first,
// so their turn is opposite to that of the boundary nodes 1, 3, 5, 7: a host
// whose boundary runs clockwise gets counter-clockwise elements.
//
// A new node is made for every grid point, the border points included (the
// boundary node numbers are never reused); the flag handed to addNode is 1 on
// the border of the grid and 0 inside.

#include <cstdint>

#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/EngineCodes.h"

// Largest grid (columns x rows) the engine allocates; beyond it answers 1.
inline constexpr std::int64_t kMaxIsoparametricGrid = std::int64_t{1} << 26;

// The serendipity shape function N_k (k = 1..8) at (xi, eta); 0 for another k.
double SerendipityShape(int k, double xi, double eta);

// Meshes the region. boundary: a 0-terminated node list whose first eight
// node items are boundary nodes 1..8 (read, never kept); division markers
// -2 k between them (as the meshing step's boundary lists carry) are passed
// over, since the region is defined by its eight nodes alone. a, b: corner counts along xi and
// eta. type: element type code (3 three-node triangle, 4 four-node
// quadrilateral, 1 six-node triangle, 2 eight-node quadrilateral). addElement
// receives 3, 4, 6 or 8 node numbers followed by a 0.
// Codes (IsoparametricCode), checked in this order:
//   6 a or b below 2 (no callback called);
//   2 boundary or getNode null, a list that ends or holds another command
//     before its eighth node, or a boundary node that getNode does not find
//     or whose coordinates are not finite (nothing created);
//   3 addNode null, 4 addElement null (nothing created);
//   5 type not 1..4 (after the boundary was read, nothing created);
//   1 the grid array could not be had;
//   7 the boundary encloses no area (its nodes on one line, or an outline
//     folded over itself), or some element would have no area or face with
//     the boundary's turn instead of against it (PatchAreaCheck.h: areas
//     above 1e-9 of the squared extent); nothing created;
//   3 addNode answered below 1, 4 addElement answered below 1: the run stops;
//     what was created stays in the host's structure.
//   0 success.
std::int16_t MeshIsoparametric(std::int32_t* boundary, std::int16_t a, std::int16_t b, std::int16_t type,
                               EngineAddNodeXyzFn addNode, EngineGetNodeXyzFn getNode,
                               EngineAddElementFn addElement);
