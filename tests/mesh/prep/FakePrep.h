// A preparation stand-in for the preparation-extras tests: an in-memory node
// store that merges points as the structure does, identity contour
// coordinates, and a record of the structure notifications.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "mesh/prep/MeshPrepContext.h"

class FakePrep : public MeshPrepContext {
 public:
  const QUARNOPT& Options() const override { return options; }

  bool GetNode(std::int32_t node, Point3D& out) override {
    if (node < 1 || node > static_cast<std::int32_t>(nodes.size())) return false;
    out = nodes[static_cast<std::size_t>(node) - 1];
    return true;
  }
  std::int32_t AddNode(const Point3D& p) override {
    if (const std::int32_t n = FindNode(p)) return n;
    nodes.push_back(p);
    return static_cast<std::int32_t>(nodes.size());
  }
  // The lowest-numbered node within the merge distance.
  std::int32_t FindNode(const Point3D& p) override {
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].Distance(p) <= NodeMergeDistance()) return static_cast<std::int32_t>(i) + 1;
    return 0;
  }

  Point3D ContourToPlane(const Point3D& p) override { return p + shift; }
  Point3D PlaneToContour(const Point3D& p) override { return p - shift; }
  bool IsPointOnContour(const Point3D&) override { return false; }

  void NoteUserLineNode(const Point3D& point, const Point3D& lineStart, const Point3D& lineEnd,
                        const UserEleData&) override {
    notes.push_back({point, lineStart, lineEnd});
  }

  // Adds nodes at the points (no merging) and answers their numbers.
  std::vector<std::int32_t> Add(std::initializer_list<Point3D> points) {
    std::vector<std::int32_t> ids;
    for (const Point3D& p : points) {
      nodes.push_back(p);
      ids.push_back(static_cast<std::int32_t>(nodes.size()));
    }
    return ids;
  }
  // A line of the given list between two new nodes.
  void AddLine(std::vector<UserEleData>& list, const Point3D& a, const Point3D& b) {
    const auto ids = Add({a, b});
    list.emplace_back(ids[0], ids[1], 0, -1, static_cast<std::int32_t>(list.size()));
  }

  struct Note {
    Point3D point, lineStart, lineEnd;
  };

  QUARNOPT options;
  std::vector<Point3D> nodes;
  // Contour coordinates are plane coordinates minus this shift.
  Point3D shift;
  std::vector<Note> notes;
};
