// Exact orientation and in-circle signs on near-degenerate inputs, the
// tolerant comparisons, vertex ordering and rounding to a quantum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "MesherFixture.h"
#include "mesh/delaunay/MH_Predicates.h"

using namespace mhtest;

namespace {

__extension__ typedef __int128 Int128;

// Exact sign of the orientation of points whose coordinates are integer
// multiples of 2^-53 below 2^5 in magnitude, by 128-bit integer arithmetic.
int ExactOrientSign(const MH_Vertex& a, const MH_Vertex& b, const MH_Vertex& c) {
  auto I = [](double v) { return static_cast<Int128>(std::ldexp(v, 53)); };
  const Int128 acx = I(a.x) - I(c.x), bcy = I(b.y) - I(c.y);
  const Int128 acy = I(a.y) - I(c.y), bcx = I(b.x) - I(c.x);
  const Int128 det = acx * bcy - acy * bcx;
  return det > 0 ? 1 : (det < 0 ? -1 : 0);
}

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

TEST(Predicates, ExactConstants) {
  MH_Mesher m;  // sets the constants up
  EXPECT_EQ(MH_Exact.epsilon, std::ldexp(1.0, -53));
  EXPECT_EQ(MH_Exact.splitter, 134217729.0);
}

TEST(Predicates, OrientationNearALineIsExactInSign) {
  // Shewchuk's classic grid: points a few units in the last place around
  // (0.5, 0.5) against the line through (12, 12) and (24, 24). Plain
  // floating point gets many of these signs wrong; stage A cannot decide.
  MH_Mesher m;
  const MH_Vertex b(12, 12), c(24, 24);
  const double ulp = std::ldexp(1.0, -53);
  int decidedByZero = 0;
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      const MH_Vertex a(0.5 + i * ulp, 0.5 + j * ulp);
      const int expected = ExactOrientSign(a, b, c);
      ASSERT_EQ(Sign(m.OrientationTest(&a, &b, &c)), expected) << i << "," << j;
      ASSERT_EQ(Sign(m.OrientationTest(&b, &c, &a)), expected) << i << "," << j;
      ASSERT_EQ(Sign(m.OrientationTest(&c, &b, &a)), -expected) << i << "," << j;
      decidedByZero += expected == 0;
    }
  EXPECT_EQ(decidedByZero, 64);  // exactly the diagonal i == j is on the line
}

TEST(Predicates, CollinearAndCocircularFarFromTheOrigin) {
  MH_Mesher m;
  for (double offset : {0.0, 1e6, std::ldexp(1.0, 50) - 64, -3.5e12}) {
    SCOPED_TRACE(offset);
    // Slope 2 line: exactly collinear.
    const MH_Vertex a(offset, offset + 3), b(offset + 8, offset + 19), c(offset + 4, offset + 11);
    EXPECT_EQ(m.OrientationTest(&a, &b, &c), 0.0);
    // Unit square corners: exactly cocircular.
    const MH_Vertex p(offset, offset), q(offset + 1, offset), r(offset + 1, offset + 1),
        s(offset, offset + 1);
    EXPECT_EQ(m.InCircleTest(&p, &q, &r, &s), 0.0);
  }
}

TEST(Predicates, InCircleWithInexactDifferences) {
  // Four points on the circle x^2 + y^2 = p^2 + q^2 whose coordinate
  // differences are not representable, so every stage up to D is needed;
  // moving the fourth point by one unit in the last place puts it exactly
  // outside or inside.
  MH_Mesher m;
  const double p = std::ldexp(1.0, 33) + 0.5, q = std::ldexp(1.0, -20);
  const MH_Vertex a(p, q), b(-p, q), c(p, -q);
  ASSERT_GT(m.OrientationTest(&a, &b, &c), 0.0);
  const MH_Vertex on(q, p), out(q, std::nextafter(p, 1e300)), in(q, std::nextafter(p, 0.0));
  EXPECT_EQ(m.InCircleTest(&a, &b, &c, &on), 0.0);
  EXPECT_LT(m.InCircleTest(&a, &b, &c, &out), 0.0);
  EXPECT_GT(m.InCircleTest(&a, &b, &c, &in), 0.0);
  // The same with the orientation reversed flips the sign.
  EXPECT_GT(m.InCircleTest(&b, &a, &c, &out), 0.0);
}

