// Boundary node lists: expansion, reversal, counts, node lists from points,
// synchronised nodes and divided user lines.
#include "mesh/pipeline/BoundaryNodeLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "geometry/PointPredicates.h"
#include "mesh/engines/ContourMeasures.h"
#include "tests/mesh/pipeline/BridgeFixture.h"

namespace {

using List = std::vector<std::int32_t>;

class NodeLists : public BridgeTest {};

TEST_F(NodeLists, PlainExpansionDropsMarkersAndCommands) {
  List out{99};
  ExpandNodeList(out, {5, -2, 3, 6, 0}, nullptr, nullptr, nullptr);
  EXPECT_EQ(out, (List{5, 6, 0}));
  ExpandNodeList(out, {5, -1, 6, -4, -6, 7, -999, 0, 8}, nullptr, nullptr, nullptr);
  EXPECT_EQ(out, (List{5, 6, -6, 7, -999, 0, 8})) << "commands dropped, items below -5 copied";
  EXPECT_EQ(PlainNodeLoop({5, -2, 3, 6, 0}), (List{5, 6, 0, 0}));
}

TEST_F(NodeLists, ExpandingMakesDivisionNodes) {
  const std::int32_t a = Node(0, 0), b = Node(4, 0);
  List out;
  ExpandNodeList(out, {a, -2, 3, b, 0}, &StaticAddNode, &StaticGetNodeNormalized, nullptr);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out.front(), a);
  EXPECT_EQ(out[4], b);
  EXPECT_EQ(out.back(), 0);
  for (int i = 1; i <= 3; ++i) {
    const Point3D p = At(out[static_cast<std::size_t>(i)]);
    EXPECT_DOUBLE_EQ(p.x, i) << "at " << i << "/4 of the segment";
    EXPECT_EQ(p.y, 0.0);
  }

  // The last segment runs back to the list's first node.
  ExpandNodeList(out, {a, b, -2, 1, 0}, &StaticAddNode, &StaticGetNodeNormalized, nullptr);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_DOUBLE_EQ(At(out[2]).x, 2.0);

  // A segment whose divisions are taken from a shared segment gets none.
  std::vector<DefNodeDataset> data(5);
  data[2].divisionMode = 2;
  ExpandNodeList(out, {a, -2, 2, b, 0}, &StaticAddNode, &StaticGetNodeNormalized, &data);
  EXPECT_EQ(out, (List{a, b, 0}));
}

TEST_F(NodeLists, ReversingKeepsMarkersWithTheirSegments) {
  EXPECT_EQ(([] {
              List l{1, 2, -2, 3, 4, 0};
              ReverseNodeList(l);
              return l;
            }()),
            (List{4, -2, 3, 2, 1, 0}));
  // Twice is the identity, with markers anywhere (also on the closing
  // segment), with and without a final 0.
  const List cases[] = {{1, 2, -2, 3, 4, 0}, {1, -2, 2, 2, 3, -2, 5, 0}, {1, 2, 3}, {7, -2, 1, 8}, {1, 0}, {}};
  for (const List& c : cases) {
    List l = c;
    ReverseNodeList(l);
    ReverseNodeList(l);
    EXPECT_EQ(l, c);
  }
}

TEST_F(NodeLists, SideInteriorNodeCount) {
  const List a{1, -2, 3, 2, 0}, b{1, 0}, c{0}, d{1, -1, 2, -7, 0};
  EXPECT_EQ(SideInteriorNodeCount(a.data()), 3);
  EXPECT_EQ(SideInteriorNodeCount(b.data()), 1);
  EXPECT_EQ(SideInteriorNodeCount(c.data()), 0);
  EXPECT_EQ(SideInteriorNodeCount(d.data()), 1) << "-1 counts 0, an item below -5 counts 1";
  EXPECT_EQ(SideInteriorNodeCount(nullptr), 0);
}

class PrepLists : public PrepOnBridge {};

TEST_F(PrepLists, NodeListFromPointsWritesDivisionMarkers) {
  ModContour piece;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(3, 0, 0), Point3D(3, 3, 0)}) piece.inputNodes.emplace_back(p);
  piece.inputNodes[0].dataset.divisionCount = 0;
  piece.inputNodes[1].dataset.divisionCount = 2;
  piece.inputNodes[2].dataset.divisionCount = 0;
  d4MeshPrep& d = *prep_->impl;
  d.quickMode = 1;  // keep the counts given
  std::vector<Point3D> points;
  for (const auto& n : piece.inputNodes) points.push_back(n.position);

  List out;
  std::vector<DefNodeDataset> data;
  d.BuildNodeListFromPoints(out, points, 0, &piece, &data);
  const std::int32_t a = Node(0, 0), b = Node(3, 0), c = Node(3, 3);
  EXPECT_EQ(out, (List{a, b, -2, 2, c, 0}));
  EXPECT_EQ(data.size(), 5u) << "one record per item";

  d.options.quadratic = 1;
  out.clear();
  d.BuildNodeListFromPoints(out, points, 0, &piece, nullptr);
  EXPECT_EQ(out, (List{a, -2, 1, b, -2, 5, c, -2, 1, a, 0})) << "2k + 1 on every segment; the first node closes";

  // Orientation +1 (clockwise) reverses this counter-clockwise list.
  d.options.quadratic = 0;
  out.clear();
  d.BuildNodeListFromPoints(out, points, 1, &piece, nullptr);
  EXPECT_EQ(out, (List{c, -2, 2, b, a, 0}));
}

