// The Delaunay driver feed: the translation between the meshing step's
// engine list set and the regular-mesh driver (MH_RegularMesh), which takes
// nodes, loops (outer contour, holes, free node sets, user segments) and
// answers elements as indices into its node array.
//
// Nodes are read through the bridge in normalised coordinates
// (StaticGetNodeNormalized) and the driver's result goes back into the
// structure through StaticAddNodeDenormalized and StaticAddElement, so
// everything here runs while the meshing step's static interface is current.
// The node map, indexed by structure node number, holds the driver index of
// each node given to the driver, -1 for none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/UserEleData.h"

class MH_Loop;
class MH_RegularMesh;
class MeshPrep;

// Appends to out the items of a list while the item is not 0 and fewer than
// count nodes have been counted (a -2 is copied with its count k and counts
// k; -5 to -3 and -1 count nothing; any other item counts 1); a 0 is appended
// when out is not empty and does not end with one. {4, -2, 3, 7, 9, 0} with
// count 4 gives 4, -2, 3, 0.
void AssignEngineList(std::vector<std::int32_t>& out, const std::int32_t* items, std::int32_t count);
// The driver index of node v, feeding the node (normalised x, y, kind 1 input
// node, structure number v) on first use; -1 when the node cannot be read
// (the map then does not grow).
std::int32_t MapNodeToMesher(MH_RegularMesh& driver, std::vector<std::int32_t>& map, std::int32_t v);
// Maps every node item of the list (up to count items or a 0; commands and
// division counts are passed over).
void FeedListNodes(MH_RegularMesh& driver, std::vector<std::int32_t>& map, const std::int32_t* items,
                   std::int32_t count);
void FeedNodeList(MH_RegularMesh& driver, std::vector<std::int32_t>& map, const std::vector<std::int32_t>& list);
// Appends to the loop the driver index of every node item, read as in
// FeedListNodes (-1 for a node that was never fed).
void FillLoopNodes(MH_Loop& loop, const std::vector<std::int32_t>& map, const std::int32_t* items, std::int32_t count);
void FillLoopNodesFromList(MH_Loop& loop, const std::vector<std::int32_t>& map, const std::vector<std::int32_t>& list);
// One two-node segment loop per line, in order (nothing for no lines).
void AddSegmentLoops(std::vector<MH_Loop>& loops, MH_RegularMesh& driver, std::vector<std::int32_t>& map,
                     const std::vector<UserEleData>& lines);
// Adds the driver's result to the structure: every driver node that has no
// structure node gets a new one (at its denormalised position, with kind;
// never merged with another node, so distinct driver nodes stay distinct),
// and every element whose nodes are distinct becomes a structure element of
// 3 or 4 nodes. With trianglesOnly a quadrilateral is added as the two
// triangles of its diagonal from its first node.
void EmitMesherElements(MH_RegularMesh& driver, std::int16_t kind, bool trianglesOnly);
// A one-node element for every non-zero item of the list.
void EmitFreeUserNodes(const std::vector<std::int32_t>& list);
// Why the driver's last entry failed, for the meshing log: "Delaunay: " and
// the failure's text (MH_FailureText), with the positions of the nodes it
// names (or the abort's point) and the areas of a region not covered, in the
// caller's coordinates (MeshPipelineState's report frame, through the
// bridge's normaliser); empty when it did not fail.
std::string DriverFailureText(const MH_RegularMesh& driver);
// Fills the driver's settings from the application profile; nothing in the
// module calls it.
int LoadDelaunaySettings();

// The feed and run of the meshing step's Delaunay road. count lists (counts,
// lists) are the engine list set: count - 4 contours (outer first), then the
// inner user nodes, the fixed nodes and the graded nodes of the pre-pass
// (given to the driver only when prepassGood). h is the target size, kind the
// node kind of the driver's new nodes (1 in quick mode); areaFactor and
// boundaryLayers come from the step's options. The preparation's user lines
// become segment loops. On 0 the elements are in the structure; otherwise
// the driver's code (MH_RegularMesh) is answered, nothing is added and
// DriverFailureText goes into *why when given.
std::int16_t FeedAndRunDelaunay(MeshPrep& prep, std::int32_t count, const std::int32_t* counts,
                                std::int32_t* const* lists, double h, double areaFactor, std::int16_t boundaryLayers,
                                bool prepassGood, std::int16_t kind, bool trianglesOnly, std::string* why = nullptr);
