/*
 * Keeps point lists by level and slot in one shared buffer, reached through the modeller objects
 * state. SetLevel selects a level and rewinds the slot to 0; StoreCurrent writes at the current
 * level and slot, growing storage as needed; Get reads back, with a negative argument meaning the
 * current value.
 */
#include "modeller/objects/ModStaticExplodeBuffer.h"

#include "modeller/objects/ModellerObjectsState.h"

ModStaticExplodeBuffer& ModStaticExplodeBuffer::Instance() { return ModellerObjectsState().explodeBuffer; }

void ModStaticExplodeBuffer::Reset() {
  levels.clear();
  level = 0;
  index = 0;
}

void ModStaticExplodeBuffer::SetLevel(std::int32_t l) {
  level = l;
  index = 0;
}

void ModStaticExplodeBuffer::StoreCurrent(const std::vector<Point3D>& points) {
  // Level 0 and below are never stored, so levels[0] stays empty and Get never returns it.
  if (level <= 0 || index < 0) return;
  const auto l = static_cast<std::size_t>(level);
  const auto i = static_cast<std::size_t>(index);
  if (levels.size() < l + 1) levels.resize(l + 1);
  if (levels[l].size() < i + 1) levels[l].resize(i + 1);
  levels[l][i] = points;
}

const std::vector<Point3D>* ModStaticExplodeBuffer::Get(std::int32_t l, std::int32_t i) const {
  if (l < 0) l = level;
  if (i < 0) i = index;
  if (l <= 0 || i < 0 || static_cast<std::size_t>(l) >= levels.size()) return nullptr;
  const auto& lists = levels[static_cast<std::size_t>(l)];
  if (static_cast<std::size_t>(i) >= lists.size()) return nullptr;
  return &lists[static_cast<std::size_t>(i)];
}
