// The three-sided Coons patches of a MeshCoons run: the side records, the
// three-sided blend and the two generators (variant 0: a grid closing at the
// third corner; variants 1 and 2: rows shrinking by one node a row).

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "mesh/engines/CoonsPatch.h"

namespace {

// V2's y, the reference triangle's height, is kSqrt3 / 2; the weights below divide by kSqrt3 to
// turn y into b2.
constexpr double kSqrt3 = 1.7320508075688772;

// Reference position of the point at fraction t of side 1 (from V1 to V2)
// and of side 2 measured from V0.
Point2D OnSide1(double t) { return Point2D(1.0 - t / 2.0, t * kSqrt3 / 2.0); }
// OnSide1 runs from V1 at t = 0 to V2 at t = 1, and OnSide2 runs from V0 to V2; t = 0.5 gives
// (0.75, 0.433) and (0.25, 0.433).
Point2D OnSide2(double t) { return Point2D(t / 2.0, t * kSqrt3 / 2.0); }

double Cross(const Point2D& a, const Point2D& b) { return a.x * b.y - a.y * b.x; }

// The crossing of the line p + s (q - p) with the line r + t (u - r); the
// point of the second line at fallback when the two are (nearly) parallel.
Point2D Crossing(const Point2D& p, const Point2D& q, const Point2D& r, const Point2D& u, double fallback) {
  const Point2D d1(q.x - p.x, q.y - p.y);
  const Point2D d2(u.x - r.x, u.y - r.y);
  const double det = Cross(d1, d2);
  // For TriangleRowPoint the fallback is p / (n - g - 1), the position's even share of its row, so
  // parallel lines still give a point on the row.
  if (std::fabs(det) < 1e-14) return Point2D(r.x + fallback * d2.x, r.y + fallback * d2.y);
  // Crossing both sides of p + s d1 = r + t d2 with d2 removes t, leaving s = ((r - p) x d2) / (d1
  // x d2).
  const double s = Cross(Point2D(r.x - p.x, r.y - p.y), d2) / det;
  return Point2D(p.x + s * d1.x, p.y + s * d1.y);
}

}  // namespace

void KeepCornerNodes(std::int32_t* nodes, int n) {
  // Copying upwards in place works because each read index 2k has not yet been overwritten. With n
  // = 3, {a, m, b, m', c} becomes {a, b, c, 0}; n = 4 writes no terminator.
  for (int k = 1; k < n; ++k) nodes[k] = nodes[2 * k];
  if (n == 3) nodes[3] = 0;
}

// ---- Records and the blend ----------------------------------------------------------

void CoonsRun::BuildSideRecords() {
  // Each side gets one record per node, corners included. A far corner's weight equals the node's
  // length fraction: a side-0 node at 30% of T0 has w1 = 0.3 and w0 = 0.7.
  const std::int32_t m0 = count_[0], m1 = count_[1];
  auto put = [&](CoonsSideRecord& r, std::int32_t node, double w1, double w2, double w0) {
    const Point3D p = Position(node);
    r = CoonsSideRecord{p.x, p.y, p.z, w1, w2, w0};
  };
  CoonsSideRecord* s0 = w_.records[0];
  put(s0[0], cornerNode_[0], 0, 0, 1);
  for (std::int32_t i = 1; i <= m0 - 2; ++i) {
    // Fraction(0, i - 1) is the length to node i over T0, because L_s[m] ends at node m + 1.
    const double t = Fraction(0, i - 1);
    put(s0[i], w_.sides[0][i], t, 0, 1 - t);
  }
  put(s0[m0 - 1], cornerNode_[1], 1, 0, 0);

  CoonsSideRecord* s1 = w_.records[1];
  put(s1[0], cornerNode_[1], 1, 0, 0);
  for (std::int32_t i = 1; i <= m1 - 2; ++i) {
    const double t = Fraction(1, i - 1);
    put(s1[i], w_.sides[1][i], 1 - t, t, 0);
  }
  put(s1[m1 - 1], cornerNode_[2], 0, 1, 0);

  // Side 2 ordered from V0 to V2.
  CoonsSideRecord* s2 = w_.records[2];
  put(s2[0], cornerNode_[0], 0, 0, 1);
  for (std::int32_t i = 1; i <= m1 - 2; ++i) {
    // Side 2 runs from C2 to C0 and keeps lengths remaining to C0, so record i takes its node m1 -
    // 1 - i and that node's distance from C0. m1 serves as side 2's count because every variant
    // needs counts[1] = counts[2].
    const double t = Fraction(2, m1 - i - 2);
    put(s2[i], w_.sides[2][m1 - 1 - i], 0, t, 1 - t);
  }
  put(s2[m1 - 1], cornerNode_[2], 0, 1, 0);
}

