#include <gtest/gtest.h>

#include "mesh/prep/SolidElementTests.h"

namespace {

TEST(SolidElement, PointsInsideOnAndOutside) {
  // Unit cube, bottom 1-4 counter-clockwise, top 5-8.
  const Point3D brick[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Unused entries hold far points: they must not move the reference point.
  const Point3D tetra[8] = {{0, 0, 0},    {1, 0, 0},    {0, 1, 0},    {0, 0, 1},
                            {50, 50, 50}, {50, 50, 50}, {50, 50, 50}, {50, 50, 50}};
  const Point3D wedge[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {-40, 0, 0}, {-40, 0, 0}};
  const struct {
    const Point3D* corners;
    int kind;
    Point3D p;
    bool inside;
  } cases[] = {
      {brick, 5, {0.5, 0.5, 0.5}, true},   {brick, 5, {0.99, 0.01, 0.99}, true},
      {brick, 5, {0.5, 0.5, 0}, false},    {brick, 5, {1, 0.5, 0.5}, false},   // on faces
      {brick, 5, {1.2, 0.5, 0.5}, false},  {brick, 5, {0.5, 0.5, -0.1}, false},
      {tetra, 6, {0.1, 0.1, 0.1}, true},   {tetra, 6, {0.4, 0.3, 0.2}, true},
      {tetra, 6, {0.2, 0.2, 0}, false},    {tetra, 6, {0.5, 0.25, 0.25}, false},  // on faces z = 0 and x + y + z = 1
      {tetra, 6, {0.5, 0.5, 0.5}, false},
      {wedge, 7, {0.2, 0.2, 1}, true},     {wedge, 7, {0.2, 0.2, 2}, false},   {wedge, 7, {0.6, 0.6, 1}, false},
      {wedge, 7, {-0.1, 0.2, 1}, false},
      {brick, 4, {0.5, 0.5, 0.5}, false},  {brick, 8, {0.5, 0.5, 0.5}, false},  // unknown kinds
  };
  for (const auto& c : cases)
    EXPECT_EQ(PointInsideSolidElement(c.p, c.corners, c.kind), c.inside)
        << "kind " << c.kind << " (" << c.p.x << ", " << c.p.y << ", " << c.p.z << ")";
  EXPECT_FALSE(PointInsideSolidElement({0, 0, 0}, nullptr, 5));
}

TEST(SolidElement, SegmentThroughFace) {
  // Unit square in the plane z = 1, closed by repeating its first corner.
  const Point3D face[5] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}};
  const struct {
    Point3D a, b;
    bool crosses;
  } cases[] = {
      {{0.3, 0.4, 0}, {0.6, 0.7, 2}, true},
      {{0.6, 0.7, 2}, {0.3, 0.4, 0}, true},
      {{0.5, 0.5, 0}, {0.5, 0.5, 2}, false},    // x and y equal at both ends
      {{0.3, 0.4, 0}, {0.6, 0.7, 1}, false},    // ends on the face
      {{0.3, 0.4, 0}, {0.6, 0.7, 0.5}, false},  // stops short of the plane
      {{0.1, 0.2, 1}, {0.7, 0.6, 1}, false},    // in the plane
      {{0.1, 0.2, 2}, {0.7, 0.6, 2}, false},    // parallel to it
      {{1.3, 1.4, 0}, {1.6, 1.7, 2}, false},    // passes beside the face
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentCrossesFace(c.a, c.b, face, 5), c.crosses)
        << "(" << c.a.x << ", " << c.a.y << ", " << c.a.z << ")-(" << c.b.x << ", " << c.b.y << ", " << c.b.z << ")";
  // A triangle face (three corners and the closing one).
  const Point3D tri[4] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1}};
  EXPECT_TRUE(SegmentCrossesFace({0.2, 0.1, 0}, {0.3, 0.2, 2}, tri, 4));
  EXPECT_FALSE(SegmentCrossesFace({0.6, 0.5, 0}, {0.7, 0.6, 2}, tri, 4));
  EXPECT_FALSE(SegmentCrossesFace({0.2, 0.1, 0}, {0.3, 0.2, 2}, tri, 3));
  EXPECT_FALSE(SegmentCrossesFace({0.2, 0.1, 0}, {0.3, 0.2, 2}, nullptr, 4));
}

}  // namespace
