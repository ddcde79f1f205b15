// The checked edits (MoveNode, DeleteNode, SetEdgeArc, SetEdgeStraight) test
// only what they change: on a plate with many holes, inner contours, free
// edges and arcs, every random edit gives the verdict, and leaves the
// records, of the same edit validated on the whole model; also from a model
// that starts invalid (a free node outside the plate) until an edit mends it.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ModelTestSupport.h"
#include "platform/Archive.h"

namespace {

std::vector<uint8_t> Store(ZarpModel2D& m) {
  auto ar = CArchive::ForStoring();
  m.Serialize(ar.get());
  return ar->Buffer();
}

void Load(ZarpModel2D& m, const std::vector<uint8_t>& bytes) {
  auto ar = CArchive::ForLoading(bytes);
  ASSERT_EQ(m.Serialize(ar.get()), S_OK);
}

struct Rng {
  std::mt19937 g;
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); }
  template <class Map>
  int32_t Key(const Map& map) {
    auto it = map.begin();
    std::advance(it, Int(0, static_cast<int>(map.size()) - 1));
    return it->first;
  }
};

// A wobbly round plate of radius 85 to 115 with holes (squares and
// triangles, refused where they would meet), two inner contours, free nodes
// and edges, and arcs on some edges; scaled and moved.
void BuildPlate(ZarpModel2D& m, Rng& r, double scale, double offset) {
  ScaledBuilder b{m, scale, offset};
  VARIANT_BOOL ok;
  LONG id;
  m.BeginContour(&ok);
  for (int i = 0; i < 24; ++i) {
    const double a = 2 * std::numbers::pi * i / 24, rad = 100 * (1 + 0.15 * std::sin(5 * a));
    b.Point(rad * std::cos(a), rad * std::sin(a));
  }
  m.EndContour(&id);
  ASSERT_EQ(id, 1);
  // Half the plate's edges bulge outwards first, so that holes come to lie
  // in the bulges.
  for (int32_t e = 1; e <= 24; e += 2) {
    const ModelEdge& edge = m.m_edges.at(e);
    const ModelNode& a = m.m_nodes.at(edge.node1);
    const ModelNode& c = m.m_nodes.at(edge.node2);
    const double chord = std::hypot(c.x - a.x, c.y - a.y);
    const double mx = (a.x + c.x) / 2 - offset, my = (a.y + c.y) / 2 - offset;
    m.SetEdgeArc(e, 0.6 * chord, offset + 2 * mx, offset + 2 * my, &ok);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }
  for (int k = 0; k < 2; ++k) {
    const double cx = r.Uniform(-50, 50), cy = r.Uniform(-50, 50), h = r.Uniform(3, 8);
    m.BeginContour(&ok);
    for (auto [x, y] : Pts{{-h, -h}, {h, -h}, {h, h}, {-h, h}}) b.Point(cx + x, cy + y);
    m.EndContour(&id);
  }
  for (int k = 0; k < 80; ++k) {
    // Many near the rim, where deleting a plate node cuts them off.
    const double a = r.Uniform(0, 2 * std::numbers::pi), rad = r.Uniform(k % 2 ? 0 : 80, 110);
    const double cx = rad * std::cos(a), cy = rad * std::sin(a), h = r.Uniform(1, 5);
    m.BeginHole(&ok);
    if (r.Int(0, 1)) {
      for (auto [x, y] : Pts{{-h, -h}, {h, -h}, {h, h}, {-h, h}}) b.Point(cx + x, cy + y);
    } else {
      for (auto [x, y] : Pts{{-h, -h}, {h, -h}, {0, h}}) b.Point(cx + x, cy + y);
    }
    m.EndHole(&id);
  }
  for (int k = 0; k < 15; ++k) {
    const double x1 = r.Uniform(-80, 80), y1 = r.Uniform(-80, 80);
    const LONG n1 = b.Point(x1, y1);
    const double x2 = r.Uniform(-80, 80), y2 = r.Uniform(-80, 80);
    const LONG n2 = b.Point(x2, y2);
    if (n1 > 0 && n2 > 0 && r.Int(0, 1)) m.AddEdgeChecked(n1, n2, &id);
  }
  for (int k = 0; k < 25; ++k) {
    const int32_t e = r.Key(m.m_edges);
    const ModelEdge& edge = m.m_edges.at(e);
    const ModelNode& a = m.m_nodes.at(edge.node1);
    const ModelNode& c = m.m_nodes.at(edge.node2);
    const double chord = std::hypot(c.x - a.x, c.y - a.y);
    const double radius = chord * r.Uniform(0.55, 3);
    const double px = (a.x + c.x) / 2 + r.Uniform(-1, 1) * chord;
    const double py = (a.y + c.y) / 2 + r.Uniform(-1, 1) * chord;
    m.SetEdgeArc(e, radius, px, py, &ok);
  }
}

