#pragma once
// Loops of the line-and-arc arrangement, their merging, and the nesting of
// loops (or closed contours) into a processed-contour tree.
//
// A LasLoop is one face found by the face walk: its elements in walk order
// and the nodes they leave (element k ends at node k + 1, the last at node
// 0), with a keep flag set by the classification. Neighbouring loops with the
// same flag merge into one loop enclosing both. The nesting tree arranges all
// loops by containment (Solver2d::ContourRelation) with levels alternating
// between kept and not kept; kept loops become solids of the result, loops
// inside them that are not kept their holes.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/LAContour.h"

class LAS_Element;
class LAS_Solver;
class LasNode;
class ProComplexContour;
class ProContourFactory;
class ProSolidContour;

class LasLoop {
 public:
  explicit LasLoop(LAS_Solver* solver) : solver(solver) {
    elements.reserve(20);
    nodes.reserve(20);
  }

  // The loop's edges (arcs signed by the walking direction) and a closing
  // straight edge at node 0; owned by the caller.
  LAContour* ToContour() const;
  // A new loop enclosing this one and other (sharing an element), traced
  // along both outlines and checked to contain both; null when they share no
  // element or no trace passes the check. Owned by the caller.
  LasLoop* Merge(const LasLoop& other) const;
  std::int32_t SharesElement(const LasLoop& other) const;
  std::int32_t IndexOf(const LAS_Element* e) const;

  LAS_Solver* solver;  // not owned
  std::vector<LAS_Element*> elements;  // not owned
  std::vector<LasNode*> nodes;         // not owned
  std::int32_t keep = 0;
};

// A node of the loop nesting tree: the root has no loop.
class LasNestNode {
 public:
  LasNestNode(LasLoop* loop, LasNestNode* parent, LAS_Solver* solver);
  ~LasNestNode();
  LasNestNode(const LasNestNode&) = delete;
  LasNestNode& operator=(const LasNestNode&) = delete;

  // Moves this node from its parent's children to the end of newParent's.
  void Reparent(LasNestNode* newParent);
  // Removes children whose keep equals their parent's (or, under the root,
  // children not kept), moving their children up; 0 after a removal (call
  // again), 1 when nothing changed.
  std::int32_t Normalise();
  void Emit(ProContourFactory* factory, ProComplexContour* result, ProSolidContour* enclosing) const;

  // Whether `inner`'s loop lies inside this node's loop or on it, for loops
  // of one arrangement, which do not cross: the middle of an element of
  // inner that this loop does not hold decides, against this loop's contour
  // (ContourPointLocator); a loop made of this loop's elements only lies on
  // it. The same answer as Solver2d::ContourRelation(this contour, inner's)
  // being 0, for such loops.
  bool Holds(LasNestNode& inner);

  LasLoop* loop;                      // not owned; null at the root
  const LAContour* contour = nullptr; // the loop's contour, owned
  std::vector<LasNestNode*> children; // owned
  LasNestNode* parent;                // not owned
  LAS_Solver* solver;                 // not owned

 private:
  struct Cache;
  Cache& Cached();
  std::unique_ptr<Cache> cache_;  // box, elements and locator of the loop, made when first asked
};

// Inserts loop under n: into the first child of n whose contour contains it,
// else as a new child of n that takes over the children it contains.
void LasNestInsert(LasNestNode* n, LasLoop* loop);

class LasNestTree {
 public:
  explicit LasNestTree(LAS_Solver* solver) : root_(nullptr, nullptr, solver) {}
  // Inserts every loop (kept or not) in order, then normalises.
  void InsertAll(const std::vector<LasLoop*>& loops);
  // A new region (owned by the caller).
  ProComplexContour* BuildComplex(ProContourFactory* factory) const;

 private:
  LasNestNode root_;
};

// The same nesting over closed contours (not owned): depth alone decides,
// outlines at even depth, holes at odd depth.
class ContourNestNode {
 public:
  ContourNestNode(const LAContour* contour, LAS_Solver* solver) : contour(contour), solver(solver) {}
  ~ContourNestNode();
  ContourNestNode(const ContourNestNode&) = delete;
  ContourNestNode& operator=(const ContourNestNode&) = delete;

  // 1 when every relation met was 0, 1 or 3 (inside, outside or apart).
  std::int32_t Insert(const LAContour* c);
  void Emit(ProContourFactory* factory, ProComplexContour* result, ProSolidContour* enclosing) const;

  const LAContour* contour;              // not owned; null at the root
  std::vector<ContourNestNode*> children; // owned
  LAS_Solver* solver;                    // not owned
};

class ContourNest {
 public:
  explicit ContourNest(LAS_Solver* solver) : root_(nullptr, solver) {}
  // Inserts in order; stops with 0 at the first insertion that met a
  // crossing or touching relation.
  std::int32_t InsertAll(const std::vector<LAContour*>& contours);
  ProComplexContour* BuildComplex(ProContourFactory* factory) const;

 private:
  ContourNestNode root_;
};
