/*
 * Collects bounds over finite geometry, copies solid trees into a LocalCoordinates frame, and maps
 * results back in place. The usual order is AddFiniteBounds over the inputs, LocalCoordinatesOf on
 * the box, LocalCopy, work in the copies, then MapToGlobal with the same frame.
 */
#include "contour/LocalContourCopies.h"

#include <cmath>

namespace {

bool Finite(const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

template <typename Map>
void MapEdges(LAContour& c, const Map& map) {
  for (LAEdge& e : c) {
    e.start = map(e.start);
    if (e.IsArc()) e.centre = map(e.centre);
  }
}

}  // namespace

void AddFiniteBounds(const LAContour& contour, BoundingBox2D& box) {
  for (const LAEdge& e : contour) {
    if (!Finite(e.start)) continue;
    // An arc with a non-finite centre or sweep adds only its finite start point.
    if (e.IsArc() && Finite(e.centre) && std::isfinite(e.sweep)) box.AddArcAround(e.centre, e.start, e.sweep);
    else box.Add(e.start);
  }
}

void AddFiniteBounds(ProSolidContour* solid, BoundingBox2D& box) {
  if (solid == nullptr) return;
  AddFiniteBounds(static_cast<const LAContour&>(*solid), box);
  for (std::int32_t h = 0; h < solid->GetChildCount(); ++h)
    AddFiniteBounds(static_cast<const LAContour&>(*solid->GetChild(static_cast<std::uint32_t>(h))), box);
}

void AddFiniteBounds(ProComplexContour* tree, BoundingBox2D& box) {
  if (tree == nullptr) return;
  for (std::int32_t i = 0; i < tree->GetChildCount(); ++i) AddFiniteBounds(tree->GetChild(static_cast<std::uint32_t>(i)), box);
}

LocalCoordinates LocalCoordinatesOf(const BoundingBox2D& box) {
  return box.IsValid() != 0 ? LocalCoordinates::ForBox(box.min.x, box.min.y, box.max.x, box.max.y)
                            : LocalCoordinates();
}

ProSolidContour* LocalCopy(ProSolidContour* solid, const LocalCoordinates& frame) {
  if (solid == nullptr) return nullptr;
  const auto toLocal = [&frame](const Point2D& p) { return frame.ToLocal(p); };
  auto* copy = new ProSolidContour;
  copy->SetEdges(solid);
  copy->tag = solid->tag;
  MapEdges(*copy, toLocal);
  for (std::int32_t h = 0; h < solid->GetChildCount(); ++h) {
    ProClosedContour* child = solid->GetChild(static_cast<std::uint32_t>(h));
    ProClosedContour* c = nullptr;
    // Each child is copied into a new object of its own class, holes and solids alike. Any other
    // closed contour becomes an LAS_ProClosedContour.
    if (dynamic_cast<ProEmptyContour*>(child) != nullptr) c = new ProEmptyContour;
    else if (dynamic_cast<ProSolidContour*>(child) != nullptr) c = new ProSolidContour;
    else c = new LAS_ProClosedContour;
    c->SetEdges(child);
    MapEdges(*c, toLocal);
    copy->AddChild(c);
  }
  return copy;
}

ProComplexContour* LocalCopy(ProComplexContour* tree, const LocalCoordinates& frame) {
  if (tree == nullptr) return nullptr;
  auto* out = new ProComplexContour;
  for (std::int32_t i = 0; i < tree->GetChildCount(); ++i)
    out->AddChild(LocalCopy(tree->GetChild(static_cast<std::uint32_t>(i)), frame));
  return out;
}

void MapToGlobal(ProContour* node, const LocalCoordinates& frame) {
  if (node == nullptr) return;
  // Only closed contours carry edges to map. The recursion still visits the children of every node
  // kind.
  if (auto* closed = dynamic_cast<ProClosedContour*>(node))
    MapEdges(*closed, [&frame](const Point2D& p) { return frame.ToGlobal(p); });
  for (std::int32_t i = 0; i < node->GetChildCount(); ++i) MapToGlobal(node->GetChildAt(i), frame);
}
