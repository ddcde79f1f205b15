#pragma once
// User-line records of the mesh preparation: one family for three forms of the
// same line, by structure node numbers (UserEleData), by two 2D points
// (UserEleDataN2) and by two 3D points (UserEleDataN3). All are copied and
// assigned by value; lists of them own their elements. They sit with the
// geometry because its polygon and extend/trim tests read them.

#include <cstdint>

#include "geometry/Point2D.h"
#include "geometry/Point3D.h"

// A plain 2D point with the layout of Point2D. Coordinates start at 0.
struct Node2 {
  double x = 0.0;
  double y = 0.0;
  Node2() = default;
  Node2(double px, double py) : x(px), y(py) {}
  Node2(const Point2D& p) : x(p.x), y(p.y) {}  // NOLINT: implicit by design
  operator Point2D() const { return {x, y}; }  // NOLINT
};

// A plain 3D point with the layout of Point3D, (0, 0, 0) by default.
struct Node3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  Node3() = default;
  Node3(double px, double py, double pz) : x(px), y(py), z(pz) {}
  Node3(const Point3D& p) : x(p.x), y(p.y), z(p.z) {}  // NOLINT
  operator Point3D() const { return {x, y, z}; }        // NOLINT
};

// The pair part of a record: the line's two ends.
template <typename T>
struct UserElePair {
  T first{};
  T second{};
};

// Polymorphic base: where the line came from.
class UserEleDataBas {
 public:
  UserEleDataBas() = default;
  UserEleDataBas(std::int32_t src, std::int32_t itm, std::int32_t idx) : source(src), item(itm), index(idx) {}
  UserEleDataBas(const UserEleDataBas&) = default;
  UserEleDataBas& operator=(const UserEleDataBas&) = default;
  virtual ~UserEleDataBas() = default;

  // 0 for a 2-node element of the structure, the contour number for a
  // contour's user items and point pairs, -13 for an edge of a hole.
  std::int32_t source = 0;
  // The user item within its contour; -1 when none.
  std::int32_t item = -1;
  // The element, point pair or point within the item; -1 when none.
  std::int32_t index = -1;
};

// A line by the 1-based numbers of its end nodes (0 names no node).
class UserEleData : public UserElePair<std::int32_t>, public UserEleDataBas {
 public:
  UserEleData() = default;
  UserEleData(std::int32_t a, std::int32_t b, std::int32_t src, std::int32_t itm, std::int32_t idx)
      : UserElePair<std::int32_t>{a, b}, UserEleDataBas(src, itm, idx) {}
};

// A line by two 2D points; an arc when isArc, through throughPoint.
class UserEleDataN2 : public UserElePair<Node2>, public UserEleDataBas {
 public:
  UserEleDataN2() = default;
  UserEleDataN2(const Node2& start, const Node2& end, std::int32_t src, std::int32_t itm, std::int32_t idx)
      : UserElePair<Node2>{start, end}, UserEleDataBas(src, itm, idx) {}
  UserEleDataN2(const Node2& through, bool arc) : throughPoint(through), isArc(arc) {}

  Node2 throughPoint;
  bool isArc = false;
};

// A line by two 3D points; an arc when isArc, through throughPoint.
class UserEleDataN3 : public UserElePair<Node3>, public UserEleDataBas {
 public:
  UserEleDataN3() = default;
  UserEleDataN3(const Node3& start, const Node3& end, std::int32_t src, std::int32_t itm, std::int32_t idx)
      : UserElePair<Node3>{start, end}, UserEleDataBas(src, itm, idx) {}
  UserEleDataN3(const Node3& start, const Node3& end, const Node3& through, bool arc, std::int32_t src,
                std::int32_t itm, std::int32_t idx)
      : UserElePair<Node3>{start, end}, UserEleDataBas(src, itm, idx), throughPoint(through), isArc(arc) {}

  Node3 throughPoint;
  bool isArc = false;
};
