/*
 * Cuts one planar triangle or quadrilateral along a segment A-B into pieces whose edges follow the
 * segment. CutTriangle and CutQuadrilateral first test whether the segment's ends lie inside the
 * element, then classify every edge with ClassifyEdgeAgainstLine and pick the first case whose
 * pattern of classes matches, trying edges in a fixed order and renaming corners so the case's
 * edge comes first. Each case lists its pieces in a PieceSet, which checks every piece before
 * handing any to AddTriangle or AddQuadrilateral. Those lift corners to z = 0, append mid-side
 * points for quadratic targets and pass the points to AddElementPiece.
 */
#include "mesh/prep/ElementCutCases.h"

#include <array>
#include <vector>

#include "geometry/ImplicitLine2D.h"
#include "geometry/LocalFrame3D.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/prep/ElementSplitter.h"

namespace {

// Pieces are built at z = 0 in the plane's own coordinates.
Point3D Lift(const Point2D& p) { return {p.x, p.y, 0.0}; }
// Mid-side points of quadratic pieces are plain midpoints of the straight sides.
Point2D Mid(const Point2D& a, const Point2D& b) { return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)}; }

// Classes 1 and 3 both put X strictly inside the edge, so a case can split that edge at X.
bool Crossed(int k) { return k == 1 || k == 3; }
// Classes 2 and 4 meet the edge only at one of its ends.
bool Touched(int k) { return k == 2 || k == 4; }
// Collinear classes in which A lies strictly inside the edge, so A itself serves as the split
// point.
bool AInsideEdge(int k) { return k == 13 || k == 15 || k == 16 || k == 18; }
bool BInsideEdge(int k) { return k == 12 || k == 14 || k == 17 || k == 19; }

// Of the two line ends, the one nearer to the line p-q (ties: A unless
// tieToB), and the other.
void NearerToLine(const Point2D& p, const Point2D& q, const Point2D& A, const Point2D& B, bool tieToB, Point2D& near,
                  Point2D& far) {
  const ImplicitLine2D line(p, q);
  const double da = line.Distance(A), db = line.Distance(B);
  // With equal distances A is nearer unless tieToB; e.g. da = db = 1 gives near = A when tieToB is
  // false and near = B when it is true.
  const bool aNear = tieToB ? da < db : da <= db;
  near = aNear ? A : B;
  far = aNear ? B : A;
}

// The pieces of one case, added all together or not at all.
class PieceSet {
 public:
  // Holds the target by reference, so the set must not outlive it.
  explicit PieceSet(const PieceCutTarget& target) : target_(target) {}
  PieceSet& Tri(const Point2D& a, const Point2D& b, const Point2D& c) {
    shapes_.push_back({{a, b, c}, 3});
    return *this;
  }
  PieceSet& Quad(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d) {
    shapes_.push_back({{a, b, c, d}, 4});
    return *this;
  }
  // Adds every piece when all are valid. Always true: the case was handled.
  bool Add() const {
    // Every piece is checked before any is added, so one invalid piece leaves the target untouched
    // rather than holding part of a tiling.
    for (const Shape& s : shapes_) {
      const auto& p = s.corners;
      if (s.count == 3 ? !IsTriangleValid(p[0], p[1], p[2]) : !IsQuadValid(p[0], p[1], p[2], p[3])) return true;
    }
    for (const Shape& s : shapes_) {
      const auto& p = s.corners;
      if (s.count == 3) AddTriangle(target_, p[0], p[1], p[2]);
      else AddQuadrilateral(target_, p[0], p[1], p[2], p[3]);
    }
    return true;
  }

 private:
  // count says whether corners holds a triangle (3, the last slot unused) or a quadrilateral (4).
  struct Shape {
    std::array<Point2D, 4> corners;
    int count;
  };
  const PieceCutTarget& target_;
  std::vector<Shape> shapes_;
};

// ---- Triangle cases (corners already rotated) --------------------------------

