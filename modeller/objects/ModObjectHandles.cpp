// Drawing, handles and their modes, edit edges and the anchor point.
#include <cmath>

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/DefCircle.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/ModContourLike.h"
#include "modeller/objects/DefAcisObject.h"
#include "modeller/objects/ModObject.h"
#include "modeller/objects/ModellerObjectsState.h"
#include "modeller/objects/RMarkerView.h"
#include "modeller/objects/ViewMarkers.h"

// ---- Shared helpers ----

std::vector<Point3D>& ModObject::GrownPointList() {
  // Handles write entries 0 to 3: a shorter list would be written past its end.
  std::vector<Point3D>& list = definition->anchorPoints;
  // Only ever grows the list: a list that already has six entries keeps all six, and any new
  // entries are default points until a handle writes them.
  if (list.size() < 4) list.resize(4);
  return list;
}

ModExtrusion* ModObject::FirstExtrusion() { return dynamic_cast<ModExtrusion*>(modifications.GetMember(0)); }

ModScale* ModObject::FrustumScale() {
  // Needs exactly one reference on the extrusion. With none or with two, this returns null, so
  // GetHandleMode reads the factor as 0 and treats the shape as a cone.
  ModExtrusion* e = FirstExtrusion();
  if (!e || e->references.size() != 1) return nullptr;
  return dynamic_cast<ModScale*>(e->references[0]->operation.get());
}

bool ModObject::ReadExtrusionInEdit(Point3D& v, std::int32_t clearCaches) {
  // Reads the direction in global coordinates. If an edit is already open, the scope opens nothing
  // and the parameters are already global. The lock is left when the scope ends, after the value
  // has been copied.
  const EditScope edit(*this, clearCaches);
  ModExtrusion* e = FirstExtrusion();
  if (e) v = e->direction;
  return e != nullptr;
}

std::array<Point3D*, 4> ModObject::ContourCorners() {
  // Value-initialised, so all four entries start null. A contour of two segments leaves entries 2
  // and 3 null, and so does a definition that is not a contour.
  std::array<Point3D*, 4> p{};
  if (auto* d = dynamic_cast<DefContour*>(definition.get()))
    for (std::size_t k = 0; k < 4 && k < d->segments.size(); ++k) p[k] = &d->segments[k]->point;
  return p;
}

// ---- Drawing ----

void ModObject::Draw(RZoom3* zoom, RPix* pix, void* /*argument*/) {
  RView* view = FindDrawingView(zoom, pix);
  if (!view) return;
  // Rebuilds nodes and edges first, so the segments and crosses drawn below match the current
  // shape and modifications.
  Discretize();
  auto* markers = dynamic_cast<RMarkerView*>(view);
  // Without a marker view every point counts as shown.
  const auto shown = [markers](const Point3D& p) { return !markers || markers->IsShown(p) != 0; };
  if (drawFlags & 2) {
    std::vector<Segment3D> segments;
    CollectEdgeSegments(segments);
    for (const Segment3D& s : segments)
      if (shown(s.start) && shown(s.end)) view->DrawLine(s.start, s.end, 2);
  }
  // Edges are drawn on any view, but node crosses need a marker view.
  if ((drawFlags & 1) && markers) {
    std::vector<Point3D> points;
    CollectNodePoints(points);
    for (const Point3D& p : points) DrawPointCross(*markers, p);
  }
}

bool ModObject::GetBoundingBox(Point3D* /*min*/, Point3D* /*max*/) { return false; }

double ModObject::ScreenDistanceSquared(RZoom3* /*view*/, const ScreenPoint& /*point*/) { return 0.0; }

std::int32_t ModObject::IsPointVisible(const Point3D& p, RMarkerView* view) {
  if (!view) return 1;
  const Point3D v = view->ToView(p);
  return view->IsInWindow(v.x, v.z) != 0 ? 1 : 0;
}

// ---- Handles ----