// Finds the first interior record whose key reaches t and interpolates from the record before it,
// falling back to the last segment. Keys 0, 0.25, 1 with t = 0.5 give i = 2 and f = 1/3; a t
// outside 0..1 extrapolates along an end segment.
Point3D CoonsRun::InterpolateSide(int side, double t) const {
  const CoonsSideRecord* r = w_.records[side];
  const std::int32_t m = side == 0 ? count_[0] : count_[1];
  auto key = [&](std::int32_t i) { return side == 0 ? r[i].w1 : r[i].w2; };
  std::int32_t i = 1;
  while (i <= m - 2 && key(i) < t) ++i;
  if (i > m - 2) i = m - 1;
  const double span = key(i) - key(i - 1);
  // Records with equal keys give a zero span, and the earlier record is then taken as is.
  const double f = span != 0.0 ? (t - key(i - 1)) / span : 0.0;
  return Point3D(r[i - 1].x + f * (r[i].x - r[i - 1].x), r[i - 1].y + f * (r[i].y - r[i - 1].y),
                 r[i - 1].z + f * (r[i].z - r[i - 1].z));
}

// On side 0 (y = 0), b2 = 0, b1 = x and b0 = 1 - x. S2(0) and S1(0) are the corner records of C0
// and C1, whose terms cancel -b0 C0 - b1 C1, leaving P = S0(x). At V2, b2 = 1 and the other
// weights are 0.
Point3D CoonsRun::TriangularCoonsBlend(double x, double y) const {
  const double b2 = 2.0 * y / kSqrt3;
  const double b1 = (x * kSqrt3 - y) / kSqrt3;
  const double b0 = 1.0 - b1 - b2;
  return b0 * (InterpolateSide(0, b1) + InterpolateSide(2, b2)) +
         b1 * (InterpolateSide(0, 1.0 - b0) + InterpolateSide(1, b2)) +
         b2 * (InterpolateSide(1, 1.0 - b1) + InterpolateSide(2, 1.0 - b0)) - b0 * corner_[0] - b1 * corner_[1] -
         b2 * corner_[2];
}

// ---- Variant 0: the grid closing at the third corner --------------------------------

Point2D CoonsRun::CoonsTriangleGridPoint(std::int32_t r, std::int32_t k) const {
  const std::int32_t n1 = count_[1];
  // s is the length fraction of side-0 node k. p1 and p2 are row r's end nodes placed by their
  // length fractions on reference sides 1 and 2; side 2's fraction is read at its node n1 - 1 - r.
  const double s = Fraction(0, k - 1);
  const Point2D p1 = OnSide1(Fraction(1, r - 1));
  const Point2D p2 = OnSide2(Fraction(2, n1 - r - 2));
  // The row line y = m x + c through the side points.
  const double dx = p1.x - p2.x;
  const double m = std::fabs(dx) > 1e-12 ? (p1.y - p2.y) / dx : 0.0;
  const double c = p2.y - m * p2.x;
  if (std::fabs(s - 0.5) > 0.001) {
    // The column line from (s, 0) to V2: y = w (x - s).
    const double w = (kSqrt3 / 2.0) / (0.5 - s);
    // When the row and column lines are parallel, the column's foot on side 0 is taken.
    if (std::fabs(w - m) < 1e-12) return Point2D(s, 0.0);
    const double x = (c + w * s) / (w - m);
    return Point2D(x, w * x - w * s);
  }
  // A column starting within 0.001 of 1/2 is taken as the vertical x = 1/2, so no near-infinite
  // slope is formed.
  return Point2D(0.5, 0.5 * m + c);
}

// Odd rows of the quadratic grid are read only at even columns, where they hold the mid-side nodes
// of the vertical cell edges; interior ones are made here, inside (flag 0).
std::int32_t CoonsRun::GridMidRowNode(std::int32_t r, std::int32_t k) {
  const std::int32_t n0 = count_[0], n1 = count_[1];
  if (k == 0) return w_.sides[2][n1 - 1 - r];
  if (k == n0 - 1) return w_.sides[1][r];
  const Point2D q = CoonsTriangleGridPoint(r, k);
  return NewNode(TriangularCoonsBlend(q.x, q.y), 0);
}

