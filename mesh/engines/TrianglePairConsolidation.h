#pragma once
// Consolidation of triangle pairs into quadrilaterals.
//
// Adjacent triangles are paired across their shared edge and each chosen pair
// is replaced by one quadrilateral of the same family (3-node triangles give
// 4-node quadrilaterals, 6-node triangles 8-node ones). Pairs are chosen
// greedily: every interior edge gets a merge value from the shapes of the two
// triangles and of the two across the other diagonal, a priority of its value
// less the values of its live neighbouring edges, and the candidate of
// greatest priority is merged first (the lowest edge number on a tie); the
// priorities of the edges around a merge are updated by adding back the value
// of each edge the merge kills. Triangles that find no partner stay.
//
// Shape measure of a triangle (a, b, c):
//   q = 2 sqrt(3) ((b - a) x (c - a)) / (|b - a|^2 + |c - b|^2 + |c - a|^2),
// 1 for an equilateral counter-clockwise triangle, negative when clockwise.
// Merge value of the pair T1 = (Q, P, X1), T2 = (P, Q, X2) across P-Q: sort
// the qualities of T1, T2, (P, X1, X2), (Q, X2, X1) into q1 <= .. <= q4; the
// value is q1 q2 / (q3 q4). A square gives 1; a pair whose quadrilateral is not
// convex gives a value not above 0.
//
// Node orders. Element order of a 6-node triangle: c1, m12, c2, m23, c3, m31;
// of an 8-node quadrilateral: corner, mid-side, corner, ... with each mid-side
// node following the corner at which its side starts. Inside the engine a
// triangle keeps c1, c2, c3 (counter-clockwise), m12, m23, m31.
//
// Constraint segments (EmiGetConstraintSegments): a chosen pair one of whose
// diagonals lies on a segment (both its corners within the geometric
// tolerance of it, ends included: a piece of a segment that a mesher split
// counts) is not emitted, and its two triangles stay.
//
// The structure is changed only by the output step, which always completes: a
// failing run leaves it as it was. After a run the merged triangles are empty
// elements, the quadrilaterals are appended, and (quadratic family) the
// mid-side node of every merged diagonal has been handed to the drop callback.

#include <cstdint>
#include <vector>

// Callbacks of the engine; node and element numbers are 1-based.
using ConsolidationGetNodeXYFn = std::int32_t (*)(std::int32_t node, double* x, double* y);  // 0 = read
using ConsolidationElementNodesFn = const std::int32_t* (*)(std::int32_t element);  // entries 1..n
using ConsolidationAddElementFn = std::int32_t (*)(const std::int32_t* nodes, std::int32_t nodeCount,
                                                   std::int32_t tag);
using ConsolidationDropNodeFn = std::int32_t (*)(std::int32_t node);
using ConsolidationDeleteElementFn = std::int32_t (*)(std::int32_t element);
using ConsolidationElementNodeCountFn = std::int32_t (*)(std::int32_t element);
using ConsolidationExistsFn = std::int32_t (*)(std::int32_t id);

// Element order <-> corners first, for 6-node triangles and 8-node
// quadrilaterals (corners then the mid-side node of each side from corner i).
void UnpackTriangleNodes(std::int32_t nodes[6]);
void PackTriangleNodes(std::int32_t nodes[6]);
void PackQuadNodes(const std::int32_t cornersFirst[8], std::int32_t elementOrder[8]);
void UnpackQuadNodes(const std::int32_t elementOrder[8], std::int32_t cornersFirst[8]);

// 2 sqrt(3) ((b - a) x (c - a)) / (sum of squared sides), or the marker 103.0
// when the sum of squares is not above leastSquares (a run passes the square
// of 1e-10 x the extent of its nodes' box).
double TriangleShapeQuality(double ax, double ay, double bx, double by, double cx, double cy,
                            double leastSquares);

// Runs the engine with candidate threshold x (an interior edge is a candidate
// when its value is >= x).
// Returns 0 (also when no edge qualifies: nothing changes), or a
// ConsolidationCode: 115 x outside [-1, 1]; 112 node or element count 0; 113
// the elements mix the linear and quadratic families or belong to neither;
// 109 no existing node or no triangle; 114 getNodeXY failed on a node of a
// triangle (only the triangles' nodes are read); 103 a degenerate triangle at
// an interior edge (squared sides summing to at most (1e-10 x the extent of
// the triangles' nodes)^2, a bound free of the units, or the two
// largest qualities with a product at most 1e-7 in magnitude); 106 an adjacency entry
// without edge; 101 memory, the edge capacity V + 2T - 2 exceeded (V the
// existing nodes), a triangle without node array or with a node that is
// outside 1..nodeCount or does not exist, or another broken table invariant.
std::int16_t ConsolidateTrianglePairs(double x, ConsolidationGetNodeXYFn getNodeXY,
                                      ConsolidationElementNodesFn getElementNodes, ConsolidationAddElementFn addElement,
                                      ConsolidationDropNodeFn dropNode, ConsolidationDeleteElementFn deleteElement,
                                      std::int32_t nodeCount, std::int32_t elementCount,
                                      ConsolidationElementNodeCountFn getElementNodeCount,
                                      ConsolidationExistsFn nodeExists, ConsolidationExistsFn elementExists);

// Edge states.
enum class ConsolidationEdgeState : std::int8_t {
  kMerged = -1,
  kInactive = 0,  // a boundary edge, or one that can no longer be merged
  kInterior = 1,
  kCandidate = 2,
};

