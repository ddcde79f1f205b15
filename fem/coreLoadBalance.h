// How many significant digits an analysis kept, read from the balance of its
// reactions against its loads.
//
// On every connected part (coreStructureParts.h) the loads and the reactions
// of a solved case sum to zero on each rigid-body motion of the part: no
// element stores energy in such a motion, so the element forces cancel in
// it. Rounding of the solution leaves a residual K u - F at the free dofs; the
// factorisation is backward stable, so that residual is small against
// |K| |u|, but a badly conditioned structure (a slender strip, say) has
// |K| |u| many orders of magnitude above its loads, and what the residual
// then adds to a resultant reaches the loads' own size. The unbalanced
// resultant against the loads is the relative error that the reactions, and
// with them the displacements' global response, carry.
//
// For each part and each of its three rigid motions phi (membranes: the two
// translations and the turn; plates: w and the two tilts; rotations over the
// part's size L, so every resultant is a force):
//   unbalanced = | sum over the part's dofs of phi_i (F_i + R_i) |
//   loads      = sum over the part's dofs of | phi_i F_i |
// (F the loads and R the reactions, both in global axes; R is zero at
// unrestrained dofs). A part's error is its largest unbalanced resultant
// over its largest load resultant; a part without loads is measured against
// the largest load resultant of all parts. The digits kept are
// -log10(error), capped at 17.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct coreStructureParts;

struct coreLoadBalance {
  double error = 0.0;       // the worst part's unbalanced resultant over its loads (0 when balanced exactly)
  int32_t part = -1;        // that part (index in the parts), -1 when no part is unbalanced
  int32_t motion = -1;      // its rigid motion with the largest unbalanced resultant (0, 1, 2)
  double unbalanced = 0.0;  // that resultant
  double loads = 0.0;       // the loads' resultant it is measured against
  double Digits() const;    // -log10(error), 17 for an error below 1e-17
};

// The balance of one load case. `dofs` is 2 (membranes) or 3 (plates);
// F holds the loads node by node (nodes x dofs), `reactions` per supported
// node its dofs' reactions in global axes (missing nodes have none).
coreLoadBalance MeasureLoadBalance(const coreStructureParts& parts, int32_t dofs, const std::vector<double>& F,
                                   const std::map<int32_t, std::vector<double>>& reactions);
