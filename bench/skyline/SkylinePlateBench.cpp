// Assembly, factorisation and solution of the stiffness of a square plate of
// m x m four-node plate elements (3 dofs per node, one edge clamped), at about
// 10^4 and 10^5 equations, beside Eigen's SimplicialLDLT on the same matrix in
// the same run when Eigen was found at configuration (VK_BENCH_WITH_EIGEN);
// without it the peer's counters are left out.
//
// Before timing is reported the skyline solution is checked: its residual
// ||K u - f|| / ||f|| against the assembled matrix, and (with Eigen) its
// relative difference from Eigen's solutions (both below 1e-6; the plate's
// stiffness has a condition number near 1e10 at 10^5 equations).
//
// Counters: equations, profile entries, the phases in seconds (numbering with
// renumbering, profile, assembly, factorisation, one solution), factorisation
// GFLOP/s (multiply-adds of the active-column method counted from the
// profile), peak resident memory of each solver's run above the memory
// resident before it (the process's high-water mark, reset before each; the
// skyline figure covers numbering to solution, Eigen's its analysis,
// factorisation and solution with its input matrix already built), and
// Eigen's times with its default AMD ordering
// and with the natural ordering (the same fill as the profile), with the ratio
// of our factorisation time to each.
#include <benchmark/benchmark.h>

#ifdef VK_BENCH_WITH_EIGEN
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#endif

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fem/coreDofTable.h"
#include "fem/coreElementOwner.h"
#include "fem/coreMaterial.h"
#include "fem/coreProperties.h"
#include "fem/coreQ4N1OPL.h"
#include "fem/coreSkylineEngine.h"
#include "fem/coreSkylineMatrix.h"
#include "fem/coreSkylineOwner.h"
#include "fem/coreSkylineSolver.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Resident memory in MiB from /proc/self/status: `key` is "VmRSS:" or "VmHWM:".
double StatusMiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

// Resets the process's peak resident set to the current one (Linux:
// clear_refs 5) and returns the current one, in MiB.
double ResetPeak() {
  malloc_trim(0);  // hand freed heap memory back, so the next run's growth shows
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusMiB("VmRSS:");
}

// Peak resident set since the last reset, in MiB.
double PeakMiB() { return StatusMiB("VmHWM:"); }

// Square plate of side 1 with m x m elements, nodes numbered row by row.
class PlateModel : public coreElementOwner, public coreSkylineOwner {
 public:
  explicit PlateModel(int32_t m) : m_(m) {
    material_.youngsModulus = 2.1e8;
    material_.poissonRatio = 0.3;
    properties_.thickness = 0.02;
    for (int32_t j = 0; j < m; ++j)
      for (int32_t i = 0; i < m; ++i) {
        auto el = std::make_unique<coreQ4N1OPL>();
        el->SetNodes({Id(i, j), Id(i + 1, j), Id(i + 1, j + 1), Id(i, j + 1)});
        el->SetFactory(this);
        el->SetMaterial(&material_);
        el->SetProperties(&properties_);
        el->Initialize();
        elements_.push_back(std::move(el));
      }
  }

  int32_t GetNodeCoordinates(int32_t node, double& x, double& y) override {
    x = static_cast<double>(node % (m_ + 1)) / m_;
    y = static_cast<double>(node / (m_ + 1)) / m_;
    return 0;
  }
  int32_t GetAnalysisType() override { return 2; }

  int32_t GetElementCount() override { return static_cast<int32_t>(elements_.size()); }
  int32_t GetNodeCount() override { return (m_ + 1) * (m_ + 1); }
  int32_t GetDofsPerNode() override { return 3; }
  int32_t GetNodeRestraints(int32_t node, int16_t* flags) override {
    const bool clamped = node % (m_ + 1) == 0;  // the edge x = 0
    for (int i = 0; i < 3; ++i) flags[i] = clamped ? 1 : 0;
    return clamped ? 1 : 0;
  }
  bool HasNodeLocalSystem(int32_t) override { return false; }
  bool GetNodeLocalSystem(int32_t, std::vector<double>&) override { return false; }
  int32_t GetElementNodeList(int32_t element, std::vector<int32_t>& nodes) override {
    return elements_[static_cast<size_t>(element)]->GetNodes(nodes);
  }
  int32_t GetElementStiffnessMatrix(int32_t element, std::vector<double>& K) override {
    return elements_[static_cast<size_t>(element)]->GetStiffness(K);
  }

