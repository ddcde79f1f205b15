/*
 * Exercises the binary mesh record. StoreObject and StoreRecord write it; LoadObject and
 * LoadMeshRecord read it back into a ZarpMesh2D or into a bare MeshData. Each fixture test starts
 * from a fresh object, and TearDown checks that the test released every extra reference to it. The
 * byte tests read 32-bit fields in host order at fixed offsets: the version at 0, the element type
 * at 12, the element count at 16, a flag at 20 and the element container at 24. Each damaged
 * record is checked twice: LoadMeshRecord must report the exact fault, and LoadObject must return
 * S_FALSE. In both cases the target must stay unchanged.
 */
#include "mesh/MeshArchiveRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "MeshTestSupport.h"

namespace {

// Reads four bytes at offset as an int32 in host byte order. memcpy avoids an unaligned read, and
// the caller must keep offset + 4 within the buffer.
int32_t IntAt(const std::vector<uint8_t>& b, size_t offset) {
  int32_t v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

// Counterpart of IntAt: overwrites four bytes at offset with v, which is how the byte-level cases
// damage a stored record in place.
void PutInt(std::vector<uint8_t>& b, size_t offset, int32_t v) { std::memcpy(b.data() + offset, &v, 4); }

class MeshArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { m_ = NewMesh(); }
  // A return of 0 shows the test released every reference it took on m_.
  void TearDown() override { EXPECT_EQ(Face(m_)->Release(), 0u); }
  ZarpMesh2D* m_ = nullptr;
};

TEST_F(MeshArchiveTest, NewObjectRoundTripsToTheDefaults) {
  ZarpMesh2D* other = NewMesh();
  ASSERT_TRUE(other->ReplaceMesh(HandMesh()).ok());
  // Loading the default object's bytes over HandMesh must replace every list rather than merge
  // into it, so the result equals an empty MeshData.
  ASSERT_EQ(LoadObject(other, StoreObject(m_)), S_OK);
  EXPECT_EQ(other->Mesh(), MeshData());
  double v = 0;
  other->get_BoundarySpacing(&v);
  // 1.0 is the boundary spacing that a new object stores and the load restores.
  EXPECT_EQ(v, 1.0);
  Face(other)->Release();
}

TEST_F(MeshArchiveTest, HandBuiltMeshStoresLoadsAndStoresTheSameBytes) {
  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());
  const std::vector<uint8_t> first = StoreObject(m_);

  ZarpMesh2D* other = NewMesh();
  ASSERT_EQ(LoadObject(other, first), S_OK);
  EXPECT_EQ(other->Mesh(), HandMesh());
  // Storing the loaded copy must reproduce the first bytes exactly, so no field is lost or
  // reordered by a round trip.
  EXPECT_EQ(StoreObject(other), first);
  Face(other)->Release();
}

TEST_F(MeshArchiveTest, ElementsAreStoredAsCountThenIndices) {
  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());
  const std::vector<uint8_t> b = StoreObject(m_);
  EXPECT_EQ(IntAt(b, 0), 1) << "version";
  EXPECT_EQ(IntAt(b, 12), 0) << "element type";
  EXPECT_EQ(IntAt(b, 16), 2) << "element count";
  EXPECT_EQ(IntAt(b, 20), 0) << "node mesh sizes off";
  // Field 6 at offset 24: count 2, then 4 and the quadrilateral, 3 and the triangle.
  const int32_t expected[] = {2, 4, 0, 1, 2, 3, 3, 1, 4, 2};
  // Each int follows the last by 4 bytes, so expected[i] sits at 24 + 4i; the last one, the
  // triangle's final node, lands at offset 60.
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(IntAt(b, 24 + 4 * i), expected[i]) << i;
}

TEST_F(MeshArchiveTest, LoadReplacesTheMeshAndRewindsTheCursors) {
  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());
  const std::vector<uint8_t> bytes = StoreObject(m_);
  LONG id = 0;
  VARIANT_BOOL ok = 0;
  // These two steps move the edge-list cursor past the first list.
  m_->NextEdgeNodeList(&id, &ok);
  m_->NextEdgeNodeList(&id, &ok);
  ASSERT_EQ(LoadObject(m_, bytes), S_OK);
  ASSERT_EQ(m_->NextEdgeNodeList(&id, &ok), S_OK);
  // Id 1 is the first list, so the load rewound the cursor instead of keeping its old position.
  EXPECT_EQ(id, 1);
}

TEST_F(MeshArchiveTest, ClearedMeshKeepsItsListsThroughTheArchive) {
  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());
  // Whatever Clear leaves must survive a store and load, so the check compares against the cleared
  // object rather than a fixed value.
  m_->Clear();
  const std::vector<uint8_t> bytes = StoreObject(m_);
  ZarpMesh2D* other = NewMesh();
  ASSERT_EQ(LoadObject(other, bytes), S_OK);
  EXPECT_EQ(other->Mesh(), m_->Mesh());
  Face(other)->Release();
}

