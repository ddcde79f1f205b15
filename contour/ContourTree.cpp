/*
 * Whole-tree operations on the processed contours: nesting depth, deep cloning of each contour
 * kind, and a pre-order walk kept as an explicit stack of nodes and child positions. The bounds,
 * transforms and visitor calls are plain loops over these iterators, one call per node.
 */
#include "contour/ContourTree.h"

#include "contour/LAContourOps.h"

// Counts closed ancestors up to the first one that is not closed. A solid under a complex root
// gives 0, and a hole in that solid gives 1.
std::int32_t ProClosedContour::GetNestingDepth() {
  std::int32_t depth = 0;
  for (ProContour* p = GetParent(); p != nullptr && dynamic_cast<ProClosedContour*>(p) != nullptr;
       p = p->GetParent())
    ++depth;
  return depth;
}

ProContour* ProEmptyContour::Clone() const {
  auto* c = new ProEmptyContour;
  c->SetEdges(this);
  return c;
}

// Deep copy: each hole is cloned and attached, and a clone that is not closed is deleted rather
// than kept.
ProContour* ProSolidContour::Clone() const {
  auto* c = new ProSolidContour;
  c->SetEdges(this);
  c->tag = tag;
  for (ProClosedContour* h : holes_) {
    ProContour* k = h->Clone();
    if (auto* closed = dynamic_cast<ProClosedContour*>(k)) c->AddChild(closed);
    else delete k;
  }
  return c;
}

ProContour* ProComplexContour::Clone() const {
  auto* c = new ProComplexContour;
  for (ProSolidContour* s : children_) {
    ProContour* k = s->Clone();
    if (auto* solid = dynamic_cast<ProSolidContour*>(k)) c->AddChild(solid);
    else delete k;
  }
  return c;
}

ContourTreeNodeIterator::ContourTreeNodeIterator(ProContour* root, bool closedOnly)
    : current_(root), closedOnly_(closedOnly) {
  if (root == nullptr) return;
  nodes_.push_back(root);
  indices_.push_back(0);
  // In closed-only mode a non-closed root, such as a complex root, is stepped past at once.
  if (closedOnly_ && dynamic_cast<ProClosedContour*>(root) == nullptr) Advance();
}

void ContourTreeNodeIterator::Advance() {
  if (nodes_.empty()) {
    current_ = nullptr;
    return;
  }
  for (;;) {
    // nodes_ is the path from the root and indices_ is the child position at each level. The walk
    // descends to the first child; on a null child it pops a level and tries the parent's next
    // child.
    current_ = nodes_.back()->GetChildAt(0);
    while (current_ == nullptr) {
      nodes_.pop_back();
      indices_.pop_back();
      if (nodes_.empty()) return;
      current_ = nodes_.back()->GetChildAt(++indices_.back());
    }
    nodes_.push_back(current_);
    indices_.push_back(0);
    // Skipped nodes are still pushed, so their children are still visited.
    if (!closedOnly_ || dynamic_cast<ProClosedContour*>(current_) != nullptr) return;
  }
}

BoundingBox2D ContourTreeBounds(ProContour* root) {
  BoundingBox2D box;
  for (ContourTreeIterator it(root); !it.AtEnd(); ++it) box.Merge(it.Current()->BoundingBox());
  return box;
}

void ContourTreeTranslate(ProContour* root, const Point2D& offset) {
  for (ContourTreeIterator it(root); !it.AtEnd(); ++it) it.Current()->Translate(offset);
}

void ContourTreeRotate(ProContour* root, const Rotation2D& rotation) {
  for (ContourTreeIterator it(root); !it.AtEnd(); ++it) it.Current()->Rotate(rotation);
}

void ContourTreeTransform(ProContour* root, const Affine2D& map) {
  for (ContourTreeIterator it(root); !it.AtEnd(); ++it) it.Current()->Transform(map);
}

void ContourTreeAccept(ProContour* root, ProContourVisitor* visitor) {
  for (ContourTreeNodeIterator it(root); !it.AtEnd(); ++it) it.Current()->Accept(visitor);
}