TEST(ModelEditCheck, EveryVerdictIsTheWholeModelsVerdict) {
  const unsigned seed = TestSeed(59);
  std::printf("seed %u\n", seed);
  Rng r{std::mt19937(seed)};
  const Place places[] = {{1, 0}, {1e-3, 1e6}, {1e4, 0}};
  int accepted[10] = {}, refused[10] = {};
  for (int run = 0; run < 5; ++run) {
    const Place& p = places[run % 3];
    SCOPED_TRACE(testing::Message() << "run " << run << ", scale " << p.scale << ", offset " << p.offset);
    ModelPtr m;
    BuildPlate(*m, r, p.scale, p.offset);
    VARIANT_BOOL ok;
    m->Validate(&ok);
    ASSERT_EQ(ok, VARIANT_TRUE);
    bool valid = true;
    int32_t mend = 0;  // a node whose deletion mends the model
    if (run == 4) {
      // A free node far outside the plate.
      const int32_t a = m->m_nextNodeId++;
      m->m_nodes[a] = ModelNode{p.offset + 300 * p.scale, p.offset + 300 * p.scale, -1, a, 0};
      mend = a;
      m->Validate(&ok);
      valid = ok == VARIANT_TRUE;
      ASSERT_FALSE(valid);
    }
    // The same model, validating every edit whole.
    ModelPtr whole;
    whole->m_checkEditsWhole = true;
    Load(*whole, Store(*m));

    for (int step = 0; step < 120 && !m->m_nodes.empty(); ++step) {
      // While the model is invalid, no deletions (which, in an invalid model,
      // are held only to their new edges and may leave other faults).
      int kind = r.Int(0, 9);
      if (mend != 0 && step < 20 && kind >= 4 && kind < 7) kind = 0;
      HRESULT hr = S_OK, hrWhole = S_OK;
      VARIANT_BOOL a = 0, b = 0;
      std::string what;
      if (mend != 0 && step == 20 && m->m_nodes.count(mend)) {
        // The node outside goes (if no move brought it in before): valid
        // from there on.
        what = "DeleteNode(" + std::to_string(mend) + ")";
        hr = m->DeleteNode(mend, &a);
        hrWhole = whole->DeleteNode(mend, &b);
        ASSERT_EQ(a, VARIANT_TRUE);
      } else if (kind < 4) {
        const int32_t n = r.Key(m->m_nodes);
        const ModelNode& node = m->m_nodes.at(n);
        const double reach = (r.Int(0, 1) == 0 ? 80 : 4) * p.scale;
        const double x = node.x + r.Uniform(-reach, reach), y = node.y + r.Uniform(-reach, reach);
        what = "MoveNode(" + std::to_string(n) + ")";
        hr = m->MoveNode(n, x, y, &a);
        hrWhole = whole->MoveNode(n, x, y, &b);
      } else if (kind < 7) {
        const int32_t n = r.Key(m->m_nodes);
        what = "DeleteNode(" + std::to_string(n) + ")";
        hr = m->DeleteNode(n, &a);
        hrWhole = whole->DeleteNode(n, &b);
      } else if (!m->m_edges.empty()) {
        const int32_t e = r.Key(m->m_edges);
        if (kind == 9) {
          what = "SetEdgeStraight(" + std::to_string(e) + ")";
          hr = m->SetEdgeStraight(e, &a);
          hrWhole = whole->SetEdgeStraight(e, &b);
        } else {
          const ModelEdge& edge = m->m_edges.at(e);
          const ModelNode& n1 = m->m_nodes.at(edge.node1);
          const ModelNode& n2 = m->m_nodes.at(edge.node2);
          const double chord = std::hypot(n2.x - n1.x, n2.y - n1.y);
          const double radius = chord * r.Uniform(0.5, 1.2);
          const double px = (n1.x + n2.x) / 2 + r.Uniform(-1, 1) * chord;
          const double py = (n1.y + n2.y) / 2 + r.Uniform(-1, 1) * chord;
          what = "SetEdgeArc(" + std::to_string(e) + ")";
          hr = m->SetEdgeArc(e, radius, px, py, &a);
          hrWhole = whole->SetEdgeArc(e, radius, px, py, &b);
        }
      }
      SCOPED_TRACE(what);
      ASSERT_EQ(a, b);
      ASSERT_EQ(hr, hrWhole);
      (a ? accepted[kind] : refused[kind])++;
      ASSERT_EQ(Store(*m), Store(*whole));
      m->Validate(&ok);
      // A valid model stays valid; an invalid one until an edit mends it.
      if (valid || step >= 20) ASSERT_EQ(ok, VARIANT_TRUE);
      valid = ok == VARIANT_TRUE;
      ASSERT_TRUE(m->CheckRecords());
    }
  }
  // Moves, deletions and arcs both accepted and refused; straightening
  // (rarely refused here) accepted.
  for (auto [lo, hi] : {std::pair{0, 4}, {4, 7}, {7, 9}, {9, 10}}) {
    int yes = 0, no = 0;
    for (int k = lo; k < hi; ++k) yes += accepted[k], no += refused[k];
    std::printf("edits %d-%d: %d accepted, %d refused\n", lo, hi - 1, yes, no);
    EXPECT_GT(yes, 0);
    if (hi < 10) EXPECT_GT(no, 0);
  }
}

