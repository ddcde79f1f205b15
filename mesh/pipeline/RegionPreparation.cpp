// Region preparation (d4MeshPrep members and their free helpers).
#include "mesh/pipeline/RegionPreparation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "contour/LAS_Solver.h"
#include "contour/ProContour.h"
#include "geometry/BoxGrid2D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/ObjAnalAccelerator.h"
#include "geometry/PointPredicates.h"
#include "geometry/PolygonPredicates.h"
#include "mesh/pipeline/BoundaryChecks.h"
#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/SegmentDistance.h"
#include "modeller/kernel/ModContour.h"

namespace {

// Division counts are stored in 16 bits.
constexpr std::int32_t kMaxStoredDivisions = 32767;

// True when an accelerator is current and contour i's box lies apart from
// the meshed contour's box (no accelerator: nothing is skipped).
bool SkippedByAccelerator(std::int32_t i, const d4MeshPrep& prep) {
  const ObjAnalAccelerator* a = ObjAnalAccelerator::Current();
  if (a == nullptr || i < 0) return false;
  return a->IsContourBoxApart(static_cast<std::uint32_t>(i), BoundingBox3D(prep.boxMin, prep.boxMax));
}

// One contour of the provider taken into the region work.
struct Region {
  std::vector<Point3D> points;  // in the meshed contour's frame
  std::int32_t number = 0;      // the provider's contour number
  std::int32_t hole = 1;        // B
  std::int32_t blocked = 1;     // C
  std::int16_t outer = 0;
  std::unique_ptr<ModContour> piece;
};

// One entry of the piece table of AssignSegmentDivisions.
struct PieceEntry {
  std::unique_ptr<ModContour> piece;  // null: c itself, or none
  std::int32_t flag = 0;
};
using PieceTable = std::vector<std::vector<PieceEntry>>;

std::unique_ptr<ModContour> TakePiece(ExtStructureInterface* s, std::int32_t j, ModContourInfo* info) {
  return std::unique_ptr<ModContour>(s->GetContourPiece(j, info));
}

// Copies the division data of a meshed neighbouring piece onto the segment
// a -> b of c when the piece has a segment holding both ends.
void CopySharedSegmentData(d4MeshPrep& prep, ModContourNode& a, const ModContourNode& b, const PieceTable& table) {
  for (const std::vector<PieceEntry>& entries : table)
    for (const PieceEntry& e : entries) {
      if (e.piece == nullptr || e.flag == 0 || e.piece->GetElementCount() == 0) continue;
      prep.PrepareContourPoints(e.piece.get());
      const std::vector<ModContourNode>& in = e.piece->inputNodes;
      for (std::size_t k = 0; k < in.size(); ++k) {
        const ModContourNode& p = in[k];
        const ModContourNode& q = in[(k + 1) % in.size()];
        if (PointOnSegmentBoxed(p.position, q.position, a.position, 0) == 0 ||
            PointOnSegmentBoxed(p.position, q.position, b.position, 0) == 0)
          continue;
        a.dataset = p.dataset;
        if (SegmentsCoincide3D(a.position, b.position, p.position, q.position) == 0) a.dataset.divisionCount = 0;
        a.dataset.divisionMode = 2;
      }
    }
}

// Whether no node of `nodes` can lie on an edge between two of `ring`: the
// nodes' box lies apart from the ring's box widened by 2.02e-4 of its
// diagonal (an edge's on-segment test reaches 2e-4 of the edge's length
// beyond its box). Coordinates that are not finite are never apart.
bool BoxesApart(const std::vector<ModContourNode>& ring, const std::vector<ModContourNode>& nodes) {
  if (ring.empty() || nodes.empty()) return true;
  const auto finite = [](const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  Point3D lo = ring[0].position, hi = lo;
  for (const ModContourNode& n : ring) {
    if (!finite(n.position)) return false;
    lo.SetMin(n.position);
    hi.SetMax(n.position);
  }
  const double margin = 2.02e-4 * lo.Distance(hi);
  lo = lo - Point3D(margin, margin, margin);
  hi = hi + Point3D(margin, margin, margin);
  Point3D plo = nodes[0].position, phi = plo;
  for (const ModContourNode& n : nodes) {
    if (!finite(n.position)) return false;
    plo.SetMin(n.position);
    phi.SetMax(n.position);
  }
  return phi.x < lo.x || plo.x > hi.x || phi.y < lo.y || plo.y > hi.y || phi.z < lo.z || plo.z > hi.z;
}

}  // namespace

void RemoveInsertedContactNodes(ModContour* c) {
  if (c == nullptr) return;
  auto& in = c->inputNodes;
  in.erase(std::remove_if(in.begin(), in.end(), [](const ModContourNode& n) { return (n.dataset.mark & 2) != 0; }),
           in.end());
}

bool ClaimContourMark(std::int32_t i, std::int32_t id, ExtStructureInterface* s, bool single) {
  if (s == nullptr || i < 1 || id < 0) return false;
  if (s->GetContourMark(i) == id) return false;
  if (single && !(s->SelectContour(i) < 2 && s->IsOuterContour(i) == 0)) return false;
  s->SetContourMark(i, id);
  return true;
}

bool ReleaseContourMark(std::int32_t i, std::int32_t id, ExtStructureInterface* s, bool single) {
  if (s == nullptr || i <= 0 || id <= 0) return false;
  if (s->GetContourMark(i) != id) return false;
  if (single && !(s->SelectContour(i) < 2)) return false;
  s->SetContourMark(i, 0);
  return true;
}

bool BoxesOverlapWithin(const Box2D& a, const Box2D& b, double ea, double eb) {
  const double x0 = std::max(a.xmin, b.xmin);
  const double y0 = std::max(a.ymin, b.ymin);
  const double x1 = std::min(a.xmax, b.xmax);
  const double y1 = std::min(a.ymax, b.ymax);
  const double e = (ea + eb) / 2.0;
  return x1 > x0 - e && y1 > y0 - e;
}

bool ContoursCoincide(const ModContour* a, const ModContour* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a->inputNodes.size() != b->inputNodes.size()) return false;
  const double limit = 1000.0 * GetGeomTolerance();
  const std::vector<ModContourNode>& in = b->inputNodes;
  const std::size_t n = in.size();
  const auto near = [&](const Point3D& p, std::size_t k) { return p.Distance(in[k].position) < limit; };
  // The neighbours of the node that matched last are tried first, so
  // contours walked the same way or backwards take one pass.
  std::size_t last = 0;
  for (const ModContourNode& p : a->inputNodes) {
    std::size_t at = n;
    if (near(p.position, (last + 1) % n)) {
      at = (last + 1) % n;
    } else if (near(p.position, (last + n - 1) % n)) {
      at = (last + n - 1) % n;
    } else {
      for (std::size_t k = 0; k < n && at == n; ++k)
        if (near(p.position, k)) at = k;
    }
    if (at == n) return false;
    last = at;
  }
  return true;
}

