/*
 * Provides small numeric helpers. They cover elementwise and matrix arithmetic on row-major double
 * arrays, determinants and a 3x3 inverse, quadratic and cubic root solvers, a tridiagonal solve, a
 * Newton driver and a least-squares plane fit. Also here are 2D tensor rotation, plane and
 * triangle tests on Point3D, and a per-thread rotation matrix. The rotation functions share
 * GeometryThread().rotation, a 4x4 array whose 3x3 block at indices 1..3 is the rotation, plus a
 * saved copy. GlobalRotationFromAngles resets, turns about x, y, then z, and saves, so a later
 * GlobalRotationSaveRestore(1) returns to that orientation.
 */
#include "geometry/ScalarHelpers.h"

#include <cmath>

#include "geometry/GeometryState.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPiOver3 = 1.0471975511965976;

Point3D Cross(const Point3D& a, const Point3D& b) { return a.Cross(b); }

// The three orientation triple products of PointInTriangle3D, zeroed below 1e-5,
// and the decision: any non-zero gives 1 when all agree in sign.
int16_t DecideTriangleSides(const Point3D& p, const Point3D& q, const Point3D& r, const Point3D& s,
                            bool* allZero) {
  // p is the tested point; each product is the signed volume that a pair of vertices forms with p,
  // measured from the origin. Agreement in sign across all three means p is on the same side of
  // every edge.
  double t[3] = {q.Dot(Cross(r, p)), r.Dot(Cross(s, p)), s.Dot(Cross(q, p))};
  bool anyNonZero = false;
  for (double& v : t) {
    if (std::fabs(v) <= 1e-5) v = 0.0;
    if (v != 0.0) anyNonZero = true;
  }
  *allZero = !anyNonZero;
  // When all three vanish, this returns 1 but also reports allZero, so PointInTriangle3D retries
  // in a coordinate plane.
  if (!anyNonZero) return 1;
  const bool allNonNeg = t[0] >= 0.0 && t[1] >= 0.0 && t[2] >= 0.0;
  const bool allNonPos = t[0] <= 0.0 && t[1] <= 0.0 && t[2] <= 0.0;
  return (allNonNeg || allNonPos) ? 1 : 0;
}

}  // namespace

// Zero counts as positive, and NaN gives -1 because the comparison is false.
int16_t SignOf(double x) { return x >= 0.0 ? 1 : -1; }

void SinCosOfAngles(const double* angles, double* sines, double* cosines, int16_t n) {
  for (int i = 0; i < n; ++i) {
    // An exact zero angle gives an exact 0 and 1 without calling sin and cos.
    if (angles[i] == 0.0) {
      sines[i] = 0.0;
      cosines[i] = 1.0;
    } else {
      sines[i] = std::sin(angles[i]);
      cosines[i] = std::cos(angles[i]);
    }
  }
}

double CubeRoot(double x) {
  // pow of a negative base with a fractional exponent is NaN, so the root is taken of |x| and the
  // sign restored: CubeRoot(-8) = -2.
  const double r = std::pow(std::fabs(x), 1.0 / 3.0);
  return x < 0.0 ? -r : r;
}

// Integral over a length L of the product of two linear functions, one running from a to b and the
// other from c to d. With a=b=c=d=1 and L=6 this gives (3+3)*6/6 = 6.
double IntegrateLinearProduct(double a, double b, double c, double d, double L) {
  return (a * (2.0 * c + d) + b * (2.0 * d + c)) * L / 6.0;
}

// min and max must be initialised by the caller; the two tests are independent, so starting from
// +inf and -inf the first x sets both.
void UpdateMinMax(double x, double& min, double& max) {
  if (x < min) min = x;
  if (x > max) max = x;
}

// flags[i] is 0 where bit i of the mask is set, else 1. Example: mask 5, n 4 gives {0,1,0,1}. A
// negative mask sign-extends, so bits 16..31 also count as set. Indices 32 and above are always 1.
void ExpandClearBits(int16_t mask, int16_t n, int16_t* flags) {
  const int32_t wide = mask;  // sign-extended
  for (int i = 0; i < n; ++i) flags[i] = (i < 32 && ((static_cast<uint32_t>(wide) >> i) & 1u)) ? 0 : 1;
}

