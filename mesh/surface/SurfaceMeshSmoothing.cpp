#include "mesh/surface/SurfaceMeshSmoothing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "mesh/surface/SurfaceMeshTopology.h"
#include "modeller/kernel/ModContour.h"

namespace {

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

double Cross(const Point2& o, const Point2& a, const Point2& b) {
  return (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
}

// One element of a node's fan in the node's frame: the nodes before and
// after the node and, for a quadrilateral, the opposite one.
struct FanElement {
  Point2 previous;
  Point2 next;
  Point2 opposite;
  bool quad = false;
  int sense = 0;  // sign of the element's area in the frame
};

// The doubled area A and the sum m of the squared edges of the triangle
// (node, previous, next), with the opposite triangle's doubled area added to
// A for a quadrilateral.
void FanMeasures(const Point2& p0, const FanElement& f, double& area, double& m) {
  const Point2& p1 = f.previous;
  const Point2& p2 = f.next;
  area = std::fabs(Cross(p0, p1, p2));
  if (f.quad) area += std::fabs(Cross(f.opposite, p1, p2));
  m = (p0.x - p1.x) * (p0.x - p1.x) + (p1.x - p2.x) * (p1.x - p2.x) + (p2.x - p0.x) * (p2.x - p0.x) +
      (p0.y - p1.y) * (p0.y - p1.y) + (p1.y - p2.y) * (p1.y - p2.y) + (p2.y - p0.y) * (p2.y - p0.y);
}

// The turns of the element's corners that involve the node at p0, in the
// element's order (previous, node, next[, opposite]).
int CornerTurns(const Point2& p0, const FanElement& f, double turns[3]) {
  if (!f.quad) {
    turns[0] = Cross(f.previous, p0, f.next);
    return 1;
  }
  turns[0] = Cross(f.opposite, f.previous, p0);  // at previous
  turns[1] = Cross(f.previous, p0, f.next);      // at the node
  turns[2] = Cross(p0, f.next, f.opposite);      // at next
  return 3;
}

int Sign(double v, double zero) { return v > zero ? 1 : v < -zero ? -1 : 0; }

// False when moving the node from p0 to p1 turns a corner of a fan element
// that agreed with the element's sense against it, or flattens it.
bool KeepsEveryCorner(const Point2& p0, const Point2& p1, const std::vector<FanElement>& fan, double zero) {
  for (const FanElement& f : fan) {
    if (f.sense == 0) continue;
    double before[3], after[3];
    const int n = CornerTurns(p0, f, before);
    CornerTurns(p1, f, after);
    for (int k = 0; k < n; ++k)
      if (Sign(before[k], zero) == f.sense && Sign(after[k], zero) != f.sense) return false;
  }
  return true;
}

}  // namespace

void SmoothSurfaceMesh(ModContour& contour) {
  std::vector<Point3D> normals;
  contour.ComputeNodeNormals(normals, 0);
  NodeElementIncidence incidence;
  BuildContourNodeElementIncidence(contour, incidence);
  const double tol = GetGeomTolerance();
  const double tol2 = tol * tol;
  const auto nodeCount = static_cast<std::int32_t>(contour.nodes.size());

  NeighbourCounts counts;
  std::vector<FanElement> fan;
  for (std::int32_t i = 0; i < nodeCount; ++i) {
    if (!IsInteriorNode(contour, i, incidence, counts)) continue;
    LocalFrame3D frame;
    if (!CheckNodeFrame(contour, i, incidence, frame, normals, true)) continue;
    const auto inFrame = [&](std::int32_t n) {
      const Point3D p = frame.ToLocal(contour.nodes[static_cast<std::size_t>(n)].position);
      return Point2{p.x, p.y};
    };
    const Point2 p0 = inFrame(i);

    fan.clear();
    bool readable = true;
    for (const std::int32_t e : incidence[static_cast<std::size_t>(i)]) {
      std::int32_t previous = 0, next = 0, opposite = -1;
      if (!ElementNodeAdjacency(contour, e, i, previous, next, opposite)) continue;
      FanElement f;
      f.quad = contour.elements[static_cast<std::size_t>(e)].nodeIndices.size() == 4;
      const auto named = [&](std::int32_t n) { return n >= 0 && n < nodeCount; };
      if (!named(previous) || !named(next) || (f.quad && !named(opposite))) {
        readable = false;
        break;
      }
      f.previous = inFrame(previous);
      f.next = inFrame(next);
      if (f.quad) f.opposite = inFrame(opposite);
      const double area =
          f.quad ? Cross(f.previous, p0, f.next) + Cross(f.previous, f.next, f.opposite) : Cross(f.previous, p0, f.next);
      f.sense = Sign(area, tol2);
      fan.push_back(f);
    }
    if (!readable) continue;

    double q = 1.0, w = 0.0, x = 0.0, y = 0.0;
    for (const FanElement& f : fan) {
      double area = 0.0, m = 0.0;
      FanMeasures(p0, f, area, m);
      const double weight = area / 2.0;
      x += weight * (p0.x + f.previous.x + f.next.x) / 3.0;
      y += weight * (p0.y + f.previous.y + f.next.y) / 3.0;
      w += weight;
      if (m < tol2) return;  // a degenerate element ends the pass
      q *= area / m;
    }
    if (w < tol2) continue;

    const Point2 candidate{1.1 * x / w - 0.1 * p0.x, 1.1 * y / w - 0.1 * p0.y};
    for (const FanElement& f : fan) {
      double area = 0.0, m = 0.0;
      FanMeasures(candidate, f, area, m);
      if (m < tol2) return;
      q *= area / m;
    }
    if (q < 1.0 && KeepsEveryCorner(p0, candidate, fan, tol2))
      contour.nodes[static_cast<std::size_t>(i)].position = frame.ToGlobal(Point3D(candidate.x, candidate.y, 0.0));
  }
}

void ModContour::CollapseSliverTriangles() {
  double meanEdge = 0.0, meanArea = 0.0;
  std::vector<double> edges, areas;
  MeanEdgeAndArea(meanEdge, meanArea, &edges, &areas);
  if (meanArea < 1e-20) return;
  NodeElementIncidence incidence;
  BuildContourNodeElementIncidence(*this, incidence);
  NeighbourCounts counts;

  const auto count = static_cast<std::int32_t>(elements.size());
  for (std::int32_t i = 0; i < count; ++i) {
    ModNodeIndexList& sliver = elements[static_cast<std::size_t>(i)].nodeIndices;
    if (sliver.size() != 3 || !(areas[static_cast<std::size_t>(i)] < 0.9 * meanArea) ||
        !(ElementShapeRatio(*this, i) < 0.25))
      continue;
    const std::int32_t b = ShortestElementEdge(*this, i);
    const std::int32_t c = b + 1 > 2 ? 0 : b + 1;
    const std::int32_t kept = sliver[static_cast<std::size_t>(b)];
    const std::int32_t removed = sliver[static_cast<std::size_t>(c)];
    if (kept < 0 || static_cast<std::size_t>(kept) >= nodes.size()) continue;  // would spread a bad index
    if (!IsInteriorNode(*this, removed, incidence, counts)) continue;

    sliver.clear();
    for (ModContourElem& element : elements) {
      ModNodeIndexList& nodes = element.nodeIndices;
      if (std::find(nodes.begin(), nodes.end(), removed) == nodes.end()) continue;
      std::replace(nodes.begin(), nodes.end(), removed, kept);
      // The element across the collapsed edge degenerates to a repeated node.
      if (std::count(nodes.begin(), nodes.end(), kept) > 1) nodes.clear();
    }
  }
}
