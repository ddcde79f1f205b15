/*
 * Carries out the preparation step of a meshing run. The MeshPrep constructor fixes the run's
 * geometric tolerance, resets the contour's merge caches, copies the options and size record into
 * d4MeshPrep and resolves their random marks. Prepare then builds the boundary node lists, the
 * region and the user items while a static interface bridge serves the contour, and it settles the
 * method. The hole and region getters run a quick-mode Prepare first when no preparation has run
 * yet. d4MeshPrep answers node requests through the static callbacks and contour requests through
 * the owner's contour.
 */
#include "mesh/pipeline/MeshPrep.h"

#include <random>

#include "geometry/GeomTolerance.h"
#include "geometry/PolygonPredicates.h"
#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/CoonsCorners.h"
#include "mesh/pipeline/RegionPreparation.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/StaticInterface.h"
#include "mesh/prep/UserLines.h"
#include "mesh/prep/UserPoints.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModObjectAccessLock.h"

// ---- d4MeshPrep -----------------------------------------------------------------

d4MeshPrep::d4MeshPrep(MeshPrep* owner) : owner(owner) { ComputeBoundingBox(); }

// Any non-zero status from the callback counts as failure: out is left untouched and the answer is
// false.
bool d4MeshPrep::GetNode(std::int32_t node, Point3D& out) {
  double x = 0.0, y = 0.0, z = 0.0;
  if (StaticGetNode(node, &x, &y, &z) != 0) return false;
  out = Point3D(x, y, z);
  return true;
}

const ModContourInfo& d4MeshPrep::ContourInfo() const { return owner->contourInfo; }

std::int32_t d4MeshPrep::AddNode(const Point3D& p, std::int16_t kind) { return StaticAddNode(p.x, p.y, p.z, kind); }

std::int32_t d4MeshPrep::FindNode(const Point3D& p) { return StaticFindNode(p.x, p.y, p.z, 1); }

// Without a meshed contour this and PlaneToContour return the point unchanged.
Point3D d4MeshPrep::ContourToPlane(const Point3D& p) {
  return owner->contour != nullptr ? owner->contour->TransformPoint(p) : p;
}

Point3D d4MeshPrep::PlaneToContour(const Point3D& p) {
  return owner->contour != nullptr ? owner->contour->InverseTransformPoint(p) : p;
}

bool d4MeshPrep::IsPointOnContour(const Point3D& p) {
  return owner->contour != nullptr && owner->contour->IsPointOnContour(p);
}

ModContour* d4MeshPrep::Contour() { return owner->contour; }

ExtStructureInterface* d4MeshPrep::Structure() { return owner->structure; }

void d4MeshPrep::RandomizeOptions() {
  // The run's own generator with a fixed seed: the same input always draws
  // the same choices, and the process's C generator is left alone.
  std::minstd_rand draw(kOptionDrawSeed);
  // pick(n) draws from 0 to n-1 by modulo, so pick(3) gives 0, 1 or 2; 5 marks a random preference
  // and 3 marks a random weight.
  auto pick = [&draw](int n) { return static_cast<std::int16_t>(draw() % static_cast<unsigned>(n)); };
  QUARNOPT& o = options;
  if (o.methodPreference == 5) o.methodPreference = pick(3);
  if (o.typePreference == 5) o.typePreference = pick(2);
  if (o.coonsPreference == 5) o.coonsPreference = pick(5);
  if (o.isoVariantPreference == 5) o.isoVariantPreference = pick(2);
  if (o.coonsWeight == 3) o.coonsWeight = pick(3);
  if (o.isoWeight == 3) o.isoWeight = pick(3);
  if (o.delaunayWeight == 3) o.delaunayWeight = pick(3);
  // Copying back means the caller sees the drawn values, not the random marks.
  if (owner->options != nullptr) owner->options->Copy(o);
}

void d4MeshPrep::AppendPointsOfContour(std::vector<Point3D>& out, ModContour* c, Mod* frame) {
  ::AppendPointsOfContour(out, c, frame);
}

std::int32_t d4MeshPrep::FillContourPoints(std::vector<Point3D>& out, ModContour* c, Mod* frame) {
  return ::FillContourPoints(out, c, frame);
}

