// Analyses of models meshed by GenerateMesh, driven as a host drives the
// module: known answers from beam and plate theory and from the theory of
// elasticity (data/GeneratedMeshes.txt), and reactions that balance the loads.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "tests/fem/HostedAnalysis.h"

using namespace femhost;

namespace {

struct KnownAnswer {
  std::string name;
  LONG elementType = 0;
  double size = 0.0, known = 0.0, tolerance = 0.0;
};

std::vector<KnownAnswer> ReadKnownAnswers() {
  std::vector<KnownAnswer> rows;
  std::ifstream in(std::string(TEST_DATA_DIR) + "/GeneratedMeshes.txt");
  EXPECT_TRUE(in.good());
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    KnownAnswer row;
    fields >> row.name >> row.elementType >> row.size >> row.known >> row.tolerance;
    EXPECT_TRUE(fields) << line;
    rows.push_back(row);
  }
  return rows;
}

// What a case measured, the closed form it is compared with (times the known
// coefficient), and the resultant of its loads (HostedAnalysis::Resultant's
// components) with a length that turns its moments into forces.
struct Outcome {
  const char* loadCase = "";
  double measured = 0.0, expected = 0.0;
  HostedAnalysis::Resultant load;
  double length = 1.0;
  LONG analysisType = 0;
};

// A membrane strip L x h clamped along x = 0 under a shear force P spread over
// its free end; the tip deflection is the mean of the two free corners'.
Outcome Cantilever(HostedAnalysis& h, const KnownAnswer& row) {
  const double L = 10.0, depth = 1.0, P = 1.0, E = 1000.0, nu = 0.3;
  const LONG c = h.Figure({{0, 0}, {L, 0}, {L, depth}, {0, depth}});
  h.SetMaterial(E, nu, 1.0);
  h.SupportEdge(h.ContourEdge(c, 3), true, {true, true});
  h.AddLoadCase("tip");
  h.EdgeLoad(h.ContourEdge(c, 1), "tip", true, 0.0, 1.0, {0, -P / depth}, {0, -P / depth});
  EXPECT_TRUE(h.Mesh(row.elementType, row.size, row.size));
  EXPECT_EQ(h.Calculate(0), 0);
  const double I = depth * depth * depth / 12.0, G = E / (2.0 * (1.0 + nu));
  Outcome o;
  o.loadCase = "tip";
  o.expected = row.known * (P * L * L * L / (3.0 * E * I) + P * L / (5.0 / 6.0 * G * depth));
  const double first = h.Displacement("tip", h.MeshNode(h.ContourNode(c, 1)), 1);
  const double second = h.Displacement("tip", h.MeshNode(h.ContourNode(c, 2)), 1);
  o.measured = -(first + second) / 2.0;
  o.load = {0.0, -P, -P * L};
  o.length = L;
  return o;
}

// A quarter of a W x W plate (2W x 2W whole) with a hole of radius R at the
// origin, held by symmetry supports on x = 0 and y = 0, pulled by sigma along
// x; the hole's quarter is one arc.
Outcome PlateWithHole(HostedAnalysis& h, const KnownAnswer& row) {
  const double R = 0.5, W = 5.0, sigma = 1.0;
  const double r = R * std::sqrt(0.5);
  const LONG c = h.Figure({{R, 0}, {W, 0}, {W, W}, {0, W}, {0, R, true, r, r}});
  h.SetMaterial(1000.0, 0.3, 1.0);
  h.SupportEdge(h.ContourEdge(c, 0), true, {false, true});
  h.SupportEdge(h.ContourEdge(c, 3), true, {true, false});
  h.AddLoadCase("pull");
  h.EdgeLoad(h.ContourEdge(c, 1), "pull", true, 0.0, 1.0, {sigma, 0}, {sigma, 0});
  double spacing = row.size;
  if (row.elementType == 0) {
    spacing = row.size / 4.0;
    for (LONG k : {0, 4}) {
      VARIANT_BOOL ok = VARIANT_FALSE;
      h.model->SetNodeMeshSize(h.ContourNode(c, k), spacing, &ok);
      EXPECT_EQ(ok, VARIANT_TRUE);
    }
  }
  EXPECT_TRUE(h.Mesh(row.elementType, row.size, spacing));
  EXPECT_EQ(h.Calculate(0), 0);
  Outcome o;
  o.loadCase = "pull";
  o.expected = row.known * sigma;
  o.measured = h.Stress("pull", h.MeshNode(h.ContourNode(c, 4)), 0);
  // Far from the hole the plate carries the applied stress.
  EXPECT_NEAR(h.Stress("pull", h.MeshNode(h.ContourNode(c, 2)), 0), sigma, 0.02 * sigma);
  o.load = {sigma * W, 0.0, -sigma * W * W / 2.0};
  o.length = W;
  return o;
}