// Adds onto sums rather than overwriting, so sums must be initialised.
void AccumulateSquares(int16_t n, const double* a, double* sums) {
  for (int i = 0; i < n; ++i) sums[i] += a[i] * a[i];
}

// The int and size_t overloads differ only in argument order; out may alias a or b since each
// element is read before being written.
void ArrayAdd(const double* a, const double* b, double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] + b[i];
}
void ArrayAdd(size_t n, const double* a, const double* b, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = a[i] + b[i];
}
void ArraySubtract(const double* a, const double* b, double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] - b[i];
}
void ArraySubtract(size_t n, const double* a, const double* b, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = a[i] - b[i];
}
void ArrayScale(const double* a, double* out, double s, int n) {
  for (int i = 0; i < n; ++i) out[i] = s * a[i];
}
void ArrayScale(size_t n, const double* a, double s, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = s * a[i];
}
double ArrayDot(const double* a, const double* b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

// Returns p^T Q r for a row-major n x n Q; work must hold n doubles and receives Q r.
double BilinearForm(const double* p, const double* Q, const double* r, int16_t n, double* work) {
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += Q[i * n + j] * r[j];
    work[i] = sum;
  }
  return ArrayDot(p, work, n);
}

double Dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The temporaries let out alias a or b.
void Cross3(const double* a, const double* b, double* out) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// Returns 1 when the cross product is zero (parallel or zero inputs); out is then all zeros.
int16_t UnitCross3(const double* a, const double* b, double* out) {
  double c[3];
  Cross3(a, b, c);
  return Normalize3(c, out) == 0.0 ? 1 : 0;
}

// Returns the input length; a zero vector (or a NaN one, since the test fails) gives zeros and 0.
double Normalize3(const double* a, double* out) {
  const double sq = Dot3(a, a);
  if (sq > 0.0) {
    const double len = std::sqrt(sq);
    out[0] = a[0] / len;
    out[1] = a[1] / len;
    out[2] = a[2] / len;
    return len;
  }
  out[0] = out[1] = out[2] = 0.0;
  return 0.0;
}

// Subtracts the component along n, which is taken as unit length; otherwise the removed part is
// scaled by |n| squared.
void RemoveAlong3(const double* v, const double* n, double* out) {
  const double d = Dot3(v, n);
  out[0] = v[0] - d * n[0];
  out[1] = v[1] - d * n[1];
  out[2] = v[2] - d * n[2];
}

double TripleProduct3D(const Point3D& a, const Point3D& b, const Point3D& c) {
  return a.Dot(b.Cross(c));
}

double Det3Rows(double a1, double a2, double a3, double b1, double b2, double b3, double c1,
                double c2, double c3) {
  return a1 * (b2 * c3 - b3 * c2) - a2 * (b1 * c3 - b3 * c1) + a3 * (b1 * c2 - b2 * c1);
}

// The helper axis e starts as x, switches to y when |nx| > |nz|, and to z when |ny| dominates
// both, so e is never the axis n leans on most. Rows of out: row1 = unit(n x e), row0 = row1 x n,
// row2 = n. Example: n = (0,0,1) keeps e = x, giving row1 = (0,1,0) and row0 = (1,0,0).
void OrthonormalBasisFromNormal(const double* n, double* out) {
  double e[3] = {1.0, 0.0, 0.0};
  if (std::fabs(n[0]) > std::fabs(n[2])) {
    e[0] = 0.0;
    e[1] = 1.0;
  }
  if (std::fabs(n[1]) > std::fmax(std::fabs(n[0]), std::fabs(n[2]))) {
    e[0] = 0.0;
    e[1] = 0.0;
    e[2] = 1.0;
  }
  double row1[3];
  UnitCross3(n, e, row1);
  double row0[3];
  Cross3(row1, n, row0);
  for (int k = 0; k < 3; ++k) {
    out[k] = row0[k];
    out[3 + k] = row1[k];
    out[6 + k] = n[k];
  }
}

// m is a row-major 2x2.
double Det2x2(const double* m) { return m[0] * m[3] - m[1] * m[2]; }

