#include "fem/coreRigidBodyCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "fem/coreElementOwner.h"
#include "fem/coreSkylineOwner.h"
#include "fem/coreStructureParts.h"

namespace {

// Smallest eigenvalue of a pivot block that still counts as held, relative to
// the largest eigenvalue of the piece's own block of C^T C.
constexpr double kHeldRatio = 1e-12;

using Block = std::array<double, 9>;   // 3 x 3, row by row
using Motion = std::array<double, 3>;  // a, b, r of a piece (plates: w, the tilts)

// Eigenvalues (ascending) and eigenvectors (columns of v) of a symmetric 3 x 3
// matrix, by cyclic Jacobi rotations.
void SymmetricEigen3(const Block& m, double value[3], double v[3][3]) {
  double a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      a[i][j] = m[static_cast<size_t>(3 * i + j)];
      v[i][j] = i == j ? 1.0 : 0.0;
    }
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

// g += r s^T.
void AddOuter(Block& g, const double* r, const double* s) {
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) g[3 * i + j] += r[i] * s[j];
}

Block Transposed(const Block& b) {
  Block t{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) t[3 * j + i] = b[3 * i + j];
  return t;
}

// a b, or a^T b.
Block Product(const Block& a, const Block& b, bool transposeA = false) {
  Block c{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (size_t k = 0; k < 3; ++k) sum += (transposeA ? a[3 * k + i] : a[3 * i + k]) * b[3 * k + j];
      c[3 * i + j] = sum;
    }
  return c;
}

std::string Format(const char* format, double a, double b, double c = 0.0, double d = 0.0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// The skew system (c, s) of a node; (1, 0) without one.
std::pair<double, double> SkewOf(coreSkylineOwner& structure, int32_t node, std::vector<double>& R) {
  if (structure.HasNodeLocalSystem(node) && structure.GetNodeLocalSystem(node, R) && R.size() >= 2)
    return {R[0], R[1]};
  return {1.0, 0.0};
}

// The rows of C that the restraints of `node` ask of its piece's motion
// (frame `f`): one row per restrained dof, along the node's local axes.
// Returns the row count (0 to 3).
int RestraintRows(coreSkylineOwner& structure, int32_t d, int32_t node, const coreRigidFrame& f, double x, double y,
                  std::vector<int16_t>& flags, std::vector<double>& R, double rows[3][3]) {
  if (structure.GetNodeRestraints(node, flags.data()) == 0) return 0;
  const double px = (x - f.xc) / f.length;
  const double py = (y - f.yc) / f.length;
  const auto [c, s] = SkewOf(structure, node, R);
  int count = 0;
  auto add = [&](double a, double b, double r) {
    rows[count][0] = a;
    rows[count][1] = b;
    rows[count][2] = r;
    ++count;
  };
  if (d == 2) {
    // Local x along (c, s), local y along (-s, c).
    if (flags[0] != 0) add(c, s, -c * py + s * px);
    if (flags[1] != 0) add(-s, c, s * py + c * px);
  } else {
    if (flags[0] != 0) add(1.0, px, -py);
    // The rotation pair turned into local axes, times L.
    if (flags[1] != 0) add(0.0, -c, s);
    if (flags[2] != 0) add(0.0, s, c);
  }
  return count;
}

// The motion m of a piece (frame f) at a node at (x, y), in the node's axes
// (local where it has a skew support, as its equations are); rotations times L.
void NodeMotion(coreSkylineOwner& structure, int32_t d, int32_t node, const coreRigidFrame& f, const Motion& m,
                double x, double y, std::vector<double>& R, double out[3]) {
  const double px = (x - f.xc) / f.length;
  const double py = (y - f.yc) / f.length;
  if (d == 2) {
    out[0] = m[0] - m[2] * py;
    out[1] = m[1] + m[2] * px;
  } else {
    out[0] = m[0] + m[1] * px - m[2] * py;
    out[1] = -m[1];
    out[2] = m[2];
  }
  if (structure.HasNodeLocalSystem(node) && structure.GetNodeLocalSystem(node, R) && R.size() >= 2) {
    const int32_t first = d == 2 ? 0 : 1;
    const double gx = out[first], gy = out[first + 1];
    out[first] = R[0] * gx + R[1] * gy;
    out[first + 1] = -R[1] * gx + R[0] * gy;
  }
}

// The motion (a, b, r) of a piece in frame f, in words.
std::string Describe(int32_t d, const coreRigidFrame& f, Motion m) {
  const double norm = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  // A motion that cannot be normalised has no direction to print.
  if (!(norm > 0.0) || !std::isfinite(norm)) return "rigid-body motion";
  for (double& v : m) v /= norm;
  const double a = m[0], b = m[1], r = m[2];
  const double L = f.length;
  // Rounding of a coordinate that is 0 is shown as 0.
  auto snap = [&](double value) { return std::fabs(value) <= 1e-12 * (L + std::fabs(value)) ? 0.0 : value; };
  // A direction is shown with its first clear component positive.
  auto direction = [](double dx, double dy) {
    const double h = std::hypot(dx, dy);
    if (!(h > 0.0) || !std::isfinite(h)) return std::pair{0.0, 0.0};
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
      if (dx == 0.0 && dy == 0.0) return "rigid-body motion";
      return Format("translation along (%.6g, %.6g)", dx, dy);
    }
    return Format("turning about (%.9g, %.9g)", snap(f.xc - b * L / r), snap(f.yc + a * L / r));
  }
  const double g2 = b * b + r * r;
  if (g2 <= 1e-18) return "translation along z";
  const auto [dx, dy] = direction(r, b);
  return Format("turning about the line through (%.9g, %.9g) along (%.6g, %.6g)", snap(f.xc - a * b * L / g2),
                snap(f.yc + a * r * L / g2), dx, dy);
}

