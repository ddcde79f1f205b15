// Mechanisms are refused, whatever the mesh size, with the place named; held
// structures that are badly conditioned (slender, of materials far apart, thin
// plates) still solve and balance their loads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fem/ZarpFem2D.h"
#include "fem/coreFemException.h"
#include "fem/coreFemFactory.h"
#include "mesh/ZarpMesh2D.h"
#include "tests/fem/AnalysisTestSupport.h"
#include "tests/fem/HostedAnalysis.h"

using femhost::HostedAnalysis;

namespace {

struct Mechanism {
  const char* name;
  LONG analysisType;
  // Builds the model (its load case "L" included) and answers its contour.
  LONG (*build)(HostedAnalysis&);
  LONG code;           // 3 (no support) or 100
  const char* motion;  // start of the free motion's text (code 100)
  std::vector<double> sizes;
};

// A thin strip 10 x 0.2 from the origin, loaded down at its top right corner.
LONG Strip(HostedAnalysis& h) {
  const LONG c = h.Figure({{0, 0}, {10, 0}, {10, 0.2}, {0, 0.2}});
  h.SetMaterial(1000.0, 0.3, 1.0);
  h.AddLoadCase("L");
  h.NodeLoad(h.ContourNode(c, 2), "L", {0, -1});
  return c;
}

// A plate 4 x 3 from the origin under a uniform pressure.
LONG Plate(HostedAnalysis& h) {
  const LONG c = h.Figure({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
  h.SetMaterial(30e9, 0.2, 0.2);
  h.AddLoadCase("L");
  h.Pressure(c, "L", -1e3);
  return c;
}

// Each mechanism, meshed with both element types at three sizes, is refused
// with its code; code 100 names the free motion, and the node, dof and
// equation of the dof that moves most in it.
TEST(AnalysisMechanisms, RefusedWithTheirCodeAtEveryMeshSize) {
  const std::vector<double> strip = {0.1, 0.07, 0.05}, plate = {1.0, 0.5, 0.25};
  const Mechanism cases[] = {
      {"no support", 0, [](HostedAnalysis& h) { return Strip(h); }, 3, "", strip},
      {"one pinned node", 0,
       [](HostedAnalysis& h) {
         const LONG c = Strip(h);
         h.SupportNode(h.ContourNode(c, 0), {true, true});
         return c;
       },
       100, "turning about (0, 0)", strip},
      {"rollers only", 0,
       [](HostedAnalysis& h) {
         const LONG c = Strip(h);
         h.SupportEdge(h.ContourEdge(c, 0), true, {false, true});
         return c;
       },
       100, "translation along (1, 0)", strip},
      {"plate on one point support", 2,
       [](HostedAnalysis& h) {
         const LONG c = Plate(h);
         h.SupportNode(h.ContourNode(c, 0), {false, false, true});
         return c;
       },
       100, "turning about the line through", plate},
  };
  for (const Mechanism& m : cases) {
    for (const LONG elementType : {0, 1}) {
      for (const double size : m.sizes) {
        SCOPED_TRACE(std::string(m.name) + (elementType == 0 ? ", triangles" : ", quadrilaterals") + ", size " +
                     std::to_string(size));
        HostedAnalysis h;
        m.build(h);
        ASSERT_TRUE(h.Mesh(elementType, size, size));
        ASSERT_EQ(h.Calculate(m.analysisType), m.code);
        if (m.code != 100) continue;
        const std::string& text = static_cast<ZarpFem2D*>(h.fem)->LastFailureMessage();
        EXPECT_NE(text.find(std::string("mechanism: the supports leave the ") + m.motion), std::string::npos) << text;
        // The driver itself names the place.
        coreFemFactory f;
        f.SetModel(h.modelObject);
        f.SetMesh(static_cast<ZarpMesh2D*>(h.mesh));
        f.SetAnalysisType(m.analysisType);
        try {
          f.Calculate();
          ADD_FAILURE() << "no failure";
        } catch (const coreFemException& e) {
          EXPECT_EQ(e.code, 100);
          EXPECT_GE(e.node, 0);
          EXPECT_LT(e.node, h.NodeCount());
          EXPECT_GE(e.dof, 0);
          EXPECT_GT(e.equation, 0);  // a free dof
        }
      }
    }
  }
}

// A cantilever 1000 x 1 (a strip of aspect 1000), clamped at x = 0, under a
// shear force P at its end: about 11 of the 17 digits are lost to its
// conditioning, yet it solves and its reactions balance the load to 1e-3.
// Elements one or two to the depth are too stiff in bending: the tip moves
// between a fifth of and the deflection of beam theory, P L^3 / (3 E I).
TEST(AnalysisMechanisms, SlenderStripSolvesAndBalances) {
  const double L = 1000.0, P = 1.0, E = 1000.0;
  for (const LONG elementType : {0, 1}) {
    SCOPED_TRACE(elementType == 0 ? "triangles" : "quadrilaterals");
    HostedAnalysis h;
    const LONG c = h.Figure({{0, 0}, {L, 0}, {L, 1}, {0, 1}});
    h.SetMaterial(E, 0.3, 1.0);
    h.SupportEdge(h.ContourEdge(c, 3), true, {true, true});
    h.AddLoadCase("tip");
    h.EdgeLoad(h.ContourEdge(c, 1), "tip", true, 0, 1, {0, -P}, {0, -P});
    ASSERT_TRUE(h.Mesh(elementType, 1.0, 1.0));
    ASSERT_EQ(h.Calculate(0), 0);
    const double beam = P * L * L * L / (3.0 * E / 12.0);
    const double tip = -h.Displacement("tip", h.MeshNode(h.ContourNode(c, 1)), 1);
    EXPECT_GT(tip, 0.2 * beam);
    EXPECT_LT(tip, 1.0 * beam);
    const HostedAnalysis::Resultant r = h.Reactions("tip", 0);
    EXPECT_NEAR(r.a, 0.0, 1e-3 * P);
    EXPECT_NEAR(r.b, P, 1e-3 * P);
    EXPECT_NEAR(r.c, P * L, 1e-3 * P * L);  // about the origin
  }
}

// A wall 10 x 4 clamped along x = 0 with a square inner contour of a
// material a millionth as stiff, loaded at its free end: it solves, every
// result is finite, and the reactions balance the load to 1e-9.
TEST(AnalysisMechanisms, MaterialsAMillionApartSolveAndBalance) {
  for (const LONG elementType : {0, 1}) {
    SCOPED_TRACE(elementType == 0 ? "triangles" : "quadrilaterals");
    HostedAnalysis h;
    const LONG c = h.Figure({{0, 0}, {10, 0}, {10, 4}, {0, 4}});
    const LONG soft = h.Figure({{4, 1}, {6, 1}, {6, 3}, {4, 3}});
    h.SetMaterial(1e9, 0.3, 1.0);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(h.model->SetContourMaterial(soft, femtest::Bstr("soft"), 1e3, 0.3, 0.0, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    h.SupportEdge(h.ContourEdge(c, 3), true, {true, true});
    h.AddLoadCase("L");
    h.EdgeLoad(h.ContourEdge(c, 1), "L", true, 0, 1, {1e3, -1e3}, {1e3, -1e3});
    ASSERT_TRUE(h.Mesh(elementType, 0.25, 0.25));
    ASSERT_EQ(h.Calculate(0), 0);
    for (LONG k = 0; k < h.NodeCount(); ++k)
      for (LONG i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::isfinite(h.Stress("L", k, i))) << k;
        if (i < 2) ASSERT_TRUE(std::isfinite(h.Displacement("L", k, i))) << k;
      }
    const HostedAnalysis::Resultant r = h.Reactions("L", 0);
    const double F = 4e3;  // the load per component
    EXPECT_NEAR(r.a, -F, 1e-9 * F);
    EXPECT_NEAR(r.b, F, 1e-9 * F);
    EXPECT_NEAR(r.c, -(10.0 * -F - 2.0 * F), 1e-9 * 10.0 * F);  // minus the load's moment about the origin
  }
}

// A simply supported square plate 10 x 10, 1e-3 thick (a / t = 1e4), under a
// uniform pressure q: the centre deflects by Navier's 0.00406235 q a^4 / D,
// D = E t^3 / (12 (1 - nu^2)), to 1 %, and the supports carry the load.
TEST(AnalysisMechanisms, ThinPlateSolvesAndBalances) {
  const double a = 10.0, t = 1e-3, E = 30e9, nu = 0.2, q = -1.0;
  for (const LONG elementType : {0, 1}) {
    SCOPED_TRACE(elementType == 0 ? "triangles" : "quadrilaterals");
    HostedAnalysis h;
    const LONG c = h.Figure({{0, 0}, {a, 0}, {a, a}, {0, a}});
    h.SetMaterial(E, nu, t);
    for (LONG k = 0; k < 4; ++k) h.SupportEdge(h.ContourEdge(c, k), true, {false, false, true});
    h.AddLoadCase("L");
    h.Pressure(c, "L", q);
    ASSERT_TRUE(h.Mesh(elementType, 1.0, 1.0));
    ASSERT_EQ(h.Calculate(2), 0);
    const double D = E * t * t * t / (12.0 * (1.0 - nu * nu));
    const double navier = 0.00406235 * q * a * a * a * a / D;
    EXPECT_NEAR(h.Displacement("L", h.NodeAt(a / 2, a / 2), 2), navier, 0.01 * std::fabs(navier));
    const HostedAnalysis::Resultant r = h.Reactions("L", 2);
    const double load = q * a * a;
    EXPECT_NEAR(r.a, -load, 1e-9 * std::fabs(load));
    // Moments about the axes: the load acts at the centre (a/2, a/2).
    EXPECT_NEAR(r.b, -load * a / 2, 1e-9 * std::fabs(load) * a);
    EXPECT_NEAR(r.c, -load * a / 2, 1e-9 * std::fabs(load) * a);
  }
}

}  // namespace
