/*
 * Turns face loops of a line-and-arc arrangement into contours, merges two loops that share an
 * element by tracing alternately along both outlines, and nests loops or closed contours into
 * trees that are emitted as solids and holes of a processed complex contour. ToContour feeds both
 * the merge check and each nest node's contour. LasNestInsert places each loop below the first
 * node that holds it. Normalise must then be repeated until it returns 1 before Emit, as
 * LasNestTree::InsertAll does. ContourNestNode builds the same kind of tree from ContourRelation
 * codes, and there depth alone decides solid or hole.
 */
#include "contour/LasLoops.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "contour/ContourPointLocator.h"
#include "contour/LAContourOps.h"
#include "contour/LAS_Solver.h"
#include "contour/LasElements.h"
#include "contour/ProContour.h"

// ---- Loops ------------------------------------------------------------------------

LAContour* LasLoop::ToContour() const {
  // Edge k starts at node k. A line (kind 0) contributes only its start point. An arc's sweep
  // keeps its sign when the walk enters the arc at its start node and is negated otherwise; for
  // example, a sweep of 1.2 entered at its end node gives -1.2.
  auto* c = new LAContour;
  c->reserve(20);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const LAS_Element* e = elements[k];
    const Point2D at = nodes[k]->point;
    if (e->kind == 0) {
      c->emplace_back(at);
    } else {
      const auto* arc = static_cast<const LAS_Arc*>(e);
      c->push_back(LAEdge::Arc(at, arc->CentrePoint(), nodes[k]->index == arc->start ? arc->sweep : -arc->sweep));
    }
  }
  // Repeating node 0 makes the last vertex coincide with the first. An empty loop gives an empty
  // contour.
  if (!nodes.empty()) c->emplace_back(nodes[0]->point);
  return c;
}

std::int32_t LasLoop::IndexOf(const LAS_Element* e) const {
  const auto it = std::find(elements.begin(), elements.end(), e);
  return it == elements.end() ? -1 : static_cast<std::int32_t>(it - elements.begin());
}

// Compares element pointers pairwise, about size times other's size steps, and stops with 1 at the
// first common one.
std::int32_t LasLoop::SharesElement(const LasLoop& other) const {
  for (const LAS_Element* e : elements)
    if (other.IndexOf(e) >= 0) return 1;
  return 0;
}

namespace {

// The element of loop l next to c in l's cyclic order, other than c, with an
// end at p; null when there is none.
LAS_Element* NextAdjacent(const LasLoop& l, const LAS_Element* c, const Point2D& p) {
  // When c is not in l (k is -1), any element with an end at p qualifies. Otherwise only c's
  // cyclic neighbours do; with n = 5 and k = 0 those are positions 1 and 4.
  const std::int32_t k = l.IndexOf(c);
  const auto n = static_cast<std::int32_t>(l.elements.size());
  for (std::int32_t i = 0; i < n; ++i) {
    LAS_Element* r = l.elements[static_cast<std::size_t>(i)];
    if (r == c || r->HasEndAt(p) == 0) continue;
    if (k < 0 || i == (k + 1) % n || i == (k + n - 1) % n) return r;
  }
  return nullptr;
}

// Follows loop l from R's last node along c's neighbours until an element of
// o (returned, not added) or the stop node (the last element added is
// returned). Null when the trace cannot go on or exceeds `budget` steps.
LAS_Element* FollowWithin(const LasLoop& l, LAS_Element* c, const LasLoop& o, LasLoop& r, const LasNode* stop,
                          std::size_t& budget) {
  LasNode* current = r.nodes.back();
  for (;;) {
    // The budget is shared by every call of one trace, so a trace that keeps circling without
    // reaching stop ends with null.
    if (budget == 0) return nullptr;
    --budget;
    LAS_Element* next = NextAdjacent(l, c, current->point);
    if (next == nullptr) return nullptr;
    if (o.IndexOf(next) >= 0) return next;
    r.elements.push_back(next);
    // Steps to the end of next that is not the current node, then looks that node up among the
    // solver's nodes by index.
    const std::int32_t far = next->start == current->index ? next->end : next->start;
    current = r.solver->nodes[static_cast<std::size_t>(far)];
    r.nodes.push_back(current);
    c = next;
    if (current == stop) return next;
  }
}

// The loop traced from e along f and g alternately; null when the trace does
// not come back to e's start within the elements of both loops.
LasLoop* TraceMerged(const LasLoop& f, const LasLoop& g, LAS_Element* e) {
  // The trace starts with e run from its start node to its end node. Merge passes only elements of
  // f that g does not hold.
  auto r = std::make_unique<LasLoop>(f.solver);
  LasNode* s = f.solver->nodes[static_cast<std::size_t>(e->start)];
  r->elements.push_back(e);
  r->nodes.push_back(s);
  r->nodes.push_back(f.solver->nodes[static_cast<std::size_t>(e->end)]);
  // For example, loops of 4 and 6 elements give 2 * 10 + 2 = 22 steps in all.
  std::size_t budget = 2 * (f.elements.size() + g.elements.size()) + 2;
  const LasLoop* current = &f;
  LAS_Element* last = e;
  while (r->nodes.back() != s) {
    const LasLoop* other = current == &f ? &g : &f;
    // The element of the other loop returned here is not added to r. It becomes c in the next
    // call, whose trace looks for that element's neighbours in the other loop.
    last = FollowWithin(*current, last, *other, *r, s, budget);
    if (last == nullptr) return nullptr;
    current = other;
  }
  // The last node pushed is s, which is already node 0, so dropping it leaves one node per
  // element.
  r->nodes.pop_back();
  return r.release();
}

bool CheckMerged(const LasLoop& r, const LasLoop& x, const LasLoop& y) {
  const std::unique_ptr<LAContour> cr(r.ToContour()), cx(x.ToContour()), cy(y.ToContour());
  // Relation 0 is the code Holds treats as containing, so a trace passes only when its contour
  // holds both loops' contours. The unique_ptrs free the three contours.
  return r.solver->ContourRelation(*cr, *cx) == 0 && r.solver->ContourRelation(*cr, *cy) == 0;
}

}  // namespace

