/*
 * Owns a list of contour pointers and deletes those still listed when it is destroyed. The
 * destructor sets the shutdown flag first, so a Remove call made while the contours are deleted
 * returns early instead of erasing from the vector being iterated.
 */
#include "modeller/kernel/ModContourRegistry.h"

#include <algorithm>

#include "modeller/kernel/ModContour.h"

ModContourRegistry::~ModContourRegistry() {
  shuttingDown_ = 1;
  for (ModContour* c : contours_) delete c;
  contours_.clear();
}

void ModContourRegistry::Add(ModContour* contour) {
  if (contour) contours_.push_back(contour);
}

void ModContourRegistry::Remove(const ModContour* contour) {
  if (shuttingDown_) return;
  const auto it = std::find(contours_.begin(), contours_.end(), contour);
  if (it != contours_.end()) contours_.erase(it);
}

bool ModContourRegistry::Contains(const ModContour* contour) const {
  return std::find(contours_.begin(), contours_.end(), contour) != contours_.end();
}
