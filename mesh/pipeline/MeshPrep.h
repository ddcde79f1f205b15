// The preparation step's front object (MeshPrep) and its implementation
// object (d4MeshPrep): everything a meshing run carries from one step to the
// next.
//
// MeshPrep holds the inputs of the run: the contour to be meshed, the
// caller's options and size record, the current structure provider and the
// contour's ModContourInfo. d4MeshPrep holds what the preparation produces
// and the later steps read and write: the run's own copy of the options, the
// boundary node lists, the user items, corner nodes, flags and the failure
// state. It is the preparation context of the preparation extras
// (MeshPrepContext, mesh/prep/MeshPrepContext.h): their node services go
// through the callback bridge, their contour services through the meshed
// contour.
//
// Node lists are int32 lists of 1-based node numbers of the callback
// structure; a node may be followed by a division marker (-2, n) and a 0 ends
// a loop. One run at a time (the run lock).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/UserEleData.h"
#include "mesh/pipeline/BoundaryLists.h"
#include "mesh/engines/MeshOptions.h"
#include "mesh/prep/MeshPrepContext.h"
#include "modeller/kernel/ModDataset.h"

class ExtStructureInterface;
class Mod;
class MeshPrep;
class ModContour;
class ModLCS;

class d4MeshPrep : public MeshPrepContext, public PrepNodeListHelpers {
 public:
  // Default options and size record; the box of the owner's contour.
  explicit d4MeshPrep(MeshPrep* owner);
  ~d4MeshPrep() override = default;

  // ---- MeshPrepContext ------------------------------------------------------
  const QUARNOPT& Options() const override { return options; }
  const ModContourInfo& ContourInfo() const override;
  bool GetNode(std::int32_t node, Point3D& out) override;
  std::int32_t AddNode(const Point3D& p, std::int16_t kind = 1) override;
  std::int32_t FindNode(const Point3D& p) override;
  // Global coordinates of the meshed contour to its local (plane) ones, and back.
  Point3D ContourToPlane(const Point3D& p) override;
  Point3D PlaneToContour(const Point3D& p) override;
  bool IsPointOnContour(const Point3D& p) override;
  ModContour* Contour() override;
  // The provider current at the owner's construction.
  ExtStructureInterface* Structure() override;
  // This object: InsertSynchronizedNodes, ReverseNodeList (the free
  // function of BoundaryNodeLists.h) and DivideUserLine below.
  PrepNodeListHelpers* NodeListHelpers() override { return this; }
  void ReverseNodeList(std::vector<std::int32_t>& loop) override;

  // Replaces each random mark of the run's options by a draw (QUARNOPT) from
  // a generator of the run seeded with kOptionDrawSeed, then copies the
  // options back to the owner's.
  void RandomizeOptions();
  static constexpr std::uint32_t kOptionDrawSeed = 20240601u;
  // AppendPointsOfContour and FillContourPoints (ContourMeasures.h).
  void AppendPointsOfContour(std::vector<Point3D>& out, ModContour* c, Mod* frame);
  std::int32_t FillContourPoints(std::vector<Point3D>& out, ModContour* c, Mod* frame);
  // Calls the current provider's PrepareUserPoint for every input node of c.
  void PrepareContourPoints(ModContour* c);
  // boxMin, boxMax: the box of the owner's contour's input nodes ((0, 0, 0)
  // without input nodes).
  void ComputeBoundingBox();
  // Whether contour c (null: the meshed contour) is planar in the meshed
  // contour's frame, tested with coarseTolerance when that is larger than
  // the global tolerance (restored afterwards).
  bool IsPlanarWithCoarseTolerance(ModContour* c);
  // insistOnCoons (no caller in the module).
  std::int32_t InsistOnCoons() const { return insistOnCoons; }

  // ---- Boundary node lists (MeshPrepNodeLists.cpp; list forms in
  // BoundaryNodeLists.h). Nodes are made with StaticAddNode (kind 1) and read
  // through the bridge, so these run while a static interface serves the
  // meshed contour. ----------------------------------------------------------

