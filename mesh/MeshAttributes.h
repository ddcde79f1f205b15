// The mesh's links to the model that follow the model without a new meshing:
// per-node restraint flags and skew support directions from the model's node
// and edge supports, edge loads cut into pieces on element edges, and the
// elements inside each inner contour.
//
// Both builders read the model's records in place (ids are the model's; mesh
// node indices come from each ModelNode's meshIndex, written by the meshing)
// and the mesh's node coordinates, elements and edge node lists. Records that
// do not resolve against the mesh (a node added to the model after the
// meshing, an edge without a node list) are passed over.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "mesh/MeshData.h"

class ZarpModel2D;

// The attributes that follow the model's supports and edge loads.
struct MeshAttributeSet {
  std::map<int, MeshNodeSupport> nodeSupports;
  std::map<int, std::pair<double, double>> nodeDirections;
  std::vector<MeshLoadRecord> loadRecords;
};

// The node supports, skew directions and load pieces of a consistent mesh
// with elements (CheckMeshData) from the model's supports and edge loads.
//
// Node supports: the six flags of each NodeSupport are ORed into its mesh
// node. Edge supports, in edge id order, with F the edge's flags and N its
// node list:
//   - the end nodes N[0] and N[last] are tested first: the first edge support
//     reaching a node leaves its flags there (G); a later one whose end piece
//     turns against the node's skew direction ((1, 0) when it has none) by
//     more than |sin| 1e-5 while (G0 or G1) and (F0 or F1), or (G3 or G4)
//     and (F3 or F4), makes the node a corner: it gets (1, 1, F2, 1, 1, F5)
//     and loses its skew direction;
//   - then along every piece (a, b) of N, both ends: unless the edge's global
//     axes flag is set, when ((not a corner and F0) or F1 or F3 or F4) the
//     unit direction of b - a is added to the node's skew direction
//     (AccumulateUnitDirection); a node that is not a corner takes F.
// Edge loads, in id order, on an edge whose list has at least two nodes and
// a positive length len: each piece (a, b) with chord length l spans the
// load parameters t0 = c / len .. t1 = (c + l) / len (c the length before
// it); a piece with t0 > end or start > t1 is passed over, any other (also
// one that only touches the load's range) gives a MeshLoadRecord on the
// element edge of (a, b) with
//   piece start = (start - t0) len / l, load start 0   when t0 <= start + 1e-6
//              = 0,                 (t0 - start) / (end - start)  otherwise
//   piece end  = (end - t0) len / l,  load end 1       when t1 >= end - 1e-6
//              = 1,                 (t1 - start) / (end - start)  otherwise
// Element edges are numbered in element order (0: nodes 1-2, 1: 2-3, 2: 3-1
// or 3-4, 3: 4-1); an edge shared by two elements belongs to the first.
// Loads whose positions are not finite or that do not run from a start to a
// later end (start equal to end included), pieces of zero length and pieces
// on no element edge give no record.
MeshAttributeSet BuildMeshAttributes(const ZarpModel2D& model, const MeshData& mesh);

// The contour element lists of a consistent mesh: for every model contour other than 1
// (none when the model has fewer than two contours), the elements whose node
// mean lies in the polygon chained from its edges' node lists, the boundary
// included (with tolerances relative to the mesh's extent,
// coreGeometry::ForExtent, so the lists are the same at every scale). Chaining: the first edge's list is taken reversed when its first
// node is an end of the second edge's list; every following list is taken
// reversed when its last node equals the polygon's last node; then the
// closing repeat and every node equal to its predecessor are dropped. An
// edge without a node list contributes nothing.
std::map<int, std::vector<int>> BuildContourElementLists(const ZarpModel2D& model, const MeshData& mesh);

// Adds the unit vector of (dx, dy) to `direction` and normalises the sum.
// A zero (dx, dy) changes nothing; a sum of zero length (opposite pieces
// meeting head-on) leaves no direction: (0, 0), which the builder drops.
void AccumulateUnitDirection(std::pair<double, double>& direction, double dx, double dy);
