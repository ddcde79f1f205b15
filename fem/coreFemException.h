// Failure of an analysis. Thrown by pointer (`throw new coreFemException(code)`);
// the catcher owns the object and deletes it.
//
// Codes: 1 no mesh elements, 2 no contours, 3 no supports, 4 no load cases,
// 5 beam assignments in a membrane analysis, 7 an element at a beam position is
// not a beam, 100 the equation system does not fit in memory, or is singular or
// ill-conditioned.
#pragma once

#include <cstdint>

class coreFemException {
 public:
  explicit coreFemException(int32_t c) : code(c) {}

  int32_t code;
};
