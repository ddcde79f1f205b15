// Result helpers shared by the model's interface methods: every method answers
// S_OK on success and S_FALSE on failure, with success flags -1 or 0.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/ComTypes.h"

inline constexpr VARIANT_BOOL ToFlag(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }
// A stored boolean attribute as handed out: 1 or 0.
inline constexpr VARIANT_BOOL ToStored(bool b) { return b ? 1 : 0; }
inline constexpr HRESULT ToResult(bool success) { return success ? S_OK : S_FALSE; }

// Writes the flag and answers the matching result.
inline HRESULT Answer(VARIANT_BOOL* flag, bool success) {
  *flag = ToFlag(success);
  return ToResult(success);
}

// True when any out pointer is null: such a call is refused with S_FALSE
// before anything is read or changed.
template <class... P>
inline bool AnyNull(P*... p) {
  return ((p == nullptr) || ...);
}

template <class... D>
inline bool AllFinite(D... d) {
  return (std::isfinite(d) && ...);
}

// A plate or wall thickness the model accepts: finite and above 0.
inline bool IsValidThickness(double t) { return std::isfinite(t) && t > 0; }

// Whether `needed` more ids can be handed out from a counter whose next id is
// `next` without the counter passing the largest int32 (a loaded archive may
// carry any counter).
inline bool IdsLeft(int32_t next, long long needed = 1) {
  return static_cast<long long>(next) + needed <= 2147483647LL;
}
