/*
 * Keeps, for each contour, a copy of its input nodes and its segment chain (outer contour at table
 * index 0, hole h at h + 1), and uses these stored shapes to split chains and user-line records at
 * nodes and crossings. For boundary loops, SynchronizeContour runs a fixed sequence of steps. It
 * maps stored pieces to stored nodes, matches those nodes to loop positions, releases nodes inside
 * arcs, and finds the extra nodes lying on each arc. It then builds the loop with the extras
 * inserted and rebuilds each arc run from nodes spread along the split arc. Every operation reads
 * storedNodes and storedSegments and calls back into meshPrep, so contours must be stored before
 * they are synchronised, rebuilt or queried.
 */
#include "mesh/prep/MeshSegmentsSynchronizer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/Arc2D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/PointPredicates.h"
#include "geometry/PolygonPredicates.h"
#include "geometry/Solver2d.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/prep/ArcRoutines.h"
#include "mesh/prep/MeshPrepContext.h"
#include "mesh/prep/SegmentRebuild.h"
#include "mesh/prep/UserCurveDivision.h"
#include "mesh/prep/UserPoints.h"
#include "modeller/kernel/CircleThroughThreePoints.h"
#include "modeller/kernel/DefEdge.h"

namespace {

// Null whenever s is not an arc entry, so callers treat null as "straight piece".
const ModSegmentArc* AsArc(const ModSegment* s) { return dynamic_cast<const ModSegmentArc*>(s); }

// Lifts a 2D user-line point to z = 0, the form user records are split in.
Point3D Flat(const Node2& p) { return {p.x, p.y, 0.0}; }

// Index conversion only; every caller rejects negative values first.
std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

// The arc S-E through T in the frame of its three points.
struct ArcInFrame {
  // Built from S, E and T, so the arc's own plane becomes the local xy plane.
  LocalFrame3D frame;
  Arc2D arc;
  ArcInFrame(const Point3D& S, const Point3D& E, const Point3D& T) : frame(S, E, T) {
    // When the three points give no valid frame, the arc keeps its default value; CollectArcNodes
    // skips the arc by testing arc.valid.
    if (frame.IsValid()) arc = Arc2D(frame.ToLocal(S).XY(), frame.ToLocal(E).XY(), frame.ToLocal(T).XY());
  }
};

}  // namespace

// A negative entry starts a two-slot marker, so a + 1 landing on one jumps two further. Example:
// loop {5, 7, -2, 4, 9} with a = 1 gives n = 2, loop[2] < 0, so n = 4. With a = 4, n = 5 is past
// the end and 0 is returned.
std::int32_t NextNodePosition(const std::vector<std::int32_t>& loop, std::int32_t a) {
  std::int32_t n = a + 1;
  if (n >= 0 && At(n) < loop.size() && loop[At(n)] < 0) n += 2;
  // 0 doubles as "no further position", so callers walking the loop stop when they reach position
  // 0 again.
  return n >= 0 && At(n) < loop.size() ? n : 0;
}

// ---- Storing ---------------------------------------------------------------------------

void MeshSegmentsSynchronizer::StoreContour(std::int32_t k, const std::vector<ModContourNode>& nodes,
                                            const ModSegmentList& segments) {
  if (k < 0) return;
  // The resize also shrinks the tables. Storing index k drops every entry after it, so the outer
  // contour must be stored before its holes, and the holes in increasing order.
  storedNodes.resize(At(k) + 1);
  storedSegments.resize(At(k) + 1);
  storedNodes[At(k)] = nodes;
  // Replaced, not appended to: a contour stored again keeps one chain.
  storedSegments[At(k)].DeleteAll();
  // The stored chain holds its own clones, so the caller's list may change or die afterwards.
  segments.CopyTo(storedSegments[At(k)]);
}

void MeshSegmentsSynchronizer::StoreOuterContour(const std::vector<ModContourNode>& nodes,
                                                 const ModSegmentList& segments) {
  StoreContour(0, nodes, segments);
}

void MeshSegmentsSynchronizer::StoreHoleContour(std::int32_t hole, const std::vector<ModContourNode>& nodes,
                                                const ModSegmentList& segments) {
  if (hole >= 0) StoreContour(hole + 1, nodes, segments);
}

ModSegmentList* MeshSegmentsSynchronizer::GetHoleSegments(std::int32_t hole) {
  // Hole h sits at table index h + 1. Hole 0 therefore needs at least two stored chains.
  if (hole < 0 || At(hole) + 1 >= storedSegments.size()) return nullptr;
  return &storedSegments[At(hole) + 1];
}