void d4MeshPrep::PrepareContourPoints(ModContour* c) {
  // This uses the provider current at call time, not owner->structure; a null contour or a missing
  // provider does nothing.
  ExtStructureInterface* s = GetCurrentStructure();
  if (c == nullptr || s == nullptr) return;
  for (ModContourNode& n : c->inputNodes) s->PrepareUserPoint(&n.position, 0);
}

// This runs inside d4MeshPrep's constructor, after the MeshPrep initialiser list has already set
// owner->contour. The box is reset first, so a contour with no input nodes leaves both corners at
// the origin.
void d4MeshPrep::ComputeBoundingBox() {
  boxMin = Point3D();
  boxMax = Point3D();
  const ModContour* c = owner != nullptr ? owner->contour : nullptr;
  if (c == nullptr || c->inputNodes.empty()) return;
  boxMin = boxMax = c->inputNodes.front().position;
  for (const ModContourNode& n : c->inputNodes) {
    boxMin.SetMin(n.position);
    boxMax.SetMax(n.position);
  }
}

bool d4MeshPrep::IsPlanarWithCoarseTolerance(ModContour* c) {
  const double before = GetGeomTolerance();
  // coarseTolerance starts at -1, so only a value set by the MeshPrep constructor can coarsen the
  // test.
  const bool coarse = before < coarseTolerance;
  if (coarse) SetGeomTolerance(coarseTolerance);
  if (c == nullptr) c = owner->contour;
  const bool result = IsContourPlanar(c, owner->contour);
  // The global tolerance is restored so that later steps keep the run's finer tolerance.
  if (coarse) SetGeomTolerance(before);
  return result;
}

// ---- MeshPrep ---------------------------------------------------------------------

MeshPrep::MeshPrep(ModContour* contour, QUARNOPT* options, MeshSizeRecord* sizeRecord, const ModContourInfo* info,
                   ModLCS* lcsOverride)
    : contour(contour), options(options), sizeRecord(sizeRecord), structure(nullptr) {
  if (info != nullptr) contourInfo = *info;
  // The lock lasts for the whole constructor body.
  const ModObjectAccessCriticalStarter lock(501);
  RegisterMeshedContour();

  structure = GetCurrentStructure();
  const double t0 = GetGeomTolerance();
  // Without a provider the provider's share falls back to 1e-10.
  double tp = structure != nullptr ? structure->GetTolerance() : 1e-10;
  impl = std::make_unique<d4MeshPrep>(this);
  impl->lcsOverride = lcsOverride;

  // The run's tolerance: the larger of the current tolerance / 100, the
  // provider's and a millionth of the perimeter (a hundred-millionth on the
  // Delaunay road of a flat contour, which then keeps the millionth for its
  // planarity test).
  double p = ContourPerimeter(contour) * 1e-6;
  // For example, a flat contour with a perimeter of 200 gives p = 2e-4. On the Delaunay road, 2e-4
  // becomes coarseTolerance if it exceeds tp, and p drops to 2e-6. With t0 = 1e-6 and tp = 1e-10,
  // the run tolerance is then max(2e-6, 1e-8) = 2e-6.
  const bool fine = contour == nullptr || contour->lcs == nullptr || !contour->lcs->IsCylindrical();
  if (fine && QuarnoptHasFlag4(options)) {
    if (p > tp) impl->coarseTolerance = p;
    p *= 0.01;
  }
  if (p > tp) tp = p;
  SetGeomTolerance(tp > t0 / 100.0 ? tp : t0 / 100.0);
  if (contour != nullptr) {
    // Merge caches rebuild with the new tolerance on the next AddNode.
    contour->tolerance = 100.0 * GetGeomTolerance();
    contour->nodeIndex.reset();
    contour->nodeFinder.reset();
  }

  // The null pointers are redirected before copying, so the copies take the caller's values
  // whenever the caller gave any.
  if (this->options == nullptr) this->options = &impl->options;
  if (this->sizeRecord == nullptr) this->sizeRecord = &impl->sizeRecord;
  impl->options.Copy(*this->options);
  impl->sizeRecord = *this->sizeRecord;
  // This comes after the copies, so the drawn values also reach the caller's options through
  // owner->options.
  impl->RandomizeOptions();
  impl->quickMode = 0;
  impl->userSizes = 1;
  impl->PrepareContourPoints(contour);
}

