#pragma once
// A list set built from vectors, in arrays of the C allocator as the pipeline
// hands them to the engines, freed at the end of the test.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mesh/engines/EngineNodeList.h"

class TestListSet {
 public:
  // lists[i] is written with a terminating 0; counts default to the number of
  // items (node numbers only) unless given.
  explicit TestListSet(const std::vector<std::vector<std::int32_t>>& items,
                       std::vector<std::int32_t> counts = {}) {
    count = static_cast<std::int32_t>(items.size());
    counts_ = static_cast<std::int32_t*>(std::calloc(items.size(), sizeof(std::int32_t)));
    lists_ = static_cast<std::int32_t**>(std::calloc(items.size(), sizeof(std::int32_t*)));
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::int32_t n = counts.empty() ? static_cast<std::int32_t>(items[i].size()) : counts[i];
      const std::size_t room = std::max<std::size_t>(static_cast<std::size_t>(n), items[i].size() + 1) + 1;
      lists_[i] = static_cast<std::int32_t*>(std::calloc(room, sizeof(std::int32_t)));
      for (std::size_t j = 0; j < items[i].size(); ++j) lists_[i][j] = items[i][j];
      counts_[i] = n;
    }
  }
  ~TestListSet() {
    for (std::int32_t i = 0; i < count; ++i) std::free(lists_[i]);
    std::free(lists_);
    std::free(counts_);
  }
  TestListSet(const TestListSet&) = delete;
  TestListSet& operator=(const TestListSet&) = delete;

  std::int32_t** lists() { return lists_; }
  std::int32_t* counts() { return counts_; }
  // The first counts[i] items of list i.
  std::vector<std::int32_t> List(std::int32_t i) const {
    if (lists_[i] == nullptr) return {};
    return std::vector<std::int32_t>(lists_[i], lists_[i] + counts_[i]);
  }

  std::int32_t count = 0;

 private:
  std::int32_t* counts_ = nullptr;
  std::int32_t** lists_ = nullptr;
};