// ---------------------------------------------------------------------------
// The touching band: edits that bring a figure within a few bands of another.

// Two copies of one model: `m` checks each edit by what it changes, `whole`
// validates the whole model. Every edit goes to both and must get the same
// verdict and leave the same records (so the model stays valid).
struct Twin {
  ModelPtr m, whole;
  void Copy() {
    whole->m_checkEditsWhole = true;
    Load(*whole, Store(*m));
  }
  template <class Call>
  bool Edit(const std::string& what, Call call) {
    SCOPED_TRACE(what);
    VARIANT_BOOL a = 0, b = 0;
    const HRESULT ha = call(*m, &a);
    const HRESULT hb = call(*whole, &b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ha, hb);
    EXPECT_EQ(Store(*m), Store(*whole));
    EXPECT_TRUE(m->CheckRecords());
    return a == VARIANT_TRUE;
  }
  // A hole built in both copies (construction, not a checked edit).
  bool Hole(const std::vector<std::pair<double, double>>& pts) {
    LONG ids[2] = {-1, -1};
    ZarpModel2D* both[2] = {m.p, whole.p};
    for (int k = 0; k < 2; ++k) {
      VARIANT_BOOL ok;
      both[k]->BeginHole(&ok);
      for (auto [x, y] : pts) {
        LONG n;
        both[k]->AddContourPoint(x, y, &n);
      }
      both[k]->EndHole(&ids[k]);
    }
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(Store(*m), Store(*whole));
    return ids[0] > 0;
  }
};

// The pieces of an edge's polygon (12 for an arc).
std::vector<GridSegment> PiecesOf(const ZarpModel2D& m, int32_t edge) {
  std::vector<double> xs, ys;
  m.PolygoniseBoundary(ZarpModel2D::kEdge, edge, xs, ys);
  std::vector<GridSegment> pieces;
  for (size_t i = 0; i + 1 < xs.size(); ++i) pieces.push_back(GridSegment{xs[i], ys[i], xs[i + 1], ys[i + 1], edge});
  return pieces;
}

// What the band test aims by, read off the model before each edit: each
// node's shortest piece (infinite for a node without edges) and the pairs of
// nodes that share an edge.
struct Neighbourhood {
  std::map<int32_t, double> shortest;
  std::set<std::pair<int32_t, int32_t>> joined;
  explicit Neighbourhood(const ZarpModel2D& m) {
    for (const auto& [id, n] : m.m_nodes) shortest[id] = INFINITY;
    for (const auto& [id, e] : m.m_edges) {
      for (const GridSegment& p : PiecesOf(m, id))
        for (int32_t n : {e.node1, e.node2})
          shortest[n] = std::min(shortest[n], std::hypot(p.x2 - p.x1, p.y2 - p.y1));
      joined.insert({std::min(e.node1, e.node2), std::max(e.node1, e.node2)});
    }
  }
  bool Adjacent(int32_t a, int32_t b) const { return joined.count({std::min(a, b), std::max(a, b)}) > 0; }
};

