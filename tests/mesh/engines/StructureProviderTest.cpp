/*
 * Tests the default structure provider and the objects that make a provider, accelerator or static
 * interface current for a while. The base ExtStructureInterface answers every query as an empty
 * structure would, and it keeps a mode that a lock confines to zero. The scope objects set the
 * current structure, accelerator or MeshPipeline callback targets on entry and put back the
 * earlier ones on exit. Because of that, nested scopes unwind in reverse order.
 */
#include "mesh/engines/ExtStructureInterface.h"

#include <gtest/gtest.h>

#include <vector>

#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/ObjAnalAcceleratorScope.h"
#include "mesh/engines/StaticInterface.h"

namespace {

// The base provider describes an empty structure: whatever number is asked
// for, there is no such node, element or contour, nothing is added or kept,
// no node asks for a refinement of its own and points map to themselves.
TEST(StructureProvider, BaseDescribesAnEmptyStructure) {
  ExtStructureInterface s;
  EXPECT_EQ(s.GetNodeCount(), 0);
  EXPECT_EQ(s.GetElementCount(), 0);
  EXPECT_EQ(s.GetContourCount(), 0);
  EXPECT_EQ(s.GetRefinementPointCount(), 0);
  // AddNode answers 0, and the next check shows that no node was kept.
  EXPECT_EQ(s.AddNode(Point3D(1, 2, 3), 1), 0);
  EXPECT_EQ(s.GetNodeCount(), 0) << "adding makes no node";
  const RefinementRecord none;
  // Negative, zero, small and far-out numbers are all tried, so no index range gets special
  // treatment.
  for (const std::int32_t k : {-1, 0, 1, 2, 1000}) {
    // The point starts non-zero, so GetNode clearing it shows up as a zero length.
    Point3D p(4, 5, 6);
    EXPECT_EQ(s.GetNode(k, &p), 1) << k;
    EXPECT_EQ(p.Length(), 0.0) << k << ": the point is cleared";
    EXPECT_EQ(s.IsNodeUsable(k), 0) << k;
    EXPECT_EQ(s.IsRefinementNode(k), 0) << k;
    const RefinementRecord r = s.GetRefinementRecord(k);
    // The record is compared field by field with a default-built one.
    EXPECT_TRUE(r.size == none.size && r.second == none.second && r.third == none.third && r.flags == none.flags)
        << k << ": the record of a node without a size of its own";
    EXPECT_EQ(s.GetElementNodes(k), nullptr) << k;
    EXPECT_EQ(s.GetElementNodeCount(k), 0) << k;
    EXPECT_EQ(s.IsElementUsable(k), 0) << k;
    EXPECT_EQ(s.IsContourUsable(k), 0) << k;
    EXPECT_EQ(s.IsOuterContour(k), 0) << k;
    EXPECT_EQ(s.SelectContour(k), 0) << k << ": no pieces";
    // The piece is asked for after SelectContour reported no pieces, and no contour comes back.
    EXPECT_EQ(s.GetContourPiece(0, nullptr), nullptr) << k;
    s.SetContourMark(k, 7);
    EXPECT_EQ(s.GetContourMark(k), 0) << k << ": a mark is not kept";
    // The vector holds one point before the calls, so a provider that appended or cleared would
    // change its size of 1.
    std::vector<Point3D> points{Point3D(9, 9, 9)};
    EXPECT_EQ(s.GetContourUserPoints(k, &points), 0) << k;
    EXPECT_EQ(s.GetLinePoints(&points, Point3D(0, 0, 0), Point3D(1, 0, 0)), 0);
    EXPECT_EQ(points.size(), 1u) << "no points given";
  }
  // The base tolerance is exactly 1e-10.
  EXPECT_EQ(s.GetTolerance(), 1e-10);
  // A large, mixed-sign point is included, so a transform that rounded or scaled would leave a
  // non-zero distance.
  for (const Point3D& in : {Point3D(1, 2, 3), Point3D(-1e9, 3e9, 0.5)}) {
    Point3D out;
    EXPECT_EQ(s.TransformPoint(&out, in, nullptr), &out);
    EXPECT_EQ(out.Distance(in), 0.0);
  }
}

// SetMode answers the mode in force after the call. A request of -1 leaves 0 and 2 is taken. While
// SetLock(1) holds, 3 leaves 2 but 0 is accepted.
TEST(StructureProvider, ModeIsLockedToZero) {
  ExtStructureInterface s;
  EXPECT_EQ(s.SetMode(-1), 0);
  EXPECT_EQ(s.SetMode(2), 2);
  EXPECT_EQ(s.SetLock(1), 1);
  EXPECT_EQ(s.SetMode(3), 2) << "while locked only mode 0 is accepted";
  EXPECT_EQ(s.SetMode(0), 0);
  EXPECT_EQ(s.SetLock(-1), 1);
}

// ExtStructureInterfacScope puts back the structure that was current before it.
// ObjAnalAcceleratorScope leaves no structure current on exit, and it clears the current
// accelerator only when that accelerator is the scope's own.
TEST(StructureProvider, ScopeRestoresTheProviderOrClearsIt) {
  ExtStructureInterface outer, inner;
  SetCurrentStructure(&outer);
  {
    ExtStructureInterfacScope scope(&inner);
    EXPECT_EQ(GetCurrentStructure(), &inner);
  }
  EXPECT_EQ(GetCurrentStructure(), &outer);
  SetCurrentStructure(nullptr);
  {
    ObjAnalAcceleratorScope scope(&inner);
    EXPECT_EQ(GetCurrentStructure(), &inner);
    // The scope's own accelerator is made current here, so the check after the block shows that
    // the scope's end clears it.
    ObjAnalAccelerator::SetCurrent(scope.Accelerator());
  }
  EXPECT_EQ(GetCurrentStructure(), nullptr);
  EXPECT_EQ(ObjAnalAccelerator::Current(), nullptr) << "never left naming a deleted accelerator";
  ObjAnalAccelerator other;
  {
    ObjAnalAcceleratorScope scope(&inner);
    // An accelerator made current from outside must outlive the scope's end.
    ObjAnalAccelerator::SetCurrent(&other);
  }
  EXPECT_EQ(ObjAnalAccelerator::Current(), &other) << "someone else's accelerator stays current";
  // This leaves no accelerator current for later tests, since the setting is shared by the whole
  // process.
  ObjAnalAccelerator::SetCurrent(nullptr);
}

// StaticInterface writes its structure, step and frame into the shared MeshPipeline state. When a
// nested one ends, the outer targets come back and the node cache is emptied. When the last one
// ends, every target is null.
TEST(StaticInterfaceState, InstallsAndRestoresTheCallbackTargets) {
  MeshPipelineState& s = MeshPipeline();
  auto* structure = reinterpret_cast<ModContour*>(0x10);  // only stored, never used here
  auto* other = reinterpret_cast<ModContour*>(0x18);
  auto* step = reinterpret_cast<MeshMesh*>(0x20);
  const Affine3D* frame = reinterpret_cast<const Affine3D*>(0x30);
  // Three entries are seeded first, so the size check after construction shows that the cache
  // survives it.
  s.nodeCache.assign(3, StaticNodeCacheEntry{true, Point3D()});
  {
    StaticInterface si(structure, step, frame);
    EXPECT_EQ(s.callbackStructure, structure);
    EXPECT_EQ(s.callbackStep, step);
    EXPECT_EQ(s.callbackFrame, frame);
    EXPECT_EQ(s.nodeCache.size(), 3u) << "construction keeps the cache";
    const CurrentStaticInterfaceScope current(&si);
    {
      // An interface inside another (a preparation built during a run, a
      // pass of the post-processing) gives the outer one its targets back.
      StaticInterface inner(nullptr, nullptr, nullptr);
      EXPECT_EQ(s.callbackStructure, nullptr);
      const CurrentStaticInterfaceScope innerCurrent(&inner);
      // Resetting the inner interface to another structure and refilling the cache stands for
      // nodes cached for a different structure, which the outer interface must not inherit.
      inner.Reset(other, nullptr);
      s.nodeCache.assign(3, StaticNodeCacheEntry{true, Point3D()});  // entries of the other structure
      EXPECT_EQ(GetCurrentStaticInterface(), &inner);
    }
    EXPECT_EQ(GetCurrentStaticInterface(), &si);
    EXPECT_EQ(s.callbackStructure, structure);
    EXPECT_EQ(s.callbackStep, step);
    EXPECT_EQ(s.callbackFrame, frame);
    EXPECT_TRUE(s.nodeCache.empty()) << "the other structure's cached nodes are not this one's";
    si.Reset(nullptr, nullptr);
    EXPECT_EQ(s.callbackStep, step) << "Reset keeps the step";
  }
  EXPECT_EQ(s.callbackStructure, nullptr);
  EXPECT_EQ(s.callbackStep, nullptr);
  EXPECT_EQ(s.callbackFrame, nullptr);
  EXPECT_EQ(GetCurrentStaticInterface(), nullptr);
  // The end of the outermost interface also leaves the preparation's global flag at 0.
  EXPECT_EQ(GetMeshPrepGlobalFlag(), 0);
}

}  // namespace
