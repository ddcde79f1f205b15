// Settings record, profile reader, depth guards and the diagnostic files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MesherFixture.h"
#include "mesh/delaunay/MH_Config.h"
#include "platform/Profile.h"

using namespace mhtest;

namespace {

// Writes a profile file with a [RegularMeshParam] section into a unique temporary file and points
// the profile reader at it. On destruction it unsets the path, deletes the file and clears
// MH_GlobalConfig, so each block starts from cleared settings.
class ProfileFile {
 public:
  explicit ProfileFile(const std::string& body) {
    char name[] = "/tmp/mh_profile_XXXXXX";
    // mkstemp creates the file under a unique name; the descriptor is closed because the ofstream
    // below reopens the file by path.
    const int fd = mkstemp(name);
    path_ = name;
    close(fd);
    std::ofstream(path_) << "[RegularMeshParam]\n" << body;
    SetProfilePath(path_);
  }
  ~ProfileFile() {
    SetProfilePath("");
    std::remove(path_.c_str());
    MH_GlobalConfig.Clear();
  }

 private:
  std::string path_;
};

TEST(Config, ProfileValuesAndDefaults) {
  {
    ProfileFile f("Enabled=0\nMonitorFile=3\nMinAngle=300\nDebugChecks=2\n");
    MH_LoadConfig();
    EXPECT_EQ(MH_GlobalConfig.IsEnabled(), 0);
    EXPECT_EQ(MH_MonitorFlags(), 3);
    // With Enabled=0, MinAngle is not taken and reads 0.0, while MonitorFile is still read.
    EXPECT_EQ(MH_GlobalConfig.MinAngle, 0.0);
    EXPECT_EQ(MH_GlobalConfig.DebugChecks, 1);  // a diagnostic switch, read like the monitor bits
  }
  {
    ProfileFile f("Enabled=1\n");
    MH_LoadConfig();
    const MH_Config& c = MH_GlobalConfig;
    EXPECT_EQ(c.Enabled, 1);
    // Only Enabled is given here, so these are the loader's defaults.
    EXPECT_DOUBLE_EQ(c.MinAngle, 25.0);
    EXPECT_DOUBLE_EQ(c.ErrAngle, 10.0);
    EXPECT_DOUBLE_EQ(c.MinAreaCoef, 1e-7);
    EXPECT_EQ(c.Dwyer, 1);
    EXPECT_EQ(c.SplitSeg, 1);
    EXPECT_EQ(c.NoBisect, 0);
    EXPECT_EQ(c.ConformDel, 0);
    EXPECT_EQ(c.FixedArea, 0);
    EXPECT_EQ(c.SteinerLeft, 0);
  }
  {
    ProfileFile f("Enabled=5\nMinAngle=300\nMinAreaCoef=5\nSteinerLeft=40000\nNoBisect=7\n");
    MH_LoadConfig();
    // Values out of range are pulled in: Enabled 5 becomes 1, MinAngle 300 becomes 30 and NoBisect
    // 7 becomes 2.
    EXPECT_EQ(MH_GlobalConfig.Enabled, 1);
    EXPECT_DOUBLE_EQ(MH_GlobalConfig.MinAngle, 30.0);
    EXPECT_DOUBLE_EQ(MH_GlobalConfig.MinAreaCoef, 1e-5);
    EXPECT_EQ(MH_GlobalConfig.SteinerLeft, 40000);  // not wrapped to 16 bits
    EXPECT_EQ(MH_GlobalConfig.NoBisect, 2);
  }
  {
    // Out-of-range values are clamped.
    ProfileFile f("Enabled=1\nSteinerLeft=-5\nMinAngle=-40\nErrAngle=9000\nMinAreaCoef=-2\n"
                  "MonitorFile=-1\n");
    MH_LoadConfig();
    EXPECT_EQ(MH_GlobalConfig.SteinerLeft, 0);
    EXPECT_DOUBLE_EQ(MH_GlobalConfig.MinAngle, 0.0);
    // ErrAngle 9000 is held at 60 and MonitorFile -1 at 0.
    EXPECT_DOUBLE_EQ(MH_GlobalConfig.ErrAngle, 60.0);
    EXPECT_DOUBLE_EQ(MH_GlobalConfig.MinAreaCoef, 1.0);
    EXPECT_EQ(MH_MonitorFlags(), 0);
  }
}

TEST(Config, ApplyConfigCopiesOnlyWhenEnabled) {
  MH_GlobalConfig.Clear();
  MH_Mesher m;
  // The settings are disabled, so ApplyConfig returns false and the mesher keeps its own
  // SteinerLeft of 1000000.
  EXPECT_FALSE(m.ApplyConfig());
  EXPECT_EQ(m.SteinerLeft, 1000000);
  MH_GlobalConfig.Enabled = 1;
  MH_GlobalConfig.MinAngle = 30;
  MH_GlobalConfig.SplitSeg = 0;
  // A mesher keeps the settings it was made with.
  EXPECT_FALSE(m.ApplyConfig());
  MH_Mesher later;
  EXPECT_TRUE(later.ApplyConfig());
  // The SteinerLeft of 0 comes from the cleared global settings, not from the mesher's own value.
  EXPECT_EQ(later.SteinerLeft, 0);
  EXPECT_EQ(later.MinAngle, 30.0);
  EXPECT_EQ(later.SplitSeg, 0);
  MH_GlobalConfig.Clear();
}

TEST(Config, ConstructedMesherState) {
  MH_Mesher m;
  // -1 marks every queue as empty.
  EXPECT_EQ(m.topQueue, -1);
  for (int i = 0; i < MH_QueueCount; ++i) ASSERT_EQ(m.nextQueue[i], -1);
  EXPECT_EQ(m.quantum, 1e-22);
  EXPECT_FALSE(m.trace.IsOpen());
}

// Recursion in a guarded operation.
void Nest(MH_Mesher* m, int depth, int* reached) {
  // The guard counts a level on m and throws MH_Abort carrying this name once the depth limit is
  // passed.
  MH_WalkDepthGuard guard(m, "Nest");
  *reached = depth;
  if (depth < 200) Nest(m, depth + 1, reached);
}

TEST(Config, DepthGuardAllows151Levels) {
  MH_Mesher m;
  int reached = 0;
  try {
    Nest(&m, 1, &reached);
    FAIL() << "no abort";
  } catch (const MH_Abort& abort) {
    EXPECT_EQ(abort.Reason(), MH_AbortReason::RecursionTooDeep);
    EXPECT_STREQ(abort.Where(), "Nest");
  }
  // The guard is built before reached is updated, so a reached of 151 means the guard at level 152
  // threw.
  EXPECT_EQ(reached, 151);
  EXPECT_EQ(m.walkDepth, 1);  // the throwing guard's level stays counted
  EXPECT_EQ(m.conformDepth, 0);
  MH_FlipDepthGuard nullGuard(nullptr, "Nest");  // no mesher: nothing counted
}

// Names starting with '.' are skipped, which includes . and ..; a directory that cannot be opened
// gives an empty list.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST(Config, TraceOnlyIntoANamedDirectoryUnderUniqueNames) {
  char dirName[] = "/tmp/mh_trace_XXXXXX";
  ASSERT_NE(mkdtemp(dirName), nullptr);
  const std::string dir = dirName;

