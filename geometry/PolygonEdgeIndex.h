#pragma once
// A uniform grid over the edges of a closed polygon (PolygonPredicates.h), so
// that the predicates asked many times of one polygon (points on and in it,
// segments against its edges) visit the edges near the query instead of all.
//
// The grid answers candidate edges only: a superset of the edges that can make
// contact with the query, in ascending edge order, so a predicate that tests
// the candidates as it would test every edge gives the same answer. Edge i
// runs from vertex i to the next (the last back to the first).
//
// Edges with a coordinate that is not finite, edges shorter than twice the
// tolerance, and edges whose box covers many cells are kept apart and are
// candidates of every query; a query that is not finite, or made while the
// global tolerance is larger than when the index was built, gets every edge.
// The index keeps a pointer to the polygon, which must outlive it unchanged.
// Not thread-safe (reads the global tolerance).

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"

class PolygonEdgeIndex {
 public:
  // Builds the grid (about one cell per edge) with the current tolerance.
  explicit PolygonEdgeIndex(const std::vector<Point3D>& polygon);

  const std::vector<Point3D>& Polygon() const { return *polygon_; }
  // PolygonBounds2D of the polygon, computed once.
  void Bounds(double& xmin, double& ymin, double& xmax, double& ymax) const;

  // Replaces out with the edges whose boxes may lie within reach of the box of
  // (x0, y0)-(x1, y1) (x0 <= x1, y0 <= y1 not required).
  void EdgesNearBox(double x0, double y0, double x1, double y1, double reach, std::vector<std::uint32_t>& out) const;
  // Replaces out with the edges whose boxes may lie within reach of the
  // segment's path (not its box): for long queries such as parity rays.
  void EdgesNearSegment(double x1, double y1, double x2, double y2, double reach,
                        std::vector<std::uint32_t>& out) const;
  // Length of the shortest edge that is not kept apart as short (infinite
  // when there is none), and the largest coordinate magnitude of the polygon.
  double ShortestEdge() const { return shortest_; }
  double Magnitude() const { return magnitude_; }
  // Whether the grid may be used at the current tolerance.
  bool Usable() const;

 private:
  void AllEdges(std::vector<std::uint32_t>& out) const;
  void Gather(int c0, int r0, int c1, int r1, std::vector<std::uint32_t>& out) const;
  int Column(double x) const;
  int Row(double y) const;
  void Finish(std::vector<std::uint32_t>& out) const;

  const std::vector<Point3D>* polygon_;
  double bx0_ = 0.0, by0_ = 0.0, bx1_ = 0.0, by1_ = 0.0;  // PolygonBounds2D
  double gx0_ = 0.0, gy0_ = 0.0;                          // grid origin
  double cellW_ = 1.0, cellH_ = 1.0;
  int cols_ = 1, rows_ = 1;
  double tolerance_ = 0.0;
  double shortest_ = 0.0;
  double magnitude_ = 0.0;
  std::vector<std::uint32_t> start_;   // per cell, its first entry in entries_ (cells + 1)
  std::vector<std::uint32_t> entries_;
  std::vector<std::uint32_t> always_;  // candidates of every query
};
