/*
 * Implements the preparation step's two objects. The MeshPrep constructor fixes the run's
 * tolerance, creates d4MeshPrep, copies the options and size record into it, resolves their random
 * marks and lets the provider prepare the input nodes. d4MeshPrep serves the preparation extras:
 * node services go through the static callbacks and contour queries go to the owner's contour, and
 * a null contour turns both transforms into identities.
 */
#include "mesh/MeshPrep.h"

#include <cstdlib>
#include <ctime>

#include "geometry/GeomTolerance.h"
#include "mesh/StaticCallbacks.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshPipelineState.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModObjectAccessLock.h"

// ---- d4MeshPrep -----------------------------------------------------------------

d4MeshPrep::d4MeshPrep(MeshPrep* owner) : owner(owner) { ComputeBoundingBox(); }

// A non-zero answer from StaticGetNode means the node cannot be read; out is then left untouched.
bool d4MeshPrep::GetNode(std::int32_t node, Point3D& out) {
  double x = 0.0, y = 0.0, z = 0.0;
  if (StaticGetNode(node, &x, &y, &z) != 0) return false;
  out = Point3D(x, y, z);
  return true;
}

const ModContourInfo& d4MeshPrep::ContourInfo() const { return owner->contourInfo; }

std::int32_t d4MeshPrep::AddNode(const Point3D& p, std::int16_t kind) { return StaticAddNode(p.x, p.y, p.z, kind); }

std::int32_t d4MeshPrep::FindNode(const Point3D& p) { return StaticFindNode(p.x, p.y, p.z, 1); }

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
  // Only the low 32 bits of the time seed the generator, so runs started at the same time value
  // draw the same choices.
  std::srand(static_cast<unsigned>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu));
  QUARNOPT& o = options;
  // A preference of 5 marks a random choice: rand() % 3 picks method 0, 1 or 2, and the other
  // preferences draw among 2 or 5 values.
  if (o.methodPreference == 5) o.methodPreference = static_cast<std::int16_t>(std::rand() % 3);
  if (o.typePreference == 5) o.typePreference = static_cast<std::int16_t>(std::rand() % 2);
  if (o.coonsPreference == 5) o.coonsPreference = static_cast<std::int16_t>(std::rand() % 5);
  if (o.isoVariantPreference == 5) o.isoVariantPreference = static_cast<std::int16_t>(std::rand() % 2);
  // The weights use 3 as their random mark and draw 0, 1 or 2.
  if (o.coonsWeight == 3) o.coonsWeight = static_cast<std::int16_t>(std::rand() % 3);
  if (o.isoWeight == 3) o.isoWeight = static_cast<std::int16_t>(std::rand() % 3);
  if (o.delaunayWeight == 3) o.delaunayWeight = static_cast<std::int16_t>(std::rand() % 3);
  if (owner->options != nullptr) owner->options->Copy(o);
}

void d4MeshPrep::AppendPointsOfContour(std::vector<Point3D>& out, ModContour* c, Mod* frame) {
  ::AppendPointsOfContour(out, c, frame);
}

std::int32_t d4MeshPrep::FillContourPoints(std::vector<Point3D>& out, ModContour* c, Mod* frame) {
  return ::FillContourPoints(out, c, frame);
}

void d4MeshPrep::PrepareContourPoints(ModContour* c) {
  ExtStructureInterface* s = GetCurrentStructure();
  if (c == nullptr || s == nullptr) return;
  for (ModContourNode& n : c->inputNodes) s->PrepareUserPoint(&n.position, 0);
}

void d4MeshPrep::ComputeBoundingBox() {
  boxMin = Point3D();
  boxMax = Point3D();
  const ModContour* c = owner != nullptr ? owner->contour : nullptr;
  if (c == nullptr || c->inputNodes.empty()) return;
  // Seeding both corners with the first node keeps the origin out of the box: nodes (5, 5) and (7,
  // 9) give a box from (5, 5) to (7, 9), not from (0, 0).
  boxMin = boxMax = c->inputNodes.front().position;
  for (const ModContourNode& n : c->inputNodes) {
    boxMin.SetMin(n.position);
    boxMax.SetMax(n.position);
  }
}