TEST(Predicates, InCircleAgainstExactIntegers) {
  // Integer points near a large circle: differences and products are exact
  // in 128-bit integers, while the double evaluation of the lifted terms
  // rounds.
  std::mt19937_64 rng(17);
  MH_Mesher m;
  const int64_t k = 1 << 22;
  const int64_t cx = 1LL << 40, cy = -(1LL << 39);
  const int64_t onCircle[4][2] = {{3 * k, 4 * k}, {-4 * k, 3 * k}, {-3 * k, -4 * k}, {5 * k, 0}};
  std::uniform_int_distribution<int> jitter(-2, 2);
  int nonzero = 0;
  for (int trial = 0; trial < 500; ++trial) {
    int64_t pt[4][2];
    for (int i = 0; i < 4; ++i) {
      pt[i][0] = cx + onCircle[i][0] + (i == 3 ? jitter(rng) : 0);
      pt[i][1] = cy + onCircle[i][1] + (i == 3 ? jitter(rng) : 0);
    }
    Int128 d[3][2];
    for (int i = 0; i < 3; ++i) {
      d[i][0] = pt[i][0] - pt[3][0];
      d[i][1] = pt[i][1] - pt[3][1];
    }
    auto lift = [&](int i) { return d[i][0] * d[i][0] + d[i][1] * d[i][1]; };
    auto minor = [&](int i, int j) { return d[i][0] * d[j][1] - d[j][0] * d[i][1]; };
    const Int128 det = lift(0) * minor(1, 2) + lift(1) * minor(2, 0) + lift(2) * minor(0, 1);
    const int expected = det > 0 ? 1 : (det < 0 ? -1 : 0);
    nonzero += expected != 0;
    MH_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = MH_Vertex(double(pt[i][0]), double(pt[i][1]));
    ASSERT_EQ(Sign(m.InCircleTest(&v[0], &v[1], &v[2], &v[3])), expected) << "trial " << trial;
  }
  EXPECT_GT(nonzero, 300);
}

TEST(Predicates, TolerantComparisons) {
  EXPECT_TRUE(MH_NearlyEqual(1.0, 1.0 + 1e-13));
  EXPECT_FALSE(MH_NearlyEqual(1.0, 1.0 + 2e-12));
  EXPECT_FALSE(MH_NearlyEqual(0.0, 1e-300));
  EXPECT_TRUE(MH_NearlyEqual(0.0, 0.0));
  EXPECT_FALSE(MH_NearlyEqual(NAN, NAN));
  EXPECT_FALSE(MH_Greater(1.0 + 1e-13, 1.0));
  EXPECT_TRUE(MH_Greater(1.0 + 2e-12, 1.0));
  EXPECT_FALSE(MH_Less(1.0, 1.0 + 1e-13));
  EXPECT_TRUE(MH_Less(-1.0, 1.0));
}

TEST(Predicates, RoundToQuantum) {
  EXPECT_EQ(MH_RoundToQuantum(1.25, 0.5), 1.5);
  EXPECT_EQ(MH_RoundToQuantum(-1.25, 0.5), -1.0);
  EXPECT_EQ(MH_RoundToQuantum(3.0, 1.0), 3.0);
  EXPECT_NEAR(MH_RoundToQuantum(0.123456789, 1e-3), 0.123, 1e-15);
}

TEST(Ordering, SortByXThenTolerantY) {
  MH_Random random;
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> u(0, 20);
  std::vector<MH_Vertex> store(500);
  std::vector<MH_Vertex*> a;
  for (auto& v : store) {
    v = MH_Vertex{1.0 * u(rng), 1.0 * u(rng)};
    a.push_back(&v);
  }
  // Two values within the tolerance order by y.
  store[0] = MH_Vertex(5.0, 9.0);
  store[1] = MH_Vertex(5.0 + 1e-14, 1.0);
  MH_SortVertices(a.data(), static_cast<uint32_t>(a.size()), random);
  for (size_t i = 1; i < a.size(); ++i) {
    const bool ordered = MH_Less(a[i - 1]->x, a[i]->x) ||
                         (MH_NearlyEqual(a[i - 1]->x, a[i]->x) && !MH_Greater(a[i - 1]->y, a[i]->y));
    ASSERT_TRUE(ordered) << i;
  }
}

TEST(Ordering, NotANumberStillEnds) {
  MH_Random random;
  std::vector<MH_Vertex> store(200);
  std::vector<MH_Vertex*> a;
  for (size_t i = 0; i < store.size(); ++i) {
    store[i] = MH_Vertex(i % 7 == 0 ? NAN : double(i % 13), double(i % 5));
    a.push_back(&store[i]);
  }
  MH_SortVertices(a.data(), static_cast<uint32_t>(a.size()), random);
  MH_SortAlternateAxes(a.data(), static_cast<uint32_t>(a.size()), 1, random);
  std::sort(a.begin(), a.end());
  EXPECT_EQ(std::unique(a.begin(), a.end()), a.end());  // a permutation
}

TEST(Ordering, MedianAndAlternateAxes) {
  MH_Random random;
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<MH_Vertex> store(301);
  std::vector<MH_Vertex*> a;
  for (auto& v : store) {
    v = MH_Vertex{u(rng), u(rng)};
    a.push_back(&v);
  }
  const uint32_t median = 150;
  MH_SelectMedian(a.data(), 301, median, 1, random);
  // The cut at the median separates the two halves along y.
  double below = -1, above = 2;
  for (uint32_t i = 0; i < 301; ++i) {
    if (i < median) below = std::max(below, a[i]->y);
    if (i >= median) above = std::min(above, a[i]->y);
  }
  EXPECT_LE(below, above);
  // Three vertices are ordered by x whatever the axis asked for.
  MH_Vertex p(3, 0), q(1, 5), r(2, -5);
  MH_Vertex* three[3] = {&p, &q, &r};
  MH_SortAlternateAxes(three, 3, 1, random);
  EXPECT_EQ(three[0], &q);
  EXPECT_EQ(three[1], &r);
  EXPECT_EQ(three[2], &p);
}