  // outerNodeLoop: one node per point of outerPoints, in order, then 0 (no
  // division markers); boundaryNodes becomes its copy without the 0.
  void BuildOuterNodeList();
  // Appends to out one node per point, each followed by (-2, k) when the
  // contour's input node i has division count k > 0 (k' = 2k + 1 with the
  // quadratic option, which always writes a marker), the first node again
  // when the last segment carries a marker, and a final 0. With a contour
  // outside quick mode its divisions are assigned first (unless a coinciding
  // outer contour of the provider lends them, MarkSharedContour); data (when
  // given) receives one record per item. A non-zero orientation reverses out
  // unless NodeContourOrientation of its plain loop equals it.
  void BuildNodeListFromPoints(std::vector<std::int32_t>& out, const std::vector<Point3D>& points,
                               std::int16_t orientation, ModContour* contour, std::vector<DefNodeDataset>* data);
  // Inserts every node of nodes that lies strictly inside a segment of list
  // into that segment, sharing the segment's division count between the two
  // parts by the node's distance from the ends (a part shorter than 1.5
  // target sizes gets none; a segment of division mode 2 keeps none). A node
  // on no segment is left out, and so is a node of the list itself near a
  // segment that the list reaches from the segment's end through nodes as
  // near (a sharp corner of the list's loop, ApproachesEdgeEnd). Each node
  // inserted farther from its segment than the rounding is logged
  // (LogNodeTakenOntoSide). data, when given, is kept parallel.
  // Nothing is done with the options' skipSync set. Answers 1.
  std::int32_t InsertSynchronizedNodes(std::vector<std::int32_t>& list, const std::vector<std::int32_t>& nodes,
                                       std::vector<DefNodeDataset>* data) override;
  // The nodes of nodes that InsertSynchronizedNodes may insert into list
  // without folding it: a node that list passes already is left out when the
  // segment it would be inserted into lies farther from it than the
  // geometric tolerance. Such a node lies apart from that segment, as the
  // outline drew it; inserted, the list would pass it twice and fold two
  // parts of the outline together. Within the tolerance it is a contact at
  // which the list touches itself, and stays. Other nodes stay, in order.
  std::vector<std::int32_t> NodesToSynchronize(const std::vector<std::int32_t>& list,
                                               const std::vector<std::int32_t>& nodes);
  // Divides user line `line` of lines (null: userLines) by count nodes at
  // i/(count + 1), i = 1..count, added (unique) to innerNodes when toInner,
  // else to freeUserNodes; the line keeps its first node and ends at the
  // first division node, and one copy of its record per further piece is
  // appended. 0 when an end node cannot be read (nothing changes); 1
  // otherwise, also when the provider supplies intermediate points for a line
  // of userLines (then nothing changes either).
  std::int32_t DivideUserLine(std::int32_t line, std::int32_t count, std::int32_t toInner,
                              std::vector<UserEleData>* lines) override;
  // The node p + (q - p) i/(n + 1), appended to out unless none was made.
  void AddDivisionNode(std::vector<std::int32_t>& out, const Point3D& p, const Point3D& q, std::int32_t n,
                       std::int32_t i);
  // Takes out of innerNodes every node lying inside or on a hole list, then
  // appends 0.
  void RemoveInnerNodesInHoles();
  // Appends every node item of the set's lists that is a boundary node
  // (boundaryNodes), repeats kept, then 0. Answers 1.
  std::int32_t CollectBoundaryNodes(std::vector<std::int32_t>& out, const WorkingListSet& set);
  // NodeListLength2D through StaticGetNode with global 3D coordinates.
  double NodeListLength3D(const std::vector<std::int32_t>& list);

  // ---- Region preparation (RegionPreparation.cpp) ------------------------------

  // Inserts into c's input nodes, with mark 2, every node of the provider's
  // other unmeshed contour pieces that lies strictly inside one of c's edges
  // (each piece node prepared by the provider once; an edge that takes a node
  // is tested again, so the nodes on it go in along it). A node at one of c's
  // own nodes goes in only where it lies within the geometric tolerance of
  // the edge (c touches itself there); farther, inside the edge's band, c
  // keeps it apart as drawn. Each node taken onto an edge farther from it
  // than the rounding is logged (LogPointTakenOntoSide). Time about linear in
  // c's edges and the pieces' nodes: an edge tests only the nodes near its
  // box. Answers the provider's contour count.
  std::int32_t InsertContactNodes(ModContour* c);
  // Classifies the provider's contours against the meshed contour into holes,
  // blocked contours and unrelated contours; builds holeNodeLists (with
  // holeNodeData and holeUserNodes), blockedNodeLists, holePoints and
  // regionPoints; claims or releases the contour marks.
  void PrepareRegion();
  // Gives every input node of c a division count and mode: taken over from a
  // meshed piece of the provider that shares the segment (mode 2), else
  // computed from the options (mode 1). Answers 1.
  std::int32_t AssignSegmentDivisions(ModContour* c);
  // When an outer contour of the provider coincides with c, every input node
  // of c gets division mode 2 (contour code not 0) or 1 and the answer is 1;
  // else 0.
  std::int32_t MarkSharedContour(ModContour* c);
  // Collects, for every user line of userLines whose nodes read, the
  // provider's intermediate points of the line into userLinePoints.
  void CollectUserLinePoints();
  // When two hole lists' boxes overlap (within a millionth of their
  // outlines' lengths), replaces every hole list by the outlines of the
  // union of the holes (the line-and-arc boolean solver; holes inside the
  // union are not used), each running the hole way round, and answers true;
  // holeNodeData is emptied and holeUserNodes holds an empty list per new
  // hole. Without an overlap nothing changes and the answer is false.
  bool UniteOverlappingHoles();

