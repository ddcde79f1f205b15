#pragma once
// MTrans: a point transformation that editing operations apply to handles and
// report to the object (the identity); MTransVector3 adds a fixed vector.

#include <cstdint>

#include "geometry/Point3D.h"

class MTrans {
 public:
  virtual ~MTrans() = default;
  // out = in (in and out may be the same point).
  virtual void Apply(const Point3D* in, Point3D* out) const {
    if (in && out) *out = *in;
  }
  virtual bool Query(void* /*argument*/) const { return false; }
  virtual bool QueryEx(void* /*a*/, std::int32_t /*kind*/, void* /*b*/) const { return false; }
  // QueryEx(a, 1, &b).
  virtual bool QueryOne(void* a, void* b) const { return QueryEx(a, 1, &b); }
};

class MTransVector3 : public MTrans {
 public:
  explicit MTransVector3(const Point3D& v) : vector(v) {}
  // out = in + vector.
  void Apply(const Point3D* in, Point3D* out) const override {
    if (in && out) *out = *in + vector;
  }

  Point3D vector;
};
