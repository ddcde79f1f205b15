#pragma once
// A plain node and element store for the structured engines' tests: nodes are
// never merged (each addNode makes one), every call is recorded with its flag,
// and elements keep their type. One recorder is current at a time (the
// callbacks are plain functions).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "geometry/Point3D.h"

struct PatchElement {
  std::int16_t type = 0;
  std::vector<std::int32_t> nodes;
};

class PatchRecorder {
 public:
  PatchRecorder() : previous_(current_) { current_ = this; }
  ~PatchRecorder() { current_ = previous_; }
  PatchRecorder(const PatchRecorder&) = delete;
  PatchRecorder& operator=(const PatchRecorder&) = delete;

  // Input nodes, made before the run; not counted as created.
  std::int32_t Input(double x, double y, double z = 0.0) {
    nodes.emplace_back(x, y, z);
    flags.push_back(-1);
    ++inputs;
    return static_cast<std::int32_t>(nodes.size());
  }
  std::int32_t Created() const { return static_cast<std::int32_t>(nodes.size()) - inputs; }
  const Point3D& Node(std::int32_t n) const { return nodes[n - 1]; }
  // Created nodes with the given flag.
  int CreatedWithFlag(std::int16_t f) const {
    int k = 0;
    for (std::size_t i = inputs; i < flags.size(); ++i) k += flags[i] == f ? 1 : 0;
    return k;
  }
  int ElementsOfType(std::int16_t t) const {
    int k = 0;
    for (const PatchElement& e : elements) k += e.type == t ? 1 : 0;
    return k;
  }
  // Signed area of an element from its corners (every second node of a
  // quadratic one), taken relative to its first corner.
  double Area(const PatchElement& e) const {
    const std::size_t step = (e.type == 1 || e.type == 2) ? 2 : 1;
    const Point3D& o = Node(e.nodes[0]);
    double a = 0.0;
    for (std::size_t i = 0; i < e.nodes.size(); i += step) {
      const Point3D p = Node(e.nodes[i]) - o;
      const Point3D q = Node(e.nodes[(i + step) % e.nodes.size()]) - o;
      a += p.x * q.y - q.x * p.y;
    }
    return a / 2.0;
  }

  // Every element counter-clockwise with positive area, every corner edge
  // used once in each direction inside or once on the border, the areas
  // adding up to the region's. tol: absolute area tolerance.
  void ExpectConformingCover(double area, double tol = 1e-9) const {
    std::map<std::pair<std::int32_t, std::int32_t>, int> uses;
    double sum = 0.0;
    for (std::size_t k = 0; k < elements.size(); ++k) {
      const PatchElement& e = elements[k];
      const double a = Area(e);
      EXPECT_GT(a, 0.0) << "element " << k;
      sum += a;
      const std::size_t step = (e.type == 1 || e.type == 2) ? 2 : 1;
      for (std::size_t i = 0; i < e.nodes.size(); i += step)
        ++uses[{e.nodes[i], e.nodes[(i + step) % e.nodes.size()]}];
    }
    EXPECT_NEAR(sum, area, tol);
    for (const auto& [edge, n] : uses) {
      EXPECT_EQ(n, 1) << "edge " << edge.first << "-" << edge.second << " used twice in one direction";
    }
  }

  static std::int32_t AddNode(double x, double y, double z, std::int16_t flag) {
    PatchRecorder& r = *current_;
    ++r.addNodeCalls;
    if (r.failAddNodeAt > 0 && r.addNodeCalls >= r.failAddNodeAt) return 0;
    r.nodes.emplace_back(x, y, z);
    r.flags.push_back(flag);
    return static_cast<std::int32_t>(r.nodes.size());
  }
  static std::int16_t GetNode(std::int32_t n, double* x, double* y, double* z) {
    PatchRecorder& r = *current_;
    ++r.getNodeCalls;
    if (n < 1 || n > static_cast<std::int32_t>(r.nodes.size())) return 1;
    *x = r.nodes[n - 1].x;
    *y = r.nodes[n - 1].y;
    *z = r.nodes[n - 1].z;
    return 0;
  }
  static std::int32_t AddElement(std::int32_t* list, std::int16_t type) {
    PatchRecorder& r = *current_;
    ++r.addElementCalls;
    if (r.failAddElementAt > 0 && r.addElementCalls >= r.failAddElementAt) return 0;
    const int k = type == 3 ? 3 : type == 4 ? 4 : type == 1 ? 6 : type == 2 ? 8 : 0;
    r.elements.push_back(PatchElement{type, std::vector<std::int32_t>(list, list + k)});
    EXPECT_EQ(list[k], 0) << "element list without its closing 0";
    return static_cast<std::int32_t>(r.elements.size());
  }
  int Calls() const { return addNodeCalls + getNodeCalls + addElementCalls; }

  std::vector<Point3D> nodes;
  std::vector<std::int16_t> flags;  // -1 for input nodes
  std::vector<PatchElement> elements;
  std::int32_t inputs = 0;
  int addNodeCalls = 0;
  int getNodeCalls = 0;
  int addElementCalls = 0;
  int failAddNodeAt = 0;     // > 0: the call with this number and later ones fail
  int failAddElementAt = 0;

 private:
  static inline PatchRecorder* current_ = nullptr;
  PatchRecorder* previous_;
};