// Starting elements are tried in order: this loop's unshared elements first, then other's. The
// first trace that passes CheckMerged is returned, and every rejected trace is freed.
LasLoop* LasLoop::Merge(const LasLoop& other) const {
  if (SharesElement(other) == 0) return nullptr;
  for (LAS_Element* e : elements) {
    if (other.IndexOf(e) >= 0) continue;
    std::unique_ptr<LasLoop> r(TraceMerged(*this, other, e));
    if (r && CheckMerged(*r, *this, other)) return r.release();
  }
  for (LAS_Element* e : other.elements) {
    if (IndexOf(e) >= 0) continue;
    std::unique_ptr<LasLoop> r(TraceMerged(other, *this, e));
    if (r && CheckMerged(*r, *this, other)) return r.release();
  }
  return nullptr;
}

// ---- Loop nesting -----------------------------------------------------------------

struct LasNestNode::Cache {
  // Built lazily by Cached: the contour's box and a set of the loop's elements for constant-time
  // membership tests. The locator is created only when Holds first needs a point test.
  BoundingBox2D box;
  std::unordered_set<const LAS_Element*> elements;
  std::unique_ptr<ContourPointLocator> locator;
};

LasNestNode::LasNestNode(LasLoop* l, LasNestNode* p, LAS_Solver* s) : loop(l), parent(p), solver(s) {
  children.reserve(5);
  if (loop != nullptr) contour = loop->ToContour();
}

LasNestNode::~LasNestNode() {
  for (LasNestNode* c : children) delete c;
  delete contour;
}

LasNestNode::Cache& LasNestNode::Cached() {
  if (!cache_) {
    cache_ = std::make_unique<Cache>();
    contour->GetBoundingBox(cache_->box);
    cache_->elements.insert(loop->elements.begin(), loop->elements.end());
  }
  return *cache_;
}

bool LasNestNode::Holds(LasNestNode& inner) {
  // The root has no loop, so it neither holds nor is held.
  if (loop == nullptr || inner.loop == nullptr) return false;
  Cache& mine = Cached();
  // Inside means within the box (grown by the tolerance).
  const BoundingBox2D &box = mine.box, &innerBox = inner.Cached().box;
  const double t = solver->Tolerance();
  // The box test runs only when both boxes are valid. An inner box sticking out by more than the
  // tolerance on any side rejects at once.
  if (box.IsValid() != 0 && innerBox.IsValid() != 0 &&
      (innerBox.min.x < box.min.x - t || innerBox.min.y < box.min.y - t || innerBox.max.x > box.max.x + t ||
       innerBox.max.y > box.max.y + t))
    return false;
  // Elements this loop also holds are skipped. Only the first element it does not hold decides, by
  // its midpoint: inside or on the contour counts as held.
  for (const LAS_Element* e : inner.loop->elements) {
    if (mine.elements.count(e) != 0) continue;
    if (!mine.locator) mine.locator = std::make_unique<ContourPointLocator>(*contour);
    return mine.locator->Side(e->MidPoint()) != RingSide::Outside;
  }
  return true;
}

void LasNestNode::Reparent(LasNestNode* newParent) {
  std::vector<LasNestNode*>& siblings = parent->children;
  // Erasing before the push keeps this node in exactly one children list.
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  parent = newParent;
  newParent->children.push_back(this);
}

void LasNestInsert(LasNestNode* n, LasLoop* l) {
  LAS_Solver* solver = n->solver;
  // The candidate node is built first because Holds needs its contour and cache. When an existing
  // child holds it, the node is discarded and the loop goes one level down into the first such
  // child.
  auto m = std::make_unique<LasNestNode>(l, n, solver);
  for (LasNestNode* k : n->children)
    if (k->Holds(*m)) {
      m.reset();
      LasNestInsert(k, l);
      return;
    }
  // Walking from the end keeps the remaining indices valid while Reparent erases from n->children.
  // With children [A, B, C], moving B at i = 1 still leaves A at i = 0.
  for (std::size_t i = n->children.size(); i-- > 0;) {
    LasNestNode* k = n->children[i];
    if (m->Holds(*k)) k->Reparent(m.get());
  }
  n->children.push_back(m.release());
}

