// The profile reader of the mesher settings (kept apart so that only callers
// of MH_LoadConfig link the platform's profile).
#include <algorithm>
#include <mutex>

#include "mesh/delaunay/MH_Config.h"
#include "platform/Profile.h"

namespace {

// Every key is read from this one profile section.
const char* const kSection = "RegularMeshParam";

int ReadInt(const char* key, int defaultValue) { return GetProfileInt(kSection, key, defaultValue); }

// Maps any non-zero profile value to 1.
int16_t Switch(int value) { return value != 0 ? 1 : 0; }

}  // namespace

void MH_Config::LoadProfile() {
  // Keeps the directory across Clear, which empties it.
  const std::string dir = MonitorDirectory;
  Clear();
  MonitorDirectory = dir;
  MonitorFile = static_cast<int16_t>(std::clamp(ReadInt("MonitorFile", 0), 0, 15));
  DebugChecks = Switch(ReadInt("DebugChecks", 0));
  // With Enabled at 0, only the monitor bits and the debug switch are read.
  if (ReadInt("Enabled", 0) == 0) return;
  Enabled = 1;
  // Profile values are tenths: the default 250 gives 25.0 degrees.
  MinAngle = std::clamp(ReadInt("MinAngle", 250), 0, 600) * 0.1;
  ErrAngle = std::clamp(ReadInt("ErrAngle", 100), 0, 600) * 0.1;
  // 10^-n by repeated squaring.
  int n = std::clamp(ReadInt("MinAreaCoef", 7), 0, 30);
  // For the default 7 (binary 111), result = 10 * 100 * 10000 = 10^7, so MinAreaCoef is 1e-7.
  double result = 1.0, base = 10.0;
  while (n > 0) {
    if (n & 1) result *= base;
    base *= base;
    n >>= 1;
  }
  MinAreaCoef = 1.0 / result;
  Dwyer = Switch(ReadInt("Dwyer", 1));
  NoBisect = static_cast<int16_t>(std::clamp(ReadInt("NoBisect", 0), 0, 2));
  SplitSeg = Switch(ReadInt("SplitSeg", 1));
  ConformDel = Switch(ReadInt("ConformDel", 0));
  FixedArea = Switch(ReadInt("FixedArea", 0));
  SteinerLeft = std::clamp(ReadInt("SteinerLeft", 0), 0, 100000000);
}

// Defined in MH_Config.cpp.
std::mutex& MH_ConfigLock();

void MH_LoadConfig() {
  // Loads into a local record outside the lock and swaps it in under the lock, so a snapshot never
  // sees a half-loaded record.
  MH_Config loaded;
  loaded.MonitorDirectory = MH_ConfigSnapshot().MonitorDirectory;
  loaded.LoadProfile();
  const std::lock_guard<std::mutex> guard(MH_ConfigLock());
  MH_GlobalConfig = loaded;
}
