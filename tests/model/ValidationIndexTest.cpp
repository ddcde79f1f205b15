// The grid behind Validate and the incremental edge test finds every pair the
// all-pairs test finds: random figures (often crossing themselves, with free
// edges and holes, at scales from 1e-3 to 1e6 and far from the origin) get the
// same verdict from Validate as from a plain reference that tests every side
// against every other.
#include <algorithm>
#include <cmath>
#include <random>

#include "ModelTestSupport.h"
#include "model/PinchNode.h"
#include "model/SegmentGrid.h"
#include "model/coreGeometry.h"
#include "platform/Archive.h"

namespace {

template <class Fn>
bool AnySide(const std::vector<double>& xs, const std::vector<double>& ys, bool closed, Fn fn) {
  const size_t n = xs.size();
  if (n < 2) return false;
  for (size_t i = 0; i + 1 < n; ++i)
    if (fn(xs[i], ys[i], xs[i + 1], ys[i + 1])) return true;
  return closed && n > 2 && fn(xs[n - 1], ys[n - 1], xs[0], ys[0]);
}

// Validate's rules, every pair of sides tested (the segment test measures
// each pair by itself), and the pinch-node rule on every figure.
bool ReferenceValid(const ZarpModel2D& m) {
  const coreGeometry g;
  std::vector<double> xs, ys;
  for (const auto& [id, e] : m.m_edges) {
    const ModelNode& a = m.m_nodes.at(e.node1);
    const ModelNode& b = m.m_nodes.at(e.node2);
    if (a.x == b.x && a.y == b.y) return false;
  }
  for (const auto& [id, n] : m.m_nodes)
    if (!m.IsInsideModel(n.x, n.y)) return false;
  for (const auto& [id, e] : m.m_edges) {
    if (!e.isArc) continue;
    m.PolygoniseBoundary(ZarpModel2D::kEdge, id, xs, ys);
    for (size_t i = 0; i < xs.size(); ++i)
      if (!m.IsInsideModel(xs[i], ys[i])) return false;
  }
  // Every figure with its role: 0 contour 1, 1 inner contour, 2 hole, 3
  // free edge.
  struct Figure {
    int role;
    std::vector<double> xs, ys;
    bool closed;
  };
  std::vector<Figure> figures;
  for (const auto& [id, c] : m.m_contours) {
    Figure f{id == 1 ? 0 : 1, {}, {}, false};
    f.closed = m.PolygoniseBoundary(ZarpModel2D::kContour, id, f.xs, f.ys);
    figures.push_back(std::move(f));
  }
  for (const auto& [id, h] : m.m_holes) {
    Figure f{2, {}, {}, false};
    f.closed = m.PolygoniseBoundary(ZarpModel2D::kHole, id, f.xs, f.ys);
    figures.push_back(std::move(f));
  }
  for (const Figure& f : figures)
    if (RingPinchConflict(f.xs, f.ys, f.closed)) return false;
  for (const auto& [id, e] : m.m_edges)
    if (e.useCount == 0) {
      Figure f{3, {}, {}, false};
      m.PolygoniseBoundary(ZarpModel2D::kEdge, id, f.xs, f.ys);
      figures.push_back(std::move(f));
    }
  // The touching flag of a pair of roles, -1 for pairs not tested.
  auto rule = [](int a, int b, bool same) {
    static const int table[4][4] = {{0, 0, 1, 0}, {0, -1, 0, -1}, {1, 0, 1, 0}, {0, -1, 0, -1}};
    return same ? (a == 3 ? -1 : 0) : table[a][b];
  };
  for (size_t i = 0; i < figures.size(); ++i)
    for (size_t j = i; j < figures.size(); ++j) {
      const Figure& a = figures[i];
      const Figure& b = figures[j];
      const int touching = rule(a.role, b.role, i == j);
      if (touching < 0) continue;
      const bool conflict = AnySide(a.xs, a.ys, a.closed, [&](double ax, double ay, double bx, double by) {
        return AnySide(b.xs, b.ys, b.closed, [&](double cx, double cy, double dx, double dy) {
          return g.ClassifySegmentIntersection(ax, ay, bx, by, cx, cy, dx, dy, touching) ||
                 g.ClassifySegmentIntersection(cx, cy, dx, dy, ax, ay, bx, by, touching);
        });
      });
      if (conflict) return false;
    }
  return true;
}

// A closed figure through random points placed directly in the records.
void AddRandomFigure(ZarpModel2D& m, bool hole, int points, std::mt19937& rng, double scale,
                     double offset) {
  std::uniform_real_distribution<double> coord(0, 10);
  std::uniform_int_distribution<int> lattice(0, 10);
  ModelContour f;
  f.id = hole ? m.m_nextHoleId++ : m.m_nextContourId++;
  const bool onLattice = rng() % 2 == 0;  // shared x or y values, collinear runs
  for (int i = 0; i < points; ++i) {
    ModelNode n;
    n.x = offset + scale * (onLattice ? lattice(rng) : coord(rng));
    n.y = offset + scale * (onLattice ? lattice(rng) : coord(rng));
    n.id = m.m_nextNodeId++;
    n.useCount = 1;
    m.m_nodes[n.id] = n;
    f.nodeIds.push_back(n.id);
  }
  for (int i = 0; i < points; ++i) {
    ModelEdge e;
    e.node1 = f.nodeIds[i];
    e.node2 = f.nodeIds[(i + 1) % points];
    e.id = m.m_nextEdgeId++;
    e.useCount = 1;
    m.m_edges[e.id] = e;
    f.edgeIds.push_back(e.id);
  }
  (hole ? m.m_holes : m.m_contours)[f.id] = f;
}

TEST(ModelValidationIndex, ValidateAgreesWithEveryPairTested) {
  const unsigned seed = TestSeed(2024);
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  int valid = 0, invalid = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    ModelPtr m;
    const double scale = std::pow(10.0, static_cast<int>(rng() % 10) - 3);
    const double offset = rng() % 3 == 0 ? 1e6 : 0.0;
    // A box as contour 1 (valid case) or a random figure (often crossing).
    if (rng() % 2 == 0) {
      AddRandomFigure(*m, false, 3 + static_cast<int>(rng() % 30), rng, scale, offset);
    } else {
      ModelPtr box;
      AddContour(*m, {{offset, offset}, {offset + 10 * scale, offset}, {offset + 10 * scale, offset + 10 * scale},
                      {offset, offset + 10 * scale}});
    }
    for (int k = static_cast<int>(rng() % 3); k > 0; --k)
      AddRandomFigure(*m, true, 3 + static_cast<int>(rng() % 5), rng, scale / 3, offset + scale * 3);
    // A few free edges between random nodes.
    for (int k = static_cast<int>(rng() % 3); k > 0; --k) {
      const LONG a = 1 + static_cast<LONG>(rng() % m->m_nodes.size());
      const LONG b = 1 + static_cast<LONG>(rng() % m->m_nodes.size());
      VARIANT_BOOL ok;
      m->AddEdge(a, b, &ok);
    }
    VARIANT_BOOL ok;
    m->Validate(&ok);
    const bool expected = ReferenceValid(*m);
    EXPECT_EQ(ok != 0, expected);
    (expected ? valid : invalid)++;
  }
  // Both verdicts occur often enough for the comparison to mean something.
  EXPECT_GT(valid, 30);
  EXPECT_GT(invalid, 30);
}

