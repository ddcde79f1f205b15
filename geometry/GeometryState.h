#pragma once
// The geometry library's mutable state, held in two objects.
//
// GeometryProcess(): one for the process, shared by every thread of a host.
// Each field is atomic, so reads and writes from several threads never race; a
// value written by one thread is seen by the others (the tolerance that a
// meshing run sets is the tolerance of every caller until it is set again).
//   - tolerance: the geometric tolerance tol (GeomTolerance.h); its square is
//     tol * tol, the value the setter used to store beside it;
//   - segmentLineMode: the switch of SegmentIntersection2D (PointPredicates.h);
//   - currentAccelerator: the accelerator the mesh preparation reads
//     (ObjAnalAccelerator.h), not owned.
//
// GeometryThread(): one for each thread. The coordinate-system and rotation
// routines work on a "current" record that a caller selects or builds up over
// several calls and then uses; shared between threads, one caller's record
// would change under another's feet (and a record selected from a caller's
// stack would be read by other threads after it is gone). Each thread has its
// own, so each caller sees one thread at a time.
//   - currentRecord / defaultRecord: the current coordinate system
//     (CoordSystem.h); null selects the thread's default record (kind 0);
//   - rotation: the rotation matrix and its saved copy (ScalarHelpers.h).
//
// Both are constant-initialised: readable before any dynamic initialisation
// runs, and a new thread starts with the default record and the identity.

#include <atomic>

#include "geometry/CoordSystem.h"

class ObjAnalAccelerator;

struct GeometryProcessState {
  std::atomic<double> tolerance{1e-10};
  std::atomic<short> segmentLineMode{0};
  std::atomic<ObjAnalAccelerator*> currentAccelerator{nullptr};
};

// The rotation matrix, 4 x 4 addressed 0..3 (rows and columns 1..3 are the
// rotation), and its saved copy; both the identity in 1..3 at start.
struct RotationMatrixState {
  double m[4][4];
  double saved[4][4];
};

constexpr RotationMatrixState IdentityRotationState() {
  RotationMatrixState s{};
  for (int i = 1; i <= 3; ++i) {
    s.m[i][i] = 1.0;
    s.saved[i][i] = 1.0;
  }
  return s;
}

struct GeometryThreadState {
  CoordSystemRecord defaultRecord{};
  CoordSystemRecord* currentRecord = nullptr;  // not owned; null: defaultRecord
  RotationMatrixState rotation = IdentityRotationState();

  CoordSystemRecord& Current() { return currentRecord ? *currentRecord : defaultRecord; }
};

GeometryProcessState& GeometryProcess();
GeometryThreadState& GeometryThread();
