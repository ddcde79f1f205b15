// How a meshing splits the model's arc edges into points.
//
// Steps. An arc runs the shorter way round between its stored angles, from
// the angle of its first node to that of its second (EndAnglesOfArc). For a
// split length s it is cut into n = max(3, |second - first| r / s) steps (n a
// real number); its interior points lie at the angles first + k v,
// v = (second - first) / n, for k = 1, 2, ... while the angle stays more
// than half a step short of the second end.
//
// Lobes. Two edges of a figure meet at their shared node N. When one of them
// is an arc, its circle can meet the other edge (a line, or another arc's
// circle) a second time, at X, inside both: from N to X the arc runs on the
// wrong side of its neighbour, and the two enclose a thin lobe outside the
// figure (the arc leaves N just past the neighbour's direction and curves
// back across it). The model validates its figures with every arc in 12
// steps, which step over a lobe that lies within an arc's first twelfth.
// Split finer, the arc's points can fall into the lobe, and the boundary
// then crosses itself there. Where the points as split cross the neighbour
// as split, the arc's points up to X and those within kLobeClearance of arc
// beyond X (or half a step, when that is more) are left out at that end: the
// arc's first piece then runs from N straight to a point on the figure's
// side of the neighbour, clearing it by about half that angle. Ends whose
// points stay clear of the neighbour keep them all.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "model/ModelRecords.h"

class ZarpModel2D;

// The arc (radians) beyond a lobe whose points are left out with it.
inline constexpr double kLobeClearance = 2.0 * 3.14159265358979323846 / 180.0;

// The angles (radians) of an arc's two ends along the shorter way round
// between its stored angles: `first` at the edge's first node, `second` at
// its second; second - first is the signed sweep. The ends are told apart by
// which of the stored angles' points lies nearer the first node.
struct ArcEndAngles {
  double first = 0.0;
  double second = 0.0;
};
ArcEndAngles EndAnglesOfArc(const ModelEdge& edge, const ModelNode& first, const ModelNode& second);

// The interior points of an arc split for a length: their angles are
// Angle(k) for the step numbers k, and Fraction(k) of the sweep lies between
// each and the first node.
struct ArcSteps {
  double first = 0.0;  // angle of the first node
  double step = 0.0;   // v
  double count = 0.0;  // n
  std::vector<double> k;
  double Angle(double s) const { return first + s * step; }
  double Fraction(double s) const { return s / count; }
};
// The steps of the arc for split length s (the arc's data finite, s > 0);
// the step numbers only when there are at most maxSteps steps.
ArcSteps StepsOfArc(const ModelEdge& edge, const ModelNode& first, const ModelNode& second, double s,
                    double maxSteps);

// The parts of an arc's sweep left out at its ends, as fractions from the
// first and from the second node: the interior points with Fraction(k) at
// most fromFirst, or at least 1 - fromSecond. 0 where nothing is left out.
struct ArcCut {
  double fromFirst = 0.0;
  double fromSecond = 0.0;
};

// The cuts of every arc edge of the model's closed contours and holes whose
// points, split for length s, would cross a neighbouring edge of a figure
// (the larger cut where two figures share an arc), by edge id; other arcs are
// not listed. Computed in coordinates about each shared node; edges or nodes
// the model does not hold, arcs whose data are not numbers and arcs that
// length would cut into more than maxSteps steps are passed over.
std::map<int32_t, ArcCut> FindArcCuts(const ZarpModel2D& model, double s, double maxSteps);
