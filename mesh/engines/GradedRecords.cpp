/*
 * Keeps node records in fixed chunks of kChunk that are never reallocated, so a pointer from
 * GradedNodeAt stays valid while later records are appended; only the array of chunk pointers
 * grows, one slot at a time past its first ten. GradedCancelled reads the cancel and poll
 * callbacks from the shared engine state.
 */
#include "mesh/engines/GradedRecords.h"

#include <cstdlib>
#include <new>

#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineState.h"

GradedNodeStore::~GradedNodeStore() { Close(); }

bool GradedNodeStore::Open() {
  Close();
  chunks_ = static_cast<GradedNode**>(std::calloc(kInitialSlots, sizeof(GradedNode*)));
  if (chunks_ == nullptr) return false;
  slots_ = kInitialSlots;
  chunks_[0] = new (std::nothrow) GradedNode[kChunk];
  if (chunks_[0] == nullptr) {
    Close();
    return false;
  }
  chunkCount_ = 1;
  return true;
}

void GradedNodeStore::Close() {
  for (std::int32_t i = 0; i < chunkCount_; ++i) delete[] chunks_[i];
  std::free(chunks_);
  chunks_ = nullptr;
  slots_ = chunkCount_ = size_ = 0;
}

bool GradedNodeStore::Append(const GradedNode& record) {
  if (chunks_ == nullptr && !Open()) return false;
  // The last chunk is full when size_ reaches chunkCount_ x 100; for example, the 101st record
  // opens chunk 1.
  if (size_ == chunkCount_ * kChunk) {
    if (chunkCount_ == slots_) {
      // Only the pointer array moves. If realloc fails it keeps the old array, so the store stays
      // as it was.
      auto* grown = static_cast<GradedNode**>(std::realloc(chunks_, (slots_ + 1) * sizeof(GradedNode*)));
      if (grown == nullptr) return false;
      chunks_ = grown;
      ++slots_;
    }
    chunks_[chunkCount_] = new (std::nothrow) GradedNode[kChunk];
    if (chunks_[chunkCount_] == nullptr) return false;
    ++chunkCount_;
  }
  chunks_[size_ / kChunk][size_ % kChunk] = record;
  ++size_;
  return true;
}

GradedNode* GradedNodeStore::GradedNodeAt(std::int32_t i) {
  return i >= 0 && i < size_ ? &chunks_[i / kChunk][i % kChunk] : nullptr;
}

const GradedNode* GradedNodeStore::GradedNodeAt(std::int32_t i) const {
  return i >= 0 && i < size_ ? &chunks_[i / kChunk][i % kChunk] : nullptr;
}

std::int16_t GradedCancelled() {
  const GradedState& g = Engines().graded;
  if (!IsEmptyCallback(g.cancel) && g.cancel() != 0) return CodeValue(GradedCode::kCancelled);
  return IsEmptyCallback(g.poll) ? 0 : g.poll();
}

std::int16_t EmiNeverCancel() { return 0; }
