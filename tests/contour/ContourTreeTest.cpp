/*
 * Tests the processed-contour tree: its child rules (null, repeated adds, moving a child between
 * parents, holes taking no children, a solid refusing itself), the global live-node count,
 * preorder iteration, visitor dispatch, cloning, bounds, translation, and how arc sweeps behave
 * under mirroring and rotation. Each test builds a few solids and holes under a complex root on
 * the stack.
 */
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContourTreeSupport.h"
#include "contour/ContourTree.h"

namespace {

// Records one letter per visited node kind, so the visit order can be compared as a string.
struct Names : ProContourVisitor {
  std::string seen;
  void VisitComplex(ProComplexContour*) override { seen += "C"; }
  void VisitSolid(ProSolidContour*) override { seen += "S"; }
  void VisitEmpty(ProEmptyContour*) override { seen += "E"; }
};

TEST(ContourTree, OwnershipAndLiveCount) {
  // The count is read relative to its value here, so nodes from other tests do not matter.
  const std::int32_t before = GetContourState().ProContourCount;
  {
    ProComplexContour root;
    auto* s1 = new ProSolidContour;
    auto* s2 = new ProSolidContour;
    root.AddChild(s1);
    root.AddChild(s2);
    auto* h = new ProEmptyContour;
    EXPECT_EQ(s1->AddChild(nullptr), nullptr);
    s1->AddChild(h);
    // Adding the same hole again still leaves one child.
    s1->AddChild(h);
    EXPECT_EQ(s1->GetChildCount(), 1);
    s2->AddChild(h);  // moves
    EXPECT_EQ(s1->GetChildCount(), 0);
    EXPECT_EQ(h->GetParent(), s2);
    EXPECT_EQ(h->GetNestingDepth(), 1);
    EXPECT_EQ(s2->GetNestingDepth(), 0);
    EXPECT_EQ(s2->GetChild(1), nullptr);
    EXPECT_EQ(root.GetChildAt(-1), nullptr);
    EXPECT_EQ(h->AddChild(s1), nullptr);  // a hole takes no children
    EXPECT_EQ(s2->AddChild(s2), nullptr);  // nor a solid itself
    // Four live nodes: root, s1, s2 and h.
    EXPECT_EQ(GetContourState().ProContourCount, before + 4);
    // Deleting a child detaches it from its parent, as the next check expects.
    delete h;
    EXPECT_EQ(s2->GetChildCount(), 0);
  }
  // Leaving the scope destroys root, which is expected to free s1 and s2 with it.
  EXPECT_EQ(GetContourState().ProContourCount, before);
}

TEST(ContourTree, CloneIteratorsAndVisitor) {
  const LAContour sq = RectPath(0, 0, 4, 4), hole = RectPath(1, 1, 2, 2), other = RectPath(5, 0, 6, 1);
  ProComplexContour root;
  auto* s1 = new ProSolidContour;
  s1->SetEdges(&sq);
  s1->tag = 7;
  auto* h1 = new ProEmptyContour;
  h1->SetEdges(&hole);
  auto* h2 = new ProEmptyContour;
  s1->AddChild(h1);
  s1->AddChild(h2);
  auto* traced = new LAS_ProClosedContour;  // not copied by Clone
  s1->AddChild(traced);
  auto* s2 = new ProSolidContour;
  s2->SetEdges(&other);
  root.AddChild(s1);
  root.AddChild(s2);

  std::vector<ProContour*> closed, all;
  // This iterator skips the complex root; the node iterator below includes it, both in preorder.
  for (ContourTreeIterator it(&root); !it.AtEnd(); ++it) closed.push_back(it.Current());
  for (ContourTreeNodeIterator it(&root); !it.AtEnd(); ++it) all.push_back(it.Current());
  EXPECT_EQ(closed, (std::vector<ProContour*>{s1, h1, h2, traced, s2}));
  EXPECT_EQ(all, (std::vector<ProContour*>{&root, s1, h1, h2, traced, s2}));
  Names v;
  ContourTreeAccept(&root, &v);
  // The traced contour adds no letter.
  EXPECT_EQ(v.seen, "CSEES");

  const std::unique_ptr<ProComplexContour> copy(static_cast<ProComplexContour*>(root.Clone()));
  ASSERT_EQ(copy->GetChildCount(), 2);
  // s1 had three children; the copy keeps its two holes.
  EXPECT_EQ(copy->GetChild(0)->GetChildCount(), 2);
  EXPECT_EQ(copy->GetChild(0)->tag, 7);
  EXPECT_EQ(copy->GetChild(0)->size(), sq.size());

  const BoundingBox2D box = ContourTreeBounds(&root);
  EXPECT_EQ(box.min.x, 0.0);
  EXPECT_EQ(box.max.x, 6.0);
  ProComplexContour empty;
  // An empty tree gives an invalid box.
  EXPECT_EQ(ContourTreeBounds(&empty).IsValid(), 0);
  ContourTreeTranslate(&root, {1, 2});
  // Translating by (1, 2) moves s2's first start from x = 5 to 6 and h1's from y = 1 to 3.
  EXPECT_EQ((*s2)[0].start.x, 6.0);
  EXPECT_EQ((*h1)[0].start.y, 3.0);
}

TEST(ContourTree, MirrorNegatesArcSweeps) {
  ProComplexContour root;
  auto* s = new ProSolidContour;
  const LAContour circle = CirclePath({1, 0}, 1);
  s->SetEdges(&circle);
  root.AddChild(s);
  // Maps x to -x, so the circle's centre (1, 0) goes to (-1, 0).
  Affine2D mirror(Matrix2D(-1, 0, 0, 1), Point2D());
  ContourTreeTransform(&root, mirror);
  EXPECT_LT((*s)[0].sweep, 0.0);
  EXPECT_EQ((*s)[0].centre.x, -1.0);
  ContourTreeRotate(&root, Rotation2D(std::numbers::pi));
  EXPECT_LT((*s)[0].sweep, 0.0);
  // A half-turn brings the centre back to (1, 0), up to rounding, and keeps the sweep negative.
  EXPECT_NEAR((*s)[0].centre.x, 1.0, 1e-15);
}

}  // namespace
