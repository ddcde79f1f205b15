#pragma once
// The case tables that cut one triangle or one quadrilateral at one straight
// line A-B, so that the pieces have edges along the line.
//
// Everything works in the plane (x, y); point equality is PointsEqual2D (both
// coordinates within the global geometric tolerance tol). A cut first
// classifies each element edge against the line (ClassifyEdgeAgainstLine) and
// tests whether the line's ends lie inside the element; a fixed case then
// names the pieces (corners renamed so that the edge named in the case becomes
// a-b):
//
//   T1  both ends inside the triangle     five triangles through both ends
//   T2  one end P inside, crossing X      (P,a,X) (P,b,X) (P,a,c) (P,b,c)
//   T3  one end P inside, a corner touched (P,a,b) (P,b,c) (P,c,a)
//   T4  crossings X on a-b, Y on b-c      (X,Y,b) (X,Y,c) (X,c,a)
//   T5  the line within edge a-b          (c,N,F) (c,N,a) (c,F,b)
//   T6  X on a-b, the line through c      (X,c,b) (X,c,a)
//   Q1  both ends inside the quadrilateral: Q8 when the line is parallel to
//       a side, else Q9
//   Q2  one end P inside, crossing X      (P,X,a) (P,X,b) (P,b,c) (P,c,d) (P,d,a)
//   Q3  one end P inside, a corner touched (P,a,b) (P,b,c) (P,c,d) (P,d,a)
//   Q4  crossings X on a-b, Y on b-c      (X,Y,b) (X,Y,d) (X,a,d) (Y,c,d)
//   Q5  crossings X on a-b, Y on c-d      quadrilaterals (X,Y,d,a) (X,Y,c,b)
//   Q6  X on a-b, the line through c or d (X,a,d) (X,b,c) (X,c,d)
//   Q8  both ends inside, parallel to a-b (N,b,c) (F,a,d), quadrilaterals
//       (N,F,a,b) (N,F,d,c)
//   Q9  two inner points P, Q             (P,a,b) (Q,c,d) (P,Q,b) (P,Q,d) (P,a,d) (Q,b,c)
//   Q10 the line along a diagonal         the two triangles of that diagonal
//
// A case adds its pieces only when every triangle passes IsTriangleValid and
// every quadrilateral IsQuadValid; otherwise it adds nothing and still counts
// as handled. Pieces keep the orientation the table gives them (the caller
// turns them to the element's). New nodes are made only through
// AddElementPiece (ElementSplitter.h), at z = 0.

#include "geometry/Point2D.h"
#include "mesh/prep/MeshPrepContext.h"

// Where the pieces of one cut go.
struct PieceCutTarget {
  MeshPrepContext& prep;  // makes the pieces' nodes; not owned
  NodePieceList& pieces;  // receives the pieces; not owned
  // Quadratic pieces: a mid-side point follows every corner.
  bool quadratic = false;
};

// Class of the edge P-Q against the line A-B; X receives the meeting point of
// the two lines when they are not parallel (else it is left as it was):
//   0  no contact of interest
//   1  proper crossing (X strictly inside both spans)
//   2  end on end, or a collinear edge touching the line at one end only
//   3  the line ends inside the edge (X = A or B)
//   4  the line passes through an end of the edge (X = P or Q)
//   5  the edge is the line (either direction)
//   6 .. 19  collinear overlaps:
//       6 the edge within the line, 11 the line within the edge,
//       12/14 B inside the edge with P = A / Q = A,
//       13/15 A inside the edge with P = B / Q = B,
//       7/8 Q inside the line with P = A / P = B,
//       9/10 P inside the line with Q = A / Q = B,
//       16/17 P inside the line and A / B inside the edge,
//       18/19 Q inside the line and A / B inside the edge.
// "Inside a span" is Point2D::SpanContains (strictly, 1e-6 from both ends).
// The edge and the line are collinear when both line ends lie within tol of
// the line P-Q.
int ClassifyEdgeAgainstLine(const Point2D& P, const Point2D& Q, const Point2D& A, const Point2D& B, Point2D& X);

// a, b, c pairwise distinct and c farther than tol from the line a-b.
bool IsTriangleValid(const Point2D& a, const Point2D& b, const Point2D& c);
// Pairwise distinct corners and a, b, c not collinear (the edges a-b and b-c
// against the lines b-c and c-a both meet end on end, class 2).
bool IsQuadValid(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d);
// P strictly inside the triangle: from every corner S, the line through P
// meets the opposite edge's line at X with |SX| > |SP| + 1e-6.
bool PointInsideTriangle(const Point2D& P, const Point2D& a, const Point2D& b, const Point2D& c);
// P on the same side of the four lines a-b, b-c, c-d, d-a (side tolerance
// 1e-10) and at least tol from each of them.
bool PointInsideQuad(const Point2D& P, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d);

// Adds the triangle a, b, c (with mid-side points when quadratic). A triangle
// that fails IsTriangleValid is not added; the warning "Triangle (x,y,z)
// (x,y,z) (x,y,z)" (corners in contour coordinates) goes to the process mesh
// log.
void AddTriangle(const PieceCutTarget& target, const Point2D& a, const Point2D& b, const Point2D& c);
// Adds the quadrilateral a, b, c, d (with mid-side points when quadratic)
// when IsQuadValid holds; otherwise nothing.
void AddQuadrilateral(const PieceCutTarget& target, const Point2D& a, const Point2D& b, const Point2D& c,
                      const Point2D& d);

// Cuts the triangle a, b, c at the line A-B. True when the triangle was
// handled: pieces may have been added, or none when the case's pieces were
// not all valid or the triangle is degenerate (corners not distinct, or c
// within 1e-6 of the line a-b). False when the line does not cut it (A = B,
// the line misses it or only touches it).
bool CutTriangle(const PieceCutTarget& target, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& A,
                 const Point2D& B);
// The same for the quadrilateral a, b, c, d; corners that are not pairwise
// distinct answer true with nothing added.
bool CutQuadrilateral(const PieceCutTarget& target, const Point2D& a, const Point2D& b, const Point2D& c,
                      const Point2D& d, const Point2D& A, const Point2D& B);
