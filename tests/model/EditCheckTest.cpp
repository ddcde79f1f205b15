// The checked edits (MoveNode, DeleteNode, SetEdgeArc, SetEdgeStraight) test
// only what they change: on a plate with many holes, inner contours, free
// edges and arcs, every random edit gives the verdict, and leaves the
// records, of the same edit validated on the whole model; also from a model
// that starts invalid (a free node outside the plate) until an edit mends it.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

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
    const LONG n1 = b.Point(r.Uniform(-80, 80), r.Uniform(-80, 80));
    const LONG n2 = b.Point(r.Uniform(-80, 80), r.Uniform(-80, 80));
    if (n1 > 0 && n2 > 0 && r.Int(0, 1)) m.AddEdgeChecked(n1, n2, &id);
  }
  for (int k = 0; k < 25; ++k) {
    const int32_t e = r.Key(m.m_edges);
    const ModelEdge& edge = m.m_edges.at(e);
    const ModelNode& a = m.m_nodes.at(edge.node1);
    const ModelNode& c = m.m_nodes.at(edge.node2);
    const double chord = std::hypot(c.x - a.x, c.y - a.y);
    m.SetEdgeArc(e, chord * r.Uniform(0.55, 3), (a.x + c.x) / 2 + r.Uniform(-1, 1) * chord,
                 (a.y + c.y) / 2 + r.Uniform(-1, 1) * chord, &ok);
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

}  // namespace
