// The model's archive record: exact bytes, round trips, older versions and
// damaged archives that must leave the model as it was.
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "ModelTestSupport.h"
#include "platform/Archive.h"

namespace {

std::vector<uint8_t> Store(ZarpModel2D& m) {
  auto ar = CArchive::ForStoring();
  EXPECT_EQ(m.Serialize(ar.get()), S_OK);
  return ar->Buffer();
}

// S_OK, S_FALSE for an inconsistent archive, or E_FAIL when the archive
// threw.
HRESULT Load(ZarpModel2D& m, std::vector<uint8_t> bytes) {
  auto ar = CArchive::ForLoading(std::move(bytes));
  try {
    return m.Serialize(ar.get());
  } catch (const CArchiveException&) {
    return E_FAIL;
  }
}

// A plate 10 x 6 with a circular hole, supports, two load cases, a contour
// material, mesh sizes and a beam on the bottom edge.
void BuildPlate(ZarpModel2D& m) {
  VARIANT_BOOL ok;
  ASSERT_EQ(AddContour(m, {{0, 0}, {10, 0}, {10, 6}, {0, 6}}), 1);
  // A diamond whose four sides become quarter arcs of the circle of radius 1
  // about (5, 3).
  ASSERT_EQ(AddHole(m, {{4, 3}, {5, 2}, {6, 3}, {5, 4}}), 1);
  LONG id;
  for (LONG e = 5; e <= 8; ++e) {
    const double px = e == 5 || e == 8 ? 4 : 6, py = e <= 6 ? 2 : 4;
    m.SetEdgeArc(e, 1, px, py, &ok);
    ASSERT_EQ(ok, VARIANT_TRUE) << e;
  }
  m.SetNodeSupport(1, 1, 1, 1, 0, 0, 0, &ok);
  m.SetEdgeSupport(4, -1, 1, 0, 0, 0, 0, 0, &ok);
  m.SetEdgeSupport(2, 0, 0, 1, 0, 0, 0, 0, &ok);
  m.AddNodeLoad(3, Bstr("dead"), 0, -10, 0, 0, 0, 0, &id, &ok);
  m.AddEdgeLoad(3, Bstr("live"), -1, 0.1, 0.9, 0, -1, 0, 0, 0, 0, 0, -2, 0, 0, 0, 0, &id, &ok);
  m.AddContourLoad(1, 0, Bstr("dead"), 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 0, &id,
                   &ok);
  m.AddLoadCase(Bstr("empty"), &ok);
  m.SetDefaultMaterial(Bstr("C30"), 33e9, 0.2, 2500, &ok);
  m.put_DefaultThickness(0.2);
  m.SetContourMaterial(1, Bstr("C40"), 35e9, 0.2, 2500, &ok);
  m.SetContourThickness(1, 0.25, &ok);
  m.SetNodeMeshSize(2, 0.5, &ok);
  m.DefineMaterial(Bstr("S355"), 210e9, 81e9, 7850, &ok);
  m.DefineSection(Bstr("HEB200"), 5.7e-5, 6e-7, &ok);
  m.AssignEdgeMaterialSection(1, Bstr("S355"), Bstr("HEB200"), &ok);
}

TEST(ModelArchive, NewModelStoresTheDocumentedBytes) {
  ModelPtr m;
  auto expected = CArchive::ForStoring();
  CArchive& ar = *expected;
  ar << int32_t{2};
  for (int i = 0; i < 10; ++i) ar << int32_t{0};
  ar << CString("") << 0.3 << 1.0 << 1.0;  // name, nu, third value, E
  ar << 1.0;
  for (int i = 0; i < 3; ++i) ar << int32_t{0};
  for (int i = 0; i < 5; ++i) ar << int32_t{1};
  for (int i = 0; i < 3; ++i) ar << int32_t{0};
  EXPECT_EQ(Store(*m), ar.Buffer());
}

TEST(ModelArchive, UnusualFieldOrdersAndFlagWidths) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  m->SetEdgeSupport(2, -1, 0, 0, 0, 0, 0, 0, &ok);
  m->DefineSection(Bstr("S"), 2.0, 5.0, &ok);
  const auto bytes = Store(*m);
  // The tail: sections (one, stored second value first) and no assignments.
  auto tail = CArchive::ForStoring();
  *tail << int32_t{1} << CString("S") << 5.0 << 2.0 << int32_t{0};
  ASSERT_GE(bytes.size(), tail->Buffer().size());
  EXPECT_TRUE(std::equal(tail->Buffer().begin(), tail->Buffer().end(),
                         bytes.end() - tail->Buffer().size()));
  // The edge support: six byte flags, the edge id, then the global-axes byte.
  auto support = CArchive::ForStoring();
  *support << int32_t{1} << int32_t{2};
  for (int i = 0; i < 6; ++i) *support << BYTE{0};
  *support << int32_t{2} << BYTE{1};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), support->Buffer().begin(),
                        support->Buffer().end()),
            bytes.end());
}

