#pragma once
// MeshPrepContext: what the preparation extras (user points and lines, the
// element cutter, the segment synchroniser) read and write of one meshing
// run's preparation.
//
// The pipeline's preparation object derives from this class: it owns the line
// lists below for the run, and answers the services through the run's callback
// bridge (nodes of the structure being meshed), the contour being meshed (its
// transformation between contour coordinates and the plane coordinates of the
// meshing) and the current structure provider. Beside it the extras use only
// the pipeline's process state (MeshPipeline(): the mesh log and the
// switches), so they can be driven by a small stand-in in tests.
//
// Node numbers are the structure's 1-based numbers; 0 names no node. "Plane
// coordinates" are those of the meshing (x, y in the contour's plane, z the
// distance from it); the callback bridge reads and writes nodes in them.

#include <cstdint>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "geometry/Point3D.h"
#include "mesh/engines/MeshOptions.h"
#include "geometry/UserEleData.h"

// One element or piece as its node numbers, in element order (3, 4, 6 or 8
// nodes; quadratic elements list a mid-side node after each corner).
using NodePiece = std::vector<std::int32_t>;
// The pieces an element is cut into.
using NodePieceList = std::vector<NodePiece>;

class MeshPrepContext {
 public:
  MeshPrepContext() = default;
  MeshPrepContext(const MeshPrepContext&) = delete;
  MeshPrepContext& operator=(const MeshPrepContext&) = delete;
  virtual ~MeshPrepContext() = default;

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

  // ---- Options --------------------------------------------------------------

  // The run's mesh options (the element cutter reads `method`).
  virtual const QUARNOPT& Options() const = 0;

  // ---- Nodes of the structure being meshed ---------------------------------

  // Writes the plane coordinates of a node to out and answers true; false,
  // with out untouched, when the structure has no such node.
  virtual bool GetNode(std::int32_t node, Point3D& out) = 0;
  // Makes a node at p (plane coordinates) as the bridge's add-node callback
  // does with kind 1: an existing node within NodeMergeDistance() of p is
  // answered instead of a new one. Answers the node number, 0 when none was
  // made.
  virtual std::int32_t AddNode(const Point3D& p) = 0;
  // The existing node that AddNode(p) would answer, without making one; 0
  // when AddNode(p) would make a new node.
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

  // ---- Structure provider ---------------------------------------------------

  // Tells the structure that a node is being made at point (plane
  // coordinates) on a user line; lineStart and lineEnd are the line's ends in
  // contour coordinates. Nothing is answered.
  virtual void NoteUserLineNode(const Point3D& point, const Point3D& lineStart, const Point3D& lineEnd,
                                const UserEleData& line) = 0;
};
