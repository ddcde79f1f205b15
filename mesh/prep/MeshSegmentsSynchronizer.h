#pragma once
// MeshSegmentsSynchronizer: the exact boundary geometry (straight and
// circular segment pieces) of the contours being meshed, kept so that the
// boundary nodes follow the true arcs and user lines meet stored arcs and each
// other at shared nodes.
//
// For the outer contour (table index 0) and every hole (index k for hole k,
// counted from 1) the synchroniser stores a copy of the contour's input nodes
// and clones of its segment chain when the preparation starts. Later:
//   - SynchronizeContour rebuilds a boundary node loop so that its run along
//     every stored arc is made of nodes spread along the true arc pieces, the
//     arcs split at the extra nodes (user points, crossings) lying on them;
//   - FindPointContour tells on which stored contour's arc a point lies;
//   - the user-line operations split user lines (UserEleDataN2 records) at
//     crossings with each other and with stored segments, clip user arcs to
//     the region and tell whether a user arc is a stored arc.
//
// Segment chains: entry k describes the piece from entry k's point to entry
// k + 1's point, straight for a line segment, circular through the entry's
// intermediate point for an arc segment; the last entry only closes the chain
// (for a closed contour its point is the first entry's). Stored nodes and
// segments are in contour coordinates; node positions from the bridge are
// plane coordinates (MeshPrepContext::ContourToPlane maps between them); user
// line records are in plane coordinates. tol is the global geometric
// tolerance at the call; "coincide" means within tol.
//
// The synchroniser owns every stored segment (and the scratch segments of
// its splits); it does not own the preparation. Nothing is reported: a
// contour whose stored data do not match the boundary loop is not rebuilt
// (its extra nodes are only inserted), a split that would bend an arc is
// refused. One meshing at a time.

#include <cstdint>
#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Point3D.h"
#include "geometry/UserEleData.h"
#include "modeller/kernel/ModContourNode.h"
#include "modeller/kernel/ModDataset.h"
#include "modeller/kernel/ModSegment.h"

class DefEdge;
class MeshPrepContext;

class MeshSegmentsSynchronizer {
 public:
  // Empty tables, serving prep (not owned; it must outlive the synchroniser).
  explicit MeshSegmentsSynchronizer(MeshPrepContext* prep) : meshPrep(prep) {}
  // Deletes every stored segment.
  virtual ~MeshSegmentsSynchronizer() = default;
  MeshSegmentsSynchronizer(const MeshSegmentsSynchronizer&) = delete;
  MeshSegmentsSynchronizer& operator=(const MeshSegmentsSynchronizer&) = delete;

  // ---- Storing ---------------------------------------------------------------------

  // Makes both tables k + 1 long (later entries are dropped with their
  // segments) and replaces entry k by a copy of the nodes and clones of the
  // segments. A negative k stores nothing.
  void StoreContour(std::int32_t k, const std::vector<ModContourNode>& nodes, const ModSegmentList& segments);
  // StoreContour at 0.
  void StoreOuterContour(const std::vector<ModContourNode>& nodes, const ModSegmentList& segments);
  // StoreContour at hole + 1 (hole counted from 0).
  void StoreHoleContour(std::int32_t hole, const std::vector<ModContourNode>& nodes, const ModSegmentList& segments);
  // The stored segments of a hole (counted from 0); null when not stored.
  ModSegmentList* GetHoleSegments(std::int32_t hole);

  // ---- Queries -----------------------------------------------------------------------

  // The table index of the first stored contour one of whose arc pieces
  // holds p (contour coordinates; PointOnArc3D: within 100 tol of the arc's
  // plane and of the arc); -1 when none. Straight pieces are not tested.
  std::int32_t FindPointContour(const Point3D& p) const;
  // True when the user item is an arc (curve form 1 with at least two
  // points) whose first, last and curve points lie on the circle and in the
  // plane of a stored arc piece (ArcsShareCircle).
  bool IsUserArcOnStoredArc(const DefEdge& item) const;

  // ---- Boundary loops --------------------------------------------------------------

