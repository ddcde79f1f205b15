/*
 * Holds the out-of-line parts of the contour's companion types: the node count of each element
 * kind, the storage of the node index list (four entries inside the record, more on the heap), the
 * order-free comparison of two elements' node lists, and the node finder's access to the contour's
 * nodes and to the process storage factory. The finder reads the contour's node vector directly,
 * so it always sees the current positions and count.
 */
#include "modeller/kernel/ModContourNode.h"

#include <algorithm>
#include <memory>

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModellerState.h"

std::int32_t ModContourElemKind::NodeCount(std::int16_t kind) {
  switch (kind) {
    case SingleNode: return 1;
    case Line2: return 2;
    case Triangle6: return 6;
    case Quadrilateral8: return 8;
    case Triangle3: return 3;
    case Quadrilateral4: return 4;
    default: return 0;
  }
}

bool ModNodeIndexList::Equal(const std::int32_t* other, std::size_t n) const {
  return n == size_ && std::equal(begin(), end(), other);
}

// The capacity is at least 8, so the first spill from the four inline entries allocates 8. Copying
// before Release matters because Release frees the old heap block.
void ModNodeIndexList::Grow(std::size_t n) {
  const std::size_t capacity = std::max<std::size_t>(n, 2 * kInline);
  auto* fresh = new std::int32_t[capacity];
  std::copy(begin(), end(), fresh);
  Release();
  heap_ = fresh;
  capacity_ = static_cast<std::uint32_t>(capacity);
}

void ModNodeIndexList::Release() noexcept {
  if (OnHeap()) delete[] heap_;
  capacity_ = kInline;
}

// Either steals the heap pointer or copies the inline entries. Resetting other's capacity makes
// its destructor free nothing.
void ModNodeIndexList::Take(ModNodeIndexList& other) noexcept {
  size_ = other.size_;
  capacity_ = other.capacity_;
  if (other.OnHeap()) {
    heap_ = other.heap_;
  } else {
    std::copy(other.inline_, other.inline_ + kInline, inline_);
  }
  other.size_ = 0;
  other.capacity_ = kInline;
}

// Each entry of a claims the first unclaimed equal entry of b. With {1, 2, 2} against {2, 1, 2}
// every entry is claimed, giving true. With {1, 1, 2} against {1, 2, 2}, the second 1 finds no
// match and the last entry of b stays unclaimed, giving false.
bool ModContourElem::SameNodes(const ModContourElem& other) const {
  const ModNodeIndexList& a = nodeIndices;
  const ModNodeIndexList& b = other.nodeIndices;
  if (a.size() != b.size()) return false;
  std::vector<std::int32_t> match(a.size(), -1);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (match[j] == -1 && b[j] == a[i]) {
        match[j] = static_cast<std::int32_t>(i);
        break;
      }
    }
  }
  for (const std::int32_t m : match)
    if (m == -1) return false;
  return true;
}

std::int32_t ModContourNodeFinder::GetNodeCount() {
  return contour ? static_cast<std::int32_t>(contour->nodes.size()) : 0;
}

Point3D ModContourNodeFinder::GetNodePoint(std::int32_t i) {
  if (!contour || i < 1 || i > static_cast<std::int32_t>(contour->nodes.size())) return {};
  return contour->nodes[static_cast<std::size_t>(i - 1)].position;
}

double ModContourNodeFinder::GetTolerance() { return 100.0 * GetGeomTolerance(); }

RSimpleStorage* ModContourNodeFinder::CreateStorage() {
  if (ModNodeStorageFactory* f = GetStorageFactory()) return f->CreateStorage();
  return RNodeFinder::CreateStorage();
}