// The plate of the band test, at scale 1 about the origin before `place`:
// the 100 square with a bulging top, a square and a triangular hole and an
// inner contour with arcs, clusters of tiny holes (sides 0.01 to 0.1, so the
// index's cells are small), free nodes and free edges. Each figure is drawn
// either way round.
void BuildBandPlate(ZarpModel2D& m, Rng& r, const Place& place) {
  ScaledBuilder b{m, place.scale, place.offset};
  auto figure = [&](bool hole, std::vector<std::pair<double, double>> pts) {
    if (r.Int(0, 1)) std::reverse(pts.begin(), pts.end());
    VARIANT_BOOL ok;
    hole ? m.BeginHole(&ok) : m.BeginContour(&ok);
    for (auto [x, y] : pts) b.Point(x, y);
    LONG id;
    hole ? m.EndHole(&id) : m.EndContour(&id);
    return id;
  };
  auto bulge = [&](int32_t edge, double ratio) {
    const ModelEdge& e = m.m_edges.at(edge);
    const ModelNode& a = m.m_nodes.at(e.node1);
    const ModelNode& c = m.m_nodes.at(e.node2);
    const double chord = std::hypot(c.x - a.x, c.y - a.y);
    // P beyond the chord on the side `ratio` picks (its sign).
    const double nx = -(c.y - a.y) / chord, ny = (c.x - a.x) / chord;
    VARIANT_BOOL ok;
    m.SetEdgeArc(edge, std::fabs(ratio) * chord, (a.x + c.x) / 2 + (ratio > 0 ? 1 : -1) * nx * chord,
                 (a.y + c.y) / 2 + (ratio > 0 ? 1 : -1) * ny * chord, &ok);
  };
  ASSERT_EQ(figure(false, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}), 1);
  for (int32_t e : m.m_contours.at(1).edgeIds) {
    const ModelEdge& edge = m.m_edges.at(e);
    if (m.m_nodes.at(edge.node1).y > place.offset + 50 * place.scale &&
        m.m_nodes.at(edge.node2).y > place.offset + 50 * place.scale) {
      // The top bulges upwards: P above the plate.
      VARIANT_BOOL ok;
      m.SetEdgeArc(e, 80 * place.scale, b.X(50), b.X(200), &ok);
      ASSERT_EQ(ok, VARIANT_TRUE);
    }
  }
  const LONG square = figure(true, {{15, 15}, {35, 15}, {35, 35}, {15, 35}});
  figure(true, {{60, 20}, {85, 25}, {70, 45}});
  figure(false, {{20, 55}, {45, 55}, {45, 80}, {20, 80}});
  // Arcs on a side of the square hole and of the inner contour, either way.
  if (square > 0) bulge(m.m_holes.at(square).edgeIds[0], r.Int(0, 1) ? 1.0 : -1.0);
  bulge(m.m_contours.rbegin()->second.edgeIds[1], r.Int(0, 1) ? 1.2 : -1.2);
  for (auto [cx, cy] : {std::pair{55.0, 60.0}, {80.0, 75.0}, {8.0, 48.0}}) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double x = cx + 0.3 * i, y = cy + 0.3 * j, h = r.Uniform(0.01, 0.1);
        if (r.Int(0, 1)) figure(true, {{x, y}, {x + h, y}, {x + h, y + h}, {x, y + h}});
        else figure(true, {{x, y}, {x + h, y}, {x + h / 2, y + h}});
      }
  }
  for (int k = 0; k < 8; ++k) {
    const double x = r.Uniform(5, 95), y = r.Uniform(5, 95);
    b.Point(x, y);
  }
  for (int k = 0; k < 3; ++k) {
    const double x = r.Uniform(5, 90), y = r.Uniform(5, 90), a = r.Uniform(0, 2 * std::numbers::pi);
    const LONG n1 = b.Point(x, y);
    const LONG n2 = b.Point(x + 5 * std::cos(a), y + 5 * std::sin(a));
    LONG e;
    if (n1 > 0 && n2 > 0) m.AddEdgeChecked(n1, n2, &e);
  }
}

