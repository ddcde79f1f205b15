/*
 * Checks the mesh that the meshing step added, and on rejection rolls the structure back to the
 * counts that step recorded before its engine ran. Run applies the checks in a fixed order and
 * answers 1 at the first rejection, 0 when the mesh stands, or 0 at once in quick mode. The order
 * is far elements, a pending Delaunay retry, user lines crossed by elements (BorderPass), crossing
 * edges for Coons, then coverage of the region. The line, crossing and coverage checks read only
 * elements from the meshing step's elementsBefore on. Their Coons rejections raise the
 * preparation's failure state.
 */
#include "mesh/pipeline/MeshPost.h"

#include <algorithm>
#include <cmath>

#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/PointPredicates.h"
#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/MeshCoverage.h"
#include "mesh/pipeline/MeshMesh.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/StaticInterface.h"
#include "modeller/kernel/ModContour.h"

std::int16_t SegmentsCross3D(const Point3D& p, const Point3D& q, const Point3D& r, const Point3D& s, Point3D* at) {
  // at is zeroed first, so it reads as the origin whenever the answer is 0.
  if (at != nullptr) *at = Point3D();
  LocalFrame3D frame(p, q, r);
  // A frame through p, q, r fails when they are collinear; the frame through p, q, s is the second
  // try, and with both failing the segments count as not crossing.
  if (!frame.IsValid()) frame = LocalFrame3D(p, q, s);
  if (!frame.IsValid()) return 0;
  const Point3D lp = frame.ToLocal(p), lq = frame.ToLocal(q), lr = frame.ToLocal(r), ls = frame.ToLocal(s);
  const double tol = GetGeomTolerance();
  // The frame's plane holds p and q, and both r and s must lie within the tolerance of it, so skew
  // segments never cross; a NaN coordinate fails the test too.
  if (!(std::fabs(lr.z) < tol) || !(std::fabs(ls.z) < tol)) return 0;
  double x = 0.0, y = 0.0;
  const short k = SegmentIntersection2D(lp.x, lp.y, lq.x, lq.y, lr.x, lr.y, ls.x, ls.y, &x, &y);
  // Only result 1 of the 2D routine counts as a crossing; every other result answers 0.
  const std::int16_t result = k == 1 ? 1 : 0;
  if (at != nullptr && result == 1) *at = frame.ToGlobal(Point3D(x, y, 0.0));
  return result;
}

MeshPost::MeshPost(MeshPrep* prep, MeshMesh* mesh, ModContour* structure, QUARNOPT* options,
                   MeshSizeRecord* sizeRecord)
    : structure(structure),
      options(options),
      sizeRecord(sizeRecord),
      impl(std::make_unique<d4MeshPost>(this)),
      prep(prep),
      mesh(mesh) {
  // After these lines options and sizeRecord are never null; a null argument makes the step use
  // impl's own copy.
  if (this->options == nullptr) this->options = &impl->options;
  if (this->sizeRecord == nullptr) this->sizeRecord = &impl->sizeRecord;
  impl->options.Copy(*this->options);
  impl->sizeRecord = *this->sizeRecord;
}