  // ---- Coons corners (CoonsCorners.cpp) ------------------------------------------

  // FindCoonsCorners on the meshed contour with n = 3 (evenWeight 0), 4
  // (evenWeight 0) and 4 (evenWeight 1): the corners are written (in loop
  // order) only when exactly n came back, else all outputs are 0. Answer:
  // the quality (0 none, 1 best).
  double FindTriangleCorners(const std::vector<std::int32_t>& loop, std::int32_t* c1, std::int32_t* c2,
                             std::int32_t* c3, bool projected, std::int32_t* usedPredefined);
  double FindQuadCorners(const std::vector<std::int32_t>& loop, std::int32_t* c1, std::int32_t* c2,
                         std::int32_t* c3, std::int32_t* c4, bool projected, std::int32_t* usedPredefined);
  double FindRectangleCorners(const std::vector<std::int32_t>& loop, std::int32_t* c1, std::int32_t* c2,
                              std::int32_t* c3, std::int32_t* c4, bool projected, std::int32_t* usedPredefined);

  // ---- Method choice (MethodChoice.cpp) ----------------------------------------------

  // Settles options.method (and coonsVariant) from the hard rules and the
  // candidates' scores, then copies the options into the owner's.
  void ChooseMethodAutomatically();
  // The quick-mode settings of the options, then ChooseMethodAutomatically.
  void ChooseMethodForQuickMode();

  // ---- Coons side balancing (CoonsBalancing.cpp) --------------------------------------

  // Equalises the interior node counts of the sides that face each other in
  // the options' Coons variant (sides s1..s4; the three-sided variants
  // ignore s4); segments whose divisions are taken from a shared segment are
  // changed only when forcing is allowed. full and segments are the whole
  // boundary list and its node data records. Answers 1.
  std::int32_t BalanceCoonsSides(const std::vector<std::int32_t>& full, const std::vector<DefNodeDataset>& segments,
                                 std::vector<std::int32_t>& s1, std::vector<std::int32_t>& s2,
                                 std::vector<std::int32_t>& s3, std::vector<std::int32_t>& s4, std::int32_t flag,
                                 std::int32_t index);
  // Matches the interior node counts of sides a and b (target: wanted
  // divisions per side, -1 none), logging and forcing as allowed. Answers 1.
  std::int32_t CheckCoonsOnBlockedEdges(const std::vector<std::int32_t>& full,
                                        const std::vector<DefNodeDataset>& segments, std::vector<std::int32_t>& a,
                                        std::vector<std::int32_t>& b, std::int32_t target);
  // Rewrites side so that it carries count interior nodes where its free
  // segments allow, adding to the longest pieces and taking from the
  // shortest. Answers 1.
  std::int32_t RedistributeSideDivisions(const std::vector<std::int32_t>& full,
                                         const std::vector<DefNodeDataset>& segments,
                                         std::vector<std::int32_t>& side, std::int32_t count, bool force);
  // Moves the mesh nodes on every forced side back onto the division points
  // the side had before forcing.
  void SnapNodesOnForcedSides();