// A quarter of a thick ring, radii a and b, held by symmetry supports on
// x = 0 and y = 0, under a pressure p on its inner arc given across the arc in
// the edge's axes; both arcs are model arcs. The inner radial displacement is
// the mean of ux at (a, 0) and uy at (0, a).
Outcome ThickRing(HostedAnalysis& h, const KnownAnswer& row) {
  const double a = 1.0, b = 2.0, p = 1.0, E = 1000.0, nu = 0.3, s = std::sqrt(0.5);
  const LONG c = h.Figure({{a, 0}, {b, 0, true, b * s, b * s}, {0, b}, {0, a, true, a * s, a * s}});
  h.SetMaterial(E, nu, 1.0);
  h.SupportEdge(h.ContourEdge(c, 0), true, {false, true});
  h.SupportEdge(h.ContourEdge(c, 2), true, {true, false});
  h.AddLoadCase("p");
  // The inner arc runs from (0, a) to (a, 0): across it is away from the centre.
  h.EdgeLoad(h.ContourEdge(c, 3), "p", false, 0.0, 1.0, {0, p}, {0, p});
  EXPECT_TRUE(h.Mesh(row.elementType, row.size, row.size));
  EXPECT_EQ(h.Calculate(0), 0);
  Outcome o;
  o.loadCase = "p";
  o.expected = row.known * p * a / (E * (b * b - a * a)) * ((1.0 - nu) * a * a + (1.0 + nu) * b * b);
  const double alongX = h.Displacement("p", h.MeshNode(h.ContourNode(c, 0)), 0);
  const double alongY = h.Displacement("p", h.MeshNode(h.ContourNode(c, 3)), 1);
  o.measured = (alongX + alongY) / 2.0;
  // The pressure on the arc's chords sums to p a along each axis, through the centre.
  o.load = {p * a, p * a, 0.0};
  o.length = b;
  return o;
}

// A square plate of side a under pressure q, its edges held in w (and in
// both rotations when clamped).
Outcome SquarePlate(HostedAnalysis& h, const KnownAnswer& row) {
  const double a = 10.0, t = 0.05, E = 1.0e4, nu = 0.3, q = 1.0;
  const bool clamped = row.name == "clamped";
  const LONG c = h.Figure({{0, 0}, {a, 0}, {a, a}, {0, a}});
  h.SetMaterial(E, nu, t);
  for (LONG k = 0; k < 4; ++k) h.SupportEdge(h.ContourEdge(c, k), true, {false, false, true, clamped, clamped});
  h.AddLoadCase("q");
  h.Pressure(c, "q", q);
  EXPECT_TRUE(h.Mesh(row.elementType, row.size, row.size));
  EXPECT_EQ(h.Calculate(2), 0);
  const LONG centre = h.NodeAt(a / 2.0, a / 2.0);
  EXPECT_GE(centre, 0) << "the mesh has a node at the centre";
  const double D = E * t * t * t / (12.0 * (1.0 - nu * nu));
  Outcome o;
  o.loadCase = "q";
  o.expected = row.known * q * a * a * a * a / D;
  o.measured = centre >= 0 ? h.Displacement("q", centre, 2) : 0.0;
  o.load = {q * a * a, q * a * a * a / 2.0, q * a * a * a / 2.0};
  o.length = a;
  o.analysisType = 2;
  return o;
}

