/*
 * Builds and tears down a mesher and gives it its small services: creating and releasing the
 * pools, copying quality settings and deriving their limits, storing the bounding box, budgeted
 * vertex and triangle allocation, and the abort path. Every failure goes through Fail, which
 * writes the abort into the trace before throwing it, so the trace and the caller see the same
 * reason and place.
 */
#include "mesh/delaunay/MH_Mesher.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mesh/delaunay/MH_Config.h"
#include "mesh/delaunay/MH_MeshCheck.h"
#include "mesh/delaunay/MH_Predicates.h"

// Uses a snapshot of the process settings taken at construction, so later changes to them do not
// reach this mesher.
MH_Mesher::MH_Mesher() : MH_Mesher(MH_ConfigSnapshot()) {}

MH_Mesher::MH_Mesher(const MH_Config& processSettings) : settings(processSettings) {
  // Out of storage part way, the pools made so far are given back (the
  // destructor does not run for an object not made).
  try {
    vertexPool = new MH_VertexPool;
    trianglePool = new MH_TrianglePool;
    subsegPool = new MH_SubSegPool;
    flipPool = new MH_FlipStackPool;
    encroachedPool = new MH_BadSubSegPool;
    badTrianglePool = new MH_BadTriangPool;
    carvePool = new MH_VirTriangPool;
    // One bad-triangle queue per priority.
    queues.resize(MH_QueueCount);
  } catch (...) {
    DeletePools();
    throw;
  }
  recentTri.Clear();
  for (int i = 0; i < MH_QueueCount; ++i) {
    // -1 leaves each queue unlinked; with topQueue -1 every queue is empty.
    nextQueue[i] = -1;
  }
  topQueue = -1;
  dummyTri = &dummyTriangle;
  dummySub = &dummySubsegment;
  // The dummies point at each other before the pools are told of them, so outer space is a
  // complete triangle and subsegment from the start.
  dummyTriangle.Init(dummyTri);
  dummySubsegment.Init(dummyTri, dummySub);
  trianglePool->SetDummies(dummyTri);
  subsegPool->SetDummies(dummyTri, dummySub);
  // boundVertices never hold null: each names a placeholder.
  for (int i = 0; i < 3; ++i) boundVertices[i] = &placeholders[i];
  MH_EnsureExactArithmetic();
  if (settings.MonitorFlags() & MH_MonitorTrace)
    trace.Open(MH_OpenMonitorFile(settings, "MH_MON_", ".OUT"), (settings.MonitorFlags() & MH_MonitorTriangleIds) != 0);
}

MH_Mesher::~MH_Mesher() { DeletePools(); }

// Deleting a null pointer does nothing, so this also serves the constructor's clean-up when only
// some pools exist.
void MH_Mesher::DeletePools() {
  delete carvePool;
  delete badTrianglePool;
  delete encroachedPool;
  delete flipPool;
  delete subsegPool;
  delete trianglePool;
  delete vertexPool;
}

bool MH_Mesher::ApplyConfig() {
  const MH_Config& c = settings;
  if (!c.IsEnabled()) return false;
  MinAngle = c.MinAngle;
  ErrAngle = c.ErrAngle;
  MinAreaCoef = c.MinAreaCoef;
  Dwyer = c.Dwyer;
  NoBisect = c.NoBisect;
  SplitSeg = c.SplitSeg;
  SteinerLeft = c.SteinerLeft;
  ConformDel = c.ConformDel;
  FixedArea = c.FixedArea;
  return true;
}

void MH_Mesher::Configure(double minAngle, double maxAreaValue, double errAngle, double minAreaCoef) {
  constexpr double kPi = 3.14159265358979323846;
  MinAngle = minAngle;
  ErrAngle = errAngle;
  MinAreaCoef = minAreaCoef;
  maxArea = maxAreaValue;
  minArea = maxArea * MinAreaCoef;
  const double c = std::cos(MinAngle * kPi / 180.0);
  minAngleCos2 = c * c;
  const double e = std::cos(ErrAngle * kPi / 180.0);
  errAngleCos2 = e * e;
  // For MinAngle 20 degrees c is about 0.9397 and (1+c)/(1-c) is about 32.16, giving a factor of
  // about 2.69; for MinAngle 0, c is 1 and the factor is 0.
  offCentreFactor = std::fabs(c - 1.0) < 1e-20 ? 0.0 : 0.475 * std::sqrt((1.0 + c) / (1.0 - c));
}

void MH_Mesher::SetBoundingBox(double x0, double x1, double y0, double y1) {
  xMin = x0;
  xMax = x1;
  yMin = y0;
  yMax = y1;
}

MH_Vertex* MH_Mesher::NewVertex() {
  // The budget is checked before allocating, so a spent budget never takes a pool slot.
  if (SteinerLeft <= 0) Fail(MH_AbortReason::PointBudgetSpent, "NewVertex");
  MH_Vertex* v = vertexPool->Alloc();
  if (!v) Fail(MH_AbortReason::StorageExhausted, "NewVertex");
  --SteinerLeft;
  return v;
}

void MH_Mesher::DiscardNewVertex(MH_Vertex* v) {
  vertexPool->Release(v);
  // A rejected point costs nothing, so the budget counts only vertices that stay.
  ++SteinerLeft;
}

MH_OTri MH_Mesher::NewTri() {
  MH_Triangle* t = trianglePool->NewTriangle();
  if (!t) Fail(MH_AbortReason::StorageExhausted, "NewTri");
  return {t, 0};
}

void MH_Mesher::Fail(MH_AbortReason reason, const char* where, double x, double y) {
  const MH_Abort abort(reason, where, x, y);
  trace.Abort(abort);
  throw abort;
}

void MH_Mesher::CheckStep(const char* step) {
  // Without debugChecks the full walk is skipped, so normal runs pay nothing.
  if (!debugChecks) return;
  const MH_MeshReport r = MH_CheckMesh(*this);
  if (!r.ok) {
    Trace("Check after %s: %s\n", step, r.message.c_str());
    Fail(MH_AbortReason::CheckFailed, step, r.x, r.y);
  }
}