// ---- Queries ------------------------------------------------------------------------------

std::int32_t MeshSegmentsSynchronizer::FindPointContour(const Point3D& p) const {
  for (std::size_t i = 0; i < storedSegments.size(); ++i) {
    const ModSegmentList& list = storedSegments[i];
    // Written as j + 1 < size so that an empty list does not underflow the unsigned bound.
    for (std::size_t j = 0; j + 1 < list.size(); ++j) {
      const ModSegmentArc* arc = AsArc(list[j]);
      // Tables are scanned in index order, so a point on an arc shared by two contours reports the
      // lower index.
      if (arc != nullptr && PointOnArc3D(arc->point, list[j + 1]->point, arc->through, Point3D(), p))
        return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

bool MeshSegmentsSynchronizer::IsUserArcOnStoredArc(const DefEdge& item) const {
  // The front and back points are taken as the arc's ends and curvePoint as its intermediate
  // point.
  if (item.curveKind != DefCurveKind::Arc || item.points.size() < 2) return false;
  const Point3D& a1 = item.points.front();
  const Point3D& a2 = item.points.back();
  const Point3D& a3 = item.curvePoint;
  for (const ModSegmentList& list : storedSegments)
    for (std::size_t j = 0; j + 1 < list.size(); ++j) {
      const ModSegmentArc* arc = AsArc(list[j]);
      if (arc != nullptr && ArcsShareCircle(a1, a2, a3, arc->point, list[j + 1]->point, arc->through)) return true;
    }
  return false;
}

// ---- Splitting a chain -------------------------------------------------------------------

void MeshSegmentsSynchronizer::SplitSegmentsAtNode(ModSegmentList& segments, std::int32_t node, bool loose,
                                                   bool asIs) const {
  Point3D p;
  // An unreadable node leaves the chain unchanged.
  if (!meshPrep->GetNode(node, p)) return;
  if (!asIs) p = meshPrep->PlaneToContour(p);
  const double tol = GetGeomTolerance();

  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    const Point3D S = segments[i]->point, E = segments[i + 1]->point;
    auto* arc = dynamic_cast<ModSegmentArc*>(segments[i]);
    if (arc == nullptr) {
      // Only the position along the piece counts, not the distance from it.
      const LocalFrame3D along(S, E - S);
      const double t = along.ToLocal(p).z, length = along.ToLocal(E).z;
      if (tol < t && t < length - tol) {
        segments.segments.insert(segments.segments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                 std::make_unique<ModSegmentLine>(p));
        // Only the first qualifying piece is split, so a node near a shared end is never inserted
        // twice.
        return;
      }
      continue;
    }

    const Point3D T = arc->through;
    const Point3D C = CircleCentreThroughThreePoints(S, E, T);
    // q is the node pushed radially onto the circle through S, E and T around centre C.
    const Point3D q = ProjectNodeOntoArc(ModContourNode(), S, E, T, C, p);
    // A projection that coincides with an end would produce a zero-length piece.
    if (!(q.Distance(S) > tol && q.Distance(E) > tol)) continue;
    // Strict mode rejects nodes more than 100 tol off the circle. Loose mode accepts any distance
    // and later compensates for it.
    if (!loose && !(q.Distance(p) < 100.0 * tol)) continue;
    if (!PointOnArc3D(S, E, T, C, q)) continue;

    LocalFrame3D arcFrame;
    const bool arcFrameValid = MakeArcFrame(S, E, T, arcFrame) != 0;
    const double dS = S.Distance(p), dE = E.Distance(p);
    // The middles are worked out from x (the projection when loose), but the inserted piece always
    // starts at the node p itself.
    const Point3D x = loose ? q : p;
    const double r = (S - C).Length();
    // The middle of the longer part: the circle's point on the far side of
    // the chord from the part's other end.
    const auto farMiddle = [&](const Point3D& toward, const Point3D& other) {
      const LocalFrame3D g(x, toward, other);
      Point3D c = g.ToLocal(C);
      c.y -= r;
      return g.ToGlobal(c);
    };
    Point3D m1, m2;
    // The node nearer S gives dE > dS. The short part S–x then takes its middle from ArcMidpoint,
    // which is passed the far end E, and the long part x–E takes farMiddle. The else branch
    // mirrors this for a node nearer E.
    if (dE > dS) {
      m1 = ArcMidpoint(S, x, C, &E);
      m2 = farMiddle(E, S);
    } else {
      m2 = ArcMidpoint(x, E, C, &S);
      m1 = farMiddle(S, E);
    }
    const double d = q.Distance(p);
    // A node off the circle by d bends the two new arcs outward. Each middle is moved radially by
    // d/2. Example: a middle at distance 10 from C with d = 0.2 is scaled by (0.1 + 10) / 10 =
    // 1.01, ending 10.1 from C.
    if (loose && d > tol) {
      for (Point3D* m : {&m1, &m2}) {
        const double len = (*m - C).Length();
        if (len > 0.0) *m = C + (*m - C) * ((d / 2.0 + len) / len);
      }
    }
    if (!asIs) {
      // Each middle is sent to plane coordinates, flattened to z = 0, brought back, and then
      // flattened into the arc's own plane. The new pieces thus stay in both planes even when the
      // rounding drifted.
      for (Point3D* m : {&m1, &m2}) {
        Point3D plane = meshPrep->ContourToPlane(*m);
        plane.z = 0.0;
        *m = meshPrep->PlaneToContour(plane);
        if (arcFrameValid) {
          Point3D local = arcFrame.ToLocal(*m);
          local.z = 0.0;
          *m = arcFrame.ToGlobal(local);
        }
      }
    }
    // Near an end a bent split is refused.
    const double length = ArcLength3D(S, E, T, false);
    // The check only runs for a node within 1% of the arc length from an end. Example: length 100
    // and dS = 0.5 trigger it. With R = 50, either new radius must lie within 0.5 of R, and the
    // two sweeps must add up to within 1% of W.
    if (0.01 * length > dS || 0.01 * length > dE) {
      const double R = CircleRadiusThroughThreePoints(S, E, T);
      const double R1 = CircleRadiusThroughThreePoints(S, p, m1), R2 = CircleRadiusThroughThreePoints(p, E, m2);
      const double W = ArcAngleThroughThreePoints(S, E, T);
      const double W1 = ArcAngleThroughThreePoints(S, p, m1), W2 = ArcAngleThroughThreePoints(p, E, m2);
      if (std::fabs(R - R1) > 0.01 * R || std::fabs(R - R2) > 0.01 * R || std::fabs(W - (W1 + W2)) > 0.01 * W)
        return;
    }
    // The existing arc entry becomes S–p through m1. The inserted entry starts at p and reaches
    // the old E through m2.
    arc->through = m1;
    auto second = std::make_unique<ModSegmentArc>(p, m2);
    segments.segments.insert(segments.segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(second));
    return;
  }
}

std::int32_t MeshSegmentsSynchronizer::SplitSegmentsAtNodes(ModSegmentList& segments,
                                                           const std::vector<std::int32_t>& nodes, bool asIs) const {
  // Nodes are applied one at a time to the growing chain, so later nodes may split pieces that
  // earlier nodes created. The answer is the number of nodes tried, not the number of splits made.
  for (const std::int32_t n : nodes) SplitSegmentsAtNode(segments, n, false, asIs);
  return static_cast<std::int32_t>(nodes.size());
}

void MeshSegmentsSynchronizer::SplitSegmentsAtCrossings(const Point3D& P, const Point3D& Q, const Point3D& T,
                                                        bool isArc, ModSegmentList& segments) const {
  Arc2D cutArc;
  ImplicitSegment2D cutLine;
  if (isArc) {
    cutArc.SetThroughPoints(P.XY(), Q.XY(), T.XY());
    if (!cutArc.valid) return;
  } else {
    cutLine.SetEndpoints(P.XY(), Q.XY());
  }
  // Contacts are searched with a 100 tol allowance, so touching points count as crossings too.
  const Solver2d solver(100.0 * GetGeomTolerance());
  std::vector<std::int32_t> nodes;
  std::vector<Point2D> contacts;
  // Every piece is tested against the one cut shape. Pieces whose three points give no valid arc
  // are skipped.
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    const Point2D S = segments[i]->point.XY(), E = segments[i + 1]->point.XY();
    contacts.clear();
    if (const ModSegmentArc* arc = AsArc(segments[i])) {
      Arc2D piece;
      piece.SetThroughPoints(S, E, arc->through.XY());
      if (!piece.valid) continue;
      if (isArc) solver.IntersectArcs(piece, cutArc, contacts);
      else solver.IntersectArcSegment(piece, cutLine, contacts);
    } else {
      const ImplicitSegment2D piece(S, E);
      // The solver is given the arc first and the segment second, so the roles swap against the
      // arc-piece branch above.
      if (isArc) solver.IntersectArcSegment(cutArc, piece, contacts);
      else solver.IntersectSegments(piece, cutLine, contacts);
    }
    // Each contact gets a fresh node of kind 1 at z = 0, even when two pieces share it.
    for (const Point2D& c : contacts) nodes.push_back(meshPrep->AddNode(Point3D(c.x, c.y, 0.0), 1));
  }
  // The chain is split only after all pieces are scanned, because each split inserts entries and
  // would shift the indices the scan walks.
  SplitSegmentsAtNodes(segments, nodes, true);
}

// ---- User lines -----------------------------------------------------------------------------

void MeshSegmentsSynchronizer::UserLineRecordToSegments(ModSegmentList& segments, const UserEleDataN2& record) {
  // A record always becomes exactly two entries: one piece plus the closing entry.
  segments.DeleteAll();
  if (record.isArc) segments.push_back(std::make_unique<ModSegmentArc>(Flat(record.first), Flat(record.throughPoint)));
  else segments.push_back(std::make_unique<ModSegmentLine>(Flat(record.first)));
  segments.push_back(std::make_unique<ModSegmentLine>(Flat(record.second)));
}

void MeshSegmentsSynchronizer::SegmentToUserLineRecord(const ModSegment* entry, const ModSegment* next,
                                                       UserEleDataN2& record) {
  const ModSegmentArc* arc = AsArc(entry);
  record.first = entry->point.XY();
  record.second = next->point.XY();
  record.isArc = arc != nullptr;
  // For a straight piece, throughPoint is left as the record had it.
  if (arc != nullptr) record.throughPoint = arc->through.XY();
}

bool MeshSegmentsSynchronizer::SegmentsToUserLineRecords(const ModSegmentList& segments,
                                                         std::vector<UserEleDataN2>& records, bool addEnds,
                                                         bool arcsOnly) const {
  // Two entries mean a single unsplit piece, so the record is not rewritten.
  if (segments.size() <= 2) return false;
  bool appended = false;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    const ModSegmentArc* arc = AsArc(segments[i]);
    // With arcsOnly set, straight pieces are dropped, so a chain with no arcs appends nothing and
    // answers false.
    if (arcsOnly && arc == nullptr) continue;
    if (addEnds) {
      // Piece ends are registered as user points in contour coordinates. A shared end is added
      // once for each piece touching it.
      AddUserPoint(*meshPrep, meshPrep->PlaneToContour(segments[i]->point), false);
      AddUserPoint(*meshPrep, meshPrep->PlaneToContour(segments[i + 1]->point), false);
    }
    UserEleDataN2 record;
    SegmentToUserLineRecord(segments[i], segments[i + 1], record);
    records.push_back(record);
    appended = true;
  }
  return appended;
}

