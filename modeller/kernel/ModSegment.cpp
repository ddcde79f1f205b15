/*
 * Copies segments by their concrete type and answers queries over a list's owned segments.
 * CloneModSegment is the one copying path: Clone and AppendClonesTo both go through it, so a
 * segment that is neither a line nor an arc gives a null clone and is left out of every copy.
 */
#include "modeller/kernel/ModSegment.h"

std::unique_ptr<ModSegment> ModSegment::Clone() const { return CloneModSegment(this); }

std::unique_ptr<ModSegment> CloneModSegment(const ModSegment* segment) {
  if (const auto* l = dynamic_cast<const ModSegmentLine*>(segment)) {
    auto c = std::make_unique<ModSegmentLine>(l->point);
    c->mark = l->mark;
    c->filletFlag = l->filletFlag;
    c->filletRadius = l->filletRadius;
    c->division = l->division;
    return c;
  }
  if (const auto* a = dynamic_cast<const ModSegmentArc*>(segment)) {
    auto c = std::make_unique<ModSegmentArc>(a->point, a->through);
    c->division = a->division;
    return c;
  }
  return nullptr;
}

bool ModSegmentList::HasFlaggedSegments() const {
  for (const auto& s : segments) {
    if (const auto* a = dynamic_cast<const ModSegmentArc*>(s.get())) {
      if (a->division.fine != 0) return true;
    } else if (const auto* l = dynamic_cast<const ModSegmentLine*>(s.get())) {
      if (l->filletFlag != 0 && l->division.fine != 0) return true;
    }
  }
  return false;
}

std::int32_t ModSegmentList::AppendClonesTo(ModSegmentList& target) const {
  const auto n = static_cast<std::int32_t>(segments.size());
  // Pushing into the vector being iterated could reallocate it under the loop, so the clones are
  // gathered apart and the loop sees only the original members.
  if (&target == this) {
    // Cloning into itself: clone first, then append.
    std::vector<std::unique_ptr<ModSegment>> clones;
    for (const auto& s : segments)
      if (auto c = CloneModSegment(s.get())) clones.push_back(std::move(c));
    for (auto& c : clones) target.segments.push_back(std::move(c));
    // n is counted before cloning, so it can exceed the number appended when some clones are null.
    return n;
  }
  for (const auto& s : segments)
    if (auto c = CloneModSegment(s.get())) target.segments.push_back(std::move(c));
  return n;
}