// Both ends inside: the triangle is fanned from one end (the centre) to its
// corners, and the fan triangle that holds the other end is split into three
// at it. The centre is the end nearer to both lines a-b and b-c when one end
// is; otherwise the end nearer to b-c, the other being nearer to a-b.
bool CaseT1(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& A,
            const Point2D& B) {
  Point2D n1, f1, n2, f2;
  NearerToLine(a, b, A, B, false, n1, f1);
  NearerToLine(b, c, A, B, false, n2, f2);
  const Point2D centre = n2;
  // When one end is nearer to both lines, the far end of the a-b test is the other end; otherwise
  // n1 differs from the centre and is the other end itself.
  const Point2D other = n2 == n1 ? f1 : n1;
  // The fan triangle expected to hold the other end first: (centre, c, a) when
  // the centre is nearer to both lines, else (centre, a, b).
  const Point2D ring[3] = {a, b, c};
  const int firstTried = n2 == n1 ? 2 : 0;
  // Tries the three fan triangles (centre, u, v) starting at firstTried; the one holding other
  // becomes three triangles around it, and the remaining two fan triangles are kept whole.
  for (int s = 0; s < 3; ++s) {
    const int e = (firstTried + s) % 3;
    const Point2D& u = ring[e];
    const Point2D& v = ring[(e + 1) % 3];
    if (!PointInsideTriangle(other, centre, u, v)) continue;
    const Point2D& w = ring[(e + 2) % 3];
    return PieceSet(t).Tri(centre, other, u).Tri(centre, other, v).Tri(other, u, v).Tri(centre, v, w).Tri(centre, w, u)
        .Add();
  }
  // The other end lies on a fan edge: the line runs through a corner and the
  // fan pieces would be degenerate, so nothing is added.
  return true;
}

bool CaseT2(const PieceCutTarget& t, const Point2D& P, const Point2D& a, const Point2D& b, const Point2D& c,
            const Point2D& X) {
  // The fan from P over the three sides, with its triangle on a-b split at X: (P,a,X) and (P,b,X)
  // replace (P,a,b).
  return PieceSet(t).Tri(P, a, X).Tri(P, b, X).Tri(P, a, c).Tri(P, b, c).Add();
}

bool CaseT3(const PieceCutTarget& t, const Point2D& P, const Point2D& a, const Point2D& b, const Point2D& c) {
  // A plain fan from P; the touched corner is already one of its nodes, so no split is needed.
  return PieceSet(t).Tri(P, a, b).Tri(P, b, c).Tri(P, c, a).Add();
}

bool CaseT4(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& X,
            const Point2D& Y) {
  // (X,Y,b) cuts off corner b; the quadrilateral X, Y, c, a left over is split along X-c.
  return PieceSet(t).Tri(X, Y, b).Tri(X, Y, c).Tri(X, c, a).Add();
}

bool CaseT5(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& A,
            const Point2D& B) {
  // The end nearer to a; a tie goes to B.
  const bool aNear = A.Distance(a) < B.Distance(a);
  const Point2D& n = aNear ? A : B;
  const Point2D& f = aNear ? B : A;
  // Fans from c across the parts a-N, N-F and F-b of edge a-b, so the line's span N-F becomes an
  // edge of its own.
  return PieceSet(t).Tri(c, n, f).Tri(c, n, a).Tri(c, f, b).Add();
}

bool CaseT6(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& X) {
  // Splits along X-c into the triangles on either side.
  return PieceSet(t).Tri(X, c, b).Tri(X, c, a).Add();
}

// ---- Quadrilateral cases (corners already rotated) ---------------------------

bool CaseQ8(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
            const Point2D& A, const Point2D& B) {
  Point2D n, f;
  // The end nearer to b-c gets the triangle at b-c and the other the triangle at a-d; the two
  // quadrilaterals fill the bands along a-b and d-c.
  NearerToLine(b, c, A, B, true, n, f);
  return PieceSet(t).Tri(n, b, c).Tri(f, a, d).Quad(n, f, a, b).Quad(n, f, d, c).Add();
}