void MeshSegmentsSynchronizer::ReplaceRecord(std::vector<UserEleDataN2>& records, std::size_t k,
                                             const std::vector<UserEleDataN2>& pieces) {
  // Only the base part is copied. Each piece keeps its own geometry but takes the old record's
  // source fields.
  const UserEleDataBas source = records[k];
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    UserEleDataN2 piece = pieces[i];
    static_cast<UserEleDataBas&>(piece) = source;
    // Overwriting slot k and appending the rest keeps every other record at its index, which
    // SplitUserLinesAtCrossing relies on.
    if (i == 0) records[k] = piece;
    else records.push_back(piece);
  }
}

void MeshSegmentsSynchronizer::SplitUserLineAtPoints(std::int32_t k, std::vector<UserEleDataN2>& records,
                                                     const std::vector<Point2D>& points) {
  if (points.empty() || k < 0 || At(k) >= records.size()) return;
  ModSegmentList scratch;
  // The record is split as a scratch chain that is dropped on return; only the records survive.
  UserLineRecordToSegments(scratch, records[At(k)]);
  for (const Point2D& p : points)
    SplitSegmentsAtNode(scratch, meshPrep->AddNode(Point3D(p.x, p.y, 0.0), 1), false, true);
  std::vector<UserEleDataN2> pieces;
  if (SegmentsToUserLineRecords(scratch, pieces, false, true)) ReplaceRecord(records, At(k), pieces);
}