Point3D* ModObject::NextPoint(PointCursor& cursor) {
  const std::int32_t i = cursor.position;
  // Composite walk: the cursor is offset by each child's handle count. With children of 3 and 5
  // handles, cursor 4 skips child 0 (at becomes 1) and asks child 1 for its handle 1.
  if (!definition) {
    std::int32_t at = i;
    for (const auto& c : children) {
      const std::int32_t n = c->GetHandleCount();
      if (at >= 0 && at < n) {
        PointCursor inner(at);
        // The first call only records the mapped point in referencePoint. A fresh cursor then
        // fetches the child's own point, so the pointer returned is in the child's coordinates,
        // not mapped.
        if (const Point3D* p = c->NextPoint(inner)) referencePoint = modifications.TransformPoint(*p);
        inner = PointCursor(at);
        ++cursor.position;
        return c->NextPoint(inner);
      }
      at -= n;
    }
    ++cursor.position;
    return nullptr;
  }

  const auto advance = [&cursor](Point3D* p) {
    ++cursor.position;
    return p;
  };
  DefAcisObject* acis = GetAcisDefinition();
  if (!acis) {
    // The base handles 0-3 fall through to the definition. Handles 4-7 are the matching base
    // handle plus the extrusion direction: base (1,0,0) with direction (0,0,2) gives top (1,0,2),
    // stored in list entry i-4.
    if (ShapeInForce(ModShapeKind::Cylinder)) {
      if (i > 7) return nullptr;
      if (i >= 4) {
        Point3D v;
        ReadExtrusionInEdit(v, 0);
        const Point3D top = *definition->GetHandle(i - 4) + v;
        std::vector<Point3D>& list = GrownPointList();
        list[static_cast<std::size_t>(i - 4)] = top;
        return advance(&list[static_cast<std::size_t>(i - 4)]);
      }
    } else if (ShapeInForce(ModShapeKind::Frustum)) {
      if (i > 7) return nullptr;
      if (i >= 4) {
        Point3D v;
        double s = 0.0;
        {
          const EditScope edit(*this, 0);
          if (ModExtrusion* e = FirstExtrusion()) v = e->direction;
          if (ModScale* scale = FrustumScale()) s = scale->GetFactors().x;
        }
        // Entry 3 holds the top centre. Each top handle lies on the line from the extruded base
        // handle b toward t at 1 - s. With b (2,0,h), t (0,0,h) and s 0.5, the handle is (1,0,h);
        // with s 1 it is b itself.
        const Point3D t = *definition->GetHandle(3) + v;  // the top centre
        if (std::fabs(s) < 1e-6) {                        // a cone: its apex is the only top handle
          if (i > 4) return nullptr;
          std::vector<Point3D>& list = GrownPointList();
          list[0] = t;
          return advance(&list[0]);
        }
        const Point3D b = *definition->GetHandle(i - 4) + v;
        std::vector<Point3D>& list = GrownPointList();
        list[3] = t;
        list[static_cast<std::size_t>(i - 4)] = b + (t - b) * (1.0 - s);
        return advance(&list[static_cast<std::size_t>(i - 4)]);
      }
    } else if (ShapeInForce(ModShapeKind::Parallelogram)) {
      if (i > 8) return nullptr;
      if (i == 8) {
        Point3D m1, m2;
        {
          const EditScope edit(*this, 0);
          const std::array<Point3D*, 4> p = ContourCorners();
          m1 = (*p[0] + *p[2]) / 2.0;
          m2 = (*p[1] + *p[3]) / 2.0;
        }
        GrownPointList();
        // Handle 8 exists only when the diagonals bisect each other. Otherwise control falls
        // through to the definition's own handle 8, if it has one.
        if ((m1 - m2).Length() < GetGeomTolerance()) {
          referencePoint = m1;
          return advance(&referencePoint);
        }
      }
    } else if (ShapeInForce(ModShapeKind::Sphere)) {
      if (i > 3) return nullptr;
      if (i == 3) {
        // The static_cast relies on ShapeInForce(Sphere), whose test accepts only a contour
        // profile. Handle 3 is the middle of the profile's first segment.
        auto* d = static_cast<DefContour*>(definition.get());
        const Point3D p0 = d->segments[0]->point, p1 = d->segments[1]->point;
        GrownPointList();
        referencePoint = p0 + (p1 - p0) * 0.5;
        return advance(&referencePoint);
      }
    } else if (ShapeInForce(ModShapeKind::Box)) {
      if (i > 13) return nullptr;
      if (i >= 8 && i <= 11) {
        Point3D v;
        ReadExtrusionInEdit(v, 0);
        const Point3D top = *definition->GetHandle(i - 8) + v;
        std::vector<Point3D>& list = GrownPointList();
        list[static_cast<std::size_t>(i - 8)] = top;
        return advance(&list[static_cast<std::size_t>(i - 8)]);
      }
      if (i >= 12) {
        Point3D v, m1, m2;
        {
          const EditScope edit(*this, 0);
          const std::array<Point3D*, 4> p = ContourCorners();
          m1 = (*p[0] + *p[2]) / 2.0;
          m2 = (*p[1] + *p[3]) / 2.0;
          if (ModExtrusion* e = FirstExtrusion()) v = e->direction;
        }
        GrownPointList();
        // Handle 12 is the base centre and handle 13 the same centre moved by the extrusion, both
        // only when the base diagonals bisect each other.
        if ((m1 - m2).Length() < GetGeomTolerance()) {
          referencePoint = i == 12 ? m1 : m1 + v;
          return advance(&referencePoint);
        }
      }
    }
  }

  const std::int32_t n = definition->GetHandleCount();
  if (i >= 0 && i < n) {
    // Two handles per edge: an even i is the start node of edge i/2, an odd i its end node, so i 5
    // gives edge 2's end. The shared point is overwritten by the next such call, so a pointer
    // returned earlier changes with it.
    if (acis && !edges.empty()) {
      const std::size_t k = static_cast<std::size_t>(i / 2);
      if (k >= edges.size()) return nullptr;
      const std::int32_t node = i % 2 == 0 ? edges[k].startNode : edges[k].endNode;
      if (node < 0 || node >= static_cast<std::int32_t>(nodes.size())) return nullptr;
      Point3D& shared = ModellerObjectsState().hostEdgeNodePoint;
      shared = nodes[static_cast<std::size_t>(node)].point;
      return advance(&shared);
    }
    return advance(definition->GetHandle(i));
  }
  // Only handle 0 stands in this way. The object is marked not editable even when no anchor can be
  // found.
  if (i == 0 && n <= 0) {
    // A definition without handles: its anchor point stands in for one.
    SetEditable(0);
    if (definition->anchorPoints.empty()) {
      Point3D anchor;
      // A null view treats every point as visible, so the first element with nodes supplies the
      // anchor.
      ComputeAnchorPoint(anchor, nullptr);
    }
    if (!definition->anchorPoints.empty()) return advance(&definition->anchorPoints[0]);
  }
  return nullptr;
}