// Edits aimed at the touching band (0.2 to 5 bands from another figure's
// corner, a side's end or middle, in directions all round), on plates at
// every scale and place: the edit checks give the verdict of a whole
// Validate. Moves of nodes whose sides run every way, deletions whose
// joining edge passes a corner, arcs that pass one.
TEST(ModelEditCheck, VerdictsInTheTouchingBand) {
  const unsigned seed = TestSeed(63);
  std::printf("seed %u\n", seed);
  Rng r{std::mt19937(seed)};
  const Place places[] = {{1, 0}, {1e-3, 0}, {1e3, 0}, {1, 1e6}, {1e-3, 1e6}};
  enum Kind { kCorner, kEnd, kMiddle, kDelete, kArc, kKinds };
  const char* names[kKinds] = {"moves to a corner", "moves past a side's end", "moves to a side",
                               "deletions", "arcs"};
  int accepted[kKinds] = {}, refused[kKinds] = {};
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << "scale " << p.scale << ", offset " << p.offset);
    Twin t;
    BuildBandPlate(*t.m, r, p);
    if (testing::Test::HasFatalFailure()) return;
    VARIANT_BOOL ok;
    t.m->Validate(&ok);
    ASSERT_EQ(ok, VARIANT_TRUE);
    t.Copy();
    const double rounding = 16 * DBL_EPSILON * (std::fabs(p.offset) + 150 * p.scale);
    // A distance of 0.2 to 5 bands, and a direction.
    auto aim = [&](double x, double y, double band, double angle) {
      const double d = std::exp(r.Uniform(std::log(0.2), std::log(5.0))) * band;
      return std::pair{x + d * std::cos(angle), y + d * std::sin(angle)};
    };
    auto anyAngle = [&] { return r.Uniform(0, 2 * std::numbers::pi); };
    // The node to move towards (x, y): not `other`, not adjacent to it, not
    // an end of `skipEdge`; the nearest such node, or one of a large figure
    // (sides of 2 or more) within 40, whose long sides come to pass the
    // point at every angle.
    auto mover = [&](const Neighbourhood& g, double x, double y, int32_t other, int32_t skipEdge) {
      const ZarpModel2D& m = *t.m;
      const bool large = r.Int(0, 1) == 1;
      std::vector<int32_t> far;
      int32_t best = 0;
      double bestD = INFINITY;
      for (const auto& [id, n] : m.m_nodes) {
        if (id == other || (other && g.Adjacent(id, other))) continue;
        if (skipEdge) {
          const ModelEdge& e = m.m_edges.at(skipEdge);
          if (id == e.node1 || id == e.node2) continue;
        }
        const double d = std::hypot(n.x - x, n.y - y);
        if (d < bestD && d > 0) bestD = d, best = id;
        const double side = g.shortest.at(id);
        if (large && std::isfinite(side) && side >= 2 * p.scale && d > 0 && d < 40 * p.scale) far.push_back(id);
      }
      if (!far.empty()) return far[static_cast<size_t>(r.Int(0, static_cast<int>(far.size()) - 1))];
      return best;
    };
    auto move = [&](int kind, int32_t n, std::pair<double, double> to) {
      if (n == 0) return;
      const bool yes = t.Edit("MoveNode(" + std::to_string(n) + ")",
                              [&](ZarpModel2D& m, VARIANT_BOOL* v) { return m.MoveNode(n, to.first, to.second, v); });
      (yes ? accepted : refused)[kind]++;
    };
    // A corner near (x, y): a free node moved there, or a tiny triangular
    // hole with a corner there, pointing from direction `away`.
    auto cornerAt = [&](double x, double y, double away, double size) {
      if (r.Int(0, 1)) {
        std::vector<int32_t> free;
        const Neighbourhood g(*t.m);
        for (const auto& [id, side] : g.shortest)
          if (side == INFINITY) free.push_back(id);
        if (!free.empty()) {
          const int32_t f = free[static_cast<size_t>(r.Int(0, static_cast<int>(free.size()) - 1))];
          return t.Edit("MoveNode(free " + std::to_string(f) + ")",
                        [&](ZarpModel2D& m, VARIANT_BOOL* v) { return m.MoveNode(f, x, y, v); });
        }
      }
      std::vector<std::pair<double, double>> tri = {
          {x, y},
          {x + size * std::cos(away - 0.3), y + size * std::sin(away - 0.3)},
          {x + size * std::cos(away + 0.3), y + size * std::sin(away + 0.3)}};
      if (r.Int(0, 1)) std::reverse(tri.begin(), tri.end());
      return t.Hole(tri);
    };
    for (int step = 0; step < 60; ++step) {
      if (testing::Test::HasFailure()) return;
      const ZarpModel2D& m = *t.m;
      const Neighbourhood g(m);
      const int kind = r.Int(0, kKinds - 1);
      if (kind == kCorner) {
        const int32_t target = r.Key(m.m_nodes);
        const ModelNode& tn = m.m_nodes.at(target);
        const int32_t n = mover(g, tn.x, tn.y, target, 0);
        if (n == 0) continue;
        const double band = 1e-6 * std::min(g.shortest.at(target), g.shortest.at(n)) + rounding;
        if (!std::isfinite(band)) continue;
        move(kind, n, aim(tn.x, tn.y, band, anyAngle()));
      } else if (kind == kEnd || kind == kMiddle) {
        const int32_t e = r.Key(m.m_edges);
        const std::vector<GridSegment> pieces = PiecesOf(m, e);
        if (pieces.empty()) continue;
        const GridSegment s = pieces[static_cast<size_t>(r.Int(0, static_cast<int>(pieces.size()) - 1))];
        const double len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        const bool atSecond = r.Int(0, 1);
        const double ex = kind == kMiddle ? (s.x1 + s.x2) / 2 : atSecond ? s.x2 : s.x1;
        const double ey = kind == kMiddle ? (s.y1 + s.y2) / 2 : atSecond ? s.y2 : s.y1;
        const int32_t n = mover(g, ex, ey, 0, e);
        if (n == 0) continue;
        const double band = 1e-6 * std::min(len, g.shortest.at(n)) + rounding;
        // Past the end: outwards along the piece, turned by up to 90 degrees.
        const double out = std::atan2(s.y2 - s.y1, s.x2 - s.x1) + (atSecond ? 0 : std::numbers::pi);
        const double spread = r.Uniform(-std::numbers::pi / 2, std::numbers::pi / 2);
        move(kind, n, aim(ex, ey, band, kind == kMiddle ? anyAngle() : out + spread));
      } else if (kind == kDelete) {
        // A ring node with more than three nodes in its figure; the chord
        // joining its neighbours passes a corner within a few bands.
        std::vector<std::pair<const ModelContour*, size_t>> choices;
        for (const auto* figures : {&m.m_contours, &m.m_holes})
          for (const auto& [id, f] : *figures)
            if (f.IsClosed() && f.nodeIds.size() > 3)
              for (size_t i = 0; i < f.nodeIds.size(); ++i) choices.push_back({&f, i});
        if (choices.empty()) continue;
        const auto [f, i] = choices[static_cast<size_t>(r.Int(0, static_cast<int>(choices.size()) - 1))];
        const int32_t node = f->nodeIds[i];
        const ModelNode a = m.m_nodes.at(f->nodeIds[(i + f->nodeIds.size() - 1) % f->nodeIds.size()]);
        const ModelNode c = m.m_nodes.at(f->nodeIds[(i + 1) % f->nodeIds.size()]);
        const double chord = std::hypot(c.x - a.x, c.y - a.y);
        const double u = r.Uniform(0.05, 0.95), size = chord * r.Uniform(0.001, 0.01);
        const double side = r.Int(0, 1) ? 1 : -1;
        const double normal = std::atan2(c.y - a.y, c.x - a.x) + side * std::numbers::pi / 2;
        const double band = 1e-6 * std::min(chord, size) + rounding;
        const auto [x, y] = aim(a.x + u * (c.x - a.x), a.y + u * (c.y - a.y), band, anyAngle());
        if (!cornerAt(x, y, normal, size)) continue;
        if (!t.m->m_nodes.count(node)) continue;
        const bool yes = t.Edit("DeleteNode(" + std::to_string(node) + ")",
                                [&](ZarpModel2D& mm, VARIANT_BOOL* v) { return mm.DeleteNode(node, v); });
        (yes ? accepted : refused)[kind]++;
      } else {
        // An arc set, its polygon read, the edge straightened, a corner put
        // within a few bands of an arc point or piece, the arc set again.
        const int32_t e = r.Key(m.m_edges);
        const ModelEdge edge = m.m_edges.at(e);
        const ModelNode a = m.m_nodes.at(edge.node1), c = m.m_nodes.at(edge.node2);
        const double chord = std::hypot(c.x - a.x, c.y - a.y);
        const double radius = chord * r.Uniform(0.55, 2);
        const double side = r.Int(0, 1) ? 1 : -1;
        const double px = (a.x + c.x) / 2 - side * (c.y - a.y), py = (a.y + c.y) / 2 + side * (c.x - a.x);
        auto arc = [&](ZarpModel2D& mm, VARIANT_BOOL* v) { return mm.SetEdgeArc(e, radius, px, py, v); };
        if (!t.Edit("SetEdgeArc(" + std::to_string(e) + ")", arc)) continue;
        const std::vector<GridSegment> pieces = PiecesOf(*t.m, e);
        if (!t.Edit("SetEdgeStraight(" + std::to_string(e) + ")",
                    [&](ZarpModel2D& mm, VARIANT_BOOL* v) { return mm.SetEdgeStraight(e, v); }))
          continue;
        const GridSegment s = pieces[static_cast<size_t>(r.Int(1, static_cast<int>(pieces.size()) - 2))];
        const double len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        const double w = r.Int(0, 1) ? 0.0 : 0.5, size = len * r.Uniform(0.01, 0.1);
        const double normal = std::atan2(s.y2 - s.y1, s.x2 - s.x1) + side * std::numbers::pi / 2;
        const double band = 1e-6 * std::min(len, size) + rounding;
        const auto [x, y] = aim(s.x1 + w * (s.x2 - s.x1), s.y1 + w * (s.y2 - s.y1), band, anyAngle());
        if (!cornerAt(x, y, normal, size)) continue;
        const bool yes = t.Edit("SetEdgeArc(" + std::to_string(e) + ") again", arc);
        (yes ? accepted : refused)[kind]++;
      }
    }
    t.m->Validate(&ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
  }
  for (int k = 0; k < kKinds; ++k) {
    std::printf("%s: %d accepted, %d refused\n", names[k], accepted[k], refused[k]);
    EXPECT_GT(accepted[k], 0) << names[k];
    EXPECT_GT(refused[k], 0) << names[k];
  }
}