void MeshSegmentsSynchronizer::SplitUserLinesAtCrossing(std::int32_t a, std::int32_t b, std::vector<UserEleDataN2>& A,
                                                        std::vector<UserEleDataN2>& B) {
  if (a < 0 || b < 0 || At(a) >= A.size() || At(b) >= B.size()) return;
  // Copies are taken because ReplaceRecord may append to A or B, and A and B may be the same list,
  // which would invalidate references.
  const UserEleDataN2 ra0 = A[At(a)], rb0 = B[At(b)];
  ModSegmentList ra, rb;
  UserLineRecordToSegments(ra, ra0);
  UserLineRecordToSegments(rb, rb0);
  // Each line is cut by the other's original geometry, not by its already split pieces.
  SplitSegmentsAtCrossings(Flat(ra0.first), Flat(ra0.second), Flat(ra0.throughPoint), ra0.isArc, rb);
  SplitSegmentsAtCrossings(Flat(rb0.first), Flat(rb0.second), Flat(rb0.throughPoint), rb0.isArc, ra);
  // Straight records are split as well as arcs: both lines must pass through
  // their crossing.
  std::vector<UserEleDataN2> piecesA, piecesB;
  const bool splitA = SegmentsToUserLineRecords(ra, piecesA, false, false);
  const bool splitB = SegmentsToUserLineRecords(rb, piecesB, false, false);
  // If A and B are one list, replacing A[a] only overwrites slot a and appends, so index b still
  // names B's original record.
  if (splitA) ReplaceRecord(A, At(a), piecesA);
  if (splitB) ReplaceRecord(B, At(b), piecesB);
}

