#include "fem/coreRigidBodyCheck.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numeric>
#include <utility>
#include <vector>

#include "fem/coreElementOwner.h"
#include "fem/coreSkylineOwner.h"

namespace {

// Smallest eigenvalue of C^T C that still counts as held, relative to the largest.
constexpr double kHeldRatio = 1e-12;

int32_t Root(std::vector<int32_t>& parent, int32_t i) {
  while (parent[static_cast<size_t>(i)] != i) {
    parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    i = parent[static_cast<size_t>(i)];
  }
  return i;
}

// Eigenvalues (ascending) and eigenvectors (columns of v) of a symmetric 3 x 3
// matrix, by cyclic Jacobi rotations.
void SymmetricEigen3(double a[3][3], double value[3], double v[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0 : 0.0;
  for (int sweep = 0; sweep < 50; ++sweep) {
    const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    const double diag = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
    if (!(off > 1e-40 * diag)) break;
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0.0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int k = 0; k < 3; ++k) {  // columns p, q of a
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {  // rows p, q
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int i, int j) { return a[i][i] < a[j][j]; });
  double sorted[3][3];
  for (int k = 0; k < 3; ++k) {
    value[k] = a[order[k]][order[k]];
    for (int i = 0; i < 3; ++i) sorted[i][k] = v[i][order[k]];
  }
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) v[i][k] = sorted[i][k];
}

std::string Format(const char* format, double a, double b, double c = 0.0, double d = 0.0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// One connected part: its nodes and the frame of its rigid motions.
struct Part {
  std::vector<int32_t> nodes;
  double xc = 0.0, yc = 0.0, length = 1.0;
};

}  // namespace

coreFreeMotion FindFreeRigidMotion(coreSkylineOwner& structure, coreElementOwner& geometry) {
  coreFreeMotion result;
  const int32_t d = structure.GetDofsPerNode();
  const int32_t n = structure.GetNodeCount();
  if ((d != 2 && d != 3) || n <= 0) return result;

  // Parts: nodes joined through elements.
  std::vector<int32_t> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<char> used(static_cast<size_t>(n), 0);
  std::vector<int32_t> elementNodes;
  const int32_t elements = structure.GetElementCount();
  for (int32_t e = 0; e < elements; ++e) {
    const int32_t listed = structure.GetElementNodeList(e, elementNodes);
    const int32_t count = std::min<int32_t>(listed, static_cast<int32_t>(elementNodes.size()));
    int32_t first = -1;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t node = elementNodes[static_cast<size_t>(k)];
      if (node < 0 || node >= n) continue;
      used[static_cast<size_t>(node)] = 1;
      if (first < 0)
        first = node;
      else
        parent[static_cast<size_t>(Root(parent, node))] = Root(parent, first);
    }
  }
  std::vector<Part> parts;
  std::vector<int32_t> partOfRoot(static_cast<size_t>(n), -1);
  for (int32_t i = 0; i < n; ++i) {
    if (!used[static_cast<size_t>(i)]) continue;
    const auto root = static_cast<size_t>(Root(parent, i));
    if (partOfRoot[root] < 0) {
      partOfRoot[root] = static_cast<int32_t>(parts.size());
      parts.emplace_back();
    }
    parts[static_cast<size_t>(partOfRoot[root])].nodes.push_back(i);
  }

