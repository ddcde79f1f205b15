/*
 * Models a shape node that is either a leaf, backed by a definition, or a composite of child
 * ModObjects. Queries such as counts, indexed lookups, collection and rebuilding go to the
 * definition when there is one, and otherwise are summed or walked across the children. An index
 * given to a composite is global across the children, and ChildServing turns it into a child and
 * that child's local index. The modifications server maps whole objects and points, and the
 * references server adds its own edges after the object's edges. GetOperationLCS keeps only the
 * latest operation frame, so each call replaces the frame returned by the previous one.
 */
#include "modeller/objects/ModObject.h"

#include "geometry/GeomTolerance.h"
#include "modeller/objects/DefAcisObject.h"
#include "modeller/objects/ModObjectOutline.h"
#include "modeller/objects/ModellerObjectsState.h"

namespace {

// The index walk of a composite: the child serving i and i's index in it.
template <class Count>
ModObject* ChildServing(const std::vector<std::unique_ptr<ModObject>>& children, std::int32_t& i, Count&& count) {
  // The index is reduced by each child's count until it falls inside one child. With counts 3 and
  // 4, i = 5 skips the first child, becomes 2, and is served by the second. Children with a count
  // of 0 are passed over, and an index past the total gives null.
  if (i < 0) return nullptr;
  for (const auto& c : children) {
    const std::int32_t n = count(*c);
    if (i < n) return c.get();
    i -= n;
  }
  return nullptr;
}

}  // namespace

// HasContent counts contours only when dataset.int1 is nonzero, so a new object reports contours
// only after int1 is set.
ModObject::ModObject() { dataset.int1 = 0; }

ModObject::~ModObject() {
  children.clear();
  definition.reset();
  secondServer.reset();
  lcsCache.reset();
  editLock.reset();
  contours.clear();
}

// ---- Mapping ----

std::unique_ptr<M_ObjEditable> ModObject::TransformObject(M_ObjEditable* object) {
  // Unlike TransformPoint, this passes the object through the modifications without moving it into
  // the object's own frame.
  return modifications.TransformObject(object);
}

std::unique_ptr<M_ObjEditable> ModObject::InverseTransformObject(M_ObjEditable* object) {
  return modifications.InverseTransformObject(object);
}

Point3D ModObject::TransformPoint(const Point3D& p) {
  ModLCS* l = GetOperationLCS(-1, -2);
  // The point is taken into the object's frame, mapped by the modifications, and brought back out.
  // The inverse form below uses the same frame around the inverse mapping.
  return l->InverseTransformPoint(modifications.TransformPoint(l->TransformPoint(p)));
}

Point3D ModObject::InverseTransformPoint(const Point3D& p) {
  ModLCS* l = GetOperationLCS(-1, -2);
  return l->InverseTransformPoint(modifications.InverseTransformPoint(l->TransformPoint(p)));
}

// ---- Copies ----

std::int32_t ModObject::CopyTo(Mod* target, std::int32_t flag) {
  auto* t = dynamic_cast<ModObject*>(target);
  if (!t || t == this) return 0;
  t->kind = kind;
  t->referencePoint = referencePoint;
  // Children and contours are appended to the target's lists, and the definition is replaced only
  // when this object has one.
  for (const auto& c : children)
    if (auto copy = CloneAs<ModObject>(*c, flag)) t->AddChild(std::move(copy));
  if (definition) t->definition = definition->Clone(flag);
  // Flag 1 leaves the target's modifications, references, edges and nodes as they were.
  if (flag != 1) {
    modifications.CopyTo(&t->modifications, flag);
    references.CopyTo(&t->references, flag);
  }
  t->arcDivision = arcDivision;
  t->dataset = dataset;
  t->interior = interior;
  t->userShort = userShort;
  t->userInt1 = userInt1;
  t->userInt2 = userInt2;
  t->shapeKind = shapeKind;
  t->mark = mark;
  t->userInt4 = userInt4;
  t->userInt3 = userInt3;
  t->userInt6 = userInt6;
  t->userInt5 = userInt5;
  // Tracking is switched off in the copy and its translation is marked absent, so the copy reports
  // no translation and ignores SetTranslation until tracking is set again.
  t->trackTranslation = 0;
  t->hasTranslation = 0;
  // Null contours stay as null entries so that contour indices match between the source and the
  // copy.
  for (const auto& c : contours) t->contours.push_back(c ? CloneAs<ModContour>(*c, flag) : nullptr);
  if (flag != 1) {
    t->edges = edges;
    t->nodes = nodes;
  }
  return 1;
}