void CoonsRun::CoonsTriangleGridRow(std::int32_t r, std::int32_t* row) {
  const std::int32_t n0 = count_[0], n1 = count_[1];
  // Side 2 runs from C2 towards C0, so its node n1 - 1 - r lies r steps from C0, on row r.
  row[0] = w_.sides[2][n1 - 1 - r];
  row[n0 - 1] = w_.sides[1][r];
  for (std::int32_t k = 1; k <= n0 - 2; ++k) {
    const Point2D q = CoonsTriangleGridPoint(r, k);
    row[k] = NewNode(TriangularCoonsBlend(q.x, q.y), 0);
  }
}

void CoonsRun::MeshCoonsTriangleGrid() {
  const std::int32_t n0 = count_[0], n1 = count_[1];
  const std::int32_t c2 = cornerNode_[2];
  std::int32_t* prev = w_.previousLine;
  std::int32_t* cur = w_.currentLine;
  // Row 0 is side 0 followed by C1, the node that side 0's list leaves out.
  for (std::int32_t k = 0; k < n0; ++k) prev[k] = k < n0 - 1 ? w_.sides[0][k] : cornerNode_[1];

  if (!quadratic_) {
    for (std::int32_t r = 1; r <= n1 - 2; ++r) {
      CoonsTriangleGridRow(r, cur);
      // Quads run up-left, down-left, down-right, up-right, which is counter-clockwise with the
      // row below as prev; the pointer swap then reuses the two arrays alternately.
      for (std::int32_t k = 1; k < n0; ++k) AddElement({cur[k - 1], prev[k - 1], prev[k], cur[k]}, 4, true);
      std::swap(prev, cur);
    }
    // The last built row, N1 - 2, closes as a fan of N0 - 1 triangles at C2.
    for (std::int32_t k = 1; k < n0; ++k) AddElement({c2, prev[k - 1], prev[k]}, 3, true);
    return;
  }

  // Even rows are corner rows. left carries the shared mid-side node into the next cell, so each
  // is made once.
  for (std::int32_t r = 2; r < n1 - 1; r += 2) {
    CoonsTriangleGridRow(r, cur);
    std::int32_t left = GridMidRowNode(r - 1, 0);
    for (std::int32_t k = 2; k < n0; k += 2) {
      const std::int32_t right = GridMidRowNode(r - 1, k);
      AddElement({cur[k - 2], left, prev[k - 2], prev[k - 1], prev[k], right, cur[k], cur[k - 1]}, 2, true);
      left = right;
    }
    std::swap(prev, cur);
  }
  std::int32_t left = GridMidRowNode(n1 - 2, 0);
  for (std::int32_t k = 2; k < n0; k += 2) {
    const std::int32_t right = GridMidRowNode(n1 - 2, k);
    // With N1 odd the last corner row is N1 - 3; row N1 - 2 supplies the mid-side nodes between it
    // and C2.
    AddElement({c2, left, prev[k - 2], prev[k - 1], prev[k], right}, 1, true);
    left = right;
  }
}

// ---- Variants 1 and 2: rows shrinking towards the third corner ------------------------

Point2D CoonsRun::TriangleRowPoint(std::int32_t p, std::int32_t g) const {
  const std::int32_t n = count_[0];
  const Point2D bottom(Fraction(0, p - 1), 0.0);
  // Side 1's node n - 1 - p lies p steps before C2, as side 0's node p lies p steps after C0.
  const Point2D top = OnSide1(Fraction(1, n - p - 2));
  const Point2D left = OnSide2(Fraction(2, n - g - 2));
  const Point2D right = OnSide1(Fraction(1, g - 1));
  return Crossing(bottom, top, left, right, static_cast<double>(p) / (n - g - 1));
}