  // Rebuilds the boundary node loop of table index k so that its run along
  // each stored arc piece consists of nodes on the true arc, through the
  // extra nodes lying on the arc; straight pieces keep their nodes and
  // division markers, the extra nodes lying inside them are inserted. The
  // loop may run either way round; it is handed back in its own direction.
  // info, when given, is the loop's node-info list, kept as long as the loop.
  //   - skipSync set in the options, or no node-loop helpers offered by the
  //     pipeline (MeshPrepContext::NodeListHelpers): answers 1, loop
  //     untouched;
  //   - k not stored, no flagged segments in it, or the loop not matching
  //     the stored input nodes (start, order, positions within tol): the
  //     extra nodes are only inserted (PrepNodeListHelpers::
  //     InsertSynchronizedNodes), whose answer is returned;
  //   - otherwise 1. The nodes that lay inside an arc piece are released
  //     from the contour's vertex list (MeshPrepContext::ContourVertexNodes).
  std::int32_t SynchronizeContour(std::int32_t k, std::vector<std::int32_t>& loop,
                                  const std::vector<std::int32_t>& extra, std::vector<DefNodeDataset>* info);

  // ---- User lines (records in plane coordinates) ----------------------------------

  // Splits record k of the list at the points (plane x, y): a node is made
  // at each (AddNode kind 1) and the record's geometry is split there. Only
  // arc records are converted back: when a split happened, record k becomes
  // the first piece and the others are appended, all keeping record k's
  // source fields. Nothing happens for no points, a straight record, or no
  // split.
  void SplitUserLineAtPoints(std::int32_t k, std::vector<UserEleDataN2>& records,
                             const std::vector<Point2D>& points);
  // Splits A[a] and B[b] (straight or arcs; A and B may be one list) at their
  // crossings and touching points, each becoming a node made twice and
  // merged; each split record is replaced by its first piece with the
  // others appended to its list, keeping its source fields.
  void SplitUserLinesAtCrossing(std::int32_t a, std::int32_t b, std::vector<UserEleDataN2>& A,
                                std::vector<UserEleDataN2>& B);
  // Clips the user arc start-through-end (plane coordinates) to the region:
  // the arc is split at its crossings with every stored piece; the pieces
  // whose intermediate point lies inside the outer loop and inside no hole
  // loop (boundaries count as outside) are appended to records as arcs, and
  // their ends become user points (AddUserPoint). False, nothing appended,
  // when nothing crosses the arc.
  bool ClipUserArcToRegion(const Point3D& start, const Point3D& end, const Point3D& through,
                           std::vector<UserEleDataN2>& records);

  // ---- Segment rebuild ------------------------------------------------------------

  // RebuildContourSegments (SegmentRebuild.h) of the stored outer contour, or
  // of a stored hole (counted from 0); false when it is not stored.
  bool RebuildOuterSegments(const std::vector<ModContourNode>& newNodes, std::vector<ModContourNode>& outNodes,
                            ModSegmentList& outSegments) const;
  bool RebuildHoleSegments(std::int32_t hole, const std::vector<ModContourNode>& newNodes,
                           std::vector<ModContourNode>& outNodes, ModSegmentList& outSegments) const;

  // ---- Splitting a chain at nodes (also used by the rebuild) ---------------------

  // Inserts a structure node into the first piece of the chain it falls on.
  // The node's position is taken in plane coordinates and mapped to contour
  // coordinates unless asIs (then it is used as it is).
  //   - straight piece: when its position along the piece lies more than tol
  //     inside both ends (its distance from the piece is not tested), a line
  //     segment at it is inserted;
  //   - arc piece: its radial projection q must lie farther than tol from
  //     both ends, on the arc (PointOnArc3D), and, unless loose, within
  //     100 tol of the node. The piece becomes two arc pieces meeting at the
  //     node, each with the middle of its part as intermediate point (with
  //     loose set the middles move out by half the node's distance from the
  //     circle; unless asIs they are pressed into the meshing plane and the
  //     arc's plane). Near an end (within 1% of the arc length) the split is
  //     refused when the pieces' radii or the sum of their sweeps differ from
  //     the arc's by more than 1%.
  // Only the first piece that qualifies is split; an unreadable node splits
  // nothing.
  void SplitSegmentsAtNode(ModSegmentList& segments, std::int32_t node, bool loose, bool asIs) const;
  // SplitSegmentsAtNode (loose clear) for each node in order; answers their
  // number.
  std::int32_t SplitSegmentsAtNodes(ModSegmentList& segments, const std::vector<std::int32_t>& nodes,
                                    bool asIs) const;
  // Splits the chain at its contacts with the line P-Q, or with the arc
  // P-T-Q when isArc (x, y only; an arc that is not valid splits nothing):
  // each contact becomes a node (AddNode kind 1 at (x, y, 0)); all contacts
  // are found before the chain is split (asIs).
  void SplitSegmentsAtCrossings(const Point3D& P, const Point3D& Q, const Point3D& T, bool isArc,
                                ModSegmentList& segments) const;
  void SplitSegmentsAtLineCrossings(const Point3D& P, const Point3D& Q, ModSegmentList& segments) const {
    SplitSegmentsAtCrossings(P, Q, Point3D(), false, segments);
  }
  void SplitSegmentsAtArcCrossings(const Point3D& P, const Point3D& Q, const Point3D& T,
                                   ModSegmentList& segments) const {
    SplitSegmentsAtCrossings(P, Q, T, true, segments);
  }

