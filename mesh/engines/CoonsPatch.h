#pragma once
// One MeshCoons run: the side expansion and measurement, the four-sided grid
// and the three-sided patches, over the work arrays of AllocCoons. Built and
// used by MeshCoons (CoonsMesher.h); tests drive the geometry directly.
//
// Notation. Side s has N_s nodes from its first corner C_s to the next
// corner C_{s+1} (C3 = C0 for three sides); its expanded list holds nodes
// 0 .. N_s - 2. T_s is the length of the polygon through its nodes and on to
// the next corner, L_s[m] the length from its first node to its node m + 1;
// sides 2 and 3 keep lengths remaining to their end corner instead, so every
// fraction L/T below is measured from the patch's first corner along its
// parameter direction.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Point3D.h"
#include "mesh/engines/CoonsWorkArrays.h"
#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/PatchAreaCheck.h"

// Reduces a quadratic element's node list (corner, mid-side, corner, ...) to
// its corners: n = 3 keeps entries 0, 2, 4 and writes a 0 after them; n = 4
// keeps 0, 2, 4, 6.
void KeepCornerNodes(std::int32_t* nodes, int n);

class CoonsRun {
 public:
  // type: element type code 1..4; the callbacks are not null (MeshCoons
  // checks). The work arrays must hold at least the largest count + 1
  // entries.
  CoonsRun(CoonsWorkArrays& work, std::int16_t type, EngineAddNodeXyzFn addNode, EngineGetNodeXyzFn getNode,
           EngineAddElementFn addElement);

  // Checks every side list of the patch (before anything is created): the
  // list begins with a node, commands are -1, -2, -3, -4 and -5 with their
  // operands (centre and ratio above 0, counts not below 0) and are followed
  // by a node or the end, and every next side begins with a node. False
  // when one does not.
  static bool SideListsValid(std::int32_t sides, const std::int32_t* const* lists);

  // Expands every side of the patch into the work arrays (the lists are
  // only read). sides: 3 or 4; counts: the side counts (N0, N1, N2 for three
  // sides; N0, N1, N0, N1 for four). CoonsCode kBadInput when a command
  // lacks a previous node or the side ends without a node; else 0.
  std::int16_t ExpandCoonsSides(std::int32_t sides, const std::int32_t* counts, const std::int32_t* const* lists);
  // Measures the expanded sides; kBadInput for a side of zero or non-finite
  // length, else 0.
  std::int16_t MeasureCoonsSides();

  // The four-sided grid (always succeeds).
  void MeshQuad();
  // Three-sided variant 0: rows of N0 nodes closing at C2 (always succeeds).
  void MeshCoonsTriangleGrid();
  // Three-sided variants 1 (triangles) and 2 (quadrilaterals closed by
  // triangles): 0, or kNoTemporary.
  std::int16_t MeshCoonsTriangleRows(std::int16_t variant);