// A beam on the edge y = 0 of a plate L x b far softer than itself, clamped
// along x = 0, loaded by P at its free end: a cantilever. Its line diagrams
// carry the shear force P, the moment P L (1 - s) and no torque.
Outcome Grillage(HostedAnalysis& h, const KnownAnswer& row) {
  const double L = 10.0, b = 1.0, P = 2.0, E = 1000.0, I = 1.5;
  const LONG c = h.Figure({{0, 0}, {L, 0}, {L, b}, {0, b}});
  h.SetMaterial(1.0, 0.3, 0.05);  // D about 1e-5, against E I = 1500
  const LONG beam = h.ContourEdge(c, 0);
  h.Beam(beam, E, 400.0, I, 2.0);
  h.SupportEdge(h.ContourEdge(c, 3), true, {false, false, true, true, true});
  h.AddLoadCase("tip");
  h.NodeLoad(h.ContourNode(c, 1), "tip", {0, 0, -P});
  EXPECT_TRUE(h.Mesh(row.elementType, row.size, row.size));
  EXPECT_EQ(h.Calculate(2), 0);
  Outcome o;
  o.loadCase = "tip";
  o.expected = row.known * P * L * L * L / (3.0 * E * I);
  o.measured = -h.Displacement("tip", h.MeshNode(h.ContourNode(c, 1)), 2);
  o.load = {-P, 0.0, -P * L};
  o.length = L;
  o.analysisType = 2;

  const std::vector<LONG> nodes = h.EdgeNodes(beam);
  EXPECT_GE(nodes.size(), 3u);
  for (const auto& [code, what] : std::map<LONG, const char*>{{8, "shear"}, {4, "moment"}, {3, "torque"}}) {
    SCOPED_TRACE(what);
    VARIANT positions, values;
    VariantInit(&positions);
    VariantInit(&values);
    VARIANT_BOOL ok = VARIANT_FALSE;
    BSTR name = SysAllocString(u"tip");
    EXPECT_EQ(h.fem->GetLineDiagram(name, beam, code, &positions, &values, &ok), S_OK);
    SysFreeString(name);
    EXPECT_EQ(ok, VARIANT_TRUE);
    LONG upper = -1;
    SafeArrayGetUBound(positions.parray, 1, &upper);
    EXPECT_EQ(static_cast<size_t>(upper + 1), 2 * (nodes.size() - 1));
    for (LONG i = 0; i <= upper; ++i) {
      double s = 0.0, v = 0.0;
      SafeArrayGetElement(positions.parray, &i, &s);
      SafeArrayGetElement(values.parray, &i, &v);
      const double x = h.Node(nodes[static_cast<size_t>((i + 1) / 2)]).first;
      EXPECT_NEAR(s, x / L, 1e-12) << i;
      const double expected = code == 8 ? P : code == 4 ? P * L * (1.0 - s) : 0.0;
      EXPECT_NEAR(std::fabs(v), expected, 1e-3 * P * L) << i;
    }
    VariantClear(&positions);
    VariantClear(&values);
  }
  return o;
}

const std::map<std::string, std::function<Outcome(HostedAnalysis&, const KnownAnswer&)>> kCases = {
    {"cantilever", Cantilever}, {"plate-with-hole", PlateWithHole}, {"thick-ring", ThickRing},
    {"simply-supported", SquarePlate}, {"clamped", SquarePlate}, {"grillage", Grillage}};

// Reactions `r` balance loads of resultant `load` to 1e-9 of the loads'
// size (forces plus moments over `length`).
void ExpectBalanced(const HostedAnalysis::Resultant& r, const HostedAnalysis::Resultant& load, double length,
                    LONG analysisType) {
  const bool plate = analysisType == 2;  // components force, moment, moment; else force, force, moment
  const double force = std::fabs(load.a) + (plate ? (std::fabs(load.b) + std::fabs(load.c)) / length
                                                  : std::fabs(load.b) + std::fabs(load.c) / length);
  EXPECT_NEAR(r.a, -load.a, 1e-9 * force);
  EXPECT_NEAR(r.b, -load.b, 1e-9 * force * (plate ? length : 1.0));
  EXPECT_NEAR(r.c, -load.c, 1e-9 * force * length);
}

}  // namespace

