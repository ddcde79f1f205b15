/*
 * Keeps the constraint and user segment lists in the shared engine state. The setters replace each
 * list with a copy of the given span, and the readers consult that same state on every call.
 */
#include "mesh/engines/SegmentLists.h"

void EmiSetConstraintSegments(std::span<const ConstraintSegment> segments, std::int32_t flag) {
  SegmentListState& s = Engines().segments;
  s.EmiConstraintSegments.assign(segments.begin(), segments.end());
  s.EmiConstraintFlag = flag;
}

const std::vector<ConstraintSegment>* EmiGetConstraintSegments(std::int32_t* flag) {
  SegmentListState& s = Engines().segments;
  if (flag != nullptr) *flag = s.EmiConstraintFlag;
  // The pointer addresses the stored vector itself, so a later EmiSetConstraintSegments changes
  // what it shows.
  return &s.EmiConstraintSegments;
}

void EmiSetUserSegments(std::span<const UserEleData> segments) {
  Engines().segments.EmiUserSegments.assign(segments.begin(), segments.end());
}

bool IsUserSegment(std::int32_t a, std::int32_t b) {
  const std::vector<UserEleData>& user = Engines().segments.EmiUserSegments;
  for (auto it = user.rbegin(); it != user.rend(); ++it) {
    if ((it->first == a && it->second == b) || (it->first == b && it->second == a)) return true;
  }
  return false;
}
