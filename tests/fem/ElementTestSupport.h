// Small fixtures for the element tests: an owner that supplies node
// coordinates and the analysis type, element construction, dense assembly and
// solution, and a symmetric eigenvalue routine.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "fem/coreElementOwner.h"
#include "fem/coreFiniteElement.h"
#include "fem/coreMaterial.h"
#include "fem/coreProperties.h"

namespace elementtest {

struct Node {
  double x;
  double y;
};

// Owner with a fixed node table; node ids are indices into it.
class TestOwner : public coreElementOwner {
 public:
  TestOwner(int32_t type, std::vector<Node> nodes) : type_(type), nodes_(std::move(nodes)) {}
  int32_t GetNodeCoordinates(int32_t node, double& x, double& y) override {
    x = nodes_.at(static_cast<std::size_t>(node)).x;
    y = nodes_.at(static_cast<std::size_t>(node)).y;
    return 0;
  }
  int32_t GetAnalysisType() override { return type_; }
  void SetAnalysisType(int32_t type) { type_ = type; }
  const std::vector<Node>& Nodes() const { return nodes_; }
  std::vector<Node>& Nodes() { return nodes_; }

 private:
  int32_t type_;
  std::vector<Node> nodes_;
};

inline coreMaterial SurfaceMaterial(double e, double nu) {
  coreMaterial m;
  m.youngsModulus = e;
  m.poissonRatio = nu;
  m.thirdConstant = 1.0;
  return m;
}

inline coreMaterial BeamMaterial(double e, double g) {
  coreMaterial m;
  m.youngsModulus = e;
  m.shearModulus = g;
  m.thirdConstant = 1.0;
  return m;
}

inline coreProperties Thickness(double t) {
  coreProperties p;
  p.thickness = t;
  return p;
}

inline coreProperties Section(double inertia, double torsion) {
  coreProperties p;
  p.bendingInertia = inertia;
  p.torsionConstant = torsion;
  return p;
}

// Creates and initialises an element of class E over the given node ids.
template <class E>
std::unique_ptr<coreFiniteElement> Make(TestOwner& owner, std::vector<int32_t> ids, coreMaterial& m,
                                        coreProperties& p) {
  auto e = std::make_unique<E>();
  e->SetNodes(ids);
  e->SetFactory(&owner);
  e->SetMaterial(&m);
  e->SetProperties(&p);
  e->Initialize();
  return e;
}

// y = K u for a dense n x n matrix.
inline std::vector<double> Multiply(const std::vector<double>& k, const std::vector<double>& u) {
  const std::size_t n = u.size();
  std::vector<double> y(n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) y[i] += k[i * n + j] * u[j];
  return y;
}

inline double MaxAbs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::fmax(m, std::fabs(x));
  return m;
}

// Adds every element's stiffness into a dense global matrix of
// nodeCount * dofs equations.
inline std::vector<double> Assemble(const std::vector<std::unique_ptr<coreFiniteElement>>& elements,
                                    int32_t nodeCount, int32_t dofs) {
  const std::size_t n = static_cast<std::size_t>(nodeCount * dofs);
  std::vector<double> k(n * n, 0.0);
  std::vector<double> ke;
  std::vector<int32_t> ids;
  for (const auto& e : elements) {
    const int32_t m = e->GetStiffness(ke);
    e->GetNodes(ids);
    for (int32_t a = 0; a < m; ++a) {
      const std::size_t ga = static_cast<std::size_t>(ids[a / dofs] * dofs + a % dofs);
      for (int32_t b = 0; b < m; ++b) {
        const std::size_t gb = static_cast<std::size_t>(ids[b / dofs] * dofs + b % dofs);
        k[ga * n + gb] += ke[static_cast<std::size_t>(a * m + b)];
      }
    }
  }
  return k;
}

// Solves K u = f for the free dofs, with u prescribed on the dofs whose flag is
// set (u holds the prescribed values on entry). Gaussian elimination with
// partial pivoting on the dense free block.
inline void SolveWithPrescribed(const std::vector<double>& k, const std::vector<double>& f,
                                const std::vector<bool>& fixed, std::vector<double>& u) {
  const std::size_t n = f.size();
  std::vector<std::size_t> freeDofs;
  for (std::size_t i = 0; i < n; ++i)
    if (!fixed[i]) freeDofs.push_back(i);
  const std::size_t m = freeDofs.size();
  std::vector<double> a(m * m), b(m);
  for (std::size_t r = 0; r < m; ++r) {
    const std::size_t i = freeDofs[r];
    b[r] = f[i];
    for (std::size_t j = 0; j < n; ++j)
      if (fixed[j]) b[r] -= k[i * n + j] * u[j];
    for (std::size_t c = 0; c < m; ++c) a[r * m + c] = k[i * n + freeDofs[c]];
  }
  for (std::size_t col = 0; col < m; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < m; ++r)
      if (std::fabs(a[r * m + col]) > std::fabs(a[pivot * m + col])) pivot = r;
    if (pivot != col) {
      for (std::size_t c = 0; c < m; ++c) std::swap(a[col * m + c], a[pivot * m + c]);
      std::swap(b[col], b[pivot]);
    }
    for (std::size_t r = col + 1; r < m; ++r) {
      const double factor = a[r * m + col] / a[col * m + col];
      for (std::size_t c = col; c < m; ++c) a[r * m + c] -= factor * a[col * m + c];
      b[r] -= factor * b[col];
    }
  }
  for (std::size_t r = m; r-- > 0;) {
    double sum = b[r];
    for (std::size_t c = r + 1; c < m; ++c) sum -= a[r * m + c] * b[c];
    b[r] = sum / a[r * m + r];
  }
  for (std::size_t r = 0; r < m; ++r) u[freeDofs[r]] = b[r];
}

// Eigenvalues of a symmetric n x n matrix (cyclic Jacobi), ascending.
std::vector<double> SymmetricEigenvalues(std::vector<double> a, std::size_t n);

}  // namespace elementtest
