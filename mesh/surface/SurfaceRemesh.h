#pragma once
// Re-meshing of a surface mesh held in a ModContour inside fixed border
// loops: the mesh's boundary loops are found and the region they bound is
// meshed again with the pipeline's three steps (MeshPrep, MeshMesh,
// MeshPost), keeping every border node. A second entry
// (ModContour::RemeshWithRetry) re-meshes a contour by Coons patch over a
// given structure provider and falls back to the advancing-front mesher of
// the Delaunay method.
//
// The contour members of this file, declared with ModContour:
//   ClearMesh()         empties the node and element lists (the stored
//                       counts and the merge caches go with them).
//   NeedsRemeshing()    with B the mean distance between consecutive input
//                       nodes (the last back to the first) and E the mean of
//                       the elements' mean edge lengths: E > 2 B, or more
//                       than 20 % of the elements have a mean edge above
//                       2.2 B. False without input nodes.
//   RemeshWithFixedBorders(size, loops, quad)
//                       a copy C of the contour; C's boundary loops into
//                       loops (the caller's list when given); C's input nodes
//                       become the first loop and its local system is
//                       refitted. Nothing happens (false) unless C needs
//                       re-meshing, its mesh nodes are planar in its system
//                       and CheckBorderLoops accepts the loops; then C's
//                       input nodes become the (outer) first loop, its mesh
//                       is cleared and MeshWithBorderLoops meshes it. Only on
//                       success is the contour's mesh replaced by C's (its
//                       system and segments with it) and its input nodes
//                       emptied; true. On failure the contour is unchanged.
//   RemeshWithRetry(structure, d1, d2, holes)
//                       makes structure current; clears the mesh and runs
//                       the steps with the Coons method (quadrilaterals,
//                       d1 x d2 divisions), and when that fails once more
//                       with the Delaunay method (without clearing again);
//                       divisionUsesDefaultSize is 0 for the run and restored
//                       afterwards. True on success; holes (when given)
//                       receives the preparation's hole point lists.
//
// Process-wide state. Each run holds the run lock, makes its provider current
// for the run only (the previous one is current again afterwards) and sets
// the EMI target size and its fixed flag (reset to -1 and 0) or
// divisionUsesDefaultSize (restored). The global geometric tolerance is left
// as the preparation set it, as after every meshing.
//
// Node indices are 0-based; positions are global (model length).

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "mesh/engines/MeshOptions.h"

class Mod;
class ModContour;
class ModContourLike;

// A mesh edge that exactly one element uses: its nodes, lower index first,
// and whether a chaining has taken it.
struct BoundaryEdge {
  std::int32_t first = 0;
  std::int32_t second = 0;
  bool chained = false;
};
using BoundaryEdgeList = std::vector<BoundaryEdge>;
// Node indices in walking order; a closed loop does not repeat its start.
using NodeLoop = std::vector<std::int32_t>;
// Border loops as point lists; after CheckBorderLoops the outer one is first.
using BorderLoops = std::vector<std::vector<Point3D>>;

// Appends the boundary edges, in order of their lower node and then of first
// meeting. False (the list as far as it came) when an element listed for a
// node does not hold it in a form of 3 or 4 nodes (the search needs a mesh
// of triangles and quadrilaterals) or names a node the mesh does not hold.
bool FindBoundaryEdges(ModContourLike& view, BoundaryEdgeList& edges);
bool FindBoundaryEdges(const ModContour& contour, BoundaryEdgeList& edges);

// Chains the first free edge onward through free edges (the first one, in
// list order, that continues from the loop's end without turning back onto
// the node before it) until the chain returns to its start: true. False when
// no edge was free (loop empty) or the chain stops open (loop holds the
// nodes chained so far, their edges marked).
bool ChainNextLoop(BoundaryEdgeList& edges, NodeLoop& loop);
// True when the edges form exactly one closed loop that takes all of them;
// false with fewer than 2 edges.
bool ChainSingleLoop(BoundaryEdgeList& edges, NodeLoop& loop);
// Appends every loop ChainNextLoop makes, closed or open, until no edge is
// free. False with fewer than 2 edges, else true.
bool ChainAllLoops(BoundaryEdgeList& edges, std::vector<NodeLoop>& loops);

// Appends one point list per boundary loop of the mesh (node positions in
// loop order); false when the edges cannot be found or chained.
bool FindBoundaryLoops(ModContourLike& view, BorderLoops& loops);
bool FindBoundaryLoops(const ModContour& contour, BorderLoops& loops);

// When the mesh's boundary is one closed loop: appends an input node per
// loop node (its position, division count 0, division mode 2) and answers
// true. Otherwise false with the input nodes unchanged.
bool ExtractBoundaryLoop(ModContour& contour);

// The smallest and largest x, y, z of the points; both (0, 0, 0) for none.
void PointListBox(const std::vector<Point3D>& points, Point3D& min, Point3D& max);
// Every point replaced by object.TransformPoint of it (global to the
// object's local coordinates).
void TransformPointList(std::vector<Point3D>& points, Mod& object);

// Whether the loops can bound one region in the object's plane. No loop:
// false; one loop: true. Otherwise every loop needs 3 points or more and,
// in the object's coordinates, z within the geometric tolerance of 0; the
// loop with the longest box diagonal (the first on ties) is the outer one,
// and every other loop must lie strictly inside it (no contact). Then the
// outer loop is swapped to the front of the caller's list; true. On false
// the list is unchanged.
bool CheckBorderLoops(Mod& object, BorderLoops& loops);

// Every mesh node of the contour within 1000 x the geometric tolerance of
// the plane of its own local system.
bool AreMeshNodesPlanar(ModContour& contour);

enum class MeshingStepsResult : std::int32_t { Succeeded = 0, Failed = 1 };

// Runs the three steps on the contour (no contour info, no local system
// override): the preparation without user sizes or quick mode, then the
// meshing; failed when the meshing answers 0 or the post-processing rejects
// the mesh. holes (when given) is emptied and, after a success, receives
// the points of each of the preparation's hole lists.
MeshingStepsResult RunMeshingSteps(ModContour& contour, QUARNOPT& options, MeshSizeRecord& sizeRecord,
                                   BorderLoops* holes);

// Meshes the contour (whose input nodes are the outer loop) inside the loops
// with an ExtBorderStructureInterface over them current, so that the other
// loops become holes: the Delaunay method without the refinement road (the
// advancing-front mesher), 3-node triangles or, with quad set, 4-node
// quadrilaterals, no smoothing. The element size is size when above 0, else
// the loops' total perimeter over their total point count; it is fixed as the
// EMI target size for the run. True when the meshing step succeeded and the
// post-processing accepted its mesh (a rejected mesh is rolled back).
bool MeshWithBorderLoops(ModContour& contour, const BorderLoops& loops, double size, std::int32_t quad);