TEST(ModelArchive, StoreLoadStoreIsByteIdentical) {
  ModelPtr m;
  BuildPlate(*m);
  const auto first = Store(*m);
  ModelPtr copy;
  copy->put_ModelScale(3.0);
  ASSERT_EQ(Load(*copy, first), S_OK);
  EXPECT_EQ(Store(*copy), first);

  // The loaded model answers like the original.
  EXPECT_EQ(Count(*copy, &ZarpModel2D::GetHoleCount), 1);
  EXPECT_EQ(Count(*copy, &ZarpModel2D::GetLoadCaseCount), 3);
  double cx, cy, r, s, e, scale;
  VARIANT_BOOL flag, ok;
  ASSERT_EQ(copy->GetEdgeArc(6, &cx, &cy, &r, &s, &e, &flag, &ok), S_OK);
  EXPECT_NEAR(std::hypot(cx - 5, cy - 3), 0, 1e-6);
  copy->get_ModelScale(&scale);
  EXPECT_EQ(scale, 3.0);  // the scale is not part of the record
  VARIANT_BOOL global, f[6];
  copy->GetEdgeSupport(4, &global, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok);
  EXPECT_EQ(global, 1);
  // Cursors start at the first record without a reset.
  LONG node;
  ASSERT_EQ(copy->NextNode(&node, &ok), S_OK);
  EXPECT_EQ(node, 1);
  // New ids continue from the loaded counters.
  LONG id;
  copy->AddNodeLoad(2, Bstr("dead"), 1, 0, 0, 0, 0, 0, &id, &ok);
  EXPECT_EQ(id, 4);
}

TEST(ModelArchive, RoundTripThroughAFile) {
  ModelPtr m;
  BuildPlate(*m);
  const std::string path = testing::TempDir() + "model_round_trip.bin";
  {
    auto out = CArchive::OpenFile(path, CArchive::store);
    ASSERT_TRUE(out);
    ASSERT_EQ(m->Serialize(out.get()), S_OK);
    out->Close();
  }
  auto in = CArchive::OpenFile(path, CArchive::load);
  ASSERT_TRUE(in);
  ModelPtr copy;
  ASSERT_EQ(copy->Serialize(in.get()), S_OK);
  std::remove(path.c_str());
  EXPECT_EQ(Store(*copy), Store(*m));
  EXPECT_TRUE(copy->CheckRecords());
}

TEST(ModelArchive, OlderAndNewerVersions) {
  ModelPtr m;
  AddSquare(*m);
  auto bytes = Store(*m);
  // Version 1: members 1 to 17 only (the three empty library maps dropped).
  std::vector<uint8_t> v1(bytes.begin(), bytes.end() - 12);
  v1[0] = 1;
  ModelPtr target;
  VARIANT_BOOL ok;
  target->DefineMaterial(Bstr("kept"), 1, 2, 3, &ok);
  ASSERT_EQ(Load(*target, v1), S_OK);
  EXPECT_EQ(Count(*target, &ZarpModel2D::GetNodeCount), 4);
  EXPECT_EQ(target->m_materials.size(), 1u);

  // A later version than this module writes is refused, not read as its own.
  for (uint8_t later : {3, 7}) {
    bytes[0] = later;
    EXPECT_EQ(Load(*target, bytes), S_FALSE) << int(later);
    EXPECT_EQ(target->m_materials.size(), 1u);
  }
  bytes[0] = 2;
  ASSERT_EQ(Load(*target, bytes), S_OK);
  EXPECT_TRUE(target->m_materials.empty());
}

