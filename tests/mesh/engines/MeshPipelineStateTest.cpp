/*
 * Checks the mesh log, the registry of meshed contours and the division switches kept in the
 * shared MeshPipeline() state. The log holds items with text, level and code, and a cursor that
 * Next moves. Contour ids are recorded only between the opening and the closing of
 * MeshGenerationScope objects. Since the state is shared by the process, each test puts back the
 * switches it changes.
 */
#include "mesh/engines/MeshPipelineState.h"

#include <gtest/gtest.h>

#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/MeshOptions.h"
#include "modeller/kernel/ModContour.h"

// Next(0) starts at the first item and Next(-1) continues from the cursor. After the last item it
// returns null and resets the cursor to 0. An index past the end returns null without moving it.
TEST(MeshLog, NextWalksTheItemsAndWrapsToNull) {
  MESH_Log log;
  EXPECT_EQ(log.Next(-1), nullptr);
  EXPECT_EQ(log.Cursor(), 0);

  const CString a("a"), b("b"), c("c");
  MESH_Log::AddMessage(&log, &a, MESH_LOG_ERROR);
  MESH_Log::AddMessage(&log, &b, MESH_LOG_WARNING);
  MESH_Log::AddMessage(&log, &c, MESH_LOG_NOTE);
  MESH_Log::AddMessage(nullptr, &c, MESH_LOG_NOTE);  // no log: nothing happens

  const MESH_LogItem* first = log.Next(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, a);
  EXPECT_EQ(first->level, MESH_LOG_ERROR);
  EXPECT_EQ(first->code, 0);
  EXPECT_EQ(log.Next(-1)->text, b);
  EXPECT_EQ(log.Next(-1)->text, c);
  EXPECT_EQ(log.Next(-1), nullptr);
  EXPECT_EQ(log.Cursor(), 0);
  EXPECT_EQ(log.Next(7), nullptr) << "an index past the end";
  EXPECT_EQ(log.Cursor(), 0);
}

// Add takes the code first. The cursor moved by Next(0) is reset to 0 by Clear along with the
// items.
TEST(MeshLog, NullTextIsStoredEmptyAndClearEmpties) {
  MESH_Log log;
  log.Add(5, nullptr, MESH_LOG_WARNING);
  ASSERT_EQ(log.Count(), 1);
  EXPECT_TRUE(log.Items()[0].text.IsEmpty());
  EXPECT_EQ(log.Items()[0].code, 5);
  log.Next(0);
  log.Clear();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(log.Cursor(), 0);
}

// AddFormatted takes no log; its printf-style text goes to the process log from GetMeshLog. That
// log is shared, so it is cleared before and after.
TEST(MeshLog, FormattedMessagesReachTheProcessLog) {
  GetMeshLog()->Clear();
  MESH_Log::AddFormatted(MESH_LOG_ERROR, "Delaunay error #%d", 7);
  ASSERT_EQ(GetMeshLog()->Count(), 1);
  EXPECT_STREQ(GetMeshLog()->Items()[0].text.c_str(), "Delaunay error #7");
  GetMeshLog()->Clear();
}

// Inside a scope, repeated ids are stored once, and 0 and -3 are not stored. Scopes nest through
// scopeCount, and the registry is emptied only when the outermost one closes.
TEST(MeshedContourRegistry, RecordsOnlyWhileAScopeIsOpen) {
  RegisterMeshedContour(5);
  EXPECT_FALSE(IsContourMeshed(5)) << "no scope open";
  {
    MeshGenerationScope outer;
    RegisterMeshedContour(5);
    RegisterMeshedContour(5);
    RegisterMeshedContour(0);
    RegisterMeshedContour(-3);
    EXPECT_EQ(MeshPipeline().meshedContourIds, std::vector<std::int32_t>{5});
    {
      MeshGenerationScope inner;
      RegisterMeshedContour(8);
    }
    EXPECT_TRUE(IsContourMeshed(5)) << "closing the inner scope keeps the registry";
    EXPECT_TRUE(IsContourMeshed(8));
  }
  EXPECT_TRUE(MeshPipeline().meshedContourIds.empty());
  EXPECT_EQ(MeshPipeline().scopeCount, 0);
}

// The division switches at their defaults take a segment's division count
// from the options' element size, whatever default size is set; switched to
// the default size, options with a division count and no size use it.
TEST(MeshPipelineSwitches, DivisionCountsFollowTheOptionsSizeByDefault) {
  MeshPipelineState& s = MeshPipeline();
  ModContour c;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(10, 0, 0), Point3D(10, 10, 0), Point3D(0, 10, 0)})
    c.inputNodes.emplace_back(p);
  QUARNOPT o;
  o.targetSize = 1.0;
  const Point3D a(0, 0, 0), b(3.2, 0, 0), e(10, 0, 0);
  EXPECT_EQ(SegmentDivisionCountOfNodes(&o, &c, a, b, -1, -1.0, nullptr), 2) << "3.2 / 1.0 - 0.5, truncated";
  // SetDefaultDivisionSize returns the size it set.
  EXPECT_EQ(SetDefaultDivisionSize(2.5), 2.5);
  EXPECT_EQ(SegmentDivisionCountOfNodes(&o, &c, a, b, -1, -1.0, nullptr), 2) << "the default size is not used";
  o.targetSize = 0.0;
  EXPECT_EQ(SegmentDivisionCountOfNodes(&o, &c, a, e, -1, -1.0, nullptr), 0) << "no size, no count: none";

  o.divisionsU = 2;
  const std::int32_t saved = s.divisionUsesDefaultSize;
  // With the switch on, divisionsU 2 and no target size, the 10-long segment uses the default size
  // 2.5. 10 / 2.5 = 4 is written to ratio, and 4 - 0.5 truncated gives the count 3.
  s.divisionUsesDefaultSize = 1;
  double ratio = 0.0;
  EXPECT_EQ(SegmentDivisionCountOfNodes(&o, &c, a, e, -1, -1.0, &ratio), 3) << "10 / 2.5 - 0.5";
  EXPECT_EQ(ratio, 4.0);
  s.divisionUsesDefaultSize = saved;
  SetDefaultDivisionSize(1.0);

  const std::int32_t cut = s.elementCutSwitch;
  // SetElementCutSwitch returns the value it set and writes it into the state, and the old value
  // is put back after.
  EXPECT_EQ(SetElementCutSwitch(0), 0);
  EXPECT_EQ(s.elementCutSwitch, 0);
  SetElementCutSwitch(cut);
}
