// The process-wide state of the mesh pipeline, held in one object.
//
// A meshing reads and writes state that outlives a single run: the meshing
// log, the registry of meshed contours, the contour user-point records, the
// switches that select alternative roads of the preparation and the element
// cutter, the current structure provider and static interface, and the
// callback bridge's structure, step, frame, node cache and normaliser. The pipeline (mesh/), the preparation extras (mesh/prep)
// and the engines all reach it through MeshPipeline(), so nothing of it is a
// loose global. One meshing runs at a time in the process (the run lock of
// the mesh object serialises them); nothing here is guarded by itself.
//
// Switch defaults are the values that hold on every road of the module:
// nothing in the module writes the switches but the element-cut switch,
// which every meshing sets to 0.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "geometry/Point3D.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshOptions.h"
#include "mesh/engines/StaticInterfaceNodeNormalizer.h"

class ExtStructureInterface;
class MeshMesh;
class ModContour;
class StaticInterface;
struct Affine3D;

// A cached node position of the callback structure (its own coordinates).
struct StaticNodeCacheEntry {
  bool valid = false;
  Point3D point;
};

// The user points of one contour piece, named by its ModContourInfo triple.
struct ContourUserPointRecord {
  ModContourInfo info;
  std::vector<Point3D> points;
};

// Seconds spent in the stages of the last meshing request (GenerateMesh of
// the mesh object); every field is set to 0 when a request starts. Read by
// the benchmarks; nothing in the pipeline reads it.
struct MeshStageTimes {
  double request = 0.0;        // the model into the facade: numbering, rings, arcs, segments
  double prepare = 0.0;        // the preparation step
  double boundary = 0.0;       // the meshing step's boundary lists and settings
  double feed = 0.0;           // the Delaunay driver's nodes and loops
  double driver = 0.0;         // the driver's own meshing
  double emit = 0.0;           // the driver's elements into the structure
  double consolidation = 0.0;  // triangle pairs into quadrilaterals
  double post = 0.0;           // the post-processing step
  double readBack = 0.0;       // elements and nodes out of the facade, segments matched to nodes
  double attributes = 0.0;     // checks, edge node lists, contour lists, supports and loads
};

class MeshPipelineState {
 public:
  MeshPipelineState() = default;
  MeshPipelineState(const MeshPipelineState&) = delete;
  MeshPipelineState& operator=(const MeshPipelineState&) = delete;

  // ---- Meshing log ------------------------------------------------------------
  MESH_Log log;

  // ---- Meshed-contour registry --------------------------------------------------
  // Live MeshGenerationScope objects. While one is open, every preparation
  // records its contour id in meshedContourIds; without one nothing is
  // recorded and the registry stays empty (the state on every road of the
  // module).
  std::int32_t scopeCount = 0;
  std::vector<std::int32_t> meshedContourIds;  // each id once, in the order recorded

  // Contour user-point records. The preparation adds the points of every
  // record whose triple differs from its own contour's, and treats a piece
  // with a record as shared. Nothing in the module adds records.
  std::vector<ContourUserPointRecord> contourUserPoints;

  // ---- Switches ---------------------------------------------------------------
  // 0: the region preparation unites overlapping holes.
  std::int32_t contourUnionSwitch = 1;
  // Mode of the element cutter (mesh/prep/ElementSplitter.h): 0 cuts
  // generated elements along the user lines by the triangle and
  // quadrilateral cases, any other value fans triangles from the crossing
  // points and leaves quadrilaterals whole. Every meshing of the mesher
  // facade sets it to 0, so interior model edges become element edges.
  std::int32_t elementCutSwitch = 1;
  // Not 0: hole lists are expanded into real nodes during preparation.
  std::int16_t holeExpansionSwitch = 0;
  // 1: a user line for which the structure supplies intermediate points is
  // not divided.
  std::int32_t linePointsSwitch = 1;
  // Not 0: the options' size is ignored by the division counts and the
  // meshing step unless skip synchronisation is set; defaultDivisionSize
  // (model length) is used when no size is given.
  std::int32_t divisionUsesDefaultSize = 0;
  double defaultDivisionSize = 1.0;
  // Not 0: the automatic method choice shows its corner qualities, corner
  // nodes and scores through the platform's message sink. 0 at load; nothing
  // in the module sets it.
  std::int32_t methodStatisticsDisplay = 0;

