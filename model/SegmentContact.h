// Scale-free contact tests of two segments, of a point and a segment, and of a
// point's leftward ray and a segment: the measures of the model's validation.
//
// Each test judges its operands by a measure of their own, so the answer does
// not change when the operands are scaled or moved together (up to the
// rounding of their coordinates): a figure a hundred-thousandth of the plate
// gets the verdict it would get at the plate's size; nor when a segment's ends
// are given the other way round (the edit checks store an edge from its first
// node, Validate walks it as a figure does). Signs come from the exact
// orientation predicate (geometry/ExactPredicates.h); a touching band decides
// when operands meet. The band of a pair of segments is
//   1e-6 x the shorter segment's length + 16 units in the last place of the
//   largest coordinate magnitude among the four ends,
// the first term the relative reach of the old parameter tolerance (1e-6 of a
// segment), the second the rounding a point computed to lie on a segment can
// carry. The band of a point against one segment uses that segment's length.
// The bands lie within SegmentGrid's margins, so a grid query finds every
// segment a test can report.
//
// Coordinates that are not finite, and segments of zero length, meet
// nothing (the old tests' answer for them).
#pragma once

// How two segments meet.
enum class SegmentContact {
  kApart,  // no common point and no end within the band of the other segment
  kTouch,  // an end of one lies within the band of the other (a shared end,
           // an end on the other's side, a collinear overlap)
  kCross,  // they cross at one point inside both, every end clear of the
           // other segment
};

SegmentContact ContactOfSegments(double ax, double ay, double bx, double by, double cx, double cy,
                                 double dx, double dy);

// The conflict rule of the pairwise tests: a crossing always conflicts, a
// touch when `touching` holds.
inline bool SegmentsConflict(double ax, double ay, double bx, double by, double cx, double cy,
                             double dx, double dy, bool touching) {
  const SegmentContact c = ContactOfSegments(ax, ay, bx, by, cx, cy, dx, dy);
  return c == SegmentContact::kCross || (touching && c == SegmentContact::kTouch);
}

// Whether (x, y) lies within the band of the segment (a)-(b): at most 1e-6 of
// its length plus the rounding of the coordinates away from it. A segment of
// zero length holds only points within the rounding of its point.
bool PointTouchesSegment(double x, double y, double ax, double ay, double bx, double by);

// The crossing-parity step of the point-in-ring test: whether the side
// (a)-(b) crosses the row of (x, y) strictly left of the point, with the
// half-open rule (a side counts when y lies in (lower end, upper end]), so a
// closed ring is crossed an even number of times by any whole row. Decided
// by the exact orientation, so the parity is that of the true coordinates.
bool SideCrossesRowLeftOf(double x, double y, double ax, double ay, double bx, double by);
