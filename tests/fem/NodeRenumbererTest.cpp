#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fem/coreDofTable.h"
#include "fem/coreNodeRenumberer.h"
#include "fem/coreSkylineCallbacks.h"

namespace {

// Elements given directly as 1-based node lists.
class ListCallbacks : public coreSkylineCallbacks {
 public:
  explicit ListCallbacks(std::vector<std::vector<int32_t>> elements) : elements_(std::move(elements)) {}
  int32_t GetElementNodes(int32_t element, std::vector<int32_t>& nodes) override {
    nodes = elements_.at(static_cast<size_t>(element - 1));
    return static_cast<int32_t>(nodes.size());
  }
  int32_t GetNodeRestraints(int32_t, int16_t*) override { return 0; }
  int32_t GetElementStiffness(int32_t, std::vector<double>&) override { return 1; }
  int32_t Count() const { return static_cast<int32_t>(elements_.size()); }

 private:
  std::vector<std::vector<int32_t>> elements_;
};

struct Result {
  std::vector<int32_t> order;
  std::vector<int32_t> orphans;
  coreSolverStatus status;
  int32_t bandwidth;
};

Result Renumber(const std::vector<std::vector<int32_t>>& elements, int32_t nodes) {
  ListCallbacks callbacks(elements);
  coreNodeRenumberer renumberer(&callbacks);
  Result r;
  r.order.assign(static_cast<size_t>(nodes), 0);
  r.status = renumberer.RenumberNodes(r.order.data(), callbacks.Count(), nodes, r.orphans);
  r.bandwidth = renumberer.MaxBandwidth();
  return r;
}

}  // namespace

TEST(NodeRenumberer, Cases) {
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> elements;
    int32_t nodes;
    std::vector<int32_t> order;    // position -> 1-based node
    std::vector<int32_t> orphans;  // count, then nodes
    int32_t bandwidth;
  };
  const Case cases[] = {
      // Own bandwidth 2; from node 2 the order 2, 1, 3 has bandwidth 1; the
      // trial from node 3 only ties and is not taken.
      {"star of three", {{1, 2}, {1, 3}}, 3, {2, 1, 3}, {}, 1},
      // A chain already numbered along itself keeps its order.
      {"numbered chain", {{1, 2}, {2, 3}, {3, 4}}, 4, {1, 2, 3, 4}, {}, 1},
      // A chain numbered 1-4-2-5-3 (bandwidth 3) is put in breadth-first order.
      {"scrambled chain", {{1, 4}, {4, 2}, {2, 5}, {5, 3}}, 5, {1, 4, 2, 5, 3}, {}, 1},
      // Two parts: numbered one after the other, by their lowest nodes.
      {"two parts", {{2, 4}, {1, 3}}, 4, {1, 3, 2, 4}, {}, 1},
      // Nodes 2 and 5 are in no element of two or more nodes: last numbers,
      // their own order, and listed as orphans.
      {"orphans", {{1, 3}, {3, 4}, {2}}, 5, {1, 3, 4, 2, 5}, {2, 2, 5}, 1},
      // Eight nodes in one element: every order has bandwidth 7.
      {"eight-node element", {{1, 2, 3, 4, 5, 6, 7, 8}}, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {}, 7},
      // A 0 ends the element's adjacency: node 3 lists node 1, but node 1
      // does not list node 3 (else the star from node 1 would give 2, 1, 3).
      {"end mark", {{3, 0, 1}, {1, 2}}, 3, {1, 2, 3}, {}, 1},
      // Node 3 lists 1 and 4, which do not list it: 3 and 4 form a part of
      // their own, and its trials never step into the part of nodes 1 and 2.
      {"one-sided neighbour in another part", {{1, 2}, {3, 0, 1, 4}}, 4, {1, 2, 3, 4}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Renumber(c.elements, c.nodes);
    EXPECT_EQ(r.status, coreSolverStatus::success);
    EXPECT_EQ(r.order, c.order);
    EXPECT_EQ(r.orphans, c.orphans);
    EXPECT_EQ(r.bandwidth, c.bandwidth);
  }
}

