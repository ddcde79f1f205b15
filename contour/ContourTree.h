#pragma once
// Walks and whole-tree operations of the processed-contour tree.
//
// ContourTreeIterator yields the closed contours (solids and holes) of a tree
// in pre-order: a node before its children, children in list order; the
// complex root is skipped. ContourTreeNodeIterator yields every node, the
// root included. Both end when Current() is null. The tree must not change
// while an iterator walks it.

#include <cstdint>
#include <vector>

#include "contour/BoundingBox2D.h"
#include "contour/ProContour.h"
#include "geometry/Point2D.h"
#include "geometry/Transform2D.h"

class ContourTreeNodeIterator {
 public:
  // At the root (null: at the end at once).
  explicit ContourTreeNodeIterator(ProContour* root) : ContourTreeNodeIterator(root, false) {}
  ProContour* Current() const { return current_; }
  bool AtEnd() const { return current_ == nullptr; }
  ContourTreeNodeIterator& operator++() {
    Advance();
    return *this;
  }

 protected:
  ContourTreeNodeIterator(ProContour* root, bool closedOnly);
  void Advance();

 private:
  ProContour* current_ = nullptr;
  std::vector<ProContour*> nodes_;
  std::vector<std::int32_t> indices_;
  bool closedOnly_ = false;
};

class ContourTreeIterator : public ContourTreeNodeIterator {
 public:
  explicit ContourTreeIterator(ProContour* root) : ContourTreeNodeIterator(root, true) {}
  ProClosedContour* Current() const { return static_cast<ProClosedContour*>(ContourTreeNodeIterator::Current()); }
  ContourTreeIterator& operator++() {
    Advance();
    return *this;
  }
};

// The union of the boxes of every closed contour's edges; invalid for a tree
// without edges.
BoundingBox2D ContourTreeBounds(ProContour* root);
// Every closed contour's edges moved (LAContour::Translate, Rotate,
// Transform; a mirroring map negates the arcs' sweeps).
void ContourTreeTranslate(ProContour* root, const Point2D& offset);
void ContourTreeRotate(ProContour* root, const Rotation2D& rotation);
void ContourTreeTransform(ProContour* root, const Affine2D& map);
// Accept with the visitor on every node, root first.
void ContourTreeAccept(ProContour* root, ProContourVisitor* visitor);