TEST_F(PrepLists, SynchronisedNodeSharesTheSegmentsDivisions) {
  const std::int32_t a = Node(0, 0), n = Node(6, 0), m = Node(2, 0);
  List list{a, -2, 5, n, 0};
  std::vector<DefNodeDataset> data(list.size());
  d4MeshPrep& d = *prep_->impl;
  EXPECT_EQ(d.InsertSynchronizedNodes(list, {m}, &data), 1);
  EXPECT_EQ(list, (List{a, -2, 1, m, -2, 3, n, 0}));
  EXPECT_EQ(data.size(), list.size());

  // A node on a segment without divisions goes in after its start; a node on
  // no segment is left out; skip synchronisation inserts nothing.
  const std::int32_t q = Node(6, 3), mid = Node(6, 1), off = Node(9, 9);
  List plain{n, q, 0};
  d.InsertSynchronizedNodes(plain, {mid, off}, nullptr);
  EXPECT_EQ(plain, (List{n, mid, q, 0}));
  d.options.skipSync = 1;
  List kept{n, q, 0};
  d.InsertSynchronizedNodes(kept, {mid}, nullptr);
  EXPECT_EQ(kept, (List{n, q, 0}));
}

TEST_F(PrepLists, ListNodeAtASharpCornerIsNotInsertedIntoTheOtherSide) {
  d4MeshPrep& d = *prep_->impl;
  // A loop whose last node comes back to its first along the first segment
  // (a corner of 3e-3 degrees at a), within the segment's tolerance band.
  const std::int32_t a = Node(0, 0), b = Node(10, 0), c = Node(5, 5), near = Node(1, 5e-5);
  List corner{a, b, c, near, 0};
  d.InsertSynchronizedNodes(corner, {near}, nullptr);
  EXPECT_EQ(corner, (List{a, b, c, near, 0})) << "the corner's own node stays where the loop has it";
  const std::int32_t other = Node(2, 5e-5);
  d.InsertSynchronizedNodes(corner, {other}, nullptr);
  EXPECT_EQ(corner, (List{a, other, b, c, near, 0})) << "another node there is on the segment";

  // A loop that comes down from afar to touch its first segment away from
  // its ends is a contact: the node goes in.
  const std::int32_t top = Node(10, 5), touch = Node(5, 5e-5), left = Node(0, 5);
  List touching{a, b, top, touch, left, 0};
  d.InsertSynchronizedNodes(touching, {touch}, nullptr);
  EXPECT_EQ(touching, (List{a, touch, b, top, touch, left, 0}));
}

