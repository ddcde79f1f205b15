// The nodes handed to the synchronised insertion: a loop's own node that lies
// near another of its sides, but farther than the tolerance, is kept apart.
#include <gtest/gtest.h>

#include <vector>

#include "tests/mesh/pipeline/BridgeFixture.h"

namespace {

using List = std::vector<std::int32_t>;

class OwnNodes : public PrepOnBridge {};

// A loop that comes down from afar to its first side: its node there lies
// 5e-5 above the side (inside the side's band, 1e-4 of its length, far
// beyond the tolerance), or on it within the tolerance (a contact, at which
// the loop touches itself and passes the node twice).
TEST_F(OwnNodes, AnOwnNodeNearAnotherSideIsKeptApartUnlessItTouches) {
  d4MeshPrep& d = *prep_->impl;
  const double t = GetGeomTolerance();
  const std::int32_t a = Node(0, 0), b = Node(10, 0), top = Node(10, 5), left = Node(0, 5);
  const std::int32_t near = Node(5, 5e-5), touch = Node(5, 0.5 * t), other = Node(7, 5e-5);
  const List apart{a, b, top, near, left, 0};
  EXPECT_EQ(d.NodesToSynchronize(apart, {near, other}), (List{other})) << "another node on the side stays";
  List synchronised = apart;
  d.InsertSynchronizedNodes(synchronised, d.NodesToSynchronize(apart, {near}), nullptr);
  EXPECT_EQ(synchronised, apart);

  const List touching{a, b, top, touch, left, 0};
  EXPECT_EQ(d.NodesToSynchronize(touching, {touch}), (List{touch}));
  // A node at a sharp corner of the loop is left to the insertion, which
  // passes it over itself.
  const std::int32_t corner = Node(1, 5e-5);
  EXPECT_EQ(d.NodesToSynchronize({a, b, top, corner, 0}, {corner}), (List{corner}));
}

}  // namespace
