// Connected parts of a structure, and the frame in which their rigid-body
// motions are written.
//
// A part is a set of nodes joined through elements (any two nodes of one
// element are joined); nodes in no element belong to no part. A part's frame
// is the centre (xc, yc) of its nodes' box and the box's larger side L (1 for
// a part of one point), so that positions (x - xc) / L lie in [-1/2, 1/2]
// whatever the structure's place and units.
//
// The rigid-body motions of a part in that frame, each of order 1 at every
// node:
//   membranes (ux, uy):  translation along x (1, 0); translation along y
//                        (0, 1); the turn (-(y - yc) / L, (x - xc) / L);
//   plates (w, rx, ry):  w = 1; the tilt w = (x - xc) / L, rx = -1 / L; the
//                        tilt w = -(y - yc) / L, ry = 1 / L.
// A generalised force vector f (node loads, reactions) has the resultant
// phi . f on motion phi: the force along x or y (or z) and the moments over L.
#pragma once

#include <cstdint>
#include <vector>

class coreElementOwner;
class coreSkylineOwner;

// Centre of a box and its larger side.
struct coreRigidFrame {
  double xc = 0.0, yc = 0.0;
  double length = 1.0;  // positive and finite
};

struct coreStructurePart {
  std::vector<int32_t> nodes;  // ascending, 0-based mesh nodes
  coreRigidFrame frame;
};

struct coreStructureParts {
  std::vector<coreStructurePart> parts;  // in the order of their lowest node
  std::vector<int32_t> partOfNode;       // per node: its part, -1 for a node in no element
  std::vector<double> x, y;              // per node: coordinates (0 for a node in no element)
};

// The parts of `structure`'s elements (element node lists from `structure`,
// coordinates from `geometry`; node numbers outside 0 .. GetNodeCount() - 1
// are skipped). Empty for a structure without nodes.
coreStructureParts FindStructureParts(coreSkylineOwner& structure, coreElementOwner& geometry);

// The root of i in a union-find forest (parent[i] == i at a root), halving
// the path on the way.
int32_t UnionFindRoot(std::vector<int32_t>& parent, int32_t i);

// The frame of the listed nodes (coordinates from x, y); length 1 when they
// span no positive finite extent.
coreRigidFrame FrameOfNodes(const std::vector<int32_t>& nodes, const std::vector<double>& x,
                            const std::vector<double>& y);

// Entries of rigid motion `mode` (0, 1, 2 in the order above) at a node at
// (x, y) for `dofs` dofs per node (2 or 3), written to phi[0 .. dofs - 1].
void RigidMotionAt(const coreRigidFrame& frame, int32_t dofs, int32_t mode, double x, double y, double* phi);
