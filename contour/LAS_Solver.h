#pragma once
// LAS_Solver: unions, differences and intersections of regions bounded by
// straight segments and circular arcs, given as processed-contour trees.
//
// It builds an arrangement of both operands' boundaries: points within the
// tolerance (a length) of each other become one node, edges become elements
// between nodes, crossing elements are split until elements meet only at
// their ends, and the bounded faces are traced as loops. Each loop is kept or
// not by its relation to the operands (code 0 union: in A or B; 1 difference:
// in A and not in B; 2 intersection: in A and B), neighbouring loops with the
// same mark merge, and the loops are nested into a new tree (through the
// given factory) where kept loops are solids and loops inside them that are
// not kept are holes. A loop running along an operand's boundary counts as
// inside it.
//
// A solver serves one operation: its arrays are filled by it and never reset,
// so a caller makes a new solver per operation. Results are new trees owned by
// the caller; the operands are read, not changed. Nothing is reported: edges
// whose ends merge within the tolerance are refused (-1), empty operands give
// a region without solids, and a walk that does not close gives no loop.
//
// Position and scale: BooleanContours, ClipSegmentToTree and the half-plane
// cuts work on copies of their operands in local coordinates (LocalCoordinates of the operands' box:
// shifted near the centre when far from (0, 0), scaled by a power of two to
// an extent in [1, 2)), with the tolerance scaled alike, and map the result
// and the solver's nodes back (RunInFrame); the operands' points map exactly.
//
// Speed: nodes are found through a grid of tolerance-wide cells
// (NearPointIndex), duplicate elements through their end nodes, and the
// elements an element may meet through a grid of element boxes, each giving
// what a linear scan in index order would; a face loop is classified by one
// element's middle (or, for a loop along an operand's contour only, by the
// contour's side) against the operands' contours (ContourPointLocator);
// merging and nesting take a point per loop in place of contour relations.
// For n edges the cost grows as n log n plus the crossings and the splits.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "contour/LasElements.h"
#include "contour/LasLoops.h"
#include "contour/LocalCoordinates.h"
#include "contour/NearPointIndex.h"
#include "contour/ProContour.h"
#include "geometry/Arc2D.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/Solver2d.h"

class LAS_Solver : public Solver2d {
 public:
  // Operation codes of BooleanContours.
  static constexpr std::int32_t kUnion = 0;
  static constexpr std::int32_t kDifference = 1;
  static constexpr std::int32_t kIntersection = 2;

  explicit LAS_Solver(double tolerance);
  virtual ~LAS_Solver();
  LAS_Solver(const LAS_Solver&) = delete;
  LAS_Solver& operator=(const LAS_Solver&) = delete;

  // New trees; null operands count as empty regions; a null factory gives
  // null.
  ProComplexContour* UniteContours(ProComplexContour* a, ProComplexContour* b, ProContourFactory* factory);
  ProComplexContour* SubtractContours(ProComplexContour* a, ProComplexContour* b, ProContourFactory* factory);
  ProComplexContour* IntersectContours(ProComplexContour* a, ProComplexContour* b, ProContourFactory* factory);
  ProComplexContour* BooleanContours(ProComplexContour* a, ProComplexContour* b, std::int32_t code,
                                     ProContourFactory* factory);
  // A with overlaps resolved: the faces inside A, merged and nested anew.
  ProComplexContour* NormalizeContours(ProComplexContour* a, ProContourFactory* factory);
  // Null for an empty list, the one tree itself for a list of one; otherwise
  // the union of all, each step on a fresh solver of this tolerance (the
  // intermediate results are deleted; the final one belongs to the caller).
  ProComplexContour* UniteAll(const std::vector<ProComplexContour*>& trees, ProContourFactory* factory);
  // Appends the pieces of s inside the tree (their middles in it), cut at
  // the crossings with the tree's edges and at s's own ends. Computed in the
  // local coordinates of the tree's and s's box, as BooleanContours is; the
  // pieces' ends that are s's ends come back exactly.
  void ClipSegmentToTree(ProComplexContour* tree, const ImplicitSegment2D& s, std::vector<ImplicitSegment2D>& out);
  // Runs step, which works on geometry the caller mapped into the frame's
  // local coordinates, with the tolerance in the frame's units; then maps the
  // nodes back to global coordinates (the caller maps its results) and drops
  // what the step kept of its operands (point locators, sources). The
  // identity frame runs step as it is.
  void RunInFrame(const LocalCoordinates& frame, const std::function<void()>& step);

  // The first node within the tolerance of p, or a new one.
  std::int32_t AddNode(const Point2D& p);
  // Element indices, -1 when the ends merge; an existing element joining the
  // same nodes (an arc: the same arc) is returned instead of a new one. A
  // full-circle arc (|sweep| within the tolerance of 2 pi) is added as two
  // halves, each as it is.
  std::int32_t AddLine(const Point2D& start, const Point2D& end);
  std::int32_t AddArc(const Point2D& start, const Point2D& end, const Point2D& centre, double sweep);
  std::int32_t AddSegment(const ImplicitSegment2D& s) { return AddLine(s.Start(), s.End()); }
  std::int32_t AddArc2D(const Arc2D& a) { return AddArc(a.StartPoint(), a.EndPoint(), a.centre, a.sweep); }
  // Every edge (closed 1), or every edge but the last (closed 0: an open
  // chain); a single line edge adds nothing. The elements made or met for
  // the edges record the contour as a source (LasSource), which their pieces
  // keep when they are split.
  void AddContourEdges(const LAContour* contour, std::int32_t closed);
  // Every hole then the outline of every solid; returns the solid count.
  std::int32_t AddTreeEdges(ProComplexContour* tree);
  void RemoveElement(LAS_Element* e);
  // Removes the nodes no element ends at or turns about (arc centres), and
  // renumbers every element's node indices.
  void RemoveIsolatedNodes();
  // Splits crossing elements until elements meet only at their ends; an
  // element is replaced only by two pieces, and the examination of one
  // position is bounded by the element count. Returns the element count.
  std::int32_t SplitAtIntersections();
  // Appends every node to sortedNodes, by x then y (exact; stable).
  void SortNodes();