bool CaseQ9(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
            const Point2D& P, const Point2D& Q) {
  // Triangles at a-b around P and at c-d around Q, the two across the diagonal b-d joined by P-Q,
  // and the side triangles at d-a and b-c.
  return PieceSet(t).Tri(P, a, b).Tri(Q, c, d).Tri(P, Q, b).Tri(P, Q, d).Tri(P, a, d).Tri(Q, b, c).Add();
}

bool CaseQ1(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
            const Point2D& A, const Point2D& B) {
  const ImplicitLine2D line(A, B);
  const auto meets = [&](const Point2D& p, const Point2D& q) {
    return IntersectLines2D(line, ImplicitLine2D(p, q)).found != 0;
  };
  // No meeting point means the line is parallel to that side: parallel to a-b or c-d uses Q8 as
  // given, parallel to b-c or d-a uses Q8 with corners turned by one so that side becomes a-b.
  if (!meets(a, b) || !meets(c, d)) return CaseQ8(t, a, b, c, d, A, B);
  if (!meets(b, c) || !meets(d, a)) return CaseQ8(t, b, c, d, a, A, B);
  Point2D n1, f1, n2, f2;
  NearerToLine(a, b, A, B, false, n1, f1);
  NearerToLine(b, c, A, B, false, n2, f2);
  // Q9 on (a, b, c, d, P, Q) tiles the quadrilateral when P lies in the
  // triangle a, b, d and Q in c, d, b (the diagonal b-d between them). The
  // first choice follows the nearer ends; when the diagonal does not separate
  // them so, the other assignment and the other diagonal are tried.
  const auto q9Fits = [](const Point2D& p, const Point2D& q, const Point2D& a, const Point2D& b, const Point2D& c,
                         const Point2D& d) {
    return PointInsideTriangle(p, a, b, d) && PointInsideTriangle(q, c, d, b);
  };
  // With n2 == n1 one end is nearer to both a-b and b-c, so it is first tried against diagonal a-c
  // by renaming the corners to b, a, d, c.
  if (n2 == n1) {
    if (q9Fits(n1, f1, b, a, d, c)) return CaseQ9(t, b, a, d, c, n1, f1);
  } else if (q9Fits(n1, f1, a, b, c, d)) {
    return CaseQ9(t, a, b, c, d, n1, f1);
  }
  // Falls back to both assignments of the ends for diagonal b-d, then for diagonal a-c.
  if (q9Fits(n1, f1, a, b, c, d)) return CaseQ9(t, a, b, c, d, n1, f1);
  if (q9Fits(f1, n1, a, b, c, d)) return CaseQ9(t, a, b, c, d, f1, n1);
  if (q9Fits(n1, f1, b, a, d, c)) return CaseQ9(t, b, a, d, c, n1, f1);
  if (q9Fits(f1, n1, b, a, d, c)) return CaseQ9(t, b, a, d, c, f1, n1);
  // No diagonal separates the ends: fan the quadrilateral from the end nearer
  // to a-b and split the fan triangle that holds the other end.
  const Point2D ring[4] = {a, b, c, d};
  // Fans from n1 over the four sides; the fan triangle holding f1 is split into three around f1,
  // giving six triangles.
  for (int e = 0; e < 4; ++e) {
    const Point2D& u = ring[e];
    const Point2D& v = ring[(e + 1) % 4];
    if (!PointInsideTriangle(f1, n1, u, v)) continue;
    const Point2D& w = ring[(e + 2) % 4];
    const Point2D& z = ring[(e + 3) % 4];
    return PieceSet(t).Tri(n1, f1, u).Tri(n1, f1, v).Tri(f1, u, v).Tri(n1, v, w).Tri(n1, w, z).Tri(n1, z, u).Add();
  }
  // The other end lies on a fan edge (the line runs through a corner).
  return true;
}

bool CaseQ2(const PieceCutTarget& t, const Point2D& P, const Point2D& a, const Point2D& b, const Point2D& c,
            const Point2D& d, const Point2D& X) {
  // The fan from P over the four sides, with its triangle on a-b split at X.
  return PieceSet(t).Tri(P, X, a).Tri(P, X, b).Tri(P, b, c).Tri(P, c, d).Tri(P, d, a).Add();
}

