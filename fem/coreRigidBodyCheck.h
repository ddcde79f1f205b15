// Supports against rigid-body motions: whether the restraints hold every
// connected part of the structure against each motion it can make without
// straining.
//
// No element (membrane, plate or beam) stores energy in a rigid-body motion
// of its nodes, so a connected part whose restraints leave such a motion free
// is a mechanism and the global stiffness is singular, however the rounding
// of the factorisation comes out: on a long part the pivot of the free motion
// may keep 1e-6 of its diagonal, more than a well-held but slender structure
// keeps, so no pivot bound can tell the two apart. This check decides from
// the geometry and the restraints alone, whatever the mesh size.
//
// The rigid motions of a part, about the centre (xc, yc) of its nodes' box,
// L the box's larger side (1 for a part of one point):
//   membranes (ux, uy):  translation along x, translation along y, and the
//                        turn ux = -(y - yc) / L, uy = (x - xc) / L;
//   plates (w, rx, ry):  w = 1; the tilt w = (x - xc) / L, rx = -1 / L; the
//                        tilt w = -(y - yc) / L, ry = 1 / L
//                        (a point at height z moves z rx along x).
// Each restrained dof (along the node's local axes where it has a skew
// support) asks one combination of the three motions to vanish: one row of a
// matrix C with three columns, rotations counted times L so that every row is
// of order 1 in length units. The part is held when C has rank 3: the
// smallest eigenvalue of C^T C exceeds 1e-12 times the largest, so no
// combination of the motions is held less than 1e-6 times as firmly as the
// best held one. An exactly free motion leaves about 1e-16 there; supports a
// millionth of the part's size from being free (two pins 1e-6 L apart, all
// rollers 1e-6 rad from parallel) are refused with it.
#pragma once

#include <cstdint>
#include <string>

class coreElementOwner;
class coreSkylineOwner;

// A rigid-body motion the supports leave free.
struct coreFreeMotion {
  bool found = false;
  int32_t node = -1;       // the part's node that moves most (0-based mesh node), lowest index among equals
  int32_t dof = -1;        // its dof that moves most (0-based; in the node's local axes where it has
                           // a skew support, as its equations are; rotations counted times L)
  int32_t partNodes = 0;   // nodes of the part
  std::string motion;      // the motion in words, with its direction, centre or axis
};

// Checks every part (nodes joined through elements of `structure`; nodes in
// no element are no part) in the order of its lowest node and answers the
// free motion of the first part not held (found false when every part is
// held). Restraints, skew systems, element node lists and the dof count (2
// membranes, 3 plates; any other count finds nothing) come from `structure`,
// coordinates from `geometry`; the analysis driver is both.
coreFreeMotion FindFreeRigidMotion(coreSkylineOwner& structure, coreElementOwner& geometry);