  // ---- Geometry ----------------------------------------------------------------
  // The transfinite point of the four-sided grid's interior node (i, j): the
  // unit-square parameters (xi, eta) where the line from (s0, 0) to (s2, 1)
  // crosses the line from (0, t3) to (1, t1), then
  //   P = (1-eta) A + eta C + (1-xi) D + xi B
  //       - (1-xi)(1-eta) C0 - xi (1-eta) C1 - xi eta C2 - (1-xi) eta C3
  // with A, C the nodes of column i on sides 0 and 2, B, D those of row j on
  // sides 1 and 3.
  Point3D CoonsQuadPoint(std::int32_t i, std::int32_t j);
  // Fills the side records of the three-sided patch (reference triangle
  // V0 = (0, 0), V1 = (1, 0), V2 = (1/2, sqrt 3/2)).
  void BuildSideRecords();
  // The point of side 0 whose weight of V1 is t, or of side 1 or 2 whose
  // weight of V2 is t, interpolated straight between the records that
  // bracket t.
  Point3D InterpolateSide(int side, double t) const;
  // The three-sided blend at the reference point (x, y), with barycentric
  // weights b2 = 2y/sqrt 3, b1 = (x sqrt 3 - y)/sqrt 3, b0 = 1 - b1 - b2 and
  // S_s the interpolated sides:
  //   P = b0 (S0(b1) + S2(b2)) + b1 (S0(1 - b0) + S1(b2))
  //       + b2 (S1(1 - b1) + S2(1 - b0)) - b0 C0 - b1 C1 - b2 C2.
  // It reproduces each side's boundary polygon on that side.
  Point3D TriangularCoonsBlend(double x, double y) const;
  // Variant 0's reference point of row r and column k: where the line from
  // (s, 0) to V2 crosses the row line through the side-1 and side-2 points of
  // row r (x = 1/2 when s is within 0.001 of 1/2).
  Point2D CoonsTriangleGridPoint(std::int32_t r, std::int32_t k) const;
  // Variant 0: row r (1 .. N1 - 2) of the grid into row: side 2's node
  // N1 - 1 - r, the interior nodes k = 1 .. N0 - 2 (made), side 1's node r.
  void CoonsTriangleGridRow(std::int32_t r, std::int32_t* row);
  // Variants 1 and 2: the reference point of position p of row g, where the
  // line joining side 0's node p and side 1's node N - 1 - p crosses the row
  // line joining side 2's node N - 1 - g and side 1's node g.
  Point2D TriangleRowPoint(std::int32_t p, std::int32_t g) const;

  // A callback failed: a node could not be made or read. From then on the run
  // makes no node and adds no element.
  bool Failed() const { return failed_; }

  // ---- The area test ------------------------------------------------------------
  // The boundary polygon of the expanded sides: side 0's nodes from C0, then
  // side 1's from C1, ... (each side without the next corner).
  std::vector<Point3D> BoundaryPolygon() const;
  // Plans a generator before it runs: between StartPlan and EndPlan the run
  // makes no node and adds no element; a node it would make gets a planned
  // number (negative) and its point is kept, and every element it would add
  // is put to the check (facing as the sides turn). EndPlan answers whether
  // every element had area, and forgets the plan. The generators compute the
  // same points when run for real.
  void StartPlan(const PatchAreaCheck* check);
  bool EndPlan();

 private:
  // A node's coordinates; a node getNode does not find marks the run failed
  // (and reads as the origin).
  Point3D Position(std::int32_t node) const;
  // Makes a node; once the run has failed, or when addNode answers below 1,
  // answers 0 and marks the run failed.
  std::int32_t NewNode(const Point3D& p, std::int16_t flag);
  void AddElement(std::initializer_list<std::int32_t> nodes, std::int16_t type, bool skipZero);
  // Node m (0 .. N_s - 1) of side s: its expanded node, or the next corner.
  std::int32_t SideNode(int s, std::int32_t m) const;
  double Fraction(int s, std::int32_t m) const;  // L_s[m] / T_s
  std::int16_t ExpandSide(int s, std::int32_t n, const std::int32_t* raw, std::int32_t nextFirst);
  void SplitCoonsCell(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
  // Node of the skipped column c of the quadratic grid at the even row j.
  std::int32_t QuadMidColumnNode(std::int32_t c, std::int32_t j);
  // Variant 0, quadratic: node of the odd row r at the even column k.
  std::int32_t GridMidRowNode(std::int32_t r, std::int32_t k);

  CoonsWorkArrays& w_;
  std::int16_t type_;
  bool quadratic_;
  EngineAddNodeXyzFn addNode_;
  EngineGetNodeXyzFn getNode_;
  EngineAddElementFn addElement_;
  std::int32_t sides_ = 4;
  std::int32_t count_[4] = {};
  std::int32_t cornerNode_[4] = {};
  Point3D corner_[4];
  double total_[4] = {};
  mutable bool failed_ = false;
  const PatchAreaCheck* plan_ = nullptr;  // not owned; null when running for real
  std::vector<Point3D> planned_;          // points of planned node -(k + 1)
  bool planSound_ = true;
};