bool CaseQ3(const PieceCutTarget& t, const Point2D& P, const Point2D& a, const Point2D& b, const Point2D& c,
            const Point2D& d) {
  return PieceSet(t).Tri(P, a, b).Tri(P, b, c).Tri(P, c, d).Tri(P, d, a).Add();
}

bool CaseQ4(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
            const Point2D& X, const Point2D& Y) {
  // (X,Y,b) cuts off corner b; the pentagon X, Y, c, d, a left over is fanned from d.
  return PieceSet(t).Tri(X, Y, b).Tri(X, Y, d).Tri(X, a, d).Tri(Y, c, d).Add();
}

bool CaseQ5(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
            const Point2D& X, const Point2D& Y) {
  // X on a-b and Y on c-d split the quadrilateral into the parts on each side of X-Y.
  return PieceSet(t).Quad(X, Y, d, a).Quad(X, Y, c, b).Add();
}

bool CaseQ6(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
            const Point2D& X) {
  // Fans from X over the three sides other than a-b.
  return PieceSet(t).Tri(X, a, d).Tri(X, b, c).Tri(X, c, d).Add();
}

// Q10 along the diagonal a-c of a, b, c, d.
bool CaseQ10(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d) {
  return PieceSet(t).Tri(a, b, c).Tri(c, d, a).Add();
}

}  // namespace

int ClassifyEdgeAgainstLine(const Point2D& P, const Point2D& Q, const Point2D& A, const Point2D& B, Point2D& X) {
  // An edge equal to the segment, in either direction, is reported before any geometry, so X is
  // left unchanged.
  if ((P == A && Q == B) || (P == B && Q == A)) return 5;
  const double tol = GetGeomTolerance();
  const Point3D p3 = Lift(P), q3 = Lift(Q);
  // A valid frame through P, Q and a line end means that end is taken as off the edge's line at
  // tol, so the two lines are intersected; with both ends on it, the collinear tests below run
  // instead.
  const bool offLine = LocalFrame3D(p3, q3, Lift(A), tol).IsValid() || LocalFrame3D(p3, q3, Lift(B), tol).IsValid();
  if (offLine) {
    const OptionalPoint2D meet = IntersectLines2D(ImplicitLine2D(P, Q), ImplicitLine2D(A, B));
    if (meet.found) {
      X = meet.point;
      const bool inPQ = P.SpanContains(Q, X), inAB = A.SpanContains(B, X);
      const bool atAB = X == A || X == B, atPQ = X == P || X == Q;
      // Order matters: a strict crossing wins, then X at a line end inside the edge, then X at an
      // edge end inside the line, then end on end. Edge (0,0)-(2,0) with line (1,-1)-(1,1) gives X
      // = (1,0) and class 1; the line (1,0)-(1,1) gives X = A and class 3.
      if (inPQ && inAB) return 1;
      if (inPQ && atAB) return 3;
      if (inAB && atPQ) return 4;
      if (atPQ && atAB) return 2;
      // Any other meeting point gives no contact.
      return 0;
    }
  }
  // Parallel lines reach here; only a line with both ends within tol of the edge's line counts as
  // collinear.
  const ImplicitLine2D edgeLine(P, Q);
  if (edgeLine.Distance(A) >= tol || edgeLine.Distance(B) >= tol) return 0;

  const bool pAB = A.SpanContains(B, P), qAB = A.SpanContains(B, Q);
  const bool aPQ = P.SpanContains(Q, A), bPQ = P.SpanContains(Q, B);
  // The tests run from widest overlap to touching and the first match wins; e.g. edge (0,0)-(4,0)
  // with line (1,0)-(3,0) has A and B strictly inside the edge and gives 11.
  if (pAB && qAB) return 6;
  if (aPQ && bPQ) return 11;
  if (aPQ && P == B) return 13;
  if (aPQ && Q == B) return 15;
  if (bPQ && P == A) return 12;
  if (bPQ && Q == A) return 14;
  if (pAB && Q == A) return 9;
  if (pAB && Q == B) return 10;
  if (qAB && P == A) return 7;
  if (qAB && P == B) return 8;
  if (pAB && aPQ) return 16;
  if (pAB && bPQ) return 17;
  if (qAB && aPQ) return 18;
  if (qAB && bPQ) return 19;
  // End-on-end contacts along the same line without any overlap fall to class 2.
  if (P == A && !bPQ && Q != B && !qAB) return 2;
  if (P == B && !aPQ && Q != A && !qAB) return 2;
  if ((Q == A && !bPQ && P != B && !pAB) || (Q == B && !aPQ && P != A && !pAB)) return 2;
  return 0;
}

