#pragma once
// The modeller kernel's process-wide state, in one place: the access lock,
// the contour registry, the format version of the tree being loaded, the
// switches and settings that the kernel reads, the hooks that the modeller
// objects install, and the shared buffers.
//
// One instance for the process (ModellerState()), created on first use and
// destroyed at exit, when the registry deletes the contours still listed.
// Apart from the lock nothing here is synchronised: the modeller is used from
// one thread at a time (the mesh pipeline runs one meshing at a time).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Point3D.h"
#include "modeller/kernel/ModContourRegistry.h"
#include "modeller/kernel/ModItemStream.h"
#include "modeller/kernel/ModObjectAccessLock.h"

class Mod;
class RSimpleStorage;

// Creates the candidate storage of a contour's node finder in place of the
// default bit set (see ModContourNodeFinder).
class ModNodeStorageFactory {
 public:
  virtual ~ModNodeStorageFactory() = default;
  // A new, empty storage owned by the caller.
  virtual RSimpleStorage* CreateStorage() = 0;
};

// The modeller objects' explode buffer, as the kernel's offset routine feeds
// it (installed by the modeller objects; none by default).
class ModExplodeBufferHook {
 public:
  virtual ~ModExplodeBufferHook() = default;
  // Stores a copy of the list at the buffer's current position (nothing while
  // the buffer's level is 0).
  virtual void StoreCurrent(const std::vector<Point3D>& points) = 0;
};

// Settings the kernel reads and the module never changes; tests may.
struct ModellerSettings {
  // Merging AddNode: 1 node index and finder, 0 linear scan.
  std::int32_t useNodeIndex = 1;
  // Least-squares plane fit counted as failed.
  std::int32_t skipPlaneFit = 0;
  // Contours off every plane try a cylindrical system.
  std::int32_t tryCylindricalLcs = 1;
  // Corner correction limit of the boundary offset.
  double offsetMinimumSine = 0.1;
  // Node normals replaced by the direction from the global x axis.
  std::int32_t radialNodeNormals = 0;
  // Node displacement operation: sub-steps, weighting (1 edge-weighted, 0
  // nearest edge), square roots of edge distances.
  std::int32_t displacementStepCount = 10;
  std::int32_t displacementWeighting = 1;
  std::int32_t displacementRootDistances = 0;
};

struct ModellerProcessState {
  ModObjectAccessLock lock;
  ModContourRegistry contours;

  // Format version of the object tree being loaded: written by the outermost
  // object's Load, read by the nested Loads to skip fields a version lacks.
  std::int32_t formatVersion = kModCurrentFormatVersion;
  // DefEdge copies drop their text (LinearSupportCopyingBlockerScope).
  bool linearSupportCopyingBlocked = false;
  // DefObjectDataset saves and loads nothing while set.
  bool objectDatasetsSkipped = false;

  ModNodeStorageFactory* storageFactory = nullptr;  // not owned
  ModExplodeBufferHook* explodeBuffer = nullptr;    // not owned
  // Constructors of the modeller objects' kinds, indexed by kind code (see
  // RegisterModObjectKind); null where none is registered.
  std::array<std::unique_ptr<Mod> (*)(), 18> objectKindConstructors{};

  ModellerSettings settings;

  // The shared edge-midpoint buffer of M_ObjEditable::NextSelectPoint.
  Point3D midpointBuffer;
  // The answer of handle and point queries that have no point of their own
  // (ModZeroPoint).
  Point3D zeroPoint;
};

ModellerProcessState& ModellerState();

// The format version of the tree being loaded.
inline std::int32_t GetModFormatVersion() { return ModellerState().formatVersion; }
inline void SetModFormatVersion(std::int32_t v) { ModellerState().formatVersion = v; }

// Sets the format version for a scope and restores the previous one.
class ModFormatVersionScope {
 public:
  explicit ModFormatVersionScope(std::int32_t v) : previous_(GetModFormatVersion()) { SetModFormatVersion(v); }
  ~ModFormatVersionScope() { SetModFormatVersion(previous_); }
  ModFormatVersionScope(const ModFormatVersionScope&) = delete;
  ModFormatVersionScope& operator=(const ModFormatVersionScope&) = delete;

 private:
  std::int32_t previous_;
};

// The node finder's storage factory (null: the finder's default storage).
void SetStorageFactory(ModNodeStorageFactory* factory);
ModNodeStorageFactory* GetStorageFactory();

// A process-wide point reset to (0, 0, 0) at every call: the answer of handle
// and point queries that have no point of their own. Writing through it
// changes nothing that a later call sees.
Point3D* ModZeroPoint();