std::unique_ptr<Mod> ModObject::Clone(std::int32_t flag) {
  auto o = std::make_unique<ModObject>();
  CopyTo(o.get(), flag);
  return o;
}

std::unique_ptr<M_ObjEditable> ModObject::CloneForEdit() { return CloneAs<ModObject>(*this, 0); }

std::unique_ptr<ModObject> ModObject::NewMappedCopy(bool inverse) {
  std::unique_ptr<ModObject> c = CloneAs<ModObject>(*this, 0);
  if (!c) return nullptr;
  // A leaf is mapped through its modifications, and the plain clone is discarded. A mapped result
  // that is not a ModObject gives null.
  if (!IsComposite()) {
    std::unique_ptr<M_ObjEditable> mapped = inverse ? InverseTransformObject(this) : TransformObject(this);
    if (auto* o = dynamic_cast<ModObject*>(mapped.get())) {
      mapped.release();
      return std::unique_ptr<ModObject>(o);
    }
    return nullptr;
  }
  // A composite's own modifications are not applied. Each child is replaced by its own mapped
  // copy, and a child whose mapping fails keeps its plain clone.
  for (std::size_t k = 0; k < children.size() && k < c->children.size(); ++k)
    if (std::unique_ptr<ModObject> m = children[k]->NewMappedCopy(inverse)) c->children[k] = std::move(m);
  return c;
}

std::unique_ptr<ModObject> ModObject::NewTransformedCopy() { return NewMappedCopy(false); }

std::unique_ptr<ModObject> ModObject::NewInverseTransformedCopy() { return NewMappedCopy(true); }

// ---- Shape queries ----

std::unique_ptr<MTransVector3> ModObject::GetTranslation() const {
  return hasTranslation ? std::make_unique<MTransVector3>(translation) : nullptr;
}

void ModObject::SetTranslation(const Point3D& v) {
  if (!trackTranslation) return;
  hasTranslation = 0;
  translation = v;
  // A vector no longer than the geometric tolerance is stored but reported as no translation.
  if (v.Length() > GetGeomTolerance()) hasTranslation = 1;
}

bool ModObject::HasFlaggedSegments() {
  if (definition) return definition->HasFlaggedSegments(&arcDivision);
  for (const auto& c : children)
    if (c->HasFlaggedSegments()) return true;
  return false;
}

std::int32_t ModObject::GetContourCount() {
  if (definition) return definition->GetContourCount();
  std::int32_t n = 0;
  for (const auto& c : children) n += c->GetContourCount();
  return n;
}

ModContour* ModObject::GetContour(std::int32_t i) {
  if (definition) return definition->GetContour(i);
  // i is global across the children, and after the walk it is local to the child that serves it.
  ModObject* c = ChildServing(children, i, [](ModObject& o) { return o.GetContourCount(); });
  return c ? c->GetContour(i) : nullptr;
}

std::int32_t ModObject::GetOutlineCount() {
  if (definition) return definition->GetOutlineCount();
  std::int32_t n = 0;
  for (const auto& c : children) n += c->GetOutlineCount();
  return n;
}

ModContour* ModObject::GetOutline(std::int32_t i) {
  if (definition) return definition->GetOutline(i);
  ModObject* c = ChildServing(children, i, [](ModObject& o) { return o.GetOutlineCount(); });
  return c ? c->GetOutline(i) : nullptr;
}

std::int32_t ModObject::GetSubobjectCount() {
  if (definition) return definition->GetSubobjectCount();
  std::int32_t n = 0;
  for (const auto& c : children) n += c->GetSubobjectCount();
  return n;
}

void* ModObject::GetSubobject(std::int32_t i) {
  if (definition) return definition->GetSubobject(i);
  ModObject* c = ChildServing(children, i, [](ModObject& o) { return o.GetSubobjectCount(); });
  return c ? c->GetSubobject(i) : nullptr;
}

std::int32_t ModObject::GetPointCount() {
  if (definition) return definition->GetPointCount();
  std::int32_t n = 0;
  for (const auto& c : children) n += c->GetPointCount();
  return n;
}

std::int32_t ModObject::GetHandleCount() {
  if (definition) return definition->GetHandleCount();
  std::int32_t n = 0;
  for (const auto& c : children) n += c->GetHandleCount();
  return n;
}

void ModObject::Rebuild() {
  if (definition) {
    definition->Rebuild();
    return;
  }
  for (const auto& c : children) c->Rebuild();
}

std::int32_t ModObject::GetEdgeCount() {
  std::int32_t n = 0;
  if (definition) {
    // A leaf counts its discretized edges and a composite sums its children's. The references'
    // edges come after either of them.
    n = static_cast<std::int32_t>(edges.size());
  } else {
    for (const auto& c : children) n += c->GetEdgeCount();
  }
  return n + static_cast<std::int32_t>(references.edges.size());
}

