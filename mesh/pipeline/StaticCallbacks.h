// The engine callback bridge: plain functions through which the engines, the
// Delaunay driver feed and the preparation and post-processing steps read
// and write the nodes and elements of the structure being meshed.
//
// Every callback works on the callback structure, step and frame that the
// running step's StaticInterface installed in the pipeline state
// (MeshPipeline(), mesh/engines/StaticInterface.h). Node numbers are the
// structure's 1-based numbers; element type codes are the pipeline's:
// -1 one node, 0 two-node segment, 1 six-node triangle, 2 eight-node
// quadrilateral, 3 three-node triangle, 4 four-node quadrilateral.
//
// Coordinates. Without a frame the callbacks use the structure's own (local)
// coordinates. With a frame, points written to the structure are first taken
// into the frame (Affine3D::InverseTransformPoint) and points read from it
// are taken out of it (Affine3D::TransformPoint). The *Normalized and
// *Denormalized callbacks further map through the boundary node normaliser
// (mesh/engines/StaticInterfaceNodeNormalizer.h), the identity while it holds
// no snapped segment.
//
// Outside a run (no callback structure) every callback fails: nodes read with
// status 1, adds answer 0. Node numbers below 1 or beyond the structure's
// nodes are refused before the node cache is touched.
//
// One meshing at a time; the state is the pipeline's process-wide state.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Point3D.h"

// Adds the node (x, y, z) through ModContour::AddNode with the node kind
// (1: local coordinates, merged with a node within the merge distance; 2:
// the coordinates unchanged, merged). The node's number (an existing one
// when merged), 0 when none was made.
std::int32_t StaticAddNode(double x, double y, double z, std::int16_t kind);
// The node StaticAddNode(x, y, z, kind) would answer, without adding one; 0
// when it would make a new node.
std::int32_t StaticFindNode(double x, double y, double z, std::int16_t kind);
// StaticAddNode(x', y', 0, kind) of the point mapped FromNormalized.
std::int32_t StaticAddNodeDenormalized(double x, double y, std::int16_t kind);
// The node numbers StaticAddNodeDenormalized(x, y, kind) (kind 1 or 2) would
// answer for the points one after another, in one pass: a point within the
// merge distance (100 x the geometric tolerance) of a node of the structure
// or of a point before it gets the lowest-numbered such node; every other
// point becomes a new node without a search of the structure's caches.
// Without merge every point becomes a new node (points that are distinct
// nodes of a mesh stay distinct however close they lie). numbers gets one
// entry per point (0 where no node was made, as for a point that is not
// finite); nothing outside a run.
void StaticAddNodesDenormalized(const std::vector<Point2D>& points, std::int16_t kind,
                                std::vector<std::int32_t>& numbers, bool merge = true);
// The node's coordinates; 0 when found, else the structure's non-zero status
// with the outputs untouched. Positions read are cached by node number (the
// cache grows to n + 16 entries) until StaticSetNode changes the node or the
// static interface is reset.
std::int16_t StaticGetNode(std::int32_t node, double* x, double* y, double* z);
// StaticGetNode, then ToNormalized on (x, y); z is not returned.
std::int16_t StaticGetNodeNormalized(std::int32_t node, double* x, double* y);
// Moves the node; 0 done, 1 when there is no such node (or the point is not
// finite).
std::int16_t StaticSetNode(std::int32_t node, double x, double y, double z);
// StaticSetNode(n, x', y', 0) of the point mapped FromNormalized.
std::int16_t StaticSetNodeDenormalized(std::int32_t node, double x, double y);
// Adds an element of the given type from its node numbers. While a meshing
// step whose preparation cuts user elements is installed (and the quick-mode
// bypass is not on), an element of more than one node is first cut at the
// preparation's user lines; pieces whose turn differs from the element's are
// reversed after their first node, and every piece of 3, 4, 6 or 8 nodes is
// added as type 3, 4, 1 or 2. Answers the number of the last element added,
// 0 when none was.
std::int32_t StaticAddElement(std::int32_t* nodes, std::int16_t type);
// An array owned by the structure whose entries 1..n are the element's node
// numbers; null when there is no such element.
std::int32_t* StaticGetElementNodes(std::int32_t element);
// The element's node count; 0 for none.
std::int16_t StaticGetElementNodeCount(std::int32_t element);
// The structure's DeleteNode and DeleteElement answers (0 done, 1 not found).
std::int16_t StaticDeleteNode(std::int32_t node);
std::int16_t StaticDeleteElement(std::int32_t element);

// The sign of the turn a -> b -> c in x, y: with
// c2 = (b.x - a.x)(c.y - b.y) - (c.x - b.x)(b.y - a.y), 1 when c2 > tol^2,
// -1 when c2 < -tol^2, else 0.
int TurnSign(const Point3D& a, const Point3D& b, const Point3D& c, double tol);
// The turn sign of an element's node list (3, 4, 6 or 8 nodes; the corners
// 0, 2, 4 of a quadratic one) read through StaticGetNode; 0 for another
// count or a node that does not read.
int ElementOrientation(const std::vector<std::int32_t>& nodes, double tol);
// Reverses every entry after the first (two entries or more).
void ReverseAfterFirst(std::vector<std::int32_t>& list);

// Installs the bridge's callbacks into the engines' bridge slots
// (EngineSetBridge), so the engines reach the structure without naming a
// pipeline function. The meshing step calls it before any engine runs.
// Beside the callbacks above the bridge answers the structure's node and
// element counts (negative outside a run), empties an element's node list in
// place, maps between the structure's local system and global coordinates,
// maps through the callback frame, and takes out a node that no element
// references by marking it removed (MeshPipelineState::removedNodes), so the
// node numbers of the run stay as they are.
void InstallStaticBridge();