// A contour counter no consistent model can have is refused, so what loads
// only ever leads to archives that load: the first contour built after a
// load is contour 1.
TEST(ModelArchive, ContourCounterOfAnEmptyModelIsOne) {
  ModelPtr empty;
  empty->m_nextContourId = 2;
  ModelPtr target;
  EXPECT_EQ(Load(*target, Store(*empty)), S_FALSE);

  // Counters that a consistent empty model can carry load, and every edit
  // after the load stores an archive a fresh model accepts.
  ModelPtr used;
  AddSquare(*used);
  ASSERT_EQ(AddHole(*used, {{2, 2}, {4, 2}, {4, 4}}), 1);
  VARIANT_BOOL ok;
  used->DeleteHole(1, &ok);
  ASSERT_EQ(Load(*target, Store(*used)), S_OK);
  ASSERT_EQ(AddHole(*target, {{5, 5}, {7, 5}, {7, 7}}), 2);
  ASSERT_EQ(AddContour(*target, {{1, 1}, {2, 1}, {1, 2}}), 2);
  ModelPtr fresh;
  EXPECT_EQ(Load(*fresh, Store(*target)), S_OK);
}

TEST(ModelArchive, LoadEndsAFigureUnderConstruction) {
  ModelPtr src;
  AddSquare(*src);
  const auto bytes = Store(*src);
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  m->BeginContour(&ok);
  ASSERT_EQ(Load(*m, bytes), S_OK);
  EXPECT_EQ(m->m_buildState, 0);
  EXPECT_EQ(m->BeginHole(&ok), S_OK);
}

// Stored use counts are not trusted: they are recounted from the figures.
TEST(ModelArchive, UseCountsAreRecounted) {
  ModelPtr m;
  AddSquare(*m);
  m->m_edges.at(1).useCount = 5;  // as a lookup that claimed the edge would leave it
  m->m_nodes.at(2).useCount = 0;
  ModelPtr copy;
  ASSERT_EQ(Load(*copy, Store(*m)), S_OK);
  EXPECT_EQ(copy->m_edges.at(1).useCount, 1);
  EXPECT_EQ(copy->m_nodes.at(2).useCount, 1);
}

// A model stored while a hole is being built loads back into that build.
TEST(ModelArchive, StoredMidBuildResumesTheBuild) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  m->BeginHole(&ok);
  LONG n;
  m->AddContourPoint(2, 2, &n);
  m->AddContourPoint(4, 2, &n);
  const auto bytes = Store(*m);
  ModelPtr copy;
  ASSERT_EQ(Load(*copy, bytes), S_OK);
  EXPECT_EQ(copy->m_buildState, 2);
  copy->AddContourPoint(4, 4, &n);
  LONG id;
  EXPECT_EQ(copy->EndHole(&id), S_OK);
  EXPECT_EQ(id, 1);
  // The same archive with two open figures is not a state any build leaves.
  ModelPtr spoilt;
  ASSERT_EQ(Load(*spoilt, bytes), S_OK);
  spoilt->m_contours[2] = ModelContour{{}, {}, 2};
  spoilt->m_nextContourId = 2;
  EXPECT_EQ(Load(*copy, Store(*spoilt)), S_FALSE);
}

