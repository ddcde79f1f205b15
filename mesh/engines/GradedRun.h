#pragma once
// One run of graded node generation: its parameters, node store, point index,
// sources, ring schedule, edge spans and edge-refinement stack, and the steps
// that work on them. `GenerateGradedNodes` (GradedNodes.h) builds one on its
// stack; the steps are public so that tests can drive them one at a time.
//
// Geometry. Every source (refinement node) with spacing h gets rings at radii
// R_k = h (1 - q^k) / (1 - q) = h + h q + ... + h q^(k-1) with step size
// s_k = h q^(k-1), q the growth ratio (k h and h when q is within 1e-6 of 1).
// Rings are chosen in increasing order of the next step size over all
// sources; a source stops when its step passes the size cap C or its radius
// passes its reach (the farthest outer-contour node).
//
// Working coordinates. The run works in the working frame of the outer
// contour's box (EngineWorkingFrame.h), so that the 1e-6 of its predicates is
// a tolerance relative to the region's size and its digits are those of the
// region about its own centre: every point, spacing, radius, the size bound
// and the reach are in working coordinates; the nodes handed to addNode, the
// constraint distances and the end length are taken back to the region's
// own. A region of ordinary size about the origin has the identity frame.
//
// Store order, relied on by the index arithmetic of the steps: the refinement
// nodes, the inner user-point nodes, the contour nodes contour by contour
// (new edge nodes are moved in right after the node at which their edge
// starts), then the ring nodes as they are accepted.
//
// Codes: GradedCode (EngineCodes.h).

#include <cstdint>
#include <vector>

#include "geometry/Point2D.h"
#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/EngineWorkingFrame.h"
#include "mesh/engines/GradedGeometry.h"
#include "mesh/engines/GradedRecords.h"

// An entry of the edge-refinement stack: a piece of an edge (start, end) to
// be walked through the rings current .. last.
struct EdgeRefineFrame {
  GradedNode start;
  GradedNode end;
  std::int32_t current = 0;
  std::int32_t last = 0;
  std::int8_t done = 0;
};

class GradedRun {
 public:
  static constexpr std::int32_t kMaxFrames = 20000;
  // Longest schedule a run accepts; a longer one is refused as a memory failure.
  static constexpr std::int64_t kMaxSteps = 1000000;

  // The list set (not owned) and the callbacks of the run.
  GradedRun(std::int32_t listCount, std::int32_t** lists, std::int32_t* counts, EngineAddNodeFn addNode,
            EngineGetNodeFn getNode, EngineNodeWithSpacingFn getNodeWithSpacing);

  // ---- Parameters --------------------------------------------------------------
  // The working frame of the outer contour's (list 0) box as getNode answers
  // it; the identity when the list is empty or holds no readable node (the
  // steps that read it then fail with their own codes).
  void ChooseGradedFrame();
  EngineWorkingFrame frame;
  // Validates and keeps ratio q, size bound S, factor f (cap C = f S) and the
  // element type; T = the node total of the contour lists. 115 ratio below 1
  // or factor outside [0, 1], 116 size below 0, 113 type not 1 or 3, 100 bad
  // lists (each comparison with the 1e-6 tolerance; the size in working
  // coordinates). A ratio below 1 within the tolerance is taken as 1.
  std::int16_t ValidateGradedParameters(double ratio, double size, double factor, std::int16_t type);
  double ratio = 1.2;
  double sizeBound = 1000.0;
  double cap = 1000.0;
  std::int16_t type = 3;
  std::int32_t contourCount = 0;      // nC
  std::int32_t contourNodeTotal = 0;  // T

  // Ring k of the source: radius and step size by the closed forms above.
  double RingRadius(const GradedSource& s, std::int32_t k) const;
  double RingStepSize(const GradedSource& s, std::int32_t k) const;
  // Circle and step size of schedule step n (1-based).
  void RingGeometry(std::int32_t n, GradedCircle* circle, double* step) const;

