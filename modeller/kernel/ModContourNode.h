#pragma once
// The companions of ModContour: the node record of its node and input-node
// lists, the element record of its element list, and the node finder through
// which a merging AddNode finds nodes within a distance of a point.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/RNodeFinder.h"
#include "modeller/kernel/ModDataset.h"

class ModContour;

class ModContourNode {
 public:
  ModContourNode() = default;
  explicit ModContourNode(const Point3D& p) : position(p) {}
  ModContourNode(const ModContourNode&) = default;
  ModContourNode& operator=(const ModContourNode&) = default;
  virtual ~ModContourNode() = default;

  Point3D position;        // in a ModContour, global coordinates
  DefNodeDataset dataset;  // of the segment that starts at an input node; saved with input nodes
  std::int32_t flag = 0;   // copied with the node, not saved, read by no operation
  Point3D auxPoint1;       // copied with the node, not saved, read by no operation
  Point3D auxPoint2;
};

// Element kind codes of ModContour::AddElement and their node counts.
namespace ModContourElemKind {
inline constexpr std::int16_t SingleNode = -1;     // 1 node
inline constexpr std::int16_t Line2 = 0;           // 2 nodes
inline constexpr std::int16_t Triangle6 = 1;       // 6 nodes, corners at 0, 2, 4
inline constexpr std::int16_t Quadrilateral8 = 2;  // 8 nodes, corners at 0, 2, 4, 6
inline constexpr std::int16_t Triangle3 = 3;       // 3 nodes
inline constexpr std::int16_t Quadrilateral4 = 4;  // 4 nodes
// Node count of a kind; 0 for any other value (an empty element).
std::int32_t NodeCount(std::int16_t kind);
}  // namespace ModContourElemKind

// The node indices of one element: a list of int32 whose first four entries
// live inside the record, so the elements of up to four nodes (segments,
// triangles, quadrilaterals) need no allocation of their own and a list of
// them is one flat array; longer lists move to the heap. Contiguous: converts
// to std::span<const std::int32_t>.
class ModNodeIndexList {
 public:
  using value_type = std::int32_t;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = std::int32_t&;
  using const_reference = const std::int32_t&;
  using pointer = std::int32_t*;
  using const_pointer = const std::int32_t*;
  using iterator = std::int32_t*;
  using const_iterator = const std::int32_t*;
  static constexpr std::size_t kInline = 4;

  ModNodeIndexList() noexcept {}
  ModNodeIndexList(std::initializer_list<std::int32_t> values) { assign(values.begin(), values.end()); }
  ModNodeIndexList(std::span<const std::int32_t> values) { assign(values.begin(), values.end()); }
  ModNodeIndexList(const std::vector<std::int32_t>& values) { assign(values.begin(), values.end()); }
  ModNodeIndexList(const ModNodeIndexList& other) { assign(other.begin(), other.end()); }
  ModNodeIndexList(ModNodeIndexList&& other) noexcept { Take(other); }
  ModNodeIndexList& operator=(const ModNodeIndexList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  ModNodeIndexList& operator=(ModNodeIndexList&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ModNodeIndexList& operator=(std::initializer_list<std::int32_t> values) {
    assign(values.begin(), values.end());
    return *this;
  }
  ModNodeIndexList& operator=(const std::vector<std::int32_t>& values) {
    assign(values.begin(), values.end());
    return *this;
  }
  ~ModNodeIndexList() { Release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::int32_t* data() { return OnHeap() ? heap_ : inline_; }
  const std::int32_t* data() const { return OnHeap() ? heap_ : inline_; }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  std::int32_t& operator[](std::size_t k) { return data()[k]; }
  const std::int32_t& operator[](std::size_t k) const { return data()[k]; }
  std::int32_t& front() { return data()[0]; }
  const std::int32_t& front() const { return data()[0]; }
  std::int32_t& back() { return data()[size_ - 1]; }
  const std::int32_t& back() const { return data()[size_ - 1]; }

  void reserve(std::size_t n) {
    if (n > capacity_) Grow(n);
  }
  void push_back(std::int32_t v) {
    if (size_ == capacity_) Grow(2 * capacity_);
    data()[size_++] = v;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  // New entries take value.
  void resize(std::size_t n, std::int32_t value = 0) {
    reserve(n);
    for (std::size_t k = size_; k < n; ++k) data()[k] = value;
    size_ = static_cast<std::uint32_t>(n);
  }
  template <typename It>
  void assign(It first, It last) {
    const auto n = static_cast<std::size_t>(last - first);
    size_ = 0;
    reserve(n);
    std::int32_t* out = data();
    for (; first != last; ++first) *out++ = static_cast<std::int32_t>(*first);
    size_ = static_cast<std::uint32_t>(n);
  }

  bool operator==(const ModNodeIndexList& other) const { return Equal(other.data(), other.size()); }
  friend bool operator==(const ModNodeIndexList& a, const std::vector<std::int32_t>& b) {
    return a.Equal(b.data(), b.size());
  }

 private:
  bool OnHeap() const { return capacity_ > kInline; }
  bool Equal(const std::int32_t* other, std::size_t n) const;
  // Room for at least n entries, the present ones kept.
  void Grow(std::size_t n);
  void Release() noexcept;
  // This list (holding nothing of its own) takes other's entries; other is
  // left empty.
  void Take(ModNodeIndexList& other) noexcept;

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInline;
  union {
    std::int32_t inline_[kInline] = {0, 0, 0, 0};
    std::int32_t* heap_;  // owned when capacity_ > kInline
  };
};

class ModContourElem {
 public:
  ModContourElem() = default;
  virtual ~ModContourElem() = default;
  ModContourElem(const ModContourElem& other) { Assign(other); }
  ModContourElem& operator=(const ModContourElem& other) {
    Assign(other);
    return *this;
  }

  // nodeIndices becomes a copy of the other's.
  virtual void Assign(const ModContourElem& other) {
    if (this != &other) nodeIndices = other.nodeIndices;
  }
  // The same multiset of node indices (same length, every entry matched by a
  // distinct equal entry of the other, in any order).
  bool SameNodes(const ModContourElem& other) const;
  bool DifferentNodes(const ModContourElem& other) const { return !SameNodes(other); }

  // 0-based indices into the contour's nodes, in element order.
  ModNodeIndexList nodeIndices;
};

// Tolerance search over a contour's nodes, numbered from 1 (finder node k is
// the contour's node k - 1). Tolerance 100 x GetGeomTolerance(), read at each
// call. Candidate storage from the process storage factory when one is set.
class ModContourNodeFinder : public RNodeFinder {
 public:
  explicit ModContourNodeFinder(ModContour* c) : contour(c) {}  // not owned

  std::int32_t GetNodeCount() override;
  bool NodeExists(std::int32_t) override { return true; }
  // The position of node i; (0, 0, 0) outside 1..count.
  Point3D GetNodePoint(std::int32_t i) override;
  double GetTolerance() override;
  RSimpleStorage* CreateStorage() override;

  ModContour* contour;  // not owned
};