TEST_F(PrepLists, UserLinesAreDividedIntoPieces) {
  d4MeshPrep& d = *prep_->impl;
  const std::int32_t a = Node(0, 0), b = Node(3, 0);
  d.userLines = {UserEleData(a, b, 0, -1, 4)};
  EXPECT_EQ(d.DivideUserLine(0, 0, 1, nullptr), 1);
  EXPECT_EQ(d.userLines.size(), 1u) << "count 0 leaves the line";
  EXPECT_EQ(d.userLines[0].second, b);
  EXPECT_TRUE(d.innerNodes.empty());

  EXPECT_EQ(d.DivideUserLine(0, 2, 1, nullptr), 1);
  ASSERT_EQ(d.userLines.size(), 3u);
  ASSERT_EQ(d.innerNodes.size(), 2u);
  const std::int32_t p = d.innerNodes[0], q = d.innerNodes[1];
  EXPECT_DOUBLE_EQ(At(p).x, 1.0);
  EXPECT_DOUBLE_EQ(At(q).x, 2.0);
  EXPECT_EQ(d.userLines[0].first, a);
  EXPECT_EQ(d.userLines[0].second, p);
  EXPECT_EQ(d.userLines[1].first, p);
  EXPECT_EQ(d.userLines[1].second, q);
  EXPECT_EQ(d.userLines[2].first, q);
  EXPECT_EQ(d.userLines[2].second, b);
  EXPECT_EQ(d.userLines[2].index, 4) << "the pieces keep the line's source fields";

  d.userLines.push_back(UserEleData(a, 9999, 0, -1, -1));
  EXPECT_EQ(d.DivideUserLine(3, 2, 1, nullptr), 0) << "an end node that does not read";
  EXPECT_EQ(d.userLines.size(), 4u);

  // A provider with points of its own along user lines: by default such a
  // user line is left whole; a line of another list is divided.
  class LinePoints : public ExtStructureInterface {
   public:
    std::int32_t GetLinePoints(std::vector<Point3D>* points, const Point3D& p, const Point3D& q) override {
      points->push_back(0.5 * (p + q));
      return 1;
    }
  } provider;
  SetCurrentStructure(&provider);
  const std::int32_t c = Node(0, 5), e = Node(4, 5);
  d.userLines = {UserEleData(c, e, 0, -1, -1)};
  std::vector<UserEleData> pieces = d.userLines;
  d.innerNodes.clear();
  EXPECT_EQ(d.DivideUserLine(0, 1, 1, nullptr), 1);
  EXPECT_EQ(d.userLines.size(), 1u);
  EXPECT_EQ(d.userLines[0].second, e);
  EXPECT_TRUE(d.innerNodes.empty());
  EXPECT_EQ(d.DivideUserLine(0, 1, 1, &pieces), 1);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(At(pieces[0].second).Distance({2, 5, 0}), 0.0);
  SetCurrentStructure(nullptr);
}

// Inserts node m into list (and data) by the synchronisation's rules,
// written out here independently of the step: the first segment in list order
// that holds m strictly inside takes it; a segment without divisions gets m
// after its start; otherwise its division count is shared between the two
// parts by m's distance from the nearer end (parts shorter than 1.5 target
// sizes get none), or, for a segment whose divisions a shared segment
// fixes, dropped.
void ReferenceInsert(List& list, std::vector<DefNodeDataset>* data, std::int32_t m, const QUARNOPT& options,
                       const ModContour* meshed) {
  const auto read = [](std::int32_t node, Point3D& p) {
    p = Point3D();
    return node > 0 && StaticGetNodeNormalized(node, &p.x, &p.y) == 0;
  };
  Point3D v;
  if (!read(m, v)) return;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == 0) continue;
    if (list[i] == -2) {
      ++i;
      continue;
    }
    const std::size_t next = i + 1 < list.size() && list[i + 1] == -2 ? i + 3 : i + 1;
    const std::int32_t a = list[i];
    const std::int32_t succ = next >= list.size() || list[next] == 0 ? list[0] : list[next];
    Point3D pa, pn;
    if (m == a || m == succ || !read(a, pa) || !read(succ, pn) || PointOnSegment3D(pa, pn, v, 1) == 0) continue;

    const std::int32_t k = next == i + 3 ? list[i + 2] : 0;
    const DefNodeDataset record = data != nullptr && i < data->size() ? (*data)[i] : DefNodeDataset();
    if (k <= 0) {
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i + 1), m);
      if (data != nullptr && i < data->size()) data->insert(data->begin() + static_cast<std::ptrdiff_t>(i + 1), record);
      return;
    }
    List replacement{m};
    if (data == nullptr || i >= data->size() || record.divisionMode != 2) {
      const double e = GetGeomTolerance();
      const double dA = pa.Distance(v), dN = pn.Distance(v), length = pa.Distance(pn);
      bool fromA = !(pa.x > pn.x + e || (std::fabs(pa.x - pn.x) <= e && pa.y > pn.y + e));
      if (dN > dA + e) fromA = true;
      if (dA > dN + e) fromA = false;
      const double step = e + length / (k + 1);
      std::int32_t before = fromA ? static_cast<std::int32_t>(std::floor(dA / step))
                                  : k - static_cast<std::int32_t>(std::floor(dN / step)) - 1;
      const auto shorterThanOneAndAHalf = [&](const Point3D& p, const Point3D& q) {
        double ratio = 0.0;
        SegmentDivisionCountOfNodes(&options, meshed, p, q, -1, -1.0, &ratio);
        return ratio < 1.5;
      };
      if (before > 0 && shorterThanOneAndAHalf(pa, v)) before = 0;
      std::int32_t after = k - before - 1;
      if (after > 0 && shorterThanOneAndAHalf(v, pn)) after = 0;
      replacement.clear();
      if (before > 0) replacement.insert(replacement.end(), {-2, before});
      replacement.push_back(m);
      if (after > 0) replacement.insert(replacement.end(), {-2, after});
    }
    if (replacement.size() == 1) {
      list[i + 1] = m;
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i + 2));
      if (data != nullptr && i + 2 < data->size()) data->erase(data->begin() + static_cast<std::ptrdiff_t>(i + 2));
    } else {
      list[i + 1] = replacement[0];
      list[i + 2] = replacement[1];
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i + 3), replacement.begin() + 2, replacement.end());
      if (data != nullptr && i + 3 <= data->size())
        data->insert(data->begin() + static_cast<std::ptrdiff_t>(i + 3), replacement.size() - 2, record);
    }
    return;
  }
}