namespace {

// A negative v only queries the flag. For example, v = -1 returns the current value, while v = 7
// stores 1 and returns 1.
std::int32_t Flag(std::int32_t& flag, std::int16_t v) {
  if (v >= 0) flag = v != 0 ? 1 : 0;
  return flag;
}

}  // namespace

std::int32_t MeshPrep::QuickModeFlag(std::int16_t v) { return Flag(impl->quickMode, v); }
std::int32_t MeshPrep::UserSizeFlag(std::int16_t v) { return Flag(impl->userSizes, v); }
std::int32_t MeshPrep::ForceCoonsFlag(std::int16_t v) { return Flag(impl->forceCoonsOnBlockedEdges, v); }
std::int32_t MeshPrep::UserElementsFlag(std::int16_t v) { return Flag(impl->userElementsFlag, v); }

void MeshPrep::SetFailureState(std::int32_t v) {
  // Only v == 1 is mapped, so other values are stored unchanged. For the Coons method, 1 becomes
  // 500.
  if (v == 1) {
    if (options->method == QUARN_METHOD_COONS) v = 500;
    if (options->method == QUARN_METHOD_DELAUNAY) v = 1000;
  }
  impl->failureState = v;
  // With a non-zero failure state, Prepare will not set insistOnCoons again.
  if (v != 0) impl->insistOnCoons = 0;
}

void MeshPrep::RegisterMeshedContour() { ::RegisterMeshedContour(contourInfo.contour); }

// ---- Prepare ------------------------------------------------------------------------

namespace {

// The convexity test of the Coons corners: the midpoint of every pair of
// readable nodes of the outer loop lies in (or on) the loop's polygon.
bool IsLoopConvexByMidpoints(const std::vector<std::int32_t>& loop) {
  std::vector<Point3D> polygon;
  // The polygon is built from the whole loop, while the tested points skip items that are not
  // positive and unreadable nodes. They are flattened to z = 0, so the test is planar.
  NodeListToPolygon(loop.data(), polygon, &StaticNodeCoordsNormalized);
  std::vector<Point3D> points;
  for (const std::int32_t v : loop) {
    if (v <= 0) continue;
    double x = 0.0, y = 0.0, z = 0.0;
    if (StaticGetNode(v, &x, &y, &z) == 0) points.emplace_back(x, y, 0.0);
  }
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const double mx = (points[i].x + points[j].x) / 2.0;
      const double my = (points[i].y + points[j].y) / 2.0;
      // A single midpoint outside the polygon is enough to reject the loop; the test checks every
      // pair of points.
      if (PointInPolygon2D(mx, my, polygon, 0) == 0) return false;
    }
  return true;
}

}  // namespace

