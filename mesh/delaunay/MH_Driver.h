// Adaptor between the regular-mesh driver and the Delaunay mesher: holds the
// run's sizing settings, creates one mesher per attempt with settings derived
// from the previous attempt's outcome, feeds it the driver's nodes and
// segments, and reads its triangles and new vertices back into the driver's
// records.
//
// Settings of an attempt (previous = the last attempt's extraction code):
//   previous  0: first attempt            SplitSeg 1  NoBisect 1  FixedArea 1
//   previous -1: a border segment split   SplitSeg 1  NoBisect as the last
//                                                     attempt's   FixedArea 1
//   previous -2: triangles left that fail
//                the quality bounds       SplitSeg 1  NoBisect 0  FixedArea 1
//   previous 100: triangulation only      SplitSeg 1  NoBisect 1  FixedArea 1
//   conservative (flags bit 1)            SplitSeg 0  NoBisect 1  FixedArea 0
// A caught border node is answered by taking its cells out of the lattice
// (the driver does that), not by giving up the refinement: an attempt
// without it leaves slivers and triangles above the area bound.
// always with MinAngle 25, ErrAngle 10, MinAreaCoef 1e-7 and the point budget
// (below 15,000 it becomes 2,500, then the input's share is added), unless
// the process settings are enabled
// for a first, non-conservative attempt. Derived limits:
//   maxArea = size^2 areaFactor, minArea = maxArea MinAreaCoef,
//   minAngleCos2 = cos^2(MinAngle), errAngleCos2 = cos^2(ErrAngle),
//   offCentreFactor = 0.475 sqrt((1 + c) / (1 - c)), c = cos(MinAngle)
//   (0 when c is 1).
//
// With the monitor bit 1 and a monitor directory set, the adaptor writes its
// input (vertices of kinds 1, 2 and 6, segments, hole points) to a new
// uniquely named ".POL" file in that directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "mesh/delaunay/MH_Config.h"
#include "mesh/delaunay/MH_DriverRecords.h"

class MH_Mesher;
class MH_RegularMesh;

// Outcome of reading an attempt's result (ExtractResult).
enum class MH_Extraction : int16_t {
  Good = 0,
  NoMesher = 1,
  SplitBorder = -1,  // a border node was caught on a split segment
  SmallAngles = -2,  // triangles failing the quality bounds remain
};

// What an attempt follows, for its settings (CreateMesher).
enum class MH_AttemptKind : int16_t {
  First = 0,
  AfterSplitBorder = -1,
  AfterSmallAngles = -2,
  TriangulationOnly = 100,
};

// Outcome of feeding a mesher (InsertVertices, InsertSegments).
enum class MH_Feed : int16_t {
  Fed = 0,
  NotFed = 1,  // no mesher, or fewer than three nodes to feed
};

class MH_Driver {
 public:
  MH_Driver();
  ~MH_Driver();
  MH_Driver(const MH_Driver&) = delete;
  MH_Driver& operator=(const MH_Driver&) = delete;

  // Replaces the mesher by a new one configured for this attempt; leaves no
  // mesher when it cannot be created. The point budget is `budget` (2,500
  // when below 15,000) plus `inputShare`, the points the input's segments
  // may need for their splits and crossings (capped at INT32_MAX).
  void CreateMesher(MH_AttemptKind previous, uint32_t budget, uint32_t inputShare = 0);
  // Feeds the nodes of kinds 1, 2 and 6 (linking each to its vertex) and
  // triangulates them. Fed; NotFed without a mesher or with fewer than three
  // nodes.
  MH_Feed InsertVertices(MH_NodeArray& nodes);
  // Inserts every segment whose two ends were fed and differ. Fed; NotFed
  // without a mesher.
  MH_Feed InsertSegments(MH_SegmentArray& segments, MH_RegularMesh& driver);
  // Writes the kind-4 hole points to the monitor file.
  void WriteHoles(const MH_NodeArray& holes);
  // Reads the result: caught border nodes become kind 5 (SplitBorder, no
  // triangles, refinement vertices still registered); otherwise one element
  // per kept triangle (SmallAngles when a kept triangle is one the
  // refinement would still split, MH_Mesher::IsBadTriangle: its budget ran
  // out or segments it may not split stood in its way; Good otherwise);
  // NoMesher without a mesher.
  MH_Extraction ExtractResult(MH_ElementArray& elements, MH_NodeArray& nodes);
  void DeleteMesher();

  MH_Mesher* Mesher() const { return mesher.get(); }

  double size = 0.0;         // element size: grid cell and base of the area bound
  double gridFactor = 0.8;   // grid marking factor
  double areaFactor = 0.45;  // largest triangle area / size^2
  double quantum = 1e-12;    // rounding quantum handed to the mesher
  int16_t layers = 1;        // extra cell layers marked around the boundary
  int16_t flags = 0;         // bit 1: conservative mode (and free-node snapping)

 private:
  MH_Config settings;                 // the process settings as they were when the adaptor was made
  std::unique_ptr<MH_Mesher> mesher;  // owned: the current attempt's mesher
  std::FILE* monitor = nullptr;       // owned: the open input file, or null
};