// An archive may carry counters at the end of the int32 range: operations
// that would need an id beyond it are refused instead of overflowing.
TEST(ModelArchive, CountersAtTheirLimitRefuseNewIds) {
  constexpr int32_t kMax = 2147483647;
  ModelPtr source;
  AddSquare(*source);
  source->m_nextNodeId = kMax - 1;  // one node id left
  source->m_nextEdgeId = source->m_nextContourId = source->m_nextHoleId = kMax;
  source->m_nextLoadId = kMax;
  ModelPtr m;
  ASSERT_EQ(Load(*m, Store(*source)), S_OK);
  const auto before = Store(*m);

  VARIANT_BOOL ok = 7;
  LONG id = 7;
  EXPECT_EQ(m->BeginContour(&ok), S_FALSE);
  EXPECT_EQ(m->BeginHole(&ok), S_FALSE);
  EXPECT_EQ(m->AddEdge(1, 3, &ok), S_FALSE);
  EXPECT_EQ(m->AddEdgeChecked(1, 3, &id), S_FALSE);
  EXPECT_EQ(id, -1);
  id = 7;
  EXPECT_EQ(m->AddNodeLoad(1, Bstr("dead"), 1, 0, 0, 0, 0, 0, &id, &ok), S_FALSE);
  EXPECT_EQ(m->AddEdgeLoad(1, Bstr("dead"), 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, &id, &ok),
            S_FALSE);
  EXPECT_EQ(m->AddContourLoad(1, 0, Bstr("dead"), 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                              0, 0, &id, &ok),
            S_FALSE);
  EXPECT_EQ(id, 7);  // a refused load add leaves the id unwritten
  // Re-linking contour 1 around node 1 would need a new edge id.
  EXPECT_EQ(m->DeleteNode(1, &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(Store(*m), before);

  // The last node id is handed out once.
  EXPECT_EQ(m->AddContourPoint(5, 5, &id), S_OK);
  EXPECT_EQ(id, kMax - 1);
  EXPECT_EQ(m->AddContourPoint(6, 6, &id), S_FALSE);
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(m->CheckRecords());
}

// Every damaged archive fails and leaves the model exactly as it was.
TEST(ModelArchive, DamagedArchivesLeaveTheModelUnchanged) {
  ModelPtr source;
  BuildPlate(*source);
  const auto good = Store(*source);

  struct Damage {
    const char* what;
    std::function<void(ZarpModel2D&)> spoil;
  };
  const Damage damages[] = {
      {"contour naming a missing node", [](ZarpModel2D& m) { m.m_contours.at(1).nodeIds[1] = 99; }},
      {"hole naming a missing edge", [](ZarpModel2D& m) { m.m_holes.at(1).edgeIds[0] = 99; }},
      {"contour lists out of step",
       [](ZarpModel2D& m) { m.m_contours.at(1).edgeIds.push_back(1); }},
      {"edge naming a missing node", [](ZarpModel2D& m) { m.m_edges.at(2).node2 = 99; }},
      {"edge not joining its neighbours in a figure",
       [](ZarpModel2D& m) { std::swap(m.m_contours.at(1).edgeIds[0], m.m_contours.at(1).edgeIds[1]); }},
      {"node load naming a missing node", [](ZarpModel2D& m) { m.m_nodeLoads.begin()->second.node = 99; }},
      {"edge load naming a missing case",
       [](ZarpModel2D& m) { m.m_edgeLoads.begin()->second.loadCase = "gone"; }},
      {"case listing a missing load",
       [](ZarpModel2D& m) { m.m_loadCases.at("empty").nodeLoadIds.push_back(77); }},
      {"load listed twice",
       [](ZarpModel2D& m) { m.m_loadCases.at("dead").nodeLoadIds.push_back(1); }},
      {"contour load start beyond the contour",
       [](ZarpModel2D& m) { m.m_contourLoads.begin()->second.startIndex = 4; }},
      {"support of a missing edge", [](ZarpModel2D& m) { m.m_edgeSupports[42] = EdgeSupport{{}, 42, false}; }},
      {"node counter not above the largest id", [](ZarpModel2D& m) { m.m_nextNodeId = 8; }},
      {"load counter not above the largest id", [](ZarpModel2D& m) { m.m_nextLoadId = 3; }},
      {"hole counter zero", [](ZarpModel2D& m) { m.m_nextHoleId = 0; }},
      {"node id zero",
       [](ZarpModel2D& m) {
         ModelNode n;
         n.x = n.y = 1;
         n.id = 0;
         m.m_nodes[0] = n;
       }},
      {"load id negative",
       [](ZarpModel2D& m) {
         NodeLoad l = m.m_nodeLoads.begin()->second;
         m.m_nodeLoads[-3] = l;
         m.m_loadCases.at(l.loadCase).nodeLoadIds.push_back(-3);
       }},
      {"node coordinate not a number", [](ZarpModel2D& m) { m.m_nodes.at(1).x = std::nan(""); }},
      {"arc radius infinite", [](ZarpModel2D& m) { m.m_edges.at(5).radius = HUGE_VAL; }},
      // The arcs of edges 5 to 8 are quarters of the circle of radius 1 about (5, 3).
      {"arc circle off its nodes", [](ZarpModel2D& m) { m.m_edges.at(5).centreX += 1e-3; }},
      {"arc radius not that of its circle", [](ZarpModel2D& m) { m.m_edges.at(6).radius = 100; }},
      {"arc angle not at its node", [](ZarpModel2D& m) { m.m_edges.at(7).endAngle += 0.5; }},
      {"arc angle beyond a turn", [](ZarpModel2D& m) { m.m_edges.at(8).startAngle += 6.283185307179586; }},
      {"arc radius zero",
       [](ZarpModel2D& m) {
         ModelEdge& e = m.m_edges.at(8);
         e.radius = 0;
         e.centreX = m.m_nodes.at(e.node1).x;
         e.centreY = m.m_nodes.at(e.node1).y;
       }},
      {"open contour that is not being built",
       [](ZarpModel2D& m) { m.m_contours.at(1).edgeIds.pop_back(); }},
      {"contour 2 without contour 1",
       [](ZarpModel2D& m) {
         ModelContour c = m.m_contours.at(1);
         c.id = 2;
         m.m_contours.erase(1);
         m.m_contours[2] = c;
         m.m_nextContourId = 3;
         for (auto& [id, l] : m.m_contourLoads) l.contour = 2;
       }},
      {"edge from a node to itself", [](ZarpModel2D& m) { m.m_edges[9] = ModelEdge{1, 1, -1, 9, 0}; m.m_nextEdgeId = 10; }},
      // Values the setters refuse.
      {"default thickness not a number", [](ZarpModel2D& m) { m.m_defaultThickness = std::nan(""); }},
      {"default thickness zero", [](ZarpModel2D& m) { m.m_defaultThickness = 0; }},
      {"contour thickness negative", [](ZarpModel2D& m) { m.m_contourThicknesses[1] = -2; }},
      {"node mesh size negative", [](ZarpModel2D& m) { m.m_nodeMeshSizes[1] = -0.5; }},
      {"node mesh size not a number", [](ZarpModel2D& m) { m.m_nodeMeshSizes[1] = std::nan(""); }},
      {"default material E infinite", [](ZarpModel2D& m) { m.m_defaultMaterial.E = HUGE_VAL; }},
      {"contour material nu not a number",
       [](ZarpModel2D& m) { m.m_contourMaterials[1] = ContourMaterial{"c", 1, std::nan(""), 1}; }},
      {"library material E not a number",
       [](ZarpModel2D& m) { m.m_materials["steel"] = MaterialDef{std::nan(""), 1, 1}; }},
      {"section value infinite", [](ZarpModel2D& m) { m.m_sections["I"] = SectionDef{1, -HUGE_VAL}; }},
      {"node load value not a number", [](ZarpModel2D& m) { m.m_nodeLoads.begin()->second.values[3] = std::nan(""); }},
      {"edge load of zero values",
       [](ZarpModel2D& m) {
         EdgeLoad& l = m.m_edgeLoads.begin()->second;
         for (int i = 0; i < 6; ++i) l.startValues[i] = l.endValues[i] = 0;
       }},
      {"edge load position infinite", [](ZarpModel2D& m) { m.m_edgeLoads.begin()->second.end = HUGE_VAL; }},
      {"contour load value infinite", [](ZarpModel2D& m) { m.m_contourLoads.begin()->second.values[17] = -HUGE_VAL; }},

      {"hole without a contour",
       [](ZarpModel2D& m) {
         m.m_contours.clear();
         m.m_contourLoads.clear();
         m.m_loadCases.at("dead").contourLoadIds.clear();
       }},
  };

  ModelPtr target;
  AddSquare(*target);
  VARIANT_BOOL ok;
  target->SetNodeSupport(2, 1, 0, 0, 0, 0, 0, &ok);
  target->BeginHole(&ok);  // a build in progress stays in progress
  const auto before = Store(*target);

  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    ModelPtr spoilt;
    ASSERT_EQ(Load(*spoilt, good), S_OK);
    d.spoil(*spoilt);
    EXPECT_EQ(Load(*target, Store(*spoilt)), S_FALSE);
    EXPECT_EQ(Store(*target), before);
    EXPECT_EQ(target->m_buildState, 2);
  }

  // Every truncation throws the archive's exception and changes nothing.
  for (size_t len = 0; len < good.size(); len += 7) {
    SCOPED_TRACE(len);
    ASSERT_EQ(Load(*target, std::vector<uint8_t>(good.begin(), good.begin() + len)), E_FAIL);
    ASSERT_EQ(Store(*target), before);
  }
  // A count far beyond the data ends at the end of the archive.
  auto huge = good;
  huge[4] = huge[5] = huge[6] = 0xFF;
  huge[7] = 0x7F;
  EXPECT_EQ(Load(*target, huge), E_FAIL);
  EXPECT_EQ(Store(*target), before);
}

// A case given the empty name keeps its loads, and such a model loads back.
TEST(ModelArchive, LoadsOfACaseRenamedToTheEmptyNameLoadBack) {
  ModelPtr m;
  BuildPlate(*m);
  VARIANT_BOOL ok;
  ASSERT_EQ(m->RenameLoadCase(Bstr("dead"), Bstr(""), &ok), S_OK);
  const auto stored = Store(*m);
  ModelPtr copy;
  ASSERT_EQ(Load(*copy, stored), S_OK);
  EXPECT_EQ(copy->m_loadCases.at("").nodeLoadIds.size(), 1u);
  EXPECT_EQ(Store(*copy), stored);
}

}  // namespace

