// Mechanisms are refused, whatever the mesh size, with the place named; held
// structures that are badly conditioned (slender, of materials far apart, thin
// plates) still solve and balance their loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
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

// The failure of a direct run of the driver on the hosted model and mesh.
coreFemException DriverFailure(HostedAnalysis& h, LONG analysisType) {
  coreFemFactory f;
  f.SetModel(h.modelObject);
  f.SetMesh(static_cast<ZarpMesh2D*>(h.mesh));
  f.SetAnalysisType(analysisType);
  try {
    f.Calculate();
  } catch (const coreFemException& e) {
    return e;
  }
  return coreFemException(coreFemError::none);
}

const std::string& FailureText(HostedAnalysis& h) { return static_cast<ZarpFem2D*>(h.fem)->LastFailureMessage(); }

// Component `component` of case "L"'s reaction at a model node.
double ReactionAt(HostedAnalysis& h, LONG modelNode, LONG component) {
  double value = NAN;
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(h.fem->GetReactionAtNode(femtest::Bstr("L"), h.MeshNode(modelNode), component, &value, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE) << "model node " << modelNode;
  return value;
}

// A strip L x t and a 1 x 1 block meeting only at one corner of the strip,
// one outer contour through that point twice; the block on a pin and a
// roller, the strip's free end loaded down. In a membrane the strip turns
// about the shared node: refused as a mechanism of the strip's piece, whatever
// the element type, size and side. (Quadrilaterals of 0.1 on the 10 x 0.1
// strip were answered with a tip moving 1e12.)
TEST(AnalysisMechanisms, PieceHingedAtOneNodeIsRefused) {
  struct Strip {
    double length, depth, size;
  };
  for (const Strip& strip : {Strip{10, 0.1, 0.1}, Strip{5, 0.3, 0.07}, Strip{20, 0.5, 0.1}}) {
    for (const bool blockLeft : {false, true}) {
      for (const LONG elementType : {0, 1}) {
        const double L = strip.length, t = strip.depth;
        SCOPED_TRACE(std::to_string(L) + " x " + std::to_string(t) + " at " + std::to_string(strip.size) +
                     (blockLeft ? ", block on the left" : ", block on the right") +
                     (elementType == 0 ? ", triangles" : ", quadrilaterals"));
        // Block on the right: x as drawn; on the left: mirrored about
        // x = (L + 1) / 2, the points in reverse to keep the contour's turn.
        std::vector<femhost::Vertex> points = {{0, 0},     {L, 0}, {L, -1}, {L + 1, -1},
                                               {L + 1, 0}, {L, 0}, {L, t},  {0, t}};
        if (blockLeft) {
          for (femhost::Vertex& v : points) v.x = L + 1 - v.x;
          std::reverse(points.begin(), points.end());
        }
        auto at = [&](LONG i) { return blockLeft ? 7 - i : i; };  // contour index of drawn point i
        HostedAnalysis h;
        const LONG c = h.Figure(points);
        h.SetMaterial(1000, 0.3, 1);
        h.SupportNode(h.ContourNode(c, at(2)), {true, true});
        h.SupportNode(h.ContourNode(c, at(3)), {false, true});
        h.AddLoadCase("L");
        h.NodeLoad(h.ContourNode(c, at(7)), "L", {0, -1});
        ASSERT_TRUE(h.Mesh(elementType, strip.size, strip.size));
        ASSERT_EQ(h.Calculate(0), 100);
        const double hinge = blockLeft ? 1 : L;
        char expected[96];
        std::snprintf(expected, sizeof expected,
                      "mechanism: the supports leave the turning about (%g, 0) of a piece of", hinge);
        EXPECT_NE(FailureText(h).find(expected), std::string::npos) << FailureText(h);
        // The strip's free end moves most.
        const coreFemException e = DriverFailure(h, 0);
        ASSERT_GE(e.node, 0);
        EXPECT_NEAR(h.Node(e.node).first, blockLeft ? L + 1 : 0, 1e-9);
      }
    }
  }
}

// A three-hinged frame: two triangular legs, pinned at their feet (0, 0) and
// (10, 0), meeting only at the crown (5, 4). Under a load P down at the crown
// it is statically determinate: each foot carries P / 2 up and the thrust
// P L / (4 h) = 0.625 P inwards, whatever the mesh. With the right foot on a
// roller it is a mechanism.
TEST(AnalysisMechanisms, ThreeHingedFrame) {
  const double P = 1e3;
  for (const LONG elementType : {0, 1}) {
    for (const bool roller : {false, true}) {
      SCOPED_TRACE(std::string(elementType == 0 ? "triangles" : "quadrilaterals") + (roller ? ", roller" : ", pins"));
      HostedAnalysis h;
      const LONG c = h.Figure({{0, 0}, {2, 0}, {5, 4}, {8, 0}, {10, 0}, {5, 4}});
      h.SetMaterial(30e9, 0.2, 0.3);
      h.SupportNode(h.ContourNode(c, 0), {true, true});
      h.SupportNode(h.ContourNode(c, 4), {!roller, true});
      h.AddLoadCase("L");
      h.NodeLoad(h.ContourNode(c, 2), "L", {0, -P});
      ASSERT_TRUE(h.Mesh(elementType, 0.25, 0.25));
      if (roller) {
        ASSERT_EQ(h.Calculate(0), 100);
        EXPECT_NE(FailureText(h).find("mechanism: the supports leave the turning about"), std::string::npos)
            << FailureText(h);
        continue;
      }
      ASSERT_EQ(h.Calculate(0), 0) << FailureText(h);
      const HostedAnalysis::Resultant r = h.Reactions("L", 0);
      EXPECT_NEAR(r.a, 0.0, 1e-8 * P);
      EXPECT_NEAR(r.b, P, 1e-8 * P);
      EXPECT_NEAR(r.c, 5.0 * P, 1e-8 * P * 10.0);  // minus the load's moment about the origin
      EXPECT_NEAR(ReactionAt(h, h.ContourNode(c, 0), 0), 0.625 * P, 1e-8 * P);
      EXPECT_NEAR(ReactionAt(h, h.ContourNode(c, 0), 1), 0.5 * P, 1e-8 * P);
    }
  }
}

// A chain of three unit squares, each meeting the next at one corner: [0, 1]
// x [0, 1], [1, 2] x [1, 2] and [2, 3] x [0, 1]. Pinned at (0, 0) and (3, 0)
// and held along y at (1, 2), it is just held and statically determinate:
// under a load (0, -1) at (2, 2) the outer squares carry their forces along
// their diagonals, and the reactions are (1, 1) at (0, 0), (-1, 1) at (3, 0)
// and -1 at (1, 2). Without the roller the chain is a mechanism.
TEST(AnalysisMechanisms, ChainOfThreePiecesJustHeld) {
  for (const LONG elementType : {0, 1}) {
    for (const bool roller : {true, false}) {
      SCOPED_TRACE(std::string(elementType == 0 ? "triangles" : "quadrilaterals") + (roller ? ", held" : ", loose"));
      HostedAnalysis h;
      const LONG c = h.Figure(
          {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}});
      h.SetMaterial(1000, 0.3, 1);
      h.SupportNode(h.ContourNode(c, 0), {true, true});
      h.SupportNode(h.ContourNode(c, 5), {true, true});
      if (roller) h.SupportNode(h.ContourNode(c, 9), {false, true});
      h.AddLoadCase("L");
      h.NodeLoad(h.ContourNode(c, 8), "L", {0, -1});
      ASSERT_TRUE(h.Mesh(elementType, 0.1, 0.1));
      if (!roller) {
        ASSERT_EQ(h.Calculate(0), 100);
        EXPECT_NE(FailureText(h).find("mechanism: the supports leave the turning about"), std::string::npos)
            << FailureText(h);
        continue;
      }
      ASSERT_EQ(h.Calculate(0), 0) << FailureText(h);
      const struct {
        LONG contourNode, component;
        double value;
      } expected[] = {{0, 0, 1}, {0, 1, 1}, {5, 0, -1}, {5, 1, 1}, {9, 1, -1}};
      for (const auto& e : expected)
        EXPECT_NEAR(ReactionAt(h, h.ContourNode(c, e.contourNode), e.component), e.value, 1e-8)
            << "contour node " << e.contourNode << ", component " << e.component;
    }
  }
}