bool MeshSegmentsSynchronizer::ClipUserArcToRegion(const Point3D& start, const Point3D& end, const Point3D& through,
                                                   std::vector<UserEleDataN2>& records) {
  ModSegmentList r;
  r.push_back(std::make_unique<ModSegmentArc>(start, through));
  r.push_back(std::make_unique<ModSegmentLine>(end));
  // Every stored piece of every contour cuts the arc, so holes are split against as well as the
  // outer boundary.
  for (const ModSegmentList& list : storedSegments)
    for (std::size_t j = 0; j + 1 < list.size(); ++j) {
      const Point3D S = list[j]->point, E = list[j + 1]->point;
      if (const ModSegmentArc* arc = AsArc(list[j])) SplitSegmentsAtArcCrossings(S, E, arc->through, r);
      else SplitSegmentsAtLineCrossings(S, E, r);
    }
  // No crossing leaves the arc whole, and nothing is appended.
  if (r.size() == 2) return false;

  const std::vector<Point3D> outer = meshPrep->LoopPolygon(meshPrep->outerNodeLoop);
  std::vector<std::vector<Point3D>> holes;
  for (const auto& hole : meshPrep->holeNodeLists) holes.push_back(meshPrep->LoopPolygon(hole));
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    const ModSegmentArc* arc = AsArc(r[i]);
    if (arc == nullptr) continue;
    const Point3D m = arc->through;
    // Each piece is judged by its intermediate point. It must be strictly inside the outer loop
    // and inside none of the holes.
    bool inside = PointInPolygon2D(m.x, m.y, outer, 1) != 0;
    for (std::size_t h = 0; h < holes.size() && inside; ++h) inside = PointInPolygon2D(m.x, m.y, holes[h], 1) == 0;
    // Pieces outside the region become straight entries, so the arcsOnly conversion below drops
    // them. If every piece lies outside, the answer is false.
    if (!inside) r.segments[i] = std::make_unique<ModSegmentLine>(r[i]->point);
  }
  return SegmentsToUserLineRecords(r, records, true, true);
}

// ---- Segment rebuild -------------------------------------------------------------------------

bool MeshSegmentsSynchronizer::RebuildOuterSegments(const std::vector<ModContourNode>& newNodes,
                                                    std::vector<ModContourNode>& outNodes,
                                                    ModSegmentList& outSegments) const {
  if (storedNodes.empty()) return false;
  return RebuildContourSegments(storedNodes[0], newNodes, storedSegments[0], outNodes, outSegments);
}

bool MeshSegmentsSynchronizer::RebuildHoleSegments(std::int32_t hole, const std::vector<ModContourNode>& newNodes,
                                                   std::vector<ModContourNode>& outNodes,
                                                   ModSegmentList& outSegments) const {
  // Hole h is read from table index h + 1, matching StoreHoleContour.
  if (hole < 0 || At(hole) + 1 >= storedNodes.size()) return false;
  return RebuildContourSegments(storedNodes[At(hole) + 1], newNodes, storedSegments[At(hole) + 1], outNodes,
                                outSegments);
}

// ---- Boundary loops ------------------------------------------------------------------------------