namespace {

// Names in scripts outside any single-byte code page stay distinct, in the
// model and through its archive (in a single-byte code page all three names
// below would be "????").
TEST(ModelArchive, NonLatinNamesStayDistinct) {
  ModelPtr m;
  VARIANT_BOOL ok;
  BSTR cyrillic = SysAllocString(u"\u0413\u0440\u0443\u0437");
  BSTR chinese = SysAllocString(u"\u8377\u8F7D\u5DE5\u51B5");
  BSTR greek = SysAllocString(u"\u03A6\u03BF\u03C1\u03C4");  // never added
  ASSERT_EQ(m->AddLoadCase(cyrillic, &ok), S_OK);
  ASSERT_EQ(m->AddLoadCase(chinese, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(m->DefineSection(chinese, 1, 2, &ok), S_OK);
  ModelPtr copy;
  ASSERT_EQ(Load(*copy, Store(*m)), S_OK);
  LONG n = 0;
  copy->GetLoadCaseCount(&n);
  EXPECT_EQ(n, 2);
  copy->LoadCaseExists(greek, &ok);
  EXPECT_EQ(ok, VARIANT_FALSE);
  std::vector<std::u16string> names;
  copy->ResetLoadCases();
  for (BSTR name = nullptr; copy->NextLoadCase(&name, &ok) == S_OK && ok; SysFreeString(name))
    names.emplace_back(name, SysStringLen(name));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"\u0413\u0440\u0443\u0437",
                                                u"\u8377\u8F7D\u5DE5\u51B5"}));
  double first = 0, second = 0;
  EXPECT_EQ(copy->GetSection(chinese, &first, &second, &ok), S_OK);
  EXPECT_EQ(second, 2.0);
  SysFreeString(cyrillic);
  SysFreeString(chinese);
  SysFreeString(greek);
}

}  // namespace