// det = r2 . (r0 x r1) is the determinant of the row-major m. out is written only when det is
// positive; otherwise out keeps its previous contents while det is still returned.
double Inverse3x3(const double* m, double* out) {
  const double* r0 = m;
  const double* r1 = m + 3;
  const double* r2 = m + 6;
  double c01[3];
  Cross3(r0, r1, c01);
  const double det = Dot3(r2, c01);
  if (det > 0.0) {
    // Inverse = adjugate / det; the columns of the inverse are the cross
    // products of the rows.
    double c12[3], c20[3];
    Cross3(r1, r2, c12);
    Cross3(r2, r0, c20);
    for (int i = 0; i < 3; ++i) {
      out[i * 3 + 0] = c12[i] / det;
      out[i * 3 + 1] = c20[i] / det;
      out[i * 3 + 2] = c01[i] / det;
    }
  }
  return det;
}

double Det4x4(const double* m) {
  // Expansion along column 0; each minor is the triple product of the three
  // remaining rows' columns 1..3.
  auto minor = [m](int skip) {
    Point3D rows[3];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
      if (i == skip) continue;
      rows[k++] = Point3D(m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]);
    }
    return TripleProduct3D(rows[0], rows[1], rows[2]);
  };
  return m[0] * minor(0) - m[4] * minor(1) + m[8] * minor(2) - m[12] * minor(3);
}

// Builds a 4x4 whose first row is all ones and whose other rows are a, b and c, each followed by
// 1.
double Det4x4OfThreePoints(const double* a, const double* b, const double* c) {
  const double m[16] = {1.0,  1.0,  1.0,  1.0, a[0], a[1], a[2], 1.0,
                        b[0], b[1], b[2], 1.0, c[0], c[1], c[2], 1.0};
  return Det4x4(m);
}

// src is rows x cols and dst becomes cols x rows, both row-major; dst must not overlap src.
void Transpose(const double* src, double* dst, int16_t rows, int16_t cols) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) dst[j * rows + i] = src[i * cols + j];
}

// C (m x p) = A (m x n) times B (n x p), row-major; C must not overlap A or B.
void MatMul(size_t m, size_t n, size_t p, const double* A, const double* B, double* C) {
  for (size_t i = 0; i < m; ++i)
    for (size_t k = 0; k < p; ++k) {
      double sum = 0.0;
      for (size_t j = 0; j < n; ++j) sum += A[i * n + j] * B[j * p + k];
      C[i * p + k] = sum;
    }
}

// mode 1 computes A times B transposed; any other mode computes A times B.
void SquareMatMul(int16_t n, int mode, const double* A, const double* B, double* C) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      double sum = 0.0;
      for (int j = 0; j < n; ++j) sum += A[i * n + j] * (mode == 1 ? B[k * n + j] : B[j * n + k]);
      C[i * n + k] = sum;
    }
}

// y = A x; y must not overlap x, since x is read in full for every row.
void MatVec(size_t n, const double* A, const double* x, double* y) {
  for (size_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (size_t j = 0; j < n; ++j) sum += A[i * n + j] * x[j];
    y[i] = sum;
  }
}

// y = A^T x, reading A by columns.
void MatTVec(size_t n, const double* A, const double* x, double* y) {
  for (size_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (size_t j = 0; j < n; ++j) sum += A[j * n + i] * x[j];
    y[i] = sum;
  }
}

// Copies the lower triangle onto the upper one.
void SymmetrizeFromLower(double* A, int16_t n) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) A[i * n + j] = A[j * n + i];
}

// With a near zero the equation is taken as linear and only roots.x is set. Otherwise x gets
// (-b+s)/2a and y gets (-b-s)/2a, with D = 0 giving two equal roots. Example: 1, -3, 2 gives 2 and
// 1.
int16_t SolveQuadratic(double a, double b, double c, Point3D& roots) {
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) < 1e-12) return 0;
    roots.x = -c / b;
    return 1;
  }
  const double D = b * b - 4.0 * a * c;
  if (D < 0.0) return 0;
  const double s = std::sqrt(D);
  roots.x = (s - b) * (0.5 / a);
  roots.y = (-b - s) * (0.5 / a);
  return 2;
}