std::int32_t ModObject::GetHandleMode(std::int32_t i) {
  if (!definition) return 0;
  // The circle test comes first, so a circle's handles 0-3 are radius handles whatever shapeKind
  // says.
  if (dynamic_cast<DefCircle*>(definition.get()) && i >= 0 && i <= 3) return 1;
  if (ShapeInForce(ModShapeKind::Cylinder)) {
    if (i >= 4 && i <= 6) return 1;
    if (i == 7) return 4;
  }
  if (ShapeInForce(ModShapeKind::Sphere)) return 1;
  if (ShapeInForce(ModShapeKind::Frustum)) {
    const ModScale* s = FrustumScale();
    const double sx = s ? s->GetFactors().x : 0.0;
    if (std::fabs(sx) > 1e-6) return i == 7 ? 4 : 1;
    // For a cone, handles other than 4 fall through; with box and parallelogram not in force they
    // end as 0.
    if (i == 4) return 4;
  }
  const bool box = ShapeInForce(ModShapeKind::Box);
  if (box || ShapeInForce(ModShapeKind::Parallelogram)) {
    if (i == 0 || i == 1) return 3;
    if (i == 2 || i == 3) return 2;
  }
  if (box && ((i >= 8 && i <= 11) || i == 13)) return 4;
  return 0;
}

