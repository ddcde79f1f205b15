// Entry of the Delaunay mesher for the mesh pipeline.
//
// The pipeline fills `nodes` and `loops` (outer contour first, then holes with
// SetHoleFlag(1); free node sets with SetNodeSetFlag(1); each user segment as
// a two-node loop with SetSegmentFlag(1)), sets the element size and factors,
// and calls GenerateQualityMesh (or TriangulateNodes in quick mode). On
// MH_MeshResult::Done it reads `elements` (node indices into `nodes`) and gives every node whose
// `number` is 0 a structure number.
//
// A quality mesh is square quadrilaterals of the element size on a lattice
// over the interior, away from the boundary, and quality Delaunay triangles in
// the band between them and the boundary; the two meet edge to edge. When an
// attempt is not good enough it is repeated with settings derived from the
// failure, up to kMaxAttempts attempts.
//
// A run meshes in a frame of its own: about the centre of the nodes' box
// when the box lies farther from the origin than its extent, and scaled by a
// power of two when the extent lies outside [1, 1e4] (to about 100, where the
// driver's and the mesher's constants hold). Both steps are exact for the
// input nodes, so the region meshed is the one given. In a frame about a
// centre, the points the run computes (lattice nodes, refinement points) are
// rounded to the spacing of the doubles at the caller's coordinates, so that
// they map back exactly. The run maps every node (and the hole points) back
// before it returns; input nodes it did not move get their coordinates as
// given.
//
// One driver serves one run and is used by one thread at a time. A run's
// state is its own (the driver, its copy of the process settings, its
// meshers with their random indices and counters), so drivers in different
// threads do not interfere; the pipeline serialises whole meshing runs all
// the same.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "mesh/delaunay/MH_Abort.h"
#include "mesh/delaunay/MH_DriverRecords.h"
#include "mesh/delaunay/MH_Loop.h"

class MH_Driver;
class MH_Grid;

// Result of the two entries (the codes the pipeline is answered with).
enum class MH_MeshResult : int16_t {
  Done = 0,
  // No adaptor, element size below 1e-7, a coordinate that is not finite or
  // beyond MH_RegularMesh::kMaxCoordinate, a loop index that names no node,
  // contours that cross (ContoursCross), or a background grid beyond
  // kMaxGridCells; for a quality mesh also no
  // outer contour that encloses an area, or a hole whose inside point lies
  // outside every outer contour.
  BadInput = 1,
  // The boundary band could not be meshed: every attempt caught a border node
  // on a split segment, the last attempt could not be fed, or the elements
  // do not cover the region (none at all, or,
  // unless a contour visits a node twice, their areas do not add up to the
  // area of the contours as given within a relative 1e-7 plus twice the
  // contours' length times the most that rounding and straightening move a
  // boundary node, both measured in the run's frame), or an element is no
  // longer counter-clockwise (a quadrilateral: convex) once its nodes are
  // mapped back from the frame (coordinates too coarse for the elements).
  BandFailed = 2,
  // A hole contour has no point inside it to carve from.
  HoleNotFound = 3,
  // The mesh covers the region but some band triangles fail the quality
  // bounds (see GenerateQualityMesh): the point budget ran out, or the
  // attempts could not split what stood in the way.
  SmallAngles = 4,
  // The mesher aborted (LastAbort says why and where), storage ran out (also
  // when an array or the background grid could not grow: StorageExhausted),
  // or another exception was caught.
  Aborted = 100,
};

// Why the last entry did not answer Done or SmallAngles: the check that
// stopped it. The codes of MH_MeshResult group these.
enum class MH_Failure : int16_t {
  None = 0,
  NoAdaptor,             // BadInput
  SizeTooSmall,          // BadInput: element size below 1e-7 or not finite
  InputNotValid,         // BadInput: a coordinate not finite or too large, or a loop index naming no node
  NoOuterContour,        // BadInput: no outer contour enclosing an area
  ContoursCross,         // BadInput: two contour edges cross
  GridTooLarge,          // BadInput: the background grid would exceed kMaxGridCells
  HoleOutside,           // BadInput: a hole's inside point lies outside every outer contour
  HoleWithoutInside,     // HoleNotFound
  NotFed,                // BandFailed: an attempt's nodes or segments could not be fed
  BorderCaught,          // BandFailed: every attempt caught a border node on a split segment
  NoElements,            // BandFailed
  NotCovered,            // BandFailed: the elements' areas do not add up to the region's
  ElementFolded,         // BandFailed: an element folds once mapped back from the frame
  Aborted,               // Aborted (LastAbort says why and where)
};