// Point by point, each new edge is tested against the chain kept in the
// grid; the verdicts equal those of a model rebuilt (no kept grid) from the
// same records at every step.
TEST(ModelValidationIndex, KeptChainGridMatchesAFreshOne) {
  const unsigned seed = TestSeed(99);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coord(0, 40);
  for (int round = 0; round < 20; ++round) {
    ModelPtr m;
    VARIANT_BOOL ok;
    m->BeginContour(&ok);
    for (int i = 0; i < 60; ++i) {
      const double x = coord(rng) * 0.25, y = coord(rng) * 0.25;
      // The verdict of a model with no kept grid: an archive copy.
      auto ar = CArchive::ForStoring();
      m->Serialize(ar.get());
      ModelPtr copy;
      auto in = CArchive::ForLoading(ar->Buffer());
      ASSERT_EQ(copy->Serialize(in.get()), S_OK);
      LONG a, b;
      m->AddContourPoint(x, y, &a);
      copy->AddContourPoint(x, y, &b);
      ASSERT_EQ(a, b) << "round " << round << " step " << i;
      // Now and then a move invalidates the kept grid.
      if (i % 17 == 16) {
        const LONG node = m->m_contours.at(1).nodeIds.front();
        const double x = coord(rng) * 0.25, y = coord(rng) * 0.25;
        m->MoveNode(node, x, y, &ok);
      }
    }
  }
}

