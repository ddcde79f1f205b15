#pragma once
// Drawing-style edits of a straight line or a circular arc lying in space,
// against a list of cutting segments: extending it at one end to the nearest
// cutting segment, and trimming away the part around a picked point between
// the nearest cuts on either side.
//
// A line is given by its ends P1, P2; an arc by its start P1, its end P2 and a
// point P3 on it between them. Results are appended to the caller's list: a
// line piece as two points (start, end), an arc as three (start, end, a point
// on it).
//
// Each cutting segment (s0, s1) is handled in its own plane: the frame with
// origin s0, x axis towards s1 and P1 in its xy plane (P2, then for arcs P3,
// when P1 gives no frame); the segment is skipped when no frame forms or when
// the line or arc is not in that plane (|local z| < tol for P1, P2 and P3;
// 100 tol for TrimLineAtSegments; the pick is not tested). The work is done on
// the local x and y, and found points are taken back to space with z = 0.
// Between segments a later candidate wins only when strictly nearer.
//
// tol is the global geometric tolerance (GetGeomTolerance). Nothing is
// reported: the results say what was appended, and pieces shorter than tol are
// not appended.

#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/UserEleData.h"

// A cutting segment: start s0, end s1.
using CuttingSegment3D = std::pair<Node3, Node3>;

// Extends the line at E (P2 when atP2, else P1) to the nearest crossing X of
// a cutting segment's line (within the segment only, strictly, when
// withinSegment) that lies beyond E: both ends strictly on one side of the
// segment's line (y1 y2 > tol) and E not farther from it than the other end F.
// Crossings within 100 tol of E do not count. Appends F and X and returns 1;
// returns 0 with out untouched when no crossing qualifies.
std::int16_t ExtendLineToSegments(const Point3D& p1, const Point3D& p2, const std::vector<CuttingSegment3D>& segments,
                                  bool atP2, std::vector<Point3D>& out, bool withinSegment);

// Extends the arc at E (P2 when atP2, else P1) along its circle to the nearest
// contact X of the circle with a cutting segment's line (with withinSegment,
// on the segment) that is not on the arc already. Of two such contacts the one
// nearer along the circle from P3 through E is taken; contacts within 100 tol
// of P3 in angle do not count. Appends F, X and P3 (the arc from F to X through
// P3) and returns 1; 0 when nothing qualifies.
std::int16_t ExtendArcToSegments(const Point3D& p1, const Point3D& p2, const Point3D& p3,
                                 const std::vector<CuttingSegment3D>& segments, bool atP2, std::vector<Point3D>& out,
                                 bool withinSegment);

// Cuts the line at the contacts with the cutting segments nearest to the pick
// on P1's side and on P2's side (contacts within 100 tol of the pick ignored)
// and removes the part between. Appends P1-X1 when P1's side has a cut longer
// than tol, then X2-P2 likewise; returns the number of pieces (0 to 2). A side
// without a cut loses everything from the pick to its end.
std::int16_t TrimLineAtSegments(const Point3D& p1, const Point3D& p2, const Point3D& pick,
                                const std::vector<CuttingSegment3D>& segments, std::vector<Point3D>& out);

// The same for an arc: the pick is moved radially onto the circle (T); a
// contact X of the arc with a cutting segment cuts on P2's side when T lies on
// the part P1-X, on P1's side when T lies on X-P2, and is ignored when T lies
// on neither (the pick's projection is off the arc) or when X is within
// 100 tol of an end. Per side the contact nearest to T in angle wins. Appends
// (P1, X1, K1) and (X2, P2, M2), K1 and M2 the midpoints of the kept parts,
// each only when longer than tol; returns the number of arcs (0 to 2).
std::int16_t TrimArcAtSegments(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& pick,
                               const std::vector<CuttingSegment3D>& segments, std::vector<Point3D>& out);
