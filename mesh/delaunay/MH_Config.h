// Process-global settings of the Delaunay mesher and its diagnostic files.
//
// MH_Config can override the mesher's quality settings from the application
// profile section "RegularMeshParam" and switch on the diagnostic monitor
// files. Nothing in the module loads it, so it stays cleared (not enabled, no
// monitor bits) and every mesher runs on its creator's built-in settings.
//
// Diagnostic files are written only when MonitorDirectory names a directory
// (and a monitor bit asks for them); each is created exclusively under a
// unique name in that directory, never at a fixed name in a shared place.
//
// The global record is loaded and copied under one lock (MH_LoadConfig,
// MH_ConfigSnapshot); a driver and each of its meshers work on a copy taken
// when they are made, so a load during a meshing changes nothing in it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Monitor bits (MH_Config::MonitorFile).
enum : int16_t {
  MH_MonitorInputFile = 1,   // the adaptor writes its input polygon file
  MH_MonitorTrace = 2,       // each mesher writes its trace
  MH_MonitorTriangleIds = 4, // trace dumps show triangle serial numbers
  MH_MonitorAcceptImperfect = 8,  // extraction accepts split borders and small angles
};

struct MH_Config {
  double MinAngle = 0;     // smallest wanted angle, degrees
  double ErrAngle = 0;     // angle below which a finished triangle is an error, degrees
  double MinAreaCoef = 0;  // smallest refined area as a fraction of the largest
  int32_t SteinerLeft = 0; // vertex budget; 0 leaves the creator's budget
  int16_t Dwyer = 0;       // alternating cuts
  int16_t NoBisect = 0;    // 0 split any segment, 1 not on the hull, 2 never
  int16_t SplitSeg = 0;    // missing segments by splitting (1) or by flips (0)
  int16_t ConformDel = 0;  // encroachment by diametral circles
  int16_t FixedArea = 0;   // refinement against the area bound
  int16_t MonitorFile = 0; // monitor bits above
  int16_t DebugChecks = 0; // the mesher's expensive checks after every step (MH_Mesher::debugChecks)
  int16_t Enabled = 0;     // whether the settings above apply
  // Directory for the diagnostic files; empty: none are written.
  std::string MonitorDirectory;

  // Every field zero (the directory empty).
  void Clear();
  // Fills the record from the profile section "RegularMeshParam":
  // "MonitorFile" (default 0) and "DebugChecks" (0), then, only when
  // "Enabled" (default 0) is
  // non-zero, "MinAngle" (tenths of a degree, default 250), "ErrAngle"
  // (tenths, 100), "MinAreaCoef" (power of ten negated, 7), "Dwyer" (1),
  // "NoBisect" (0), "SplitSeg" (1), "ConformDel" (0), "FixedArea" (0) and
  // "SteinerLeft" (0). Values are clamped to sane ranges: angles to
  // [0, 60] degrees, the area exponent to [0, 30], switches to 0/1
  // (NoBisect to 0..2), the budget to [0, 100000000] (never negative, never
  // wrapped), the monitor bits to 0..15. The directory is untouched.
  void LoadProfile();
  int16_t IsEnabled() const { return Enabled; }
  int16_t MonitorFlags() const { return MonitorFile; }
};

// The process-global record, cleared at load. Written by MH_LoadConfig (and
// directly by tests, which run one thread).
extern MH_Config MH_GlobalConfig;

// LoadProfile on the global record, under the record's lock.
void MH_LoadConfig();
// A copy of the global record, taken under the record's lock.
MH_Config MH_ConfigSnapshot();
// Monitor bits of the global record.
int16_t MH_MonitorFlags();

// Creates a new diagnostic file "<settings.MonitorDirectory>/<stem>XXXXXX<suffix>"
// exclusively (unique name, mode 0600) and returns it open for writing, or
// null when no directory is set or creation fails. The caller closes it.
std::FILE* MH_OpenMonitorFile(const MH_Config& settings, const char* stem, const char* suffix);
