/*
 * Splits each ring into segments between consecutive points, closing it back to its start, and
 * keeps a bounding box per segment in a parallel list. Pairs whose boxes overlap are tested
 * exactly, and only proper crossings count. The smallest crossing by ring and piece index is
 * returned.
 */
#include "mesh/RingCrossing.h"

#include <algorithm>
#include <tuple>

#include "contour/BoxPairSearch.h"
#include "geometry/ExactPredicates.h"

std::optional<RingCrossing> FindRingCrossing(const std::vector<std::vector<int>>& rings,
                                             const std::vector<Point2D>& points) {
  struct Piece {
    std::size_t ring, index;
    Point2D a, b;
  };
  std::vector<Piece> pieces;
  std::vector<PairBox> boxes;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const std::vector<int>& ring = rings[r];
    // Rings of fewer than two points have no piece; a two-point ring gives two opposite pieces.
    if (ring.size() < 2) continue;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const int i = ring[k], j = ring[(k + 1) % ring.size()];
      // Pieces with an index outside points are skipped, but k still counts them, so piece numbers
      // stay positions in the ring.
      if (i < 0 || j < 0 || static_cast<std::size_t>(i) >= points.size() || static_cast<std::size_t>(j) >= points.size())
        continue;
      const Point2D& a = points[static_cast<std::size_t>(i)];
      const Point2D& b = points[static_cast<std::size_t>(j)];
      pieces.push_back({r, k, a, b});
      boxes.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), 0});
    }
  }
  std::optional<RingCrossing> first;
  for (const auto& [i, j] : OverlappingBoxPairs(boxes, false)) {
    const Piece& p = pieces[i];
    const Piece& q = pieces[j];
    if (ClassifySegmentCrossing(p.a, p.b, q.a, q.b) != SegmentCrossing::Proper) continue;
    const RingCrossing found{p.ring, p.index, q.ring, q.index};
    auto key = [](const RingCrossing& c) { return std::make_tuple(c.ring, c.piece, c.otherRing, c.otherPiece); };
    // Keeping the least tuple makes the answer independent of the order in which pairs come back.
    if (!first || key(found) < key(*first)) first = found;
  }
  return first;
}
