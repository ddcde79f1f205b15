#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <new>
#include <numbers>
#include <random>
#include <vector>

#include "fem/coreFemException.h"
#include "fem/coreSkylineEngine.h"
#include "fem/coreSkylineMatrix.h"
#include "fem/coreSkylineSolver.h"
#include "platform/MemoryStatus.h"
#include "platform/MessageSink.h"
#include "tests/fem/SkylineTestSupport.h"

using skylinetest::Bar;
using skylinetest::DenseSolve;
using skylinetest::Element;
using skylinetest::RandomModel;
using skylinetest::RelativeError;
using skylinetest::TestOwner;

namespace {

constexpr coreSolverStatus kSuccess = coreSolverStatus::success;

// Runs `f` and returns the code of the coreFemException it throws, or -1.
template <typename F>
int32_t FailureCode(F f) {
  try {
    f();
  } catch (const coreFemException& e) {
    return e.code;
  }
  return -1;
}

// Scalar systems: node i's x dof carries row i of K; y dofs are restrained.
// One element holds all nodes plus a fully restrained extra node, so the
// nodes keep their order and equation i is node i's x dof.
TestOwner ScalarModel(const std::vector<std::vector<double>>& K) {
  const auto n = static_cast<int32_t>(K.size());
  TestOwner owner(n + 1, 2);
  Element el;
  for (int32_t i = 0; i <= n; ++i) el.nodes.push_back(i);
  const int32_t m = 2 * (n + 1);
  el.K.assign(static_cast<size_t>(m) * m, 0.0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) el.K[static_cast<size_t>(2 * i) * m + 2 * j] = K[i][j];
    owner.Restrain(i, 1);
  }
  owner.Restrain(n, 0);
  owner.Restrain(n, 1);
  owner.elements.push_back(el);
  return owner;
}

class MemoryLimit {
 public:
  explicit MemoryLimit(uint64_t bytes, bool ok = true) {
    SetMemoryStatusProvider([bytes, ok](MemoryStatus* out) {
      out->totalPhysical = bytes;
      out->availablePhysical = bytes;
      return ok;
    });
  }
  ~MemoryLimit() { SetMemoryStatusProvider({}); }
};

}  // namespace

TEST(SkylineSolver, OneEquationGivesLoadOverStiffness) {
  TestOwner owner = ScalarModel({{8.0}});
  coreSkylineSolver solver(&owner);
  ASSERT_EQ(solver.Factorize(), kSuccess);
  EXPECT_EQ(solver.EquationCount(), 1);
  std::vector<double> u(4, 0.0);
  solver.Solve({3.0, 0.0, 0.0, 0.0}, u);
  EXPECT_DOUBLE_EQ(u[0], 3.0 / 8.0);
}

TEST(SkylineSolver, TwoByTwoPivotsFactorAndSolution) {
  TestOwner owner = ScalarModel({{4.0, 2.0}, {2.0, 3.0}});
  coreSkylineSolver solver(&owner);
  ASSERT_EQ(solver.Factorize(), kSuccess);
  coreSkylineMatrix* matrix = solver.Engine()->Matrix();
  ASSERT_EQ(matrix->EquationCount(), 2);
  EXPECT_EQ(matrix->ProfileSize(), 3);
  EXPECT_DOUBLE_EQ(matrix->Pivot(1), 4.0);
  EXPECT_DOUBLE_EQ(matrix->Pivot(2), 2.0);
  EXPECT_DOUBLE_EQ(matrix->Entries()[2], 0.5);  // l_12 above the second diagonal
  std::vector<double> F = {2.0, 0.0, 1.0, 0.0, 0.0, 0.0};
  const std::vector<double> F0 = F;
  std::vector<double> u(6, -7.0);
  solver.Solve(F, u);
  EXPECT_DOUBLE_EQ(u[0], 0.5);
  EXPECT_DOUBLE_EQ(u[2], 0.0);
  EXPECT_EQ(u[1], -7.0);  // restrained dofs are not written
  EXPECT_EQ(F, F0);
}