bool IsTriangleValid(const Point2D& a, const Point2D& b, const Point2D& c) {
  if (a == b || b == c || c == a) return false;
  // Distinct corners alone do not suffice: collinear corners are rejected by the distance of c
  // from the line a-b.
  return ImplicitLine2D(a, b).Distance(c) > GetGeomTolerance();
}

bool IsQuadValid(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d) {
  if (a == b || a == c || a == d || b == c || b == d || c == d) return false;
  Point2D x;
  // Edge a-b against line b-c meets only at the shared corner b when a, b and c are not collinear,
  // which is class 2; the second test does the same at c. d enters only the distinctness test.
  return ClassifyEdgeAgainstLine(a, b, b, c, x) == 2 && ClassifyEdgeAgainstLine(b, c, c, a, x) == 2;
}

bool PointInsideTriangle(const Point2D& P, const Point2D& a, const Point2D& b, const Point2D& c) {
  const Point2D* corner[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const Point2D& S = *corner[i];
    const OptionalPoint2D x =
        IntersectLines2D(ImplicitLine2D(S, P), ImplicitLine2D(*corner[(i + 1) % 3], *corner[(i + 2) % 3]));
    // Example: triangle (0,0), (4,0), (0,4) and P = (1,1): from (0,0) the line through P meets x +
    // y = 4 at (2,2), 2.83 from the corner against 1.41 to P. A point on or beyond an edge fails
    // at the opposite corner, and parallel lines fail at once.
    if (!x.found || !(S.Distance(x.point) > S.Distance(P) + 1e-6)) return false;
  }
  return true;
}

bool PointInsideQuad(const Point2D& P, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d) {
  const Point2D* corner[4] = {&a, &b, &c, &d};
  const double tolSq = GetGeomToleranceSquared();
  int side = 0;
  for (int i = 0; i < 4; ++i) {
    const ImplicitLine2D line(*corner[i], *corner[(i + 1) % 4]);
    const int s = line.SideOfPoint(P, -1.0);
    // The first side sets the side every other side must match.
    if (i == 0) side = s;
    else if (s != side) return false;
    // Squared distances avoid a square root; a point within tol of any side's line counts as
    // outside.
    if (line.SquaredDistance(P) < tolSq) return false;
  }
  return true;
}

void AddTriangle(const PieceCutTarget& target, const Point2D& a, const Point2D& b, const Point2D& c) {
  if (!IsTriangleValid(a, b, c)) {
    const MeshPipelineState& s = MeshPipeline();
    // Corners are reported in contour coordinates, mapped from the plane and through the
    // pipeline's ReportedPoint.
    const Point3D p = s.ReportedPoint(target.prep.PlaneToContour(Lift(a)));
    const Point3D q = s.ReportedPoint(target.prep.PlaneToContour(Lift(b)));
    const Point3D r = s.ReportedPoint(target.prep.PlaneToContour(Lift(c)));
    MESH_Log::AddFormatted(MESH_LOG_WARNING, "Triangle (%g,%g,%g) (%g,%g,%g) (%g,%g,%g)", p.x, p.y, p.z, q.x, q.y, q.z,
                           r.x, r.y, r.z);
    return;
  }
  std::vector<Point3D> points;
  // Quadratic points run corner, mid-side, corner around the triangle: a, ab, b, bc, c, ca.
  if (target.quadratic) points = {Lift(a), Lift(Mid(a, b)), Lift(b), Lift(Mid(b, c)), Lift(c), Lift(Mid(c, a))};
  else points = {Lift(a), Lift(b), Lift(c)};
  AddElementPiece(target.prep, target.pieces, points);
}