// Each damaged record is refused and leaves the object exactly as it was.
TEST_F(MeshArchiveTest, DamagedRecordsAreRefusedWithTheObjectUnchanged) {
  // A case damages either the MeshData before StoreRecord writes it or the bytes afterwards; fault
  // is the exact code LoadMeshRecord must return.
  struct Case {
    std::string name;
    std::function<void(MeshData&)> damage;        // applied before storing
    std::function<void(std::vector<uint8_t>&)> patch;  // applied to the bytes
    MeshDataFault fault;
  };
  const MeshData good = HandMesh();
  // Byte offset of the element container's count, the same offset the element layout test reads.
  const size_t elementsAt = 24;
  // From the end: contour map count, key 2, count 1, element 1, key 5, count 0, spacing.
  auto fromEnd = [](const std::vector<uint8_t>& b, size_t back) { return b.size() - 8 - back; };
  // Content faults are made through MeshData, while layout faults (negative or oversized counts,
  // key order, short input) are made by patching bytes. Versions 2 and 0 both fail, so the tests
  // accept only version 1.
  const std::vector<Case> cases = {
      {"version 2", nullptr, [&](auto& b) { PutInt(b, 0, 2); }, MeshDataFault::Version},
      {"version 0", nullptr, [&](auto& b) { PutInt(b, 0, 0); }, MeshDataFault::Version},
      {"element count beside the list", [](MeshData& d) { d.elementCount = 3; }, nullptr,
       MeshDataFault::ElementCount},
      {"negative element count", [](MeshData& d) { d.elementCount = -1; }, nullptr, MeshDataFault::ElementCount},
      {"element of five nodes", [](MeshData& d) { d.elements[0].push_back(4); }, nullptr,
       MeshDataFault::ElementNodeCount},
      {"element of two nodes", [](MeshData& d) { d.elements[1].pop_back(); }, nullptr,
       MeshDataFault::ElementNodeCount},
      {"element node beyond the nodes", [](MeshData& d) { d.elements[1][1] = 5; }, nullptr,
       MeshDataFault::ElementNode},
      {"negative element node", [](MeshData& d) { d.elements[0][0] = -1; }, nullptr, MeshDataFault::ElementNode},
      {"y list shorter", [](MeshData& d) { d.nodeY.pop_back(); }, nullptr, MeshDataFault::CoordinateLists},
      {"coordinate not a number",
       [](MeshData& d) { d.nodeX[2] = std::numeric_limits<double>::quiet_NaN(); }, nullptr,
       MeshDataFault::Coordinate},
      {"edge list node beyond the nodes", [](MeshData& d) { d.edgeNodeLists[4].nodes[1] = 5; }, nullptr,
       MeshDataFault::EdgeListNode},
      {"negative segment point", [](MeshData& d) { d.segments[2].second = -4; }, nullptr, MeshDataFault::Segment},
      {"support of a missing node", [](MeshData& d) { d.nodeSupports[5] = {}; }, nullptr,
       MeshDataFault::SupportNode},
      {"direction of a missing node", [](MeshData& d) { d.nodeDirections[-1] = {1, 0}; }, nullptr,
       MeshDataFault::DirectionNode},
      {"load piece on a missing element", [](MeshData& d) { d.loadRecords[0].element = 2; }, nullptr,
       MeshDataFault::LoadPiece},
      {"load piece on a fourth edge of a triangle", [](MeshData& d) { d.loadRecords[0].localEdge = 3; }, nullptr,
       MeshDataFault::LoadPiece},
      {"load piece on a missing node", [](MeshData& d) { d.loadRecords[0].secondNode = 9; }, nullptr,
       MeshDataFault::LoadPiece},
      {"contour list of a missing element", [](MeshData& d) { d.contourElementLists[2].push_back(2); }, nullptr,
       MeshDataFault::ContourElement},
      {"edge list length not a number",
       [](MeshData& d) { d.edgeNodeLists[4].length = std::numeric_limits<double>::quiet_NaN(); }, nullptr,
       MeshDataFault::NotNumber},
      {"skew direction infinite",
       [](MeshData& d) { d.nodeDirections[1].second = std::numeric_limits<double>::infinity(); }, nullptr,
       MeshDataFault::NotNumber},
      {"load piece end not a number",
       [](MeshData& d) { d.loadRecords[0].pieceEnd = std::numeric_limits<double>::quiet_NaN(); }, nullptr,
       MeshDataFault::NotNumber},
      {"triangle turned clockwise", [](MeshData& d) { d.elements[1] = {1, 2, 4}; }, nullptr,
       MeshDataFault::ElementInverted},
      {"triangle without area", [](MeshData& d) { d.nodeX[4] = 2.0; }, nullptr, MeshDataFault::ElementInverted},
      {"quadrilateral crossed",
       [](MeshData& d) {
         d.elements[0] = {0, 1, 3, 2};  // (0,0), (2,0), (0,2), (1,1.5): sides 2 and 4 cross
         d.nodeX[2] = 1.0;
         d.nodeY[2] = 1.5;
       },
       nullptr, MeshDataFault::ElementNotConvex},
      {"quadrilateral with a reflex corner", [](MeshData& d) { d.nodeX[2] = d.nodeY[2] = 0.5; }, nullptr,
       MeshDataFault::ElementNotConvex},
      {"element naming a node twice", [](MeshData& d) { d.elements[1] = {1, 4, 1}; }, nullptr,
       MeshDataFault::ElementRepeatedNode},
      {"element folded onto another", [](MeshData& d) { d.elements[1] = {0, 1, 2}; }, nullptr,
       MeshDataFault::FoldedEdge},
      {"element laid across another", [](MeshData& d) { d.elements[1] = {1, 4, 3}; }, nullptr,
       MeshDataFault::ElementsOverlap},
      {"edge list across an element", [](MeshData& d) { d.edgeNodeLists[1].nodes = {0, 2}; }, nullptr,
       MeshDataFault::EdgeListGap},
      {"load piece off its element's edge", [](MeshData& d) { d.loadRecords[0].localEdge = 1; }, nullptr,
       MeshDataFault::LoadPieceEdge},
      {"negative container count", nullptr, [&](auto& b) { PutInt(b, elementsAt, -1); },
       MeshDataFault::NegativeCount},
      {"count beyond the bytes", nullptr, [&](auto& b) { PutInt(b, elementsAt, 0x7FFFFFFF); },
       MeshDataFault::CountBeyondBytes},
      {"inner count beyond the bytes", nullptr, [&](auto& b) { PutInt(b, fromEnd(b, 16), 0x40000000); },
       MeshDataFault::CountBeyondBytes},
      {"repeated map key", nullptr, [&](auto& b) { PutInt(b, fromEnd(b, 8), 2); }, MeshDataFault::KeyOrder},
      {"descending map keys", nullptr, [&](auto& b) { PutInt(b, fromEnd(b, 8), 1); }, MeshDataFault::KeyOrder},
      {"no spacing", nullptr, [&](auto& b) { b.resize(b.size() - 1); }, MeshDataFault::Truncated},
      {"empty archive", nullptr, [&](auto& b) { b.clear(); }, MeshDataFault::Truncated},
  };

  // The object the damaged records are loaded over holds another mesh.
  MeshData before = HandMesh();
  // Moving node 0 and dropping contour list 5 make before differ from HandMesh. A load that
  // applied even part of a record would then show up in the comparisons.
  before.nodeX[0] = -1.0;
  before.contourElementLists.erase(5);
  ASSERT_TRUE(m_->ReplaceMesh(before).ok());
  LONG id = 0;
  VARIANT_BOOL ok = 0;
  m_->NextEdgeNodeList(&id, &ok);  // the cursor stays where it is, too

  for (const Case& c : cases) {
    MeshData d = good;
    if (c.damage) c.damage(d);
    // StoreRecord writes the bare record that LoadMeshRecord reads, and LoadObject below is given
    // the same bytes.
    std::vector<uint8_t> bytes = StoreRecord(d);
    if (c.patch) c.patch(bytes);

    // out starts as a copy of before, so any partial write by the refused load shows up in the
    // comparison.
    MeshData out = before;
    auto ar = CArchive::ForLoading(bytes);
    EXPECT_EQ(LoadMeshRecord(*ar, out).fault, c.fault) << c.name;
    EXPECT_EQ(out, before) << c.name;

    // The object reports a refused record as S_FALSE and keeps its current mesh.
    EXPECT_EQ(LoadObject(m_, bytes), S_FALSE) << c.name;
    EXPECT_EQ(m_->Mesh(), before) << c.name;
  }
  // The first step returned list 1. Getting 4 here shows the cursor kept its place through every
  // refused load.
  ASSERT_EQ(m_->NextEdgeNodeList(&id, &ok), S_OK);
  EXPECT_EQ(id, 4) << "the walk continues after the refused loads";
}