TEST(SkylineSolver, NumericalFailuresRaiseCode100) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> K;
    int32_t kind;  // diagnostic expected, 0 for success
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"zero diagonal", {{1.0, 0.0}, {0.0, 0.0}}, kSkylineZeroDiagonal},
      {"tiny diagonal", {{1.0, 0.0}, {0.0, 1e-17}}, kSkylineZeroDiagonal},
      {"singular", {{1.0, 1.0}, {1.0, 1.0}}, kSkylineZeroPivot},
      {"indefinite", {{1.0, 2.0}, {2.0, 1.0}}, kSkylineNotPositive},
      {"negative diagonal", {{-2.0, 0.0}, {0.0, -3.0}}, kSkylineNotPositive},
      {"not finite", {{1.0, nan}, {nan, 1.0}}, kSkylineNotPositive},
      {"infinite", {{1.0, 0.0}, {0.0, INFINITY}}, kSkylineNotPositive},
      {"1 and 1e14: 2.85 digits", {{1.0, 0.0}, {0.0, 1e14}}, kSkylineFewDigits},
      {"1 and 1e12: 4.85 digits", {{1.0, 0.0}, {0.0, 1e12}}, 0},
      // Pivots far above 2^-52 and 10.8 digits, but the second keeps only
      // 2^-40 (9.1e-13) of its own diagonal: a mechanism's rounding. At 2^-30
      // of it, a slender but held structure.
      {"pivot 2^-40 of its diagonal", {{1.0, 1024.0}, {1024.0, 1048576.0 + 0x1p-20}}, kSkylineZeroPivot},
      {"pivot 2^-30 of its diagonal", {{1.0, 1024.0}, {1024.0, 1048576.0 + 0x1p-10}}, 0},
      // 1e3 is below 2^-52 times the largest diagonal 1e20.
      {"pivot lost against the largest diagonal", {{1e20, 0.0}, {0.0, 1e3}}, kSkylineZeroPivot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestOwner owner = ScalarModel(c.K);
    coreSkylineSolver solver(&owner);
    const coreSolverStatus status = solver.Factorize();
    EXPECT_EQ(status, c.kind != 0 ? coreSolverStatus::numericalIssue : kSuccess);
    EXPECT_EQ(solver.Info(), status);
    EXPECT_EQ(solver.Engine()->Matrix()->LastDiagnosticKind(), c.kind);
    if (c.kind != 0) {
      // The failure names its equation (the x dof of node 1 or 0) and says why.
      EXPECT_EQ(solver.Failure().code, 100);
      EXPECT_GT(solver.Failure().equation, 0);
      EXPECT_EQ(solver.Failure().node, solver.Failure().equation - 1);
      EXPECT_EQ(solver.Failure().dof, 0);
      EXPECT_FALSE(solver.Failure().message.empty());
      // A failed factorisation leaves nothing to solve with, and says so.
      std::vector<double> u(6, 5.0);
      EXPECT_EQ(solver.Solve(std::vector<double>(6, 1.0), u), coreSolverStatus::notFactorized);
      EXPECT_EQ(solver.Info(), coreSolverStatus::notFactorized);
      EXPECT_EQ(u, std::vector<double>(6, 5.0));
    }
  }
}

// The pivot bound on an assembled structure: a truss 400 panels long and one
// deep (chords, verticals and diagonals of axial stiffness k), pinned at its
// left bottom node. Held also along y at its right bottom node it factorises,
// every pivot keeping more than 1e-3 of its assembled diagonal. Without that
// roller it may turn about the pin: its stiffness is singular, and the
// factorisation refuses it, although rounding leaves the pivot of the free
// motion a few 1e-9 of its diagonal (negative here), far above both 2^-52
// and the bound: no pivot bound alone tells a long mechanism from a slender
// structure, which is why the analysis checks the supports first. The same
// at k = 1e-6 and 1e6.
TEST(SkylineSolver, PivotBoundOnAnAssembledTruss) {
  constexpr int32_t kPanels = 400;
  constexpr double kPi = std::numbers::pi;
  for (const double k : {1e-6, 1e6}) {
    for (const bool roller : {true, false}) {
      SCOPED_TRACE("k " + std::to_string(k) + (roller ? ", pin and roller" : ", one pin"));
      // Node i at (i, 0), node kPanels + 1 + i at (i, 1).
      TestOwner owner(2 * (kPanels + 1), 2);
      auto top = [](int32_t i) { return kPanels + 1 + i; };
      for (int32_t i = 0; i < kPanels; ++i) {
        owner.elements.push_back(Bar(i, i + 1, k, 0.0));
        owner.elements.push_back(Bar(top(i), top(i + 1), k, 0.0));
        owner.elements.push_back(Bar(i, top(i + 1), k / std::numbers::sqrt2, kPi / 4));
        owner.elements.push_back(Bar(i, top(i), k, kPi / 2));
      }
      owner.elements.push_back(Bar(kPanels, top(kPanels), k, kPi / 2));
      owner.Restrain(0, 0);
      owner.Restrain(0, 1);
      if (roller) owner.Restrain(kPanels, 1);
      // The assembled diagonal of each node's dofs.
      std::vector<double> diagonal(static_cast<size_t>(owner.GetNodeCount()) * 2, 0.0);
      for (const Element& bar : owner.elements)
        for (size_t a = 0; a < 4; ++a) diagonal[static_cast<size_t>(bar.nodes[a / 2]) * 2 + a % 2] += bar.K[a * 4 + a];
      coreSkylineSolver solver(&owner);
      const coreSolverStatus status = solver.Factorize();
      const coreSkylineMatrix* matrix = solver.Engine()->Matrix();
      if (roller) {
        ASSERT_EQ(status, kSuccess) << solver.Failure().message;
        double smallest = INFINITY;  // of d_j / a_jj
        for (int32_t node = 0; node < owner.GetNodeCount(); ++node)
          for (int32_t dof = 0; dof < 2; ++dof)
            if (const int32_t j = solver.EquationOf(node, dof); j > 0)
              smallest = std::fmin(smallest, matrix->Pivot(j) / diagonal[static_cast<size_t>(node) * 2 + dof]);
        EXPECT_GT(smallest, 1e-3);
        continue;
      }
      ASSERT_EQ(status, coreSolverStatus::numericalIssue);
      const coreFemException& failure = solver.Failure();
      const double ratio = matrix->Pivot(failure.equation) /
                           diagonal[static_cast<size_t>(failure.node) * 2 + static_cast<size_t>(failure.dof)];
      EXPECT_TRUE(matrix->LastDiagnosticKind() == kSkylineZeroPivot ||
                  matrix->LastDiagnosticKind() == kSkylineNotPositive)
          << failure.message;
      EXPECT_GT(std::fabs(ratio), 1e3 * kSkylinePivotRatio);
    }
  }
}

