// ExtMesher2d: the mesher facade through which the mesh object hands plain
// numbers to the meshing pipeline. It takes points, the outer ring, hole
// rings, boundary segments and point mesh sizes, runs the preparation,
// meshing and post-processing steps once (Mesh), and answers the elements,
// the node coordinates and, per boundary segment, the mesh nodes on it.
//
// Everything it is given is kept in its structure provider (d4ExtMesher2d),
// whose outer contour also receives the nodes and elements the engines make.
// Point indices are 0-based positions in the outer contour's node list (the
// contour counts from 1). The points added come first in the mesh's nodes,
// in the order added.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "mesh/pipeline/d4ExtMesher2d.h"

class ExtMesher2d {
 public:
  ExtMesher2d();
  // Clears the process's current structure when it is this facade's
  // provider, then deletes the hole contours and the provider.
  virtual ~ExtMesher2d();
  ExtMesher2d(const ExtMesher2d&) = delete;
  ExtMesher2d& operator=(const ExtMesher2d&) = delete;

  // Adds (x, y, 0) to the outer contour, merging with a node within the merge
  // distance (100 x the geometric tolerance); the point's index (an earlier
  // one when merged), -1 for a point that is not finite.
  int AddPoint(double x, double y);
  // Adds the segment between points a and b (a two-node element of the outer
  // contour) and answers its index; a segment already added either way round
  // answers its index and adds nothing.
  int AddSegment(int a, int b);
  // Appends the points of the ring, in order, as the outer boundary (input
  // nodes of the outer contour); indices outside the points are skipped.
  void AddNodes(const std::vector<int>& ring);
  // A hole ring: a new contour whose input nodes are the ring's points (the
  // origin for an index outside the points). An empty ring adds nothing.
  void AddContour(const std::vector<int>& ring);
  // Adds the point and a refinement entry of the given size for it.
  void AddRefinementPoint(double x, double y, double p, double q, double size);
  // A refinement entry of the given size for an existing point; an index
  // outside the points is ignored.
  void SetPointMeshSize(int point, double size);

  // One meshing run with Delaunay options (element type 0: three-node
  // triangles, 1 or 2: four-node quadrilaterals, 3 six-node triangles, 4
  // eight-node quadrilaterals; quadratic for types other than 0, 1, 2) and
  // target size `size`. Whatever the outcome, the outputs get what the outer
  // contour then holds: elements of more than two nodes (0-based indices),
  // node coordinates (nodes the engines took out are left out and the
  // indices follow), the segments (when not null) and, per segment, the
  // mesh nodes on it from its first point to its second. 0 success, 1
  // failure (the steps' messages are in the meshing log). Success means the
  // steps accepted the mesh; whether it covers the region is the caller's
  // check (the mesh object makes it against the model).
  int Mesh(int elementType, double size, int* elementCount, std::vector<std::vector<int>>& elements,
           std::vector<double>& x, std::vector<double>& y, std::vector<std::vector<int>>& segmentNodeLists,
           std::vector<std::pair<int, int>>* segments);

  d4ExtMesher2d& Provider() { return *provider_; }

 private:
  std::unique_ptr<d4ExtMesher2d> provider_;  // owned
  std::map<std::pair<int, int>, int> segmentIndex_;  // (min, max) point pair -> segment index
};