std::int32_t MeshSegmentsSynchronizer::SynchronizeContour(std::int32_t k, std::vector<std::int32_t>& loop,
                                                          const std::vector<std::int32_t>& extra,
                                                          std::vector<DefNodeDataset>* info) {
  // skipSync leaves the loop and the extra nodes untouched.
  if (meshPrep->Options().skipSync != 0) return 1;
  PrepNodeListHelpers* helpers = meshPrep->NodeListHelpers();
  if (helpers == nullptr) return 1;
  std::vector<std::int32_t> copy;
  bool kept = false, reversed = false;
  // Restores the loop to its state before any reversal (once a copy exists) and falls back to
  // plain insertion of the extra nodes.
  const auto notSynchronized = [&]() {
    if (kept) loop = copy;
    return helpers->InsertSynchronizedNodes(loop, extra, info);
  };
  if (k < 0 || At(k) >= storedNodes.size() || At(k) >= storedSegments.size()) return notSynchronized();
  const std::vector<ModContourNode>& nodes = storedNodes[At(k)];
  const ModSegmentList& segments = storedSegments[At(k)];
  if (!segments.HasFlaggedSegments()) return notSynchronized();

  std::vector<std::int32_t> nodeSegment, segmentNode;
  if (!MapSegmentsToNodes(nodes, segments, nodeSegment, segmentNode)) return notSynchronized();
  copy = loop;
  kept = true;
  // The loop may run the other way round. One reversal is tried, and it is undone at the end so
  // the caller gets its own direction back.
  if (ContourStartDiffers(nodes, loop)) {
    helpers->ReverseNodeList(loop);
    reversed = true;
    if (ContourStartDiffers(nodes, loop)) return notSynchronized();
  }
  std::vector<std::int32_t> nodePosition, positionNode;
  if (!MatchStoredNodes(nodes, loop, nodePosition, positionNode)) return notSynchronized();

  ReleaseArcInteriorNodes(k, segments, loop, segmentNode, nodePosition);
  const std::vector<std::vector<std::int32_t>> arcNodes = CollectArcNodes(segments, extra);
  // full is the loop with the extras inserted. No info list is passed here because info is resized
  // once the final loop length is known.
  std::vector<std::int32_t> full = loop;
  helpers->InsertSynchronizedNodes(full, extra, nullptr);
  const std::vector<bool> marks = MarkExtraNodePositions(full, extra);
  RebuildNodeList(segments, full, loop, marks, segmentNode, nodePosition, arcNodes, info);
  if (reversed) helpers->ReverseNodeList(loop);
  return 1;
}

bool MeshSegmentsSynchronizer::MapSegmentsToNodes(const std::vector<ModContourNode>& nodes,
                                                  const ModSegmentList& segments,
                                                  std::vector<std::int32_t>& nodeSegment,
                                                  std::vector<std::int32_t>& segmentNode) const {
  // A closed chain needs at least three nodes and two entries to describe a piece.
  if (nodes.size() < 3 || segments.size() < 2) return false;
  nodeSegment.assign(nodes.size(), 0);
  segmentNode.assign(segments.size(), 0);
  std::int32_t start = 0;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    std::int32_t end = 0;
    // FindNodeSpan moves end to the node index where the piece ends. The last chain entry's
    // segmentNode is never set and stays 0, the first node, which is how RebuildNodeList
    // recognises the closing piece.
    if (!FindNodeSpan(segments[i]->point, segments[i + 1]->point, nodes, start, end)) return false;
    segmentNode[i] = start;
    for (std::int32_t j = start; j < end; ++j) nodeSegment[At(j)] = static_cast<std::int32_t>(i);
    start = end;
  }
  return true;
}

bool MeshSegmentsSynchronizer::ContourStartDiffers(const std::vector<ModContourNode>& nodes,
                                                   const std::vector<std::int32_t>& loop) const {
  // Empty input counts as "not differing", so MatchStoredNodes makes the final decision.
  if (loop.empty() || nodes.empty()) return false;
  const double tol = GetGeomTolerance();
  std::int32_t position = 0;
  for (std::size_t i = 0; i < 2 && i < nodes.size(); ++i) {
    if (i == 1) {
      position = NextNodePosition(loop, position);
      // A loop with a single node cannot show a different second node.
      if (position == 0) return false;
    }
    Point3D p;
    // An unreadable node counts as a different start, which triggers the reversal or the fallback.
    if (!meshPrep->GetNode(loop[At(position)], p)) return true;
    if (meshPrep->ContourToPlane(nodes[i].position).Distance(p) > tol) return true;
  }
  return false;
}

