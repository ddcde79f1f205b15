// What a figure is to the pairwise rules of the model's validation, and the
// rule itself: which pairs of sides are tested, and whether touching counts.
#pragma once

// Contour 1, another contour, a hole, a free edge (use count 0).
enum class FigureRole { kOuter, kInner, kHole, kFree };

// The touching flag with which sides of figures of roles a and b (the same
// figure when `same`) are tested, or -1 when they are not tested: the rules
// of a new edge of the figure being built, applied to every pair of figures.
// A hole neither crosses nor touches contour 1 or another hole; an inner
// contour or a free edge does not cross contour 1 or a hole; inner contours
// and free edges are not tested against each other; a figure does not cross
// itself, and a free edge's pieces (one arc) are not tested among themselves.
inline int FigurePairRule(FigureRole a, FigureRole b, bool same) {
  using R = FigureRole;
  if (same) return a == R::kFree ? -1 : 0;
  if (b == R::kHole && a != R::kInner && a != R::kFree) return 1;
  if (a == R::kHole && b != R::kInner && b != R::kFree) return 1;
  const bool aBounds = a == R::kOuter || a == R::kHole;
  const bool bBounds = b == R::kOuter || b == R::kHole;
  if (aBounds != bBounds) return 0;
  return -1;
}
