// Hand-made element sets for the solver tests: an owner whose elements are
// given as node lists with dense stiffness matrices, node restraints and skew
// systems, plus a dense LAPACK reference.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "fem/coreSkylineOwner.h"

extern "C" void dposv_(const char* uplo, const int* n, const int* nrhs, double* a, const int* lda, double* b,
                       const int* ldb, int* info);

namespace skylinetest {

struct Element {
  std::vector<int32_t> nodes;  // 0-based
  std::vector<double> K;       // (nodes x dofs)^2, row by row
};

class TestOwner : public coreSkylineOwner {
 public:
  TestOwner(int32_t nodeCount, int32_t dofs) : nodeCount_(nodeCount), dofs_(dofs) {}

  int32_t GetElementCount() override { return static_cast<int32_t>(elements.size()); }
  int32_t GetNodeCount() override { return nodeCount_; }
  int32_t GetDofsPerNode() override { return dofs_; }
  int32_t GetNodeRestraints(int32_t node, int16_t* flags) override {
    int32_t any = 0;
    for (int32_t i = 0; i < dofs_; ++i) flags[i] = 0;
    auto it = restraints.find(node);
    if (it == restraints.end()) return 0;
    for (int32_t i = 0; i < dofs_; ++i) {
      flags[i] = it->second[i] ? 1 : 0;
      any |= flags[i];
    }
    return any;
  }
  bool HasNodeLocalSystem(int32_t node) override { return angles.count(node) != 0; }
  bool GetNodeLocalSystem(int32_t node, std::vector<double>& R) override {
    auto it = angles.find(node);
    if (it == angles.end()) return false;
    const double c = std::cos(it->second);
    const double s = std::sin(it->second);
    R = {c, s, -s, c};
    return true;
  }
  int32_t GetElementNodeList(int32_t element, std::vector<int32_t>& nodes) override {
    nodes = elements.at(static_cast<size_t>(element)).nodes;
    return static_cast<int32_t>(nodes.size());
  }
  int32_t GetElementStiffnessMatrix(int32_t element, std::vector<double>& K) override {
    K = elements.at(static_cast<size_t>(element)).K;
    return static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(K.size()))));
  }

  // Restrains dof `dof` of `node`.
  void Restrain(int32_t node, int32_t dof) {
    auto& flags = restraints[node];
    flags.resize(static_cast<size_t>(dofs_), false);
    flags[static_cast<size_t>(dof)] = true;
  }

  std::vector<Element> elements;
  std::map<int32_t, std::vector<bool>> restraints;
  std::map<int32_t, double> angles;  // skew systems: angle of the local x axis, radians

 private:
  int32_t nodeCount_;
  int32_t dofs_;
};

// Axial bar between two nodes of a membrane (2 dofs per node), stiffness k
// along the direction at `angle`.
inline Element Bar(int32_t a, int32_t b, double k, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double e[4] = {c, s, -c, -s};
  Element el{{a, b}, std::vector<double>(16)};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) el.K[i * 4 + j] = k * e[i] * e[j];
  return el;
}

// Random symmetric positive definite element matrix of size m: B B^T + m I.
inline std::vector<double> RandomSpd(int32_t m, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> B(static_cast<size_t>(m) * m);
  for (double& x : B) x = u(rng);
  std::vector<double> K(static_cast<size_t>(m) * m, 0.0);
  for (int32_t i = 0; i < m; ++i)
    for (int32_t j = 0; j < m; ++j) {
      double s = i == j ? m : 0.0;
      for (int32_t k = 0; k < m; ++k) s += B[i * m + k] * B[j * m + k];
      K[static_cast<size_t>(i) * m + j] = s;
    }
  return K;
}

