// Whether the boundary rings a meshing hands to the mesher cross.
//
// The outer contour and the holes go to the mesher as rings of points (arcs
// split into pieces). Rings whose pieces cross (meet at one point inside
// both) bound no region: no mesh can have them as its boundary, and the
// request is refused with the place named. The model validates its figures
// with arcs in 12 steps, so a hole can poke through an arc of the outer
// contour between two of those steps, or two arcs pass each other there.
// Rings that touch at a point or run along one another do not cross.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/Point2D.h"

// A crossing: piece `piece` of ring `ring` (from its point piece to piece + 1,
// cyclically) and piece `otherPiece` of ring `otherRing`.
struct RingCrossing {
  std::size_t ring = 0;
  std::size_t piece = 0;
  std::size_t otherRing = 0;
  std::size_t otherPiece = 0;
};

// The first crossing of the rings (point indices into `points`), by exact
// orientation tests; none when no two pieces cross. Pieces are compared
// only where their boxes overlap.
std::optional<RingCrossing> FindRingCrossing(const std::vector<std::vector<int>>& rings,
                                             const std::vector<Point2D>& points);