bool d4MeshPrep::IsPlanarWithCoarseTolerance(ModContour* c) {
  const double before = GetGeomTolerance();
  // The coarse tolerance applies only when it exceeds the current one; its default of -1 never
  // does, so the test then runs at the global tolerance.
  const bool coarse = before < coarseTolerance;
  if (coarse) SetGeomTolerance(coarseTolerance);
  if (c == nullptr) c = owner->contour;
  const bool result = IsContourPlanar(c, owner->contour);
  if (coarse) SetGeomTolerance(before);
  return result;
}

// ---- MeshPrep ---------------------------------------------------------------------

MeshPrep::MeshPrep(ModContour* contour, QUARNOPT* options, MeshSizeRecord* sizeRecord, const ModContourInfo* info,
                   ModLCS* lcsOverride)
    : contour(contour), options(options), sizeRecord(sizeRecord), structure(nullptr) {
  if (info != nullptr) contourInfo = *info;
  // The lock object lives until the constructor returns, so the registration, the tolerance change
  // and the cache resets below all run under it.
  const ModObjectAccessCriticalStarter lock(501);
  RegisterMeshedContour();

  structure = GetCurrentStructure();
  const double t0 = GetGeomTolerance();
  double tp = structure != nullptr ? structure->GetTolerance() : 1e-10;
  // impl is made only after contour is stored, because its constructor computes the box from
  // owner->contour.
  impl = std::make_unique<d4MeshPrep>(this);
  impl->lcsOverride = lcsOverride;

  // The run's tolerance: the larger of the current tolerance / 100, the
  // provider's and a millionth of the perimeter (a hundred-millionth on the
  // Delaunay road of a flat contour, which then keeps the millionth for its
  // planarity test).
  double p = ContourPerimeter(contour) * 1e-6;
  const bool fine = contour == nullptr || contour->lcs == nullptr || !contour->lcs->IsCylindrical();
  // Example: a perimeter of 200 gives p = 2e-4; on this road, with a provider tolerance of 1e-10,
  // coarseTolerance becomes 2e-4 and p drops to 2e-6, which beats both 1e-10 and a current
  // tolerance of 1e-6 / 100.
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

  // After these two lines options and sizeRecord are never null; SetFailureState dereferences
  // options.
  if (this->options == nullptr) this->options = &impl->options;
  if (this->sizeRecord == nullptr) this->sizeRecord = &impl->sizeRecord;
  impl->options.Copy(*this->options);
  impl->sizeRecord = *this->sizeRecord;
  // The draw lands in the run's copy and is written back through options, so caller-given options
  // see the drawn values.
  impl->RandomizeOptions();
  impl->quickMode = 0;
  impl->userSizes = 1;
  impl->PrepareContourPoints(contour);
}

namespace {

std::int32_t Flag(std::int32_t& flag, std::int16_t v) {
  // A negative v only queries; any other value stores 1 or 0, so v = 7 stores 1.
  if (v >= 0) flag = v != 0 ? 1 : 0;
  return flag;
}

}  // namespace

std::int32_t MeshPrep::QuickModeFlag(std::int16_t v) { return Flag(impl->quickMode, v); }
std::int32_t MeshPrep::UserSizeFlag(std::int16_t v) { return Flag(impl->userSizes, v); }
std::int32_t MeshPrep::ForceCoonsFlag(std::int16_t v) { return Flag(impl->forceCoonsOnBlockedEdges, v); }
std::int32_t MeshPrep::UserElementsFlag(std::int16_t v) { return Flag(impl->userElementsFlag, v); }

void MeshPrep::SetFailureState(std::int32_t v) {
  if (v == 1) {
    // Example: SetFailureState(1) under the Coons method stores 500; under any method other than
    // Coons or Delaunay it stores 1.
    if (options->method == QUARN_METHOD_COONS) v = 500;
    if (options->method == QUARN_METHOD_DELAUNAY) v = 1000;
  }
  impl->failureState = v;
  if (v != 0) impl->insistOnCoons = 0;
}

void MeshPrep::RegisterMeshedContour() { ::RegisterMeshedContour(contourInfo.contour); }