std::int32_t MeshPost::Run() {
  if (prep->QuickModeFlag(-1) != 0) return 0;
  const QUARNOPT& o = *options;
  // Far elements are dropped outside skip mode; a drop rejects the mesh but leaves the emptied
  // elements in place with no rollback.
  bool rejected = o.skipSync == 0 && impl->DropFarElements() != 0;
  // A failed first Delaunay attempt left the retry flag set; its partial mesh is rolled back and
  // the run answers 1.
  if (o.method == QUARN_METHOD_DELAUNAY && prep->GetDelaunayRetryFlag() != 0) {
    impl->RollBackMesh();
    rejected = true;
  }
  if (rejected) return 1;
  // This check is skipped in skip mode and on the facade's road. The bridge works in the
  // override's local frame while BorderPass collects every crossed line.
  if (o.skipSync == 0 && !(o.method == QUARN_METHOD_DELAUNAY && QuarnoptHasFlag4(&o))) {
    ModLCS* lcs = prep->impl->lcsOverride;
    StaticInterface bridge(nullptr, nullptr, nullptr);
    bridge.Reset(structure, lcs != nullptr ? &lcs->rotate.frame.transform : nullptr);
    rejected = impl->BorderPass(1) != 0;
  }
  if (rejected) return 1;
  // Crossing edges are looked for only after a Coons run; one crossing rejects the mesh and raises
  // the failure state.
  if (o.method == QUARN_METHOD_COONS && impl->FindCrossingEdges() != 0) {
    prep->SetFailureState(prep->GetFailureState() + 1);
    impl->RollBackMesh();
    return 1;
  }
  // On the facade's road (the Delaunay method with bit 4) the mesh object
  // checks the mesh against the model's own region, a check of the same
  // kind and more, so it is not made twice.
  std::string why;
  const bool facadeRoad = o.method == QUARN_METHOD_DELAUNAY && QuarnoptHasFlag4(&o);
  if (!facadeRoad && impl->CheckCoverage(&why) != 0) {
    MESH_Log::AddFormatted(MESH_LOG_ERROR, "The elements do not cover the region: %s", why.c_str());
    if (o.method == QUARN_METHOD_COONS) prep->SetFailureState(prep->GetFailureState() + 1);
    impl->RollBackMesh();
    return 1;
  }
  return 0;
}