  // ---- Contour predicates ------------------------------------------------------
  // End points of edge j of contour list i (the last edge closes back to node
  // 0); 100 when j names no edge. The get-node status is not looked at.
  std::int16_t GetContourEdge(std::int32_t i, std::int32_t j, Point2D* a, Point2D* b) const;
  // Bounding box of list 0; 100 when it is empty, or the get-node status.
  std::int16_t OuterContourBox(GradedBox* box) const;
  // 1 when P lies inside the contours or on an edge, by the parity of the
  // edges crossed to its right and to its left.
  std::int16_t PointInContours(const Point2D& p, int* inside) const;

  // ---- Store -------------------------------------------------------------------
  // Opens the store (101 when its first allocations cannot be had) and
  // empties the point index.
  std::int16_t OpenGradedNodeStore();
  // Appends the record and indexes its point (101 when the store cannot grow).
  std::int16_t StoreGradedNode(const GradedNode& record);
  // Copy of record i; 101 when i is not below the store size.
  std::int16_t ReadGradedNode(std::int32_t i, GradedNode* out) const;

  // ---- Sources and schedule ----------------------------------------------------
  // Reads every refinement node through the spacing callback; -1 for a
  // missing node or a spacing that is not a positive finite number.
  std::int16_t LoadGradedSources();
  // Largest distance from each source to a node of list 0.
  std::int16_t ComputeSourceReach();
  // One step of the scheduler: picks the source with the smallest next step
  // size (ties keep the lower index), gives it a ring, applies the stop rules
  // and reports through *ended whether every source is now exhausted.
  // *chosen receives the source index and *step the step size.
  std::int16_t SelectNextRing(bool* ended, std::int32_t* chosen, double* step);
  // Runs the scheduler to its end, counting the steps, then clears the rings.
  std::int16_t CountRingSteps(std::int64_t* steps);
  // Stores the refinement nodes (104 for one outside the contours), makes the
  // edge spans, assigns ring spacings and refines the contour edges.
  std::int16_t PrepareBoundaryNodes();
  // Stores the inner user-point and contour nodes and runs the schedule,
  // recording every step and giving contour and inner nodes the step size of
  // the first ring that reaches them.
  std::int16_t AssignRingSpacings();

  // ---- Contour refinement by rings ---------------------------------------------
  std::int16_t RefineContourEdges();
  std::int16_t RefineEdgeByRings(const GradedNode& p, const GradedNode& q, std::int32_t first, std::int32_t last);
  // result: 0 the piece goes on unchanged or shortened, 1 shortened at a
  // stored crossing, 2 split into (P, X) and (Y, Q).
  std::int16_t RefineEdgeAtRing(const GradedCircle& circle, double s, GradedNode& p, GradedNode& q, int* result,
                                GradedNode* x, GradedNode* y);
  // Stores the n = trunc(L / s) nodes A + i (B - A) / (n + 1), with s the
  // larger spacing of A and B, unless the step would be below 0.65 s; 103 for
  // a zero spacing.
  std::int16_t FillSegment(const GradedNode& a, const GradedNode& b);
  std::int16_t FillToCrossing(GradedNode& a, const GradedNode& b, const GradedNode& t, int* result);
  int SplitAtPoint(const GradedNode& p, const GradedNode& q, const GradedNode& t, GradedNode* x, GradedNode* y);
  std::int16_t StoreCrossingPair(const GradedNode& p, const GradedNode& x1, const GradedNode& x2, GradedNode* x,
                                 GradedNode* y);
  // The distance A-B is above 0.65 x the larger spacing, beyond the tolerance.
  static bool FarEnoughApart(const GradedNode& a, const GradedNode& b);
  static int ClassifyDoubleCrossing(const GradedNode& p, const GradedNode& x1, const GradedNode& x2,
                                    const GradedNode& q);
  // Moves the last m records of the store in right after record indexOfP, in
  // order along the edge from P.
  std::int16_t MoveEdgeNodesIntoPlace(const GradedNode& p, const GradedNode& q, std::int32_t m,
                                      std::int32_t indexOfP);
  // Orders records along the edge from P towards Q.
  static void SortAlongEdge(const GradedNode& p, const GradedNode& q, std::vector<GradedNode>& records);
  // Moves the store's records after indexOfP, up to the last records.size()
  // ones, up by records.size() places (highest first), then writes records
  // right after indexOfP. The points stay in the index: they were indexed
  // when stored.
  void ShiftStoreRecords(std::int32_t indexOfP, const std::vector<GradedNode>& records);