// Each row's measured value is within its tolerance of the known answer, and
// the reactions balance the loads to 1e-9.
TEST(GeneratedMeshAnalysis, KnownAnswers) {
  const std::vector<KnownAnswer> rows = ReadKnownAnswers();
  ASSERT_FALSE(rows.empty());
  for (const KnownAnswer& row : rows) {
    SCOPED_TRACE(row.name + (row.elementType == 0 ? ", triangles" : ", quadrilaterals"));
    const auto scenario = kCases.find(row.name);
    ASSERT_NE(scenario, kCases.end());
    HostedAnalysis h;
    const Outcome o = scenario->second(h, row);
    EXPECT_NEAR(o.measured, o.expected, row.tolerance * std::fabs(o.expected));
    const HostedAnalysis::Resultant r = h.Reactions(o.loadCase, o.analysisType);
    ExpectBalanced(r, o.load, o.length, o.analysisType);
  }
}

namespace {

// Loads added to a model together with their resultant about the origin in
// HostedAnalysis::Resultant's components, worked out in closed form.
struct LoadBook {
  HostedAnalysis& h;
  const char* loadCase;
  bool plate;
  HostedAnalysis::Resultant sum;
  double magnitude = 0.0;  // the sum of every load value's size
  double scale() const { return magnitude; }

  // Adds a force (Fx, Fy; for plates Fz) and, for plates, the moments on the
  // rx and ry dofs acting at (x, y).
  void Add(double x, double y, double f0, double f1, double mrx = 0.0, double mry = 0.0) {
    magnitude += std::fabs(f0) + std::fabs(f1) + std::fabs(mrx) + std::fabs(mry);
    if (plate) {
      sum.a += f0;
      sum.b += y * f0 - mry;
      sum.c += x * f0 - mrx;
    } else {
      sum.a += f0;
      sum.b += f1;
      sum.c += x * f1 - y * f0;
    }
  }
  void Node(LONG node, double x, double y, std::vector<double> v) {
    v.resize(6, 0.0);
    h.NodeLoad(node, loadCase, v);
    plate ? Add(x, y, v[2], 0.0, v[3], v[4]) : Add(x, y, v[0], v[1]);
  }
  // A linear load on the straight edge from (ax, ay) to (bx, by) over the
  // fractions start .. end; along and across the edge unless globalAxes.
  void Edge(LONG edge, double ax, double ay, double bx, double by, bool globalAxes, double start, double end,
            std::vector<double> sv, std::vector<double> ev) {
    sv.resize(6, 0.0);
    ev.resize(6, 0.0);
    h.EdgeLoad(edge, loadCase, globalAxes, start, end, sv, ev);
    const double L = std::hypot(bx - ax, by - ay), c = (bx - ax) / L, s = (by - ay) / L;
    const auto turn = [&](double p, double r) {
      return globalAxes ? std::pair{p, r} : std::pair{c * p - s * r, s * p + c * r};
    };
    // Simpson's rule is exact: every integrand is at most quadratic.
    const double weights[3] = {1.0 / 6.0, 4.0 / 6.0, 1.0 / 6.0};
    for (int k = 0; k < 3; ++k) {
      const double t = 0.5 * k, w = weights[k] * L * (end - start);
      const double sigma = start + t * (end - start);
      const double x = ax + sigma * (bx - ax), y = ay + sigma * (by - ay);
      double v[6];
      for (int i = 0; i < 6; ++i) v[i] = (1.0 - t) * sv[static_cast<size_t>(i)] + t * ev[static_cast<size_t>(i)];
      if (plate) {
        const auto [mrx, mry] = turn(v[3], v[4]);
        Add(x, y, w * v[2], 0.0, w * mrx, w * mry);
      } else {
        const auto [fx, fy] = turn(v[0], v[1]);
        Add(x, y, w * fx, w * fy);
      }
    }
  }
};

}  // namespace

