#pragma once
// Free numeric routines over plain doubles: signs and scalars, arrays of n
// doubles as vectors, 3-vectors as three consecutive doubles, small dense
// matrices stored row by row, equation solvers and 2D symmetric tensors.
//
// Conventions: a matrix of n x m is n rows of m doubles; counts named n16 are
// signed 16-bit; output arrays may alias inputs where an operation works
// element by element. Nothing here allocates or throws; degenerate input is
// reported through the result where stated, otherwise IEEE arithmetic applies.

#include <cstddef>
#include <cstdint>

#include "geometry/Point3D.h"

// ---- Angles and scalars ----------------------------------------------------

// |atan2(y, x)| with the sign of y, y = 0 (also -0) counting as positive: the
// angle of (x, y) in (-pi, pi], the same values as PolarAngle2D(x, y).
inline double SignedAtan2(double y, double x) { return PolarAngle2D(x, y); }

// 1 for x >= 0, -1 otherwise.
int16_t SignOf(double x);
// sines[i], cosines[i] of angles[i] for i < n; an angle of exactly 0 gives 0, 1.
void SinCosOfAngles(const double* angles, double* sines, double* cosines, int16_t n);
// pow(|x|, 1/3) with the sign of x.
double CubeRoot(double x);
// Integral over a length L of the product of two linear functions running from
// a to b and from c to d: (a (2c + d) + b (2d + c)) L / 6.
double IntegrateLinearProduct(double a, double b, double c, double d, double L);
// min = x when x < min; max = x when x > max.
void UpdateMinMax(double x, double& min, double& max);
// flags[i] = 1 when bit i of mask (sign-extended) is clear, else 0, for i < n.
void ExpandClearBits(int16_t mask, int16_t n, int16_t* flags);
// sums[i] += a[i]^2 for i < n.
void AccumulateSquares(int16_t n, const double* a, double* sums);

// ---- Arrays of n doubles ---------------------------------------------------

void ArrayAdd(const double* a, const double* b, double* out, int n);
void ArrayAdd(size_t n, const double* a, const double* b, double* out);
void ArraySubtract(const double* a, const double* b, double* out, int n);
void ArraySubtract(size_t n, const double* a, const double* b, double* out);
void ArrayScale(const double* a, double* out, double s, int n);
void ArrayScale(size_t n, const double* a, double s, double* out);
double ArrayDot(const double* a, const double* b, int n);
// work = Q r (Q n x n), then returns p . work.
double BilinearForm(const double* p, const double* Q, const double* r, int16_t n, double* work);

// ---- 3-vectors -------------------------------------------------------------

double Dot3(const double* a, const double* b);
void Cross3(const double* a, const double* b, double* out);
// out = unit(a x b); returns 1 (out zero) when the cross product has zero length.
int16_t UnitCross3(const double* a, const double* b, double* out);
// out = a / |a|, returns |a|; a zero vector gives out = 0 and returns 0.
double Normalize3(const double* a, double* out);
// out = v - (v . n) n, n taken as a unit vector.
void RemoveAlong3(const double* v, const double* n, double* out);
// a . (b x c)
double TripleProduct3D(const Point3D& a, const Point3D& b, const Point3D& c);
// Determinant of the matrix with rows (a1, a2, a3), (b1, b2, b3), (c1, c2, c3).
double Det3Rows(double a1, double a2, double a3, double b1, double b2, double b3, double c1,
                double c2, double c3);
// Three rows (9 doubles): row 2 = n, row 1 = unit(n x e), row 0 = row 1 x n, with
// e the global axis least aligned with n. For a unit n a right-handed
// orthonormal frame whose third row is n.
void OrthonormalBasisFromNormal(const double* n, double* out);

// ---- Small matrices ---------------------------------------------------------

// a d - b c of (a, b, c, d).
double Det2x2(const double* m);
// Returns det = row2 . (row0 x row1); only when det > 0 is out set to the inverse.
double Inverse3x3(const double* m, double* out);
// Determinant by expansion along column 0.
double Det4x4(const double* m);
// Det4x4 of the rows (1, 1, 1, 1), (a, 1), (b, 1), (c, 1).
double Det4x4OfThreePoints(const double* a, const double* b, const double* c);
void Transpose(const double* src, double* dst, int16_t rows, int16_t cols);
// C (m x p) = A (m x n) B (n x p). C must not alias A or B.
void MatMul(size_t m, size_t n, size_t p, const double* A, const double* B, double* C);
// C = A B, or A B^T when mode is 1 (n x n). C must not alias A or B.
void SquareMatMul(int16_t n, int mode, const double* A, const double* B, double* C);
// y = A x; y = A^T x (n x n). y must not alias x.
void MatVec(size_t n, const double* A, const double* x, double* y);
void MatTVec(size_t n, const double* A, const double* x, double* y);
// A[i][j] = A[j][i] for i < j.
void SymmetrizeFromLower(double* A, int16_t n);

// ---- Solvers ----------------------------------------------------------------

