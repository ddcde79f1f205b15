#pragma once
// ModContourRegistry: contours that are deleted at module unload if still
// listed. Every ModContour removes itself when it is destroyed; nothing in the
// module adds to the registry, so it normally stays empty.

#include <vector>

class ModContour;

class ModContourRegistry {
 public:
  ModContourRegistry() = default;
  // Deletes every contour still listed (their own Remove calls then change
  // nothing).
  ~ModContourRegistry();
  ModContourRegistry(const ModContourRegistry&) = delete;
  ModContourRegistry& operator=(const ModContourRegistry&) = delete;

  // Lists the contour (owned from now on: deleted at unload unless removed).
  void Add(ModContour* contour);
  // Unless shutting down, removes the first entry equal to the pointer.
  void Remove(const ModContour* contour);
  std::size_t Count() const { return contours_.size(); }
  bool Contains(const ModContour* contour) const;

 private:
  std::vector<ModContour*> contours_;
  int shuttingDown_ = 0;
};