// Text of a failure ("two contour edges cross", ...).
const char* MH_FailureText(MH_Failure failure);

// The last failure with the data that show it: the driver nodes concerned
// (indices into the driver's `nodes`, -1 for none: for ContoursCross the
// edges nodes[0]-nodes[1] and nodes[2]-nodes[3], for InputNotValid the node
// or a node of the loop, for the hole failures a node of the hole, for
// BorderCaught a caught node, for ElementFolded the element's first node),
// and for NotCovered the elements' area and the region's (input units).
struct MH_FailureReport {
  MH_Failure failure = MH_Failure::None;
  int32_t nodes[4] = {-1, -1, -1, -1};
  double elementArea = 0.0;
  double regionArea = 0.0;
};

class MH_RegularMesh {
 public:
  // Most attempts of one quality meshing.
  static constexpr int kMaxAttempts = 8;
  // Largest background grid accepted, in cells.
  static constexpr uint64_t kMaxGridCells = uint64_t(1) << 25;
  // Largest coordinate magnitude accepted: beyond it the mesher's exact
  // in-circle test would overflow and no triangulation is formed.
  static constexpr double kMaxCoordinate = 1e75;
  // Most pairs of contour edges searched for a crossing.
  static constexpr uint64_t kMaxCrossingTests = uint64_t(1) << 26;

  MH_RegularMesh();
  // Takes the given adaptor (null: every entry answers 1, setters do nothing).
  explicit MH_RegularMesh(std::unique_ptr<MH_Driver> adaptor);
  ~MH_RegularMesh();
  MH_RegularMesh(const MH_RegularMesh&) = delete;
  MH_RegularMesh& operator=(const MH_RegularMesh&) = delete;

  // Setters do nothing without an adaptor.
  void SetElementSize(double size);
  void SetAreaFactor(double factor);   // taken only when factor > 0.1
  void SetFlags(int16_t flags);        // bit 1: conservative mode and free-node snapping
  void SetBoundaryLayers(int16_t layers);  // taken only when layers >= 0

  // Quality mesh: lattice quadrilaterals inside, refined triangles in the
  // band. 0 (done) promises a mesh of the region as given: the elements'
  // areas add up to the region's (within the tolerance of MH_MeshResult::BandFailed), and,
  // unless flags bit 1 asks for conservative mode (no refinement), every
  // band triangle has its smallest angle at least 25 degrees and its area at
  // most areaFactor size^2, except the triangles the refinement leaves by
  // design (MH_Mesher::IsBadTriangle): those of area at most 1e-7 of the
  // bound, and those whose shortest edge joins two points splitting two
  // segments that meet at a small input angle. Otherwise the codes above
  // (MH_MeshResult::SmallAngles when the mesh is complete but fails those bounds).
  MH_MeshResult GenerateQualityMesh();
  // Constrained triangulation of the input nodes with holes carved; no
  // lattice and no refinement. 0 done (elements may be empty when fewer than
  // three nodes could be fed, unless there is an outer contour), 1 no
  // adaptor, a coordinate not finite, a loop index naming no node or
  // contours that cross, 2 with an outer contour enclosing an area no
  // element or elements that do not cover the region as given, or that fold
  // when mapped back (as for MH_MeshResult::BandFailed), 3 a hole without
  // inside point, 100 aborted (storage included).
  MH_MeshResult TriangulateNodes();

  MH_Driver* Adaptor() const { return adaptor_.get(); }
  // Why and where the last entry ended with MH_MeshResult::Aborted (the point
  // in the input's coordinates); null when it did not.
  const MH_Abort* LastAbort() const { return lastAbort_ ? &*lastAbort_ : nullptr; }
  // Why the last entry failed (MH_Failure::None when it answered Done or
  // SmallAngles).
  const MH_FailureReport& LastFailure() const { return failure_; }

  MH_NodeArray nodes;        // input nodes, lattice nodes, refinement points
  MH_NodeArray holes;        // hole points of the current attempt
  MH_ElementArray elements;  // result: quadrilaterals, then triangles
  MH_SegmentArray segments;  // constraint segments of the current attempt
  std::vector<MH_Loop> loops;

