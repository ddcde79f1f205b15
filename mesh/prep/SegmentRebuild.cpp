/*
 * Rebuilds a contour's segment chain so that it follows a new node list. For each piece between
 * consecutive chain entries, the piece's end nodes are located in both the stored and the new
 * list, and each search starts where the previous piece ended. An arc piece whose new span holds
 * nodes missing from the stored span is cut into arc pieces at those nodes, each node projected
 * onto the arc. Any other piece becomes line segments at the new list's nodes.
 * CollectNewNodesInSpan supplies the added nodes of one span.
 */
#include "mesh/prep/SegmentRebuild.h"

#include <memory>

#include "geometry/GeomTolerance.h"
#include "mesh/prep/ArcRoutines.h"
#include "modeller/kernel/CircleThroughThreePoints.h"

namespace {

// Indices wrap modulo the list's length, so a span running past the end of a closed polygon reads
// from its start; with 5 nodes, index 7 reads node 2.
const ModContourNode& NodeAt(const std::vector<ModContourNode>& nodes, std::int32_t i) {
  return nodes[static_cast<std::size_t>(i) % nodes.size()];
}

}  // namespace

bool CollectNewNodesInSpan(const std::vector<ModContourNode>& stored, std::int32_t s0, std::int32_t s1,
                           const std::vector<ModContourNode>& newNodes, std::int32_t m0, std::int32_t m1,
                           std::vector<ModContourNode>& out) {
  out.clear();
  // Only a reversed span is refused; m1 == m0 passes with out left empty.
  if (m1 < m0 + 1) return false;
  const double tol = GetGeomTolerance();
  // Only nodes strictly between the span's ends are candidates, since the ends are the piece's own
  // end nodes.
  for (std::int32_t k = m0 + 1; k < m1; ++k) {
    const ModContourNode& candidate = NodeAt(newNodes, k);
    bool isStored = false;
    // Each candidate is compared with every interior stored node, stopping at the first match.
    for (std::int32_t i = s0 + 1; i < s1 && !isStored; ++i)
      isStored = NodeAt(stored, i).position.Distance(candidate.position) <= tol;
    if (!isStored) out.push_back(candidate);
  }
  return true;
}

bool RebuildContourSegments(const std::vector<ModContourNode>& stored, const std::vector<ModContourNode>& newNodes,
                            const ModSegmentList& segments, std::vector<ModContourNode>& outNodes,
                            ModSegmentList& outSegments) {
  // The refusal comes before the outputs are cleared, so they stay as given.
  if (stored.size() < 3 || newNodes.size() < stored.size() || segments.size() < 2) return false;
  outNodes.clear();
  outSegments.DeleteAll();
  // s0 and m0 carry the previous piece's end index into the next search, so pieces are matched in
  // order along both lists.
  std::int32_t s0 = 0, m0 = 0;
  // The pieces of the chain; the closing entry starts none.
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    const ModSegment& entry = *segments[i];
    const Point3D P = entry.point, Q = segments[i + 1]->point;
    std::int32_t s1 = 0, m1 = 0;
    if (!FindNodeSpan(P, Q, stored, s0, s1) || !FindNodeSpan(P, Q, newNodes, m0, m1)) return false;

    std::vector<ModContourNode> extra;
    const auto* arc = dynamic_cast<const ModSegmentArc*>(&entry);
    // When the collect step refuses the span, the arc falls to the line branch below.
    if (arc != nullptr && CollectNewNodesInSpan(stored, s0, s1, newNodes, m0, m1, extra)) {
      const Point3D T = arc->through;
      if (extra.empty()) {
        outSegments.push_back(std::make_unique<ModSegmentArc>(P, T));
      } else {
        // The centre is computed once and shared by every projection in this piece.
        const Point3D C = CircleCentreThroughThreePoints(P, Q, T);
        Point3D previous = P;
        for (const ModContourNode& x : extra) {
          const Point3D y = ProjectNodeOntoArc(x, P, Q, T, C, x.position);
          // Each sub-arc runs from the previous split point to the projected node, its
          // intermediate point being the arc's midpoint between them, so it stays on the original
          // circle.
          outSegments.push_back(std::make_unique<ModSegmentArc>(previous, ArcMidpointBetween(P, Q, T, previous, y)));
          previous = y;
        }
        outSegments.push_back(std::make_unique<ModSegmentArc>(previous, ArcMidpointBetween(P, Q, T, previous, Q)));
      }
    } else {
      // End node m1 is excluded; it starts the next piece.
      for (std::int32_t k = m0; k < m1; ++k)
        outSegments.push_back(std::make_unique<ModSegmentLine>(NodeAt(newNodes, k).position));
    }
    s0 = s1;
    m0 = m1;
  }
  // The chain is closed as the stored one is.
  outSegments.push_back(std::make_unique<ModSegmentLine>(segments.back()->point));
  return true;
}