// ---- d4MeshPrep -----------------------------------------------------------------

std::int32_t d4MeshPrep::InsertContactNodes(ModContour* c) {
  ExtStructureInterface* s = GetCurrentStructure();
  if (s == nullptr || c == nullptr) return 0;
  const std::int32_t count = s->GetContourCount();
  for (std::int32_t i = 1; i <= count; ++i) {
    if (s->IsContourUsable(i) == 0 || SkippedByAccelerator(i, *this)) continue;
    const std::int32_t n = s->SelectContour(i);
    for (std::int32_t j = 0; j < n; ++j) {
      const std::unique_ptr<ModContour> piece = TakePiece(s, j, nullptr);
      if (piece == nullptr || piece->GetElementCount() != 0) continue;
      std::vector<ModContourNode>& in = c->inputNodes;
      if (in.size() < 2) continue;
      // A piece apart from c's box widened as PointOnSegmentBoxed widens the
      // longest edge it could test has no node on c.
      std::vector<ModContourNode>& nodes = piece->inputNodes;
      for (ModContourNode& node : nodes) s->PrepareUserPoint(&node.position, 0);
      if (BoxesApart(in, nodes)) continue;
      // The piece's nodes, each prepared by the provider once, in a grid: a
      // test of an edge asks only the nodes in its box widened as
      // PointOnSegmentBoxed widens it (no other node can lie on the edge).
      double side = 0.0;
      for (std::size_t k = 1; k < nodes.size(); ++k) side += nodes[k].position.Distance(nodes[k - 1].position);
      side = nodes.size() > 1 ? side / static_cast<double>(nodes.size() - 1) : 0.0;
      BoxGrid2D grid(side, nodes.empty() ? 0.0 : nodes[0].position.x, nodes.empty() ? 0.0 : nodes[0].position.y);
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        const Point3D& p = nodes[k].position;
        grid.Insert(static_cast<std::uint32_t>(k), p.x, p.y, p.x, p.y);
      }
      // c's own nodes (a piece may be c itself, or share nodes with it): c
      // passes them already, and takes one onto another of its sides only
      // where it touches that side within the tolerance. Nearer than the
      // side's band but farther than that it lies apart, as drawn; taken
      // onto the side, c would pass it twice and fold two of its parts
      // together.
      std::vector<Point3D> own;
      own.reserve(in.size());
      for (const ModContourNode& n : in) own.push_back(n.position);
      const auto before = [](const Point3D& a, const Point3D& b) {
        return a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.z < b.z)));
      };
      std::sort(own.begin(), own.end(), before);
      const double t = GetGeomTolerance();
      const auto keptApart = [&](const Point3D& at, const Point3D& a, const Point3D& b) {
        const auto found = std::lower_bound(own.begin(), own.end(), at, before);
        if (found == own.end() || !(found->x == at.x && found->y == at.y && found->z == at.z)) return false;
        return !(DistanceToSegment(a, b, at) < t);
      };
      // Each insertion makes one piece node a node of c, after which it ends
      // edges and lies inside none; the bound guards degenerate input.
      std::size_t budget = nodes.size();
      std::vector<std::uint32_t> near;
      for (std::size_t k = 0; k < in.size() && budget > 0;) {
        const bool last = k + 1 == in.size();
        const Point3D a = in[k].position;
        const Point3D b = in[last ? 0 : k + 1].position;
        grid.QueryBox(a.x, a.y, b.x, b.y, 2.02e-4 * a.Distance(b), near);
        bool inserted = false;
        for (const std::uint32_t index : near) {
          const Point3D at = nodes[index].position;
          if (PointOnSegmentBoxed(a, b, at, 1) == 0 || keptApart(at, a, b)) continue;
          LogPointTakenOntoSide(at, a, b);
          ModContourNode contact(at);
          contact.dataset.mark = 2;
          if (last) {
            in.insert(in.begin(), contact);
            ++k;  // edge k still ends at the new first node
          } else {
            in.insert(in.begin() + static_cast<std::ptrdiff_t>(k + 1), contact);
          }
          --budget;
          inserted = true;
          break;
        }
        if (!inserted) ++k;
      }
    }
  }
  return count;
}

