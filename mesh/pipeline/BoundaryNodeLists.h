// Boundary node lists of the preparation step: the free operations that
// expand, reverse, count and measure the engines' node lists. The operations
// that make nodes of the meshed contour or read the preparation's lists are
// members of d4MeshPrep (MeshPrep.h, defined in MeshPrepNodeLists.cpp).
//
// A node list is an int32 list: n > 0 a 1-based node number of the callback
// structure; 0 ends a list (a boundary loop closes back to its first node);
// -2 followed by k asks for k division nodes on the straight segment from the
// node before the -2 to the node after k (to the list's first node when 0
// follows k); -1 and -3 to -5 are engine commands whose own item is skipped
// here; items below -5 (such as -6 and -999) are copied unchanged.
//
// Node data list: one DefNodeDataset record per list item (a division pair
// has one record per item), copied from the contour node at which the
// segment starts; the record at the position of a division count k tells the
// segment's division mode (2: the divisions were taken over from a shared
// segment and no node is interpolated on it).
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "modeller/kernel/ModDataset.h"

// Makes a node at (x, y, z) with a node kind (the bridge's StaticAddNode);
// answers its number, 0 when none was made.
using NodeListAddFn = std::int32_t (*)(double x, double y, double z, std::int16_t kind);
// Reads a node's x and y (the bridge's StaticGetNodeNormalized); 0 when found.
using NodeListGetFn = std::int16_t (*)(std::int32_t node, double* x, double* y);

// Empties out, then:
//   plain mode (addNode or getNode null): items below -5 are copied, -5 to -3
//     and -1 dropped, -2 dropped with its count, nodes and zeros copied; no
//     final item is added;
//   expanding mode (both callbacks): items below -5 copied, -5 to -3, -1 and
//     zeros dropped, nodes copied; a (-2, k) pair after node a, with b the
//     item after k (the list's first item when k is the last item or b is 0),
//     becomes the k nodes addNode(P + (Q - P)(i + 1)/(k + 1), 0, 1),
//     i = 0..k-1, P and Q the positions of a and b; nothing is inserted when
//     data holds a record at k's position with division mode 2, or when a or
//     b cannot be read. One 0 is appended at the end.
// out and in must be different lists.
void ExpandNodeList(std::vector<std::int32_t>& out, const std::vector<std::int32_t>& in, NodeListAddFn addNode,
                    NodeListGetFn getNode, const std::vector<DefNodeDataset>* data);

// The plain expansion of list followed by one 0: the loop of its node items.
std::vector<std::int32_t> PlainNodeLoop(const std::vector<std::int32_t>& list);

// Reverses a list in place keeping each (-2, k) pair after the node that
// starts its segment and a trailing 0 at the end: a, b, -2, 3, c, 0 becomes
// c, -2, 3, b, a, 0. Lists of fewer than 2 items are left alone. A node data
// list beside it is not reordered.
void ReverseNodeList(std::vector<std::int32_t>& list);

// Appends v unless list holds it already; true when appended.
bool AppendUnique(std::vector<std::int32_t>& list, std::int32_t v);

// The interior node count of a side list: over the items before its 0, a node
// or an item below -5 counts 1, (-2, k) counts k, -1 and -3 to -5 count 0; a
// sum s of 2 or more gives s - 2, a smaller sum itself. 0 for null.
std::int32_t SideInteriorNodeCount(const std::int32_t* list);

// Length of the polyline through the node items of list in the plane
// (normalised coordinates of the bridge), without the closing segment;
// nodes that cannot be read are passed over.
double NodeListLength2D(const std::vector<std::int32_t>& list);

// StaticGetNodeNormalized in the form the polygon predicates take
// (NodeCoordinatesFn); the answer is the bridge's status.
int StaticNodeCoordsNormalized(int node, double* x, double* y);

// PointOnSegment3D(p, q, r, excludeEnds) after a box test: a point outside
// the segment's box widened by twice the predicate's tolerance (1e-4 |pq|)
// is answered 0 at once. The same answers, without building the predicate's
// frame for points that are plainly elsewhere.
short PointOnSegmentBoxed(const Point3D& p, const Point3D& q, const Point3D& r, short excludeEnds);
