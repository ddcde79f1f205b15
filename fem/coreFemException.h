// Failure of an analysis, thrown by value and caught by reference:
//   throw coreFemException(coreFemError::solverFailed, "...");
//
// Besides the code it carries what the failing step worked out, so the caller
// can name the place: for a solver failure the equation and the mesh node and
// degree of freedom it belongs to; for an element check the element; always a
// message in plain text.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

// Result codes of the analysis. The numbers are the ones the analysis object
// answers through IZarpFem2D::GetErrorCode.
enum class coreFemError : int32_t {
  none = 0,
  noMeshElements = 1,   // no mesh linked, or the mesh has no element
  noContours = 2,       // no model linked, or the model has no contour
  noSupports = 3,       // neither a node support nor an edge support
  noLoadCases = 4,      // the model has no load case
  beamInMembrane = 5,   // an edge has a beam assignment in a plane analysis
  notABeam = 7,         // an element at a beam position is not a beam
  outOfStep = 8,        // model and mesh do not belong together (see coreFemFactory::Calculate)
  badAnalysisType = 9,  // the analysis type is not 0, 1 or 2
  badLoadValue = 10,    // a load vector entry that is not finite
  solverFailed = 100,   // does not fit in memory, singular, not positive definite,
                        // ill-conditioned, an element's data unusable, or paging I/O failed
};

class coreFemException : public std::exception {
 public:
  explicit coreFemException(coreFemError c, std::string text = {})
      : code(static_cast<int32_t>(c)), message(std::move(text)) {}

  const char* what() const noexcept override { return message.c_str(); }
  coreFemError Error() const { return static_cast<coreFemError>(code); }

  int32_t code;          // a coreFemError value
  int32_t equation = 0;  // 1-based equation of a solver failure; 0 when none
  int32_t node = -1;     // 0-based mesh node of that equation (or of the failure); -1 when none
  int32_t dof = -1;      // degree of freedom within the node (0-based, see coreFiniteElement.h); -1 when none
  int32_t element = -1;  // 0-based element whose data failed its check; -1 when none
  std::string message;   // what went wrong and where, in plain text
};