// Cantilevers 5.7 long and 5.7 / a deep, clamped along one short side, under
// a node load (-50000, 40000) at a corner of the other, E 1.3e7, nu 0.18, 0.32
// thick, meshed at 0.775 with a boundary spacing of 0.92, in plane stress and
// plane strain. Each either solves with its reactions balancing the load to
// 1e-4 or is refused with code 100 as ill-conditioned, never as a mechanism:
// it is held. Down to a = 1000 they solve. (Clamped at x = 5.7, they were
// answered at 10^4 with the reactions 4 to 5 % off the load, at 3000 by up
// to 0.3 %, and in plane strain at 10^5 by 250 %; clamped at x = 0 they were
// refused at 10^5 as a zero pivot of "a mechanism or too few supports".)
TEST(AnalysisMechanisms, SlenderCantileversSolveInBalanceOrAreRefused) {
  const double L = 5.7, Fx = -50000, Fy = 40000;
  struct Shape {
    double aspect;
    LONG elementType;
    bool clampedAtZero;  // else at x = 5.7
  };
  const Shape shapes[] = {{10.0, 0, false}, {100.0, 0, false}, {1e3, 0, false}, {1e3, 1, false}, {3e3, 0, false},
                          {1e4, 0, false},  {1e4, 1, false},   {1e4, 1, true},  {1e5, 0, false}, {1e5, 0, true}};
  for (const auto& [aspect, elementType, clampedAtZero] : shapes) {
    for (const LONG analysisType : {0, 1}) {
      SCOPED_TRACE(std::to_string(aspect) + (elementType == 0 ? ": triangles" : ": quadrilaterals") +
                   (analysisType == 0 ? ", plane stress" : ", plane strain") +
                   (clampedAtZero ? ", clamped at x = 0" : ""));
      HostedAnalysis h;
      const double depth = L / aspect;
      const LONG c = h.Figure({{0, 0}, {L, 0}, {L, depth}, {0, depth}});
      h.SetMaterial(1.3e7, 0.18, 0.32);
      h.SupportEdge(h.ContourEdge(c, clampedAtZero ? 3 : 1), true, {true, true});
      h.AddLoadCase("L");
      const LONG loaded = clampedAtZero ? 1 : 0;  // (L, 0) or (0, 0)
      h.NodeLoad(h.ContourNode(c, loaded), "L", {Fx, Fy});
      ASSERT_TRUE(h.Mesh(elementType, 0.775, 0.92));
      const LONG code = h.Calculate(analysisType);
      // The reported case.
      if (aspect == 1e4 && elementType == 0 && analysisType == 1 && !clampedAtZero) EXPECT_NE(code, 0);
      if (code != 0) {
        EXPECT_EQ(code, 100);
        EXPECT_GT(aspect, 1e3);
        const std::string& text = FailureText(h);
        EXPECT_EQ(text.rfind("fewer than four significant digits (the system is ill-conditioned)", 0), 0u) << text;
        EXPECT_EQ(text.find("mechanism"), std::string::npos) << text;
        EXPECT_EQ(text.find("zero pivot"), std::string::npos) << text;
        // Nothing of the refused solution is answered.
        h.ExpectNoResults("L");
        continue;
      }
      const HostedAnalysis::Resultant r = h.Reactions("L", analysisType);
      const double size = std::fabs(Fx) + std::fabs(Fy);
      EXPECT_NEAR(r.a, -Fx, 1e-4 * size);
      EXPECT_NEAR(r.b, -Fy, 1e-4 * size);
      const double moment = clampedAtZero ? L * Fy : 0.0;  // of the load about the origin
      EXPECT_NEAR(r.c, -moment, 1e-4 * size * L);
    }
  }
}