  std::vector<double> xs(static_cast<size_t>(n), 0.0), ys(static_cast<size_t>(n), 0.0);
  std::vector<int16_t> flags(static_cast<size_t>(d), 0);
  std::vector<double> R;
  for (Part& part : parts) {
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    for (size_t k = 0; k < part.nodes.size(); ++k) {
      const auto i = static_cast<size_t>(part.nodes[k]);
      geometry.GetNodeCoordinates(part.nodes[k], xs[i], ys[i]);
      x0 = k == 0 ? xs[i] : std::fmin(x0, xs[i]);
      x1 = k == 0 ? xs[i] : std::fmax(x1, xs[i]);
      y0 = k == 0 ? ys[i] : std::fmin(y0, ys[i]);
      y1 = k == 0 ? ys[i] : std::fmax(y1, ys[i]);
    }
    part.xc = 0.5 * (x0 + x1);
    part.yc = 0.5 * (y0 + y1);
    const double side = std::fmax(x1 - x0, y1 - y0);
    part.length = side > 0.0 && std::isfinite(side) ? side : 1.0;

    // G = C^T C over the part's restrained dofs.
    double G[3][3] = {};
    auto addRow = [&](double a, double b, double c) {
      const double row[3] = {a, b, c};
      for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) G[r][s] += row[r] * row[s];
    };
    for (int32_t node : part.nodes) {
      if (structure.GetNodeRestraints(node, flags.data()) == 0) continue;
      const auto i = static_cast<size_t>(node);
      const double px = (xs[i] - part.xc) / part.length;
      const double py = (ys[i] - part.yc) / part.length;
      double c = 1.0, s = 0.0;
      if (structure.HasNodeLocalSystem(node) && structure.GetNodeLocalSystem(node, R) && R.size() >= 2) {
        c = R[0];
        s = R[1];
      }
      if (d == 2) {
        // Local x along (c, s), local y along (-s, c).
        if (flags[0] != 0) addRow(c, s, -c * py + s * px);
        if (flags[1] != 0) addRow(-s, c, s * py + c * px);
      } else {
        if (flags[0] != 0) addRow(1.0, px, -py);
        // The rotation pair turned into local axes, times L.
        if (flags[1] != 0) addRow(0.0, -c, s);
        if (flags[2] != 0) addRow(0.0, s, c);
      }
    }
    double value[3], v[3][3];
    SymmetricEigen3(G, value, v);
    if (value[0] > kHeldRatio * value[2] && value[2] > 0.0) continue;
    if (!std::isfinite(value[0]) || !std::isfinite(value[2])) continue;  // coordinates not finite: not ours to judge

    // The least held combination of the three motions.
    const double a = v[0][0], b = v[1][0], r = v[2][0];
    result.found = true;
    result.partNodes = static_cast<int32_t>(part.nodes.size());
    double largest = -1.0;
    for (int32_t node : part.nodes) {
      const auto i = static_cast<size_t>(node);
      const double px = (xs[i] - part.xc) / part.length;
      const double py = (ys[i] - part.yc) / part.length;
      double motion[3];
      if (d == 2) {
        motion[0] = a - r * py;
        motion[1] = b + r * px;
      } else {
        motion[0] = a + b * px - r * py;
        motion[1] = -b;
        motion[2] = r;
      }
      // In the node's local axes, as its equations are.
      if (structure.HasNodeLocalSystem(node) && structure.GetNodeLocalSystem(node, R) && R.size() >= 2) {
        const int32_t first = d == 2 ? 0 : 1;
        const double gx = motion[first], gy = motion[first + 1];
        motion[first] = R[0] * gx + R[1] * gy;
        motion[first + 1] = -R[1] * gx + R[0] * gy;
      }
      for (int32_t k = 0; k < d; ++k) {
        if (std::fabs(motion[k]) > largest * (1.0 + 1e-9)) {
          largest = std::fabs(motion[k]);
          result.node = node;
          result.dof = k;
        }
      }
    }
    const double L = part.length;
    // Rounding of a coordinate that is 0 is shown as 0.
    auto snap = [&](double value) { return std::fabs(value) <= 1e-12 * (L + std::fabs(value)) ? 0.0 : value; };
    // A direction is shown with its first clear component positive.
    auto direction = [](double dx, double dy) {
      const double h = std::hypot(dx, dy);
      dx /= h;
      dy /= h;
      if (std::fabs(dx) < 1e-12) dx = 0.0;
      if (std::fabs(dy) < 1e-12) dy = 0.0;
      if (dx < 0.0 || (dx == 0.0 && dy < 0.0)) {
        dx = -dx;
        dy = -dy;
      }
      return std::pair{dx, dy};
    };
    if (d == 2) {
      if (std::fabs(r) <= 1e-9) {
        const auto [dx, dy] = direction(a, b);
        result.motion = Format("translation along (%.6g, %.6g)", dx, dy);
      } else {
        result.motion = Format("turning about (%.9g, %.9g)", snap(part.xc - b * L / r), snap(part.yc + a * L / r));
      }
    } else {
      const double g2 = b * b + r * r;
      if (g2 <= 1e-18) {
        result.motion = "translation along z";
      } else {
        const auto [dx, dy] = direction(r, b);
        result.motion = Format("turning about the line through (%.9g, %.9g) along (%.6g, %.6g)",
                               snap(part.xc - a * b * L / g2), snap(part.yc + a * r * L / g2), dx, dy);
      }
    }
    return result;
  }
  return result;
}