void d4MeshPrep::PrepareRegion() {
  ExtStructureInterface* s = GetCurrentStructure();
  ModContour* m = owner != nullptr ? owner->contour : nullptr;
  if (s == nullptr || m == nullptr) return;
  const std::int32_t id = owner->contourInfo.contour;

  // 1. The usable contours that lie in m's plane.
  std::vector<Region> regions;
  const std::int32_t count = s->GetContourCount();
  for (std::int32_t i = 1; i <= count; ++i) {
    if (s->IsContourUsable(i) == 0) continue;
    if (SkippedByAccelerator(i, *this)) {
      ReleaseContourMark(i, id, s, true);
      continue;
    }
    const std::int32_t n = std::min<std::int32_t>(s->SelectContour(i), 1);
    const std::int16_t outer = s->IsOuterContour(i);
    if (n != 1) continue;
    std::unique_ptr<ModContour> piece = TakePiece(s, 0, nullptr);
    if (piece == nullptr) continue;
    PrepareContourPoints(piece.get());
    std::vector<Point3D> scratch;
    if (::FillContourPoints(scratch, piece.get(), m) == 0) continue;
    Region r;
    r.number = i;
    r.outer = outer;
    ::AppendPointsOfContour(r.points, piece.get(), m);
    r.piece = std::move(piece);
    if (quickMode == 0) BuildNodeListFromPoints(boundaryNodes, r.points, 0, nullptr, nullptr);
    regions.push_back(std::move(r));
  }

  // 2. Classification against the meshed contour's polygon L.
  std::vector<Point3D> L;
  ::AppendPointsOfContour(L, m, nullptr);
  for (Region& r : regions) {
    const std::vector<Point3D>& P = r.points;
    if (PolygonContainsPolygon(L, P, 0) != 0) {
      if (PolygonContainsPolygon(P, L, 0) != 0) {
        r.hole = 0;
        r.blocked = 0;
      } else if (PolygonContainsPolygon(L, P, 1) == 0) {
        r.hole = 0;  // inside but touching: blocked
      }
    } else if (ShrunkPolygonEdgesCross(L, P, 100.0 * GetGeomTolerance()) != 0) {
      r.hole = 0;
      if (PolygonContainsPolygon(P, L, 0) != 0 || r.outer != 0) r.blocked = 0;
    } else {
      r.hole = 0;
      if (!IsContourMeshed(r.number) || PolygonContainsPolygon(P, L, 0) != 0) r.blocked = 0;
    }
  }

  // 3. A hole strictly inside another hole is dropped.
  for (Region& r : regions) {
    if (r.hole == 0) continue;
    for (Region& t : regions)
      if (t.hole != 0 && PolygonContainsPolygon(r.points, t.points, 1) != 0) {
        t.hole = 0;
        t.blocked = 0;
      }
  }
  // 4. Holes whose outlines meet another hole or blocked contour are blocked.
  for (Region& r : regions) {
    if (r.hole == 0) continue;
    for (Region& t : regions) {
      if (&t == &r || (t.hole == 0 && t.blocked == 0)) continue;
      if (PolygonEdgesCross(r.points, t.points) != 0) {
        r.hole = 0;
        r.blocked = 1;
        break;
      }
    }
  }

  // 5. Points handed back to the provider after the mesh.
  if (userSizes != 0) {
    for (const Point3D& p : L) returnPoints.push_back(m->InverseTransformPoint(p));
    for (const Region& r : regions)
      if (r.hole != 0)
        for (const Point3D& p : r.points) returnPoints.push_back(m->InverseTransformPoint(p));
  }

  // 6. Contact nodes of the holes.
  if (quickMode == 0)
    for (std::size_t k = 0; k < regions.size(); ++k) {
      Region& r = regions[k];
      if (r.hole == 0) continue;
      const ModSegmentList* stored = synchronizer.GetHoleSegments(static_cast<std::int32_t>(k));
      if (stored == nullptr || !stored->HasFlaggedSegments()) InsertContactNodes(r.piece.get());
      r.points.clear();
      ::AppendPointsOfContour(r.points, r.piece.get(), m);
    }

  // 7. Node lists of holes and blocked contours; marks.
  std::int32_t h = -1;
  for (Region& r : regions) {
    if (r.hole != 0) {
      holeNodeLists.emplace_back();
      holeNodeData.emplace_back();
      holeUserNodes.emplace_back();
      std::vector<std::int32_t> list;
      std::vector<DefNodeDataset> data;
      BuildNodeListFromPoints(list, r.points, 1, r.piece.get(), &data);
      holeNodeLists.back() = std::move(list);
      holeNodeData.back() = std::move(data);
      ClaimContourMark(r.number, id, s, true);
      if (quickMode == 0) {
        if (r.piece->HasFlaggedSegments()) hasFlaggedSegments = 1;
        synchronizer.StoreHoleContour(++h, r.piece->inputNodes, r.piece->segments);
      }
    } else if (r.blocked != 0) {
      std::vector<std::int32_t> list;
      BuildNodeListFromPoints(list, r.points, 0, nullptr, nullptr);
      blockedNodeLists.push_back(std::move(list));
      ClaimContourMark(r.number, id, s, true);
      if (quickMode == 0) {
        if (r.piece->HasFlaggedSegments()) hasFlaggedSegments = 1;
        synchronizer.StoreHoleContour(++h, r.piece->inputNodes, r.piece->segments);
      }
    } else {
      ReleaseContourMark(r.number, id, s, false);
    }
  }
  // 8. The pieces go with the regions.
  regions.clear();

  // 9-10. With the contour union switch at 0, holes whose boxes overlap are
  // united into one outline each (already oriented the hole way round).
  const bool united = MeshPipeline().contourUnionSwitch == 0 && UniteOverlappingHoles();

  // 11. Otherwise every hole list runs the hole way round
  // (NodeContourOrientation +1).
  for (std::size_t h = 0; h < holeNodeLists.size() && !united; ++h) {
    std::vector<std::int32_t>& hole = holeNodeLists[h];
    std::vector<std::int32_t> expansion;
    if (MeshPipeline().holeExpansionSwitch != 0) {
      ExpandNodeList(expansion, hole, &StaticAddNode, &StaticGetNodeNormalized,
                     h < holeNodeData.size() ? &holeNodeData[h] : nullptr);
      hole = expansion;
    } else {
      expansion = PlainNodeLoop(hole);
    }
    if (NodeContourOrientation(expansion.data(), &StaticNodeCoordsNormalized) != 1) ReverseNodeList(hole);
  }

  // 12. Point lists of the holes and blocked contours.
  auto pointsOf = [&](const std::vector<std::int32_t>& list) {
    std::vector<Point3D> points;
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (list[k] == -2) {
        ++k;
        continue;
      }
      if (list[k] > 0 && static_cast<std::size_t>(list[k]) <= m->nodes.size())
        points.push_back(m->nodes[static_cast<std::size_t>(list[k] - 1)].position);
    }
    return points;
  };
  for (const std::vector<std::int32_t>& hole : holeNodeLists) {
    holePoints.push_back(pointsOf(hole));
    regionPoints.push_back(holePoints.back());
  }
  for (const std::vector<std::int32_t>& blocked : blockedNodeLists) regionPoints.push_back(pointsOf(blocked));
}