void AddQuadrilateral(const PieceCutTarget& target, const Point2D& a, const Point2D& b, const Point2D& c,
                      const Point2D& d) {
  // Unlike AddTriangle, an invalid quadrilateral is dropped without a warning.
  if (!IsQuadValid(a, b, c, d)) return;
  std::vector<Point3D> points;
  if (target.quadratic)
    points = {Lift(a), Lift(Mid(a, b)), Lift(b), Lift(Mid(b, c)), Lift(c), Lift(Mid(c, d)), Lift(d), Lift(Mid(d, a))};
  else points = {Lift(a), Lift(b), Lift(c), Lift(d)};
  AddElementPiece(target.prep, target.pieces, points);
}

bool CutTriangle(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& A,
                 const Point2D& B) {
  // A degenerate triangle counts as handled with nothing added; it is tested before A == B, so it
  // answers true even then, and its limit is a fixed 1e-6 rather than tol.
  if (a == b || b == c || c == a || !(ImplicitLine2D(a, b).Distance(c) > 1e-6)) return true;
  if (A == B) return false;

  // Both ends inside is decided before any edge is classified.
  const bool inA = PointInsideTriangle(A, a, b, c), inB = PointInsideTriangle(B, a, b, c);
  if (inA && inB) return CaseT1(t, a, b, c, A, B);

  // Edge e runs from corner e to corner e + 1; rotation e renames corner e as a.
  const Point2D v[3] = {a, b, c};
  Point2D x[3];
  int k[3];
  // k[e] and x[e] describe edge e from corner e to corner e + 1; V(e, i) is corner e + i, so V(e,
  // 0)-V(e, 1) is that edge.
  for (int e = 0; e < 3; ++e) k[e] = ClassifyEdgeAgainstLine(v[e], v[(e + 1) % 3], A, B, x[e]);
  const auto V = [&](int e, int i) -> const Point2D& { return v[(e + i) % 3]; };

  if (inA || inB) {
    const Point2D& P = inA ? A : B;
    for (int e = 0; e < 3; ++e)
      if (Crossed(k[e])) return CaseT2(t, P, V(e, 0), V(e, 1), V(e, 2), x[e]);
    // T3's fan from P is the same under any rotation, so the corners are passed as given.
    if (Touched(k[0]) || Touched(k[1]) || Touched(k[2])) return CaseT3(t, P, a, b, c);
    // An end inside with no crossed or touched edge is not handled.
    return false;
  }

  for (int e = 0; e < 3; ++e)
    if (Crossed(k[e]) && Crossed(k[(e + 1) % 3])) return CaseT4(t, V(e, 0), V(e, 1), V(e, 2), x[e], x[(e + 1) % 3]);
  for (int e = 0; e < 3; ++e)
    if (k[e] == 11) return CaseT5(t, V(e, 0), V(e, 1), V(e, 2), A, B);
  for (int e = 0; e < 3; ++e)
    if (Crossed(k[e]) && Touched(k[(e + 1) % 3])) return CaseT6(t, V(e, 0), V(e, 1), V(e, 2), x[e]);
  // A line end strictly inside a collinear edge serves as the split point of T6.
  for (int e = 0; e < 3; ++e) {
    if (AInsideEdge(k[e])) return CaseT6(t, V(e, 0), V(e, 1), V(e, 2), A);
    if (BInsideEdge(k[e])) return CaseT6(t, V(e, 0), V(e, 1), V(e, 2), B);
  }
  // No pattern matched: the line misses the triangle or only touches it.
  return false;
}

