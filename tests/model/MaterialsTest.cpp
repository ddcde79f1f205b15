// Default and per-contour materials and thicknesses, the material and section
// library, edge assignments and the model scale.
#include <cmath>
#include <functional>

#include "ModelTestSupport.h"
#include "platform/Archive.h"

namespace {

// A fresh model starts with an empty default material name, E 1, nu 0.3, third value 1, default
// thickness 1 and model scale -1; the second half sets each of these and checks which of them
// Clear keeps.
TEST(ModelMaterials, DefaultsSurviveClear) {
  ModelPtr m;
  BSTR name;
  double E, nu, third, t, scale;
  VARIANT_BOOL ok;
  m->GetDefaultMaterial(&name, &E, &nu, &third, &ok);
  EXPECT_EQ(Take(name), "");
  EXPECT_EQ(E, 1.0);
  EXPECT_EQ(nu, 0.3);
  EXPECT_EQ(third, 1.0);
  m->get_DefaultThickness(&t);
  m->get_ModelScale(&scale);
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(scale, -1.0);

  AddSquare(*m);
  m->SetDefaultMaterial(Bstr("concrete"), 30e9, 0.2, 2500, &ok);
  m->put_DefaultThickness(0.25);
  m->put_ModelScale(-5);  // any value
  m->SetContourThickness(1, 0.3, &ok);
  m->DefineMaterial(Bstr("steel"), 210, 81, 0, &ok);
  // Clear keeps the default material, default thickness and model scale set just before it, but
  // empties the per-contour thicknesses and the material library.
  m->Clear();
  m->GetDefaultMaterial(&name, &E, &nu, &third, &ok);
  EXPECT_EQ(Take(name), "concrete");
  m->get_DefaultThickness(&t);
  m->get_ModelScale(&scale);
  EXPECT_EQ(t, 0.25);
  EXPECT_EQ(scale, -5);
  EXPECT_TRUE(m->m_contourThicknesses.empty());
  EXPECT_TRUE(m->m_materials.empty());
}

// Only holes 1 and 2 are added beside the square, so contour 2 and contour 3 are ids with nothing
// behind them.
TEST(ModelMaterials, ContourValuesNeedAContourAndFiniteThickness) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddHole(*m, {{2, 2}, {4, 2}, {4, 4}}), 1);
  // Hole 1 exists but no contour 2: refused.
  ASSERT_EQ(AddHole(*m, {{6, 6}, {8, 6}, {8, 8}}), 2);
  VARIANT_BOOL ok;
  EXPECT_EQ(m->SetContourMaterial(2, Bstr("x"), 1, 0.3, 1, &ok), S_FALSE);
  // A negative but finite E and an empty name are accepted; the material setters here turn down
  // only ids without a contour, not values of odd sign.
  EXPECT_EQ(m->SetContourMaterial(1, Bstr(""), -1, 0.3, 1, &ok), S_OK);
  // Thicknesses must be finite and above zero: NaN and 0.0 are refused, 0.25 is kept.
  EXPECT_EQ(m->SetContourThickness(1, std::nan(""), &ok), S_FALSE);
  EXPECT_EQ(m->SetContourThickness(1, 0.0, &ok), S_FALSE);
  EXPECT_EQ(m->SetContourThickness(1, 0.25, &ok), S_OK);
  // The refused infinite default thickness leaves the starting value of 1.0 in place, which the
  // next lines read back.
  EXPECT_EQ(m->put_DefaultThickness(HUGE_VAL), S_FALSE);
  double t = 7;
  m->get_DefaultThickness(&t);
  EXPECT_EQ(t, 1.0);

  BSTR name;
  double E = 7, nu = 7, third = 7;
  // A missing contour gives S_FALSE with every output reset: an allocated empty name and zeros,
  // overwriting the 7s set above.
  EXPECT_EQ(m->GetContourMaterial(3, &name, &E, &nu, &third, &ok), S_FALSE);
  ASSERT_NE(name, nullptr);  // an empty, not a null, name
  EXPECT_EQ(Take(name), "");
  EXPECT_EQ(E, 0.0);
  EXPECT_EQ(third, 0.0);
  EXPECT_EQ(m->GetContourThickness(3, &t, &ok), S_FALSE);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(m->GetContourMaterial(1, &name, &E, &nu, &third, &ok), S_OK);
  Take(name);
  EXPECT_EQ(E, -1);
}

