// Figures far smaller than the plate get the verdict they would get at the
// plate's size, and a contour that passes a node twice may touch itself there
// but neither cross nor run back.
#include <vector>

#include "ModelTestSupport.h"

namespace {

using Poly = std::vector<std::pair<double, double>>;

// A closed figure placed in the records directly, past the building steps'
// checks (as an archive may bring it): new nodes and edges, use counts 1.
void PlaceFigure(ZarpModel2D& m, bool hole, const Poly& pts) {
  ModelContour f;
  f.id = hole ? m.m_nextHoleId++ : m.m_nextContourId++;
  for (auto [x, y] : pts) {
    const int32_t id = m.m_nextNodeId++;
    m.m_nodes[id] = ModelNode{x, y, -1, id, 1};
    f.nodeIds.push_back(id);
  }
  for (size_t i = 0; i < f.nodeIds.size(); ++i) {
    const int32_t id = m.m_nextEdgeId++;
    m.m_edges[id] = ModelEdge{f.nodeIds[i], f.nodeIds[(i + 1) % f.nodeIds.size()], -1, id, 1};
    f.edgeIds.push_back(id);
  }
  (hole ? m.m_holes : m.m_contours)[f.id] = f;
}

bool Valid(ZarpModel2D& m) {
  VARIANT_BOOL ok = 0;
  m.Validate(&ok);
  return ok == VARIANT_TRUE;
}

Poly Box(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The plate (-1, -0.6) to (1, 0.6), a first hole A = (0, 0)-(2f, 2f) and a
// second figure at the size f: refused or accepted alike for f = 1e-5 and
// 1e-4 of the plate, the model scaled by 1 and 10^4 and moved up to 10^6 from
// the origin, whether built through the interface or placed in the records
// and validated.
TEST(ModelSmallFigures, SameVerdictAsAtThePlatesSize) {
  struct Second {
    const char* what;
    enum Kind { kHole, kFreeLine } kind;
    Poly pts;  // in units of f
    bool accepted;
  };
  const Second cases[] = {
      {"overlapping hole", Second::kHole, Box(1, 1, 3, 3), false},
      {"hole crossing as a '+'", Second::kHole, Box(-1, -3, 1, 3), false},
      {"free line across the hole", Second::kFreeLine, {{-1, 1}, {3, 1}}, false},
      {"hole touching at a vertex", Second::kHole, Box(2, 2, 4, 4), false},
      {"hole nested in the hole", Second::kHole, Box(0.5, 0.5, 1.5, 1.5), false},
      {"hole one hundredth of its size away", Second::kHole, Box(2.02, 0, 4.02, 2), true},
      {"free line ending one hundredth short", Second::kFreeLine, {{-1, 1}, {-0.02, 1}}, true},
  };
  const Place places[] = {{1, 0}, {1, 1e4}, {1, 1e6}, {1e4, 0}, {1e4, 1e6}};
  for (double f : {1e-5, 1e-4}) {
    for (const Place& p : places) {
      for (const Second& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", f " << f << ", scale " << p.scale
                                        << ", offset " << p.offset);
        // The '+' is centred on the first hole's corner at the origin; the
        // others are placed as listed.
        auto scaled = [&](const Poly& poly) {
          Poly out;
          for (auto [x, y] : poly) out.push_back({p.offset + p.scale * f * x, p.offset + p.scale * f * y});
          return out;
        };
        const Poly first = scaled(Box(0, 0, 2, 2));
        const Poly second = scaled(c.pts);
        // Through the interface.
        {
          ModelPtr m;
          ScaledBuilder b{*m, p.scale, p.offset};
          b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
          b.Hole({{0, 0}, {2 * f, 0}, {2 * f, 2 * f}, {0, 2 * f}});
          ASSERT_TRUE(b.Accepted());
          if (c.kind == Second::kHole) {
            VARIANT_BOOL ok;
            m->BeginHole(&ok);
            for (auto [x, y] : second) {
              LONG n;
              m->AddContourPoint(x, y, &n);
            }
            LONG id = -1;
            m->EndHole(&id);
            EXPECT_EQ(id > 0, c.accepted);
          } else {
            LONG a = -1, e = -1, n2 = -1;
            m->AddContourPoint(second[0].first, second[0].second, &a);
            m->AddContourPoint(second[1].first, second[1].second, &n2);
            ASSERT_GT(a, 0);
            ASSERT_GT(n2, 0);
            m->AddEdgeChecked(a, n2, &e);
            EXPECT_EQ(e > 0, c.accepted);
          }
          EXPECT_TRUE(Valid(*m));
        }
        // Placed in the records: Validate's own verdict.
        {
          ModelPtr m;
          ScaledBuilder b{*m, p.scale, p.offset};
          b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
          PlaceFigure(*m, true, first);
          if (c.kind == Second::kHole) {
            PlaceFigure(*m, true, second);
          } else {
            const int32_t a = m->m_nextNodeId++, z = m->m_nextNodeId++, e = m->m_nextEdgeId++;
            m->m_nodes[a] = ModelNode{second[0].first, second[0].second, -1, a, 0};
            m->m_nodes[z] = ModelNode{second[1].first, second[1].second, -1, z, 0};
            m->m_edges[e] = ModelEdge{a, z, -1, e, 0};
          }
          EXPECT_EQ(Valid(*m), c.accepted);
        }
      }
    }
  }
}

// A small hole just inside the plate's edge stays valid, and one just
// outside it does not.
TEST(ModelSmallFigures, NearTheEdge) {
  for (const Place& p : {Place{1, 0}, Place{1, 1e6}, Place{1e4, 1e6}}) {
    for (double f : {1e-5, 1e-4}) {
      SCOPED_TRACE(testing::Message() << "f " << f << ", scale " << p.scale << ", offset " << p.offset);
      ModelPtr m;
      ScaledBuilder b{*m, p.scale, p.offset};
      b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
      b.Hole({{1 - 2.02 * f, 0}, {1 - 0.02 * f, 0}, {1 - 0.02 * f, 2 * f}, {1 - 2.02 * f, 2 * f}});
      EXPECT_TRUE(b.Accepted());
      ModelPtr out;
      ScaledBuilder o{*out, p.scale, p.offset};
      o.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
      PlaceFigure(*out, true,
                  {{o.X(1 - f), o.X(0)}, {o.X(1 + 0.02 * f), o.X(0)}, {o.X(1 + 0.02 * f), o.X(2 * f)},
                   {o.X(1 - f), o.X(2 * f)}});
      EXPECT_FALSE(Valid(*out));
    }
  }
}

// An ear hanging from a node the outline passes twice: drawn one way round
// it only touches the outline at the node, drawn the other way it crosses it
// there. Both when built and when placed in the records and validated, at a
// corner, in the middle of an edge and at the contour's first node, at every
// scale and place.
TEST(ModelPinchNodes, EarDrawnEitherWayRound) {
  const std::pair<double, double> e1{-0.1928, -0.2298}, e2{-0.2298, -0.1928};
  struct Case {
    const char* what;
    Poly pts;
    bool accepted;
  };
  const Case cases[] = {
      {"corner, crossing", {{1, 0}, {1, 1}, {0, 1}, {0, 0}, e1, e2, {0, 0}}, false},
      {"corner, touching", {{1, 0}, {1, 1}, {0, 1}, {0, 0}, e2, e1, {0, 0}}, true},
      {"first node, crossing", {{0, 0}, e1, e2, {0, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
      {"first node, touching", {{0, 0}, e2, e1, {0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
      {"middle of an edge, crossing",
       {{0, 0}, {0.5, 0}, {0.55, -0.2}, {0.45, -0.2}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}},
       false},
      {"middle of an edge, touching",
       {{0, 0}, {0.5, 0}, {0.45, -0.2}, {0.55, -0.2}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}},
       true},
      // The side from (0.5, 0) to (0.2, 0) runs back along the edge from
      // (0, 0) to (0.5, 0).
      {"running back along an edge",
       {{0, 0}, {0.5, 0}, {0.2, 0}, {0.2702, -0.1928}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}},
       false},
  };
  for (const Place& p : kPlaces) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", scale " << p.scale << ", offset " << p.offset);
      ModelPtr built;
      {
        ScaledBuilder b{*built, p.scale, p.offset};
        VARIANT_BOOL ok;
        built->BeginContour(&ok);
        for (auto [x, y] : c.pts) {
          LONG n;
          built->AddContourPoint(b.X(x), b.X(y), &n);
        }
        LONG id = -1;
        built->EndContour(&id);
        EXPECT_EQ(id == 1, c.accepted);
        if (c.accepted) {
          EXPECT_EQ(built->m_contours.at(1).nodeIds.size(), c.pts.size());
          EXPECT_TRUE(Valid(*built));
        }
      }
      // The outline in the records, its repeated point one node.
      ModelPtr placed;
      ModelContour f;
      f.id = placed->m_nextContourId++;
      for (auto [x, y] : c.pts) {
        const double px = p.offset + p.scale * x, py = p.offset + p.scale * y;
        int32_t id = -1;
        for (auto& [k, n] : placed->m_nodes)
          if (n.x == px && n.y == py) id = k;
        if (id == -1) {
          id = placed->m_nextNodeId++;
          placed->m_nodes[id] = ModelNode{px, py, -1, id, 0};
        }
        ++placed->m_nodes.at(id).useCount;
        f.nodeIds.push_back(id);
      }
      for (size_t i = 0; i < f.nodeIds.size(); ++i) {
        const int32_t id = placed->m_nextEdgeId++;
        placed->m_edges[id] =
            ModelEdge{f.nodeIds[i], f.nodeIds[(i + 1) % f.nodeIds.size()], -1, id, 1};
        f.edgeIds.push_back(id);
      }
      placed->m_contours[1] = f;
      EXPECT_EQ(Valid(*placed), c.accepted);
    }
  }
}

}  // namespace