std::int32_t LasNestNode::Normalise() {
  for (std::size_t i = children.size(); i-- > 0;) {
    LasNestNode* k = children[i];
    // Under the root a child stays only when it is kept. Deeper, a child stays only when its keep
    // differs from its parent's, so the levels alternate.
    const bool keepChild = loop == nullptr ? k->loop->keep == 1 : k->loop->keep != loop->keep;
    if (keepChild) {
      // A 0 from below is passed straight up, because the tree has changed and the walk must start
      // again.
      if (k->Normalise() == 0) return 0;
      continue;
    }
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
    // The removed child's children move to the end of this node's list. Clearing that list before
    // delete stops the destructor from freeing them.
    for (std::size_t j = k->children.size(); j-- > 0;) {
      k->children[j]->parent = this;
      children.push_back(k->children[j]);
    }
    k->children.clear();
    delete k;
    // Returning 0 at once matters because the children list has changed under the loop and the
    // moved nodes have not been checked yet.
    return 0;
  }
  return 1;
}

void LasNestNode::Emit(ProContourFactory* factory, ProComplexContour* result, ProSolidContour* enclosing) const {
  ProSolidContour* next = nullptr;
  if (loop != nullptr) {
    // Every kept loop becomes a top-level solid of result, whatever its depth. A loop that is not
    // kept becomes a hole of the enclosing solid, or is left out when there is none.
    if (loop->keep != 0) {
      ProSolidContour* s = factory->NewSolid();
      s->SetEdges(contour);
      OrientContour(*s, -1);  // outlines counter-clockwise
      result->AddChild(s);
      next = s;
    } else if (enclosing != nullptr) {
      ProEmptyContour* h = factory->NewEmpty();
      h->SetEdges(contour);
      OrientContour(*h, 1);  // holes clockwise
      enclosing->AddChild(h);
    }
  }
  // Children of a hole receive a null enclosing solid.
  for (const LasNestNode* c : children) c->Emit(factory, result, next);
}

void LasNestTree::InsertAll(const std::vector<LasLoop*>& loops) {
  for (LasLoop* l : loops) LasNestInsert(&root_, l);
  // Normalise removes at most one node per call, so it is repeated until a call changes nothing.
  while (root_.Normalise() == 0) {
  }
}

ProComplexContour* LasNestTree::BuildComplex(ProContourFactory* factory) const {
  ProComplexContour* result = factory->NewComplex();
  root_.Emit(factory, result, nullptr);
  return result;
}

// ---- Closed-contour nesting ---------------------------------------------------------

ContourNestNode::~ContourNestNode() {
  for (ContourNestNode* c : children) delete c;
}

std::int32_t ContourNestNode::Insert(const LAContour* c) {
  std::int32_t flag = 1;
  for (ContourNestNode* k : children) {
    // In the first pass, r is the child's relation to c.
    const std::int32_t r = solver->ContourRelation(*k->contour, *c);
    if (r != 0 && r != 1 && r != 3) flag = 0;
    // When an earlier child already gave another code, c goes into no node and 0 is returned.
    if (r == 0) return flag != 0 ? k->Insert(c) : 0;
  }
  auto* m = new ContourNestNode(c, solver);
  for (std::size_t i = 0; i < children.size();) {
    ContourNestNode* k = children[i];
    // In the second pass the operands swap, so r == 0 means c contains this child, which then
    // moves under the new node. The index is not advanced after an erase.
    const std::int32_t r = solver->ContourRelation(*c, *k->contour);
    if (r != 0 && r != 1 && r != 3) flag = 0;
    if (r == 0) {
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      m->children.push_back(k);
    } else {
      ++i;
    }
  }
  children.push_back(m);
  return flag;
}

void ContourNestNode::Emit(ProContourFactory* factory, ProComplexContour* result, ProSolidContour* enclosing) const {
  ProSolidContour* next = nullptr;
  if (contour != nullptr) {
    // With no enclosing solid the contour is an outline. Under an outline it is a hole, and a hole
    // passes null down, so the next level down is an outline again.
    if (enclosing == nullptr) {
      ProSolidContour* s = factory->NewSolid();
      s->SetEdges(contour);
      OrientContour(*s, -1);
      result->AddChild(s);
      next = s;
    } else {
      ProEmptyContour* h = factory->NewEmpty();
      h->SetEdges(contour);
      OrientContour(*h, 1);
      enclosing->AddChild(h);
    }
  }
  for (const ContourNestNode* c : children) c->Emit(factory, result, next);
}

std::int32_t ContourNest::InsertAll(const std::vector<LAContour*>& contours) {
  for (const LAContour* c : contours)
    if (c != nullptr && root_.Insert(c) == 0) return 0;
  return 1;
}

ProComplexContour* ContourNest::BuildComplex(ProContourFactory* factory) const {
  ProComplexContour* result = factory->NewComplex();
  root_.Emit(factory, result, nullptr);
  return result;
}
