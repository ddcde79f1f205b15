#pragma once
// Shared fixtures of the modeller kernel tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "modeller/kernel/M_ObjEditable.h"
#include "modeller/kernel/ModItemStream.h"

// Seed of a randomised test: VASKERIN_TEST_SEED when set, else the fixed one.
inline unsigned TestSeed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

// Byte equality of two item arrays (tags and values; unused bytes are zero).
inline bool SameItems(const std::vector<ModItem>& a, const std::vector<ModItem>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ModItem)) == 0);
}

// Saves a, loads the items into b (which must answer the full count) and
// checks that b saves the same items.
template <class A, class B>
void ExpectSaveLoadSave(A& a, B& b) {
  const std::vector<ModItem> first = a.Save();
  ASSERT_EQ(b.Load(ModItemSpan(first), 0), static_cast<std::int32_t>(first.size()));
  EXPECT_TRUE(SameItems(first, b.Save()));
}

// An editable outline over a list of handle points, recording the change
// reports it receives.
class FakeOutline : public M_ObjEditable {
 public:
  FakeOutline() = default;
  explicit FakeOutline(std::vector<Point3D> points) : handles(std::move(points)) {}

  Point3D* NextHandle(PointCursor& c) override {
    const std::int32_t i = c.position++;
    return i >= 0 && static_cast<std::size_t>(i) < handles.size() ? &handles[static_cast<std::size_t>(i)] : nullptr;
  }
  std::unique_ptr<M_ObjEditable> CloneForEdit() override { return std::make_unique<FakeOutline>(handles); }
  void OnHandleMoved(std::int32_t h, const MTrans*) override { moved.push_back(h); }
  void OnHandleTransformed(std::int32_t h, const MTrans*) override { transformed.push_back(h); }
  bool EndEdit(std::int32_t) override {
    ++endEdits;
    return true;
  }

  std::vector<Point3D> handles;
  std::vector<std::int32_t> moved;
  std::vector<std::int32_t> transformed;
  int endEdits = 0;
};

inline void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
