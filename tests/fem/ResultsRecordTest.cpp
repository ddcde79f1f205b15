#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fem/coreFemFactory.h"
#include "model/ArchiveEncoding.h"
#include "platform/Archive.h"
#include "tests/fem/AnalysisTestSupport.h"

using namespace femtest;

namespace {

std::vector<uint8_t> Store(const coreFemFactory& f) {
  auto ar = CArchive::ForStoring();
  f.Store(*ar);
  return ar->Buffer();
}

bool Load(coreFemFactory& f, std::vector<uint8_t> bytes) {
  auto ar = CArchive::ForLoading(std::move(bytes));
  return f.Load(*ar);
}

std::vector<uint8_t> Ints(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> out;
  for (int32_t v : values) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}

// A plate with an edge beam, two load cases, reactions and line diagrams.
struct Solved {
  Model model;
  std::unique_ptr<Mesh> mesh;
  coreFemFactory f;
  Solved() {
    const auto ids = AddContour(*model, {{0, 0}, {3, 0}, {3, 2}, {0, 2}});
    SupportEdge(*model, EdgeOf(*model, ids[3], ids[0]), {false, false, true, true, true});
    VARIANT_BOOL ok = 0;
    model->DefineMaterial(Bstr("m"), 100.0, 40.0, 0.0, &ok);
    model->DefineSection(Bstr("s"), 1.0, 1.0, &ok);
    model->AssignEdgeMaterialSection(EdgeOf(*model, ids[0], ids[1]), Bstr("m"), Bstr("s"), &ok);
    AddLoadCase(*model, "B");
    AddLoadCase(*model, "A");
    AddNodeLoad(*model, ids[2], "A", {0, 0, -1});
    AddPressure(*model, 1, "B", 0.5);
    MeshData d = RectangleGrid(0, 0, 3, 2, 3, 2);
    LinkMesh(*model, d);
    mesh = std::make_unique<Mesh>(d);
    f.SetModel(model.p);
    f.SetMesh(mesh->p);
    f.SetAnalysisType(2);
    EXPECT_EQ(CalculateCode(f), 0);
  }
};

}  // namespace

TEST(ResultsRecord, FreshRecordIsVersionThreeWithEmptyLists) {
  coreFemFactory f;
  EXPECT_EQ(Store(f), Ints({3, 0, 2, 3, 0, 0, 0, 0, 0, 0}));
}

// Store, load into a fresh driver linked to the same model and mesh, store
// again: the same bytes, and the queries answer the same through the model's
// load-case numbers.
TEST(ResultsRecord, StoreLoadStoreIsIdentical) {
  Solved s;
  const std::vector<uint8_t> bytes = Store(s.f);
  coreFemFactory g;
  g.SetModel(s.model.p);
  g.SetMesh(s.mesh->p);
  ASSERT_TRUE(Load(g, bytes));
  EXPECT_EQ(Store(g), bytes);
  EXPECT_EQ(g.GetAnalysisType(), 2);
  for (const char* name : {"A", "B"}) {
    for (int32_t node = 0; node < 12; ++node) {
      EXPECT_EQ(Displacement(g, name, node, 2), Displacement(s.f, name, node, 2));
      EXPECT_EQ(Stress(g, name, node, 3), Stress(s.f, name, node, 3));
    }
    double a = 0.0, b = 0.0;
    EXPECT_TRUE(g.GetReactionAtNode(name, 0, 2, a));
    EXPECT_TRUE(s.f.GetReactionAtNode(name, 0, 2, b));
    EXPECT_EQ(a, b);
    std::vector<double> sa, va, sb, vb;
    EXPECT_TRUE(g.GetLineDiagram(name, 1, 4, sa, va));
    EXPECT_TRUE(s.f.GetLineDiagram(name, 1, 4, sb, vb));
    EXPECT_EQ(va, vb);
  }
}

// A version-1 record (displacements and stresses only) keeps the reactions,
// supported nodes and line diagrams as they were; any load resets the
// reaction cursor.
TEST(ResultsRecord, OlderVersionsKeepWhatTheyLack) {
  Solved s;
  std::vector<std::vector<double>> displacements = s.f.Displacements(), stresses = s.f.Stresses();
  for (auto* lists : {&displacements, &stresses})
    for (auto& list : *lists)
      for (double& v : list) v *= 2.0;
  auto ar = CArchive::ForStoring();
  *ar << int32_t{1} << int32_t{0} << int32_t{3} << int32_t{5} << int32_t{2} << displacements << stresses;
  const std::vector<uint8_t> v1 = ar->Buffer();
  ASSERT_TRUE(s.f.SelectReactionLoadCase("A"));
  ASSERT_TRUE(Load(s.f, v1));
  int32_t node = -1;
  double v = 0.0;
  EXPECT_FALSE(s.f.NextReaction(2, node, v));  // the cursor was reset
  EXPECT_EQ(s.f.Displacements(), displacements);
  EXPECT_GT(s.f.GetSupportedNodeCount(), 0);
  ASSERT_TRUE(s.f.SelectReactionLoadCase("A"));  // reactions kept
  EXPECT_TRUE(s.f.NextReaction(2, node, v));
  std::vector<double> pos, val;
  EXPECT_TRUE(s.f.GetLineDiagram("A", 1, 4, pos, val));
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A plane-stress record of one case and one node, supported, with a line
// diagram of one point: `u` its first displacement, `r` its first reaction,
// `v` the diagram's value.
std::vector<uint8_t> OneNodeRecord(double u, double r, double v) {
  auto ar = CArchive::ForStoring();
  *ar << int32_t{3} << int32_t{0} << int32_t{2} << int32_t{3} << int32_t{0};
  *ar << std::vector<std::vector<double>>{{u, 0.0}} << std::vector<std::vector<double>>{{0.0, 0.0, 0.0}};
  *ar << std::vector<std::map<int, std::vector<double>>>{{{0, {r, 0.0}}}};
  *ar << int32_t{1} << int32_t{0};
  *ar << int32_t{1} << int32_t{1} << int32_t{1} << int32_t{1} << int16_t{8} << int32_t{1} << 0.5 << v;
  return ar->Buffer();
}

}  // namespace

