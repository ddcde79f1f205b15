// Seeded random sequences of interface calls: after every call the records
// keep their bookkeeping (CheckRecords), the linked mesh was only ever told
// over references that resolve, and the model stores and reloads to the same
// bytes.
#include <algorithm>
#include <cstdio>
#include <random>

#include "ModelTestSupport.h"
#include "platform/Archive.h"

namespace {

// Stores the model into a fresh storing archive and returns the bytes. Comparing two such results
// shows either that an edit left the model unchanged or that a reload reproduced it exactly.
std::vector<uint8_t> Store(ZarpModel2D& m) {
  auto ar = CArchive::ForStoring();
  m.Serialize(ar.get());
  return ar->Buffer();
}

// Drives one model with a seeded Mersenne Twister, so a failing run can be repeated from the
// printed seed and run number. It holds a reference to the model, so the model must outlive it.
class Soup {
 public:
  Soup(ZarpModel2D& m, unsigned seed) : m_(m), rng_(seed) {}

  // A key of an existing record, or now and then an id that names none.
  template <class Map>
  LONG Pick(const Map& map) {
    // With an empty map, or in one draw of ten, the result is an id from 0 to 40. That id may or
    // may not name a record. The short-circuit skips the Chance draw on an empty map, which shifts
    // the later draws.
    if (map.empty() || Chance(10)) return static_cast<LONG>(Int(0, 40));
    auto it = map.begin();
    // Every key is equally likely, since the offset is uniform over 0 to size - 1; advancing a map
    // iterator is linear in that offset.
    std::advance(it, Int(0, static_cast<int>(map.size()) - 1));
    return it->first;
  }
  // Both bounds are inclusive, so Int(0, 23) has 24 outcomes.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  // A half-unit grid from 0 to 10 gives 21 values per axis, so points often coincide and sides
  // often overlap or meet exactly.
  double Coord() { return Int(0, 20) * 0.5; }
  // Gives dead 50%, live 25% and wind 25%.
  const char* Case() { return Chance(50) ? "dead" : (Chance(50) ? "live" : "wind"); }

  // One random call; answers its name.
  const char* Step() {
    VARIANT_BOOL ok;
    LONG id;
    // The first load value is 1 in four draws of five; otherwise a node load gets six zeros.
    double v = Chance(80) ? 1.0 : 0.0;
    // Of the 24 outcomes, 22 and 23 build whole figures (one in twelve), 0 to 3 add single points
    // (one in six), and only 21 reaches the default.
    switch (Int(0, 23)) {
      case 22: case 23: {
        // A whole figure in one go: begin, a few points, end.
        const bool hole = Chance(50);
        // The result of Begin is not checked; the points and the End call run either way.
        if (hole) m_.BeginHole(&ok);
        else m_.BeginContour(&ok);
        // Mostly small boxes, which close unless they meet other figures;
        // now and then a random polygon.
        const double cx = Coord(), cy = Coord(), w = Int(1, 4) * 0.5, h = Int(1, 4) * 0.5;
        // Example: cx 3, cy 4, w 1, h 1.5 gives the corners (3,4), (4,4), (4,5.5), (3,5.5).
        if (Chance(70)) {
          for (auto [dx, dy] : Pts{{0, 0}, {w, 0}, {w, h}, {0, h}})
            m_.AddContourPoint(cx + dx, cy + dy, &id);
        } else {
          // From 2 to 6 points, each within 2 units of (cx, cy); they may repeat, cross or lie in
          // a line, so End may refuse the figure.
          for (int k = Int(2, 6), i = 0; i < k; ++i) {
            const double dx = Int(-4, 4) * 0.5, dy = Int(-4, 4) * 0.5;
            m_.AddContourPoint(cx + dx, cy + dy, &id);
          }
        }
        if (hole) m_.EndHole(&id);
        else m_.EndContour(&id);
        return hole ? "BuildHole" : "BuildContour";
      }
      case 0: case 1: case 2: case 3: {
        const double x = Coord(), y = Coord();
        m_.AddContourPoint(x, y, &id);
        return "AddContourPoint";
      }
      case 4: m_.BeginContour(&ok); return "BeginContour";
      case 5: m_.EndContour(&id); return "EndContour";
      case 6: m_.BeginHole(&ok); return "BeginHole";
      case 7: m_.EndHole(&id); return "EndHole";
      case 8: {
        // Refused with the model unchanged, or a valid model stays valid.
        const LONG node = Pick(m_.m_nodes);
        VARIANT_BOOL valid;
        // Validity is read before the delete, so only a model that was valid must stay valid.
        m_.Validate(&valid);
        const std::vector<uint8_t> before = Store(m_);
        m_.DeleteNode(node, &ok);
        if (!ok) {
          EXPECT_EQ(Store(m_), before) << "DeleteNode(" << node << ")";
        } else if (valid) {
          m_.Validate(&valid);
          EXPECT_EQ(valid, VARIANT_TRUE) << "DeleteNode(" << node << ")";
        }
        return "DeleteNode";
      }
      case 9: m_.DeleteEdge(Pick(m_.m_edges), &ok); return "DeleteEdge";
      case 10:
        // Contours go in only one draw of five here; when contour 1 is deleted, the test loop adds
        // a square again.
        if (Chance(20)) {
          m_.DeleteContour(Pick(m_.m_contours), &ok);
          return "DeleteContour";
        }
        m_.DeleteHole(Pick(m_.m_holes), &ok);
        return "DeleteHole";
      case 11: {
        const bool plain = Chance(50);
        // a and b may be equal or may name no node; both the plain and the checked call must cope.
        const LONG a = Pick(m_.m_nodes), b = Pick(m_.m_nodes);
        if (plain) m_.AddEdge(a, b, &ok);
        else m_.AddEdgeChecked(a, b, &id);
        return "AddEdge";
      }
      case 12: {
        const LONG node = Pick(m_.m_nodes);
        const double x = Coord(), y = Coord();
        m_.MoveNode(node, x, y, &ok);
        return "MoveNode";
      }
      case 13: {
        const LONG edge = Pick(m_.m_edges);
        const double radius = Int(1, 12) * 0.5, x = Coord(), y = Coord();
        m_.SetEdgeArc(edge, radius, x, y, &ok);
        return "SetEdgeArc";
      }
      case 14:
        // The edge call's first flag is the one GetEdgeSupport returns as global.
        m_.SetNodeSupport(Pick(m_.m_nodes), 1, 1, 0, 0, 0, 0, &ok);
        m_.SetEdgeSupport(Pick(m_.m_edges), 1, 0, 1, 0, 0, 0, 0, &ok);
        return "SetSupports";
      case 15:
        m_.DeleteNodeSupport(Pick(m_.m_nodeSupports), &ok);
        m_.DeleteEdgeSupport(Pick(m_.m_edgeSupports), &ok);
        return "DeleteSupports";
      case 16: {
        const LONG node = Pick(m_.m_nodes);
        m_.AddNodeLoad(node, Bstr(Case()), v, 0, 0, 0, 0, 0, &id, &ok);
        const LONG edge = Pick(m_.m_edges);
        m_.AddEdgeLoad(edge, Bstr(Case()), 0, 0, 1, v, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &id, &ok);
        return "AddLoads";
      }
      case 17: {
        const LONG contour = Pick(m_.m_contours);
        // Starts of -1, and starts past a contour's last node (4 to 6 on a square), exercise
        // refusals.
        const int kind = Int(-1, 6);
        m_.AddContourLoad(contour, kind, Bstr(Case()), v, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &id,
                          &ok);
        return "AddContourLoad";
      }
      case 18: {
        const LONG load = Pick(m_.m_nodeLoads), node = Pick(m_.m_nodes);
        m_.ModifyNodeLoad(load, node, Bstr(Case()), 2, 0, 0, 0, 0, 0, &ok);
        const LONG contourLoad = Pick(m_.m_contourLoads), contour = Pick(m_.m_contours);
        const int kind = Int(0, 5);
        m_.ModifyContourLoad(contourLoad, contour, kind, Bstr(Case()), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, &ok);
        return "ModifyLoads";
      }
      case 19: {
        const LONG edge = Pick(m_.m_edges);
        m_.DeleteEdgeLoadsOfCase(edge, Bstr(Case()), &ok);
        m_.DeleteContourLoad(Pick(m_.m_contourLoads), &ok);
        m_.DeleteNodeLoad(Pick(m_.m_nodeLoads), &ok);
        return "DeleteLoads";
      }
      case 20:
        if (Chance(50)) {
          // from and to may be equal, and either may not exist.
          const Bstr from(Case()), to(Case());
          m_.RenameLoadCase(from, to, &ok);
        } else {
          m_.DeleteLoadCase(Bstr(Case()), &ok);
        }
        return "LoadCases";
      default:
        m_.SetNodeMeshSize(Pick(m_.m_nodes), 0.5, &ok);
        return "SetNodeMeshSize";
    }
  }