std::int32_t MeshPrep::Prepare(std::int32_t flag) {
  const ModObjectAccessCriticalStarter lock(502);
  d4MeshPrep& d = *impl;
  ModContour* c = contour;
  // insistOnCoons is raised only when no attempt of the run has failed yet.
  if (d.options.method == QUARN_METHOD_COONS && d.options.methodPreference == 4 && d.failureState == 0)
    d.insistOnCoons = 1;
  // A null contour counts as prepared and leaves every list empty.
  if (c == nullptr) {
    d.prepared = 1;
    return 0;
  }
  c->prepareMode = d.quickMode != 0 ? 1 : 2;
  // On the facade road outside quick mode, earlier contact nodes are removed before fresh ones are
  // inserted. Contours with flagged segments get none.
  if (flag == 0 && d.quickMode == 0) {
    if (d.hasFlaggedSegments == 0 && c->HasFlaggedSegments()) d.hasFlaggedSegments = 1;
    d.synchronizer.StoreOuterContour(c->inputNodes, c->segments);
    RemoveInsertedContactNodes(c);
    if (!c->HasFlaggedSegments()) d.InsertContactNodes(c);
  }
  d.FillContourPoints(d.outerPoints, c, nullptr);

  // The node-list builders read nodes through the bridge, so it must be current before
  // BuildOuterNodeList runs.
  StaticInterface bridge(nullptr, nullptr, nullptr);
  bridge.Reset(c, nullptr);
  const CurrentStaticInterfaceScope current(&bridge);
  d.BuildOuterNodeList();
  d.planar = d.IsPlanarWithCoarseTolerance(c) ? 1 : 0;
  // In quick mode, a contour that is not planar skips region preparation.
  if (d.quickMode == 0 || d.planar != 0) d.PrepareRegion();
  bridge.Reset(c, nullptr);
  // innerNodes and outerUserNodes are emptied so that each road below collects them afresh.
  d.innerNodes.clear();
  d.outerUserNodes.clear();

  if (flag != 0) {
    d.ChooseMethodAutomatically();
    if (d.options.method == QUARN_METHOD_COONS) {
      std::array<std::int32_t, 4>& k = d.cornerNodes;
      const double q = FindConvexCorners(&d, c, 4, d.outerNodeLoop, &k[0], &k[1], &k[2], &k[3], true, nullptr);
      // The corners are discarded only when all three conditions hold. For example, with q = 0.85,
      // a fourth corner found and a loop that fails the midpoint test, all four corners become 0.
      if (q < 0.9 && k[3] != 0 && !IsLoopConvexByMidpoints(d.outerNodeLoop)) k.fill(0);
    }
  } else if (d.quickMode != 0) {
    // This is captured before the user lines are applied, which may change the blocked lists.
    const bool hadBlocked = !d.blockedNodeLists.empty();
    if (!d.userPoints.empty()) AddUserPoints(d);
    if (!d.userSegments3D.empty() || hadBlocked) ApplyUserLinesAndElements(d);
    // In quick mode the 0 terminator is added only when there are inner nodes; the full road
    // always adds it.
    if (!d.innerNodes.empty()) d.innerNodes.push_back(0);
    d.ChooseMethodForQuickMode();
  } else {
    d.AssignSegmentDivisions(c);
    if (d.planar != 0 && (d.options.flags & QUARN_FLAG_NODE_PREPASS) != 0) d.contourUserPointsFlag = 1;
    AddStructurePoints(d);
    ApplyUserLinesAndElements(d);
    d.innerNodes.push_back(0);
    d.CollectUserLinePoints();
    d.ChooseMethodAutomatically();
  }
  d.prepared = 1;
  return 0;
}

std::int32_t MeshPrep::GetHoleCount() {
  // The lazy Prepare runs in quick mode and then restores the flag. Since prepared stays set
  // afterwards, the counts reflect a quick-mode preparation.
  if (impl->prepared == 0) {
    const std::int32_t quick = impl->quickMode;
    impl->quickMode = 1;
    Prepare(0);
    impl->quickMode = quick;
  }
  return static_cast<std::int32_t>(impl->holePoints.size());
}

std::int32_t MeshPrep::GetRegionCount() {
  if (impl->prepared == 0) {
    const std::int32_t quick = impl->quickMode;
    impl->quickMode = 1;
    Prepare(0);
    impl->quickMode = quick;
  }
  return static_cast<std::int32_t>(impl->regionPoints.size());
}

void MeshPrep::GetHolePoints(std::int32_t a, std::vector<Point3D>* out) {
  // An out-of-range index or a null out does nothing; points are appended, not replaced.
  if (out == nullptr || a < 0 || static_cast<std::size_t>(a) >= impl->holePoints.size()) return;
  const auto& list = impl->holePoints[static_cast<std::size_t>(a)];
  out->insert(out->end(), list.begin(), list.end());
}

void MeshPrep::GetRegionPoints(std::int32_t a, std::vector<Point3D>* out) {
  if (out == nullptr || a < 0 || static_cast<std::size_t>(a) >= impl->regionPoints.size()) return;
  const auto& list = impl->regionPoints[static_cast<std::size_t>(a)];
  out->insert(out->end(), list.begin(), list.end());
}