  Point2D NodePoint(std::int32_t i) const { return nodes[static_cast<std::size_t>(i)]->point; }
  LasNode* NodeAt(std::int32_t i) const;
  LAS_Element* ElementAt(std::int32_t i) const;
  LAS_Arc* ArcAt(std::int32_t i) const;
  LAS_Line* LineAt(std::int32_t i) const;
  std::int32_t IndexOfNode(const LasNode* n) const;
  std::int32_t IndexOfElement(const LAS_Element* e) const;

  // Faces of the arrangement: loops from every sorted node.
  void WalkFaces();
  // Sets every loop's keep flag from its relation to the operands (loops
  // traced by WalkFaces are faces, classified as LoopInFaceTree says).
  void ClassifyLoops(ProComplexContour* a, ProComplexContour* b, std::int32_t code);
  // 1 when the contour lies inside (or on) the outline of a solid of the tree
  // and inside none of that solid's holes (a solid in a hole of another, an
  // island, counts for itself).
  std::int32_t LoopInTree(const LAContour& c, ProComplexContour* tree);
  // The same for a face loop: a face lies on one side of every contour, so a
  // point decides (the middle of one of its elements that does not lie along
  // the contour), or, for a face bounded by the contour's own elements only,
  // the side of the contour it lies on (faces are traced clockwise, so they lie
  // right of their elements). Contours whose edges were not added with their
  // source (AddContourEdges) are asked by LoopInTree.
  std::int32_t LoopInFaceTree(const LasLoop& loop, ProComplexContour* tree);
  // Merges every group of loops with the same keep flag joined by shared
  // elements into the loops of the group's outer boundary (traced with the
  // face walk's turn over the elements that only one loop of the group
  // holds, clockwise ones kept), put where the group's first loop was.
  void MergeLoops();
  ProComplexContour* BuildResult(ProContourFactory* factory);

  // ---- Internals of the face walk (LasWalkFaces) -------------------------------------
  // A new mark for the nodes one walk passes, and the marking and test.
  std::uint32_t BeginWalkMarks();
  void MarkWalked(std::int32_t node, std::uint32_t mark) { walkMarks_[static_cast<std::size_t>(node)] = mark; }
  bool Walked(std::int32_t node, std::uint32_t mark) const {
    return walkMarks_[static_cast<std::size_t>(node)] == mark;
  }

  // The arrangement (public for the half-plane cuts and the face walk).
  std::vector<LasNode*> nodes;           // owned; index = position
  std::vector<LAS_Element*> elements;    // owned; index = position
  std::vector<LasNode*> sortedNodes;     // not owned
  std::vector<LasLoop*> loops;           // owned

 private:
  class ElementGrid;
  struct Locators;

  // BooleanContours on operands already in local coordinates.
  ProComplexContour* BooleanLocal(ProComplexContour* a, ProComplexContour* b, std::int32_t code,
                                  ProContourFactory* factory);
  // ClipSegmentToTree on a tree and a segment already in local coordinates.
  void ClipLocal(ProComplexContour* tree, const ImplicitSegment2D& s, std::vector<ImplicitSegment2D>& out);
  // 1 when element i needs no split against the later ones; 0 after a split.
  std::int32_t SplitElementAt(std::int32_t i);
  // Registers a new element (serial, duplicate map, element grid) and
  // appends it.
  void Append(LAS_Element* e);
  // Adds the current source (if any) to e, running from node `from`.
  void AddSource(LAS_Element* e, std::int32_t from);
  void RebuildNodeIndex();
  void RebuildElementMap();
  static std::uint64_t NodePairKey(std::int32_t a, std::int32_t b);
  // The face lies inside the contour (or on it): see LoopInFaceTree.
  bool FaceInside(const LasLoop& loop, const LAContour& contour);
  // Replaces e by its two pieces at p (node ip); false when that does not
  // give two pieces.
  bool SplitElement(LAS_Element* e, const Point2D& p);
  // AddArc without the full-circle split.
  std::int32_t AddArcPiece(const Point2D& start, const Point2D& end, const Point2D& centre, double sweep);

  std::unique_ptr<NearPointIndex> nodeIndex_;  // of `nodes`, rebuilt when they change
  double nodeIndexTolerance_ = 0.0;
  std::unordered_map<std::uint64_t, std::vector<LAS_Element*>> byNodes_;  // elements by their end nodes
  std::unique_ptr<ElementGrid> grid_;          // while splitting
  std::uint64_t nextSerial_ = 0;
  const LAContour* source_ = nullptr;          // the contour being added, not owned
  std::unordered_set<const LAContour*> sourced_;  // contours added with their source
  std::unique_ptr<Locators> locators_;         // point locators of the operands' contours
  std::vector<std::uint32_t> walkMarks_;
  std::uint32_t walkMark_ = 0;
};