 private:
  ZarpModel2D& m_;
  std::mt19937 rng_;
};

TEST(ModelRandomEdits, BookkeepingHoldsAfterEveryCall) {
  const unsigned seed = TestSeed(777u);
  // The seed is printed so that a failing run can be repeated.
  std::printf("seed %u\n", seed);
  size_t figures = 0, nodes = 0;  // the largest model seen: the calls did build
  // Twelve runs of 250 steps each; run r seeds its draws with seed + r.
  for (unsigned run = 0; run < 12; ++run) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run);
    ModelPtr m;
    AddSquare(*m);
    // Every notification must find the records it reads resolving.
    ReadingMesh mesh;
    // The mesh reads records through this pointer when notified.
    mesh.model = m.p;
    m->SetLinkedMesh(&mesh);
    Soup soup(*m, seed + run);
    for (int step = 0; step < 250; ++step) {
      if (m->m_contours.empty()) AddSquare(*m);  // contour 1 went: start again
      const char* what = soup.Step();
      figures = std::max(figures, m->m_contours.size() + m->m_holes.size());
      nodes = std::max(nodes, m->m_nodes.size());
      // ASSERT ends the test at the first broken step and names the call that broke it.
      ASSERT_TRUE(m->CheckRecords()) << "after step " << step << " " << what;
      ASSERT_EQ(mesh.dangling, 0) << "after step " << step << " " << what;
      // Steps 49, 99, ..., 249 (five per run): store, load into a fresh model, store again, and
      // require the same bytes.
      if (step % 50 == 49) {
        const auto bytes = Store(*m);
        ModelPtr copy;
        auto ar = CArchive::ForLoading(bytes);
        ASSERT_EQ(copy->Serialize(ar.get()), S_OK) << "step " << step;
        ASSERT_EQ(Store(*copy), bytes);
      }
    }
    // mesh is declared after m, so it is destroyed first; unlinking here stops the model from
    // holding a reference to it past that point.
    m->SetLinkedMesh(nullptr);
  }
  std::printf("largest model: %zu figures, %zu nodes\n", figures, nodes);
  // Four figures at once in some run shows that the random builds did take effect.
  EXPECT_GE(figures, 4u);
}

}  // namespace