// Substituting x = t - h turns the cubic into t^3 + 3p t + 2q = 0, with discriminant D = p^3 +
// q^2. Example: 1, -6, 11, -6 gives h = -2, p = -1/3, q = 0, so the trigonometric branch yields
// roots 1, 3, 2 in x, y, z.
int16_t SolveCubic(double a, double b, double c, double d, Point3D& roots) {
  if (std::fabs(a) < 1e-12) return SolveQuadratic(b, c, d, roots);
  const double h = b / (3.0 * a);
  const double p = c / (3.0 * a) - h * h;
  const double q = h * h * h - 0.5 * (h * c - d) / a;
  const double D = p * p * p + q * q;
  // One real root, found by Cardano's formula; fmax clamps a slightly negative D from rounding.
  if (p >= 0.0 || D > 1e-12) {
    const double s = std::sqrt(std::fmax(D, 0.0));
    roots.x = CubeRoot(s - q) + CubeRoot(-s - q) - h;
    return 1;
  }
  double g = std::sqrt(std::fabs(p));
  if (q < 0.0) g = -g;
  // fmin keeps rounding from pushing the acos argument above 1.
  const double phi = std::acos(std::fmin(q / (g * g * g), 1.0));
  roots.x = -2.0 * g * std::cos(phi / 3.0) - h;
  roots.y = 2.0 * g * std::cos(kPiOver3 - phi / 3.0) - h;
  roots.z = 2.0 * g * std::cos(kPiOver3 + phi / 3.0) - h;
  return 3;
}

// Solves t^3 + 3a t + 2b = 0, with discriminant b^2 + a^3. With b near zero the roots are 0 and
// plus or minus sqrt(-3a) when a < 0. A near-zero discriminant gives the double-root pair 2g and
// -g with g = cbrt(-b).
int16_t SolveDepressedCubic(double a, double b, Point3D& roots) {
  if (std::fabs(b) < 1e-8) {
    roots.x = 0.0;
    if (a < 0.0) {
      roots.y = std::sqrt(-3.0 * a);
      roots.z = -roots.y;
      return 3;
    }
    return 1;
  }
  const double D = b * b + a * a * a;
  if (D > 1e-8) {
    const double s = std::sqrt(D);
    roots.x = CubeRoot(s - b) + CubeRoot(-b - s);
    return 1;
  }
  if (std::fabs(D) < 1e-8) {
    if (std::fabs(a) < 1e-8 && std::fabs(b) < 1e-8) {
      roots.x = 0.0;
      return 1;
    }
    const double g = CubeRoot(-b);
    roots.x = 2.0 * g;
    roots.y = -g;
    return 2;
  }
  double r = std::sqrt(std::fabs(a));
  if (b < 0.0) r = -r;
  const double phi = std::acos(b / (r * r * r));
  roots.x = -2.0 * r * std::cos(phi / 3.0);
  roots.y = 2.0 * r * std::cos(kPiOver3 - phi / 3.0);
  roots.z = 2.0 * r * std::cos(kPiOver3 + phi / 3.0);
  return 3;
}

// Thomas elimination without pivoting: row j holds sub[j], diag[j] and super[j], so sub[0] and
// super[n-1] are unused. work needs n entries and work[0] is unused. Returns 0 on success or the
// 1-based row whose pivot was exactly zero.
int16_t SolveTridiagonal(int16_t n, const double* sub, const double* diag, const double* super,
                         const double* rhs, double* x, double* work) {
  if (n <= 0) return 0;
  double beta = diag[0];
  if (beta == 0.0) return 1;
  x[0] = rhs[0] / beta;
  for (int j = 1; j < n; ++j) {
    work[j] = super[j - 1] / beta;
    beta = diag[j] - sub[j] * work[j];
    if (beta == 0.0) return static_cast<int16_t>(j + 1);
    x[j] = (rhs[j] - sub[j] * x[j - 1]) / beta;
  }
  for (int j = n - 2; j >= 0; --j) x[j] -= work[j + 1] * x[j + 1];
  return 0;
}