bool CutQuadrilateral(const PieceCutTarget& t, const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
                      const Point2D& A, const Point2D& B) {
  // Here A == B is tested before degeneracy, the reverse of CutTriangle.
  if (A == B) return false;
  if (a == b || a == c || a == d || b == c || b == d || c == d) return true;

  if (PointInsideQuad(A, a, b, c, d) && PointInsideQuad(B, a, b, c, d)) return CaseQ1(t, a, b, c, d, A, B);

  const Point2D v[4] = {a, b, c, d};
  Point2D x[4];
  int k[4];
  for (int e = 0; e < 4; ++e) k[e] = ClassifyEdgeAgainstLine(v[e], v[(e + 1) % 4], A, B, x[e]);
  // No edge has any contact of interest, so nothing is cut.
  if (k[0] == 0 && k[1] == 0 && k[2] == 0 && k[3] == 0) return false;
  const auto V = [&](int e, int i) -> const Point2D& { return v[(e + i) % 4]; };

  // At most one of these holds here, since both ends inside was handled above.
  const bool inA = PointInsideQuad(A, a, b, c, d), inB = PointInsideQuad(B, a, b, c, d);
  if (inA || inB) {
    const Point2D& P = inA ? A : B;
    for (int e = 0; e < 4; ++e)
      if (Crossed(k[e])) return CaseQ2(t, P, V(e, 0), V(e, 1), V(e, 2), V(e, 3), x[e]);
    for (int e = 0; e < 4; ++e)
      if (Touched(k[e])) return CaseQ3(t, P, a, b, c, d);
    return false;
  }

  for (int e = 0; e < 4; ++e)
    if (Crossed(k[e]) && Crossed(k[(e + 1) % 4]))
      return CaseQ4(t, V(e, 0), V(e, 1), V(e, 2), V(e, 3), x[e], x[(e + 1) % 4]);
  // Opposite crossed edges: a-b with c-d as given, b-c with d-a after turning the corners by one.
  if (Crossed(k[0]) && Crossed(k[2])) return CaseQ5(t, a, b, c, d, x[0], x[2]);
  if (Crossed(k[1]) && Crossed(k[3])) return CaseQ5(t, b, c, d, a, x[1], x[3]);
  // A crossed edge and a touched neighbour, the next edge tried first.
  for (int e = 0; e < 4; ++e)
    if (Crossed(k[e]) && (Touched(k[(e + 1) % 4]) || Touched(k[(e + 3) % 4])))
      return CaseQ6(t, V(e, 0), V(e, 1), V(e, 2), V(e, 3), x[e]);
  for (int e = 0; e < 4; ++e) {
    if (AInsideEdge(k[e])) return CaseQ6(t, V(e, 0), V(e, 1), V(e, 2), V(e, 3), A);
    if (BInsideEdge(k[e])) return CaseQ6(t, V(e, 0), V(e, 1), V(e, 2), V(e, 3), B);
  }

  // The line along a diagonal.
  const auto isEnd = [&](const Point2D& p) { return p == A || p == B; };
  const auto ends = [&](const Point2D& p, const Point2D& q) { return (p == A && q == B) || (p == B && q == A); };
  // Every edge met at an end means the line runs along a diagonal through two corners; a with side
  // 0 to the line picks a-c, anything else b-d.
  if (k[0] == 4 && k[1] == 4 && k[2] == 4 && k[3] == 4) {
    if (ImplicitLine2D(A, B).SideOfPoint(a, -1.0) == 0) return CaseQ10(t, a, b, c, d);
    return CaseQ10(t, b, c, d, a);
  }
  // Diagonal a-c when the segment's ends are a and c, or one end is a and both sides at c (b-c,
  // c-d) are met at an end, or the same with a and c swapped.
  if (ends(a, c) || (isEnd(a) && k[1] == 4 && k[2] == 4) || (isEnd(c) && k[0] == 4 && k[3] == 4))
    return CaseQ10(t, a, b, c, d);
  if (ends(b, d) || (isEnd(b) && k[2] == 4 && k[3] == 4) || (isEnd(d) && k[0] == 4 && k[1] == 4))
    return CaseQ10(t, b, c, d, a);
  // Any other pattern is not handled.
  return false;
}
