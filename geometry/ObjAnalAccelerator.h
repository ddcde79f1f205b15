#pragma once
// A cache of axis-aligned boxes (one per contour) and of the straight two-node
// elements of the structure being meshed, so that the mesh preparation can
// skip contours and segments that lie clear of the region it works on.
//
// Every apart test uses the margin m = 100 * GetGeomTolerance(), read at the
// time of the test: boxes that overlap, touch or are closer than m on every
// axis are not apart. The cache reflects the structure at the last Build or
// UpdateContour. A contour whose box was never filled, or a number outside the
// cache, is never apart from anything, so callers treat it as possibly
// relevant.

#include <cstdint>
#include <vector>

#include "geometry/ExtStructureBase.h"
#include "geometry/Point3D.h"

struct BoundingBox3D {
  Point3D min;
  Point3D max;

  BoundingBox3D() = default;
  BoundingBox3D(const Point3D& lo, const Point3D& hi) : min(lo), max(hi) {}

  // On some axis one box begins more than m beyond the other's end.
  bool IsApart(const BoundingBox3D& o) const;
  // IsApart of the segment's box (the points are not sorted beforehand).
  bool IsApartFromSegment(const Point3D& p, const Point3D& q) const;
  bool IsApartFromPoint(const Point3D& p) const;
};

class ObjAnalAccelerator {
 public:
  struct NodeRecord {
    std::int32_t node = 0;
    Point3D position;
  };
  struct SegmentRecord {
    Point3D first;   // the element's first end, in node order
    Point3D second;
  };

  ObjAnalAccelerator() = default;
  virtual ~ObjAnalAccelerator() = default;

  // v >= 0 sets the flag to (v != 0); returns the flag.
  std::int16_t UseNodes(std::int16_t v);
  std::int16_t UseLines(std::int16_t v);

  // Refills the cache from the structure: contour boxes, and the usable nodes
  // and two-node elements when their flags are set. Returns 1.
  std::int32_t Build(ExtStructureBase* s);
  // Refreshes one contour's box (the box list grows to the structure's
  // contour count). Returns 1.
  std::int32_t UpdateContour(ExtStructureBase* s, std::int32_t contour);
  // Empties the containers; the flags stay.
  void Clear();

  // Contour i has a filled box apart from the given box.
  bool IsContourBoxApart(std::uint32_t i, const BoundingBox3D& box) const;
  // Contour j has a filled box and IsContourBoxApart(i, box j).
  bool AreContoursApart(std::int32_t i, std::uint32_t j) const;

  const std::vector<BoundingBox3D>& ContourBoxes() const { return boxes_; }
  const std::vector<NodeRecord>& Nodes() const { return nodes_; }
  const std::vector<std::int32_t>& SegmentElements() const { return segmentElements_; }
  const std::vector<SegmentRecord>& Segments() const { return segments_; }

  // The current accelerator (process-wide, GeometryState.h; null at start)
  // that the mesh preparation reads; while null it asks the structure directly.
  static ObjAnalAccelerator* Current();
  static void SetCurrent(ObjAnalAccelerator* a);

 private:
  unsigned char useNodes_ = 0;
  unsigned char useLines_ = 0;
  std::vector<BoundingBox3D> boxes_;    // by contour number; entry 0 unused
  std::vector<bool> boxSet_;            // whether box i was filled
  std::vector<NodeRecord> nodes_;
  std::vector<std::int32_t> segmentElements_;
  std::vector<SegmentRecord> segments_;
};
