/*
 * Reports total and available physical memory as the smaller of what /proc/meminfo says and what
 * the process's memory cgroups allow. ReadSystemMemoryStatus reads meminfo first. ReadCgroup then
 * parses /proc/self/cgroup, and for each memory hierarchy WalkCgroup climbs from the process's
 * cgroup to the mount point, folding each level's limit and remaining room into one CgroupFigures.
 * kNone marks an unknown figure throughout, so std::min combines the sources without special
 * cases. GetMemoryStatus uses an injected provider when one is set, copying it under a mutex so
 * that it runs without the lock held.
 */
#include "platform/MemoryStatus.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>

namespace {

// Sentinel for no figure: as the largest value it never wins a std::min.
constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
// cgroup v1 reports "no limit" as a huge page-aligned number.
constexpr uint64_t kV1Unlimited = uint64_t{1} << 60;

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A file holding one unsigned number; nullopt for "max", junk or no file.
std::optional<uint64_t> ReadNumber(const std::string& path) {
  auto text = ReadText(path);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  uint64_t v = 0;
  // Extraction fails on the text "max", so a v2 unlimited limit reads as nullopt and is skipped.
  if (!(in >> v)) return std::nullopt;
  return v;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct CgroupFigures {
  uint64_t limit = kNone;  // tightest limit on the way up, bytes
  uint64_t room = kNone;   // least limit - usage on the way up, bytes
};

// Walks from base + path up to base, reading each level's limit and usage.
void WalkCgroup(const std::string& base, std::string path, const char* limitFile, const char* usageFile,
                uint64_t unlimitedFrom, CgroupFigures* fig) {
  // A path containing ".." or not present under base is replaced by "/", so only the mount point's
  // own files are read.
  if (path.find("..") != std::string::npos || !IsDirectory(base + path)) path.assign(1, '/');
  for (;;) {
    const std::string dir = base + (path == "/" ? "" : path);
    auto limit = ReadNumber(dir + "/" + limitFile);
    if (limit && *limit < unlimitedFrom) {
      const uint64_t usage = ReadNumber(dir + "/" + usageFile).value_or(0);
      fig->limit = std::min(fig->limit, *limit);
      // Usage is clamped to the limit so the subtraction cannot wrap: a limit of 100 with usage of
      // 120 gives 0 room.
      fig->room = std::min(fig->room, *limit - std::min(usage, *limit));
    }
    if (path == "/" || path.empty()) return;
    size_t slash = path.rfind('/');
    // Drops the last component, so "/a/b" becomes "/a" and then "/", and the loop stops after
    // reading "/".
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
}

CgroupFigures ReadCgroup(const std::string& root) {
  CgroupFigures fig;
  auto text = ReadText(root + "/proc/self/cgroup");
  if (!text) return fig;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // "hierarchy-id:controllers:path"
    size_t a = line.find(':');
    size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string id = line.substr(0, a);
    const std::string controllers = line.substr(a + 1, b - a - 1);
    const std::string path = line.substr(b + 1);
    if (path.empty() || path[0] != '/') continue;
    // The v2 unified entry looks like "0::/path"; every other line is a v1 hierarchy, walked only
    // when its controller list names memory.
    if (id == "0" && controllers.empty()) {
      WalkCgroup(root + "/sys/fs/cgroup", path, "memory.max", "memory.current", kNone, &fig);
    } else {
      std::istringstream names(controllers);
      std::string name;
      while (std::getline(names, name, ','))
        if (name == "memory")
          WalkCgroup(root + "/sys/fs/cgroup/memory", path, "memory.limit_in_bytes", "memory.usage_in_bytes",
                     kV1Unlimited, &fig);
    }
  }
  return fig;
}

std::mutex g_providerMutex;
std::function<bool(MemoryStatus*)> g_provider;  // guarded by g_providerMutex

}  // namespace

bool ReadSystemMemoryStatus(const std::string& root, MemoryStatus* out) {
  if (!out) return false;
  *out = MemoryStatus{};
  uint64_t total = kNone, available = kNone;
  if (auto text = ReadText(root + "/proc/meminfo")) {
    std::istringstream lines(*text);
    std::string key;
    uint64_t kib = 0;
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      if (!(fields >> key >> kib)) continue;
      if (key == "MemTotal:") total = kib * 1024;
      // Meminfo reports KiB, so "MemTotal: 16384 kB" becomes 16777216 bytes.
      if (key == "MemAvailable:") available = kib * 1024;
    }
  }
  const CgroupFigures fig = ReadCgroup(root);
  total = std::min(total, fig.limit);
  available = std::min(available, fig.room);
  // Fails only when neither meminfo nor any cgroup limit gave a figure.
  if (total == kNone && available == kNone) return false;
  out->totalPhysical = total == kNone ? 0 : total;
  // With only a total known, all of it counts as available; otherwise available is capped at the
  // total.
  if (available == kNone)
    out->availablePhysical = out->totalPhysical;
  else
    out->availablePhysical = total == kNone ? available : std::min(available, total);
  return true;
}

bool GetMemoryStatus(MemoryStatus* out) {
  if (!out) return false;
  std::function<bool(MemoryStatus*)> provider;
  {
    std::lock_guard<std::mutex> lock(g_providerMutex);
    // The copy lets the provider run after the lock is released, so it may call
    // SetMemoryStatusProvider without deadlocking.
    provider = g_provider;
  }
  if (provider) {
    *out = MemoryStatus{};
    if (provider(out)) return true;
    *out = MemoryStatus{};
    return false;
  }
  return ReadSystemMemoryStatus("", out);
}

void SetMemoryStatusProvider(std::function<bool(MemoryStatus*)> provider) {
  std::lock_guard<std::mutex> lock(g_providerMutex);
  g_provider = std::move(provider);
}
