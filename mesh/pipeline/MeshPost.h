// The post-processing step's front object (MeshPost) and its implementation
// object (d4MeshPost): the last of a run's three steps. Run checks the mesh
// the meshing step wrote into the structure and rejects it when it is not
// acceptable, rolling the structure back to the state before the engine ran
// (the meshing step's nodesBefore and elementsBefore) where it says so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/UserEleData.h"
#include "mesh/engines/MeshOptions.h"

class MeshMesh;
class MeshPost;
class MeshPrep;
class ModContour;

// The proper crossing of the coplanar segments p-q and r-s: 1 when they cross
// in the plane of p, q and r (or p, q and s), 0 when they do not, lie in no
// common plane (r or s off the plane by the tolerance) or give no plane.
// at (when given) gets the crossing point, or a cleared point.
std::int16_t SegmentsCross3D(const Point3D& p, const Point3D& q, const Point3D& r, const Point3D& s, Point3D* at);

class d4MeshPost {
 public:
  explicit d4MeshPost(MeshPost* owner) : owner(owner) {}
  virtual ~d4MeshPost() = default;
  d4MeshPost(const d4MeshPost&) = delete;
  d4MeshPost& operator=(const d4MeshPost&) = delete;

  // Empties every element (old or new) that uses a node index outside the
  // node list or a node farther than 10 x the input nodes' box diagonal from
  // the box centre. 1 when an element was emptied; 0 otherwise and for a
  // structure of fewer than 3 input nodes.
  std::uint8_t DropFarElements();
  // Coons meshes: 1 when edges of two new elements that follow one another
  // in some node's element list cross (SegmentsCross3D).
  std::uint8_t FindCrossingEdges();
  // Tests the new elements against the preparation's user lines, then its
  // user line pieces; a line crossed by an element is found. With collectAll
  // (and not the blocked-Coons road) every crossed line of the first pass
  // that finds one is split in two at its middle for the next attempt after
  // a roll-back. Answers whether a crossing was found.
  std::uint8_t BorderPass(std::int8_t collectAll);
  // Erases the nodes and elements the meshing step added and empties the
  // structure's node index.
  void RollBackMesh();
  // Whether the new elements tile the prepared region: the outer node loop
  // less the hole and blocked loops (their node items; division nodes lie
  // on the straight segments between them). Every new element of three or
  // more nodes must name distinct nodes, no two may run along one edge the
  // same way, and the length of their boundary must be the loops' length;
  // in a plane they must also turn one way round, none twisted, and their
  // areas add up to the region's. 0 when they do, else 1 with what is wrong
  // in why (when given). No new element does not tile a region.
  std::uint8_t CheckCoverage(std::string* why);

  // The x and y intervals of every new element of more than two nodes (other
  // elements keep (3.4028235e38, 3.4028235e38)), the largest x and y extents,
  // and the element positions sorted by interval start along x and along y.
  void BuildElementIntervals();
  // The first contact kind that counts as a crossing of the element's edges
  // with the segment p1-p2 (1; in pass 0 also 3 unless an edge end lies on
  // the segment's line), 0 when none. Elements of fewer than 3 nodes never
  // cross.
  std::int16_t ElementCrossesSegment(std::int32_t pass, std::int32_t element, const Point3D& p1, const Point3D& p2,
                                     Point3D* at);

  MeshPost* owner;  // not owned
  QUARNOPT options;
  MeshSizeRecord sizeRecord;

  // BuildElementIntervals' results, by position among the new elements.
  struct Interval {
    double x0 = 3.4028235e38, x1 = 3.4028235e38, y0 = 3.4028235e38, y1 = 3.4028235e38;
  };
  std::vector<Interval> intervals;
  std::vector<std::int32_t> byX;
  std::vector<std::int32_t> byY;
  double widestX = 0.0;
  double widestY = 0.0;
};

class MeshPost {
 public:
  // Stores the pointers (none owned), creates the implementation object and
  // points a null options or size-record pointer at its copies.
  MeshPost(MeshPrep* prep, MeshMesh* mesh, ModContour* structure, QUARNOPT* options, MeshSizeRecord* sizeRecord);
  virtual ~MeshPost() = default;
  MeshPost(const MeshPost&) = delete;
  MeshPost& operator=(const MeshPost&) = delete;

  // 0 accepted; 1 rejected:
  //   - quick mode: 0 at once;
  //   - without skipSync, elements using far nodes are emptied (rejected);
  //   - a Delaunay run that asked for a retry is rolled back (rejected);
  //   - off the Delaunay road of the mesher facade and without skipSync, a
  //     new element crossing a user line rejects (rolled back, lines split);
  //   - Coons: crossing element edges raise the failure state and roll back;
  //   - off the facade's road (whose caller, the mesh object, checks the
  //     mesh against the model's region): new elements that do not tile the
  //     prepared region (CheckCoverage) are rolled back, logged, and raise
  //     the failure state of a Coons run.
  std::int32_t Run();

  ModContour* structure;  // not owned
  QUARNOPT* options;      // the caller's, or impl's copy
  MeshSizeRecord* sizeRecord;
  std::unique_ptr<d4MeshPost> impl;
  MeshPrep* prep;  // not owned
  MeshMesh* mesh;  // not owned
};
