/*
 * Meshes a four-sided region given by eight serendipity boundary nodes. The nodes are read and
 * checked, a regular grid of the parametric square is mapped through the shape functions, and
 * every cell is tested for area before anything is created. Nodes are then made row by row into a
 * grid array, and elements are built from those node numbers cell by cell. Both passes must use
 * the same stride d and grid layout.
 */
#include "mesh/engines/IsoparametricMesher.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "geometry/Point3D.h"
#include "mesh/engines/PatchAreaCheck.h"

namespace {

// Narrows an isoparametric code to the int16 value the engine returns.
std::int16_t C(IsoparametricCode c) { return CodeValue(c); }

// The grid array, freed on every path.
struct Grid {
  std::int32_t* cells = nullptr;
  std::int32_t columns = 0;
  ~Grid() { std::free(cells); }
  std::int32_t& At(std::int32_t i, std::int32_t j) { return cells[i + static_cast<std::int64_t>(columns) * j]; }
};

}  // namespace

double SerendipityShape(int k, double xi, double eta) {
  switch (k) {
    case 1: return -0.25 * (1 - xi) * (1 - eta) * (xi + eta + 1);
    case 2: return 0.5 * (1 - xi * xi) * (1 - eta);
    case 3: return 0.25 * (1 + xi) * (1 - eta) * (xi - eta - 1);
    case 4: return 0.5 * (1 + xi) * (1 - eta * eta);
    case 5: return 0.25 * (1 + xi) * (1 + eta) * (xi + eta - 1);
    case 6: return 0.5 * (1 - xi * xi) * (1 + eta);
    case 7: return 0.25 * (1 - xi) * (1 + eta) * (eta - xi - 1);
    case 8: return 0.5 * (1 - xi) * (1 - eta * eta);
    default: return 0.0;
  }
}

