#include "mesh/engines/ExtStructureInterface.h"

#include <gtest/gtest.h>

#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/ObjAnalAcceleratorScope.h"
#include "mesh/engines/StaticInterface.h"

namespace {

TEST(StructureProvider, BaseAnswersEmptyDefaults) {
  ExtStructureInterface s;
  Point3D p(4, 5, 6);
  EXPECT_EQ(s.GetNode(1, &p), 1);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(s.GetContourPiece(1, nullptr), nullptr);
  EXPECT_EQ(s.GetElementNodes(1), nullptr);
  EXPECT_EQ(s.GetTolerance(), 1e-10);
  const RefinementRecord r = s.GetRefinementRecord(3);
  EXPECT_EQ(r.size, 1.0);
  EXPECT_EQ(r.second, 1.0);
  EXPECT_EQ(r.third, 2.0);
  EXPECT_EQ(r.flags, 0);
  Point3D out;
  EXPECT_EQ(s.TransformPoint(&out, Point3D(1, 2, 3), nullptr), &out);
  EXPECT_EQ(out.z, 3.0);
}

TEST(StructureProvider, ModeIsLockedToZero) {
  ExtStructureInterface s;
  EXPECT_EQ(s.SetMode(-1), 0);
  EXPECT_EQ(s.SetMode(2), 2);
  EXPECT_EQ(s.SetLock(1), 1);
  EXPECT_EQ(s.SetMode(3), 2) << "while locked only mode 0 is accepted";
  EXPECT_EQ(s.SetMode(0), 0);
  EXPECT_EQ(s.SetLock(-1), 1);
}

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
    ObjAnalAccelerator::SetCurrent(scope.Accelerator());
  }
  EXPECT_EQ(GetCurrentStructure(), nullptr);
  EXPECT_EQ(ObjAnalAccelerator::Current(), nullptr) << "never left naming a deleted accelerator";
  ObjAnalAccelerator other;
  {
    ObjAnalAcceleratorScope scope(&inner);
    ObjAnalAccelerator::SetCurrent(&other);
  }
  EXPECT_EQ(ObjAnalAccelerator::Current(), &other) << "someone else's accelerator stays current";
  ObjAnalAccelerator::SetCurrent(nullptr);
}

TEST(StaticInterfaceState, InstallsAndRestoresTheCallbackTargets) {
  MeshPipelineState& s = MeshPipeline();
  auto* structure = reinterpret_cast<ModContour*>(0x10);  // only stored, never used here
  auto* other = reinterpret_cast<ModContour*>(0x18);
  auto* step = reinterpret_cast<MeshMesh*>(0x20);
  const Affine3D* frame = reinterpret_cast<const Affine3D*>(0x30);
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
  EXPECT_EQ(GetMeshPrepGlobalFlag(), 0);
}

}  // namespace