  // Per contour (table index): the stored input nodes and segments.
  std::vector<std::vector<ModContourNode>> storedNodes;
  std::vector<ModSegmentList> storedSegments;
  // The preparation served; not owned.
  MeshPrepContext* meshPrep;

 private:
  // One user-line record as a two-entry chain, and pieces back to records.
  static void UserLineRecordToSegments(ModSegmentList& segments, const UserEleDataN2& record);
  // The piece from entry to next into record: its ends (x, y), and for an arc
  // entry the arc flag and the intermediate point; other fields untouched.
  static void SegmentToUserLineRecord(const ModSegment* entry, const ModSegment* next, UserEleDataN2& record);
  bool SegmentsToUserLineRecords(const ModSegmentList& segments, std::vector<UserEleDataN2>& records, bool addEnds,
                                 bool arcsOnly) const;
  // Replaces records[k] by the first record of pieces and appends the others,
  // all with the base fields of the old records[k].
  static void ReplaceRecord(std::vector<UserEleDataN2>& records, std::size_t k,
                            const std::vector<UserEleDataN2>& pieces);

  // SynchronizeContour's steps.
  bool MapSegmentsToNodes(const std::vector<ModContourNode>& nodes, const ModSegmentList& segments,
                          std::vector<std::int32_t>& nodeSegment, std::vector<std::int32_t>& segmentNode) const;
  bool ContourStartDiffers(const std::vector<ModContourNode>& nodes, const std::vector<std::int32_t>& loop) const;
  bool MatchStoredNodes(const std::vector<ModContourNode>& nodes, const std::vector<std::int32_t>& loop,
                        std::vector<std::int32_t>& nodePosition, std::vector<std::int32_t>& positionNode) const;
  void ReleaseArcInteriorNodes(std::int32_t k, const ModSegmentList& segments, const std::vector<std::int32_t>& loop,
                               const std::vector<std::int32_t>& segmentNode,
                               const std::vector<std::int32_t>& nodePosition) const;
  std::vector<std::vector<std::int32_t>> CollectArcNodes(const ModSegmentList& segments,
                                                         const std::vector<std::int32_t>& extra) const;
  std::vector<bool> MarkExtraNodePositions(const std::vector<std::int32_t>& full,
                                           const std::vector<std::int32_t>& extra) const;
  // Makes info as long as n: copies of its first record appended, or records
  // removed from the end. An empty list stays empty.
  static void ResizeNodeInfoList(std::vector<DefNodeDataset>& info, std::size_t n);
  void RebuildNodeList(const ModSegmentList& segments, const std::vector<std::int32_t>& full,
                       std::vector<std::int32_t>& loop, const std::vector<bool>& marks,
                       const std::vector<std::int32_t>& segmentNode, const std::vector<std::int32_t>& nodePosition,
                       const std::vector<std::vector<std::int32_t>>& arcNodes, std::vector<DefNodeDataset>* info) const;
  // Nodes along the arc S-E through T (contour coordinates), every division
  // point but the last, appended to out.
  void AddArcPieceNodes(const Point3D& S, const Point3D& E, const Point3D& T, std::vector<std::int32_t>& out) const;
};

// The position after node position a of a node loop, stepping over a
// division marker pair; 0 when there is none.
std::int32_t NextNodePosition(const std::vector<std::int32_t>& loop, std::int32_t a);