// A strip 5.7 long, 10 to 1000 times as long as deep, held in ux and uy along
// x = 5.7 and loaded at (0, 0) by (-50000, 40000), drawn clockwise and
// counter-clockwise: held against every rigid motion, it solves in both
// element types, and the reactions balance the load and its moment about the
// origin. (A support check that read each element's node list before it was
// filled split such strips into pieces and refused them as mechanisms.) The
// balance is that of the rounding of K u: about 1e-16 of |K| |u| over |F|,
// which grows as the fourth power of the slenderness (a tenth of the
// analysis's four-digit bound at 1000 : 1).
TEST(AnalysisMechanisms, ClampedStripSolvesDrawnEitherWay) {
  const double L = 5.7, Fx = -50000.0, Fy = 40000.0;
  struct Place {
    double scale, x0, y0;
  };
  for (const Place& at : {Place{1, 0, 0}, Place{1, 1e6, -2e6}, Place{1e-3, 0, 0}, Place{1e3, 0, 0}}) {
    for (const auto [aspect, balance] : {std::pair{10.0, 1e-9}, {100.0, 1e-5}, {1000.0, 1e-4}}) {
      for (const bool clockwise : {true, false}) {
        for (const LONG elementType : {0, 1}) {
          const double l = at.scale * L, t = l / aspect;
          SCOPED_TRACE(std::to_string(aspect) + " : 1" + (clockwise ? ", clockwise" : ", counter-clockwise") +
                       (elementType == 0 ? ", triangles" : ", quadrilaterals") + ", scale " +
                       std::to_string(at.scale) + " at (" + std::to_string(at.x0) + ", " + std::to_string(at.y0) +
                       ")");
          std::vector<femhost::Vertex> points = {
              {at.x0, at.y0 + t}, {at.x0 + l, at.y0 + t}, {at.x0 + l, at.y0}, {at.x0, at.y0}};
          if (!clockwise) std::reverse(points.begin(), points.end());
          HostedAnalysis h;
          const LONG c = h.Figure(points);
          h.SupportEdge(h.ContourEdge(c, 1), true, {true, true});  // from (l, t) to (l, 0), or back
          h.SetMaterial(1.3e7, 0.18, 0.32);
          h.AddLoadCase("L");
          h.NodeLoad(h.ContourNode(c, clockwise ? 3 : 0), "L", {Fx, Fy});
          ASSERT_TRUE(h.Mesh(elementType, at.scale * 0.775, at.scale * 0.92));
          const LONG code = h.Calculate(0);
          // At 1000 : 1 the strip keeps four digits or a few tenths more: away
          // from the origin the rounding of the mesh may leave it just short,
          // refused for its digits, never as a mechanism.
          if (aspect == 1000.0 && !(at.scale == 1 && at.x0 == 0) && code == 100) {
            EXPECT_EQ(FailureText(h).rfind("fewer than four significant digits", 0), 0u) << FailureText(h);
            continue;
          }
          ASSERT_EQ(code, 0) << FailureText(h);
          const HostedAnalysis::Resultant r = h.Reactions("L", 0);
          const double F = std::hypot(Fx, Fy);
          EXPECT_NEAR(r.a, -Fx, balance * F);
          EXPECT_NEAR(r.b, -Fy, balance * F);
          // Minus the load's moment about the origin (it acts at (x0, y0)).
          EXPECT_NEAR(r.c, -(at.x0 * Fy - at.y0 * Fx), balance * F * (l + std::hypot(at.x0, at.y0)));
        }
      }
    }
  }
}