// Each pass fills step via residual, stopping when residual returns non-zero. solve turns step
// into a correction in place, returning 2 if it fails, and x -= step. The loop ends when the step
// norm is not above tolerance (NaN included) or passes exceeds maximum. Returns 1 when passes
// equals maximum at exit.
int NewtonIterate(int16_t n, const double* start, double* x, double* step, double userValue,
                  double tolerance, int16_t maximum, NewtonResidualFn residual, NewtonStepFn solve,
                  void* userData) {
  for (int i = 0; i < n; ++i) x[i] = start[i];
  int passes = 0;
  while (true) {
    if (residual(n, x, step, userValue, userData) != 0) break;
    if (solve(n, userValue, step) != 0) return 2;
    for (int i = 0; i < n; ++i) x[i] -= step[i];
    ++passes;
    const double norm = std::sqrt(ArrayDot(step, step, n));
    if (!(norm > tolerance) || passes > maximum) break;
  }
  return passes == maximum ? 1 : 0;
}

// Least-squares z = out[0] x + out[1] y + out[2], solving the normal equations by Cramer's rule.
// Returns 1 without writing out when the determinant is below 1e-6, as with fewer than three
// points or collinear (x, y).
int16_t FitPlaneZ(int16_t n, const double* xs, const double* ys, const double* zs, double* out) {
  double sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0;
  for (int i = 0; i < n; ++i) {
    sx += xs[i];
    sy += ys[i];
    sz += zs[i];
    sxx += xs[i] * xs[i];
    syy += ys[i] * ys[i];
    sxy += xs[i] * ys[i];
    sxz += xs[i] * zs[i];
    syz += ys[i] * zs[i];
  }
  const double cnt = n;
  const double det = Det3Rows(sxx, sxy, sx, sxy, syy, sy, sx, sy, cnt);
  if (std::fabs(det) < 1e-6) return 1;
  out[0] = Det3Rows(sxz, sxy, sx, syz, syy, sy, sz, sy, cnt) / det;
  out[1] = Det3Rows(sxx, sxz, sx, sxy, syz, sy, sx, sz, cnt) / det;
  out[2] = Det3Rows(sxx, sxy, sxz, sxy, syy, syz, sx, sy, sz) / det;
  return 0;
}

// t is (xx, yy, xy); out becomes (larger principal value, smaller, radius). Example: (3,1,0) gives
// m 2, r 1, out (3,1,1) and angle atan(0/2) = 0. angle may be null; the relative test avoids
// dividing by a near-zero s1 - yy.
void PrincipalValues2D(const Point3D& t, Point3D& out, double* angle) {
  const double m = (t.x + t.y) / 2.0;
  const double r = std::sqrt((t.x - t.y) * (t.x - t.y) + 4.0 * t.z * t.z) / 2.0;
  const double s1 = m + r;
  out = Point3D(s1, m - r, r);
  if (!angle) return;
  const double e = std::fmax(std::fabs(s1), std::fabs(m - r));
  if (e < 1e-15) {
    *angle = 0.0;
  } else if (std::fabs(s1 - t.y) / e <= 1e-10) {
    *angle = 1.5707963267948966;
  } else {
    *angle = std::atan(t.z / (s1 - t.y));
  }
}

// Rotates a symmetric tensor (xx, yy, xy) by the angle with sine s and cosine c; s=0, c=1 returns
// it unchanged.
void RotateTensor2D(const Point3D& t, Point3D& out, double s, double c) {
  const double xx = c * c * t.x + 2.0 * s * c * t.z + s * s * t.y;
  const double yy = s * s * t.x - 2.0 * s * c * t.z + c * c * t.y;
  const double xy = -s * c * t.x + (c * c - s * s) * t.z + s * c * t.y;
  out = Point3D(xx, yy, xy);
}

// Expresses v in the frame whose x axis is (c, s); out.z is left untouched.
void RotateIntoFrame2D(const Point3D& v, Point3D& out, double s, double c) {
  const double x = c * v.x + s * v.y;
  const double y = -s * v.x + c * v.y;
  out.x = x;
  out.y = y;
}