 private:
  int32_t Id(int32_t i, int32_t j) const { return j * (m_ + 1) + i; }

  int32_t m_;
  coreMaterial material_;
  coreProperties properties_;
  std::vector<std::unique_ptr<coreQ4N1OPL>> elements_;
};

// Multiply-adds of the active-column factorisation, counted from the profile
// (each counts as 2 flops); divisions count 1.
double FactorFlops(const int64_t* diag, int32_t n) {
  double flops = 0.0;
  auto top = [&](int64_t j) { return j - (diag[j] - diag[j - 1]) + 1; };
  for (int64_t j = 1; j <= n; ++j) {
    const int64_t tj = top(j);
    for (int64_t k = tj + 1; k < j; ++k) flops += 2.0 * static_cast<double>(k - std::max(tj, top(k)));
    flops += 3.0 * static_cast<double>(j - tj);
  }
  return flops;
}

// y = K x for the symmetric matrix whose upper triangle a skyline profile
// holds (column j, 1-based, from row j - (diag[j] - diag[j - 1]) + 1 down to
// its diagonal at entry diag[j]); x and y are 1-based, entry 0 unused.
std::vector<double> SkylineProduct(const int64_t* diag, const double* A, int32_t n, const std::vector<double>& x) {
  std::vector<double> y(static_cast<size_t>(n) + 1, 0.0);
  for (int64_t j = 1; j <= n; ++j)
    for (int64_t a = diag[j - 1] + 1; a <= diag[j]; ++a) {
      const int64_t i = j - (diag[j] - a);
      y[i] += A[a] * x[j];
      if (i != j) y[j] += A[a] * x[i];
    }
  return y;
}