bool MeshSegmentsSynchronizer::MatchStoredNodes(const std::vector<ModContourNode>& nodes,
                                                const std::vector<std::int32_t>& loop,
                                                std::vector<std::int32_t>& nodePosition,
                                                std::vector<std::int32_t>& positionNode) const {
  // positionNode maps every loop slot, marker slots included, to the stored node it follows.
  nodePosition.assign(nodes.size(), 0);
  positionNode.assign(loop.size(), 0);
  if (loop.empty()) return false;
  const double tol = GetGeomTolerance();
  std::int32_t position = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Point3D p;
    if (!meshPrep->GetNode(loop[At(position)], p)) return false;
    if (meshPrep->ContourToPlane(nodes[i].position).Distance(p) > tol) return false;
    const std::int32_t next = NextNodePosition(loop, position);
    // The last stored node must still have a following position, the loop's closing entry.
    if (next == 0) return false;
    nodePosition[i] = position;
    for (std::int32_t j = position; j < next; ++j) positionNode[At(j)] = static_cast<std::int32_t>(i);
    position = next;
  }
  // After the stored nodes, the loop must either end at one final position or hold the first node
  // again there. Example: stored a, b, c, d against loop {a, b, c, d, a} is accepted; {a, b, c, d,
  // e, f} is rejected.
  if (NextNodePosition(loop, position) != 0 && loop[At(position)] != loop[0]) return false;
  return true;
}

void MeshSegmentsSynchronizer::ReleaseArcInteriorNodes(std::int32_t k, const ModSegmentList& segments,
                                                       const std::vector<std::int32_t>& loop,
                                                       const std::vector<std::int32_t>& segmentNode,
                                                       const std::vector<std::int32_t>& nodePosition) const {
  std::vector<std::int32_t>* vertices = meshPrep->ContourVertexNodes(k);
  // If the vertex list is the loop itself, nothing is erased, so the loop is not changed while it
  // is being read.
  if (vertices == nullptr || vertices == &loop) return;
  std::vector<std::int32_t> released;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    if (AsArc(segments[i]) == nullptr) continue;
    const std::int32_t from = nodePosition[At(segmentNode[i])];
    const std::int32_t to = nodePosition[At(segmentNode[i + 1])];
    // Only positions strictly between the arc's end nodes are visited. The walk also stops if it
    // wraps to position 0.
    for (std::int32_t j = NextNodePosition(loop, from); j != 0 && j != to; j = NextNodePosition(loop, j))
      if (loop[At(j)] > 0) released.push_back(loop[At(j)]);
  }
  for (const std::int32_t n : released)
    vertices->erase(std::remove(vertices->begin(), vertices->end(), n), vertices->end());
}

std::vector<std::vector<std::int32_t>> MeshSegmentsSynchronizer::CollectArcNodes(
    const ModSegmentList& segments, const std::vector<std::int32_t>& extra) const {
  // One slot per chain entry; only slots of arc entries are filled.
  std::vector<std::vector<std::int32_t>> result(segments.size());
  const double bound = 100.0 * GetGeomTolerance();
  const Solver2d solver(bound);
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    const ModSegmentArc* arc = AsArc(segments[i]);
    if (arc == nullptr) continue;
    const ArcInFrame a(meshPrep->ContourToPlane(arc->point), meshPrep->ContourToPlane(segments[i + 1]->point),
                       meshPrep->ContourToPlane(arc->through));
    if (!a.arc.valid) continue;
    for (const std::int32_t v : extra) {
      Point3D p;
      if (!meshPrep->GetNode(v, p)) continue;
      const Point3D local = a.frame.ToLocal(p);
      // A node counts as lying on the arc when it is within 100 tol of the arc's plane and the
      // solver places its in-plane point on the arc. AppendNodeOnce keeps duplicates out.
      if (std::fabs(local.z) < bound && solver.PointOnArc(a.arc, local.XY())) AppendNodeOnce(result[i], v);
    }
  }
  return result;
}

std::vector<bool> MeshSegmentsSynchronizer::MarkExtraNodePositions(const std::vector<std::int32_t>& full,
                                                                   const std::vector<std::int32_t>& extra) const {
  std::vector<bool> marks(full.size(), false);
  for (const std::int32_t v : extra) {
    Point3D pv;
    if (!meshPrep->GetNode(v, pv)) continue;
    for (std::size_t j = 0; j < full.size(); ++j) {
      if (full[j] < 0) {
        if (full[j] == -2) ++j;  // the division count
        continue;
      }
      Point3D pj;
      // Only the first coinciding position is marked. If an extra node also appears at the closing
      // position, only its earlier occurrence is marked.
      if (full[j] > 0 && meshPrep->GetNode(full[j], pj) && PointsEqual3D(pj, pv)) {
        marks[j] = true;
        break;
      }
    }
  }
  return marks;
}

