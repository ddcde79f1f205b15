#pragma once
// MeshPrepContext: what the preparation extras (user points and lines, the
// element cutter, the segment synchroniser) read and write of one meshing
// run's preparation.
//
// The pipeline's preparation object derives from this class: it holds the
// node and line lists below for the run (they are its members), owns the
// segment synchroniser through it, and answers the services through the run's
// callback bridge (nodes of the structure being meshed), the contour being
// meshed (its transformation between contour coordinates and the plane
// coordinates of the meshing), the structure provider and the pipeline's
// node-loop helpers. Beside it the extras use only the pipeline's process state
// (MeshPipeline(): the mesh log, the switches, the node normaliser), so they
// can be driven by a small stand-in in tests.
//
// Node numbers are the structure's 1-based numbers; 0 names no node. "Plane
// coordinates" are those of the meshing (x, y in the contour's plane, z the
// distance from it); the callback bridge reads and writes nodes in them.
// "Normalised" coordinates are plane x, y mapped by the pipeline's node
// normaliser (MeshPipeline().normalizer), as the engines see them.
//
// Node loops are lists of node numbers ending with 0 (the return to the first
// node); a node may be followed by a division marker pair (-2, n): n nodes
// are still to be made on the piece that begins at it.

#include <cstdint>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "geometry/Point3D.h"
#include "geometry/UserEleData.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshOptions.h"
#include "mesh/prep/MeshSegmentsSynchronizer.h"
#include "modeller/kernel/ModDataset.h"

// One element or piece as its node numbers, in element order (3, 4, 6 or 8
// nodes; quadratic elements list a mid-side node after each corner).
using NodePiece = std::vector<std::int32_t>;
// The pieces an element is cut into.
using NodePieceList = std::vector<NodePiece>;

// Appends node to a node list unless the list holds it already; true when
// appended.
inline bool AppendNodeOnce(std::vector<std::int32_t>& list, std::int32_t node) {
  for (const std::int32_t n : list)
    if (n == node) return false;
  list.push_back(node);
  return true;
}

class ModContour;

// Node-list helpers of the pipeline that the synchroniser and the user lines
// call; the pipeline's preparation offers them (MeshPrepContext::
// NodeListHelpers).
class PrepNodeListHelpers {
 public:
  virtual ~PrepNodeListHelpers() = default;
  // Inserts each extra node that lies strictly inside a piece of the loop
  // into that piece, sharing the piece's division count between the parts
  // (info, when given, is the loop's node-info list and is kept parallel).
  // Answers 1; nothing is inserted when the options' skipSync is set.
  virtual std::int32_t InsertSynchronizedNodes(std::vector<std::int32_t>& loop,
                                               const std::vector<std::int32_t>& extra,
                                               std::vector<DefNodeDataset>* info) = 0;
  // Reverses a node loop in place: its nodes in reverse order, each division
  // marker staying with its piece, the closing 0 at the end (a, b, -2, 3, c,
  // 0 becomes c, -2, 3, b, a, 0).
  virtual void ReverseNodeList(std::vector<std::int32_t>& loop) = 0;
  // Divides line `line` of `lines` (userLines when null) by `count` new
  // nodes at equal steps: the line ends at the first of them and new lines
  // through the others follow at the end of the list; the new nodes join
  // innerNodes when toInner is set. Answers 1, or 0 (nothing changed) when
  // an end node cannot be read.
  virtual std::int32_t DivideUserLine(std::int32_t line, std::int32_t count, std::int32_t toInner,
                                      std::vector<UserEleData>* lines) = 0;
};

class MeshPrepContext {
 public:
  MeshPrepContext() : synchronizer(this) {}
  MeshPrepContext(const MeshPrepContext&) = delete;
  MeshPrepContext& operator=(const MeshPrepContext&) = delete;
  virtual ~MeshPrepContext() = default;

  // ---- Node lists of the region ------------------------------------------------

  // The outer boundary's node loop; also the list of the outer contour's
  // fixed vertex nodes (ContourVertexNodes(0) in the base).
  std::vector<std::int32_t> outerNodeLoop;
  // One node loop per hole, in hole order.
  std::vector<std::vector<std::int32_t>> holeNodeLists;
  // Nodes the mesh keeps: on the outer boundary, inside the region, and on
  // the boundary of each hole (one list per hole, as holeNodeLists). Each
  // node appears once in a list.
  std::vector<std::int32_t> outerUserNodes;
  std::vector<std::int32_t> innerNodes;
  std::vector<std::vector<std::int32_t>> holeUserNodes;

  // ---- User points and user lines ---------------------------------------------

