#include "geometry/PlaneFit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

// LAPACK through the Fortran ABI (arguments by reference, hidden lengths of
// the character arguments last).
extern "C" {
void dgebrd_(const int* m, const int* n, double* a, const int* lda, double* d, double* e, double* tauq,
             double* taup, double* work, const int* lwork, int* info);
void dorgbr_(const char* vect, const int* m, const int* n, const int* k, double* a, const int* lda,
             const double* tau, double* work, const int* lwork, int* info, std::size_t vectLen);
void dbdsqr_(const char* uplo, const int* n, const int* ncvt, const int* nru, const int* ncc, double* d,
             double* e, double* vt, const int* ldvt, double* u, const int* ldu, double* c, const int* ldc,
             double* work, int* info, std::size_t uploLen);
}

bool FitPlaneToPoints(const std::vector<Point3D>& points, Point3D& centroid, Point3D& normal) {
  const std::size_t count = points.size();
  if (count < 3) return false;
  if (count > static_cast<std::size_t>(INT_MAX / 3)) return false;  // LWORK must fit an int

  Point3D c;
  for (const Point3D& p : points) c += p;
  c /= static_cast<double>(count);

  // m x 3 matrix of the centred points, column-major, leading dimension m.
  const int m = static_cast<int>(count);
  std::vector<double> a(3 * count);
  for (std::size_t j = 0; j < count; ++j) {
    a[j] = points[j].x - c.x;
    a[count + j] = points[j].y - c.y;
    a[2 * count + j] = points[j].z - c.z;
  }
  double d[3], e[3], tauq[3], taup[3];
  const int lwork = std::max(3 * m, 12);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  const int three = 3, zero = 0;
  int info = 0;

  // A = Q B P^T with B upper bidiagonal.
  dgebrd_(&m, &three, a.data(), &m, d, e, tauq, taup, work.data(), &lwork, &info);
  if (info != 0) return false;
  // The leading 3x3 block of A becomes P^T.
  dorgbr_("P", &three, &three, &m, a.data(), &m, taup, work.data(), &lwork, &info, 1);
  if (info != 0) return false;
  // Singular values of B in decreasing order into d; V^T into the leading block.
  dbdsqr_("U", &three, &three, &zero, &zero, d, e, a.data(), &m, nullptr, &three, nullptr, &three, work.data(),
          &info, 1);
  if (info != 0) return false;

  if (!(std::fabs(d[1]) >= 1e-6)) return false;  // collinear (absolute threshold), or NaN
  const Point3D n(a[2], a[count + 2], a[2 * count + 2]);  // third row of V^T
  if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return false;
  centroid = c;
  normal = n;
  return true;
}
