// A callback structure served by the bridge for a test's lifetime, with the
// geometric tolerance fixed, and a preparation object on that structure.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/StaticInterface.h"
#include "modeller/kernel/ModContour.h"

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tolerance_ = GetGeomTolerance();
    SetGeomTolerance(1e-10);
    SetCurrentStructure(nullptr);
    MeshPipeline().nodeCache.clear();
    MeshPipeline().normalizer.Clear();
    GetMeshLog()->Clear();
  }
  void TearDown() override {
    si_.Detach();
    SetGeomTolerance(tolerance_);
  }

  // A node of the structure at (x, y, z).
  std::int32_t Node(double x, double y, double z = 0.0) { return StaticAddNode(x, y, z, 1); }
  // Nodes at the points, then 0.
  std::vector<std::int32_t> Loop(const std::vector<Point3D>& points) {
    std::vector<std::int32_t> loop;
    for (const Point3D& p : points) loop.push_back(Node(p.x, p.y, p.z));
    loop.push_back(0);
    return loop;
  }
  Point3D At(std::int32_t node) {
    Point3D p;
    StaticGetNode(node, &p.x, &p.y, &p.z);
    return p;
  }

  ModContour structure_;
  StaticInterface si_{&structure_, nullptr, nullptr};
  double tolerance_ = 0.0;
};

// A preparation object on the fixture's structure (unit target size).
class PrepOnBridge : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    options_.targetSize = 1.0;
    prep_ = std::make_unique<MeshPrep>(&structure_, &options_, nullptr, nullptr, nullptr);
    si_.Reset(&structure_, nullptr);  // the preparation's own interface detached the bridge
  }
  QUARNOPT options_;
  std::unique_ptr<MeshPrep> prep_;
};

// Points of a regular n-gon of radius r about (cx, cy), counter-clockwise.
inline std::vector<Point3D> RegularPolygon(int n, double r, double cx = 0.0, double cy = 0.0) {
  std::vector<Point3D> points;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * 3.14159265358979323846 * k / n;
    points.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a), 0.0);
  }
  return points;
}