// Damaged records are refused whole, the driver unchanged: every truncation,
// counts beyond the bytes or negative, another mode, dofs and results that no
// analysis type has, a type whose pair differs, a reaction of the wrong
// width, a node listed twice, an older record whose dofs the reactions it
// keeps do not have, a number that is not finite.
TEST(ResultsRecord, DamagedRecordsAreRefusedWhole) {
  Solved s;
  const std::vector<uint8_t> good = Store(s.f);
  const std::vector<uint8_t> before = good;
  for (size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 37)) {
    ASSERT_FALSE(Load(s.f, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
    ASSERT_EQ(Store(s.f), before) << n;
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"case count beyond the bytes", Ints({3, 0, 2, 3, 0, 1000000, 0})},
      {"negative count", Ints({3, 0, 2, 3, 0, -1, 0, 0, 0, 0})},
      {"mode 1", Ints({3, 1, 2, 3, 0, 0, 0, 0, 0, 0})},
      {"four dofs", Ints({3, 0, 4, 3, 0, 0, 0, 0, 0, 0})},
      {"plate type with plane counts", Ints({3, 0, 2, 3, 2, 0, 0, 0, 0, 0})},
      {"displacements not whole nodes", Ints({1, 0, 2, 3, 0, 1, 1, 0, 0, 1, 0})},
      {"reaction of three values for two dofs", Ints({2, 0, 2, 3, 0, 0, 0, 1, 1, 4, 3, 0, 0, 0, 0, 0, 0, 0})},
      {"a node listed twice", Ints({2, 0, 2, 3, 0, 0, 0, 1, 2, 4, 0, 4, 0, 0})},
      {"a negative node", Ints({2, 0, 2, 3, 0, 0, 0, 1, 1, -4, 0, 0})},
      {"version 1 of other dofs than the reactions kept", Ints({1, 0, 2, 3, 0, 0, 0})},
      {"version 1 of another case count than the reactions kept", Ints({1, 0, 3, 5, 2, 0, 0})},
      {"reactions of one case for none", Ints({2, 0, 2, 3, 0, 0, 0, 1, 0, 0})},
      {"supported nodes without reactions", Ints({2, 0, 2, 3, 0, 0, 0, 0, 1, 4})},
      {"supported nodes other than the reactions' nodes", [] {
         // One case of five nodes; the reaction at node 4, the supported node 3.
         auto ar = CArchive::ForStoring();
         *ar << int32_t{2} << int32_t{0} << int32_t{2} << int32_t{3} << int32_t{0};
         *ar << std::vector<std::vector<double>>{std::vector<double>(10, 0.0)}
             << std::vector<std::vector<double>>{std::vector<double>(15, 0.0)};
         *ar << std::vector<std::map<int, std::vector<double>>>{{{4, {1.0, 2.0}}}};
         *ar << int32_t{1} << int32_t{3};
         return ar->Buffer();
       }()},
      {"line diagrams of two cases for one",
       Ints({3, 0, 2, 3, 0, 1, 0, 1, 0, 0, 0, 2, 0, 0})},
      {"a displacement not a number", OneNodeRecord(kNaN, 1.0, 1.0)},
      {"an infinite reaction", OneNodeRecord(1.0, INFINITY, 1.0)},
      {"a line diagram value not a number", OneNodeRecord(1.0, 1.0, kNaN)},
  };
  coreFemFactory fresh;
  ASSERT_TRUE(Load(fresh, OneNodeRecord(1.0, 1.0, 1.0))) << "the finite record is sound";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Load(s.f, c.bytes));
    EXPECT_EQ(Store(s.f), before);
  }
}

// The fuzz target's seeds are sound records (so the fuzzer starts from
// inputs that load): each loads, and stores back to its own bytes. Beside
// the records of fresh and solved analyses, those a plate analysis stored
// after Clear (displacements and stresses without reactions) and after a
// failed Calculate.
TEST(ResultsRecord, FuzzSeedsLoad) {
  for (const char* name : {"fresh", "membrane", "plate", "cleared", "failed"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(TEST_DATA_DIR) + "/../fuzz/corpus/ResultsRecordFuzz/" + name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    coreFemFactory f;
    ASSERT_TRUE(Load(f, bytes));
    EXPECT_EQ(Store(f), bytes);
  }
}
