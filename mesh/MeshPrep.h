// The preparation step's front object (MeshPrep) and its implementation
// object (d4MeshPrep): everything a meshing run carries from one step to the
// next.
//
// MeshPrep holds the inputs of the run: the contour to be meshed, the
// caller's options and size record, the current structure provider and the
// contour's ModContourInfo. d4MeshPrep holds what the preparation produces
// and the later steps read and write: the run's own copy of the options, the
// boundary node lists, the user items, corner nodes, flags and the failure
// state. It is the preparation context of the preparation extras
// (MeshPrepContext, mesh/prep/MeshPrepContext.h): their node services go
// through the callback bridge, their contour services through the meshed
// contour.
//
// Node lists are int32 lists of 1-based node numbers of the callback
// structure; a node may be followed by a division marker (-2, n) and a 0 ends
// a loop. One run at a time (the run lock).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/UserEleData.h"
#include "mesh/engines/MeshOptions.h"
#include "mesh/engines/StaticInterface.h"
#include "mesh/prep/MeshPrepContext.h"
#include "modeller/kernel/ModDataset.h"

class ExtStructureInterface;
class Mod;
class MeshPrep;
class ModContour;
class ModLCS;

class d4MeshPrep : public MeshPrepContext {
 public:
  // Default options and size record; the box of the owner's contour.
  explicit d4MeshPrep(MeshPrep* owner);
  ~d4MeshPrep() override = default;

  // ---- MeshPrepContext ------------------------------------------------------
  const QUARNOPT& Options() const override { return options; }
  const ModContourInfo& ContourInfo() const override;
  bool GetNode(std::int32_t node, Point3D& out) override;
  std::int32_t AddNode(const Point3D& p, std::int16_t kind = 1) override;
  std::int32_t FindNode(const Point3D& p) override;
  // Global coordinates of the meshed contour to its local (plane) ones, and back.
  Point3D ContourToPlane(const Point3D& p) override;
  Point3D PlaneToContour(const Point3D& p) override;
  bool IsPointOnContour(const Point3D& p) override;
  ModContour* Contour() override;
  // The provider current at the owner's construction.
  ExtStructureInterface* Structure() override;

  // Seeds the C generator with the time and replaces each random mark of the
  // run's options by a draw (QUARNOPT), then copies the options back to the
  // owner's.
  void RandomizeOptions();
  // AppendPointsOfContour and FillContourPoints (ContourMeasures.h).
  void AppendPointsOfContour(std::vector<Point3D>& out, ModContour* c, Mod* frame);
  std::int32_t FillContourPoints(std::vector<Point3D>& out, ModContour* c, Mod* frame);
  // Calls the current provider's PrepareUserPoint for every input node of c.
  void PrepareContourPoints(ModContour* c);
  // boxMin, boxMax: the box of the owner's contour's input nodes ((0, 0, 0)
  // without input nodes).
  void ComputeBoundingBox();
  // Whether contour c (null: the meshed contour) is planar in the meshed
  // contour's frame, tested with coarseTolerance when that is larger than
  // the global tolerance (restored afterwards).
  bool IsPlanarWithCoarseTolerance(ModContour* c);
  // insistOnCoons (no caller in the module).
  std::int32_t InsistOnCoons() const { return insistOnCoons; }