TEST(ModelMaterials, LibraryAndAssignments) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  // With nu given, G is derived as E / (2 (1 + nu)): 210 / (2 x 1.3) = 210 / 2.6, about 80.77.
  m->DefineMaterialNu(Bstr("steel"), 210, 0.3, 7.85, &ok);
  double E, G, third;
  ASSERT_EQ(m->GetMaterial(Bstr("steel"), &E, &G, &third, &ok), S_OK);
  EXPECT_DOUBLE_EQ(G, 210 / 2.6);
  m->DefineMaterial(Bstr("alu"), 70, 26, 2.7, &ok);
  m->DefineSection(Bstr("I1"), 2, 5, &ok);
  m->DefineSection(Bstr("I2"), 3, 6, &ok);

  EXPECT_EQ(m->AssignEdgeMaterialSection(1, Bstr("steel"), Bstr("I1"), &ok), S_OK);
  // An unknown section refuses the whole call, so edge 1 keeps steel and I1, as the read below
  // shows.
  EXPECT_EQ(m->AssignEdgeMaterialSection(1, Bstr("alu"), Bstr("nope"), &ok), S_FALSE);
  EXPECT_EQ(m->AssignEdgeMaterialSection(9, Bstr("alu"), Bstr("I2"), &ok), S_FALSE);
  BSTR mat, sec;
  ASSERT_EQ(m->GetEdgeAssignment(1, &mat, &sec, &ok), S_OK);
  EXPECT_EQ(Take(mat), "steel");
  EXPECT_EQ(Take(sec), "I1");

  // Iteration in name order; the end leaves outputs alone until a reset.
  BSTR name;
  std::vector<std::string> names;
  // The reset puts the cursor before the first name; names come back in sorted order, so alu
  // precedes steel.
  m->ResetMaterials();
  while (m->NextMaterial(&name, &E, &G, &third, &ok) == S_OK) names.push_back(Take(name));
  EXPECT_EQ(names, (std::vector<std::string>{"alu", "steel"}));
  E = 99;
  // Past the end the call reports S_FALSE and writes nothing, so E stays at the 99 set just
  // before.
  EXPECT_EQ(m->NextMaterial(&name, &E, &G, &third, &ok), S_FALSE);
  EXPECT_EQ(E, 99);
  m->ResetMaterials();
  ASSERT_EQ(m->NextMaterial(&name, &E, &G, &third, &ok), S_OK);
  EXPECT_EQ(Take(name), "alu");

  double first, second;
  m->ResetSections();
  // The first section in name order is I1, whose values come back as defined, 2 then 5.
  ASSERT_EQ(m->NextSection(&name, &first, &second, &ok), S_OK);
  Take(name);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 5);

  EXPECT_EQ(m->RemoveEdgeAssignment(1, &ok), S_OK);
  // The first removal took the only assignment of edge 1, so the second finds none.
  EXPECT_EQ(m->RemoveEdgeAssignment(1, &ok), S_FALSE);
  EXPECT_EQ(m->GetSection(Bstr("none"), &first, &second, &ok), S_FALSE);
}

}  // namespace

// Setters refuse values that are not finite (and thicknesses at or below 0)
// and change nothing then; DefineMaterialNu keeps the infinite G of nu = -1.
TEST(ModelMaterials, SettersRefuseNonFiniteValues) {
  ModelPtr m;
  AddSquare(*m);
  const double nan = std::nan(""), inf = HUGE_VAL;
  // Storing the model to bytes gives a snapshot; comparing it after all refused calls shows that
  // none of them changed anything.
  const auto before = [&] {
    auto ar = CArchive::ForStoring();
    m->Serialize(ar.get());
    return ar->Buffer();
  };
  const auto original = before();
  VARIANT_BOOL ok = VARIANT_TRUE;
  struct Call {
    const char* what;
    std::function<HRESULT()> call;
  };
  const Call calls[] = {
      {"default material E", [&] { return m->SetDefaultMaterial(Bstr("d"), nan, 0.3, 1, &ok); }},
      {"default material nu", [&] { return m->SetDefaultMaterial(Bstr("d"), 1, inf, 1, &ok); }},
      {"contour material third", [&] { return m->SetContourMaterial(1, Bstr("c"), 1, 0.3, -inf, &ok); }},
      {"contour thickness 0", [&] { return m->SetContourThickness(1, 0.0, &ok); }},
      {"contour thickness negative", [&] { return m->SetContourThickness(1, -1.0, &ok); }},
      {"contour thickness infinite", [&] { return m->SetContourThickness(1, inf, &ok); }},
      {"library material G", [&] { return m->DefineMaterial(Bstr("s"), 1, nan, 1, &ok); }},
      {"library material E", [&] { return m->DefineMaterial(Bstr("s"), inf, 1, 1, &ok); }},
      {"material from nu, nu", [&] { return m->DefineMaterialNu(Bstr("s"), 1, nan, 1, &ok); }},
      {"material from nu, third", [&] { return m->DefineMaterialNu(Bstr("s"), 1, 0.3, inf, &ok); }},
      {"section first", [&] { return m->DefineSection(Bstr("I"), nan, 1, &ok); }},
      {"section second", [&] { return m->DefineSection(Bstr("I"), 1, inf, &ok); }},
  };
  for (const Call& c : calls) {
    // The flag is set back to true before each call, so a zero left by an earlier call cannot make
    // a later check pass.
    ok = VARIANT_TRUE;
    EXPECT_EQ(c.call(), S_FALSE) << c.what;
    EXPECT_EQ(ok, 0) << c.what;
  }
  // The default thickness obeys the same rule as contour thickness: zero, negative, NaN and
  // infinity are each refused.
  for (double t : {0.0, -2.0, nan, inf}) EXPECT_EQ(m->put_DefaultThickness(t), S_FALSE) << t;
  EXPECT_EQ(before(), original);

  // With nu = -1 the denominator 2 (1 + nu) is 0, so G becomes 3 / 0, positive infinity, and this
  // setter still accepts it.
  EXPECT_EQ(m->DefineMaterialNu(Bstr("rubber"), 3, -1, 1, &ok), S_OK);
  EXPECT_EQ(m->m_materials.at("rubber").G, inf);
  // ... and such a model stores and loads.
  ModelPtr copy;
  auto ar = CArchive::ForStoring();
  m->Serialize(ar.get());
  // The buffer just stored, holding the infinite G, is read back into a second model.
  auto in = CArchive::ForLoading(ar->Buffer());
  EXPECT_EQ(copy->Serialize(in.get()), S_OK);
}