  // ---- Fields (their roles are those of the steps that use them) -------------
  // The node lists of the region (outerNodeLoop, innerNodes, outerUserNodes,
  // holeNodeLists, holeUserNodes, blockedNodeLists), the user points and
  // lines (userPoints, userSegments3D, emiUserSegments, the line lists),
  // planar, quickMode, contourUserPointsFlag, insistOnCoons and the
  // synchronizer are MeshPrepContext's.
  std::int32_t failureState = 0;      // failure counter of the run's attempts
  std::int32_t rollbackRequested = 0; // set when the Delaunay road ends with code 1024
  std::int32_t delaunayRetryFlag = 0; // switch between the two Delaunay roads
  std::uint8_t conservativeDelaunay = 0;
  std::vector<std::int32_t> boundaryNodes;  // outer loop, then each region's list with its 0
  std::vector<Point3D> outerPoints;         // input nodes of the contour in its own frame
  MeshPrep* owner;                          // not owned
  QUARNOPT options;                         // the run's options
  MeshSizeRecord sizeRecord;                // the run's size record
  std::vector<std::vector<Point3D>> holePoints;          // per hole list, its nodes' points
  std::vector<std::vector<Point3D>> regionPoints;        // every hole list, then every blocked list
  std::vector<std::vector<DefNodeDataset>> holeNodeData; // per hole list, one record per item
  std::vector<std::int32_t> freeUserNodes;   // become one-node elements after meshing
  std::int32_t userSizes = 1;                // UserSizeFlag
  std::vector<Point3D> returnPoints;         // added back to the provider after a mesh
  Point3D boxMin;
  Point3D boxMax;
  std::int32_t forceCoonsOnBlockedEdges = 1;  // ForceCoonsFlag
  std::int32_t userElementsFlag = 1;          // UserElementsFlag
  std::vector<std::vector<std::int32_t>> forcedSideLists;
  std::array<std::int32_t, 4> cornerNodes{0, 0, 0, 0};
  double coarseTolerance = -1.0;
  std::int32_t CoonsPreferenceSwitch = 0;
  std::int32_t prepared = 0;
  ModLCS* lcsOverride = nullptr;  // not owned
  std::uint8_t hasFlaggedSegments = 0;
};

class MeshPrep {
 public:
  // Under the modeller lock (reason 501): stores the inputs, records the
  // contour id as meshed, fixes the run's geometric tolerance (the largest
  // of the current tolerance / 100, the provider's tolerance and the
  // contour's perimeter x 1e-6, x 1e-8 when the options ask for the Delaunay
  // road and the contour is not cylindrical; SetGeomTolerance rounds it to a
  // power of ten) and rebuilds the contour's merge caches with it, copies
  // the options and size record into the implementation object (null
  // pointers then name those copies), resolves the random option marks and
  // lets the provider prepare the contour's input nodes. Any pointer may be
  // null but the contour.
  MeshPrep(ModContour* contour, QUARNOPT* options, MeshSizeRecord* sizeRecord, const ModContourInfo* info,
           ModLCS* lcsOverride);
  virtual ~MeshPrep() = default;
  MeshPrep(const MeshPrep&) = delete;
  MeshPrep& operator=(const MeshPrep&) = delete;

  // v >= 0 sets the flag to (v != 0); answers the flag.
  std::int32_t QuickModeFlag(std::int16_t v);
  std::int32_t UserSizeFlag(std::int16_t v);
  std::int32_t ForceCoonsFlag(std::int16_t v);
  std::int32_t UserElementsFlag(std::int16_t v);
  std::int32_t GetFailureState() const { return impl->failureState; }
  // v = 1 becomes 500 for the Coons method and 1000 for Delaunay. Stores v;
  // a non-zero v clears insistOnCoons.
  void SetFailureState(std::int32_t v);
  std::int32_t GetDelaunayRetryFlag() const { return impl->delaunayRetryFlag; }
  std::int32_t SetDelaunayRetryFlag(std::int32_t v) { return impl->delaunayRetryFlag = v; }
  std::uint8_t ConservativeDelaunay() const { return impl->conservativeDelaunay; }
  void SetConservativeDelaunay(std::uint8_t v) { impl->conservativeDelaunay = v; }
  // Records the contour id of contourInfo in the meshed-contour registry.
  void RegisterMeshedContour();

  // Prepares the contour under the modeller lock (reason 502): contact
  // nodes, the outer node loop, the region (holes, blocked contours and their
  // node lists), segment divisions, user points and lines, and the method
  // choice, which is written into the options. flag 0 is the road of the
  // mesher facade; a non-zero flag only settles the method (and the Coons
  // corners). Answers 0 on every road; an empty contour gives empty lists.
  std::int32_t Prepare(std::int32_t flag);
  // The numbers of hole and region point lists, preparing the boundary alone
  // (quick mode for that call) when Prepare has not run yet.
  std::int32_t GetHoleCount();
  std::int32_t GetRegionCount();
  // Append the points of hole list a, or region list a, to out; an index
  // outside the lists appends nothing.
  void GetHolePoints(std::int32_t a, std::vector<Point3D>* out);
  void GetRegionPoints(std::int32_t a, std::vector<Point3D>* out);

  ModContour* contour;                // not owned
  QUARNOPT* options;                  // the caller's, or impl's copy; not owned
  MeshSizeRecord* sizeRecord;         // likewise
  ExtStructureInterface* structure;   // the current provider at construction; not owned
  ModContourInfo contourInfo;         // (-1, -1, -1) unless given
  std::unique_ptr<d4MeshPrep> impl;   // owned
};