bool d4MeshPrep::UniteOverlappingHoles() {
  // Boxes, and margins of a millionth of each outline's length.
  std::vector<Box2D> boxes;
  std::vector<double> margins;
  for (const std::vector<std::int32_t>& hole : holeNodeLists) {
    const std::vector<std::int32_t> loop = PlainNodeLoop(hole);
    Box2D b;
    NodeContourBounds(loop.data(), &StaticNodeCoordsNormalized, b.xmin, b.ymin, b.xmax, b.ymax);
    boxes.push_back(b);
    margins.push_back(NodeListLength2D(loop) * 1e-6);
  }
  bool overlap = false;
  for (std::size_t n = 0; n < boxes.size() && !overlap; ++n)
    for (std::size_t k = 0; k < n && !overlap; ++k)
      overlap = BoxesOverlapWithin(boxes[n], boxes[k], margins[n], margins[k]);
  if (!overlap) return false;

  // Each hole's outline, division points included (not those of segments
  // whose divisions a shared segment fixes).
  auto point = [](std::int32_t node, Point2D& p) { return StaticGetNodeNormalized(node, &p.x, &p.y) == 0; };
  std::vector<std::vector<Point2D>> outlines(holeNodeLists.size());
  for (std::size_t h = 0; h < holeNodeLists.size(); ++h) {
    const std::vector<std::int32_t>& list = holeNodeLists[h];
    const std::vector<DefNodeDataset>* data = h < holeNodeData.size() ? &holeNodeData[h] : nullptr;
    std::vector<Point2D>& outline = outlines[h];
    for (std::size_t i = 0; i < list.size() && list[i] != 0; ++i) {
      const std::int32_t v = list[i];
      if (v > 0) {
        Point2D p;
        if (point(v, p)) outline.push_back(p);
        continue;
      }
      if (v != -2 || i + 1 >= list.size()) continue;
      const std::size_t at = ++i;
      const std::int32_t k = list[at];
      if (data != nullptr && at < data->size() && (*data)[at].divisionMode == 2) continue;
      const std::int32_t after = at + 1 < list.size() && list[at + 1] != 0 ? list[at + 1] : list[0];
      Point2D a, b;
      if (at < 2 || !point(list[at - 2], a) || !point(after, b)) continue;
      for (std::int32_t j = 1; j <= k; ++j) {
        const double f = static_cast<double>(j) / static_cast<double>(k + 1);
        outline.emplace_back(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
      }
    }
  }

  // The solver works about the centre of the outlines' box, in units of a
  // power of two near its larger side (with the tolerance in those units),
  // so that the union does not depend on where the holes lie or on their
  // units.
  Point2D lo(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
  Point2D hi = -1.0 * lo;
  for (const std::vector<Point2D>& outline : outlines)
    for (const Point2D& p : outline) {
      lo = Point2D(std::min(lo.x, p.x), std::min(lo.y, p.y));
      hi = Point2D(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
  const Point2D centre = 0.5 * (lo + hi);
  int exponent = 0;
  const double extent = std::max(hi.x - lo.x, hi.y - lo.y);
  if (std::isfinite(extent) && extent > 0.0) std::frexp(extent, &exponent);
  const double unit = std::ldexp(1.0, exponent);
  const double toUnits = std::ldexp(1.0, -exponent);

  // The outlines united one after another.
  ProContourFactory factory;
  std::unique_ptr<ProComplexContour> result;
  for (const std::vector<Point2D>& points : outlines) {
    if (points.empty()) continue;
    LAContour outline;
    for (const Point2D& p : points) outline.emplace_back(toUnits * (p - centre));
    outline.push_back(outline.front());
    std::unique_ptr<ProComplexContour> operand(factory.NewComplex());
    ProSolidContour* solid = factory.NewSolid();
    solid->SetEdges(&outline);
    operand->AddChild(solid);
    LAS_Solver solver(GetGeomTolerance() * toUnits);
    result.reset(solver.UniteContours(result.get(), operand.get(), &factory));
  }

  // The outlines of the union's solids are the holes now; holes inside them
  // are not used.
  holeNodeLists.clear();
  holeNodeData.clear();
  holeUserNodes.clear();
  if (result == nullptr) return true;
  for (std::int32_t s = 0; s < result->GetChildCount(); ++s) {
    const ProSolidContour* solid = result->GetChild(static_cast<std::uint32_t>(s));
    if (solid == nullptr) continue;
    std::vector<std::int32_t> list;
    for (const LAEdge& e : *solid) {
      const Point2D p = centre + unit * e.start;
      const std::int32_t node = StaticAddNode(p.x, p.y, 0.0, 1);
      if (node == 0 || (!list.empty() && node == list.front())) continue;
      list.push_back(node);
    }
    list.push_back(0);
    if (NodeContourOrientation(list.data(), &StaticNodeCoordsNormalized) != 1) ReverseNodeList(list);
    holeNodeLists.push_back(std::move(list));
    holeUserNodes.emplace_back();
  }
  return true;
}

std::int32_t d4MeshPrep::AssignSegmentDivisions(ModContour* c) {
  ExtStructureInterface* s = GetCurrentStructure();
  if (c == nullptr) return 1;
  PieceTable table;
  if (!c->inputNodes.empty() && s != nullptr) {
    const std::int16_t savedMode = s->SetMode(-1);
    s->SetMode(1);
    const std::int32_t count = s->GetContourCount();
    table.resize(static_cast<std::size_t>(std::max(count, 0)) + 1);
    for (std::int32_t i = 1; i <= count; ++i) {
      if (s->IsContourUsable(i) == 0 || SkippedByAccelerator(i, *this)) continue;
      const std::int32_t n = s->SelectContour(i);
      std::vector<PieceEntry>& entries = table[static_cast<std::size_t>(i)];
      for (std::int32_t j = 0; j < n; ++j) {
        PieceEntry e;
        e.flag = s->GetContourCode(i);
        ModContourInfo info(-1, -1, -1);
        e.piece = TakePiece(s, j, &info);
        if (ContoursCoincide(c, e.piece.get())) {
          e.piece.reset();
        } else {
          for (const ContourUserPointRecord& record : *GetContourUserPointRecords())
            if (record.info == info) e.flag = 1;
        }
        entries.push_back(std::move(e));
      }
    }
    s->SetMode(savedMode);
  }

  const ModContour* meshed = owner != nullptr ? owner->contour : c;
  // SegmentDivisionCountOfNodes with the meshed contour's perimeter measured
  // once (the loop changes no position).
  const double perimeter = ContourPerimeter(meshed);
  std::vector<ModContourNode>& in = c->inputNodes;
  for (std::size_t k = 0; k < in.size(); ++k) {
    ModContourNode& a = in[k];
    const ModContourNode& b = in[(k + 1) % in.size()];
    CopySharedSegmentData(*this, a, b, table);
    if (a.dataset.divisionMode == 0) {
      const MeshPipelineState& state = MeshPipeline();
      const std::int32_t n =
          SegmentDivisionCount(a.position.Distance(b.position), perimeter, &options, options.divisionsU,
                               state.divisionUsesDefaultSize, state.defaultDivisionSize, -1.0, nullptr);
      a.dataset.divisionCount = static_cast<std::int16_t>(std::clamp(n, 0, kMaxStoredDivisions));
      a.dataset.divisionMode = 1;
    }
  }
  return 1;
}

std::int32_t d4MeshPrep::MarkSharedContour(ModContour* c) {
  ExtStructureInterface* s = GetCurrentStructure();
  if (s == nullptr || c == nullptr) return 0;
  const std::int32_t count = s->GetContourCount();
  for (std::int32_t i = 1; i <= count; ++i) {
    if (s->IsContourUsable(i) == 0 || SkippedByAccelerator(i, *this) || s->IsOuterContour(i) == 0) continue;
    const std::int32_t code = s->GetContourCode(i);
    const std::int32_t n = s->SelectContour(i);
    for (std::int32_t j = 0; j < n; ++j) {
      const std::unique_ptr<ModContour> piece = TakePiece(s, j, nullptr);
      if (!ContoursCoincide(c, piece.get())) continue;
      for (ModContourNode& node : c->inputNodes) node.dataset.divisionMode = static_cast<std::int16_t>(code != 0 ? 2 : 1);
      return 1;
    }
  }
  return 0;
}

void d4MeshPrep::CollectUserLinePoints() {
  ExtStructureInterface* s = GetCurrentStructure();
  if (s == nullptr) return;
  for (std::size_t r = userLines.size(); r-- > 0;) {
    double ax = 0.0, ay = 0.0, az = 0.0, bx = 0.0, by = 0.0, bz = 0.0;
    if (StaticGetNode(userLines[r].first, &ax, &ay, &az) != 0 || StaticGetNode(userLines[r].second, &bx, &by, &bz) != 0)
      continue;
    std::vector<Point3D> q;
    s->GetLinePoints(&q, Point3D(ax, ay, az), Point3D(bx, by, bz));
    if (q.empty()) continue;
    if (userLinePoints.size() < r + 1) userLinePoints.resize(r + 1);
    userLinePoints[r] = std::move(q);
  }
}