TEST(NodeRenumberer, ZeroEndsAdjacencyAndBadNumbersNeverHang) {
  // {5, 0, 6}: node 5 gets neighbour 6, node 6 gets none. {0, 7}: node 7 is
  // in a two-node element but has no neighbour at all and is never reached.
  // Out-of-range numbers are ignored. The order stays a permutation.
  const Result r = Renumber({{1, 2}, {5, 0, 6}, {0, 7}, {3, 99, -4}, {3, 4}}, 7);
  EXPECT_EQ(r.status, coreSolverStatus::success);
  std::vector<int32_t> sorted = r.order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(r.order.back(), 7);  // the unreachable node comes last
  EXPECT_TRUE(r.orphans.empty());
}

// A callback that reports more nodes than it wrote, or a negative count, is
// read only as far as its list reaches, by the renumbering and by the
// equation table alike.
TEST(NodeRenumberer, CountsBeyondTheListAreCut) {
  class Overstating : public ListCallbacks {
   public:
    Overstating() : ListCallbacks({{1, 2}, {2, 3}}) {}
    int32_t GetElementNodes(int32_t element, std::vector<int32_t>& nodes) override {
      const int32_t count = ListCallbacks::GetElementNodes(element, nodes);
      return element == 1 ? count + 5 : -3;
    }
  };
  Overstating callbacks;
  coreNodeRenumberer renumberer(&callbacks);
  std::vector<int32_t> order(3, 0), orphans;
  EXPECT_EQ(renumberer.RenumberNodes(order.data(), 2, 3, orphans), coreSolverStatus::success);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(orphans, (std::vector<int32_t>{1, 3}));  // the second element counts no node

  coreDofTable table(2, 3, 2, &callbacks);
  int32_t equations = 0;
  ASSERT_EQ(table.Build(equations), coreSolverStatus::success);
  EXPECT_EQ(equations, 4);
  std::vector<int32_t> buffer;
  EXPECT_EQ(table.ElementEquations(1, &buffer), 4);
  EXPECT_EQ(buffer.size(), 4u);
  EXPECT_EQ(table.ElementEquations(2, &buffer), 0);
}

TEST(NodeRenumberer, GridIsNumberedAcrossTheShortSide) {
  // A 3 x 12 grid of 4-node cells numbered along the long side has bandwidth
  // 13; breadth-first from a corner runs across the short side.
  const int32_t nx = 12;
  const int32_t ny = 3;
  auto id = [&](int32_t i, int32_t j) { return j * nx + i + 1; };
  std::vector<std::vector<int32_t>> cells;
  for (int32_t j = 0; j + 1 < ny; ++j)
    for (int32_t i = 0; i + 1 < nx; ++i) cells.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
  const Result r = Renumber(cells, nx * ny);
  EXPECT_EQ(r.status, coreSolverStatus::success);
  EXPECT_LE(r.bandwidth, 5);
  EXPECT_LT(r.bandwidth, nx + 1);
}

// Trials start only from a few nodes near the ends of each part, so the
// renumbering stays linear in the mesh size: a 40 x 40 grid scrambled by a
// fixed permutation is renumbered with a bounded number of trials and a
// bandwidth near the grid's width.
TEST(NodeRenumberer, FewTrialsOnALargeGrid) {
  const int32_t n = 40;
  std::vector<int32_t> label(static_cast<size_t>(n * n));
  for (int32_t k = 0; k < n * n; ++k) label[static_cast<size_t>(k)] = k + 1;
  for (int32_t k = n * n - 1; k > 0; --k)
    std::swap(label[static_cast<size_t>(k)], label[static_cast<size_t>((k * 7919) % (k + 1))]);
  auto id = [&](int32_t i, int32_t j) { return label[static_cast<size_t>(j * n + i)]; };
  std::vector<std::vector<int32_t>> cells;
  for (int32_t j = 0; j + 1 < n; ++j)
    for (int32_t i = 0; i + 1 < n; ++i) cells.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
  ListCallbacks callbacks(cells);
  coreNodeRenumberer renumberer(&callbacks);
  std::vector<int32_t> order(static_cast<size_t>(n * n)), orphans;
  ASSERT_EQ(renumberer.RenumberNodes(order.data(), callbacks.Count(), n * n, orphans), coreSolverStatus::success);
  EXPECT_LE(renumberer.TrialCount(), 24);
  EXPECT_LE(renumberer.MaxBandwidth(), 2 * n + 2);
}
