// Material, section and geometry values that would make an element stiffness
// infinite, NaN or not positive definite are reported by CheckData, so the
// analysis can fail instead of answering with NaN results.
#include <gtest/gtest.h>

#include <limits>

#include "ElementTestSupport.h"
#include "fem/coreB2NPL.h"
#include "fem/coreQ4N1OMB.h"
#include "fem/coreQ4N1OPL.h"
#include "fem/coreT3N1OMB.h"
#include "fem/coreT3N1OPL.h"

using namespace elementtest;

namespace {

// NaN stands in the tables for a record value left unset; infinity and NaN must both be reported
// instead of reaching the stiffness.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Chooses which of the four surface classes MakeSurface builds; the tables run T3M and Q4M under
// analysis types 0 and 1 and T3P and Q4P under type 2, except the row expecting
// unsupportedAnalysisType.
enum Element { T3M, Q4M, T3P, Q4P };

// One row of the surface table: the element, the analysis type given to TestOwner, modulus,
// Poisson's ratio, thickness and the verdict CheckData must return.
struct SurfaceCase {
  const char* name;
  Element element;
  int32_t type;
  double e, nu, t;
  coreElementCheck expected;
};

// Rows with finite inputs can still fail: for plane strain with E = 30 and nu = 0.49999999, E /
// ((1 + nu)(1 - 2 nu)) is about 30 / (1.5 * 2e-8) = 1e9, and times t = 1e300 it passes the largest
// double (about 1.8e308); the table expects such rigidity overflows as badThickness.
const SurfaceCase kSurfaceCases[] = {
    {"valid plane stress", T3M, 0, 1.0, 0.3, 0.1, coreElementCheck::ok},
    {"plane stress allows nu 0.5", Q4M, 0, 1.0, 0.5, 0.1, coreElementCheck::ok},
    {"plane strain nu just below 0.5", T3M, 1, 1.0, 0.49, 0.1, coreElementCheck::ok},
    {"plane strain nu 0.5", T3M, 1, 1.0, 0.5, 0.1, coreElementCheck::badPoissonRatio},
    {"plane strain nu 0.7", Q4M, 1, 1.0, 0.7, 0.1, coreElementCheck::badPoissonRatio},
    {"plane stress nu 1", Q4M, 0, 1.0, 1.0, 0.1, coreElementCheck::badPoissonRatio},
    {"plane stress nu -1", T3M, 0, 1.0, -1.0, 0.1, coreElementCheck::badPoissonRatio},
    {"plate nu 1", T3P, 2, 1.0, 1.0, 0.1, coreElementCheck::badPoissonRatio},
    {"plate nu unset", Q4P, 2, 1.0, kNaN, 0.1, coreElementCheck::badPoissonRatio},
    {"zero modulus", T3M, 0, 0.0, 0.3, 0.1, coreElementCheck::badYoungsModulus},
    {"negative modulus", Q4P, 2, -5.0, 0.3, 0.1, coreElementCheck::badYoungsModulus},
    {"infinite modulus", Q4M, 1, kInf, 0.3, 0.1, coreElementCheck::badYoungsModulus},
    {"NaN modulus", T3P, 2, kNaN, 0.3, 0.1, coreElementCheck::badYoungsModulus},
    {"zero thickness", T3P, 2, 1.0, 0.3, 0.0, coreElementCheck::badThickness},
    {"negative thickness", Q4M, 0, 1.0, 0.3, -0.1, coreElementCheck::badThickness},
    {"NaN thickness", Q4P, 2, 1.0, 0.3, kNaN, coreElementCheck::badThickness},
    {"plate rigidity overflows", Q4P, 2, 1e300, 0.3, 1e10, coreElementCheck::badThickness},
    {"membrane rigidity overflows", T3M, 0, 1e300, 0.3, 1e10, coreElementCheck::badThickness},
    {"plane strain rigidity overflows near nu 0.5", Q4M, 1, 30.0, 0.49999999, 1e300, coreElementCheck::badThickness},
    {"membrane in a plate analysis", T3M, 2, 1.0, 0.3, 0.1, coreElementCheck::unsupportedAnalysisType},
};

// Returns nullptr only for a value outside the enum, which no table here holds.
std::unique_ptr<coreFiniteElement> MakeSurface(Element element, TestOwner& owner, const std::vector<int32_t>& ids,
                                               coreMaterial& m, coreProperties& p) {
  switch (element) {
    case T3M: return Make<coreT3N1OMB>(owner, ids, m, p);
    case Q4M: return Make<coreQ4N1OMB>(owner, ids, m, p);
    case T3P: return Make<coreT3N1OPL>(owner, ids, m, p);
    case Q4P: return Make<coreQ4N1OPL>(owner, ids, m, p);
  }
  return nullptr;
}

// True for an empty vector.
bool AllFinite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

TEST(ElementCheck, SurfaceMaterialAndThickness) {
  for (const SurfaceCase& c : kSurfaceCases) {
    SCOPED_TRACE(c.name);
    const bool quad = c.element == Q4M || c.element == Q4P;
    // A non-rectangular quadrilateral listed counter-clockwise; triangles take its first three
    // nodes, also counter-clockwise.
    TestOwner owner(c.type, {{0, 0}, {1, 0}, {1.2, 1}, {0, 0.8}});
    coreMaterial m = SurfaceMaterial(c.e, c.nu);
    coreProperties p = Thickness(c.t);
    auto e = MakeSurface(c.element, owner, quad ? std::vector<int32_t>{0, 1, 2, 3} : std::vector<int32_t>{0, 1, 2},
                         m, p);
    // For every accepted row the stiffness is built as well, so an ok verdict is shown to yield
    // only finite entries.
    EXPECT_EQ(e->CheckData(), c.expected);
    if (c.expected == coreElementCheck::ok) {
      std::vector<double> k;
      e->GetStiffness(k);
      EXPECT_TRUE(AllFinite(k));
    }
  }
  // The check reads the records current at the call: replacing a valid
  // material by a bad one after Initialize is noticed.
  TestOwner owner(1, {{0, 0}, {1, 0}, {0, 1}});
  coreMaterial good = SurfaceMaterial(1.0, 0.3), bad = SurfaceMaterial(1.0, 0.5);
  coreProperties p = Thickness(1.0);
  auto e = Make<coreT3N1OMB>(owner, {0, 1, 2}, good, p);
  EXPECT_EQ(e->CheckData(), coreElementCheck::ok);
  // The new record is read by the next CheckData call, without building the element again.
  e->SetMaterial(&bad);
  EXPECT_EQ(e->CheckData(), coreElementCheck::badPoissonRatio);
  // With no material record at all the verdict is missingRecord rather than a value check.
  e->SetMaterial(nullptr);
  EXPECT_EQ(e->CheckData(), coreElementCheck::missingRecord);
}

TEST(ElementCheck, DegenerateSurfaceGeometry) {
  struct GeometryCase {
    const char* name;
    Element element;
    std::vector<Node> nodes;
  };
  const GeometryCase cases[] = {
      {"collinear triangle", T3M, {{0, 0}, {1, 1}, {3, 3}}},
      {"coincident triangle nodes", T3P, {{0, 0}, {1, 0}, {1, 0}}},
      {"non-finite coordinate", T3P, {{0, 0}, {kNaN, 0}, {0, 1}}},
      {"quadrilateral collapsed to a line", Q4M, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"coincident quadrilateral nodes", Q4P, {{0, 0}, {1, 0}, {1, 1}, {1, 1}}},
      // Clockwise: the negative area makes the stiffness negative semi-definite.
      {"clockwise membrane triangle", T3M, {{0, 0}, {0, 1}, {1, 0}}},
      {"clockwise plate triangle", T3P, {{0, 0}, {0, 1}, {1, 0}}},
      // Folded maps: the Jacobian changes sign between the Gauss points while
      // the stiffness (absolute determinant) stays finite and semi-definite.
      {"bow-tie quadrilateral", Q4M, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"re-entrant quadrilateral", Q4P, {{0, 0}, {2, 0}, {0.2, 0.2}, {0, 2}}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Membranes run as plane stress (type 0), plates under type 2.
    TestOwner owner(c.element == T3M || c.element == Q4M ? 0 : 2, c.nodes);
    coreMaterial m = SurfaceMaterial(1.0, 0.3);
    coreProperties p = Thickness(0.1);
    std::vector<int32_t> ids;
    // Node ids follow the listed order, so the listing alone sets the orientation, and with it the
    // sign of the area, for the clockwise rows.
    for (std::size_t i = 0; i < c.nodes.size(); ++i) ids.push_back(static_cast<int32_t>(i));
    EXPECT_EQ(MakeSurface(c.element, owner, ids, m, p)->CheckData(), coreElementCheck::degenerateGeometry);
  }
  // A clockwise quadrilateral is only mirrored: its stiffness weighs by the
  // absolute determinant and stays positive semi-definite.
  for (Element quad : {Q4M, Q4P}) {
    // The earlier quadrilateral's corners listed clockwise; the membrane runs here as plane strain
    // (type 1).
    TestOwner owner(quad == Q4M ? 1 : 2, {{0, 0}, {0, 1}, {1.2, 1}, {1, 0}});
    coreMaterial m = SurfaceMaterial(1.0, 0.3);
    coreProperties p = Thickness(0.1);
    EXPECT_EQ(MakeSurface(quad, owner, {0, 1, 2, 3}, m, p)->CheckData(), coreElementCheck::ok);
  }
}

TEST(ElementCheck, BeamMaterialSectionAndLength) {
  struct BeamCase {
    const char* name;
    double e, g, i, j;
    Node end;
    coreElementCheck expected;
  };
  // The last row's length 1e-110 gives L^3 = 1e-330, below the smallest subnormal double, so it
  // becomes zero and 12 E I / L^3 = 24 / 0 is infinite; the row expects degenerateGeometry
  // although the length is nonzero.
  const BeamCase cases[] = {
      {"valid", 1.0, 0.4, 2.0, 1.0, {1, 1}, coreElementCheck::ok},
      {"zero modulus", 0.0, 0.4, 2.0, 1.0, {1, 1}, coreElementCheck::badYoungsModulus},
      {"shear modulus unset", 1.0, kNaN, 2.0, 1.0, {1, 1}, coreElementCheck::badShearModulus},
      {"negative shear modulus", 1.0, -0.4, 2.0, 1.0, {1, 1}, coreElementCheck::badShearModulus},
      {"zero inertia", 1.0, 0.4, 0.0, 1.0, {1, 1}, coreElementCheck::badBendingInertia},
      {"torsion constant unset", 1.0, 0.4, 2.0, kNaN, {1, 1}, coreElementCheck::badTorsionConstant},
      {"zero length", 1.0, 0.4, 2.0, 1.0, {0, 0}, coreElementCheck::degenerateGeometry},
      {"infinite end", 1.0, 0.4, 2.0, 1.0, {kInf, 0}, coreElementCheck::degenerateGeometry},
      // Finite values whose products overflow the stiffness terms.
      {"bending rigidity overflows", 1e300, 0.4, 1e10, 1.0, {1, 1}, coreElementCheck::badBendingInertia},
      {"torsion rigidity overflows", 1.0, 1e300, 2.0, 1e10, {1, 1}, coreElementCheck::badTorsionConstant},
      {"length too short for 12 EI / L^3", 1.0, 0.4, 2.0, 1.0, {1e-110, 0}, coreElementCheck::degenerateGeometry},
  };
  for (const BeamCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Type 2 is the only analysis type the beam accepts among those tested; node 0 sits at the
    // origin and only the far end varies per row.
    TestOwner owner(2, {{0, 0}, c.end});
    coreMaterial m = BeamMaterial(c.e, c.g);
    coreProperties p = Section(c.i, c.j);
    auto beam = Make<coreB2NPL>(owner, {0, 1}, m, p);
    EXPECT_EQ(beam->CheckData(), c.expected);
    // As for the surfaces, an accepted beam must also give a finite stiffness.
    if (c.expected == coreElementCheck::ok) {
      std::vector<double> k;
      beam->GetStiffness(k);
      EXPECT_TRUE(AllFinite(k));
    }
  }
  // A surface material (no shear modulus) assigned to a beam.
  TestOwner owner(2, {{0, 0}, {1, 0}});
  // Its modulus and the section are valid, so the beam's rejection here rests on the shear modulus
  // alone.
  coreMaterial surface = SurfaceMaterial(1.0, 0.3);
  coreProperties p = Section(1.0, 1.0);
  EXPECT_EQ(Make<coreB2NPL>(owner, {0, 1}, surface, p)->CheckData(), coreElementCheck::badShearModulus);
}

}  // namespace