// An allocation that fails while the owner builds an element matrix or a
// node's local system leaves as the solver's failure, never as a C++
// exception the analysis does not expect.
TEST(SkylineSolver, AllocationFailuresRaiseCode100) {
  class FailingOwner : public TestOwner {
   public:
    FailingOwner() : TestOwner(2, 2) {}
    bool failStiffness = false;
    bool failLocalSystem = false;
    int32_t GetElementStiffnessMatrix(int32_t element, std::vector<double>& K) override {
      if (failStiffness) throw std::bad_alloc();
      return TestOwner::GetElementStiffnessMatrix(element, K);
    }
    bool GetNodeLocalSystem(int32_t node, std::vector<double>& R) override {
      if (failLocalSystem) throw std::bad_alloc();
      return TestOwner::GetNodeLocalSystem(node, R);
    }
  };
  FailingOwner owner;
  owner.elements.push_back(Bar(0, 1, 5.0, 0.0));
  owner.Restrain(0, 0);
  owner.Restrain(0, 1);
  owner.Restrain(1, 1);
  owner.angles[1] = 0.0;
  coreSkylineSolver solver(&owner);
  owner.failStiffness = true;
  EXPECT_EQ(solver.Factorize(), coreSolverStatus::outOfMemory);
  EXPECT_EQ(solver.Failure().code, 100);
  owner.failStiffness = false;
  ASSERT_EQ(solver.Factorize(), kSuccess);
  owner.failLocalSystem = true;
  std::vector<double> u(4, 3.0);
  EXPECT_EQ(solver.Solve({0.0, 0.0, 1.0, 0.0}, u), coreSolverStatus::outOfMemory);
  EXPECT_EQ(u, std::vector<double>(4, 3.0));
  owner.failLocalSystem = false;
  EXPECT_EQ(solver.Solve({0.0, 0.0, 1.0, 0.0}, u), kSuccess);
  EXPECT_EQ(solver.Failure().code, 0);
}

// Counts the equation table cannot hold are refused before anything is
// numbered (a dof count beyond 16 bits would wrap the table's row length).
TEST(SkylineSolver, CountsOutsideTheTableAreRefused) {
  for (const int32_t dofs : {0, -2, 40000}) {
    SCOPED_TRACE(dofs);
    TestOwner owner(2, dofs);
    Element el{{0, 1}, {}};
    owner.elements.push_back(el);
    coreSkylineSolver solver(&owner);
    EXPECT_EQ(solver.Factorize(), coreSolverStatus::invalidInput);
    EXPECT_EQ(solver.EquationCount(), 0);
  }
  coreSkylineEngine engine(nullptr);
  EXPECT_EQ(engine.PrepareSkyline(-1, 2, 2), coreSolverStatus::invalidInput);
  EXPECT_EQ(engine.PrepareSkyline(1, -2, 2), coreSolverStatus::invalidInput);
}

TEST(SkylineSolver, SignificantDigitsFormula) {
  EXPECT_NEAR(SignificantDigits(1e14, 1.0, 2), 3.0 - std::log10(std::sqrt(2.0)), 1e-12);
  EXPECT_NEAR(SignificantDigits(1e12, 1.0, 2), 5.0 - std::log10(std::sqrt(2.0)), 1e-12);
  EXPECT_EQ(SignificantDigits(1.0, 1e-17, 2), 0.0);
}