  // The preparation's own user points (contour coordinates).
  std::vector<Point3D> userPoints;
  // The preparation's user lines by two 3D points (contour coordinates).
  std::vector<UserEleDataN3> userSegments3D;
  // The region's user polylines (node lists; the boundary-only road).
  std::vector<std::vector<std::int32_t>> blockedNodeLists;
  // User segments for the advancing-front engine: the structure's user
  // point pairs as node lines.
  std::vector<UserEleData> emiUserSegments;
  // 1 when every node of the contour lies within 1000 tol of its plane.
  std::int32_t planar = 1;
  // Non-zero: the boundary-only (quick) road of the preparation.
  std::int32_t quickMode = 0;
  // Non-zero: the structure's user point pairs are taken (a planar region
  // with options' flags bit value 2).
  std::int32_t contourUserPointsFlag = 0;
  // Non-zero: the Coons method is insisted on; user lines are then not
  // divided unless skipSync is set.
  std::int32_t insistOnCoons = 0;

  // ---- Lines that generated elements are cut along -------------------------
  // Filled by the user-line pass of each preparation, read by the element
  // cutter, which tries them in this order: userLinePieces, userLines, then
  // (Coons method only) holeBoundarySegments. Lines name their end nodes.

  // Pieces of contour user items and of the region's user polylines.
  std::vector<UserEleData> userLinePieces;
  // Model edges and 3D user lines that run inside the region.
  std::vector<UserEleData> userLines;
  // Per entry of userLines, the line's intermediate points supplied by the
  // structure, in contour coordinates; an empty list (or a missing entry)
  // means none. A straight cut along a line that has points stands only when
  // some piece of this polyline also cuts the element.
  std::vector<std::vector<Point3D>> userLinePoints;
  // The edges of every hole.
  std::vector<UserEleData> holeBoundarySegments;

  // ---- Segment synchroniser ----------------------------------------------------

  // Stored segments of the outer contour and the holes; lives as long as
  // the preparation.
  MeshSegmentsSynchronizer synchronizer;

  // ---- Options and the contour piece -------------------------------------------

  // The run's mesh options.
  virtual const QUARNOPT& Options() const = 0;
  // The triple naming the contour piece being meshed.
  virtual const ModContourInfo& ContourInfo() const = 0;

  // ---- Nodes of the structure being meshed ---------------------------------

  // Writes the plane coordinates of a node to out and answers true; false,
  // with out untouched, when the structure has no such node.
  virtual bool GetNode(std::int32_t node, Point3D& out) = 0;
  // Makes a node as the bridge's add-node callback does: kind 1 takes p in
  // plane coordinates, kind 2 in contour coordinates as they are; an
  // existing node within NodeMergeDistance() of the point is answered
  // instead of a new one. Answers the node number, 0 when none was made.
  virtual std::int32_t AddNode(const Point3D& p, std::int16_t kind = 1) = 0;
  // The existing node that AddNode(p, 1) would answer, without making one;
  // 0 when AddNode(p, 1) would make a new node.
  virtual std::int32_t FindNode(const Point3D& p) = 0;
  // The distance within which AddNode merges a point with a node.
  virtual double NodeMergeDistance() const { return 100.0 * GetGeomTolerance(); }

  // ---- The contour being meshed ---------------------------------------------

  // Contour coordinates to plane coordinates, and back.
  virtual Point3D ContourToPlane(const Point3D& p) = 0;
  virtual Point3D PlaneToContour(const Point3D& p) = 0;
  // True when p (contour coordinates) lies on the contour or at one of its
  // nodes.
  virtual bool IsPointOnContour(const Point3D& p) = 0;
  // The contour being meshed (its input nodes, perimeter and measures;
  // mesh/engines/ContourMeasures.h); null when the run has none.
  virtual ModContour* Contour() = 0;

  // ---- Structure provider ---------------------------------------------------

  // The structure being meshed; null when the run has none (then nothing is
  // asked of it).
  virtual ExtStructureInterface* Structure() = 0;

  // ---- Node-list helpers of the pipeline ------------------------------------------

  // The pipeline's node-list helpers; null while the pipeline offers none
  // (then SynchronizeContour leaves loops as they are and user lines are not
  // divided).
  virtual PrepNodeListHelpers* NodeListHelpers() { return nullptr; }
  // The list of contour k's fixed vertex nodes (0 the outer contour, k the
  // k-th hole) from which the synchroniser releases the nodes inside an arc
  // piece; null when the contour keeps none. It must not be the loop being
  // synchronised (that one is rebuilt). The base answers outerNodeLoop for
  // 0 and null for holes.
  virtual std::vector<std::int32_t>* ContourVertexNodes(std::int32_t k) { return k == 0 ? &outerNodeLoop : nullptr; }

  // ---- Normalised node access (through GetNode, AddNode and the pipeline's
  // normaliser) ------------------------------------------------------------------

  // The normalised x, y of a node; false (x, y untouched) when there is none.
  bool GetNodeNormalized(std::int32_t node, double& x, double& y);
  // AddNode(kind 1) at the point that normalises to (x, y), z = 0.
  std::int32_t AddNodeDenormalized(double x, double y);
  // The polygon of a node loop in normalised coordinates (z 0): one vertex
  // per node, markers skipped, unreadable nodes left out.
  std::vector<Point3D> LoopPolygon(const std::vector<std::int32_t>& loop);
};