// The reactions balance the loads to 1e-9 on a trapezoid held along x = 0 and,
// in the axes of its sloping edge, along that edge: a roller across it for
// membranes (plane stress and plane strain), a clamp of the rotation about it
// for plates. Node loads, partial linear edge loads along and across edges
// and in global axes (plates: transverse forces and moments, and a pressure),
// on triangles and quadrilaterals; the trapezoid is drawn either way round,
// so that element edges run with or against the model edges (a load piece
// applied at the wrong end would leave a moment).
TEST(GeneratedMeshAnalysis, ReactionsBalanceTheLoadsWithSkewSupports) {
  struct Drawing {
    const char* name;
    std::vector<Vertex> corners;
    LONG bottom, sloping, top, left;  // edge positions in the contour
  };
  const Drawing drawings[] = {{"counter-clockwise", {{0, 0}, {6, 0}, {4, 3}, {0, 3}}, 0, 1, 2, 3},
                              {"clockwise", {{0, 0}, {0, 3}, {4, 3}, {6, 0}}, 3, 2, 1, 0}};
  for (const Drawing& d : drawings)
    for (const LONG analysisType : {0, 1, 2})
      for (const LONG elementType : {0, 1}) {
        SCOPED_TRACE(std::string(d.name) + ", analysis type " + std::to_string(analysisType) + ", element type " +
                     std::to_string(elementType));
        const bool plate = analysisType == 2;
        HostedAnalysis h;
        const LONG c = h.Figure(d.corners);
        h.SetMaterial(1000.0, 0.25, 0.2);
        h.SupportEdge(h.ContourEdge(c, d.left), true,
                      plate ? std::vector<bool>{false, false, true} : std::vector<bool>{true, true});
        h.SupportEdge(h.ContourEdge(c, d.sloping), false,
                      plate ? std::vector<bool>{false, false, true, false, true} : std::vector<bool>{false, true});
        h.AddLoadCase("mixed");
        LoadBook loads{h, "mixed", plate, {}};
        // A load on edge k of the drawing, given along the edge as drawn.
        const auto edgeLoad = [&](LONG k, bool globalAxes, double start, double end, std::vector<double> sv,
                                  std::vector<double> ev) {
          const Vertex& a = d.corners[static_cast<size_t>(k)];
          const Vertex& b = d.corners[static_cast<size_t>((k + 1) % 4)];
          loads.Edge(h.ContourEdge(c, k), a.x, a.y, b.x, b.y, globalAxes, start, end, sv, ev);
        };
        loads.Node(h.ContourNode(c, 2), 4, 3, {0.7, -1.3, -0.9, 0.4, 0.6});
        edgeLoad(d.bottom, false, 0.3, 1.0, {0, 1, 2, 0.5, -0.3}, {1, 0, -1, 0.2, 0.1});
        edgeLoad(d.top, true, 0.1, 0.85, {1.5, -2, -1.5, 0.3, 0.2}, {-0.5, 3, 2.5, -0.1, 0.4});
        edgeLoad(d.sloping, false, 0.2, 0.7, {0.5, -1, 1.2, -0.4, 0.3}, {2, 0.25, 0.6, 0.8, -0.2});
        if (plate) {
          h.Pressure(c, "mixed", 0.8);
          // The trapezoid: area 15, centroid (38 / 15, 7 / 5).
          loads.Add(38.0 / 15.0, 7.0 / 5.0, 0.8 * 15.0, 0.0);
        }
        ASSERT_TRUE(h.Mesh(elementType, 0.5, 0.5));
        ASSERT_EQ(h.Calculate(analysisType), 0);
        ExpectBalanced(h.Reactions("mixed", analysisType), loads.sum, 6.0, analysisType);
        // Along the sloping edge the supports hold nothing along it (membranes)
        // and no moment about the edge's normal (plates): the reactions there,
        // reported in global axes, have no component on the free local dof.
        const std::vector<LONG> sloping = h.EdgeNodes(h.ContourEdge(c, d.sloping));
        ASSERT_GE(sloping.size(), 5u);
        const double tx = -2.0 / std::sqrt(13.0), ty = 3.0 / std::sqrt(13.0);
        BSTR name = SysAllocString(u"mixed");
        for (const LONG node : sloping) {
          double r[2] = {0.0, 0.0};
          for (LONG k = 0; k < 2; ++k) {
            VARIANT_BOOL ok = VARIANT_FALSE;
            EXPECT_EQ(h.fem->GetReactionAtNode(name, node, (plate ? 3 : 0) + k, &r[k], &ok), S_OK);
            EXPECT_EQ(ok, VARIANT_TRUE);
          }
          EXPECT_NEAR(tx * r[0] + ty * r[1], 0.0, 1e-9 * loads.scale()) << "node " << node;
          EXPECT_GT(std::fabs(ty * r[0] - tx * r[1]), 1e-6) << "node " << node << " holds across the edge";
        }
        SysFreeString(name);
      }
}