TEST(SkylineSolver, EverythingRestrainedBuildsNothingAndLeavesResults) {
  TestOwner owner(2, 2);
  owner.elements.push_back(Bar(0, 1, 5.0, 0.0));
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t i = 0; i < 2; ++i) owner.Restrain(k, i);
  coreSkylineSolver solver(&owner);
  ASSERT_EQ(solver.Factorize(), kSuccess);
  EXPECT_EQ(solver.EquationCount(), 0);
  EXPECT_EQ(solver.Engine()->Matrix()->ProfileSize(), 0);
  std::vector<double> u = {1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(solver.Solve({9.0, 9.0, 9.0, 9.0}, u), kSuccess);
  EXPECT_EQ(u, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
}

TEST(SkylineSolver, ProfileBeyondMemoryFailsCleanly) {
  std::mt19937 rng(7);
  TestOwner owner = RandomModel(30, 2, 40, rng);
  coreSkylineSolver solver(&owner);
  {
    MemoryLimit limit(4096);
    EXPECT_EQ(solver.Factorize(), coreSolverStatus::outOfMemory);
    EXPECT_EQ(solver.Failure().code, 100);
  }
  {
    MemoryLimit unreadable(0, false);
    EXPECT_EQ(solver.Factorize(), coreSolverStatus::outOfMemory);
  }
  std::vector<double> u(60, 1.0);
  EXPECT_EQ(solver.Solve(std::vector<double>(60, 1.0), u), coreSolverStatus::notFactorized);
  EXPECT_EQ(u, std::vector<double>(60, 1.0));
  EXPECT_EQ(solver.Factorize(), kSuccess);
}

TEST(SkylineSolver, HugeProfileSizeDoesNotOverflowTheMemoryCheck) {
  coreSkylineMatrix matrix(nullptr, 0, nullptr);
  MemoryLimit limit(uint64_t{1} << 40);  // 1 TiB
  // 8 x 2^61 bytes wraps a 64-bit product to 0; it must not pass as fitting.
  EXPECT_EQ(matrix.SkylineMemoryFit(int64_t{1} << 61, 0, 1, 0), 0);
  EXPECT_EQ(matrix.SkylineMemoryFit(int64_t{1} << 30, 1624, 1, 0), int64_t{1} << 30);
  // Paging allowed: the entries that fit.
  EXPECT_EQ(matrix.SkylineMemoryFit(int64_t{1} << 61, 0, 1, 1), int64_t{1} << 37);
}

// Random SPD systems against LAPACK through every path: one factorisation,
// many right-hand sides, loads untouched, the matrix's own many-vector
// substitution and product, and the paged storage.
TEST(SkylineSolver, RandomSystemsMatchDenseReference) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const int32_t dofs = 2 + static_cast<int32_t>(seed % 2);
    const int32_t nodes = 5 + static_cast<int32_t>(rng() % 40);
    TestOwner owner = RandomModel(nodes, dofs, nodes + static_cast<int32_t>(rng() % 20), rng);
    if (seed % 3 == 0) owner.Restrain(static_cast<int32_t>(rng() % nodes), 0);
    if (seed % 4 == 0)
      for (int32_t i = 0; i < dofs; ++i) owner.Restrain(nodes - 1, i);

    coreSkylineSolver solver(&owner);
    ASSERT_EQ(solver.Factorize(), kSuccess);
    std::uniform_real_distribution<double> u01(-1.0, 1.0);
    for (int rhs = 0; rhs < 3; ++rhs) {
      std::vector<double> F(static_cast<size_t>(nodes * dofs));
      for (double& f : F) f = u01(rng);
      const std::vector<double> F0 = F;
      std::vector<double> u(F.size(), 0.0);
      EXPECT_EQ(solver.Solve(F, u), kSuccess);
      EXPECT_EQ(F, F0);
      int info = 0;
      const std::vector<double> ref = DenseSolve(owner, F, &info);
      ASSERT_EQ(info, 0);
      EXPECT_LT(RelativeError(u, ref), 1e-10);
    }
  }
}