void BM_PlateSkyline(benchmark::State& state) {
  const auto m = static_cast<int32_t>(state.range(0));
  PlateModel model(m);
  coreSkylineSolver front(&model);  // element callbacks for the table and matrix below
  const int32_t nodes = model.GetNodeCount();

  for (auto _ : state) {
    const double base = ResetPeak();
    const auto t0 = Clock::now();
    coreDofTable table(model.GetElementCount(), nodes, 3, &front);
    int32_t n = 0;
    table.Build(n);
    const auto t1 = Clock::now();

    // Load: unit transverse force at every free node.
    std::vector<double> u(static_cast<size_t>(n) + 1, 0.0);
    for (int32_t k = 1; k <= nodes; ++k)
      if (table.NodeRow(k)[0] > 0) u[table.NodeRow(k)[0]] = 1.0;
    const std::vector<double> load = u;

    double profile = 0.0;
    double flops = 0.0;
    Clock::time_point t2, t3, t4, t5;
    {
      coreSkylineMatrix matrix(&table, model.GetElementCount(), &front);
      if (matrix.BuildSkylineProfile(n, 100, 1, 0, 0, 0) != coreSolverStatus::success) {
        state.SkipWithError("profile does not fit in memory");
        return;
      }
      t2 = Clock::now();
      matrix.AssembleSkyline(n);
      t3 = Clock::now();
      matrix.FactorizeSkyline(n);
      t4 = Clock::now();
      matrix.SubstituteSkyline(u.data(), n);
      t5 = Clock::now();
      profile = static_cast<double>(matrix.ProfileSize());
      flops = FactorFlops(matrix.Diag(), n);
    }
    const double skylinePeak = PeakMiB() - base;

    // The residual's matrix (and Eigen's input): the assembled upper triangle
    // of a second, unfactorised skyline matrix over the same equations.
    double residual = 0.0;
#ifdef VK_BENCH_WITH_EIGEN
    Eigen::SparseMatrix<double> K(n, n);
#endif
    {
      coreSkylineMatrix reference(&table, model.GetElementCount(), &front);
      reference.BuildSkylineProfile(n, 100, 1, 0, 0, 0);
      reference.AssembleSkyline(n);
      const int64_t* diag = reference.Diag();
      const double* A = reference.Entries();
      const std::vector<double> Ku = SkylineProduct(diag, A, n, u);
      double rr = 0.0, ff = 0.0;
      for (int32_t i = 1; i <= n; ++i) {
        rr += (Ku[i] - load[i]) * (Ku[i] - load[i]);
        ff += load[i] * load[i];
      }
      residual = std::sqrt(rr / ff);
#ifdef VK_BENCH_WITH_EIGEN
      std::vector<Eigen::Triplet<double>> triplets;
      for (int32_t j = 1; j <= n; ++j)
        for (int64_t a = diag[j - 1] + 1; a <= diag[j]; ++a)
          if (A[a] != 0.0) triplets.emplace_back(static_cast<int>(j - (diag[j] - a) - 1), j - 1, A[a]);
      K.setFromTriplets(triplets.begin(), triplets.end());
#endif
    }

#ifdef VK_BENCH_WITH_EIGEN
    Eigen::VectorXd f(n), x(n);
    for (int32_t i = 0; i < n; ++i) {
      f[i] = load[i + 1];
      x[i] = u[i + 1];
    }

    const double eigenBase = ResetPeak();
    const auto e0 = Clock::now();
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Upper> amd;
    amd.analyzePattern(K);
    const auto e1 = Clock::now();
    amd.factorize(K);
    const auto e2 = Clock::now();
    const Eigen::VectorXd xa = amd.solve(f);
    const auto e3 = Clock::now();
    const double amdPeak = PeakMiB() - eigenBase;

    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Upper, Eigen::NaturalOrdering<int>> natural;
    const auto n0 = Clock::now();
    natural.analyzePattern(K);
    const auto n1 = Clock::now();
    natural.factorize(K);
    const auto n2 = Clock::now();
    const Eigen::VectorXd xn = natural.solve(f);
    const auto n3 = Clock::now();

    const double agree = std::max((xa - x).norm(), (xn - x).norm()) / x.norm();
    const bool peerOk = amd.info() == Eigen::Success && natural.info() == Eigen::Success;
#else
    const double agree = 0.0;  // no peer to compare with
    const bool peerOk = true;
#endif
    if (!(residual < 1e-6) || !(agree < 1e-6) || !peerOk) {
      const std::string message = "solutions disagree: residual " + std::to_string(residual) + ", difference " +
                                  std::to_string(agree);
      state.SkipWithError(message.c_str());
      return;
    }
    const double factor = Seconds(t3, t4);
    state.SetIterationTime(Seconds(t0, t5));
    state.counters["equations"] = n;
    state.counters["profile"] = profile;
    state.counters["number_s"] = Seconds(t0, t1);
    state.counters["profile_s"] = Seconds(t1, t2);
    state.counters["assemble_s"] = Seconds(t2, t3);
    state.counters["factor_s"] = factor;
    state.counters["solve_s"] = Seconds(t4, t5);
    state.counters["factor_GFLOPs"] = flops / factor * 1e-9;
    state.counters["peak_MiB"] = skylinePeak;
    state.counters["residual"] = residual;
#ifdef VK_BENCH_WITH_EIGEN
    state.counters["difference"] = agree;
    state.counters["eigenAMD_factor_s"] = Seconds(e1, e2);
    state.counters["eigenAMD_total_s"] = Seconds(e0, e3);
    state.counters["eigenAMD_L_nnz"] = static_cast<double>(amd.matrixL().nestedExpression().nonZeros());
    state.counters["eigenAMD_peak_MiB"] = amdPeak;
    state.counters["eigenNat_factor_s"] = Seconds(n1, n2);
    state.counters["eigenNat_total_s"] = Seconds(n0, n3);
    state.counters["ratio_vs_AMD"] = factor / Seconds(e1, e2);
    state.counters["ratio_vs_Nat"] = factor / Seconds(n1, n2);
#endif
  }
}

// m = 57: 3 x 58 x 57 = 9918 equations; m = 182: 3 x 183 x 182 = 99918.
BENCHMARK(BM_PlateSkyline)->Arg(57)->Arg(182)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