// The result is positive when q lies on the side that (p1-p0) x (p2-p0) points to.
double SignedDistanceToPlane(const Point3D& p0, const Point3D& p1, const Point3D& p2,
                             const Point3D& q) {
  const Point3D n = (p1 - p0).Cross(p2 - p0);
  return (q - p0).Dot(n) / n.Length();
}

// Returns 1 only when the unnormalised normal is longer than 1e-7; a zero cross product leaves out
// all zeros.
int16_t TriangleUnitNormal(const Point3D& p, const Point3D& q, const Point3D& r, Point3D& out) {
  const Point3D c = (q - p).Cross(r - p);
  double in[3] = {c.x, c.y, c.z};
  double o[3];
  const double len = Normalize3(in, o);
  out = Point3D(o[0], o[1], o[2]);
  return len > 1e-7 ? 1 : 0;
}

// Returns -1 for a degenerate triangle. It returns 2 with out = a when a lies in the plane
// (absolute threshold 1e-11), and 0 when d is parallel to the plane. Otherwise it returns 1 with
// out = a + t d, where t = u.(p - a) / u.d.
int IntersectLinePlane(const Point3D& p, const Point3D& q, const Point3D& r, const Point3D& a,
                       const Point3D& d, Point3D& out) {
  Point3D u;
  if (!TriangleUnitNormal(p, q, r, u)) return -1;
  if (std::fabs((q - p).Dot((a - r).Cross(r - p))) < 1e-11) {
    out = a;
    return 2;
  }
  const double ud = u.Dot(d);
  if (ud == 0.0) return 0;
  out = a + ((u.Dot(p) - u.Dot(a)) / ud) * d;
  return 1;
}

void ProjectPointOntoPlane(const Point3D& a, const Point3D& n, const Point3D& planePoint,
                           Point3D& out) {
  // n need not be unit length, since t divides by n.n.
  const double t = (n.Dot(planePoint) - n.Dot(a)) / n.Dot(n);
  out = a + t * n;
}

// Projects all four points onto the plane with normal u through (1,1,1), then tests sides. If
// every product vanishes, it re-projects along the first coordinate axis where u exceeds 1e-8 and
// decides there. Returns 1 inside or on an edge, else 0, and 1 when u is near zero.
int16_t PointInTriangle3D(const Point3D& p, const Point3D& q, const Point3D& r, const Point3D& s) {
  Point3D u;
  TriangleUnitNormal(q, r, s, u);
  const Point3D ones(1.0, 1.0, 1.0);
  Point3D pp, qp, rp, sp;
  ProjectPointOntoPlane(q, u, ones, qp);
  ProjectPointOntoPlane(r, u, ones, rp);
  ProjectPointOntoPlane(s, u, ones, sp);
  ProjectPointOntoPlane(p, u, ones, pp);
  bool allZero = false;
  const int16_t result = DecideTriangleSides(pp, qp, rp, sp, &allZero);
  if (!allZero) return result;
  const Point3D axes[3] = {Point3D::UnitX, Point3D::UnitY, Point3D::UnitZ};
  const double comps[3] = {u.x, u.y, u.z};
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(comps[k]) > 1e-8) {
      ProjectPointOntoPlane(q, axes[k], ones, qp);
      ProjectPointOntoPlane(r, axes[k], ones, rp);
      ProjectPointOntoPlane(s, axes[k], ones, sp);
      ProjectPointOntoPlane(p, axes[k], ones, pp);
      return DecideTriangleSides(pp, qp, rp, sp, &allZero);
    }
  }
  return 1;
}

// S sums the offsets from points[0] and m is its largest component. Each cross product of
// consecutive edges must be nearly orthogonal to S, within 1e-4 m^3. Fewer than three points are
// always reported planar.
int16_t ArePointsPlanar(const Point3D* points, int16_t n) {
  if (n <= 0) return 1;
  Point3D S;
  for (int j = 1; j < n; ++j) S += points[j] - points[0];
  const double m = std::fmax(std::fabs(S.x), std::fmax(std::fabs(S.y), std::fabs(S.z)));
  for (int j = 2; j < n; ++j) {
    const Point3D c = (points[j - 1] - points[0]).Cross(points[j] - points[j - 1]);
    if (std::fabs(S.Dot(c)) > 1e-4 * m * m * m) return 0;
  }
  return 1;
}