TEST(SkylineSolver, MatrixPathsMatchDenseReference) {
  std::mt19937 rng(42);
  const int32_t nodes = 40;
  TestOwner owner = RandomModel(nodes, 2, 60, rng);
  coreSkylineSolver front(&owner);  // callbacks only
  ASSERT_EQ(front.Factorize(), kSuccess);
  const int32_t n = front.EquationCount();
  ASSERT_EQ(n, 2 * nodes);
  coreDofTable* table = front.Engine()->DofTable();

  // Product with the assembled matrix, against the dense K over the same
  // equations: K x computed with dense loops from the element matrices.
  coreSkylineMatrix assembled(table, owner.GetElementCount(), &front);
  ASSERT_EQ(assembled.BuildSkylineProfile(n, 100, 1, 0, 0, 0), kSuccess);
  assembled.AssembleSkyline(n);
  std::vector<double> x(n + 1), y(n + 1), yRef(n + 1, 0.0), diag(n + 1);
  std::uniform_real_distribution<double> u01(-1.0, 1.0);
  for (int32_t i = 1; i <= n; ++i) x[i] = u01(rng);
  assembled.MultiplySkyline(x.data(), y.data(), n);
  assembled.ExtractSkylineDiagonal(diag.data());
  std::vector<int32_t> eq;
  for (int32_t e = 1; e <= owner.GetElementCount(); ++e) {
    table->ElementEquations(e, &eq);
    const Element& el = owner.elements[e - 1];
    const auto m = static_cast<int32_t>(eq.size());
    for (int32_t p = 0; p < m; ++p)
      for (int32_t q = 0; q < m; ++q) yRef[eq[p]] += el.K[static_cast<size_t>(p) * m + q] * x[eq[q]];
  }
  for (int32_t i = 1; i <= n; ++i) {
    EXPECT_NEAR(y[i], yRef[i], 1e-12 * (1.0 + std::fabs(yRef[i])));
    EXPECT_GT(diag[i], 0.0);
  }

  // Many right-hand sides at once, in memory and paged through a file.
  std::string pagingFile;
  for (bool paged : {false, true}) {
    SCOPED_TRACE(paged ? "paged" : "in memory");
    coreSkylineMatrix matrix(table, owner.GetElementCount(), &front);
    if (paged) {
      // Room for about a quarter of the profile: several blocks in a file.
      const int64_t profile = assembled.ProfileSize();
      MemoryLimit limit(static_cast<uint64_t>(2 * profile + 2000 + 8 * n));
      // At most two blocks to start with: the split starts again with more.
      ASSERT_EQ(matrix.BuildSkylineProfile(n, 2, 1, 1, 0, 0), kSuccess);
      EXPECT_TRUE(matrix.Validate());
      EXPECT_EQ(matrix.StorageMode(), 2);
      EXPECT_GT(matrix.BlockCount(), 2);
    } else {
      ASSERT_EQ(matrix.BuildSkylineProfile(n, 100, 1, 0, 0, 0), kSuccess);
      EXPECT_TRUE(matrix.Validate());
      EXPECT_EQ(matrix.BlockCount(), 1);
    }
    matrix.AssembleSkyline(n);
    matrix.FactorizeSkyline(n);
    if (paged) {
      // A private file with a unique name, removed with the matrix.
      const std::string name = matrix.PagingFileName();
      EXPECT_NE(name.find("/RIG"), std::string::npos);
      struct stat info {};
      ASSERT_EQ(stat(name.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0600u);
      coreSkylineMatrix other(table, owner.GetElementCount(), &front);
      ASSERT_EQ(other.OpenSkylineTempFile(0), kSuccess);
      EXPECT_NE(other.PagingFileName(), name);
      other.CloseSkylineTempFile();
      EXPECT_EQ(stat(other.PagingFileName().c_str(), &info), -1);
    }
    // b = K x for three known x; solving must give x back.
    std::vector<std::vector<double>> xs(3, std::vector<double>(n + 1, 0.0));
    std::vector<std::vector<double>> bs = xs;
    for (auto& xi : xs)
      for (int32_t i = 1; i <= n; ++i) xi[i] = u01(rng);
    for (size_t r = 0; r < 3; ++r) assembled.MultiplySkyline(xs[r].data(), bs[r].data(), n);
    double* vectors[3] = {bs[0].data(), bs[1].data(), bs[2].data()};
    matrix.SubstituteSkylineMany(vectors, 3, n);
    for (size_t r = 0; r < 3; ++r)
      for (int32_t i = 1; i <= n; ++i) EXPECT_NEAR(bs[r][i], xs[r][i], 1e-9) << "vector " << r << " eq " << i;
    std::vector<double> single(n + 1, 0.0);
    assembled.MultiplySkyline(xs[0].data(), single.data(), n);
    matrix.SubstituteSkyline(single.data(), n);
    for (int32_t i = 1; i <= n; ++i) EXPECT_NEAR(single[i], xs[0][i], 1e-9);
    pagingFile = matrix.PagingFileName();
  }
  struct stat info {};
  EXPECT_EQ(stat(pagingFile.c_str(), &info), -1);  // removed with its matrix
}

TEST(SkylineSolver, ResultsDoNotDependOnNodeNumbering) {
  std::mt19937 rng(3);
  const int32_t nodes = 25;
  TestOwner owner = RandomModel(nodes, 3, 35, rng);
  owner.Restrain(4, 0);
  std::vector<int32_t> perm(nodes);
  for (int32_t i = 0; i < nodes; ++i) perm[i] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  TestOwner renamed(nodes, 3);
  for (const Element& el : owner.elements) {
    Element copy = el;
    for (int32_t& k : copy.nodes) k = perm[k];
    renamed.elements.push_back(copy);
  }
  renamed.Restrain(perm[4], 0);

  std::vector<double> F(nodes * 3), G(nodes * 3);
  std::uniform_real_distribution<double> u01(-1.0, 1.0);
  for (int32_t k = 0; k < nodes; ++k)
    for (int32_t i = 0; i < 3; ++i) G[perm[k] * 3 + i] = F[k * 3 + i] = u01(rng);
  coreSkylineSolver a(&owner), b(&renamed);
  ASSERT_EQ(a.Factorize(), kSuccess);
  ASSERT_EQ(b.Factorize(), kSuccess);
  std::vector<double> ua(F.size(), 0.0), ub(F.size(), 0.0);
  a.Solve(F, ua);
  b.Solve(G, ub);
  for (int32_t k = 0; k < nodes; ++k)
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(ua[k * 3 + i], ub[perm[k] * 3 + i], 1e-10);
}

TEST(SkylineSolver, EquationsCoverFreeDofsOfUsedNodesOnly) {
  // Nodes 0-1-2 in a chain of bars, node 3 in no element, node 0 fixed.
  TestOwner owner(4, 2);
  owner.elements.push_back(Bar(0, 1, 10.0, 0.0));
  owner.elements.push_back(Bar(1, 2, 10.0, 0.0));
  owner.elements.push_back(Bar(1, 2, 4.0, std::numbers::pi / 2));
  owner.elements.push_back(Bar(0, 1, 4.0, std::numbers::pi / 2));
  owner.Restrain(0, 0);
  owner.Restrain(0, 1);
  coreSkylineSolver solver(&owner);
  ASSERT_EQ(solver.Factorize(), kSuccess);
  EXPECT_EQ(solver.EquationCount(), 4);
  coreDofTable* table = solver.Engine()->DofTable();
  EXPECT_TRUE(table->IsOrphan(4));
  EXPECT_EQ(table->NodeRow(4)[0], 0);
  EXPECT_EQ(table->NodeRow(1)[0], 0);

  // Known answer: two springs of 10 in series along x, two of 4 along y.
  std::vector<double> u(8, -1.0);
  solver.Solve({0, 0, 0, 0, 1.0, 2.0, 7.0, 7.0}, u);
  EXPECT_NEAR(u[4], 1.0 / 10 + 1.0 / 10, 1e-14);
  EXPECT_NEAR(u[5], 2.0 / 4 + 2.0 / 4, 1e-14);
  EXPECT_NEAR(u[2], 0.1, 1e-14);
  EXPECT_EQ(u[6], -1.0);  // the orphan node is not written
  EXPECT_EQ(u[0], -1.0);

  // Each equation names its node and dof.
  for (int32_t e = 1; e <= 4; ++e) {
    int32_t node = 0;
    int16_t dof = -1;
    table->FindEquation(e, node, dof);
    ASSERT_GE(dof, 0);
    EXPECT_EQ(table->NodeRow(node)[dof], e);
  }
  int32_t node = -5;
  int16_t dof = -5;
  EXPECT_EQ(table->FindEquation(99, node, dof), 3);
  EXPECT_EQ(node, -5);  // nothing written without a hit
}

TEST(SkylineSolver, DiagnosticNamesTheFailingEquation) {
  // Node 2 has no stiffness along y: its uy equation has a zero diagonal.
  TestOwner owner(3, 2);
  owner.elements.push_back(Bar(0, 1, 10.0, 0.0));
  owner.elements.push_back(Bar(0, 1, 10.0, std::numbers::pi / 2));
  owner.elements.push_back(Bar(1, 2, 10.0, 0.0));
  owner.Restrain(0, 0);
  owner.Restrain(0, 1);
  coreSkylineSolver solver(&owner);
  EXPECT_EQ(solver.Factorize(), coreSolverStatus::numericalIssue);
  coreSkylineMatrix* matrix = solver.Engine()->Matrix();
  EXPECT_EQ(matrix->LastDiagnosticKind(), kSkylineZeroDiagonal);
  int32_t node = 0;
  int16_t dof = -1;
  solver.Engine()->DofTable()->FindEquation(matrix->LastDiagnosticEquation(), node, dof);
  EXPECT_EQ(node, 3);
  EXPECT_EQ(dof, 1);
  // The failure carries the same place: mesh node 2 (0-based), dof 1.
  const coreFemException& failure = solver.Failure();
  EXPECT_EQ(failure.code, 100);
  EXPECT_EQ(failure.equation, matrix->LastDiagnosticEquation());
  EXPECT_EQ(failure.node, 2);
  EXPECT_EQ(failure.dof, 1);
  EXPECT_NE(failure.message.find("zero diagonal"), std::string::npos) << failure.message;
  EXPECT_NE(failure.message.find("node 2, dof 1"), std::string::npos) << failure.message;
}

// Skew supports: a bar from a fixed node 0 to node 1 along x, node 1 held
// against the direction of its local x axis only.
TEST(SkylineSolver, SkewSupports) {
  struct Case {
    double angle;     // of the bar and of the local system together
    bool skew;        // local system set (otherwise a global support)
  };
  for (const Case& c : {Case{0.0, false}, Case{0.0, true}, Case{0.3, true}, Case{std::numbers::pi / 2, true}}) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << (c.skew ? " skew" : " global"));
    // Load P along the bar and 4 across it: the bar takes P, the support the
    // rest, so node 1 moves P / k along the bar and not across it.
    TestOwner owner(2, 2);
    owner.elements.push_back(Bar(0, 1, 5.0, c.angle));
    owner.Restrain(0, 0);
    owner.Restrain(0, 1);
    owner.Restrain(1, 1);
    if (c.skew) owner.angles[1] = c.angle;
    coreSkylineSolver solver(&owner);
    ASSERT_EQ(solver.Factorize(), kSuccess);
    EXPECT_EQ(solver.EquationCount(), 1);
    const double P = 3.0;
    const std::vector<double> F = {0.0, 0.0, P * std::cos(c.angle) - 4.0 * std::sin(c.angle),
                                   P * std::sin(c.angle) + 4.0 * std::cos(c.angle)};
    std::vector<double> u(4, 0.0);
    solver.Solve(F, u);
    EXPECT_NEAR(u[2], P / 5.0 * std::cos(c.angle), 1e-14);
    EXPECT_NEAR(u[3], P / 5.0 * std::sin(c.angle), 1e-14);
    EXPECT_EQ(F[2], P * std::cos(c.angle) - 4.0 * std::sin(c.angle));
  }
}