// The same for holes and inner contours, whose steps also test the point
// against the model and the edge against contour 1, the other holes and
// contours and the free edges, all kept from step to step: random points
// (some outside the model, in the other hole, or crossing the open figure)
// with edits between the steps that change those sides (a free edge added
// or deleted, an arc made, a hole deleted, a node moved, a node of the open
// figure deleted, a figure closed or refused and the next begun). At every
// step the answer and the stored records equal those of a model loaded from
// the archive before the step.
TEST(ModelValidationIndex, KeptBoundaryGridsMatchFreshOnes) {
  const unsigned seed = TestSeed(38);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coord(-2, 42);
  auto bytes = [](ZarpModel2D& m) {
    auto ar = CArchive::ForStoring();
    m.Serialize(ar.get());
    return ar->Buffer();
  };
  int refused = 0, accepted = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ModelPtr m;
    AddSquare(*m);
    ASSERT_EQ(AddHole(*m, {{6, 6}, {8, 6}, {8, 8}, {6, 8}}), 1);
    LONG a, b;
    VARIANT_BOOL ok;
    m->AddContourPoint(1, 9, &a);  // a free edge
    m->AddContourPoint(4, 9.5, &b);
    m->AddEdge(a, b, &ok);
    ASSERT_NE(ok, 0);
    const bool hole = round % 3 != 2;
    hole ? m->BeginHole(&ok) : m->BeginContour(&ok);
    ASSERT_NE(ok, 0);
    for (int i = 0; i < 70; ++i) {
      SCOPED_TRACE(i);
      const double x = coord(rng) * 0.25, y = coord(rng) * 0.25;
      auto stored = bytes(*m);
      ModelPtr copy;
      auto in = CArchive::ForLoading(stored);
      ASSERT_EQ(copy->Serialize(in.get()), S_OK);
      LONG p, q;
      m->AddContourPoint(x, y, &p);
      copy->AddContourPoint(x, y, &q);
      ASSERT_EQ(p, q);
      ASSERT_EQ(bytes(*m), bytes(*copy));
      (p == -1 ? refused : accepted)++;
      if (i % 4 != 3) continue;
      switch (rng() % 8) {
        case 0:
        case 7: {  // a free edge between two nodes the model has
          auto node = [&] { return std::next(m->m_nodes.begin(), rng() % m->m_nodes.size())->first; };
          const LONG a = node(), b = node();
          m->AddEdge(a, b, &ok);
          break;
        }
        case 1:  // the free edges go
          for (LONG e = 1; e < m->m_nextEdgeId; ++e)
            if (m->m_edges.count(e) && m->m_edges.at(e).useCount == 0) m->DeleteEdge(e, &ok);
          break;
        case 2:  // contour 1's bottom side bulges inwards
          m->SetEdgeArc(m->m_contours.at(1).edgeIds[0], 8, 5, 1, &ok);
          break;
        case 3:
          m->DeleteHole(1, &ok);
          break;
        case 4:
          m->MoveNode(m->m_contours.at(1).nodeIds[2], 10 + coord(rng) * 0.05, 10, &ok);
          break;
        case 6: {  // a node of the open figure goes (re-linking its neighbours)
          auto& figures = hole ? m->m_holes : m->m_contours;
          auto f = figures.find(hole ? m->m_nextHoleId : m->m_nextContourId);
          if (f != figures.end() && !f->second.nodeIds.empty())
            m->DeleteNode(f->second.nodeIds[rng() % f->second.nodeIds.size()], &ok);
          break;
        }
        default: {  // close the figure (or see it refused) and begin the next
          LONG id;
          hole ? m->EndHole(&id) : m->EndContour(&id);
          hole ? m->BeginHole(&ok) : m->BeginContour(&ok);
          break;
        }
      }
    }
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(refused, 200);
  EXPECT_GT(accepted, 200);
}

// Wide segments (non-finite, huge, or covering most of the grid) are still
// paired with everything near them.
TEST(ModelValidationIndex, WideSegmentsAreNotMissed) {
  std::vector<GridSegment> s;
  for (int i = 0; i < 100; ++i)
    for (int k = 0; k < 10; ++k) s.push_back({i * 1.0, k * 2.0, i * 1.0 + 0.5, k * 2.0 + 1, 0});
  s.push_back({-1, 0.5, 200, 18.6, 1});     // across the whole grid: wide
  s.push_back({std::nan(""), 0, 1, 1, 2});  // not finite: wide
  auto pairsWith = [](const SegmentGrid& grid, int32_t owner) {
    int n = 0;
    grid.AnyPair([&](uint32_t i, uint32_t j) {
      n += grid.Segment(i).owner == owner || grid.Segment(j).owner == owner;
      return false;
    });
    return n;
  };
  SegmentGrid grid;
  grid.Build(s);
  EXPECT_EQ(grid.WideCount(), 2u);
  EXPECT_EQ(pairsWith(grid, 1), static_cast<int>(s.size()) - 1);
  // A query far outside the grid meets only the wide segments.
  int found = 0;
  grid.AnyNear(1e6, 1e6, 1e6 + 1, 1e6 + 1, [&](uint32_t) { return ++found, false; });
  EXPECT_EQ(found, 2);

  // A segment of astronomic size collapses the grid to one cell: still
  // every segment is a candidate partner of every other.
  s.push_back({1e300, 1e300, -1e300, -1e300, 3});
  grid.Build(s);
  EXPECT_EQ(pairsWith(grid, 3), static_cast<int>(s.size()) - 1);
}

}  // namespace