  // ---- Current provider and static interface ------------------------------------
  // Set by the facade before a run and by each step; never cleared after a
  // run. Not owned.
  ExtStructureInterface* currentStructure = nullptr;
  StaticInterface* currentStaticInterface = nullptr;

  // ---- Callback bridge ------------------------------------------------------------
  // The structure every Static* callback reads and writes, the running
  // meshing step (decides whether new elements are cut at lines) and the
  // optional frame node coordinates pass through. Set by StaticInterface;
  // not owned.
  ModContour* callbackStructure = nullptr;
  MeshMesh* callbackStep = nullptr;
  const Affine3D* callbackFrame = nullptr;
  // Positions already read from the callback structure, by node number.
  std::vector<StaticNodeCacheEntry> nodeCache;
  std::int32_t nodeCacheEnabled = 1;
  // Pieces of the element being added, filled by the element cutter.
  std::vector<std::vector<std::int32_t>> elementPieces;
  // With the preparation's quick mode set it would bypass element cutting;
  // nothing sets it.
  std::uint8_t meshPrepGlobalFlag = 0;
  StaticInterfaceNodeNormalizer normalizer;
  // Nodes of the callback structure the engines took out of the mesh (no
  // element references them); the meshing's read-back leaves them out.
  // Emptied when a meshing starts.
  std::set<std::int32_t> removedNodes;

  // ---- Boundary checks and the mesh dump -------------------------------------------
  // While set, the meshing step checks its boundary lists for coincident nodes.
  std::int32_t boundaryCheckSwitch = 1;
  // Distance below which two boundary nodes are reported; fixed by the first
  // check of the process at 100 x the geometric tolerance of that moment.
  double checkThreshold = -1.0;
  // Directory of the optional mesh dump; empty (the default): no dump. Each
  // dump is a new file with a unique name in it.
  std::string dumpDirectory;
  std::int32_t dumpSwitch = 1;

  // ---- Positions in the log ---------------------------------------------------------
  // The caller's frame of the structure's coordinates: a structure position
  // p is the caller's p / reportScale + reportOrigin, a length l is
  // l / reportScale. The mesh object sets them for a meshing request (its
  // frame about the model's box, MeshReportScope); messages of the log give
  // positions and lengths in the caller's coordinates through
  // ReportedPoint and ReportedLength.
  double reportOriginX = 0.0;
  double reportOriginY = 0.0;
  double reportScale = 1.0;
  Point3D ReportedPoint(const Point3D& p) const {
    return Point3D(p.x / reportScale + reportOriginX, p.y / reportScale + reportOriginY, p.z / reportScale);
  }
  double ReportedLength(double length) const { return length / reportScale; }

  // ---- Timing --------------------------------------------------------------------
  MeshStageTimes stageTimes;
};

// Sets the log's report frame for its lifetime and puts the identity back
// at its end.
class MeshReportScope {
 public:
  MeshReportScope(double originX, double originY, double scale);
  ~MeshReportScope();
  MeshReportScope(const MeshReportScope&) = delete;
  MeshReportScope& operator=(const MeshReportScope&) = delete;
};

// The one pipeline state of the process, constructed on first use.
MeshPipelineState& MeshPipeline();

// The process meshing log (never null).
MESH_Log* GetMeshLog();

// Opens a span in which every preparation records its contour id. The first
// scope opened empties the registry; closing the last one empties it again.
// Scopes nest; nothing in the module opens one.
class MeshGenerationScope {
 public:
  MeshGenerationScope();
  virtual ~MeshGenerationScope();
  MeshGenerationScope(const MeshGenerationScope&) = delete;
  MeshGenerationScope& operator=(const MeshGenerationScope&) = delete;
};

// Records a contour id: only when id > 0, a scope is open and the id is not
// recorded yet.
void RegisterMeshedContour(std::int32_t id);
// True when the id has been recorded (the region preparation's test).
bool IsContourMeshed(std::int32_t id);

// The contour user-point records (never null).
std::vector<ContourUserPointRecord>* GetContourUserPointRecords();

// Setters of the switches: each stores its value and returns it.
std::int32_t SetContourUnionSwitch(std::int32_t v);
std::int32_t SetElementCutSwitch(std::int32_t v);
std::int32_t SetDivisionUsesDefaultSize(std::int32_t v);
double SetDefaultDivisionSize(double v);
