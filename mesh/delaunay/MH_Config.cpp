/*
 * Holds the global settings record and its lock, hands out copies under that lock, and creates the
 * diagnostic files under unique names in the configured directory.
 */
#include "mesh/delaunay/MH_Config.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <vector>

MH_Config MH_GlobalConfig;

// Created on first use; MH_LoadConfig locks the same mutex.
std::mutex& MH_ConfigLock() {
  static std::mutex lock;
  return lock;
}

MH_Config MH_ConfigSnapshot() {
  const std::lock_guard<std::mutex> guard(MH_ConfigLock());
  return MH_GlobalConfig;
}

void MH_Config::Clear() {
  MinAngle = ErrAngle = MinAreaCoef = 0.0;
  SteinerLeft = 0;
  Dwyer = NoBisect = SplitSeg = ConformDel = FixedArea = MonitorFile = DebugChecks = Enabled = 0;
  MonitorDirectory.clear();
}

int16_t MH_MonitorFlags() {
  const std::lock_guard<std::mutex> guard(MH_ConfigLock());
  return MH_GlobalConfig.MonitorFlags();
}

std::FILE* MH_OpenMonitorFile(const MH_Config& settings, const char* stem, const char* suffix) {
  const std::string& dir = settings.MonitorDirectory;
  if (dir.empty()) return nullptr;
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += stem;
  path += "XXXXXX";
  const std::string sfx = suffix ? suffix : "";
  path += sfx;
  // mkstemps rewrites the six X characters in place, so the name needs a writable, zero-ended
  // buffer.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  // mkstemps creates the file with O_CREAT | O_EXCL and mode 0600.
  const int fd = mkstemps(name.data(), static_cast<int>(sfx.size()));
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "w");
  // Closes the descriptor when fdopen fails so that it does not stay open.
  if (!f) close(fd);
  return f;
}