DefEdge* ModObject::GetEdge(std::int32_t i) {
  if (i < 0) return nullptr;
  if (definition) {
    if (i < static_cast<std::int32_t>(edges.size())) return &edges[static_cast<std::size_t>(i)];
    // Lookup follows the same order as the count. For a leaf with 4 edges and 2 reference edges, i
    // = 5 becomes 1 and returns references.edges[1].
    i -= static_cast<std::int32_t>(edges.size());
  } else {
    for (const auto& c : children) {
      const std::int32_t n = c->GetEdgeCount();
      if (i < n) return c->GetEdge(i);
      i -= n;
    }
  }
  if (i < static_cast<std::int32_t>(references.edges.size())) return &references.edges[static_cast<std::size_t>(i)];
  return nullptr;
}

std::int32_t ModObject::GetAllEdgeCount() {
  return GetEdgeCount() + static_cast<std::int32_t>(modifications.edges.size());
}

DefEdge* ModObject::GetAllEdge(std::int32_t i) {
  if (i < 0) return nullptr;
  const std::int32_t n = GetEdgeCount();
  if (i < n) return GetEdge(i);
  i -= n;
  // Modification edges come after every edge GetEdgeCount reports.
  if (i < static_cast<std::int32_t>(modifications.edges.size()))
    return &modifications.edges[static_cast<std::size_t>(i)];
  return nullptr;
}

DefAcisObject* ModObject::GetAcisDefinition() const { return dynamic_cast<DefAcisObject*>(definition.get()); }

void ModObject::CollectElementPolygons(std::vector<std::vector<Point3D>>& polygons) {
  if (definition) {
    definition->CollectElementPolygons(polygons);
    return;
  }
  for (const auto& c : children) c->CollectElementPolygons(polygons);
}

void ModObject::CollectSegments(std::vector<Segment3D>& segments) {
  if (definition) {
    definition->CollectSegments(segments);
    return;
  }
  // A composite gathers its children's discretized edge segments, not their definitions' segments.
  for (const auto& c : children) c->CollectEdgeSegments(segments);
}

void ModObject::CollectPoints(std::vector<Point3D>& points) {
  if (definition) {
    definition->CollectPoints(points);
    return;
  }
  // A child that is itself a composite collects its own children's points.
  for (const auto& c : children) c->CollectPoints(points);
}

void ModObject::CollectNodePoints(std::vector<Point3D>& points) {
  if (definition) {
    // Leaf node points come from the nodes filled in by the last Discretize.
    for (const DefEdgeNode& n : nodes) points.push_back(n.point);
    return;
  }
  for (const auto& c : children) c->CollectNodePoints(points);
}

void ModObject::CollectEdgeSegments(std::vector<Segment3D>& segments) {
  if (definition) {
    for (const DefEdge& e : edges) e.CollectSegments(segments);
    return;
  }
  for (const auto& c : children) c->CollectEdgeSegments(segments);
}

// ---- Structure ----

void ModObject::AddChild(std::unique_ptr<ModObject> child) {
  if (child) children.push_back(std::move(child));
}

void ModObject::RemoveChild(std::int32_t i) {
  if (i < 0 || i >= GetChildCount()) return;
  children.erase(children.begin() + i);
}

ModModification* ModObject::GetModification(std::int32_t i, std::int32_t useSecond) {
  const ModServer* server = useSecond ? secondServer.get() : &modifications;
  if (!server) return nullptr;
  const std::int32_t n = server->GetMemberCount();
  // A negative i picks the last member. With useSecond set and no second server, the result is
  // null.
  if (i < 0) return n > 0 ? server->GetMember(n - 1) : nullptr;
  return server->GetMember(i);
}

ModModificationAccess* ModObject::GetModification(std::int32_t i) { return GetModification(i, 0); }

ModOperation* ModObject::GetModificationOperation(std::int32_t i, std::int32_t j, std::int32_t useSecond) {
  ModModification* m = GetModification(i, useSecond);
  if (!m) return nullptr;
  ModReference* r = m->GetReference(j);
  return r ? r->operation.get() : nullptr;
}

