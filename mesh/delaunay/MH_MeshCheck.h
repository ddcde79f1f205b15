// Expensive consistency checks of a mesher's triangulation, for tests and for
// a debug switch: they walk every triangle and subsegment and change nothing
// (only the mesher's predicate counters move).
#pragma once

#include <cstdint>
#include <string>

class MH_Mesher;

struct MH_MeshReport {
  bool ok = true;
  std::string message;      // first fault found, with its coordinates
  double x = 0, y = 0;      // the first corner of the faulty triangle or subsegment
  uint32_t triangles = 0;   // live triangles (not marked for removal)
  uint32_t subsegments = 0; // live subsegments
  uint32_t hullEdges = 0;   // triangle edges facing outer space
};

// Topology and orientation: every live triangle has three vertices in strict
// counter-clockwise order (exact orientation > 0); each neighbour link is
// mutual and the shared edge has the same two vertices from both sides; a
// subsegment on an edge is linked back to that edge, its ends are the edge's
// ends, and the triangle across carries the same subsegment; the links
// between the subsegments of one segment lead to live subsegments that link
// back.
MH_MeshReport MH_CheckMesh(MH_Mesher& m);

// Constrained Delaunay property: every edge between two live triangles that
// carries no subsegment is locally Delaunay (the far apex is not strictly
// inside the circumcircle; exact in-circle test).
MH_MeshReport MH_CheckDelaunay(MH_Mesher& m);
