// Supports against rigid-body motions: whether the restraints hold every
// connected part of the structure against each motion it can make without
// straining.
//
// No element (membrane, plate or beam) stores energy in a rigid-body motion
// of its nodes, so a part whose restraints leave such a motion free is a
// mechanism and the global stiffness is singular, however the rounding of the
// factorisation comes out: on a long part the pivot of the free motion may
// keep 1e-6 of its diagonal, more than a well-held but slender structure
// keeps, so no pivot bound can tell the two apart. This check decides from the
// geometry and the restraints alone, whatever the mesh size.
//
// Pieces and hinges. Membrane nodes carry no rotation, so two elements that
// share a single node may turn against each other about it. A membrane part
// is therefore split into pieces: elements that share two or more nodes (an
// edge) belong to one piece, and a node of several pieces is a hinge. Each
// piece moves rigidly; at a hinge the pieces' translations are tied. Plate
// and beam nodes carry rotations, so in a plate analysis every part is one
// piece, whatever its elements share.
//
// The rigid motions of a piece are written in its own frame
// (coreStructureParts.h): unknowns a, b (translations along x, y) and r (the
// turn times the piece's size L), so that (ux, uy) = (a - r py, b + r px) at a
// node at (px, py) = ((x - xc) / L, (y - yc) / L); for plates w, the two tilts
// times L. Each restrained dof (along the node's local axes where it has a
// skew support) asks one combination of its piece's motions to vanish, and
// each hinge asks the x and y motions of its second, third, ... piece to
// equal those of its first: rows of a matrix C with three columns a piece,
// every row of order 1. The part is held when C has full rank.
//
// The rank test. G = C^T C is factorised block by block, a piece at a time
// (least coupled pieces first, so chains and trees of pieces cost no more than
// their rows): the pivot block of each piece is its 3 x 3 block of G less what
// the pieces eliminated before it carry. G is positive definite exactly when
// every pivot block is, and a pivot block's smallest eigenvalue bounds G's
// from above. A piece is held when its pivot block's smallest eigenvalue
// exceeds 1e-12 times the largest eigenvalue of its own block of G, so no
// combination of its motions is held less than 1e-6 times as firmly as the
// best held one. An exactly free motion leaves about 1e-16 there; supports a
// millionth of the part's size from being free (two pins 1e-6 L apart, all
// rollers 1e-6 rad from parallel, three hinges 1e-6 L from a line) are refused
// with it. A part of one piece is the 3 x 3 test of G itself.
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
  int32_t pieces = 1;      // pieces of the part (more than 1 only in membranes, joined at hinges)
  int32_t pieceNodes = 0;  // nodes of the piece whose motion `motion` describes (partNodes with one piece)
  std::string motion;      // the motion of that piece in words, with its direction, centre or axis
};

// Checks every part (nodes joined through elements of `structure`; nodes in
// no element are no part) in the order of its lowest node and answers the
// free motion of the first part not held (found false when every part is
// held). Restraints, skew systems, element node lists and the dof count (2
// membranes, 3 plates; any other count finds nothing) come from `structure`,
// coordinates from `geometry`; the analysis driver is both. A part whose
// coordinates are not finite is not judged. Time: about linear in the nodes
// and elements, plus the block factorisation of the pieces, which is linear in
// them for chains and trees of pieces.
coreFreeMotion FindFreeRigidMotion(coreSkylineOwner& structure, coreElementOwner& geometry);