  // ---- Fields (their roles are those of the steps that use them) -------------
  // The node lists of the region (outerNodeLoop, innerNodes, outerUserNodes,
  // holeNodeLists, holeUserNodes, blockedNodeLists), the user points and
  // lines (userPoints, userSegments3D, emiUserSegments, the line lists),
  // planar, quickMode, contourUserPointsFlag, insistOnCoons and the
  // synchronizer are MeshPrepContext's.
  std::int32_t failureState = 0;      // failure counter of the run's attempts
  std::int32_t rollbackRequested = 0; // set when the Delaunay road ends with code 1024
  std::int32_t delaunayRetryFlag = 0; // switch between the two Delaunay roads
  std::uint8_t conservativeDelaunay = 0;
  std::vector<std::int32_t> boundaryNodes;  // outer loop, then each region's list with its 0
  std::vector<Point3D> outerPoints;         // input nodes of the contour in its own frame
  MeshPrep* owner;                          // not owned
  QUARNOPT options;                         // the run's options
  MeshSizeRecord sizeRecord;                // the run's size record
  StaticInterface staticInterface{nullptr, nullptr, nullptr};  // built empty; not used here
  std::vector<std::vector<Point3D>> holePoints;          // per hole list, its nodes' points
  std::vector<std::vector<Point3D>> regionPoints;        // every hole list, then every blocked list
  std::vector<std::vector<DefNodeDataset>> holeNodeData; // per hole list, one record per item
  std::vector<std::int32_t> freeUserNodes;   // become one-node elements after meshing
  std::int32_t userSizes = 1;                // UserSizeFlag
  std::vector<Point3D> returnPoints;         // added back to the provider after a mesh
  Point3D boxMin;
  Point3D boxMax;
  std::int32_t forceCoonsOnBlockedEdges = 1;  // ForceCoonsFlag
  std::int32_t userElementsFlag = 1;          // UserElementsFlag
  std::vector<std::vector<std::int32_t>> forcedSideLists;
  std::array<std::int32_t, 4> cornerNodes{0, 0, 0, 0};
  double coarseTolerance = -1.0;
  std::int32_t CoonsPreferenceSwitch = 0;
  std::int32_t prepared = 0;
  ModLCS* lcsOverride = nullptr;  // not owned
  std::uint8_t hasFlaggedSegments = 0;
};

class MeshPrep {
 public:
  // Under the modeller lock (reason 501): stores the inputs, records the
  // contour id as meshed, fixes the run's geometric tolerance (the largest
  // of the current tolerance / 100, the provider's tolerance and the
  // contour's perimeter x 1e-6, x 1e-8 when the options ask for the Delaunay
  // road and the contour is not cylindrical; SetGeomTolerance rounds it to a
  // power of ten) and rebuilds the contour's merge caches with it, copies
  // the options and size record into the implementation object (null
  // pointers then name those copies), resolves the random option marks and
  // lets the provider prepare the contour's input nodes. Any pointer may be
  // null but the contour.
  MeshPrep(ModContour* contour, QUARNOPT* options, MeshSizeRecord* sizeRecord, const ModContourInfo* info,
           ModLCS* lcsOverride);
  virtual ~MeshPrep() = default;
  MeshPrep(const MeshPrep&) = delete;
  MeshPrep& operator=(const MeshPrep&) = delete;

  // v >= 0 sets the flag to (v != 0); answers the flag.
  std::int32_t QuickModeFlag(std::int16_t v);
  std::int32_t UserSizeFlag(std::int16_t v);
  std::int32_t ForceCoonsFlag(std::int16_t v);
  std::int32_t UserElementsFlag(std::int16_t v);
  std::int32_t GetFailureState() const { return impl->failureState; }
  // v = 1 becomes 500 for the Coons method and 1000 for Delaunay. Stores v;
  // a non-zero v clears insistOnCoons.
  void SetFailureState(std::int32_t v);
  std::int32_t GetDelaunayRetryFlag() const { return impl->delaunayRetryFlag; }
  std::int32_t SetDelaunayRetryFlag(std::int32_t v) { return impl->delaunayRetryFlag = v; }
  std::uint8_t ConservativeDelaunay() const { return impl->conservativeDelaunay; }
  void SetConservativeDelaunay(std::uint8_t v) { impl->conservativeDelaunay = v; }
  // Records the contour id of contourInfo in the meshed-contour registry.
  void RegisterMeshedContour();

  ModContour* contour;                // not owned
  QUARNOPT* options;                  // the caller's, or impl's copy; not owned
  MeshSizeRecord* sizeRecord;         // likewise
  ExtStructureInterface* structure;   // the current provider at construction; not owned
  ModContourInfo contourInfo;         // (-1, -1, -1) unless given
  std::unique_ptr<d4MeshPrep> impl;   // owned
};
