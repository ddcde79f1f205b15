// The boundary lists that open every meshing step: MeshGener::BuildCoonsSides
// turns the meshed contour's input nodes into structure nodes and into the
// boundary node list the engines take (s0) and, for the Coons method, cuts
// that boundary at three or four corners into the sides of a Coons patch
// with division counts from the options, balanced so that facing sides match.
//
// Lists are the engines' node lists (BoundaryNodeLists.h); segment records
// are copies of the input nodes' DefNodeDataset, one per list item (the two
// items of a division pair each get the record of the node before them).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class MeshMesh;

class MeshGener {
 public:
  // owner: the meshing step (not owned) whose structure, options and
  // preparation are used.
  explicit MeshGener(MeshMesh* owner) : owner(owner) {}
  virtual ~MeshGener() = default;
  MeshGener(const MeshGener&) = delete;
  MeshGener& operator=(const MeshGener&) = delete;

  // Empties the four side lists, then:
  //   - every method: the structure's input nodes become nodes (StaticAddNode
  //     kind 1 of their local positions), each followed by a division pair
  //     (-2, k) when its division count k > 0, the quadratic option is on
  //     (k' = 2k + 1) or divisionsV > 0; the list turns counter-clockwise
  //     (reversed, pairs kept, when NodeContourOrientation gives +1) for the
  //     Coons and Delaunay methods;
  //   - methods other than Coons: that list is s0;
  //   - Coons: the corners (FindTriangleCorners or FindQuadCorners, else
  //     FindConvexCorners) in the list's direction cut it into s0..s2 (three
  //     sides) or s0..s3; with divisionsV > 0 the computed divisions follow
  //     divisionsU and divisionsV; BalanceCoonsSides equalises them. Corners
  //     of quality 0.1 or less leave every side empty.
  // Answers 1.
  std::int32_t BuildCoonsSides(std::vector<std::int32_t>& s0, std::vector<std::int32_t>& s1,
                               std::vector<std::int32_t>& s2, std::vector<std::int32_t>& s3);

  MeshMesh* owner;  // not owned
};

// Reverses the order of the corners c[0 .. n-1] (c[n-1] repeats c[0], so the
// first stays first) when more consecutive pairs run against the list than
// along it; n is found at the first 0 after c[0] (5 without one).
void OrientCornerSequence(std::array<std::int32_t, 6>& c, const std::vector<std::int32_t>& list);
