// The archive format, byte for byte: a full model (an outer contour with an
// arc, an inner contour, a hole, node and edge supports, node, edge and
// contour loads in three cases, default and contour materials and
// thicknesses, a mesh size, library materials, a section and an edge
// assignment) stores exactly the bytes of tests/model/data/full_model.hex,
// and those bytes load into the model described by the table below.
//
// After a reviewed change of the format, regenerate the file with
//   VASKERIN_REGENERATE_GOLDEN=1 ./build/check/tests/model/test_model --gtest_filter='GoldenArchive*'
// and review the diff of the data file with the change.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ModelTestSupport.h"
#include "platform/Archive.h"

namespace {

const char* const kGoldenFile = TEST_DATA_DIR "/full_model.hex";

void BuildFullModel(ZarpModel2D& m) {
  VARIANT_BOOL ok;
  LONG id;
  // 1. Outer contour 12 x 8; its top edge (3) bulges up as an arc of radius 10.
  ASSERT_EQ(AddContour(m, {{0, 0}, {12, 0}, {12, 8}, {0, 8}}), 1);
  m.SetEdgeArc(3, 10, 6, 20, &ok);
  ASSERT_EQ(ok, VARIANT_TRUE);
  // 2. An inner contour (another material zone) and a triangular hole.
  ASSERT_EQ(AddContour(m, {{1, 1}, {4, 1}, {4, 3}, {1, 3}}), 2);
  ASSERT_EQ(AddHole(m, {{7, 2}, {10, 2}, {8.5, 5}}), 1);
  // 3. Supports: a pinned corner, a roller edge in edge axes, a fixed edge.
  m.SetNodeSupport(1, 1, 1, 0, 0, 0, 0, &ok);
  m.SetEdgeSupport(1, 0, 0, 1, 0, 0, 0, 0, &ok);
  m.SetEdgeSupport(4, -1, 1, 1, 1, 1, 1, 1, &ok);
  // 4. Loads in three cases, one of them empty.
  m.AddNodeLoad(3, Bstr("dead"), 0, -12.5, 0, 0, 0, 0, &id, &ok);
  m.AddEdgeLoad(2, Bstr("wind"), -1, 0.25, 0.75, -3, 0, 0, 0, 0, 0, -1.5, 0, 0, 0, 0, 0, &id, &ok);
  m.AddContourLoad(2, 1, Bstr("dead"), 0, -1, 0, 0, 0, 0, 0, -2, 0, 0, 0, 0, 0, -3, 0, 0, 0, 0, &id,
                   &ok);
  m.AddLoadCase(Bstr("snow"), &ok);
  // 5. Materials, thicknesses, a mesh size, the library and an assignment.
  m.SetDefaultMaterial(Bstr("C25/30"), 31e9, 0.2, 2500, &ok);
  m.put_DefaultThickness(0.25);
  m.SetContourMaterial(2, Bstr("C40/50"), 35e9, 0.2, 2500, &ok);
  m.SetContourThickness(2, 0.3, &ok);
  m.SetNodeMeshSize(5, 0.125, &ok);
  m.DefineMaterialNu(Bstr("S355"), 210e9, 0.3, 7850, &ok);
  m.DefineMaterial(Bstr("GL24h"), 11.5e9, 0.65e9, 420, &ok);
  m.DefineSection(Bstr("HEB200"), 5.696e-5, 2.003e-5, &ok);
  m.AssignEdgeMaterialSection(1, Bstr("S355"), Bstr("HEB200"), &ok);
}

std::vector<uint8_t> Store(ZarpModel2D& m) {
  auto ar = CArchive::ForStoring();
  m.Serialize(ar.get());
  return ar->Buffer();
}

// 16 bytes a line as two-digit hex, so a reviewed change shows as a diff.
std::string ToHex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char cell[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(cell, sizeof cell, "%02x", bytes[i]);
    out += cell;
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return out;
}

bool FromHex(const std::string& text, std::vector<uint8_t>* bytes) {
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word.size() != 2) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 16);
    if (*end) return false;
    bytes->push_back(static_cast<uint8_t>(v));
  }
  return true;
}

TEST(GoldenArchive, FullModelStoresTheRecordedBytes) {
  ModelPtr m;
  BuildFullModel(*m);
  ASSERT_TRUE(m->CheckRecords());
  const std::vector<uint8_t> bytes = Store(*m);
  const char* regenerate = std::getenv("VASKERIN_REGENERATE_GOLDEN");
  if (regenerate && *regenerate && std::string(regenerate) != "0") {
    std::ofstream(kGoldenFile, std::ios::binary) << ToHex(bytes);
    GTEST_SKIP() << "regenerated " << kGoldenFile;
  }
  std::ifstream file(kGoldenFile, std::ios::binary);
  ASSERT_TRUE(file) << "missing " << kGoldenFile;
  std::stringstream text;
  text << file.rdbuf();
  std::vector<uint8_t> golden;
  ASSERT_TRUE(FromHex(text.str(), &golden)) << "malformed " << kGoldenFile;
  ASSERT_EQ(bytes.size(), golden.size());
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], golden[i]) << "first difference at byte " << i;
}