// The two faults' own models, at every scale and place: a hole moved to
// touch another's corner just past its moved side's end is refused, and a
// node moved to the edge of the band of a side that two figures walk
// opposite ways gets one verdict.
TEST(ModelEditCheck, CornerPastAMovedSidesEndAndASideWalkedBothWays) {
  for (const Place& p : {Place{1, 0}, Place{1e-3, 0}, Place{1e3, 0}, Place{1, 1e6}}) {
    SCOPED_TRACE(testing::Message() << "scale " << p.scale << ", offset " << p.offset);
    {
      Twin t;
      ScaledBuilder b{*t.m, p.scale, p.offset};
      b.Contour({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
      b.Hole({{50, 50}, {60, 50}, {60, 60}, {50, 60}});
      for (int h = 0; h < 10; ++h) {
        const double x = 5 + 8 * h;
        b.Hole({{x, 3}, {x + 0.5, 3}, {x + 0.5, 3.5}, {x, 3.5}});
      }
      b.Hole({{10, 90}, {20, 95}, {15, 80}});
      ASSERT_TRUE(b.Accepted());
      t.Copy();
      const int32_t third = t.m->m_holes.rbegin()->second.nodeIds[2];
      // 7e-6 from B's corner (50, 60): within the band of B's sides.
      EXPECT_FALSE(t.Edit("MoveNode", [&](ZarpModel2D& m, VARIANT_BOOL* v) {
        return m.MoveNode(third, b.X(49.999995), b.X(60.000005), v);
      }));
      EXPECT_TRUE(b.Accepted());
    }
    {
      Twin t;
      ScaledBuilder b{*t.m, p.scale, p.offset};
      b.Contour({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
      b.Contour({{10, 10}, {40, 13}, {37, 40}, {10, 40}});
      b.Hole({{37, 40}, {40, 13}, {70, 10}, {70, 40}});
      const LONG free = b.Point(50, 60);
      ASSERT_TRUE(b.Accepted());
      t.Copy();
      t.Edit("MoveNode", [&](ZarpModel2D& m, VARIANT_BOOL* v) { return m.MoveNode(free, b.X(51), b.X(61), v); });
      t.Edit("MoveNode to the band's edge", [&](ZarpModel2D& m, VARIANT_BOOL* v) {
        return m.MoveNode(free, b.X(37.004527000000145), b.X(39.959502999999984), v);
      });
      EXPECT_TRUE(b.Accepted());
    }
  }
}

}  // namespace