struct ConsolidationNode {
  std::int32_t id = 0;  // node number, negated when the node is dropped
  double x = 0.0;
  double y = 0.0;
};

struct ConsolidationTriangle {
  std::int32_t id = 0;            // element number, negated when merged
  std::int32_t nodes[6] = {};     // c1, c2, c3 counter-clockwise, m12, m23, m31 (0 when linear)
};

// An edge; its number is its slot + 1. One cache line: the fields a merge
// reads come first.
struct alignas(64) ConsolidationEdge {
  double value = 0.0;
  double priority = 0.0;
  std::int32_t first = 0;    // index of the triangle that created the edge
  std::int32_t second = -1;  // index of the other triangle, -1 on the boundary
  // The other two edges of the first triangle, then of the second (0 on the
  // boundary), in the triangles' order after this edge.
  std::int32_t wings[4] = {};
  std::int32_t a = 0;  // smaller node number
  std::int32_t b = 0;  // larger node number
  // Corners of the pair, kept when the edge is built: the first triangle runs
  // Q -> P -> x1 (its side side1 starts at Q), the second has x2 as apex.
  std::int32_t p = 0;
  std::int32_t x1 = 0;
  std::int32_t x2 = 0;
  ConsolidationEdgeState state = ConsolidationEdgeState::kInactive;
  std::int8_t side1 = 0;
  std::int8_t side2 = 0;
  // The second triangle runs P -> Q -> x2 (always, in a mesh whose triangles
  // do not overlap).
  std::int8_t consistent = 0;
};

struct ConsolidationQuad {
  std::int32_t tag = 0;        // element number of the merged edge's first triangle
  std::int32_t nodes[8] = {};  // corners counter-clockwise, then the outer mid-side nodes
  std::int32_t t1 = 0;         // triangle indices of the pair
  std::int32_t t2 = 0;
};

// One run of the engine, with its work tables. ConsolidateTrianglePairs builds
// one; tests drive it directly to compare the two ways of choosing.
class ConsolidationRun {
 public:
  ConsolidationRun(ConsolidationGetNodeXYFn getNodeXY, ConsolidationElementNodesFn getElementNodes,
                   ConsolidationAddElementFn addElement, ConsolidationDropNodeFn dropNode,
                   ConsolidationDeleteElementFn deleteElement, ConsolidationElementNodeCountFn getElementNodeCount,
                   ConsolidationExistsFn nodeExists, ConsolidationExistsFn elementExists);

  // Chooses each merge by a scan of the whole edge table (the reference)
  // instead of the priority queue; both give the same merges.
  void SetFullScan(bool on) { fullScan_ = on; }

  std::int16_t Run(double x, std::int32_t nodeCount, std::int32_t elementCount);

  // The id of the last triangle record (0 when there is none).
  std::int32_t LastTriangleId() const;

  std::vector<ConsolidationNode> nodes;  // the nodes the triangles name, by number
  std::vector<ConsolidationTriangle> triangles;
  std::vector<ConsolidationEdge> edges;
  std::vector<std::int32_t> edgeMids;  // mid-side node per edge (quadratic family), else empty
  std::vector<ConsolidationQuad> quads;
  std::vector<double> quality;  // shape quality per triangle
  std::vector<std::int32_t> TriangleEdgeList;  // 3 edge numbers per triangle, sides c1-c2, c2-c3, c3-c1
  std::int32_t triangleNodes = 3;
  std::int32_t quadNodes = 4;
  std::int32_t liveInterior = 0;
  std::int32_t liveCandidates = 0;
  std::int32_t merges = 0;
  std::int32_t trianglesLeft = 0;
  std::int32_t nodesLeft = 0;

 private:
  std::int16_t GatherConsolidationInput(std::int32_t nodeCount, std::int32_t elementCount);
  std::int16_t ReadConsolidationNodes();
  std::int16_t ReadConsolidationTriangles();
  std::int16_t BuildEdgeTable();
  std::int16_t ComputeMergeValues();
  std::int16_t InitEdgePriorities();
  std::int16_t MergeCandidates(double x);
  std::int16_t MergeEdge(std::int32_t e);
  void EmitConsolidatedMesh();
  std::int32_t NodeIndex(std::int32_t id) const;  // -1 when absent
  bool PairCorners(const ConsolidationEdge& e, std::int32_t* p, std::int32_t* x1, std::int32_t* q,
                   std::int32_t* x2) const;
  double PairMergeValue(const ConsolidationEdge& e) const;
  bool IsConstrainedDiagonal(std::int32_t a, std::int32_t b) const;
  std::int32_t ChooseByScan() const;

  ConsolidationGetNodeXYFn getNodeXY_;
  ConsolidationElementNodesFn getElementNodes_;
  ConsolidationAddElementFn addElement_;
  ConsolidationDropNodeFn dropNode_;
  ConsolidationDeleteElementFn deleteElement_;
  ConsolidationElementNodeCountFn getElementNodeCount_;
  ConsolidationExistsFn nodeExists_;
  ConsolidationExistsFn elementExists_;
  bool fullScan_ = false;
  std::int32_t nodeCount_ = 0;  // node numbers run 1..nodeCount_
  bool denseNodes_ = false;     // the node table holds exactly the numbers 1..its size
  std::vector<std::int32_t> changed_;  // candidates whose priority the last merge changed
  std::vector<std::int32_t> removed_;  // candidates the last merge killed
  std::size_t edgeCapacity_ = 0;
  double leastSquares_ = 0.0;  // squared sides summing to no more make a triangle degenerate
};
