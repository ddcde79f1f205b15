/*
 * Out-of-line members of the driver records: vector lengths, guarded element construction,
 * registration of mesher vertices as nodes, and the bounding box's growth and rounding quantum.
 */
#include "mesh/delaunay/MH_DriverRecords.h"

#include <algorithm>
#include <cmath>

#include "mesh/delaunay/MH_Pools.h"

double MH_Node::Length() const { return std::sqrt(SquaredLength()); }

double MH_Node::Distance(const MH_Node& o) const { return std::sqrt(SquaredDistance(o)); }

MH_Element::MH_Element(int16_t count_, const int32_t* indices) {
  // Any other count, or null indices, leaves the record empty with count 0.
  if (indices && (count_ == 3 || count_ == 4)) {
    count = count_;
    std::copy(indices, indices + count_, nodes);
  }
}

uint32_t MH_NodeArray::AddMeshVertex(MH_Vertex* vertex) {
  if (!vertex) return MH_NoIndex;
  if (vertex->nodeIndex >= 0) return uint32_t(vertex->nodeIndex);
  MH_Node node(vertex->x, vertex->y, 0);
  node.kind = MH_KindPlain;
  node.vertex = vertex;
  const uint32_t index = Add(node);
  // On refusal the vertex keeps its negative index, so a later call tries again.
  if (index != MH_NoIndex) vertex->nodeIndex = int32_t(index);
  return index;
}

void MH_Box::Add(double x, double y) {
  // The first point sets both ends of each axis, so a box of one point has zero extent.
  if (!set_) {
    minX_ = maxX_ = x;
    minY_ = maxY_ = y;
    set_ = 1;
    return;
  }
  minX_ = std::min(minX_, x);
  maxX_ = std::max(maxX_, x);
  minY_ = std::min(minY_, y);
  maxY_ = std::max(maxY_, y);
}

void MH_Box::Add(const MH_Box& b) {
  if (!b.set_) return;
  if (!set_) {
    *this = b;
    return;
  }
  minX_ = std::min(minX_, b.minX_);
  maxX_ = std::max(maxX_, b.maxX_);
  minY_ = std::min(minY_, b.minY_);
  maxY_ = std::max(maxY_, b.maxY_);
}

double MH_Box::Quantum() const {
  const double e = std::max(std::fabs(maxX_ - minX_), std::fabs(maxY_ - minY_));
  if (e < 1e-22) return 1e-34;
  // Example: extents 0.03 and 0.01 give e = 0.03, floor(log10 e) = -2 and a quantum of 1e-14.
  return std::pow(10.0, std::floor(std::log10(e))) * 1e-12;
}