// Many nodes against a long list go through a grid of the list's segments,
// few through a walk of them; both must give what the rules give.
// The lists walk lattice rectangles (collinear runs, nodes on segments and
// at their ends), with division pairs of both modes, a second loop after a 0
// (often overlapping the first), repeated nodes and entries that are no node.
TEST_F(PrepLists, SynchronisedNodesGoWhereTheRulesPutThem) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  const unsigned seed = text != nullptr && *text != 0 ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 7u;
  std::mt19937 rng(seed);
  const auto integer = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  d4MeshPrep& d = *prep_->impl;
  int inserted = 0;
  for (int round = 0; round < 40; ++round) {
    List list;
    std::vector<std::int32_t> lattice;
    const auto walk = [&](int x0, int y0, int w, int h) {
      std::vector<std::pair<int, int>> ring;
      for (int x = 0; x < w; ++x) ring.emplace_back(x0 + x, y0);
      for (int y = 0; y < h; ++y) ring.emplace_back(x0 + w, y0 + y);
      for (int x = w; x > 0; --x) ring.emplace_back(x0 + x, y0 + h);
      for (int y = h; y > 0; --y) ring.emplace_back(x0, y0 + y);
      for (const auto& [x, y] : ring) {
        const std::int32_t node = Node(x, y);
        lattice.push_back(node);
        if (integer(0, 2) == 0) continue;  // left for the extra nodes
        list.push_back(integer(0, 40) == 0 ? 999999 : node);
        if (integer(0, 3) == 0) {
          list.push_back(-2);
          list.push_back(integer(0, 3) == 0 ? 0 : integer(1, 12));
        }
      }
      list.push_back(0);
    };
    const int x0 = integer(-5, 5), y0 = integer(-5, 5);
    const int w0 = integer(1, 40), h0 = integer(1, 40);
    walk(x0, y0, w0, h0);
    if (integer(0, 1) == 0) {  // a second loop, often along the first one's sides (nodes on two segments)
      const bool along = integer(0, 1) == 0;
      const int x1 = along ? x0 : integer(-5, 5), y1 = along ? y0 : integer(-5, 5);
      const int w1 = integer(1, 30), h1 = integer(1, 30);
      walk(x1, y1, w1, h1);
    }
    std::vector<DefNodeDataset> data(list.size());
    for (std::size_t k = 0; k < data.size(); ++k) {
      data[k].divisionMode = static_cast<std::int16_t>(integer(0, 1) * 2);
      data[k].divisionCount = static_cast<std::int32_t>(k);
    }
    if (integer(0, 3) == 0) data.resize(data.size() - static_cast<std::size_t>(integer(1, 3)));
    List extra;
    for (int k = 0; k < 150; ++k) {
      if (integer(0, 5) == 0) {
        const int x = integer(-5, 45), y = integer(-5, 45);
        extra.push_back(Node(x, y));
      } else {
        extra.push_back(lattice[static_cast<std::size_t>(integer(0, static_cast<int>(lattice.size()) - 1))]);
      }
    }

    List batch = list, single = list, reference = list;
    std::vector<DefNodeDataset> batchData = data, singleData = data, referenceData = data;
    const bool withData = integer(0, 1) == 0;
    d.InsertSynchronizedNodes(batch, extra, withData ? &batchData : nullptr);
    for (const std::int32_t m : extra) {
      d.InsertSynchronizedNodes(single, {m}, withData ? &singleData : nullptr);
      ReferenceInsert(reference, withData ? &referenceData : nullptr, m, d.options, &structure_);
    }
    const std::string where = "seed " + std::to_string(seed) + ", round " + std::to_string(round);
    ASSERT_EQ(batch, reference) << where << ": many at once";
    ASSERT_EQ(single, reference) << where << ": one at a time";
    for (const std::vector<DefNodeDataset>* got : {&batchData, &singleData}) {
      ASSERT_EQ(got->size(), referenceData.size()) << where;
      for (std::size_t k = 0; k < got->size(); ++k) {
        EXPECT_EQ((*got)[k].divisionCount, referenceData[k].divisionCount) << where << ", item " << k;
        EXPECT_EQ((*got)[k].divisionMode, referenceData[k].divisionMode) << where << ", item " << k;
      }
    }
    inserted += static_cast<int>(batch.size() - list.size());
  }
  EXPECT_GT(inserted, 200);
}

}  // namespace
