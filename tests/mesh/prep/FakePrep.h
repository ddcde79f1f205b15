// A preparation stand-in for the preparation-extras tests: an in-memory node
// store that merges points as the structure does, contour coordinates that
// are plane coordinates minus a shift, simple node-loop helpers for loops
// without division markers, and a record of the structure notifications.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "mesh/prep/MeshPrepContext.h"
#include "mesh/prep/MeshPrepExtrasState.h"
#include "modeller/kernel/ModContour.h"

class FakePrep : public MeshPrepContext, public PrepNodeListHelpers {
 public:
  const QUARNOPT& Options() const override { return options; }
  const ModContourInfo& ContourInfo() const override { return info; }

  bool GetNode(std::int32_t node, Point3D& out) override {
    if (node < 1 || node > static_cast<std::int32_t>(nodes.size())) return false;
    out = nodes[static_cast<std::size_t>(node) - 1];
    return true;
  }
  // Kind 2 takes contour coordinates.
  std::int32_t AddNode(const Point3D& p, std::int16_t kind = 1) override {
    const Point3D q = kind == 2 ? ContourToPlane(p) : p;
    if (const std::int32_t n = FindNode(q)) return n;
    nodes.push_back(q);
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
  ModContour* Contour() override { return &contour; }
  ExtStructureInterface* Structure() override { return &structure; }
  PrepNodeListHelpers* NodeListHelpers() override { return helpers ? this : nullptr; }

  // Inserts every extra node lying strictly inside a straight piece of the
  // loop (no markers) after the piece's start.
  std::int32_t InsertSynchronizedNodes(std::vector<std::int32_t>& loop, const std::vector<std::int32_t>& extra,
                                       std::vector<DefNodeDataset>*) override {
    ++insertCalls;
    for (const std::int32_t v : extra) {
      Point3D p;
      if (!GetNode(v, p) || std::find(loop.begin(), loop.end(), v) != loop.end()) continue;
      for (std::size_t i = 0; i + 1 < loop.size() && loop[i] > 0; ++i) {
        Point3D a, b;
        const std::int32_t next = loop[i + 1] > 0 ? loop[i + 1] : loop[0];
        if (!GetNode(loop[i], a) || !GetNode(next, b)) continue;
        const double along = (p - a).Dot(b - a) / (b - a).SquaredLength();
        const Point3D foot = a + (b - a) * along;
        if (along > 1e-9 && along < 1.0 - 1e-9 && foot.Distance(p) < 1e-9) {
          loop.insert(loop.begin() + static_cast<std::ptrdiff_t>(i) + 1, v);
          break;
        }
      }
    }
    return 1;
  }
  void ReverseNodeList(std::vector<std::int32_t>& loop) override {
    if (loop.size() > 1) std::reverse(loop.begin(), loop.end() - 1);
  }
  // Divides the line at equal steps (ends read as plane coordinates).
  std::int32_t DivideUserLine(std::int32_t line, std::int32_t count, std::int32_t toInner,
                              std::vector<UserEleData>* lines) override {
    std::vector<UserEleData>& list = lines != nullptr ? *lines : userLines;
    UserEleData record = list[static_cast<std::size_t>(line)];
    Point3D a, b;
    if (!GetNode(record.first, a) || !GetNode(record.second, b)) return 0;
    std::vector<std::int32_t> chain;
    for (std::int32_t i = 1; i <= count; ++i) {
      const std::int32_t n = AddNode(a + (b - a) * (static_cast<double>(i) / (count + 1)), 1);
      chain.push_back(n);
      if (toInner != 0 && std::find(innerNodes.begin(), innerNodes.end(), n) == innerNodes.end())
        innerNodes.push_back(n);
    }
    if (chain.empty()) return 1;
    chain.push_back(record.second);
    list[static_cast<std::size_t>(line)].second = chain.front();
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
      UserEleData piece = record;
      piece.first = chain[i];
      piece.second = chain[i + 1];
      list.push_back(piece);
    }
    return 1;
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

  // Records the points it is told of with their line's ends.
  struct Note {
    Point3D point, lineStart, lineEnd;
  };
  class RecordingStructure : public ExtStructureInterface {
   public:
    Point3D* TransformPoint(Point3D* out, const Point3D& in, const void* context) override {
      const auto* line = static_cast<const UserLineNodeContext*>(context);
      notes.push_back({in, line->lineStart, line->lineEnd});
      return ExtStructureInterface::TransformPoint(out, in, context);
    }
    std::vector<Note> notes;
  };

  QUARNOPT options;
  ModContourInfo info;
  std::vector<Point3D> nodes;
  // Contour coordinates are plane coordinates minus this shift.
  Point3D shift;
  ModContour contour;
  RecordingStructure structure;
  bool helpers = true;
  int insertCalls = 0;
};