  // ---- Ring nodes --------------------------------------------------------------
  std::int16_t PlaceRingNodes();
  std::int16_t ClassifyRings();
  std::int16_t PlaceClippedRing(const GradedCircle& circle, double s);
  std::int16_t PlaceNodesOnArcs(const std::vector<RingArc>& arcs, const GradedCircle& circle, double s);
  // 1 stored, 0 rejected (a node or a constraint segment closer than factor x
  // spacing), or a code >= 100.
  std::int16_t TryAddGradedNode(const GradedNode& candidate, double factor);

  // ---- Run ---------------------------------------------------------------------
  // Set-up checks: 100 for null lists or counts; *empty when list L-3 holds
  // no refinement node (the stage then changes nothing).
  std::int16_t CheckLists(bool* empty) const;
  // The set-up: CheckLists, then (unless *empty) ValidateGradedParameters.
  std::int16_t PrepareGradedStage(double ratio, double size, double factor, std::int16_t type, bool* empty);
  // Sources, store, reach, schedule, boundary and rings (entry steps 3 to 5).
  std::int16_t BuildGradedNodes();
  // True when a failure now must leave every list unchanged.
  bool FailureIsFatal() const;

  // ---- Output ------------------------------------------------------------------
  std::int16_t RewriteContourLists();
  std::int16_t WriteGradedNodeList();

  // ---- State -------------------------------------------------------------------
  std::int32_t listCount;
  std::int32_t** lists;   // not owned
  std::int32_t* counts;   // not owned
  EngineAddNodeFn addNode;
  EngineGetNodeFn getNode;
  EngineNodeWithSpacingFn getNodeWithSpacing;

  std::vector<GradedSource> sources;
  GradedNodeStore store;
  GradedPointIndex index;
  std::vector<RingStep> schedule;
  std::vector<EdgeRingSpan> spans;
  std::int32_t stepCounter = 0;
  std::vector<EdgeRefineFrame> frames;
  bool contourBlockReady = false;  // every contour node is stored and in order
  bool edgeInFlight = false;       // records of an edge are appended but not yet moved in

 private:
  std::int32_t InnerCount() const;
  std::int32_t ContourCountOf(std::int32_t i) const;
  std::int32_t ListItem(std::int32_t i, std::int32_t j) const { return lists[i][j]; }
  Point2D NodePoint(std::int32_t node) const;
  // getNode in working coordinates: the status, and the point mapped when
  // found.
  std::int16_t ReadWorkingPoint(std::int32_t node, double* x, double* y) const;
  // The node's point; false when getNode does not find it or answers
  // coordinates that are not numbers.
  bool ReadPoint(std::int32_t node, Point2D* p) const;
  std::int16_t AssignInnerNodeSpacings(const GradedCircle& circle, double v, std::vector<std::int8_t>& marked);
  std::int16_t AssignContourSpacings(std::int32_t n, const GradedCircle& circle, double v,
                                     std::vector<std::int8_t>& marked);
  std::int16_t CountRingCrossings(const GradedCircle& circle, std::vector<std::vector<std::int8_t>>& marks,
                                  std::int32_t* total);
  std::int16_t BuildInsideArcs(const GradedCircle& circle, const std::vector<double>& angles,
                               std::vector<RingArc>& arcs);
  GradedNode Crossing(const Point2D& at, double s, std::int16_t tag) const;
};
