#pragma once
// ModContourLike: a read-only view that lets geometry code walk the nodes and
// elements of something contour-like: a ModContour (nodes and elements by
// index) or a foreign source given as a pointer and a count (of which it hands
// out nothing). The view holds no copy of the data beyond the one current
// node position, and must not outlive what it views.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/Segment3D.h"

class ModContour;
class ModContourLike;

class ModContourNodeLike {
 public:
  virtual ~ModContourNodeLike() = default;

  Point3D position;
  ModContourLike* owner = nullptr;
  std::int32_t spare = 0;  // read by no operation of the view
};

class vectorModContourNodeLike {
 public:
  virtual ~vectorModContourNodeLike() = default;

  // The contour's node count; 0 without a contour.
  int GetCount() const;
  // current with node i's position. With a contour an index out of range
  // leaves current as it was; without one current becomes (0, 0, 0) while the
  // source count is 0 and stays otherwise. Always returns current, so the
  // next call overwrites what this one returned.
  ModContourNodeLike& GetNode(int i);

  ModContourLike* owner = nullptr;
  ModContourNodeLike current;
};

class ModContourElemLike {
 public:
  // Node indices of the selected element; 0 without a contour or when the
  // selected index names no element.
  int GetNodeCount() const;
  // The k-th 0-based node index of the selected element; 0 without a contour
  // or out of range.
  int GetNode(int k) const;

  ModContourLike* owner = nullptr;
  std::int32_t index = 0;
  ModContourLike* owner2 = nullptr;  // written with owner and index, always alike
  std::int32_t index2 = 0;
};

class vectorModContourElemLike {
 public:
  // The contour's element count; 0 without a contour.
  int GetCount() const;
  // Selects element i and returns current.
  ModContourElemLike& GetElement(int i);

  ModContourLike* owner = nullptr;
  ModContourElemLike current;
};

class ModContourLike {
 public:
  ModContourLike() { Reset(); }
  explicit ModContourLike(const ModContour* contour) { SetContour(contour); }
  ModContourLike(const void* source, std::int64_t count) { SetNodes(source, count); }
  // Views what the other views.
  ModContourLike(const ModContourLike& other);
  ModContourLike& operator=(const ModContourLike& other);
  virtual ~ModContourLike() = default;

  // Clears the mode and points every owner field at this view.
  void Reset();
  void SetContour(const ModContour* c);
  void SetNodes(const void* s, std::int64_t count);

  // An element with an edge along the segment P-Q, searched from *element
  // (0 when element is null): true with A, B the edge's ends (global), C the
  // element node two places after A and *element its index. Without an edge
  // on the segment, a search from 0 falls back to the nearest edge when it
  // runs along the segment within a tenth of its length.
  bool FindElementAtEdge(const Point3D& p, const Point3D& q, Point3D& a, Point3D& b, Point3D& c, int* element);
  // Appends, for each polyline segment and each element found along it, the
  // segment moved by distance along the y axis of the frame (A, B, C) of the
  // element's edge. The ignored argument is not read.
  void OffsetPolylineAlongElements(const std::vector<Point3D>& points, double distance, int ignored,
                                   std::vector<Segment3D>& segments);

  vectorModContourNodeLike nodes;
  vectorModContourElemLike elements;
  const ModContour* contour = nullptr;  // not owned
  std::int64_t sourceCount = 0;
  const void* source = nullptr;  // not owned
  std::int64_t spare = 0;        // read by no operation of the view
};

// FindElementAtEdge on a view over the contour.
bool FindContourElementAtEdge(const ModContour* contour, const Point3D& p, const Point3D& q, Point3D& a, Point3D& b,
                              Point3D& c, int* element);
// OffsetPolylineAlongElements on a view over the contour.
void OffsetPolylineAlongElements(const ModContour* contour, const std::vector<Point3D>& points, double distance,
                                 int ignored, std::vector<Segment3D>& segments);
// The crossing of two lines taken in the plane of the frame (A, B, C); line1's
// first point when they are parallel or cross farther than ten times line1's
// length from it.
Point3D IntersectOffsetLines(const Point3D& a, const Point3D& b, const Point3D& c, const Segment3D& line1,
                             const Segment3D& line2);
