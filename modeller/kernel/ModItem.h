#pragma once
// ModItem: one 32-byte tagged value of the modeller's save format.
//
// Layout (little-endian, the host's native order):
//   offset 0   int16 tag: 3 short, 4 double, 8 int32, 9 point
//   offset 2   6 unused bytes
//   offset 8   the value: int16 (tag 3), double (tag 4), int32 (tag 8), or
//              x, y, z doubles at offsets 8, 16, 24 (tag 9)
// The unused bytes are written as zero and never read. Values are copied in
// and out with memcpy, so an item is plain bytes and any bytes form an item.

#include <bit>
#include <cstdint>
#include <cstring>

#include "geometry/Point3D.h"

static_assert(std::endian::native == std::endian::little, "the item format is little-endian");

enum class ModItemTag : std::int16_t {
  Short = 3,
  Double = 4,
  Int = 8,
  Point = 9,
};

struct ModItem {
  std::int16_t tag = 0;
  unsigned char unused[6] = {};
  unsigned char value[24] = {};

  ModItem() = default;
  // Tag 3 from a 16-bit integer, signed or unsigned.
  explicit ModItem(std::int16_t v) { Set(ModItemTag::Short, &v, sizeof v); }
  explicit ModItem(std::uint16_t v) { Set(ModItemTag::Short, &v, sizeof v); }
  // Tag 8 from a 32-bit integer, the 32 bits stored as they are.
  explicit ModItem(std::int32_t v) { Set(ModItemTag::Int, &v, sizeof v); }
  explicit ModItem(std::uint32_t v) { Set(ModItemTag::Int, &v, sizeof v); }
  // Tag 4.
  explicit ModItem(double v) { Set(ModItemTag::Double, &v, sizeof v); }
  // Tag 9.
  explicit ModItem(const Point3D& p) {
    const double xyz[3] = {p.x, p.y, p.z};
    Set(ModItemTag::Point, xyz, sizeof xyz);
  }

  bool Is(ModItemTag t) const { return tag == static_cast<std::int16_t>(t); }

  // The value read without looking at the tag.
  std::int16_t ShortValue() const { return Get<std::int16_t>(); }
  std::int32_t IntValue() const { return Get<std::int32_t>(); }
  double DoubleValue() const { return Get<double>(); }
  Point3D PointValue() const {
    double xyz[3];
    std::memcpy(xyz, value, sizeof xyz);
    return {xyz[0], xyz[1], xyz[2]};
  }

 private:
  void Set(ModItemTag t, const void* v, std::size_t n) {
    tag = static_cast<std::int16_t>(t);
    std::memcpy(value, v, n);
  }
  template <class T>
  T Get() const {
    T v;
    std::memcpy(&v, value, sizeof v);
    return v;
  }
};

static_assert(sizeof(ModItem) == 32, "a modeller item is 32 bytes");