namespace {

// The descriptor of the open file at `path` in this process, -1 when none.
int DescriptorOf(const std::string& path) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int found = -1;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    if (path == target) found = std::atoi(entry->d_name);
  }
  closedir(dir);
  return found;
}

// Puts `device` (opened with `flags`) in place of the file behind `fd`.
void Replace(int fd, const char* device, int flags) {
  const int other = open(device, flags);
  ASSERT_GE(other, 0);
  ASSERT_EQ(dup2(other, fd), fd);
  close(other);
}

class RecordingSink : public MessageSink {
 public:
  RecordingSink() { previous_ = SetMessageSink(this); }
  ~RecordingSink() override { SetMessageSink(previous_); }
  int Show(const MessageRequest& request) override {
    texts.push_back(request.text);
    return IDOK;
  }
  std::vector<std::string> texts;

 private:
  MessageSink* previous_;
};

}  // namespace

// Paged storage: every fault of the paging file (it cannot be created,
// written or read, or it was cut short) fails the step with code 100, a
// message naming the block and the file, and the numbered message shown; no
// solution computed from a block that was never read comes back.
TEST(SkylineSolver, PagingFileFaultsFailTheStep) {
  std::mt19937 rng(42);
  TestOwner owner = RandomModel(40, 2, 60, rng);
  coreSkylineSolver front(&owner);
  ASSERT_EQ(front.Factorize(), kSuccess);
  const int32_t n = front.EquationCount();
  coreDofTable* table = front.Engine()->DofTable();
  const int64_t profile = front.Engine()->Matrix()->ProfileSize();

  enum class Fault {
    none,
    cannotCreate,
    cannotWrite,
    truncatedBeforeFactorising,
    truncatedBeforeSolving,
    cannotRead,
    cannotReadForMany
  };
  struct Case {
    const char* name;
    Fault fault;
    const char* message;  // numbered message expected, "" for none
  };
  const Case cases[] = {
      {"no fault", Fault::none, ""},
      {"cannot be created", Fault::cannotCreate, "1901"},
      {"cannot be written", Fault::cannotWrite, "1901"},
      {"cut short before the factorisation", Fault::truncatedBeforeFactorising, "1904"},
      {"cut short before the solution", Fault::truncatedBeforeSolving, "1940"},
      {"cannot be read", Fault::cannotRead, "1940"},
      {"cannot be read, two vectors at once", Fault::cannotReadForMany, "1950"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    coreSkylineMatrix matrix(table, owner.GetElementCount(), &front);
    {
      MemoryLimit limit(static_cast<uint64_t>(2 * profile + 2000 + 8 * n));
      ASSERT_EQ(matrix.BuildSkylineProfile(n, 2, 1, 1, 0, 0), kSuccess);
    }
    ASSERT_EQ(matrix.StorageMode(), 2);
    std::vector<double> v(static_cast<size_t>(n) + 1, 1.0);
    std::vector<double> w(static_cast<size_t>(n) + 1, 2.0);
    const std::vector<double> v0 = v, w0 = w;
    std::string failure;
    auto run = [&] {
      try {
        if (c.fault == Fault::cannotCreate) {
          const char* old = std::getenv("TMPDIR");
          const std::string saved = old != nullptr ? old : "";
          setenv("TMPDIR", "/nonexistent-vaskerin-directory", 1);
          struct Restore {
            std::string value;
            bool had;
            ~Restore() { had ? setenv("TMPDIR", value.c_str(), 1) : unsetenv("TMPDIR"); }
          } restore{saved, old != nullptr};
          matrix.AssembleSkyline(n);
        }
        if (c.fault == Fault::cannotWrite) {
          ASSERT_EQ(matrix.OpenSkylineTempFile(0), kSuccess);
          Replace(DescriptorOf(matrix.PagingFileName()), "/dev/full", O_RDWR);
        }
        matrix.AssembleSkyline(n);
        if (c.fault == Fault::truncatedBeforeFactorising) ASSERT_EQ(truncate(matrix.PagingFileName().c_str(), 8), 0);
        matrix.FactorizeSkyline(n);
        if (c.fault == Fault::truncatedBeforeSolving) ASSERT_EQ(truncate(matrix.PagingFileName().c_str(), 8), 0);
        if (c.fault == Fault::cannotRead || c.fault == Fault::cannotReadForMany)
          Replace(DescriptorOf(matrix.PagingFileName()), "/dev/null", O_WRONLY);
        if (c.fault == Fault::cannotReadForMany) {
          double* both[2] = {v.data(), w.data()};
          matrix.SubstituteSkylineMany(both, 2, n);
        } else {
          matrix.SubstituteSkyline(v.data(), n);
        }
      } catch (const coreFemException& e) {
        EXPECT_EQ(e.code, 100);
        failure = e.message;
      }
    };
    run();
    if (c.fault == Fault::none) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(matrix.LastFailure(), kSuccess);
      EXPECT_TRUE(sink.texts.empty());
      continue;
    }
    EXPECT_EQ(matrix.LastFailure(), coreSolverStatus::ioFailure);
    EXPECT_NE(failure.find(std::string("Error number ") + c.message), std::string::npos) << failure;
    EXPECT_NE(
        failure.find(c.fault == Fault::cannotCreate ? "/nonexistent-vaskerin-directory" : "block 1 of the paging file"),
        std::string::npos)
        << failure;
    EXPECT_EQ(sink.texts, std::vector<std::string>{c.message});
    if (c.fault == Fault::truncatedBeforeSolving || c.fault == Fault::cannotRead ||
        c.fault == Fault::cannotReadForMany) {
      // Blocks are read before the vectors are touched: they keep their values.
      EXPECT_EQ(v, v0);
      EXPECT_EQ(w, w0);
    }
  }
}

// The matrix refuses a substitution before its factorisation is complete.
TEST(SkylineSolver, SubstitutionWithoutFactorsFails) {
  TestOwner owner = ScalarModel({{2.0}});
  coreSkylineSolver front(&owner);
  ASSERT_EQ(front.Factorize(), kSuccess);
  coreSkylineMatrix matrix(front.Engine()->DofTable(), owner.GetElementCount(), &front);
  ASSERT_EQ(matrix.BuildSkylineProfile(1, 100, 1, 0, 0, 0), kSuccess);
  double v[2] = {0.0, 4.0};
  EXPECT_EQ(FailureCode([&] { matrix.SubstituteSkyline(v, 1); }), 100);
  matrix.AssembleSkyline(1);
  EXPECT_EQ(FailureCode([&] { matrix.SubstituteSkyline(v, 1); }), 100);
  EXPECT_EQ(matrix.LastFailure(), coreSolverStatus::notFactorized);
  EXPECT_EQ(v[1], 4.0);
  matrix.FactorizeSkyline(1);
  matrix.SubstituteSkyline(v, 1);
  EXPECT_EQ(v[1], 2.0);
}
