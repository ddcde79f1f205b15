#pragma once
// The processed-contour tree: a complex region (ProComplexContour) is a set of
// solids (ProSolidContour), each an outline with holes (ProEmptyContour) or
// solids nested in its holes. Every outline or hole is a closed line-and-arc
// edge list: a ProClosedContour is an LAContour.
//
// A parent owns its children through raw pointers and deletes them in its
// destructor (last first); a child detaches itself from its parent when it is
// deleted. Callers tell holes from nested solids by a run-time type test.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry/LAContour.h"

class ProContour {
 public:
  ProContour() = default;
  ProContour(const ProContour&) = delete;
  ProContour& operator=(const ProContour&) = delete;
  virtual ~ProContour() = default;

  virtual ProContour* GetParent() { return nullptr; }
  virtual std::int32_t GetChildCount() { return 0; }
  virtual ProContour* GetChildAt(std::int32_t) { return nullptr; }
  // Forgets every occurrence of the child (which stays alive).
  virtual void RemoveChild(ProContour*) {}
};

class ProClosedContour : public ProContour, public LAContour {
 public:
  ~ProClosedContour() override { Detach(); }

  ProContour* GetParent() override { return parent_; }
  // Replaces the edges with a copy of the given list.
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

 private:
  ProContour* parent_ = nullptr;  // not owned
};

// A hole.
class ProEmptyContour : public ProClosedContour {};

// An outline with holes (or solids nested in holes) as children, owned.
class ProSolidContour : public ProClosedContour {
 public:
  ~ProSolidContour() override {
    while (!holes_.empty()) delete holes_.back();  // each child removes itself
  }

  std::int32_t GetChildCount() override { return static_cast<std::int32_t>(holes_.size()); }
  ProContour* GetChildAt(std::int32_t i) override { return GetChild(static_cast<std::uint32_t>(i)); }
  // Child i, or null when i is not below the child count.
  ProClosedContour* GetChild(std::uint32_t i) { return i < holes_.size() ? holes_[i] : nullptr; }
  void RemoveChild(ProContour* c) override {
    holes_.erase(std::remove(holes_.begin(), holes_.end(), c), holes_.end());
  }
  // Appends a child (taking ownership); null or an existing child is returned
  // unchanged.
  ProClosedContour* AddChild(ProClosedContour* c) {
    if (c == nullptr || std::find(holes_.begin(), holes_.end(), c) != holes_.end()) return c;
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

  std::int32_t GetChildCount() override { return static_cast<std::int32_t>(children_.size()); }
  ProContour* GetChildAt(std::int32_t i) override { return GetChild(static_cast<std::uint32_t>(i)); }
  ProSolidContour* GetChild(std::uint32_t i) { return i < children_.size() ? children_[i] : nullptr; }
  void RemoveChild(ProContour* c) override {
    children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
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