// What the recorded bytes load into, by query.
TEST(GoldenArchive, RecordedBytesLoadIntoTheFullModel) {
  std::ifstream file(kGoldenFile, std::ios::binary);
  ASSERT_TRUE(file) << "missing " << kGoldenFile;
  std::stringstream text;
  text << file.rdbuf();
  std::vector<uint8_t> golden;
  ASSERT_TRUE(FromHex(text.str(), &golden));
  ModelPtr m;
  auto in = CArchive::ForLoading(golden);
  ASSERT_EQ(m->Serialize(in.get()), S_OK);
  ASSERT_EQ(Store(*m), golden) << "a load and a store give the bytes back";

  VARIANT_BOOL ok;
  LONG a = 0;
  double x = 0, y = 0, r = 0, s = 0, e = 0, g = 0;
  VARIANT_BOOL f[7] = {};
  BSTR name = nullptr;
  struct Expect {
    const char* what;
    std::function<double()> value;
    double expected;
  };
  const Expect table[] = {
      {"nodes", [&] { return double(Count(*m, &ZarpModel2D::GetNodeCount)); }, 11},
      {"edges", [&] { return double(Count(*m, &ZarpModel2D::GetEdgeCount)); }, 11},
      {"contours", [&] { return double(Count(*m, &ZarpModel2D::GetContourCount)); }, 2},
      {"holes", [&] { return double(Count(*m, &ZarpModel2D::GetHoleCount)); }, 1},
      {"load cases", [&] { return double(Count(*m, &ZarpModel2D::GetLoadCaseCount)); }, 3},
      {"node x of node 3", [&] { return m->GetNode(3, &x, &y, &ok), x; }, 12},
      // Arc of radius 10 over the chord from (12, 8) to (0, 8), bulging up:
      // centre at (6, 8 - sqrt(100 - 36)) = (6, 0).
      {"arc radius", [&] { return m->GetEdgeArc(3, &x, &y, &r, &s, &e, &ok, &ok), r; }, 10},
      {"arc centre x", [&] { return m->GetEdgeArc(3, &x, &y, &r, &s, &e, &ok, &ok), x; }, 6},
      {"arc centre y", [&] { return m->GetEdgeArc(3, &x, &y, &r, &s, &e, &ok, &ok), y; }, 0},
      {"arc midpoint y", [&] { return m->GetEdgeMidpoint(3, &x, &y, &ok), y; }, 10},
      {"support of node 1, second flag",
       [&] { return m->GetNodeSupport(1, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok), double(f[1]); }, 1},
      {"edge 4 in global axes",
       [&] { return m->GetEdgeSupport(4, &f[6], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok), double(f[6]); }, 1},
      {"edge 1 in edge axes",
       [&] { return m->GetEdgeSupport(1, &f[6], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok), double(f[6]); }, 0},
      {"node load 1, y", [&] { double v[6]; return m->GetNodeLoad(1, &a, &name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &ok), SysFreeString(name), v[1]; }, -12.5},
      {"edge load 2 end", [&] {
         double v[12], st, en;
         m->GetEdgeLoad(2, &a, &name, &f[0], &st, &en, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                        &v[8], &v[9], &v[10], &v[11], &ok);
         SysFreeString(name);
         return en + v[6];  // 0.75 + (-1.5)
       }, -0.75},
      {"contour load 3 on contour 2", [&] { return double(m->m_contourLoads.at(3).contour); }, 2},
      {"default thickness", [&] { return m->get_DefaultThickness(&x), x; }, 0.25},
      {"contour 2 thickness", [&] { return m->GetContourThickness(2, &x, &ok), x; }, 0.3},
      {"contour 2 E", [&] { return m->GetContourMaterial(2, &name, &x, &y, &r, &ok), SysFreeString(name), x; }, 35e9},
      {"mesh size at node 5", [&] { return m->m_nodeMeshSizes.at(5); }, 0.125},
      // G = E / (2 (1 + nu)) = 210e9 / 2.6.
      {"S355 G", [&] { return m->GetMaterial(Bstr("S355"), &x, &g, &r, &ok), g; }, 210e9 / 2.6},
      {"GL24h G", [&] { return m->GetMaterial(Bstr("GL24h"), &x, &g, &r, &ok), g; }, 0.65e9},
      {"HEB200 first", [&] { return m->GetSection(Bstr("HEB200"), &x, &y, &ok), x; }, 5.696e-5},
      {"HEB200 second", [&] { return m->GetSection(Bstr("HEB200"), &x, &y, &ok), y; }, 2.003e-5},
      {"assignment of edge 1", [&] { return double(m->m_edgeAssignments.count(1)); }, 1},
      {"next contour id", [&] { return double(m->m_nextContourId); }, 3},
      {"next load id", [&] { return double(m->m_nextLoadId); }, 4},
  };
  for (const Expect& t : table) {
    SCOPED_TRACE(t.what);
    EXPECT_NEAR(t.value(), t.expected, 1e-9 * std::max(1.0, std::fabs(t.expected)));
  }
}

}  // namespace