ModLCS* ModObject::GetOperationLCS(std::int32_t i, std::int32_t j) {
  if (i == -1) {
    if (definition) return definition->GetLCS();
    // A composite with no definition takes its first child's frame. A composite with no children
    // falls back to the shared empty-composite frame.
    if (!children.empty()) return children.front()->GetOperationLCS(-1, -2);
    return &ModellerObjectsState().emptyCompositeLcs;
  }
  // Made before the previous one goes, so the two are never the same object.
  auto fresh = std::make_unique<ModOperationLCS>(this, i, j, 1.0);
  // The previous operation frame is destroyed here, so a pointer returned by an earlier call with
  // i != -1 must not be used after this one.
  lcsCache = std::move(fresh);
  return lcsCache.get();
}

std::unique_ptr<M_ObjEditable> ModObject::NewEditLCS() {
  ModLCS* l = GetOperationLCS(-1, -2);
  // The edit frame is built from the images of the origin and the three unit axis points under the
  // inverse of the object's frame.
  const Point3D z = l->InverseTransformPoint(Point3D(0, 0, 1));
  const Point3D y = l->InverseTransformPoint(Point3D(0, 1, 0));
  const Point3D x = l->InverseTransformPoint(Point3D(1, 0, 0));
  const Point3D o = l->InverseTransformPoint(Point3D(0, 0, 0));
  ModEditLCS frame(o, x, y, z);
  return frame.CloneForEdit();
}

const std::vector<Point3D>* ModObject::OutlinePoints(M_ObjEditable* editable) {
  auto* outline = dynamic_cast<ModObjectOutline*>(editable);
  return outline ? &outline->points : nullptr;
}

std::unique_ptr<M_ObjEditable> ModObject::NewBufferedOutline(double x) {
  std::vector<Point3D> points;
  PointCursor c;
  while (const Point3D* h = NextHandle(c)) points.push_back(*h);
  return std::make_unique<ModBufferedObjectOutline>(x, points, std::vector<Segment3D>{});
}

std::int32_t ModObject::KeepsShape(std::int32_t inPlane) {
  const auto keeps = [](const ModObjectDef& d) {
    return d.GetKind() == DefKind::PolyLine || d.GetKind() == DefKind::Contour;
  };
  bool ok = true;
  if (definition) {
    ok = keeps(*definition);
  } else {
    // Children without a definition are ignored, so a composite with no such children counts as
    // keeping its shape.
    for (const auto& c : children)
      if (c->definition) ok = ok && keeps(*c->definition);
  }
  if (ok) return 1;
  // When the definition test fails, every modification and every operation of its references must
  // keep the shape, in the plane or in space. A single refusal gives 0.
  for (const auto& m : modifications.members) {
    if (!(inPlane ? m->KeepsShapeInPlane() : m->KeepsShapeInSpace())) return 0;
    for (const auto& r : m->references) {
      if (!r->operation) continue;
      if (!(inPlane ? r->operation->KeepsShapeInPlane() : r->operation->KeepsShapeInSpace())) return 0;
    }
  }
  return 1;
}

void ModObject::Discretize() {
  // The old edges are kept so that, after discretizing again, each new edge j takes over the
  // dataset of old edge j. A composite's own edge and node lists are left empty.
  const std::vector<DefEdge> previous = edges;
  edges.clear();
  nodes.clear();
  if (definition) {
    definition->Discretize(nodes, edges, &arcDivision);
  } else {
    for (const auto& c : children) c->Discretize();
  }
  references.Discretize(references.nodes, references.edges, &arcDivision);
  for (std::size_t j = 0; j < edges.size() && j < previous.size(); ++j) edges[j].dataset = previous[j].dataset;
}

std::int32_t ModObject::HasContent() {
  if ((dataset.int1 != 0 && GetContourCount() != 0) || GetSubobjectCount() != 0) return 1;
  // Returns 1 for contours or sub-objects. Otherwise it returns the number of modifications, so
  // any nonzero result means content.
  return modifications.GetMemberCount();
}

bool ModObject::IsMarked() const {
  if (mark != 0) return true;
  for (const auto& m : modifications.members)
    if (m->flag1 != 0) return true;
  return false;
}

Point3D* ModObject::NextHandle(PointCursor& cursor) {
  std::int32_t i = cursor.position;
  if (!definition) {
    // The position is a global index, and it advances before the lookup even when no child serves
    // it. With point counts 3 and 2, position 4 is handled by the second child at local index 1.
    ++cursor.position;
    ModObject* c = ChildServing(children, i, [](ModObject& o) { return o.GetPointCount(); });
    if (!c) return nullptr;
    PointCursor inner(i);
    return c->NextHandle(inner);
  }
  // A leaf advances only while the index lies within its points, so once past the end it keeps
  // returning null.
  if (i < 0 || i >= definition->GetPointCount()) return nullptr;
  ++cursor.position;
  return definition->GetPoint(i);
}
