/*
 * Tests that ReadSystemMemoryStatus, reading files under a fake root directory, reports total and
 * available physical memory as the smaller of the meminfo figures and the room left in the
 * process's memory cgroup, for both the cgroup v2 and v1 layouts. When meminfo is missing it
 * returns false and zeroes both fields. A second test replaces the reader through
 * SetMemoryStatusProvider and checks that GetMemoryStatus passes the provider's answer through. An
 * empty provider then restores the real reader, so later tests see this machine's memory.
 */
#include "platform/MemoryStatus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

// A fake system root: files given as relative path -> content.
class FakeRoot {
 public:
  // mkdtemp rewrites the six X's in place, so the template must be a writable array. Parent
  // directories are created before each file is written, so nested relative paths such as
  // sys/fs/cgroup/app/memory.max need no separate setup.
  explicit FakeRoot(const std::map<std::string, std::string>& files) {
    char tmpl[] = "/tmp/vkmemXXXXXX";
    root_ = mkdtemp(tmpl);
    for (const auto& [rel, text] : files) {
      fs::path p = fs::path(root_) / rel;
      fs::create_directories(p.parent_path());
      std::ofstream(p) << text;
    }
  }
  // Removes the whole tree, so each loop iteration's files disappear when its FakeRoot goes out of
  // scope.
  ~FakeRoot() { fs::remove_all(root_); }
  const std::string& Path() const { return root_; }

 private:
  std::string root_;
};

// Figures are in kB: 16777216 kB is 16 GiB total and 8388608 kB is 8 GiB available. MemFree is set
// far lower, and the expected 8 GiB shows that availability comes from MemAvailable.
const std::string kMeminfo = "MemTotal:       16777216 kB\nMemFree:         1000 kB\nMemAvailable:    8388608 kB\n";

TEST(MemoryStatus, SmallerOfMeminfoAndCgroupRoom) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    uint64_t total, available;
  };
  // Worked cases: a 2 GiB v2 limit with 512 MiB used leaves 1536 MiB, below meminfo's 8 GiB.
  // memory.max "max" means no limit at that level, so the parent's 4 GiB limit minus 3 GiB used
  // gives 1 GiB. A v1 usage of 2 GiB over a 1 GiB limit gives 0 rather than wrapping around. A
  // huge v1 limit or a 64 GiB v2 limit leaves the meminfo figures in force.
  const Case cases[] = {
      {"meminfo only", {{"proc/meminfo", kMeminfo}}, 16 * kGiB, 8 * kGiB},
      {"v2 limit 2 GiB, 512 MiB used",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "0::/app\n"},
        {"sys/fs/cgroup/app/memory.max", "2147483648\n"},
        {"sys/fs/cgroup/app/memory.current", "536870912\n"}},
       2 * kGiB, 1536 * kMiB},
      {"v2 no limit here, tighter room in the parent",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "0::/user/app\n"},
        {"sys/fs/cgroup/user/app/memory.max", "max\n"},
        {"sys/fs/cgroup/user/app/memory.current", "100\n"},
        {"sys/fs/cgroup/user/memory.max", "4294967296\n"},
        {"sys/fs/cgroup/user/memory.current", "3221225472\n"}},
       4 * kGiB, 1 * kGiB},
      {"v2 in a namespace: the mount point is the own cgroup",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "0::/docker/abc\n"},
        {"sys/fs/cgroup/memory.max", "1073741824\n"},
        {"sys/fs/cgroup/memory.current", "0\n"}},
       1 * kGiB, 1 * kGiB},
      {"v1, usage above the limit leaves no room",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "5:cpu,cpuacct:/x\n4:memory:/job\n"},
        {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "1073741824\n"},
        {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", "2147483648\n"}},
       1 * kGiB, 0},
      {"v1 unlimited",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "4:memory:/\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "1000\n"}},
       16 * kGiB, 8 * kGiB},
      {"v2 limit above the machine's free memory",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/cgroup", "0::/\n"},
        {"sys/fs/cgroup/memory.max", "68719476736\n"},
        {"sys/fs/cgroup/memory.current", "0\n"}},
       16 * kGiB, 8 * kGiB},
  };
  // Each case gets a fresh root, and SCOPED_TRACE labels any failure with the case's description.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRoot root(c.files);
    MemoryStatus st;
    ASSERT_TRUE(ReadSystemMemoryStatus(root.Path(), &st));
    EXPECT_EQ(st.totalPhysical, c.total);
    EXPECT_EQ(st.availablePhysical, c.available);
  }
  // This root has no proc/meminfo, so the read fails. st starts at {1, 1} to show that the failure
  // overwrites both fields with zero.
  FakeRoot empty(std::map<std::string, std::string>{{"proc/other", ""}});
  MemoryStatus st{1, 1};
  EXPECT_FALSE(ReadSystemMemoryStatus(empty.Path(), &st));
  EXPECT_EQ(st.totalPhysical, 0u);
  EXPECT_EQ(st.availablePhysical, 0u);
}

TEST(MemoryStatus, ProviderCanBeInjected) {
  // The provider's boolean return becomes GetMemoryStatus's result.
  SetMemoryStatusProvider([](MemoryStatus* out) {
    out->totalPhysical = 1000;
    out->availablePhysical = 10;
    return true;
  });
  MemoryStatus st;
  ASSERT_TRUE(GetMemoryStatus(&st));
  EXPECT_EQ(st.availablePhysical, 10u);

  SetMemoryStatusProvider([](MemoryStatus* out) {
    out->availablePhysical = 5;
    return false;
  });
  EXPECT_FALSE(GetMemoryStatus(&st));
  // The provider wrote 5 before failing, but a failed call leaves zero, not the provider's partial
  // output.
  EXPECT_EQ(st.availablePhysical, 0u);

  // The real reader is back: this machine has some memory.
  SetMemoryStatusProvider({});
  // Real figures vary by machine, so only their sanity is checked.
  ASSERT_TRUE(GetMemoryStatus(&st));
  EXPECT_GT(st.totalPhysical, 0u);
  EXPECT_LE(st.availablePhysical, st.totalPhysical);
}

}  // namespace
