// The boundary node normaliser of the engine callback bridge.
//
// When a Delaunay run has failed, the meshing step may retry it on a slightly
// straightened boundary: boundary segments nearly parallel to an axis are
// snapped onto a fine power-of-ten grid and made exactly axis-parallel. The
// structure's nodes do not move; instead the normaliser remembers every
// snapped segment with its unsnapped form, and the normalised callbacks map
// coordinates: ToNormalized from an unsnapped segment onto its snapped one
// (positions handed to the engines), FromNormalized back (positions the
// engines produce). A point on no recorded segment passes unchanged, so an
// empty normaliser maps nothing.
//
// One instance lives in the pipeline state (MeshPipeline().normalizer);
// one meshing at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Point2D.h"

// A boundary segment; only x and y take part.
struct NormalizerSegment {
  Point2D a;
  Point2D b;
};

class StaticInterfaceNodeNormalizer {
 public:
  StaticInterfaceNodeNormalizer() = default;
  virtual ~StaticInterfaceNodeNormalizer() = default;
  StaticInterfaceNodeNormalizer(const StaticInterfaceNodeNormalizer&) = delete;
  StaticInterfaceNodeNormalizer& operator=(const StaticInterfaceNodeNormalizer&) = delete;

  // Empties both segment lists; eps stays.
  void Clear();

  // Sets eps from the segments and records every segment that is nearly
  // axis-parallel, with its snapped form:
  //   L   = the longest segment when any is longer than 1e-6, else 1.0;
  //   eps = 10^floor(log10(L 1e-6) + 0.5), the power of ten nearest to
  //         L 1e-6 on a logarithmic scale; step = eps / 100;
  //   a segment with |a - b| > eps and |dx| < eps or |dy| < eps is recorded:
  //   each coordinate of both ends moves to the nearest multiple of step,
  //   then both x (|dx| < eps) or both y take their mean.
  // Appends; the caller clears first.
  void NormalizeSegments(const std::vector<NormalizerSegment>& segments);

  // Maps (x, y) from the first recorded unsnapped segment it lies on (within
  // eps across the segment, inside its extent along it) to the same fraction
  // of the segment's length on the snapped segment. True when mapped; false
  // and (x, y) unchanged otherwise.
  bool ToNormalized(double* x, double* y) const;
  // The same from the snapped segments back to the unsnapped ones.
  bool FromNormalized(double* x, double* y) const;

  double Eps() const { return eps_; }
  const std::vector<NormalizerSegment>& Unsnapped() const { return unsnapped_; }
  const std::vector<NormalizerSegment>& Normalized() const { return normalized_; }

 private:
  bool MapBetweenSegments(double* x, double* y, const std::vector<NormalizerSegment>& from,
                          const std::vector<NormalizerSegment>& to) const;
  bool IsPointOnAxisSegment(double x, double y, const Point2D& a, const Point2D& b) const;

  std::vector<NormalizerSegment> unsnapped_;
  std::vector<NormalizerSegment> normalized_;  // same positions as unsnapped_
  double eps_ = 0.0;                           // of the last NormalizeSegments; 0 before
};

// Reads a node's (x, y); 0 when found. The bridge's normalised get-node
// callback in a run.
using NormalizerGetNodeFn = std::int16_t (*)(std::int32_t node, double* x, double* y);

// Appends the closed boundary of a 0-terminated node list (its node items, in
// order, the last back to the first) to `segments`. A division pair (-2, k)
// is passed over with its count, other negative items alone; nodes that do
// not read are left out. A null list adds nothing.
void CollectBoundarySegments(const std::int32_t* list, std::vector<NormalizerSegment>& segments,
                             NormalizerGetNodeFn getNode);

// Collects the segments of the outer list and then of every hole list into
// one list and normalises them into `normalizer`.
void BuildNodeNormalizer(StaticInterfaceNodeNormalizer& normalizer, const std::int32_t* outer,
                         const std::vector<const std::int32_t*>& holes, NormalizerGetNodeFn getNode);
