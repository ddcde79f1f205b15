#pragma once
// Shared fixtures of the modeller object tests: item comparison, point
// checks, definition and object builders, and a recording host view.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "modeller/kernel/DefCircle.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/ModItemStream.h"
#include "modeller/objects/ModObject.h"
#include "modeller/objects/ModSweeps.h"
#include "modeller/objects/RMarkerView.h"

// Seed of a randomised test: VASKERIN_TEST_SEED when set, else the fixed one.
inline unsigned TestSeed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

inline bool SameItems(const std::vector<ModItem>& a, const std::vector<ModItem>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ModItem)) == 0);
}

inline void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A closed contour definition of line segments through the points.
inline std::unique_ptr<DefContour> MakeContour(std::initializer_list<Point3D> points) {
  auto d = std::make_unique<DefContour>();
  for (const Point3D& p : points) d->segments.push_back(std::make_unique<ModSegmentLine>(p));
  d->Rebuild();
  return d;
}

inline std::unique_ptr<DefPolyLine> MakePolyLine(std::initializer_list<Point3D> points) {
  auto d = std::make_unique<DefPolyLine>();
  for (const Point3D& p : points) d->segments.push_back(std::make_unique<ModSegmentLine>(p));
  return d;
}

// A primitive object of the definition.
inline std::unique_ptr<ModObject> MakePrimitive(std::unique_ptr<ModObjectDef> def) {
  auto o = std::make_unique<ModObject>();
  o->definition = std::move(def);
  return o;
}

// The unit square (side given) in the xy plane with its lower left corner at
// the origin.
inline std::unique_ptr<ModObject> MakeSquare(double side = 1.0) {
  return MakePrimitive(
      MakeContour({Point3D(0, 0, 0), Point3D(side, 0, 0), Point3D(side, side, 0), Point3D(0, side, 0)}));
}

// A view (zoom and pixel interface) that projects (x, y, z) to view coordinates (u, d, v) = (x, -z, y),
// shows every point whose x is below hideFrom, and records what is drawn.
class RecordingView : public RZoom3, public RPix, public RMarkerView {
 public:
  struct Line {
    Point3D a, b;
    std::int16_t style;
  };
  struct ViewLine {
    double u1, v1, u2, v2;
  };

  void Project(const Point3D& p, std::int32_t pixel[2]) override {
    pixel[0] = static_cast<std::int32_t>(p.x);
    pixel[1] = static_cast<std::int32_t>(p.y);
  }
  void DrawLine(const Point3D& a, const Point3D& b, std::int16_t style) override { lines.push_back({a, b, style}); }
  Point3D ToView(const Point3D& p) override { return {p.x, -p.z, p.y}; }
  Point3D FromView(double u, double v, double d) override { return {u, v, -d}; }
  std::int32_t IsShown(const Point3D& p) override { return p.x < hideFrom ? 1 : 0; }
  std::int16_t IsInWindow(double u, double /*v*/) override { return u < hideFrom ? 1 : 0; }
  double UnitSize() override { return 1.0; }
  double ViewUnitSize() override { return 2.0; }
  void DrawViewLine(double u1, double v1, double u2, double v2, std::int16_t /*style*/) override {
    viewLines.push_back({u1, v1, u2, v2});
  }
  void FillPolygon(const double* uv, std::int16_t count) override { fills.emplace_back(uv, uv + 2 * count); }
  std::int32_t PrepareSymbol(std::int16_t value) override {
    prepared.push_back(value);
    return 0;
  }

  double hideFrom = 1e300;
  std::vector<Line> lines;
  std::vector<ViewLine> viewLines;
  std::vector<std::vector<double>> fills;
  std::vector<std::int16_t> prepared;
};