 private:
  // The bodies of the two entries, on a valid input in the run's frame (run
  // inside InFrame and Guarded, which turns an abort or exhausted storage
  // into MH_MeshResult::Aborted). RunQualityMesh: the region measured as given; the background grid (refused beyond
  // kMaxGridCells); free nodes snapped to lattice points in conservative
  // mode; each loop straightened and marked on its own scratch grid, holes
  // given an inside point; then up to kMaxAttempts attempts (lattice region,
  // a new mesher, feed, carve, refine, extract), repeated after a caught
  // border node or, once with contour segments splittable, after small
  // angles; finally the coverage check and the verdict. RunTriangulation:
  // the loops prepared, one mesher without refinement, feed, carve,
  // extract, and the coverage check when there is an outer contour.
  MH_MeshResult RunQualityMesh();
  MH_MeshResult RunTriangulation();
  // Every coordinate finite and within kMaxCoordinate, every loop index
  // naming a node; otherwise the offending node (a node of the loop) into
  // *node when given.
  bool InputIsValid(int32_t* node = nullptr) const;
  // Some loop is an outer contour (neither hole, polyline nor node set) of at
  // least three nodes whose area is not negligible against its extent.
  bool HasOuterContour() const;
  // Two edges of the closed contours (outer contours and holes) cross: meet
  // at one point inside both, by exact orientation tests on the nodes as
  // given. Edges that share a node, touch or overlap along a line do not
  // cross. The pairs are found by a sweep in x; a search past
  // kMaxCrossingTests pairs gives up and answers false. The two edges' nodes
  // into pair[0..3] when given.
  bool ContoursCross(int32_t* pair = nullptr) const;
  // Every hole's inside point lies inside some outer contour; otherwise a
  // node of the first hole whose point does not into *node when given.
  bool HolesLieInsideContours(int32_t* node = nullptr);
  // The region as given, for the coverage check: its area and perimeter
  // about the corner of the nodes' box, whether that area is unknown (a
  // contour that visits a node again with a circuit the probes find no room
  // in: not checked), and the most a boundary node may move.
  struct Coverage {
    double ox = 0, oy = 0, area = 0, perimeter = 0, move = 0;
    bool unknown = false;
  };
  Coverage MeasureRegion();
  // The elements' areas add up to the region's (always true when its area
  // is unknown); otherwise the failure NotCovered is recorded with the two
  // areas.
  bool Covers(const Coverage& region);
  // Area enclosed by the outer contours less the holes' areas (and the
  // length of their edges), and the sum of the element areas, both summed
  // about (ox, oy) so that coordinates far from the origin cancel alike. A
  // contour that visits a node again counts what parity puts inside it
  // (MH_Loop::ParityTwiceArea); *known turns false when that is unknown.
  double RegionArea(double ox, double oy, double& perimeter, bool* known = nullptr);
  double ElementArea(double ox, double oy) const;
  // Straighten every loop and find its hole points; false when a hole has no
  // inside point (a node of it into *node when given).
  bool PrepareLoops(double quantum, int32_t* node = nullptr);
  // Records the failure with its nodes and answers result.
  MH_MeshResult Fail(MH_MeshResult result, MH_Failure failure, int32_t a = -1, int32_t b = -1, int32_t c = -1,
                     int32_t d = -1);
  void CollectSegmentsAndHoles();
  // The points the input may need for the splits and crossings of its
  // segments: 16 per node and per segment of the loops.
  uint32_t InputShare() const;
  // Ends the run with the abort StorageExhausted at `where` when a record
  // array or the grid lost a write for want of storage.
  void CheckStorage(const MH_Grid* grid, const char* where) const;

  // Runs an entry, turning an abort or any other exception into MH_MeshResult::Aborted.
  template <class Run>
  MH_MeshResult Guarded(const char* entry, Run run);

  // The run's frame (see the top of this file): coordinates in the frame
  // are (x - cx) scale, (y - cy) scale; grain (in the frame) is the spacing
  // of the doubles at the largest coordinate of the nodes' box when the
  // frame has a centre, else 0 (dividing by a power of two is exact).
  struct Frame {
    double cx = 0.0, cy = 0.0, scale = 1.0, grain = 0.0;
    bool IsIdentity() const { return cx == 0.0 && cy == 0.0 && scale == 1.0; }
  };
  Frame ChooseFrame() const;
  // Runs body (the meshing of a valid input) in the frame: maps the nodes,
  // the hole points and the element size into it, and back when body ends
  // or throws. A mesh body answered (Done or SmallAngles) whose elements
  // fold once mapped back is answered BandFailed.
  template <class Body>
  MH_MeshResult InFrame(Body body);
  // Every element counter-clockwise, a quadrilateral convex (each corner a
  // strict left turn); otherwise the folded element's first node into *node
  // when given.
  bool ElementsAreUnfolded(int32_t* node = nullptr) const;

  Frame frame_;  // the running entry's frame
  std::unique_ptr<MH_Driver> adaptor_;  // owned; null only when its creation failed
  std::optional<MH_Abort> lastAbort_;
  MH_FailureReport failure_;
};
