#pragma once
// Editable outlines that modifications move handle by handle:
//   ModObjectOutline          free points and two-point segments; draws the
//                             segments and a cross at every free point
//   ModBufferedObjectOutline  an outline remembering a parameter value
//   ModEditLCS                four points (origin and the ends of the x, y
//                             and z axes) with a coordinate system of its own;
//                             pushed through an object's modifications it
//                             shows where the object's system goes
//
// Handles (NextHandle with cursor c, n segments, m points): c < n segment
// c's first point; n <= c < 2n segment c - n's second point; 2n <= c < 2n + m
// point c - 2n; otherwise null. The cursor advances by one in every case.

#include <memory>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/Segment3D.h"
#include "modeller/kernel/M_ObjEditable.h"
#include "modeller/kernel/ModLCS.h"

class ModObjectOutline : public M_ObjEditable {
 public:
  ModObjectOutline() = default;
  // Copies of both lists.
  ModObjectOutline(const std::vector<Point3D>& p, const std::vector<Segment3D>& s) : points(p), segments(s) {}
  ~ModObjectOutline() override = default;

  // Into the first argument seen as an RView, else the second: every segment
  // as a line of style 2, then a point cross at every free point (when the
  // view offers markers, RMarkerView). Without a view nothing.
  void Draw(RZoom3* zoom, RPix* pix, void* argument) override;
  Point3D* NextHandle(PointCursor& cursor) override;
  // A new ModObjectOutline with copies of the points and segments.
  std::unique_ptr<M_ObjEditable> CloneForEdit() override;

  std::vector<Point3D> points;
  std::vector<Segment3D> segments;
};

class ModBufferedObjectOutline : public ModObjectOutline {
 public:
  ModBufferedObjectOutline() = default;
  ModBufferedObjectOutline(double x, const std::vector<Point3D>& p, const std::vector<Segment3D>& s)
      : ModObjectOutline(p, s), parameter(x) {}

  // A copy of points, segments and parameter.
  std::unique_ptr<M_ObjEditable> CloneForEdit() override;

  double parameter = 1.0;
};

class ModEditLCS : public ModObjectOutline {
 public:
  // Points (0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1); default system.
  ModEditLCS();
  // The origin and the three axis ends; default system.
  ModEditLCS(const Point3D& origin, const Point3D& xEnd, const Point3D& yEnd, const Point3D& zEnd);

  // A new ModEditLCS with the default system, taking this outline's points
  // when there are more than three (else its default four).
  std::unique_ptr<M_ObjEditable> CloneForEdit() override;
  // The system's rotation from points 0, 1, 2 (origin, x-axis point, plane
  // point) and its scale factors the arm lengths |p1 - p0|, |p2 - p0|,
  // |p3 - p0|; the translation is not touched. A zero arm cannot be a scale
  // factor, so then the factors are left as they were. False when there are
  // fewer than four points or an arm is zero.
  bool UpdateLCS();

  ModLCS lcs;
};