void MeshSegmentsSynchronizer::RebuildNodeList(const ModSegmentList& segments, const std::vector<std::int32_t>& full,
                                               std::vector<std::int32_t>& loop, const std::vector<bool>& marks,
                                               const std::vector<std::int32_t>& segmentNode,
                                               const std::vector<std::int32_t>& nodePosition,
                                               const std::vector<std::vector<std::int32_t>>& arcNodes,
                                               std::vector<DefNodeDataset>* info) const {
  std::vector<std::int32_t> rebuilt;
  std::int32_t from = 0, to = 0;
  const auto fullSize = static_cast<std::int32_t>(full.size());
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    const std::int32_t startPosition = nodePosition[At(segmentNode[i])];
    const std::int32_t endNode = loop[At(nodePosition[At(segmentNode[i + 1])])];
    // A closing piece ends at the loop's first node. In full that node may also be found as entry
    // 0.
    const bool endsAtFirst = segmentNode[i + 1] == 0;
    // The end's node position in full after from; the end of full when the
    // end node is missing.
    to = fullSize;
    // If the end node is never found, to stays at the end of full, so the piece takes everything
    // left.
    for (std::int32_t j = NextNodePosition(full, from); j != 0; j = NextNodePosition(full, j)) {
      if (full[At(j)] == endNode || (endsAtFirst && full[At(j)] == 0)) {
        to = j;
        break;
      }
    }
    const ModSegmentArc* arc = AsArc(segments[i]);
    if (arc == nullptr) {
      // Straight runs are copied from full verbatim, division markers included.
      rebuilt.insert(rebuilt.end(), full.begin() + from, full.begin() + to);
    } else {
      ModSegmentList scratch;
      scratch.push_back(std::make_unique<ModSegmentArc>(*arc));
      scratch.push_back(std::make_unique<ModSegmentLine>(segments[i + 1]->point));
      // The arc is first split at the extra nodes lying on it, in plane coordinates.
      SplitSegmentsAtNodes(scratch, arcNodes[i], false);
      // Walk full's nodes of the piece: a node of the loop is split in only
      // when it is an extra node; a node the insertion added always is.
      std::int32_t cursor = startPosition;
      for (std::int32_t j = from; j < to;) {
        if (full[At(j)] > 0) {
          if (full[At(j)] == loop[At(cursor)]) {
            cursor = NextNodePosition(loop, cursor);
            // A node of the original loop is split in only when it is a marked extra node. Its own
            // node id is split in loosely, so nodes a little off the circle still bend the pieces
            // through them.
            if (marks[At(j)]) SplitSegmentsAtNode(scratch, full[At(j)], true, false);
          } else {
            SplitSegmentsAtNode(scratch, full[At(j)], true, false);
          }
        }
        j = NextNodePosition(full, j);
        if (j == 0) break;
      }
      // Every scratch entry here is an arc, because splitting an arc only yields arcs. The run's
      // markers from full are replaced by fresh division nodes.
      for (std::size_t s = 0; s + 1 < scratch.size(); ++s) {
        const ModSegmentArc* piece = AsArc(scratch[s]);
        if (piece != nullptr) AddArcPieceNodes(piece->point, scratch[s + 1]->point, piece->through, rebuilt);
      }
    }
    from = to;
    if (from >= fullSize) break;
  }
  // Copies whatever follows the last piece, such as a closing entry, unchanged.
  if (to < fullSize) rebuilt.insert(rebuilt.end(), full.begin() + from, full.end());
  if (info != nullptr) ResizeNodeInfoList(*info, rebuilt.size());
  loop = rebuilt;
}

void MeshSegmentsSynchronizer::ResizeNodeInfoList(std::vector<DefNodeDataset>& info, std::size_t n) {
  if (info.empty()) return;
  // The first record is copied before resizing, because a reallocation would invalidate a
  // reference to it.
  const DefNodeDataset first = info.front();
  info.resize(n, first);
}

void MeshSegmentsSynchronizer::AddArcPieceNodes(const Point3D& S, const Point3D& E, const Point3D& T,
                                                std::vector<std::int32_t>& out) const {
  std::vector<DefEdge> edges;
  Point3D centre;
  const MeshPipelineState& pipeline = MeshPipeline();
  // Division follows the contour perimeter, the options, and the pipeline's default-size settings.
  DivideArcThroughPoints(S, E, T, false, centre, edges, ContourPerimeter(meshPrep->Contour()), meshPrep->Options(),
                         pipeline.divisionUsesDefaultSize, pipeline.defaultDivisionSize);
  for (const DefEdge& edge : edges)
    for (std::size_t j = 0; j + 1 < edge.points.size(); ++j) out.push_back(meshPrep->AddNode(edge.points[j], 2));
}
