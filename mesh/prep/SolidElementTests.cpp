/*
 * Tests whether a point lies inside a solid element and whether a segment passes through a planar
 * face. A per-kind table lists three 1-based corners per face that fix the face's plane. A point
 * is inside when it lies on the same side of each plane as the mean of the corners. The face test
 * meets the segment's line with the face plane, maps the meeting point and the face's corners into
 * a frame built on three corners, and checks the point against the polygon and the segment's
 * coordinate ranges.
 */
#include "mesh/prep/SolidElementTests.h"

#include <vector>

#include "geometry/LocalFrame3D.h"
#include "geometry/Plane3D.h"
#include "geometry/PolygonPredicates.h"

namespace {

// Three corners (1-based) that fix each face's plane; unused rows are 0.
struct FaceTable {
  int cornerCount;
  // Up to six faces; a row whose first entry is 0 is skipped.
  int faces[6][3];
};

const FaceTable* FacesOf(int kind) {
  static const FaceTable brick = {8, {{1, 2, 3}, {5, 6, 7}, {2, 3, 6}, {1, 2, 6}, {1, 4, 5}, {3, 4, 7}}};
  static const FaceTable tetrahedron = {4, {{1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}, {0, 0, 0}, {0, 0, 0}}};
  static const FaceTable wedge = {6, {{1, 2, 3}, {4, 5, 6}, {2, 3, 6}, {1, 2, 4}, {1, 3, 6}, {0, 0, 0}}};
  // Any int other than 5, 6 or 7 falls through the switch to nullptr.
  switch (static_cast<SolidElementKind>(kind)) {
    case SolidElementKind::Brick: return &brick;
    case SolidElementKind::Tetrahedron: return &tetrahedron;
    case SolidElementKind::Wedge: return &wedge;
  }
  return nullptr;
}

}  // namespace

bool PointInsideSolidElement(const Point3D& p, const Point3D corners[8], int kind) {
  const FaceTable* table = FacesOf(kind);
  if (table == nullptr || corners == nullptr) return false;
  Point3D reference;
  for (int i = 0; i < table->cornerCount; ++i) reference += corners[i];
  // For a convex element the corners' mean lies inside, so it marks the inner side of every face
  // plane.
  reference /= table->cornerCount;
  for (const auto& face : table->faces) {
    if (face[0] == 0) continue;
    const Plane3D plane(corners[face[0] - 1], corners[face[1] - 1], corners[face[2] - 1]);
    if (plane.SideOfPoint(p) != plane.SideOfPoint(reference)) return false;
  }
  return true;
}

bool SegmentCrossesFace(const Point3D& a, const Point3D& b, const Point3D* corners, int count) {
  if (corners == nullptr || count < 4) return false;
  const OptionalPoint3D hit =
      Plane3D(corners[0], corners[1], corners[2]).IntersectLine(Line3D::ThroughPoints(a, b, -1));
  if (!hit.found) return false;
  const Point3D& x = hit.point;

  const LocalFrame3D frame(corners[0], corners[1], corners[2]);
  std::vector<Point3D> polygon;
  // The last entry repeats the first and is left out of the polygon.
  for (int i = 0; i + 1 < count; ++i) polygon.push_back(frame.ToLocal(corners[i]));
  const Point3D local = frame.ToLocal(x);
  return PointInPolygon2D(local.x, local.y, polygon, 1) != 0 && IsStrictlyBetween(x.x, a.x, b.x) &&
         IsStrictlyBetween(x.y, a.y, b.y) && IsStrictlyBetween(x.z, a.z, b.z);
}
