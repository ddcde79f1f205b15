#include "mesh/engines/MeshPipelineState.h"

#include <gtest/gtest.h>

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

TEST(MeshLog, FormattedMessagesReachTheProcessLog) {
  GetMeshLog()->Clear();
  MESH_Log::AddFormatted(MESH_LOG_ERROR, "Delaunay error #%d", 7);
  ASSERT_EQ(GetMeshLog()->Count(), 1);
  EXPECT_STREQ(GetMeshLog()->Items()[0].text.c_str(), "Delaunay error #7");
  GetMeshLog()->Clear();
}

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

TEST(MeshPipelineSwitches, DefaultsAndSetters) {
  MeshPipelineState& s = MeshPipeline();
  EXPECT_EQ(s.contourUnionSwitch, 1);
  EXPECT_EQ(s.holeExpansionSwitch, 0);
  EXPECT_EQ(s.linePointsSwitch, 1);
  EXPECT_EQ(s.divisionUsesDefaultSize, 0);
  EXPECT_EQ(s.defaultDivisionSize, 1.0);
  EXPECT_TRUE(GetContourUserPointRecords()->empty());

  const std::int32_t cut = s.elementCutSwitch;
  EXPECT_EQ(SetElementCutSwitch(0), 0);
  EXPECT_EQ(s.elementCutSwitch, 0);
  SetElementCutSwitch(cut);
  EXPECT_EQ(SetDefaultDivisionSize(2.5), 2.5);
  SetDefaultDivisionSize(1.0);
}