  MH_GlobalConfig.Clear();
  MH_GlobalConfig.MonitorFile = MH_MonitorTrace;
  { MH_Mesher m; EXPECT_FALSE(m.trace.IsOpen()); }  // no directory: no file

  MH_GlobalConfig.MonitorDirectory = dir;
  {
    MH_Mesher a;
    MH_Mesher b;
    ASSERT_TRUE(a.trace.IsOpen());
    ASSERT_TRUE(b.trace.IsOpen());
    const auto vs = Feed(a, {{0, 0}, {1, 0}, {0, 1}});
    a.TraceTriangle(a.vertexPool->ItemAt(0)->AdjTri());
  }
  const auto files = FilesIn(dir);
  // Two meshers alive at the same time each get their own file.
  EXPECT_EQ(files.size(), 2u);
  bool dumped = false;
  for (const std::string& f : files) {
    EXPECT_EQ(f.rfind("MH_MON_", 0), 0u);
    std::ifstream in(dir + "/" + f);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without the id bit, the dump names the triangle x0.
    if (text.find("triangle x0 with orientation") != std::string::npos) {
      dumped = true;
      EXPECT_NE(text.find("Outer space"), std::string::npos);
    }
    // Files are removed as they are read, so the next listing holds only the new trace.
    std::remove((dir + "/" + f).c_str());
  }
  EXPECT_TRUE(dumped);

  // With bit 4 the dump names the triangle by its serial number.
  MH_GlobalConfig.MonitorFile = MH_MonitorTrace | MH_MonitorTriangleIds;
  uint32_t id = 0;
  {
    MH_Mesher c;
    Feed(c, {{0, 0}, {1, 0}, {0, 1}, {1, 1.5}});
    const MH_OTri h = c.vertexPool->ItemAt(0)->AdjTri();
    id = h.Id();
    c.TraceTriangle(h);
  }
  const auto named = FilesIn(dir);
  ASSERT_EQ(named.size(), 1u);
  std::ifstream in(dir + "/" + named[0]);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  char expected[64];
  // %lx prints the serial number in hex, as the dump does.
  std::snprintf(expected, sizeof expected, "triangle x%lx with orientation", static_cast<unsigned long>(id));
  // A nonzero id keeps this check apart from the x0 form above.
  EXPECT_GT(id, 0u);
  EXPECT_NE(text.find(expected), std::string::npos);
  std::remove((dir + "/" + named[0]).c_str());
  // The directory is empty again here, so rmdir can remove it.
  rmdir(dir.c_str());
  MH_GlobalConfig.Clear();
}

}  // namespace
