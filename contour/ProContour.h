#pragma once
// The processed-contour tree: a complex region (ProComplexContour) is a set of
// solids (ProSolidContour), each an outline with holes (ProEmptyContour) or
// solids nested in its holes. Every outline or hole is a closed line-and-arc
// edge list: a ProClosedContour is an LAContour. Loops traced by the boolean
// solver are LAS_ProClosedContour.
//
// A parent owns its children through raw pointers and deletes them in its
// destructor (last first); a child detaches itself from its parent when it is
// deleted, so any node can be deleted by itself and deleting the root frees
// the tree. A closed contour is in at most one child list and its parent link
// names that list's owner; a complex region has no parent. Callers tell holes
// from nested solids by a run-time type test. Every constructor and
// destructor keeps the live count of GetContourState() (ContourState.h).
//
// Calling order: create nodes through a factory, give each outline and hole
// its edges with SetEdges, link holes to solids and solids to a region with
// AddChild, delete the region to free the whole tree.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "contour/ContourState.h"
#include "geometry/LAContour.h"

class ProComplexContour;
class ProSolidContour;
class ProEmptyContour;
class ProClosedContour;

// Called by ProContour::Accept; the tree has no implementation of its own.
class ProContourVisitor {
 public:
  virtual ~ProContourVisitor() = default;
  virtual void VisitComplex(ProComplexContour* node) = 0;
  virtual void VisitSolid(ProSolidContour* node) = 0;
  virtual void VisitEmpty(ProEmptyContour* node) = 0;
};

class ProContour {
 public:
  ProContour() { ++GetContourState().ProContourCount; }
  ProContour(const ProContour&) = delete;
  ProContour& operator=(const ProContour&) = delete;
  virtual ~ProContour() { --GetContourState().ProContourCount; }

  // A deep copy (owned by the caller), or null for kinds that are not copied
  // (plain closed contours and solver loops).
  virtual ProContour* Clone() const = 0;
  virtual ProContour* GetParent() { return nullptr; }
  virtual std::int32_t GetChildCount() { return 0; }
  // Calls the visitor's operation for this node's kind (not its children's;
  // ContourTreeAccept walks a tree). A null visitor is ignored.
  virtual void Accept(ProContourVisitor* visitor) = 0;
  virtual ProContour* GetChildAt(std::int32_t) { return nullptr; }
  // Forgets every occurrence of the child (which stays alive and keeps its
  // parent link).
  virtual void RemoveChild(ProContour*) {}
  // Appends a child (taking ownership): null or an existing child is
  // returned unchanged; the child first leaves any other parent. Kinds
  // without children, and a solid offered its own ancestor, refuse the child
  // (null, nothing taken).
  virtual ProClosedContour* AddChild(ProClosedContour*) { return nullptr; }
};

class ProClosedContour : public ProContour, public LAContour {
 public:
  ~ProClosedContour() override { Detach(); }

  ProContour* Clone() const override { return nullptr; }
  ProContour* GetParent() override { return parent_; }
  void Accept(ProContourVisitor*) override {}
  // Replaces the edges with a copy of the given list (itself: no change).
  ProClosedContour* SetEdges(const LAContour* edges) {
    if (edges != nullptr && edges != static_cast<const LAContour*>(this)) LAContour::operator=(*edges);
    return this;
  }
  // Leaves the parent's child list.
  void Detach() {
    ProContour* p = parent_;
    parent_ = nullptr;
    if (p != nullptr) p->RemoveChild(this);
  }
  void SetParent(ProContour* p) { parent_ = p; }
  // Ancestors that are closed contours: 0 for a solid under a region, 1 for
  // its hole.
  std::int32_t GetNestingDepth();

 private:
  ProContour* parent_ = nullptr;  // not owned
};

// A hole.
class ProEmptyContour : public ProClosedContour {
 public:
  // A new hole with a copy of the edges and no parent.
  ProContour* Clone() const override;
  void Accept(ProContourVisitor* v) override {
    if (v != nullptr) v->VisitEmpty(this);
  }
};

// A closed loop traced by the line-and-arc solver; not copied by Clone.
class LAS_ProClosedContour : public ProClosedContour {};

// An outline with holes (or solids nested in holes) as children, owned.
class ProSolidContour : public ProClosedContour {
 public:
  ~ProSolidContour() override {
    while (!holes_.empty()) delete holes_.back();  // each child removes itself
  }

  // A new solid with copies of the edges and the tag and clones of the holes
  // that can be cloned; no parent.
  ProContour* Clone() const override;
  void Accept(ProContourVisitor* v) override {
    if (v != nullptr) v->VisitSolid(this);
  }
  std::int32_t GetChildCount() override { return static_cast<std::int32_t>(holes_.size()); }
  ProContour* GetChildAt(std::int32_t i) override { return GetChild(static_cast<std::uint32_t>(i)); }
  // Child i, or null when i is not below the child count.
  ProClosedContour* GetChild(std::uint32_t i) { return i < holes_.size() ? holes_[i] : nullptr; }
  void RemoveChild(ProContour* c) override {
    holes_.erase(std::remove(holes_.begin(), holes_.end(), c), holes_.end());
  }
  ProClosedContour* AddChild(ProClosedContour* c) override {
    if (c == nullptr || std::find(holes_.begin(), holes_.end(), c) != holes_.end()) return c;
    // An ancestor (or this solid) would close a cycle of owners.
    for (ProContour* a = this; a != nullptr; a = a->GetParent())
      if (a == c) return nullptr;
    c->Detach();
    c->SetParent(this);
    holes_.push_back(c);
    return c;
  }

  std::int32_t tag = 0;

 private:
  std::vector<ProClosedContour*> holes_;  // owned
};

// A set of solids, owned.
class ProComplexContour : public ProContour {
 public:
  ~ProComplexContour() override {
    while (!children_.empty()) delete children_.back();
  }

  // A new region with clones of the solids.
  ProContour* Clone() const override;
  void Accept(ProContourVisitor* v) override {
    if (v != nullptr) v->VisitComplex(this);
  }
  std::int32_t GetChildCount() override { return static_cast<std::int32_t>(children_.size()); }
  ProContour* GetChildAt(std::int32_t i) override { return GetChild(static_cast<std::uint32_t>(i)); }
  ProSolidContour* GetChild(std::uint32_t i) { return i < children_.size() ? children_[i] : nullptr; }
  void RemoveChild(ProContour* c) override {
    children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
  }
  // Only solids are taken: any other closed contour is refused (null, not
  // taken).
  ProClosedContour* AddChild(ProClosedContour* c) override {
    auto* s = dynamic_cast<ProSolidContour*>(c);
    if (c != nullptr && s == nullptr) return nullptr;
    return AddChild(s);
  }
  ProSolidContour* AddChild(ProSolidContour* c) {
    if (c == nullptr || std::find(children_.begin(), children_.end(), c) != children_.end()) return c;
    c->Detach();
    c->SetParent(this);
    children_.push_back(c);
    return c;
  }

 private:
  std::vector<ProSolidContour*> children_;  // owned
};

// Creates empty tree nodes; the solver builds its results through one.
class ProContourFactory {
 public:
  ProContourFactory() = default;
  virtual ~ProContourFactory() = default;
  virtual ProComplexContour* NewComplex() { return new ProComplexContour; }
  virtual ProSolidContour* NewSolid() { return new ProSolidContour; }
  virtual ProEmptyContour* NewEmpty() { return new ProEmptyContour; }
};
