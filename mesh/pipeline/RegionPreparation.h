// Region preparation: how the meshed contour relates to the other contours of
// the structure provider. The work is done by d4MeshPrep's members
// (InsertContactNodes, PrepareRegion, AssignSegmentDivisions,
// MarkSharedContour, CollectUserLinePoints; MeshPrep.h); these are the free
// helpers they use, kept here so they can be tested on their own.
//
// Contour numbers are the provider's, 1 to GetContourCount. A contour's mark
// (GetContourMark / SetContourMark) names the contour id that claimed it as a
// hole or blocked contour of its region; 0 is unclaimed.
#pragma once

#include <cstdint>

class ExtStructureInterface;
class ModContour;

// Erases every input node of c whose mark has bit value 2 (contact nodes a
// former preparation inserted). Null does nothing.
void RemoveInsertedContactNodes(ModContour* c);

// Claims contour i for id: false when i < 1, id < 0 or the mark is id
// already; with single, false unless the contour has at most one piece and
// is not an outer contour; otherwise the mark becomes id and true.
bool ClaimContourMark(std::int32_t i, std::int32_t id, ExtStructureInterface* s, bool single);
// Releases contour i from id: false when i <= 0, id <= 0 or the mark is not
// id; with single, false unless the contour has at most one piece; otherwise
// the mark becomes 0 and true.
bool ReleaseContourMark(std::int32_t i, std::int32_t id, ExtStructureInterface* s, bool single);

// A 2D box: (xmin, ymin, xmax, ymax).
struct Box2D {
  double xmin = 0.0;
  double ymin = 0.0;
  double xmax = 0.0;
  double ymax = 0.0;
};

// The boxes overlap by more than minus the mean of the two margins:
// with x0 = max(xmin), x1 = min(xmax) (likewise y) and e = (ea + eb) / 2,
// x1 > x0 - e and y1 > y0 - e.
bool BoxesOverlapWithin(const Box2D& a, const Box2D& b, double ea, double eb);

// The two contours have the same number of input nodes and every input node
// of a has an input node of b closer than 1000 x the geometric tolerance.
// Two empty contours coincide; a null contour coincides with nothing.
bool ContoursCoincide(const ModContour* a, const ModContour* b);
