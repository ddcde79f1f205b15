// The mesh that a ZarpMesh2D holds and saves: its settings, the nodes and
// elements of the last meshing, and the links to the model (per-edge node
// lists, per-contour element lists, node supports, skew directions and edge
// load pieces). The analysis reads these records directly.
//
// Numberings: mesh node indices are 0-based positions in nodeX and nodeY;
// element indices are 0-based positions in elements; edge and contour keys
// are the model's ids.
//
// Consistency (CheckMeshData): nodeX and nodeY are equally long and finite;
// elementCount equals the size of elements; every element holds 3 or 4 node
// indices below the node count; every node index of the edge lists, supports,
// skew directions and load pieces is below the node count, every element
// index of the contour lists and load pieces below the element count, and a
// load piece's local edge names an edge of its element. A mesh without nodes
// and elements (after Clear or a failed meshing) keeps the lists of its last
// meshing as they stand; then only their indices' signs are checked, so a
// reader follows indices only when the mesh has elements.
//
// A mesh with elements must also hold the shape every meshing checks before
// it succeeds (mesh/pipeline/MeshCoverage.h), so no record can bring a
// crossed, folded or overlapping mesh to the analysis: every element names
// distinct nodes and runs counter-clockwise with an area above 1e-12 of its
// longest edge squared (computed about its first node, so neither the mesh's
// position nor its units matter); a quadrilateral turns the same way at all
// four corners (convex); no two elements run along one edge the same way;
// no two overlap (mesh/ElementOverlap.h; a mesh too thin and crowded for
// that test to decide is refused as well); consecutive nodes of every edge
// list are joined by an element edge; every load piece's two nodes are the
// ends of its element's local edge (local edge k joins the element's nodes k
// and k + 1, the last one back to the first).
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "model/ArchiveEncoding.h"

struct MeshData {
  double elementSize = 1.0;    // target element size handed to the mesher (model length)
  std::int32_t elementType = 1;  // 0: 3-node triangles; any other value: 4-node quadrilaterals
  std::int32_t elementCount = 0;
  // Per element its 0-based mesh node indices, 3 or 4, in the mesher's order.
  std::vector<std::vector<int>> elements;
  std::vector<double> nodeX;
  std::vector<double> nodeY;
  // Per model edge id, the mesh nodes along the edge from its first node to
  // its second (no two neighbours equal) and the length of their polyline.
  std::map<int, MeshEdgeNodeList> edgeNodeLists;
  // The mesher's boundary segments as pairs of 0-based point indices, in the
  // order they were added (the points are the first mesh nodes).
  std::vector<std::pair<int, int>> segments;
  bool useNodeMeshSizes = true;  // the model's node mesh sizes go to the mesher
  double boundarySpacing = 1.0;  // boundary subdivision length (model length), >= 0
  // Per mesh node index, its six restraint flags.
  std::map<int, MeshNodeSupport> nodeSupports;
  // Per mesh node index, the unit direction (cosine, sine) of a skew support.
  std::map<int, std::pair<double, double>> nodeDirections;
  // The model's edge loads cut into pieces on element edges.
  std::vector<MeshLoadRecord> loadRecords;
  // Per model contour id other than 1, the elements inside the contour.
  std::map<int, std::vector<int>> contourElementLists;

  std::int32_t NodeCount() const { return static_cast<std::int32_t>(nodeX.size()); }
  bool operator==(const MeshData&) const = default;
};

// Why a mesh record is refused; every fault names the offending item.
enum class MeshDataFault {
  None = 0,
  Truncated,         // the archive ended inside the record
  Version,           // value: the version read (only 1 is known)
  NegativeCount,     // a container count below 0 (value: the count)
  CountBeyondBytes,  // a count whose items cannot fit in the bytes left (value: the count)
  KeyOrder,          // map keys not strictly ascending (item: the key)
  ElementCount,      // elementCount differs from the element list's size (value: elementCount)
  ElementNodeCount,  // item: the element; value: its node count
  ElementNode,       // item: the element; value: the node index out of range
  CoordinateLists,   // nodeX and nodeY differ in length (value: nodeY's length)
  Coordinate,        // item: the node whose coordinate is not finite
  EdgeListNode,      // item: the edge id; value: the node index
  Segment,           // item: the segment; value: the negative point index
  SupportNode,       // item: the node key of the support
  DirectionNode,     // item: the node key of the skew direction
  LoadPiece,         // item: the piece; value: the node, element or local edge out of range
  ContourElement,    // item: the contour id; value: the element index
  NotNumber,         // a value that is not a finite number (item: the record's field, 9 edge list
                     // length, 12 skew direction, 13 load piece; value: the key or position)
  Unreadable,        // the archive failed otherwise (a storing archive, out of memory)
  ElementRepeatedNode,  // item: the element; value: the node it names twice
  ElementInverted,      // item: the element, clockwise or without area
  ElementNotConvex,     // item: the element, a quadrilateral crossed or with a reflex corner
  FoldedEdge,           // two elements run along one edge the same way (item, value: its nodes)
  EdgeListGap,          // item: the edge id; value: the position of a node no element edge joins
                        // to the next one
  LoadPieceEdge,        // item: the piece, whose nodes are not its element's local edge
  ElementsOverlap,      // item, value: two elements whose interiors overlap
  OverlapUndecided,     // elements too thin and crowded to rule out an overlap within the
                        // check's bound (value: the element count)
};

struct MeshDataError {
  MeshDataFault fault = MeshDataFault::None;
  std::int64_t item = 0;
  std::int64_t value = 0;

  bool ok() const { return fault == MeshDataFault::None; }
};

// The first inconsistency of `d` (see above), or a None fault.
MeshDataError CheckMeshData(const MeshData& d);

// Index of the mesh node nearest to (x, y) by squared distance, the first on
// ties; -1 without nodes.
std::int32_t FindNearestMeshNode(const MeshData& d, double x, double y);
