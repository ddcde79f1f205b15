#pragma once
// Topology and measures of a surface mesh held in a ModContour: the small
// operations that the smoothing, clean-up, re-meshing and unfolding of a
// contour's mesh are built from.
//
// The mesh is the contour's node list (positions in global coordinates, model
// length) and its element list; an element is a list of 0-based node indices
// in order, usually 3 or 4 of them, and its edge k runs from its node k to
// node k + 1, the last edge back to node 0 (a two-node element therefore has
// two edges, there and back). Nodes and elements are numbered from 0.
//
// Bad input. Element node indices are not checked when a contour is filled,
// so every operation here tolerates an index that names no node: the
// incidence leaves it out, and a measure that needs the position of such a
// node answers as for an element out of range (length and area 0, corner sum
// (0, 0, 0)). No operation reads or writes outside the lists.
//
// Tolerance: tol is the global geometric tolerance (GetGeomTolerance).

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/LocalFrame3D.h"
#include "geometry/Point3D.h"

class ModContour;
class ModContourLike;
class ModContourElemLike;

// incidence[n] holds the indices of the elements that use node n, in element
// order, an element once for each time it names the node. There are node
// count + 1 lists; the spare last one stays empty.
using NodeElementIncidence = std::vector<std::vector<std::int32_t>>;

// How often each node has been counted (scratch of IsInteriorNode and of the
// boundary edge search), in order of first count.
struct NeighbourCount {
  std::int32_t node = 0;
  std::int32_t count = 0;
};
using NeighbourCounts = std::vector<NeighbourCount>;

// ---- Incidence and neighbours -------------------------------------------------

// Resizes incidence to the view's node count + 1 and, for each element in
// order and each of its nodes in order, appends the element's index to that
// node's list (indices outside the nodes are left out).
void BuildNodeElementIncidence(ModContourLike& view, NodeElementIncidence& incidence);
// The same over a view of the contour.
void BuildContourNodeElementIncidence(const ModContour& contour, NodeElementIncidence& incidence);

// Increments the count of node, or appends (node, 1).
void CountNeighbourOccurrence(std::int32_t node, NeighbourCounts& counts);

// The position of node in the element (the first match) and the nodes before
// and after it, cyclically. -1 (before and after untouched) when the node is
// not in the element or the element has neither 3 nor 4 nodes.
std::int32_t ElementNodeNeighbours(std::span<const std::int32_t> element, std::int32_t node, std::int32_t& before,
                                   std::int32_t& after);
std::int32_t ElementNodeNeighbours(const ModContourElemLike& element, std::int32_t node, std::int32_t& before,
                                   std::int32_t& after);

// True when node is in element e (first match): previous and next are the
// nodes before and after it (cyclic); for a four-node element opposite is
// the node before the previous one (or, were that the node itself, the node
// after the previous one), for every other element -1. False (outputs
// untouched) when e names no element or the node is not in it.
bool ElementNodeAdjacency(const ModContour& contour, std::int32_t e, std::int32_t node, std::int32_t& previous,
                          std::int32_t& next, std::int32_t& opposite);

// Whether node n is surrounded by elements: every element of its incidence
// list holds n and has 3 or 4 nodes, and each node met before or after n in
// them is met exactly twice (so the edges around n close into a ring). A
// node that no element uses is not interior. counts is scratch, cleared
// first.
bool IsInteriorNode(const ModContour& contour, std::int32_t n, const NodeElementIncidence& incidence,
                    NeighbourCounts& counts);

// Appends every other node of the elements incident to n, each once, in
// order of first appearance.
void NodeNeighbours(const ModContour& contour, const NodeElementIncidence& incidence, std::int32_t n,
                    std::vector<std::int32_t>& list);

// The frame of node n (ModContour::GetNodeFrame over the given normals: at
// the node, z along its normal). False when it is not valid. With check set,
// false as well when some neighbour m (NodeNeighbours) has a normal that, put
// at the node and expressed in the frame, has z below 0.75 (a tilt of more
// than about 41 degrees from the frame's axis).
bool CheckNodeFrame(ModContour& contour, std::int32_t n, const NodeElementIncidence& incidence, LocalFrame3D& frame,
                    const std::vector<Point3D>& normals, bool check);

// Elements of a's incidence list that also appear in b's, appended in a's
// order.
void SharedElements(std::int32_t a, std::int32_t b, const NodeElementIncidence& incidence,
                    std::vector<std::int32_t>& list);

// Every occurrence of node a in any element's node list becomes b.
void ReplaceNodeInElements(ModContour& contour, std::int32_t a, std::int32_t b);

// ---- Element measures ----------------------------------------------------------

// The nodes of edge b of element a (its nodes b and b + 1, cyclic); false
// when a or b is out of range.
bool ElementEdgeNodes(const ModContour& contour, std::int32_t a, std::int32_t b, std::int32_t& first,
                      std::int32_t& second);
// The 3D length of edge b of element a; 0 out of range.
double ElementEdgeLength(const ModContour& contour, std::int32_t a, std::int32_t b);
// The first shortest (longest) edge of element a, by strict comparison from
// edge 0; -1 when a names no element or it has no nodes.
std::int32_t ShortestElementEdge(const ModContour& contour, std::int32_t a);
std::int32_t LongestElementEdge(const ModContour& contour, std::int32_t a);
// The mean of the edge lengths of element a; 0 when a is out of range or has
// no nodes.
double MeanElementEdgeLength(const ModContour& contour, std::int32_t a);

// Half the length of (q - p) x (r - p).
double TriangleArea(const Point3D& p, const Point3D& q, const Point3D& r);
// TriangleArea of the positions of nodes a, b, c; 0 when one names no node.
double NodeTriangleArea(const ModContour& contour, std::int32_t a, std::int32_t b, std::int32_t c);
// 3 nodes: the area of the triangle of corners 0, 1, 2; 4 nodes: that of
// corners 0, 1, 3 plus that of corners 2, 1, 3; otherwise 0.
double ElementArea(const ModContour& contour, std::int32_t a);
// 3 nodes: the sum of the three corner positions (three times the centroid).
// 4 nodes: with S1, S2 the sums of corners 0, 1, 3 and 2, 1, 3 and A1, A2
// the areas of those triangles, (A1 S1 + A2 S2) / (A1 + A2) when
// A1 + A2 > tol^2, else (0, 0, 0). Other elements: (0, 0, 0).
Point3D ElementCornerSum(const ModContour& contour, std::int32_t a);
// The mean of ElementCornerSum over the elements of 3 or 4 nodes; (0, 0, 0)
// when there is none. It serves as the mesh's centre when corner sums are
// compared with it.
Point3D MeshCornerSumMean(const ModContour& contour);
// 2 ElementArea / L^2 with L the longest edge: sqrt(3)/2 for an equilateral
// triangle, 2 for a square, near 0 for a sliver; 0 when L < tol.
double ElementShapeRatio(const ModContour& contour, std::int32_t a);

// ---- Sorting by value ----------------------------------------------------------

// A comparison of indices by the values they name. The constructor keeps a
// reference to values (which must outlive the order) and sets indices to
// 0, 1, ..., n - 1, ready for std::sort(indices.begin(), indices.end(), order).
class IndexOrder {
 public:
  IndexOrder(const std::vector<double>& values, std::vector<std::int32_t>& indices);
  bool operator()(std::int32_t a, std::int32_t b) const {
    return values_[static_cast<std::size_t>(a)] < values_[static_cast<std::size_t>(b)];
  }

 private:
  const std::vector<double>& values_;  // not owned
};