// A unit square pinned at (1, 0) and (1, 1) with a triangular ear hanging
// from its corner (0, 0) by that node alone: the ear turns about the corner,
// refused as a mechanism of the ear's piece whichever node the outline is
// drawn from (the ear may be the first element).
TEST(AnalysisMechanisms, EarHangingFromACornerIsRefused) {
  const femhost::Vertex a{-0.2500476462674449, -0.16575938765605622}, b{0.004380395316894056, -0.2999680185234215};
  struct Drawing {
    std::vector<femhost::Vertex> points;
    LONG pin1, pin2, loaded;  // contour indices of (1, 0), (1, 1) and (0, 1)
  };
  const Drawing drawings[] = {
      {{{1, 0}, {1, 1}, {0, 1}, {0, 0}, a, b, {0, 0}}, 0, 1, 2},
      {{{0, 1}, {0, 0}, a, b, {0, 0}, {1, 0}, {1, 1}}, 5, 6, 0},
  };
  struct Place {
    double scale, x0, y0;
  };
  for (const Place& at : {Place{1, 0, 0}, Place{1, 1e6, -2e6}, Place{1e-3, 0, 0}, Place{1e3, 0, 0}}) {
    for (const Drawing& drawing : drawings) {
      for (const LONG elementType : {0, 1}) {
        SCOPED_TRACE(std::string("drawn from (") + std::to_string(drawing.points[0].x) + ", " +
                     std::to_string(drawing.points[0].y) + (elementType == 0 ? "), triangles" : "), quadrilaterals") +
                     ", scale " + std::to_string(at.scale) + " at (" + std::to_string(at.x0) + ", " +
                     std::to_string(at.y0) + ")");
        std::vector<femhost::Vertex> points = drawing.points;
        for (femhost::Vertex& v : points) v = {at.x0 + at.scale * v.x, at.y0 + at.scale * v.y};
        HostedAnalysis h;
        const LONG c = h.Figure(points);
        h.SetMaterial(1000, 0.3, 1);
        h.SupportNode(h.ContourNode(c, drawing.pin1), {true, true});
        h.SupportNode(h.ContourNode(c, drawing.pin2), {true, true});
        h.AddLoadCase("L");
        h.NodeLoad(h.ContourNode(c, drawing.loaded), "L", {0, -1});
        ASSERT_TRUE(h.Mesh(elementType, 2 * at.scale, 2 * at.scale));
        ASSERT_EQ(h.Calculate(0), 100);
        char expected[96];
        std::snprintf(expected, sizeof expected, "mechanism: the supports leave the turning about (%.9g, %.9g) of",
                      at.x0, at.y0);
        EXPECT_EQ(FailureText(h).find(expected), 0u) << FailureText(h);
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
