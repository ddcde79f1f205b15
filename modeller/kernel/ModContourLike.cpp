/*
 * Implements the view's accessors. The node and element collections reach back through their owner
 * pointer to the viewed contour. They read positions and indices on demand into one reused current
 * object. Reset re-points every owner field at this view, which is why copying and assignment go
 * through SetContour or SetNodes rather than copying members whose owner pointers would name the
 * other view.
 */
#include "modeller/kernel/ModContourLike.h"

#include "modeller/kernel/ModContour.h"

int vectorModContourNodeLike::GetCount() const {
  return owner && owner->contour ? static_cast<int>(owner->contour->nodes.size()) : 0;
}

ModContourNodeLike& vectorModContourNodeLike::GetNode(int i) {
  if (owner && owner->contour) {
    const auto& n = owner->contour->nodes;
    if (i >= 0 && static_cast<std::size_t>(i) < n.size()) current.position = n[static_cast<std::size_t>(i)].position;
  } else if (!owner || owner->sourceCount == 0) {
    current.position = Point3D();
  }
  return current;
}

int ModContourElemLike::GetNodeCount() const {
  if (!owner || !owner->contour || index < 0) return 0;
  const auto& e = owner->contour->elements;
  return static_cast<std::size_t>(index) < e.size()
             ? static_cast<int>(e[static_cast<std::size_t>(index)].nodeIndices.size())
             : 0;
}

int ModContourElemLike::GetNode(int k) const {
  if (k < 0 || k >= GetNodeCount()) return 0;
  // GetNodeCount has already checked owner, contour and index, so both subscripts are in range.
  return owner->contour->elements[static_cast<std::size_t>(index)].nodeIndices[static_cast<std::size_t>(k)];
}

int vectorModContourElemLike::GetCount() const {
  return owner && owner->contour ? static_cast<int>(owner->contour->elements.size()) : 0;
}

ModContourElemLike& vectorModContourElemLike::GetElement(int i) {
  current.index = i;
  // Only the index is stored; GetNodeCount and GetNode check it against the contour when called.
  current.index2 = i;
  return current;
}

ModContourLike::ModContourLike(const ModContourLike& other) { *this = other; }

ModContourLike& ModContourLike::operator=(const ModContourLike& other) {
  if (this == &other) return *this;
  // A contour takes precedence over a foreign source, and the other view's spare value is not
  // carried over.
  if (other.contour) SetContour(other.contour);
  else if (other.source) SetNodes(other.source, other.sourceCount);
  else Reset();
  return *this;
}

void ModContourLike::Reset() {
  contour = nullptr;
  sourceCount = 0;
  source = nullptr;
  spare = 0;
  nodes.owner = this;
  nodes.current.owner = this;
  elements.owner = this;
  elements.current.owner = this;
  elements.current.owner2 = this;
}

void ModContourLike::SetContour(const ModContour* c) {
  Reset();
  contour = c;
}

void ModContourLike::SetNodes(const void* s, std::int64_t count) {
  Reset();
  sourceCount = count;
  source = s;
}