// The triangulation's order by its definition: the kept vertices in exact
// (x, y) order, cut in the middle, then each half cut alternately at its
// exact (y, x) median and in the middle of its x order, down to three.
std::vector<MH_Vertex*> ArrangedByDefinition(std::vector<MH_Vertex*> part, int axis) {
  if (part.size() <= 3) return part;
  const size_t d = part.size() / 2;
  std::vector<MH_Vertex*> left, right;
  if (axis) {
    auto yx = [](const MH_Vertex* p, const MH_Vertex* q) { return p->y < q->y || (p->y == q->y && p->x < q->x); };
    std::vector<MH_Vertex*> byY = part;
    std::nth_element(byY.begin(), byY.begin() + long(d), byY.end(), yx);
    for (MH_Vertex* v : part) (yx(v, byY[d]) ? left : right).push_back(v);
  } else {
    left.assign(part.begin(), part.begin() + long(d));
    right.assign(part.begin() + long(d), part.end());
  }
  std::vector<MH_Vertex*> out = ArrangedByDefinition(left, 1 - axis);
  const std::vector<MH_Vertex*> r = ArrangedByDefinition(right, 1 - axis);
  out.insert(out.end(), r.begin(), r.end());
  return out;
}

TEST(Ordering, TriangulationOrderFollowsItsDefinition) {
  // Sets large enough for the bucket sorts, and ones that defeat them (no
  // spread in x, one far outlier) or force the tolerant order.
  constexpr uint32_t n = 5000;
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> u(0, 1);
  struct Case {
    const char* name;
    std::function<MH_Vertex(uint32_t)> at;
  };
  const std::vector<Case> cases = {
      {"uniform", [&](uint32_t) { return MH_Vertex{u(rng), u(rng)}; }},
      {"lattice with repeats", [&](uint32_t i) { return MH_Vertex(double(i % 61 % 50), double(i % 47)); }},
      {"one vertical line", [&](uint32_t) { return MH_Vertex(1.0, u(rng)); }},
      {"cluster and an outlier",
       [&](uint32_t i) { return i == 7 ? MH_Vertex(1e9, -1e9) : MH_Vertex{1e-6 * u(rng), 1e-6 * u(rng)}; }},
      {"nearly equal x", [&](uint32_t i) { return MH_Vertex(1.0 + double(i % 3) * 1e-14 + double(i / 3), u(rng)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MH_Vertex> store(n);
    for (uint32_t i = 0; i < n; ++i) store[i] = c.at(i);
    std::vector<MH_Vertex*> input;
    for (auto& v : store) input.push_back(&v);
    for (int16_t dwyer : {int16_t{0}, int16_t{1}}) {
      MH_Random random;
      std::vector<MH_Vertex*> a = input, reported;
      const uint32_t m =
          MH_OrderForTriangulation(a.data(), n, dwyer, [&](MH_Vertex* v) { reported.push_back(v); }, random);
      // Kept and dropped: a permutation, the dropped ones at the back as
      // reported, each nearly equal in both coordinates to a kept one.
      ASSERT_EQ(std::vector<MH_Vertex*>(a.begin() + m, a.end()), reported);
      std::vector<MH_Vertex*> all = a;
      std::sort(all.begin(), all.end());
      std::vector<MH_Vertex*> sortedInput = input;
      std::sort(sortedInput.begin(), sortedInput.end());
      ASSERT_EQ(all, sortedInput);
      for (const MH_Vertex* d : reported)
        EXPECT_TRUE(std::any_of(a.begin(), a.begin() + m, [d](const MH_Vertex* k) {
          return MH_NearlyEqual(k->x, d->x) && MH_NearlyEqual(k->y, d->y);
        }));
      std::vector<MH_Vertex*> kept(a.begin(), a.begin() + m);
      std::sort(kept.begin(), kept.end(), [](const MH_Vertex* p, const MH_Vertex* q) {
        return p->x < q->x || (p->x == q->x && p->y < q->y);
      });
      EXPECT_EQ(std::vector<MH_Vertex*>(a.begin(), a.begin() + m), dwyer ? ArrangedByDefinition(kept, 0) : kept);
      // The positions' form gives the same order.
      MH_Random again;
      std::vector<uint32_t> positions(n);
      ASSERT_EQ(MH_OrderPositionsForTriangulation(input.data(), n, dwyer, [](MH_Vertex*) {}, again,
                                                  positions.data()),
                m);
      for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(input[positions[k]], a[k]) << k;
    }
  }
}

}  // namespace
