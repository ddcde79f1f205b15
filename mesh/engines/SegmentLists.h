#pragma once
// The two segment lists that the pipeline fills before a run: the constraint
// segments (read by graded node generation, the grid stage and the
// quadrilateral consolidation) and the user segments (read by graded node
// generation). They live in the engine state and are never cleared by the
// engines.

#include <cstdint>
#include <span>
#include <vector>

#include "mesh/engines/EngineState.h"

// Copies the segments into the constraint list (replacing its content) and
// stores flag (1 when the meshing step has a local coordinate system, else 0).
void EmiSetConstraintSegments(std::span<const ConstraintSegment> segments, std::int32_t flag);
// The constraint list; writes the flag through flag when it is not null.
const std::vector<ConstraintSegment>* EmiGetConstraintSegments(std::int32_t* flag);
// Copies the user line records into the user segment list (replacing it).
void EmiSetUserSegments(std::span<const UserEleData> segments);
// True when some user segment has the node pair (a, b) or (b, a); the records
// are searched from the last to the first.
bool IsUserSegment(std::int32_t a, std::int32_t b);
