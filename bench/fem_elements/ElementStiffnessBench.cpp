// Element stiffness matrices per second for each element class, on a slightly
// distorted element. Before timing, each matrix is checked: symmetric and free
// of energy under a rigid-body motion. As a peer figure the same run times a
// plain closed-form constant-strain triangle written inline here.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fem/coreB2NPL.h"
#include "fem/coreElementOwner.h"
#include "fem/coreMaterial.h"
#include "fem/coreProperties.h"
#include "fem/coreQ4N1OMB.h"
#include "fem/coreQ4N1OPL.h"
#include "fem/coreT3N1OMB.h"
#include "fem/coreT3N1OPL.h"

namespace {

// Corners of a slightly distorted quadrilateral, indexed directly by node id: BM_Stiffness numbers
// the nodes 0 to nodes - 1, so triangles use the first three corners and the beam the first two.
const double kX[4] = {0.0, 2.2, 1.9, 0.2};
const double kY[4] = {0.0, 0.3, 1.6, 1.1};

// Supplies each element with its node coordinates from kX and kY, and with the analysis type given
// at construction: 0 for the membrane cases and 2 for the plate and beam cases registered below.
class BenchOwner : public coreElementOwner {
 public:
  explicit BenchOwner(int32_t type) : type_(type) {}
  int32_t GetNodeCoordinates(int32_t node, double& x, double& y) override {
    x = kX[node];
    y = kY[node];
    return 0;
  }
  int32_t GetAnalysisType() override { return type_; }