// Answers 1 and writes the reason to why when given, or 0 when the new elements tile the region.
std::uint8_t d4MeshPost::CheckCoverage(std::string* why) {
  auto fail = [why](const std::string& text) {
    if (why != nullptr) *why = text;
    return std::uint8_t{1};
  };
  ModContour* c = owner->structure;
  if (c == nullptr) return fail("no structure");
  const d4MeshPrep& d = *owner->prep->impl;
  const std::size_t nodeCount = c->nodes.size();

  // The region's loops, as 0-based structure nodes.
  std::vector<std::vector<std::int32_t>> loops;
  auto addLoop = [&](const std::vector<std::int32_t>& list) {
    std::vector<std::int32_t> loop;
    // Loop node numbers are 1-based here. Out-of-range entries and consecutive repeats are dropped
    // and a closing repeat trimmed: 5, 6, 6, 7, 5 becomes 4, 5, 6.
    for (const std::int32_t v : PlainNodeLoop(list))
      if (v > 0 && static_cast<std::size_t>(v) <= nodeCount && (loop.empty() || loop.back() != v - 1)) loop.push_back(v - 1);
    while (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
    if (!loop.empty()) loops.push_back(std::move(loop));
  };
  addLoop(d.outerNodeLoop);
  // Only the outer loop needs three nodes; hole and blocked loops follow it, and all of them count
  // as cut out of the region.
  if (loops.empty() || loops.front().size() < 3) return fail("no outer loop");
  for (const auto& list : d.holeNodeLists) addLoop(list);
  for (const auto& list : d.blockedNodeLists) addLoop(list);

  // The new elements.
  ElementTable table;
  const auto first = static_cast<std::size_t>(std::max(owner->mesh->impl->elementsBefore, 0));
  table.start.reserve(c->elements.size() - std::min(first, c->elements.size()) + 1);
  table.nodes.reserve(4 * (c->elements.size() - std::min(first, c->elements.size())));
  for (std::size_t e = first; e < c->elements.size(); ++e) {
    const ModNodeIndexList& n = c->elements[e].nodeIndices;
    if (n.size() >= 3) table.Add(n);
  }
  if (table.Count() == 0) return fail("no elements");

  // The plane of the outer loop (Newell's normal); a region whose loops
  // leave it is checked by its edges alone.
  const Point3D o = c->nodes[static_cast<std::size_t>(loops[0][0])].position;
  Point3D normal;
  double extent = 0.0, largest = 0.0;
  // Newell's sum of cross products is taken relative to the first node; extent, the greatest
  // distance from that node, scales the flatness tolerance.
  for (std::size_t k = 0; k < loops[0].size(); ++k) {
    const Point3D p = c->nodes[static_cast<std::size_t>(loops[0][k])].position - o;
    const Point3D q = c->nodes[static_cast<std::size_t>(loops[0][(k + 1) % loops[0].size()])].position - o;
    normal = normal + p.Cross(q);
    extent = std::max(extent, p.Length());
  }
  if (!(normal.Length() > 0.0)) return fail("an outer loop without area");
  normal = normal * (1.0 / normal.Length());
  // The helper axis is x unless the normal lies nearly along x, so the cross product never nears
  // zero length; axisU, axisV and normal then form an orthonormal frame.
  const Point3D u = (std::fabs(normal.x) < 0.9 ? Point3D(1.0, 0.0, 0.0) : Point3D(0.0, 1.0, 0.0)).Cross(normal);
  const Point3D axisU = u * (1.0 / u.Length());
  const Point3D axisV = normal.Cross(axisU);
  bool planar = true;
  double perimeter = 0.0;
  for (const auto& loop : loops)
    for (std::size_t k = 0; k < loop.size(); ++k) {
      const Point3D p = c->nodes[static_cast<std::size_t>(loop[k])].position;
      const Point3D q = c->nodes[static_cast<std::size_t>(loop[(k + 1) % loop.size()])].position;
      perimeter += p.Distance(q);
      // A node counts as in the plane within 1e-7 of extent: an outer loop reaching 10 from its
      // first node allows 1e-6.
      planar = planar && std::fabs((p - o).Dot(normal)) <= 1e-7 * extent;
      largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
  // Rounding of nodes placed on the boundary far from the origin.
  const double place = 1e-14 * largest;

  const ElementEdgeIndex edges(table, nodeCount);
  TilingFacts facts;
  if (planar) {
    std::vector<double> x(nodeCount), y(nodeCount);
    for (std::size_t i = 0; i < nodeCount; ++i) {
      const Point3D p = c->nodes[i].position - o;
      x[i] = p.Dot(axisU);
      y[i] = p.Dot(axisV);
    }
    // The region's area, its loops taken as they turn.
    auto loopArea = [&](const std::vector<std::int32_t>& loop) {
      double twice = 0.0;
      for (std::size_t k = 0; k < loop.size(); ++k) {
        const auto a = static_cast<std::size_t>(loop[k]), b = static_cast<std::size_t>(loop[(k + 1) % loop.size()]);
        twice += x[a] * y[b] - x[b] * y[a];
      }
      return std::fabs(twice) / 2.0;
    };
    // Loop areas are unsigned, so the region is the outer area minus every other loop's area: a 10
    // by 10 outer loop with one 2 by 2 hole gives 96.
    double region = loopArea(loops[0]);
    for (std::size_t k = 1; k < loops.size(); ++k) region -= loopArea(loops[k]);
    // The elements turn the way their first one does.
    const auto e0 = table.Element(0);
    double twice = 0.0;
    for (std::size_t k = 0; k < e0.size(); ++k) {
      const auto a = static_cast<std::size_t>(e0[k]), b = static_cast<std::size_t>(e0[(k + 1) % e0.size()]);
      if (a < nodeCount && b < nodeCount) twice += x[a] * y[b] - x[b] * y[a];
    }
    // When the first element turns clockwise, y is mirrored so the tiling check sees the elements
    // counter-clockwise.
    if (twice < 0.0)
      for (double& v : y) v = -v;
    facts = CheckElementTiling(x, y, table, edges, false, false);
    // The area tolerance is 1e-9 of the region plus placement rounding along the perimeter. Region
    // 96, perimeter 48 and largest coordinate 10 allow 9.6e-8 + 4.8e-12.
    if (facts.fault == TilingFault::None && !(std::fabs(facts.area - region) <= 1e-9 * region + place * perimeter))
      return fail("the elements cover " + std::to_string(facts.area) + " of " + std::to_string(region));
  } else {
    // Out of a plane: distinct nodes, no fold, and the boundary's length.
    for (std::size_t e = 0; e < table.Count() && facts.fault == TilingFault::None; ++e) {
      const auto n = table.Element(e);
      for (std::size_t k = 0; k < n.size() && facts.fault == TilingFault::None; ++k) {
        // Nodes are 0-based here; the first out-of-range or repeated node stops the scan and names
        // its element.
        if (n[k] < 0 || static_cast<std::size_t>(n[k]) >= nodeCount) facts.fault = TilingFault::NodeOutOfRange;
        for (std::size_t j = 0; j < k; ++j)
          if (n[j] == n[k]) facts.fault = TilingFault::RepeatedNode;
      }
      if (facts.fault != TilingFault::None) facts.element = static_cast<std::int64_t>(e);
    }
    std::int32_t to = -1;
    if (facts.fault == TilingFault::None && edges.FirstFold(&to) >= 0) facts.fault = TilingFault::FoldedEdge;
    if (facts.fault == TilingFault::None)
      edges.ForEachBoundaryEdge([&](std::int32_t a, std::int32_t b) {
        facts.boundaryLength +=
            c->nodes[static_cast<std::size_t>(a)].position.Distance(c->nodes[static_cast<std::size_t>(b)].position);
      });
  }
  if (facts.fault != TilingFault::None)
    return fail(std::string("element ") + std::to_string(facts.element) + " is " + TilingFaultText(facts.fault));
  // Both roads end with the length test: the elements' boundary edges must add up to the loops'
  // perimeter within 1e-9 of it, plus placement rounding per element.
  if (!(std::fabs(facts.boundaryLength - perimeter) <= 1e-9 * perimeter + place * static_cast<double>(table.Count())))
    return fail("the elements' boundary is " + std::to_string(facts.boundaryLength) + " long, the region's " +
                std::to_string(perimeter));
  return 0;
}

std::uint8_t d4MeshPost::DropFarElements() {
  ModContour* c = owner->structure;
  // The box around the input nodes sets the scale; with fewer than three input nodes nothing is
  // dropped.
  if (c == nullptr || c->inputNodes.size() < 3) return 0;
  Point3D lo = c->inputNodes.front().position, hi = lo;
  for (const ModContourNode& n : c->inputNodes) {
    lo.SetMin(n.position);
    hi.SetMax(n.position);
  }
  const Point3D centre = 0.5 * (lo + hi);
  // A node is far when it lies more than ten box diagonals from the box centre. Input nodes
  // spanning the unit square allow about 14.14 from (0.5, 0.5), and a NaN distance counts as far.
  const double limit = 10.0 * (hi - lo).Length();
  std::vector<bool> far(c->nodes.size(), false);
  bool anyFar = false;
  for (std::size_t i = 0; i < c->nodes.size(); ++i) {
    const double d = c->nodes[i].position.Distance(centre);
    far[i] = !(d <= limit);
    anyFar = anyFar || far[i];
  }
  if (!anyFar) return 0;
  bool emptied = false;
  for (ModContourElem& e : c->elements) {
    const bool bad = std::any_of(e.nodeIndices.begin(), e.nodeIndices.end(), [&](std::int32_t i) {
      return i < 0 || static_cast<std::size_t>(i) >= far.size() || far[static_cast<std::size_t>(i)];
    });
    // Elements touching a far or out-of-range node are emptied rather than erased, so element
    // numbers stay; an already empty element does not count as a drop.
    if (bad && !e.nodeIndices.empty()) {
      e.nodeIndices.clear();
      emptied = true;
    }
  }
  return emptied ? 1 : 0;
}

void d4MeshPost::RollBackMesh() {
  ModContour* c = owner->structure;
  const d4MeshMesh& step = *owner->mesh->impl;
  if (c == nullptr) return;
  // The structure is truncated to the counts the meshing step recorded before its engine ran;
  // negative counts are read as 0.
  const auto n = static_cast<std::size_t>(std::max(step.nodesBefore, 0));
  const auto e = static_cast<std::size_t>(std::max(step.elementsBefore, 0));
  if (c->nodes.size() > n) c->nodes.resize(n);
  if (c->elements.size() > e) c->elements.resize(e);
  // The node index and finder are cleared, since they can name truncated nodes.
  if (c->nodeIndex != nullptr) c->nodeIndex->clear();
  c->nodeFinder.reset();
  // Node numbers from n on will name other nodes.
  MeshPipeline().nodeCache.clear();
}

std::uint8_t d4MeshPost::FindCrossingEdges() {
  ModContour* c = owner->structure;
  if (c == nullptr) return 0;
  StaticInterface bridge(nullptr, nullptr, nullptr);
  bridge.Reset(c, nullptr);
  // Elements with at most two nodes are left out. Each node lists the new elements touching it in
  // ascending order, each element once even when it repeats the node in a row.
  const auto first = static_cast<std::size_t>(std::max(owner->mesh->impl->elementsBefore, 0));
  std::vector<std::vector<std::int32_t>> byNode(c->nodes.size());
  for (std::size_t i = first; i < c->elements.size(); ++i) {
    const auto& nodes = c->elements[i].nodeIndices;
    if (nodes.size() <= 2) continue;
    for (const std::int32_t v : nodes) {
      if (v < 0 || static_cast<std::size_t>(v) >= byNode.size()) continue;
      auto& list = byNode[static_cast<std::size_t>(v)];
      if (list.empty() || list.back() != static_cast<std::int32_t>(i)) list.push_back(static_cast<std::int32_t>(i));
    }
  }
  const double tol = GetGeomTolerance();
  auto position = [&](std::int32_t v) {
    return v >= 0 && static_cast<std::size_t>(v) < c->nodes.size() ? c->nodes[static_cast<std::size_t>(v)].position
                                                                     : Point3D();
  };
  for (const auto& list : byNode) {
    // Only neighbours in each node's list are compared, element k with k + 1, every edge of one
    // against every edge of the other. A zero-length edge of the second is skipped, and the first
    // proper crossing answers 1.
    for (std::size_t k = 0; k + 1 < list.size(); ++k) {
      const auto& a = c->elements[static_cast<std::size_t>(list[k])].nodeIndices;
      const auto& b = c->elements[static_cast<std::size_t>(list[k + 1])].nodeIndices;
      for (std::size_t i = 0; i < a.size(); ++i) {
        const Point3D a1 = position(a[i]), a2 = position(a[(i + 1) % a.size()]);
        for (std::size_t j = 0; j < b.size(); ++j) {
          const Point3D b1 = position(b[j]), b2 = position(b[(j + 1) % b.size()]);
          if ((b2 - b1).Length() < tol) continue;
          if (SegmentsCross3D(a1, a2, b1, b2, nullptr) != 0) return 1;
        }
      }
    }
  }
  return 0;
}

void d4MeshPost::BuildElementIntervals() {
  ModContour* c = owner->structure;
  // There is one interval per new element, indexed from elementsBefore; elements with two or fewer
  // nodes, or none readable, keep a default interval and add no width.
  const auto first = static_cast<std::size_t>(std::max(owner->mesh->impl->elementsBefore, 0));
  const std::size_t n = c->elements.size() > first ? c->elements.size() - first : 0;
  intervals.assign(n, Interval());
  widestX = widestY = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const auto& nodes = c->elements[first + k].nodeIndices;
    if (nodes.size() <= 2) continue;
    Interval& r = intervals[k];
    bool set = false;
    for (const std::int32_t v : nodes) {
      double x = 0.0, y = 0.0;
      // Node numbers are stored 0-based and the callback takes them 1-based; a nonzero answer
      // skips the node.
      if (StaticGetNodeNormalized(v + 1, &x, &y) != 0) continue;
      if (!set) {
        r.x0 = r.x1 = x;
        r.y0 = r.y1 = y;
        set = true;
      }
      r.x0 = std::min(r.x0, x);
      r.x1 = std::max(r.x1, x);
      r.y0 = std::min(r.y0, y);
      r.y1 = std::max(r.y1, y);
    }
    if (!set) continue;
    // The widest extents bound how far before a segment's range an overlapping element can start,
    // which BorderPass's sweep relies on.
    widestX = std::max(widestX, r.x1 - r.x0);
    widestY = std::max(widestY, r.y1 - r.y0);
  }
  byX.resize(n);
  byY.resize(n);
  // byX and byY hold element positions sorted by lowest x and lowest y; the stable sort keeps ties
  // in element order.
  for (std::size_t k = 0; k < n; ++k) byX[k] = byY[k] = static_cast<std::int32_t>(k);
  std::stable_sort(byX.begin(), byX.end(), [&](std::int32_t a, std::int32_t b) {
    return intervals[static_cast<std::size_t>(a)].x0 < intervals[static_cast<std::size_t>(b)].x0;
  });
  std::stable_sort(byY.begin(), byY.end(), [&](std::int32_t a, std::int32_t b) {
    return intervals[static_cast<std::size_t>(a)].y0 < intervals[static_cast<std::size_t>(b)].y0;
  });
}

std::int16_t d4MeshPost::ElementCrossesSegment(std::int32_t pass, std::int32_t element, const Point3D& p1,
                                               const Point3D& p2, Point3D* at) {
  const std::int32_t n = StaticGetElementNodeCount(element);
  if (n < 3) return 0;
  const std::int32_t* buffer = StaticGetElementNodes(element);
  if (buffer == nullptr) return 0;
  const std::vector<std::int32_t> nodes(buffer + 1, buffer + 1 + n);
  for (std::int32_t j = 0; j < n; ++j) {
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    StaticGetNodeNormalized(nodes[static_cast<std::size_t>(j)], &ax, &ay);
    StaticGetNodeNormalized(nodes[static_cast<std::size_t>((j + 1) % n)], &bx, &by);
    double x = 0.0, y = 0.0;
    const short k = SegmentIntersection2D(p1.x, p1.y, p2.x, p2.y, ax, ay, bx, by, &x, &y);
    // at holds the point of the last edge tested, not only of a crossing.
    if (at != nullptr) *at = Point3D(x, y, 0.0);
    if (k == 1) return 1;
    // In pass 0, result 3 also counts when neither end of the edge is collinear with the segment;
    // that case answers 3.
    if (pass == 0 && k == 3 && PointsCollinear2D(p1.x, p1.y, p2.x, p2.y, ax, ay) == 0 &&
        PointsCollinear2D(p1.x, p1.y, p2.x, p2.y, bx, by) == 0)
      return 3;
  }
  return 0;
}

std::uint8_t d4MeshPost::BorderPass(std::int8_t collectAll) {
  const QUARNOPT& o = *owner->options;
  // Only the Delaunay method and Coons with preference 3 are checked, and any other answers 0.
  // Under Coons, as with collectAll 0, the first crossing ends the search.
  const bool blockedCoons = o.method == QUARN_METHOD_COONS && o.methodPreference == 3;
  if (o.method != QUARN_METHOD_DELAUNAY && !blockedCoons) return 0;
  ModContour* c = owner->structure;
  MeshPrep* prep = owner->prep;
  d4MeshPrep& d = *prep->impl;
  StaticInterface bridge(nullptr, nullptr, nullptr);
  bridge.Reset(c, nullptr);
  bool found = false;
  bool rollbackPending = true;
  const bool stopAtFirst = blockedCoons || collectAll == 0;
  const std::int32_t first = std::max(owner->mesh->impl->elementsBefore, 0);
  intervals.clear();
  byX.clear();
  byY.clear();

  // Pass 0 tests the user lines and pass 1 their pieces; a crossing found in pass 0 ends both.
  for (std::int32_t pass = 0; pass < 2; ++pass) {
    std::vector<UserEleData>& lines = pass == 0 ? d.userLines : d.userLinePieces;
    std::vector<std::int32_t> crossed;
    // With more than two lines the interval index is built for a sweep; otherwise each line is
    // tested against every new element.
    if (lines.size() > 2) BuildElementIntervals();
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].first == lines[k].second) continue;
      double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
      StaticGetNodeNormalized(lines[k].first, &ax, &ay);
      StaticGetNodeNormalized(lines[k].second, &bx, &by);
      const Point3D p1(ax, ay, 0.0), p2(bx, by, 0.0);
      bool crosses = false;
      auto test = [&](std::int32_t position) {
        // Positions are 0-based from elementsBefore, while the element calls take first + position
        // + 1.
        return ElementCrossesSegment(static_cast<std::int32_t>(pass), first + position + 1, p1, p2, nullptr) != 0;
      };
      if (!byX.empty()) {
        // The sweep runs along the axis where the segment is narrower. A segment from (0, 0) to
        // (0.1, 5) uses byX and tests elements whose x0 lies in [0 - widestX, 0.1], skipping those
        // whose boxes miss the segment's box.
        const bool alongX = std::fabs(bx - ax) < std::fabs(by - ay);
        const std::vector<std::int32_t>& order = alongX ? byX : byY;
        const double lo = alongX ? std::min(ax, bx) : std::min(ay, by);
        const double hi = alongX ? std::max(ax, bx) : std::max(ay, by);
        const double widest = alongX ? widestX : widestY;
        auto start = [&](std::int32_t e) {
          const Interval& r = intervals[static_cast<std::size_t>(e)];
          return alongX ? r.x0 : r.y0;
        };
        auto it = std::lower_bound(order.begin(), order.end(), lo - widest,
                                   [&](std::int32_t e, double v) { return start(e) < v; });
        const double bx0 = std::min(ax, bx), bx1 = std::max(ax, bx), by0 = std::min(ay, by), by1 = std::max(ay, by);
        for (; it != order.end() && start(*it) <= hi; ++it) {
          const Interval& r = intervals[static_cast<std::size_t>(*it)];
          if (r.x1 < bx0 || r.x0 > bx1 || r.y1 < by0 || r.y0 > by1) continue;
          if (test(*it)) {
            crosses = true;
            break;
          }
        }
      } else {
        for (std::int32_t e = 0; first + e < c->GetElementCount(); ++e)
          if (test(e)) {
            crosses = true;
            break;
          }
      }
      if (!crosses) continue;
      found = true;
      if (stopAtFirst) break;
      crossed.push_back(static_cast<std::int32_t>(k));
    }
    // When collecting, the mesh is rolled back once and each crossed line is divided through the
    // preparation; no further pass runs.
    if (found && !stopAtFirst) {
      if (rollbackPending) {
        RollBackMesh();
        rollbackPending = false;
      }
      for (const std::int32_t k : crossed) d.DivideUserLine(k, 1, 1, &lines);
      break;
    }
    if (found) break;
  }
  // A crossing under Coons counts as a failure of the method and removes the new mesh.
  if (found && blockedCoons) {
    prep->SetFailureState(prep->GetFailureState() + 1);
    RollBackMesh();
  }
  return found ? 1 : 0;
}