std::int16_t MeshIsoparametric(std::int32_t* boundary, std::int16_t a, std::int16_t b, std::int16_t type,
                               EngineAddNodeXyzFn addNode, EngineGetNodeXyzFn getNode,
                               EngineAddElementFn addElement) {
  // At least two corners per direction keep the divisors a - 1 and b - 1 nonzero.
  if (a < 2 || b < 2) return C(IsoparametricCode::kTooFewCorners);
  if (boundary == nullptr || getNode == nullptr) return C(IsoparametricCode::kNodeRead);

  Point3D p[8];
  std::size_t item = 0;
  for (int k = 0; k < 8; ++k) {
    while (boundary[item] == -2 && boundary[item + 1] >= 0) item += 2;  // a division marker
    const std::int32_t node = boundary[item++];
    // A 0 ends the list and negative items are other commands; either one before the eighth node
    // fails.
    if (node <= 0) return C(IsoparametricCode::kNodeRead);
    double x = 0.0, y = 0.0, z = 0.0;
    if (getNode(node, &x, &y, &z) != 0) return C(IsoparametricCode::kNodeRead);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return C(IsoparametricCode::kNodeRead);
    p[k] = Point3D(x, y, z);
  }
  if (addNode == nullptr) return C(IsoparametricCode::kAddNode);
  if (addElement == nullptr) return C(IsoparametricCode::kAddElement);

  const bool quadratic = type == 1 || type == 2;
  if (!quadratic && type != 3 && type != 4) return C(IsoparametricCode::kBadType);

  Grid g;
  // Quadratic types add a mid point on each cell edge. For example, a = 3, b = 2 and type 1 give 5
  // columns and 3 rows, with steps 0.5 along xi and 1 along eta.
  g.columns = quadratic ? 2 * a - 1 : a;
  const std::int32_t rows = quadratic ? 2 * b - 1 : b;
  const double stepXi = (quadratic ? 1.0 : 2.0) / (a - 1);
  const double stepEta = (quadratic ? 1.0 : 2.0) / (b - 1);
  // The point of grid position (i, j).
  auto at = [&](std::int32_t i, std::int32_t j) {
    const double xi = -1.0 + i * stepXi;
    const double eta = -1.0 + j * stepEta;
    Point3D q;
    // Shape function k + 1 weights boundary point p[k].
    for (int k = 0; k < 8; ++k) q += SerendipityShape(k + 1, xi, eta) * p[k];
    return q;
  };

  const std::int64_t size = static_cast<std::int64_t>(g.columns) * rows;
  // The size is capped before calloc so an oversized grid answers kNoMemory.
  if (size > kMaxIsoparametricGrid) return C(IsoparametricCode::kNoMemory);
  g.cells = static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(size), sizeof(std::int32_t)));
  if (g.cells == nullptr) return C(IsoparametricCode::kNoMemory);

  // Every element must have area and face against the boundary's turn: a
  // boundary of no area, or one that folds the grid over, is refused before
  // anything is made.
  const PatchAreaCheck check(std::vector<Point3D>(p, p + 8));
  if (check.Degenerate()) return C(IsoparametricCode::kDegenerate);
  // d is the point stride per cell: 2 for quadratic types, whose cells span a mid point.
  const std::int32_t d = quadratic ? 2 : 1;
  for (std::int32_t j = 0; j + d < rows; j += d) {
    for (std::int32_t i = 0; i + d < g.columns; i += d) {
      const Point3D c00 = at(i, j), c01 = at(i, j + d), c11 = at(i + d, j + d), c10 = at(i + d, j);
      bool ok = true;
      // Triangle types test both halves of the diagonal cut, and quadrilateral types test the
      // whole cell. Corners are taken in element order, so the turn is checked too.
      if (type == 3 || type == 1) {
        const Point3D first[3] = {c00, c01, c11};
        const Point3D second[3] = {c00, c11, c10};
        ok = check.HasArea(first, 3, -1) && check.HasArea(second, 3, -1);
      } else {
        const Point3D quad[4] = {c00, c01, c11, c10};
        ok = check.HasArea(quad, 4, -1);
      }
      if (!ok) return C(IsoparametricCode::kDegenerate);
    }
  }

  // Nodes, row by row.
  for (std::int32_t j = 0; j < rows; ++j) {
    for (std::int32_t i = 0; i < g.columns; ++i) {
      // Type 2's eight-node elements never reference these odd-odd points, so their cells stay 0.
      if (type == 2 && i % 2 == 1 && j % 2 == 1) continue;  // cell centre
      const Point3D q = at(i, j);
      // 1 on any of the four grid borders, 0 inside.
      const std::int16_t flag = (i == 0 || j == 0 || i == g.columns - 1 || j == rows - 1) ? 1 : 0;
      const std::int32_t n = addNode(q.x, q.y, q.z, flag);
      if (n < 1) return C(IsoparametricCode::kAddNode);
      g.At(i, j) = n;
    }
  }

  // Elements, cell by cell. The node arrays carry a closing 0.
  auto add = [&](std::initializer_list<std::int32_t> nodes, std::int16_t t) {
    // Nine zeroed slots hold up to eight nodes plus the closing 0.
    std::int32_t list[9] = {};
    int m = 0;
    for (std::int32_t n : nodes) list[m++] = n;
    // Any answer below 1 counts as failure.
    return addElement(list, t) >= 1;
  };
  for (std::int32_t j = 0; j + d < rows; j += d) {
    for (std::int32_t i = 0; i + d < g.columns; i += d) {
      bool ok = true;
      switch (type) {
        case 3:
          ok = add({g.At(i, j), g.At(i, j + 1), g.At(i + 1, j + 1)}, 3) &&
               add({g.At(i, j), g.At(i + 1, j + 1), g.At(i + 1, j)}, 3);
          break;
        case 4:
          ok = add({g.At(i, j), g.At(i, j + 1), g.At(i + 1, j + 1), g.At(i + 1, j)}, 4);
          break;
        case 1:
          ok = add({g.At(i, j), g.At(i, j + 1), g.At(i, j + 2), g.At(i + 1, j + 2), g.At(i + 2, j + 2),
                    g.At(i + 1, j + 1)},
                   1) &&
               add({g.At(i, j), g.At(i + 1, j + 1), g.At(i + 2, j + 2), g.At(i + 2, j + 1), g.At(i + 2, j),
                    g.At(i + 1, j)},
                   1);
          break;
        // Only type 2 reaches here, since the type was checked earlier.
        default:
          ok = add({g.At(i, j), g.At(i, j + 1), g.At(i, j + 2), g.At(i + 1, j + 2), g.At(i + 2, j + 2),
                    g.At(i + 2, j + 1), g.At(i + 2, j), g.At(i + 1, j)},
                   2);
          break;
      }
      if (!ok) return C(IsoparametricCode::kAddElement);
    }
  }
  return C(IsoparametricCode::kOk);
}