// Real roots of a x^2 + b x + c written to roots.x, roots.y; returns their count
// (2 also for a double root; 1 for a linear equation, 0 for none).
int16_t SolveQuadratic(double a, double b, double c, Point3D& roots);
// Real roots of a x^3 + b x^2 + c x + d (Cardano / trigonometric form); count.
int16_t SolveCubic(double a, double b, double c, double d, Point3D& roots);
// Roots of x^3 + 3 a x + 2 b = 0; count.
int16_t SolveDepressedCubic(double a, double b, Point3D& roots);
// Thomas elimination; sub[i] multiplies x[i-1] in row i, super[i] x[i+1].
// Returns 0, or the 1-based row whose pivot is zero (x partly written after row 1).
int16_t SolveTridiagonal(int16_t n, const double* sub, const double* diag, const double* super,
                         const double* rhs, double* x, double* work);

// Residual callback: fills step from x; non-zero ends the iteration.
using NewtonResidualFn = int (*)(int16_t n, const double* x, double* step, double userValue,
                                 void* userData);
// Step callback: turns the residual in step into the correction; non-zero fails.
using NewtonStepFn = int (*)(int16_t n, double userValue, double* step);
// x = start; repeat: residual, step, x -= step, while |step| > tolerance and at
// most maximum + 1 passes. Returns 2 when the step callback fails, 1 when the
// loop ended at exactly `maximum` passes, else 0.
int NewtonIterate(int16_t n, const double* start, double* x, double* step, double userValue,
                  double tolerance, int16_t maximum, NewtonResidualFn residual, NewtonStepFn solve,
                  void* userData);
// Least-squares z = a x + b y + c; out = (a, b, c). Returns 1 (out untouched)
// when the normal equations are singular (|det| < 1e-6), else 0.
int16_t FitPlaneZ(int16_t n, const double* xs, const double* ys, const double* zs, double* out);

// ---- 2D symmetric tensors (xx, yy, xy) in a Point3D --------------------------

// out = (s1, s2, (s1 - s2) / 2); angle (when given) the direction of s1 from x
// in (-pi/2, pi/2].
void PrincipalValues2D(const Point3D& t, Point3D& out, double* angle);
// The tensor in axes turned by the angle with sine s and cosine c.
void RotateTensor2D(const Point3D& t, Point3D& out, double s, double c);
// (c v.x + s v.y, -s v.x + c v.y)
void RotateIntoFrame2D(const Point3D& v, Point3D& out, double s, double c);

// ---- 3D points, planes and triangles -----------------------------------------

// Signed distance of q from the plane p0 p1 p2, positive on the side of
// (p1 - p0) x (p2 - p0). Collinear points divide by zero (IEEE).
double SignedDistanceToPlane(const Point3D& p0, const Point3D& p1, const Point3D& p2,
                             const Point3D& q);
// out = unit((q - p) x (r - p)); 1 when the cross product is longer than 1e-7.
int16_t TriangleUnitNormal(const Point3D& p, const Point3D& q, const Point3D& r, Point3D& out);
// Plane p q r and line a + t d: -1 degenerate plane, 0 parallel, 1 crossing in
// out, 2 a lies in the plane (out = a).
int IntersectLinePlane(const Point3D& p, const Point3D& q, const Point3D& r, const Point3D& a,
                       const Point3D& d, Point3D& out);
// a + t n on the plane through planePoint with normal n.
void ProjectPointOntoPlane(const Point3D& a, const Point3D& n, const Point3D& planePoint,
                           Point3D& out);
// 1 when p lies in triangle q r s seen along its normal, edges included.
int16_t PointInTriangle3D(const Point3D& p, const Point3D& q, const Point3D& r, const Point3D& s);
// 1 when the fan normals are perpendicular to the sum of the edge vectors.
int16_t ArePointsPlanar(const Point3D* points, int16_t n);

// ---- Rotation matrix ----------------------------------------------------------
// A 4 x 4 array addressed 0..3 (rows/columns 1..3 are the rotation M) and a saved
// copy; both start as the identity in 1..3. One for each thread (GeometryState.h):
// the calls that build a rotation and those that apply it see the same matrix
// when they run on the same thread.

void GlobalRotationReset();
// M = M R, R the rotation by `degrees` about x (axis 1 and any other value),
// y (2) or z (3), column convention.
void GlobalRotationTurn(double degrees, int axis);
void GlobalRotationTurnSinCos(double s, double c, int axis);
// Reset, turn about x, y, z by the integer angles (degrees), then save.
void GlobalRotationFromAngles(int16_t ax, int16_t ay, int16_t az);
// restore 0: save M; otherwise restore M from the saved copy.
void GlobalRotationSaveRestore(int16_t restore);
double GlobalRotationGet(int16_t i, int16_t j);
void GlobalRotationSet(int16_t i, int16_t j, double v);
// p = centre + M (p - centre); returns p.
Point3D& GlobalRotationApply(Point3D& p, const Point3D& centre);
// 1, 2 or 3 for the three recognised view rotations, else 0.
int GlobalRotationClassify();