std::int16_t CoonsRun::MeshCoonsTriangleRows(std::int16_t variant) {
  const std::int32_t n = count_[0];
  const std::int32_t* s0 = w_.sides[0];
  const std::int32_t* s1 = w_.sides[1];
  const std::int32_t* s2 = w_.sides[2];
  const std::int32_t c2 = cornerNode_[2];

  // With n = 2 the patch is the corner triangle alone. KeepCornerNodes reduces the list with its
  // zero mid-side slots to C0, C1, C2.
  if (!quadratic_ && n == 2) {
    std::int32_t nodes[7] = {cornerNode_[0], 0, cornerNode_[1], 0, c2, 0, 0};
    KeepCornerNodes(nodes, 3);
    AddElement({nodes[0], nodes[1], nodes[2]}, 3, false);
    return 0;
  }
  if (quadratic_ && n == 3) {
    AddElement({s0[0], s0[1], s1[0], s1[1], s2[0], s2[1]}, 1, false);
    return 0;
  }

  // Temporary rows: reference points of the current and the middle row, node
  // numbers of the previous, current and middle row.
  void* blocks[5] = {};
  const std::size_t sizes[5] = {sizeof(Point2D), sizeof(Point2D), sizeof(std::int32_t), sizeof(std::int32_t),
                                sizeof(std::int32_t)};
  // On any failure every block is freed; blocks starts all null, and free ignores null.
  for (int b = 0; b < 5; ++b) {
    blocks[b] = std::calloc(static_cast<std::size_t>(n), sizes[b]);
    if (blocks[b] == nullptr) {
      for (void* q : blocks) std::free(q);
      return CodeValue(CoonsCode::kNoTemporary);
    }
  }
  Point2D* curRef = static_cast<Point2D*>(blocks[0]);
  Point2D* midRef = static_cast<Point2D*>(blocks[1]);
  std::int32_t* prev = static_cast<std::int32_t*>(blocks[2]);
  std::int32_t* cur = static_cast<std::int32_t*>(blocks[3]);
  std::int32_t* mid = static_cast<std::int32_t*>(blocks[4]);

  // Row g holds n - g nodes, one fewer than the row below it.
  for (std::int32_t p = 0; p < n; ++p) prev[p] = p < n - 1 ? s0[p] : cornerNode_[1];

  // Row g: position 0 on side 2, the last on side 1, interior blended points.
  auto buildRow = [&](std::int32_t g, std::int32_t* row, Point2D* ref, bool odd) {
    const std::int32_t last = n - g - 1;
    row[0] = s2[n - 1 - g];
    row[last] = s1[g];
    for (std::int32_t p = 1; p < last; ++p) {
      row[p] = 0;
      // With odd false, odd positions stay 0 and get no node, so variant 2's quadratic middle row
      // has only mid-side nodes.
      if (p % 2 == 1 && !odd) continue;
      ref[p] = TriangleRowPoint(p, g);
      row[p] = NewNode(TriangularCoonsBlend(ref[p].x, ref[p].y), 1);
    }
  };

  if (!quadratic_) {
    for (std::int32_t g = 1; g <= n - 2; ++g) {
      buildRow(g, cur, curRef, true);
      const std::int32_t last = n - g - 1;
      for (std::int32_t p = 1; p <= last; ++p) {
        // The row below has one node more, so its last cell closes with a triangle.
        if (p == last) AddElement({prev[p], prev[p + 1], cur[p]}, 3, false);
        if (variant == 2) {
          // Variant 2 takes each cell as one quadrilateral; variant 1 cuts it along prev[p] to
          // cur[p - 1].
          AddElement({prev[p], cur[p], cur[p - 1], prev[p - 1]}, 4, false);
        } else {
          AddElement({prev[p], cur[p], cur[p - 1]}, 3, false);
          AddElement({prev[p - 1], prev[p], cur[p - 1]}, 3, false);
        }
      }
      // Row n - 2 has two nodes, and the triangle on them and C2 closes the patch.
      if (g == n - 2) AddElement({cur[last - 1], cur[last], c2}, 3, false);
      std::swap(prev, cur);
    }
  } else {
    for (std::int32_t g = 2; g <= n - 3; g += 2) {
      // The middle row g - 1 holds the mid-side nodes (even positions) and,
      // for triangles, the cell centres (odd positions).
      buildRow(g - 1, mid, midRef, variant == 1);
      buildRow(g, cur, curRef, true);
      const std::int32_t last = n - g - 1;
      for (std::int32_t p = 2; p <= last; p += 2) {
        if (p == last) AddElement({prev[p], prev[p + 1], prev[p + 2], mid[p + 1], cur[p], mid[p]}, 1, false);
        if (variant == 2) {
          AddElement({prev[p], mid[p], cur[p], cur[p - 1], cur[p - 2], mid[p - 2], prev[p - 2], prev[p - 1]}, 2,
                     false);
        } else {
          // The two 6-node triangles of a 2 x 2 cell share the cell centre e as the mid-side node
          // of their common diagonal.
          const std::int32_t e = mid[p - 1];
          AddElement({prev[p], mid[p], cur[p], cur[p - 1], cur[p - 2], e}, 1, false);
          AddElement({prev[p - 2], prev[p - 1], prev[p], e, cur[p - 2], mid[p - 2]}, 1, false);
        }
      }
      // Row n - 2 is never built; its mid-side nodes are side 1's node n - 2 and side 2's node 1.
      if (g == n - 3) AddElement({cur[last - 2], cur[last - 1], cur[last], s1[g + 1], c2, s2[1]}, 1, false);
      std::swap(prev, cur);
    }
  }
  for (void* q : blocks) std::free(q);
  return 0;
}