// Membrane pieces: elements joined across their shared edges. (Two elements
// sharing two nodes that are not an edge of both are left in two pieces: a
// finer split is never wrong, the pieces are tied at both nodes.)
struct Pieces {
  int32_t count = 0;
  std::vector<int32_t> firstNode;           // per piece: a node of it
  std::vector<int32_t> firstOfNode;         // per node + 1: where its pieces start in `ofNode`
  std::vector<int32_t> ofNode;              // pieces of each node, ascending
  bool hinged = false;                      // a node lies in two pieces or more
  std::vector<std::vector<int32_t>> nodes;  // per piece, ascending; filled only when hinged
};

// Linear in the elements and nodes: each edge is met from its lower node,
// among the few elements around that node.
Pieces SplitIntoPieces(coreSkylineOwner& structure, int32_t n) {
  Pieces result;
  const int32_t elements = structure.GetElementCount();
  std::vector<int32_t> start(1, 0), listed;  // valid distinct nodes of each element, in its order
  std::vector<int32_t> nodes;
  for (int32_t e = 0; e < elements; ++e) {
    // The call fills `nodes`: its size is read only after it.
    const int32_t listedCount = structure.GetElementNodeList(e, nodes);
    const int32_t count = std::clamp<int32_t>(listedCount, 0, static_cast<int32_t>(nodes.size()));
    const auto from = static_cast<ptrdiff_t>(listed.size());
    for (int32_t k = 0; k < count; ++k) {
      const int32_t node = nodes[static_cast<size_t>(k)];
      if (node >= 0 && node < n && std::find(listed.begin() + from, listed.end(), node) == listed.end())
        listed.push_back(node);
    }
    start.push_back(static_cast<int32_t>(listed.size()));
  }
  // The elements of each node, ascending.
  std::vector<int32_t> firstElement(static_cast<size_t>(n) + 1, 0), elementsOf(listed.size());
  for (int32_t node : listed) ++firstElement[static_cast<size_t>(node) + 1];
  for (size_t i = 1; i < firstElement.size(); ++i) firstElement[i] += firstElement[i - 1];
  {
    std::vector<int32_t> fill(firstElement.begin(), firstElement.end() - 1);
    for (int32_t e = 0; e < elements; ++e)
      for (int32_t i = start[static_cast<size_t>(e)]; i < start[static_cast<size_t>(e) + 1]; ++i)
        elementsOf[static_cast<size_t>(fill[static_cast<size_t>(listed[static_cast<size_t>(i)])]++)] = e;
  }
  // Elements with an edge in common are joined.
  std::vector<int32_t> parent(static_cast<size_t>(elements));
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<std::pair<int32_t, int32_t>> around;  // (the edge's upper node, element)
  for (int32_t a = 0; a < n; ++a) {
    around.clear();
    for (int32_t k = firstElement[static_cast<size_t>(a)]; k < firstElement[static_cast<size_t>(a) + 1]; ++k) {
      const int32_t e = elementsOf[static_cast<size_t>(k)];
      const int32_t s = start[static_cast<size_t>(e)], m = start[static_cast<size_t>(e) + 1] - s;
      if (m < 2) continue;
      int32_t i = 0;
      while (listed[static_cast<size_t>(s + i)] != a) ++i;
      const int32_t next = listed[static_cast<size_t>(s + (i + 1) % m)];
      const int32_t previous = listed[static_cast<size_t>(s + (i + m - 1) % m)];
      if (next > a) around.emplace_back(next, e);
      if (previous > a && previous != next) around.emplace_back(previous, e);
    }
    std::sort(around.begin(), around.end());
    for (size_t k = 1; k < around.size(); ++k)
      if (around[k].first == around[k - 1].first)
        parent[static_cast<size_t>(UnionFindRoot(parent, around[k].second))] =
            UnionFindRoot(parent, around[k - 1].second);
  }
  // Pieces in the order of their first element.
  std::vector<int32_t> pieceOf(static_cast<size_t>(elements), -1);
  for (int32_t e = 0; e < elements; ++e) {
    if (start[static_cast<size_t>(e)] == start[static_cast<size_t>(e) + 1]) continue;
    const auto root = static_cast<size_t>(UnionFindRoot(parent, e));
    if (pieceOf[root] < 0) {
      pieceOf[root] = result.count++;
      result.firstNode.push_back(listed[static_cast<size_t>(start[static_cast<size_t>(e)])]);
    }
    pieceOf[static_cast<size_t>(e)] = pieceOf[root];
  }
  // The pieces of each node.
  result.firstOfNode.assign(static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> here;
  for (int32_t a = 0; a < n; ++a) {
    here.clear();
    for (int32_t k = firstElement[static_cast<size_t>(a)]; k < firstElement[static_cast<size_t>(a) + 1]; ++k)
      here.push_back(pieceOf[static_cast<size_t>(elementsOf[static_cast<size_t>(k)])]);
    std::sort(here.begin(), here.end());
    here.erase(std::unique(here.begin(), here.end()), here.end());
    result.hinged = result.hinged || here.size() > 1;
    result.ofNode.insert(result.ofNode.end(), here.begin(), here.end());
    result.firstOfNode[static_cast<size_t>(a) + 1] = static_cast<int32_t>(result.ofNode.size());
  }
  if (result.hinged) {
    result.nodes.resize(static_cast<size_t>(result.count));
    for (int32_t a = 0; a < n; ++a)
      for (int32_t k = result.firstOfNode[static_cast<size_t>(a)]; k < result.firstOfNode[static_cast<size_t>(a) + 1];
           ++k)
        result.nodes[static_cast<size_t>(result.ofNode[static_cast<size_t>(k)])].push_back(a);
  }
  return result;
}

// The 3 x 3 test of a part of one piece; true (and `result` filled) when a
// motion is free.
bool FindInOnePiece(coreSkylineOwner& structure, int32_t d, const coreStructureParts& parts,
                    const coreStructurePart& part, coreFreeMotion& result) {
  std::vector<int16_t> flags(static_cast<size_t>(d), 0);
  std::vector<double> R;
  Block G{};
  for (int32_t node : part.nodes) {
    double rows[3][3];
    const int count = RestraintRows(structure, d, node, part.frame, parts.x[static_cast<size_t>(node)],
                                    parts.y[static_cast<size_t>(node)], flags, R, rows);
    for (int k = 0; k < count; ++k) AddOuter(G, rows[k], rows[k]);
  }
  double value[3], v[3][3];
  SymmetricEigen3(G, value, v);
  if (value[0] > kHeldRatio * value[2] && value[2] > 0.0) return false;
  if (!std::isfinite(value[0]) || !std::isfinite(value[2])) return false;  // coordinates not finite: not ours to judge

  // The least held combination of the three motions.
  const Motion m = {v[0][0], v[1][0], v[2][0]};
  result.found = true;
  result.partNodes = static_cast<int32_t>(part.nodes.size());
  result.pieces = 1;
  result.pieceNodes = result.partNodes;
  double largest = -1.0;
  for (int32_t node : part.nodes) {
    double motion[3];
    NodeMotion(structure, d, node, part.frame, m, parts.x[static_cast<size_t>(node)],
               parts.y[static_cast<size_t>(node)], R, motion);
    for (int32_t k = 0; k < d; ++k) {
      if (std::fabs(motion[k]) > largest * (1.0 + 1e-9)) {
        largest = std::fabs(motion[k]);
        result.node = node;
        result.dof = k;
      }
    }
  }
  result.motion = Describe(d, part.frame, m);
  return true;
}

// The block test of a membrane part of several pieces (`list`: their
// numbers); true (and `result` filled) when a motion is free.
bool FindAmongPieces(coreSkylineOwner& structure, const coreStructureParts& parts, const coreStructurePart& part,
                     const Pieces& pieces, const std::vector<int32_t>& list, std::vector<int32_t>& local,
                     coreFreeMotion& result) {
  constexpr int32_t d = 2;
  const auto P = static_cast<int32_t>(list.size());
  std::vector<coreRigidFrame> frames(static_cast<size_t>(P));
  for (int32_t k = 0; k < P; ++k) {
    local[static_cast<size_t>(list[static_cast<size_t>(k)])] = k;
    frames[static_cast<size_t>(k)] =
        FrameOfNodes(pieces.nodes[static_cast<size_t>(list[static_cast<size_t>(k)])], parts.x, parts.y);
  }

  // G = C^T C: pivot blocks and the blocks between pieces (key p < q, rows p).
  std::vector<Block> diagonal(static_cast<size_t>(P), Block{});
  std::map<std::pair<int32_t, int32_t>, Block> coupling;
  std::vector<std::set<int32_t>> neighbours(static_cast<size_t>(P));
  auto coupled = [&](int32_t p, int32_t q) -> Block& {
    neighbours[static_cast<size_t>(p)].insert(q);
    neighbours[static_cast<size_t>(q)].insert(p);
    return coupling[{std::min(p, q), std::max(p, q)}];
  };
  // Block (p, q) with the rows of p.
  auto between = [&](int32_t p, int32_t q) {
    const Block& b = coupling.at({std::min(p, q), std::max(p, q)});
    return p < q ? b : Transposed(b);
  };
  std::vector<int16_t> flags(static_cast<size_t>(d), 0);
  std::vector<double> R;
  for (int32_t node : part.nodes) {
    const auto i = static_cast<size_t>(node);
    const int32_t from = pieces.firstOfNode[i], to = pieces.firstOfNode[i + 1];
    if (from >= to) continue;  // a node in no piece moves with none
    const int32_t first = local[static_cast<size_t>(pieces.ofNode[static_cast<size_t>(from)])];
    double rows[3][3];
    const int count = RestraintRows(structure, d, node, frames[static_cast<size_t>(first)], parts.x[i], parts.y[i],
                                    flags, R, rows);
    for (int k = 0; k < count; ++k) AddOuter(diagonal[static_cast<size_t>(first)], rows[k], rows[k]);
    // A hinge: each further piece moves with the first one at the node.
    const coreRigidFrame& f1 = frames[static_cast<size_t>(first)];
    const double px1 = (parts.x[i] - f1.xc) / f1.length, py1 = (parts.y[i] - f1.yc) / f1.length;
    for (int32_t j = from + 1; j < to; ++j) {
      const int32_t other = local[static_cast<size_t>(pieces.ofNode[static_cast<size_t>(j)])];
      const coreRigidFrame& f = frames[static_cast<size_t>(other)];
      const double px = (parts.x[i] - f.xc) / f.length, py = (parts.y[i] - f.yc) / f.length;
      const double rowsOther[2][3] = {{1.0, 0.0, -py}, {0.0, 1.0, px}};
      const double rowsFirst[2][3] = {{-1.0, 0.0, py1}, {0.0, -1.0, -px1}};
      for (int k = 0; k < 2; ++k) {
        AddOuter(diagonal[static_cast<size_t>(other)], rowsOther[k], rowsOther[k]);
        AddOuter(diagonal[static_cast<size_t>(first)], rowsFirst[k], rowsFirst[k]);
        if (other < first)
          AddOuter(coupled(other, first), rowsOther[k], rowsFirst[k]);
        else
          AddOuter(coupled(first, other), rowsFirst[k], rowsOther[k]);
      }
    }
  }
  std::vector<double> scale(static_cast<size_t>(P));
  for (int32_t k = 0; k < P; ++k) {
    double value[3], v[3][3];
    SymmetricEigen3(diagonal[static_cast<size_t>(k)], value, v);
    if (!std::isfinite(value[0]) || !std::isfinite(value[2])) return false;  // not ours to judge
    scale[static_cast<size_t>(k)] = value[2];
  }

  // Block elimination, the piece with the fewest uneliminated neighbours first.
  struct Step {
    int32_t piece;
    Block inverse;                                 // of its pivot block
    std::vector<std::pair<int32_t, Block>> links;  // (neighbour q, block (piece, q)) when eliminated
  };
  std::vector<Step> steps;
  std::set<std::pair<size_t, int32_t>> queue;
  for (int32_t k = 0; k < P; ++k) queue.insert({neighbours[static_cast<size_t>(k)].size(), k});
  int32_t freePiece = -1;
  Motion freeMotion{};
  while (!queue.empty()) {
    const int32_t p = queue.begin()->second;
    queue.erase(queue.begin());
    double value[3], v[3][3];
    SymmetricEigen3(diagonal[static_cast<size_t>(p)], value, v);
    if (!(value[0] > kHeldRatio * scale[static_cast<size_t>(p)] && value[2] > 0.0)) {
      freePiece = p;
      freeMotion = {v[0][0], v[1][0], v[2][0]};
      break;
    }
    Step step{p, Block{}, {}};
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j)
        for (size_t k = 0; k < 3; ++k) step.inverse[3 * i + j] += v[i][k] * v[j][k] / value[k];
    const std::vector<int32_t> near(neighbours[static_cast<size_t>(p)].begin(),
                                    neighbours[static_cast<size_t>(p)].end());
    std::vector<Block> reach;  // S_p^-1 B(p, q) for each neighbour q
    for (int32_t q : near) {
      step.links.emplace_back(q, between(p, q));
      reach.push_back(Product(step.inverse, step.links.back().second));
    }
    for (int32_t q : near) {
      queue.erase({neighbours[static_cast<size_t>(q)].size(), q});
      neighbours[static_cast<size_t>(q)].erase(p);
    }
    for (size_t a = 0; a < near.size(); ++a) {
      for (size_t b = a; b < near.size(); ++b) {
        const int32_t q = near[a], r = near[b];
        const Block update = Product(step.links[a].second, reach[b], true);  // B(q, p) S_p^-1 B(p, r)
        Block& target = q == r ? diagonal[static_cast<size_t>(q)] : coupled(q, r);
        const Block oriented = q <= r ? update : Transposed(update);
        for (size_t k = 0; k < 9; ++k) target[k] -= oriented[k];
      }
    }
    for (int32_t q : near) queue.insert({neighbours[static_cast<size_t>(q)].size(), q});
    for (int32_t q : near) coupling.erase({std::min(p, q), std::max(p, q)});
    neighbours[static_cast<size_t>(p)].clear();
    steps.push_back(std::move(step));
  }
  if (freePiece < 0) return false;

  // The free motion: the null vector of the pivot block, carried back through
  // the pieces eliminated before it (those after it stand still).
  std::vector<Motion> x(static_cast<size_t>(P), Motion{});
  x[static_cast<size_t>(freePiece)] = freeMotion;
  for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
    Motion sum{};
    for (const auto& [q, b] : s->links)
      for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) sum[i] += b[3 * i + j] * x[static_cast<size_t>(q)][j];
    Motion& m = x[static_cast<size_t>(s->piece)];
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j) m[i] -= s->inverse[3 * i + j] * sum[j];
  }

  result.found = true;
  result.partNodes = static_cast<int32_t>(part.nodes.size());
  result.pieces = P;
  double largest = -1.0;
  for (int32_t node : part.nodes) {
    const auto i = static_cast<size_t>(node);
    if (pieces.firstOfNode[i] >= pieces.firstOfNode[i + 1]) continue;
    const int32_t k = local[static_cast<size_t>(pieces.ofNode[static_cast<size_t>(pieces.firstOfNode[i])])];
    double motion[3];
    NodeMotion(structure, d, node, frames[static_cast<size_t>(k)], x[static_cast<size_t>(k)], parts.x[i], parts.y[i],
               R, motion);
    for (int32_t c = 0; c < d; ++c) {
      if (std::fabs(motion[c]) > largest * (1.0 + 1e-9)) {
        largest = std::fabs(motion[c]);
        result.node = node;
        result.dof = c;
      }
    }
  }
  if (largest < 0.0) {  // no node of the part lies in a piece
    result = coreFreeMotion{};
    return false;
  }
  // Of the pieces at that node, the one that moves most is described.
  const auto i = static_cast<size_t>(result.node);
  int32_t shown = -1;
  double most = -1.0;
  for (int32_t j = pieces.firstOfNode[i]; j < pieces.firstOfNode[i + 1]; ++j) {
    const int32_t k = local[static_cast<size_t>(pieces.ofNode[static_cast<size_t>(j)])];
    const Motion& m = x[static_cast<size_t>(k)];
    const double size = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    if (size > most * (1.0 + 1e-9)) {
      most = size;
      shown = k;
    }
  }
  if (shown < 0) {
    result = coreFreeMotion{};
    return false;
  }
  result.pieceNodes =
      static_cast<int32_t>(pieces.nodes[static_cast<size_t>(list[static_cast<size_t>(shown)])].size());
  result.motion = Describe(d, frames[static_cast<size_t>(shown)], x[static_cast<size_t>(shown)]);
  return true;
}

}  // namespace