// Random element set: `count` elements of 2 to 4 distinct nodes chosen near
// each other in a chain of `nodes` nodes, so the graph is connected and has a
// profile; every element matrix is SPD, so the assembled K is SPD once one
// node is fully restrained.
inline TestOwner RandomModel(int32_t nodes, int32_t dofs, int32_t count, std::mt19937& rng) {
  TestOwner owner(nodes, dofs);
  std::uniform_int_distribution<int32_t> size(2, 4);
  std::uniform_int_distribution<int32_t> spread(1, 6);
  for (int32_t e = 0; e < count || e < nodes - 1; ++e) {
    Element el;
    const int32_t first = e < nodes - 1 ? e : std::uniform_int_distribution<int32_t>(0, nodes - 2)(rng);
    el.nodes.push_back(first);
    el.nodes.push_back(first + 1);
    const int32_t m = size(rng);
    while (static_cast<int32_t>(el.nodes.size()) < m) {
      const int32_t k = std::min(nodes - 1, first + spread(rng));
      bool seen = false;
      for (int32_t q : el.nodes) seen = seen || q == k;
      if (seen) break;
      el.nodes.push_back(k);
    }
    el.K = RandomSpd(static_cast<int32_t>(el.nodes.size()) * dofs, rng);
    owner.elements.push_back(std::move(el));
  }
  return owner;
}

// Dense reference: assembles the owner's K over its free dofs (no skew
// systems), solves K u = F with LAPACK dposv and returns u over all dofs
// (0.0 for restrained ones). `info` receives dposv's result.
inline std::vector<double> DenseSolve(TestOwner& owner, const std::vector<double>& F, int* info) {
  const int32_t d = owner.GetDofsPerNode();
  const int32_t total = owner.GetNodeCount() * d;
  std::vector<int> eq(static_cast<size_t>(total), -1);
  std::vector<int16_t> flags(static_cast<size_t>(d));
  std::vector<bool> used(static_cast<size_t>(owner.GetNodeCount()), false);
  for (const Element& el : owner.elements)
    if (el.nodes.size() > 1)
      for (int32_t k : el.nodes) used[static_cast<size_t>(k)] = true;
  int n = 0;
  for (int32_t k = 0; k < owner.GetNodeCount(); ++k) {
    owner.GetNodeRestraints(k, flags.data());
    for (int32_t i = 0; i < d; ++i)
      if (used[static_cast<size_t>(k)] && flags[static_cast<size_t>(i)] == 0) eq[static_cast<size_t>(k * d + i)] = n++;
  }
  std::vector<double> A(static_cast<size_t>(n) * n, 0.0);
  std::vector<double> b(static_cast<size_t>(n), 0.0);
  for (const Element& el : owner.elements) {
    const auto m = static_cast<int32_t>(el.nodes.size()) * d;
    for (int32_t p = 0; p < m; ++p)
      for (int32_t q = 0; q < m; ++q) {
        const int ep = eq[static_cast<size_t>(el.nodes[p / d] * d + p % d)];
        const int eqq = eq[static_cast<size_t>(el.nodes[q / d] * d + q % d)];
        if (ep >= 0 && eqq >= 0) A[static_cast<size_t>(eqq) * n + ep] += el.K[static_cast<size_t>(p) * m + q];
      }
  }
  for (int32_t k = 0; k < total; ++k)
    if (eq[static_cast<size_t>(k)] >= 0) b[static_cast<size_t>(eq[static_cast<size_t>(k)])] += F[static_cast<size_t>(k)];
  const int one = 1;
  const int lda = n > 0 ? n : 1;
  *info = 0;
  if (n > 0) dposv_("U", &n, &one, A.data(), &lda, b.data(), &lda, info);
  std::vector<double> u(static_cast<size_t>(total), 0.0);
  for (int32_t k = 0; k < total; ++k)
    if (eq[static_cast<size_t>(k)] >= 0) u[static_cast<size_t>(k)] = b[static_cast<size_t>(eq[static_cast<size_t>(k)])];
  return u;
}

// Largest |a_i - b_i| relative to the largest |b_i|.
inline double RelativeError(const std::vector<double>& a, const std::vector<double>& b) {
  double diff = 0.0;
  double scale = 0.0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    diff = std::fmax(diff, std::fabs(a[i] - b[i]));
    scale = std::fmax(scale, std::fabs(b[i]));
  }
  return scale > 0.0 ? diff / scale : diff;
}

}  // namespace skylinetest