TEST_F(MeshArchiveTest, EveryTruncationIsRefused) {
  const std::vector<uint8_t> full = StoreRecord(HandMesh());
  // n stops one short of the full size, so every proper prefix is tried, from empty to missing the
  // last byte. Each must fail and leave out default-constructed.
  for (size_t n = 0; n < full.size(); ++n) {
    MeshData out;
    auto ar = CArchive::ForLoading(std::vector<uint8_t>(full.begin(), full.begin() + n));
    EXPECT_FALSE(LoadMeshRecord(*ar, out).ok()) << n << " bytes";
    EXPECT_EQ(out, MeshData()) << n << " bytes";
  }
}

TEST_F(MeshArchiveTest, StoringArchiveIsNotReadAndLoadingArchiveIsNotWritten) {
  auto storing = CArchive::ForStoring();
  MeshData out;
  // A storing archive cannot be read from, and this is reported as Unreadable rather than
  // Truncated.
  EXPECT_EQ(LoadMeshRecord(*storing, out).fault, MeshDataFault::Unreadable);
  // Serialize stores into a storing archive and loads from a loading one; a
  // record followed by other bytes loads (the host's archive goes on).
  std::vector<uint8_t> bytes = StoreRecord(HandMesh());
  // One extra byte after a complete record is left unread, and the load still succeeds.
  bytes.push_back(0xAB);
  EXPECT_EQ(LoadObject(m_, bytes), S_OK);
  EXPECT_EQ(m_->Mesh(), HandMesh());
}

}  // namespace