 private:
  int32_t type_;
};

// Symmetric, and K u = 0 for a rigid-body motion of the element's nodes.
bool Sound(const std::vector<double>& k, int32_t n, int32_t type, int32_t nodes) {
  // Both tolerances are relative to the largest entry, so the check does not depend on the size of
  // Young's modulus.
  double scale = 0.0;
  for (double v : k) scale = std::fmax(scale, std::fabs(v));
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      if (std::fabs(k[i * n + j] - k[j * n + i]) > 1e-10 * scale) return false;
  // u must hold n values: three per node for type 2 and two otherwise. For a membrane it is a
  // translation plus a small rotation; at node 1 (2.2, 0.3) that gives u = 0.497 and v = -0.278.
  std::vector<double> u;
  for (int32_t i = 0; i < nodes; ++i) {
    if (type == 2)
      u.insert(u.end(), {0.5 + 0.01 * kX[i] - 0.02 * kY[i], -0.01, 0.02});
    else
      u.insert(u.end(), {0.5 - 0.01 * kY[i], -0.3 + 0.01 * kX[i]});
  }
  // Each row of K u is a force that a rigid-body motion must not produce; any residual above 1e-9
  // of the scale fails the check.
  for (int32_t i = 0; i < n; ++i) {
    double r = 0.0;
    for (int32_t j = 0; j < n; ++j) r += k[i * n + j] * u[j];
    if (std::fabs(r) > 1e-9 * scale) return false;
  }
  return true;
}

template <class E>
void BM_Stiffness(benchmark::State& state, int32_t type, int32_t nodes) {
  BenchOwner owner(type);
  coreMaterial m;
  m.youngsModulus = 210000.0;
  m.poissonRatio = 0.3;
  m.shearModulus = 81000.0;
  coreProperties p;
  p.thickness = 0.2;
  p.bendingInertia = 1e-3;
  p.torsionConstant = 5e-4;
  E element;
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < nodes; ++i) ids.push_back(i);
  // Nodes, owner, material and properties are set before Initialize, and GetStiffness is called
  // only after Initialize.
  element.SetNodes(ids);
  element.SetFactory(&owner);
  element.SetMaterial(&m);
  element.SetProperties(&p);
  element.Initialize();
  std::vector<double> k;
  // This first matrix is checked outside the timed loop; k holds n x n entries in row-major order.
  const int32_t n = element.GetStiffness(k);
  if (element.CheckData() != coreElementCheck::ok || !Sound(k, n, type, nodes)) {
    state.SkipWithError("stiffness matrix failed its check");
    return;
  }
  for (auto _ : state) {
    element.GetStiffness(k);
    // These calls keep the compiler from discarding the matrix being timed.
    benchmark::DoNotOptimize(k.data());
    benchmark::ClobberMemory();
  }
  // kIsRate divides the iteration count by the elapsed time, giving matrices per second.
  state.counters["matrices/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// Peer: textbook constant-strain triangle, K = t A B^T D B, written directly.
void BM_ReferenceTriangle(benchmark::State& state) {
  double k[36];
  double kx[3] = {kX[0], kX[1], kX[2]}, ky[3] = {kY[0], kY[1], kY[2]};
  for (auto _ : state) {
    benchmark::DoNotOptimize(kx);  // keep the compiler from folding the constant element
    benchmark::DoNotOptimize(ky);
    const double e = 210000.0, nu = 0.3, t = 0.2;
    // Twice the signed area of the triangle: 2.2 * 1.6 - 1.9 * 0.3 = 2.95, positive because the
    // corners run counter-clockwise.
    const double a2 = kx[1] * ky[2] + kx[2] * ky[0] + kx[0] * ky[1] - kx[0] * ky[2] - kx[2] * ky[1] - kx[1] * ky[0];
    // b and c are the derivatives of the three shape functions in x and y, each divided by twice
    // the area.
    const double b[3] = {(ky[1] - ky[2]) / a2, (ky[2] - ky[0]) / a2, (ky[0] - ky[1]) / a2};
    const double c[3] = {(kx[2] - kx[1]) / a2, (kx[0] - kx[2]) / a2, (kx[1] - kx[0]) / a2};
    // f is the plane-stress modulus E / (1 - nu^2), g is its shear part, and w is the area times
    // the thickness: 0.5 * 2.95 * 0.2 = 0.295.
    const double f = e / (1.0 - nu * nu), g = 0.5 * (1.0 - nu) * f, w = 0.5 * a2 * t;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Each node pair (i, j) fills a 2 x 2 block; the degrees of freedom are interleaved as u0,
        // v0, u1, v1, and so on.
        k[(2 * i) * 6 + 2 * j] = w * (f * b[i] * b[j] + g * c[i] * c[j]);
        k[(2 * i) * 6 + 2 * j + 1] = w * (f * nu * b[i] * c[j] + g * c[i] * b[j]);
        k[(2 * i + 1) * 6 + 2 * j] = w * (f * nu * c[i] * b[j] + g * b[i] * c[j]);
        k[(2 * i + 1) * 6 + 2 * j + 1] = w * (f * c[i] * c[j] + g * b[i] * b[j]);
      }
    benchmark::DoNotOptimize(k);
    benchmark::ClobberMemory();
  }
  state.counters["matrices/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

}  // namespace

// Each case fixes the analysis type and node count it passes to BM_Stiffness.
void coreT3N1OMB_plane_stress(benchmark::State& s) { BM_Stiffness<coreT3N1OMB>(s, 0, 3); }
void coreQ4N1OMB_plane_stress(benchmark::State& s) { BM_Stiffness<coreQ4N1OMB>(s, 0, 4); }
void coreT3N1OPL_plate(benchmark::State& s) { BM_Stiffness<coreT3N1OPL>(s, 2, 3); }
void coreQ4N1OPL_plate(benchmark::State& s) { BM_Stiffness<coreQ4N1OPL>(s, 2, 4); }
void coreB2NPL_beam(benchmark::State& s) { BM_Stiffness<coreB2NPL>(s, 2, 2); }

BENCHMARK(coreT3N1OMB_plane_stress);
BENCHMARK(coreQ4N1OMB_plane_stress);
BENCHMARK(coreT3N1OPL_plate);
BENCHMARK(coreQ4N1OPL_plate);
BENCHMARK(coreB2NPL_beam);
BENCHMARK(BM_ReferenceTriangle)->Name("peer_inline_constant_strain_triangle");