coreFreeMotion FindFreeRigidMotion(coreSkylineOwner& structure, coreElementOwner& geometry) {
  coreFreeMotion result;
  const int32_t d = structure.GetDofsPerNode();
  const int32_t n = structure.GetNodeCount();
  if ((d != 2 && d != 3) || n <= 0) return result;
  const coreStructureParts parts = FindStructureParts(structure, geometry);

  // Pieces of each part (membranes only; a plate part is one piece).
  Pieces pieces;
  std::vector<std::vector<int32_t>> piecesOfPart(parts.parts.size());
  if (d == 2) {
    pieces = SplitIntoPieces(structure, n);
    if (pieces.hinged)
      for (int32_t k = 0; k < pieces.count; ++k) {
        const auto node = static_cast<size_t>(pieces.firstNode[static_cast<size_t>(k)]);
        const int32_t part = node < parts.partOfNode.size() ? parts.partOfNode[node] : -1;
        if (part >= 0 && static_cast<size_t>(part) < piecesOfPart.size())
          piecesOfPart[static_cast<size_t>(part)].push_back(k);
      }
  }
  std::vector<int32_t> local(static_cast<size_t>(pieces.count), -1);
  for (size_t p = 0; p < parts.parts.size(); ++p) {
    const bool found = piecesOfPart[p].size() > 1
                           ? FindAmongPieces(structure, parts, parts.parts[p], pieces, piecesOfPart[p], local, result)
                           : FindInOnePiece(structure, d, parts, parts.parts[p], result);
    if (found) return result;
  }
  return result;
}