void ModObject::BuildEdgeList() {
  const ModSegmentList* segments = nullptr;
  bool open = false;
  if (auto* c = dynamic_cast<DefContour*>(definition.get())) {
    segments = &c->segments;
  } else if (auto* p = dynamic_cast<DefPolyLine*>(definition.get())) {
    segments = &p->segments;
    open = true;
  }
  if (!segments) return;
  const auto n = static_cast<std::int32_t>(segments->size());
  for (std::int32_t i = 0; i < n; ++i) {
    // The index wraps to 0 only after the last segment. In a closed contour of 4 segments that
    // gives (0,1), (1,2), (2,3) and (3,0); an open polyline stops after (2,3).
    const std::int32_t j = i + 1 == n ? 0 : i + 1;
    if (open && j == 0) break;  // an open chain has no closing edge
    // Arc segments add no edge, but their indices still count, so the neighbouring edges keep the
    // segment numbering.
    if (!dynamic_cast<const ModSegmentArc*>((*segments)[static_cast<std::size_t>(i)])) AddEdge(i, j);
  }
}

std::int32_t ModObject::ComputeAnchorPoint(Point3D& out, RZoom3* zoom) {
  if (!definition) return 0;
  ModContourLike view;
  bool attached = false;
  bool outline = false;
  if (DefAcisObject* acis = GetAcisDefinition()) {
    if (acis->GetSubobjectCount() != 0) {
      // The data first, then its count: a definition may build the data on demand.
      const void* data = acis->GetNodeData();
      view.SetNodes(data, acis->GetNodeDataCount());
      attached = true;
    }
  } else {
    ModContour* c = GetContourCount() != 0 ? GetContour(0) : nullptr;
    // A contour with a second child is measured on that child instead of the contour itself.
    if (c && c->child2) c = c->child2.get();
    // Outlines are consulted only when the object has no contour.
    if (!c && GetOutlineCount() != 0) {
      c = GetOutline(0);
      outline = true;
    }
    if (c) {
      view.SetContour(c);
      attached = true;
    }
  }
  // A zoom that is not a marker view gives null here, which makes every point visible.
  auto* markers = dynamic_cast<RMarkerView*>(zoom);
  bool found = false;
  if (attached && view.nodes.GetCount() > 0) {
    const int elementCount = view.elements.GetCount();
    for (int e = 0; e < elementCount && !found; ++e) {
      const ModContourElemLike& element = view.elements.GetElement(e);
      const int count = element.GetNodeCount();
      Point3D sum;
      bool visible = true;
      for (int k = 0; k < count; ++k) {
        const Point3D p = view.nodes.GetNode(element.GetNode(k)).position;
        sum += p;
        if (!IsPointVisible(p, markers)) visible = false;
      }
      // An element without nodes is skipped, and nothing divides by zero: the centroid is taken
      // only when count is above 0 and every node is visible.
      if (count > 0 && visible) {
        out = sum / count;
        found = true;
      }
    }
    // The outline fallback uses node 0 of the whole node list, not of any one element.
    if (!found && outline) {
      const Point3D first = view.nodes.GetNode(0).position;
      if (IsPointVisible(first, markers)) {
        out = first;
        found = true;
      }
    }
  }
  if (!found) return 0;
  // The list gets entry 0 if it has none; either way entry 0 becomes out.
  if (definition->anchorPoints.empty()) definition->anchorPoints.push_back(out);
  definition->anchorPoints[0] = out;
  return 1;
}
