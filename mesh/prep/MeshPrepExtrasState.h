#pragma once
// The process-wide state of the preparation extras: the element cutter's
// simulation and trial records and the user line being applied. (The cut
// mode switch is the pipeline's element-cut switch, MeshPipelineState.h.)
//
// One instance for the process, reached through MeshPrepExtras(); it lives
// for the whole process and is reset per line, not per meshing. One meshing
// runs at a time (the pipeline's run lock), so nothing here is guarded.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/UserEleData.h"

// The points of the pieces a trial cut would make, one list per piece.
using PointPieceList = std::vector<std::vector<Point3D>>;

// The user line on which a node is being made.
struct UserLineNodeContext {
  Point3D lineStart;
  Point3D lineEnd;
  UserEleData record;
};

struct MeshPrepExtrasState {
  // While set, pieces are neither made nor recorded (AddElemSimulator).
  bool simulate = false;
  // When not null, pieces are recorded here by their points instead of being
  // made: the trial that precedes every cut. Not owned.
  PointPieceList* trial = nullptr;

  // A user line is being applied.
  std::int32_t lineActive = 0;
  // lineStart and lineEnd have been mapped to contour coordinates.
  std::int32_t lineMapped = 0;
  // The line being applied: its ends (plane coordinates, contour coordinates
  // once lineMapped is set) and a copy of its record. Its address is the
  // context handed to the structure's TransformPoint for a node made on it.
  UserLineNodeContext line;
};

// The process's instance.
MeshPrepExtrasState& MeshPrepExtras();