namespace {
// The calling thread's rotation matrix and its saved copy.
RotationMatrixState& Rotation() { return GeometryThread().rotation; }
}  // namespace

// Only the 3x3 block at 1..3 becomes the identity; row and column 0 are not touched.
void GlobalRotationReset() {
  auto& m = Rotation().m;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

// Post-multiplies the block by an elementary rotation, m = m R: axis 2 turns about y, 3 about z,
// and any other value about x.
void GlobalRotationTurnSinCos(double s, double c, int axis) {
  double R[4][4] = {};
  if (axis == 2) {
    R[1][1] = c;  R[1][3] = s;
    R[2][2] = 1;
    R[3][1] = -s; R[3][3] = c;
  } else if (axis == 3) {
    R[1][1] = c; R[1][2] = -s;
    R[2][1] = s; R[2][2] = c;
    R[3][3] = 1;
  } else {
    R[1][1] = 1;
    R[2][2] = c; R[2][3] = -s;
    R[3][2] = s; R[3][3] = c;
  }
  auto& m = Rotation().m;
  double out[4][4] = {};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= 3; ++k) sum += m[i][k] * R[k][j];
      out[i][j] = sum;
    }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m[i][j] = out[i][j];
}

void GlobalRotationTurn(double degrees, int axis) {
  const double r = degrees * kPi / 180.0;
  GlobalRotationTurnSinCos(std::sin(r), std::cos(r), axis);
}

// The result is m = Rx Ry Rz in integer degrees; the final save makes it the copy that a restore
// returns to.
void GlobalRotationFromAngles(int16_t ax, int16_t ay, int16_t az) {
  GlobalRotationReset();
  GlobalRotationTurn(ax, 1);
  GlobalRotationTurn(ay, 2);
  GlobalRotationTurn(az, 3);
  GlobalRotationSaveRestore(0);
}

// Copies all 16 entries, index 0 included; 0 saves and any other value restores.
void GlobalRotationSaveRestore(int16_t restore) {
  RotationMatrixState& r = Rotation();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      if (restore == 0)
        r.saved[i][j] = r.m[i][j];
      else
        r.m[i][j] = r.saved[i][j];
    }
}

// Indices 0..3 are accepted; anything else reads 0 (and Set ignores it).
double GlobalRotationGet(int16_t i, int16_t j) {
  if (i < 0 || i > 3 || j < 0 || j > 3) return 0.0;
  return Rotation().m[i][j];
}

void GlobalRotationSet(int16_t i, int16_t j, double v) {
  if (i < 0 || i > 3 || j < 0 || j > 3) return;
  Rotation().m[i][j] = v;
}

// Replaces p with centre + m (p - centre) using the 3x3 block, and returns p for chaining.
Point3D& GlobalRotationApply(Point3D& p, const Point3D& centre) {
  const Point3D d = p - centre;
  const auto& m = Rotation().m;
  p = Point3D(centre.x + m[1][1] * d.x + m[1][2] * d.y + m[1][3] * d.z,
              centre.y + m[2][1] * d.x + m[2][2] * d.y + m[2][3] * d.z,
              centre.z + m[3][1] * d.x + m[3][2] * d.y + m[3][3] * d.z);
  return p;
}

// The first matching test wins, each with tolerance 0.001. Example: after
// GlobalRotationFromAngles(90,0,0), m[2][3] = -1 and m[1][1] = 1 give 1. The identity fails the
// first two tests and gives 3.
int GlobalRotationClassify() {
  const auto& m = Rotation().m;
  if (std::fabs(m[2][3] + 1.0) < 0.001 && std::fabs(m[1][1] - 1.0) < 0.001) return 1;
  if (std::fabs(m[2][1] + 1.0) < 0.001 && std::fabs(m[3][3] - 1.0) < 0.001) return 2;
  if (std::fabs(m[1][1] - 1.0) < 0.001 && std::fabs(m[2][2] - 1.0) < 0.001) return 3;
  return 0;
}
