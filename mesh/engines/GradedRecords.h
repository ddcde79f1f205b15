#pragma once
// Records of graded node generation: sources, node records, the node store
// and its point index, the ring schedule and the edge spans, and the stage's
// cancel poll.
//
// Lengths are in the run's working coordinates (GradedRun.h).

#include <cstdint>
#include <set>
#include <utility>

// One per refinement node, in list order.
struct GradedSource {
  double x = 0.0;
  double y = 0.0;
  double spacing = 0.0;   // h, the node's own element size
  std::int32_t ringCount = 0;  // k, rings given to this source so far
  double radius = 0.0;    // sum of the step sizes of its rings so far
  double lastStep = 0.0;  // step size of its last ring
  double reach = 0.0;     // largest distance to a node of the outer contour
  std::int8_t exhausted = 0;  // passed the size cap or its reach
};

// One per node known to the stage.
struct GradedNode {
  double x = 0.0;
  double y = 0.0;
  double spacing = 0.0;  // governing spacing (0 until a ring assigns one)
  std::int16_t tag = -1;  // -1 refinement, inner and ring nodes; c + 1 for contour list c
  std::int8_t emit = 0;   // 1 for a node the stage created (written to the output)
};

// One per ring, in the order the rings are chosen.
struct RingStep {
  std::int32_t source = 0;  // index of the source
  std::int32_t ring = 0;    // the source's ring number k (1-based) after this step
  std::int8_t kind = 1;     // 1: refinement-node source
  // 0 a full circle inside the region, 1 crossing the contours, 2 outside.
  std::int8_t ringClass = 0;
};

// One arc of a ring to fill with nodes, counter-clockwise from start to end:
// angles in radians, start in [0, 2 pi) (an end below the start lies past
// 2 pi); length in the engines' coordinates.
struct RingArc {
  double start = 0.0;
  double end = 0.0;
  double length = 0.0;
};

// One per contour edge; edge k starts at the k-th contour node of the store.
struct EdgeRingSpan {
  std::int32_t firstStep = 0;  // 1-based first step whose ring reached the edge, 0 for none
  std::int32_t lastStep = 0;
  std::int8_t covered = 0;  // the edge lies within the disc of some ring
};

// The node store: records in chunks of 100 that never move. The chunk-pointer
// array starts with room for 10 and grows by one slot for each further chunk.
// Record i lives in chunk i / 100 at position i % 100.
class GradedNodeStore {
 public:
  static constexpr std::int32_t kChunk = 100;
  static constexpr std::int32_t kInitialSlots = 10;

  GradedNodeStore() = default;
  ~GradedNodeStore();
  GradedNodeStore(const GradedNodeStore&) = delete;
  GradedNodeStore& operator=(const GradedNodeStore&) = delete;

  // Allocates the pointer array and the first chunk; false when either cannot
  // be had.
  bool Open();
  // Frees every chunk and the pointer array; counters to zero.
  void Close();
  // Appends the record, opening a chunk when the last one is full; false when
  // a chunk or the grown pointer array cannot be had.
  bool Append(const GradedNode& record);
  // Record i in place, or null when i is not below the size.
  GradedNode* GradedNodeAt(std::int32_t i);
  const GradedNode* GradedNodeAt(std::int32_t i) const;
  std::int32_t Size() const { return size_; }
  std::int32_t ChunkCount() const { return chunkCount_; }
  std::int32_t ChunkSlots() const { return slots_; }

 private:
  GradedNode** chunks_ = nullptr;  // owned, and every chunk it points at
  std::int32_t slots_ = 0;
  std::int32_t chunkCount_ = 0;
  std::int32_t size_ = 0;
};

// Points ordered by x, then y, with exact comparisons; a point present stays
// once.
using GradedPointIndex = std::set<std::pair<double, double>>;

// The stage's poll: 107 when a cancel callback is installed and answers
// non-zero; otherwise the poll callback's answer when one is installed, else 0.
std::int16_t GradedCancelled();
// The poll callback that the stage installs for itself: 0.
std::int16_t EmiNeverCancel();
