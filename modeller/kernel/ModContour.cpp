/*
 * Covers construction, copying and read-only queries of ModContour. Both constructors set the node
 * index's snapping step from the normalised global tolerance. The default one fits a system to the
 * still empty input nodes; the converting one copies through CopyFrom, which hands over to the
 * source's CopyTo. CopyTo deep-copies the system and children through CloneAs and appends the
 * lists. It then drops the target's search caches and element-node buffer so they are rebuilt on
 * next use. The Collect functions read from the geometry source: child1, else child2, else this
 * contour.
 */
#include "modeller/kernel/ModContour.h"

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/LcsFitting.h"
#include "modeller/kernel/ModellerState.h"

ModContour::ModContour() : tolerance(NormalisedTolerance(GetGeomTolerance())) { RefitLCS(); }

ModContour::ModContour(Mod* other) : tolerance(NormalisedTolerance(GetGeomTolerance())) {
  CopyFrom(other);
  // A non-contour source's CopyTo does not set lcs, so a default system is made here to keep lcs
  // non-null.
  if (!lcs) lcs = std::make_unique<ModLCS>();
}

ModContour::~ModContour() { ModellerState().contours.Remove(this); }

Point3D ModContour::TransformPoint(const Point3D& p) { return lcs ? lcs->TransformPoint(p) : p; }

Point3D ModContour::InverseTransformPoint(const Point3D& p) { return lcs ? lcs->InverseTransformPoint(p) : p; }

void ModContour::CopyFrom(Mod* other) {
  if (other) other->CopyTo(this, 0);
}

std::int32_t ModContour::CopyTo(Mod* target, std::int32_t flag) {
  auto* t = dynamic_cast<ModContour*>(target);
  // Copying into itself returns 0, since the appends below would insert a vector's own range into
  // itself.
  if (!t || t == this) return 0;
  t->kind = kind;
  std::unique_ptr<ModLCS> system = lcs ? CloneAs<ModLCS>(*lcs, flag) : nullptr;
  // A missing system, or one that clones into another class, gives the target a default system, so
  // its lcs stays non-null.
  t->lcs = system ? std::move(system) : std::make_unique<ModLCS>();
  // With flag 2, or without a source child1, the target's existing child1 is kept.
  if (flag != 2 && child1) t->child1 = CloneAs<ModContour>(*child1, flag);
  if (child2) t->child2 = CloneAs<ModContour>(*child2, flag);
  t->inputNodes.insert(t->inputNodes.end(), inputNodes.begin(), inputNodes.end());
  t->prepareMode = prepareMode;
  // The counts go through the getters, so a source with empty lists passes on its own stored
  // counts.
  t->storedNodeCount = GetNodeCount();
  t->storedInputNodeCount = GetInputNodeCount();
  t->storedElementCount = GetElementCount();
  // Flag 2 with input nodes skips nodes, elements and segments, yet the stored counts above still
  // carry the source's sizes.
  if (flag != 2 || inputNodes.empty()) {
    t->nodes.insert(t->nodes.end(), nodes.begin(), nodes.end());
    for (const ModContourElem& e : elements)
      if (!e.nodeIndices.empty()) t->elements.push_back(e);
    segments.AppendClonesTo(t->segments);
  }
  t->corners = corners;
  t->DiscardSearchCaches();
  t->nodeNumbers.clear();
  return 1;
}

std::unique_ptr<Mod> ModContour::Clone(std::int32_t flag) {
  auto c = std::make_unique<ModContour>();
  CopyTo(c.get(), flag);
  return c;
}

std::int32_t ModContour::GetNodeCount() const {
  // Example: a flag-2 copy of a contour with 40 nodes holds no nodes but answers 40.
  return nodes.empty() ? storedNodeCount : static_cast<std::int32_t>(nodes.size());
}

std::int32_t ModContour::GetInputNodeCount() const {
  return inputNodes.empty() ? storedInputNodeCount : static_cast<std::int32_t>(inputNodes.size());
}

std::int32_t ModContour::GetElementCount() const {
  return elements.empty() ? storedElementCount : static_cast<std::int32_t>(elements.size());
}

std::int32_t ModContour::GetSegmentCount() const {
  return segments.empty() ? storedSegmentCount : static_cast<std::int32_t>(segments.size());
}

std::int16_t ModContour::GetCornerCount() const {
  int count = 0;
  for (; count < 4; ++count) {
    const std::int32_t c = corners[static_cast<std::size_t>(count)];
    if (c == -1) break;
    // The unsigned cast also rejects negative entries other than -1.
    if (static_cast<std::uint32_t>(c) >= inputNodes.size()) return 0;
  }
  // Example: corners {0, 3, 3, -1} give count 3, but the repeated 3 fails the distinctness test
  // below, so 0.
  if (count < 3) return 0;
  for (int a = 0; a < count; ++a)
    for (int b = a + 1; b < count; ++b)
      if (corners[static_cast<std::size_t>(a)] == corners[static_cast<std::size_t>(b)]) return 0;
  return static_cast<std::int16_t>(count);
}

void ModContour::Clear() {
  nodes.clear();
  elements.clear();
  // The caches index node positions, so they must go with the nodes.
  DiscardSearchCaches();
  storedElementCount = 0;
  storedNodeCount = 0;
  prepareMode = 0;
}

void ModContour::RefitLCS() {
  std::vector<Point3D> points;
  points.reserve(inputNodes.size());
  for (const ModContourNode& n : inputNodes) points.push_back(n.position);
  // The old system is replaced outright; with no input nodes the fit receives an empty list.
  lcs = std::make_unique<ModLCS>();
  FitLcsToPoints(points, lcs.get());
}

ModContour* ModContour::GetGeometrySource() {
  if (child1) return child1.get();
  if (child2) return child2.get();
  return this;
}

std::int32_t ModContour::CollectElementPolygons(std::vector<std::vector<Point3D>>& polygons) {
  const ModContour* src = GetGeometrySource();
  for (const ModContourElem& e : src->elements) {
    // Elements of one or two nodes are skipped here but still counted in the returned total.
    if (e.nodeIndices.size() <= 2) continue;
    std::vector<Point3D> polygon;
    // Indices naming no node are skipped, so a polygon can have fewer points than its element.
    for (const std::int32_t k : e.nodeIndices)
      if (k >= 0 && static_cast<std::size_t>(k) < src->nodes.size())
        polygon.push_back(src->nodes[static_cast<std::size_t>(k)].position);
    polygons.push_back(std::move(polygon));
  }
  return static_cast<std::int32_t>(src->elements.size());
}

std::int32_t ModContour::CollectElementEdges(std::vector<Segment3D>& edges) {
  const ModContour* src = GetGeometrySource();
  const auto valid = [&](std::int32_t k) { return k >= 0 && static_cast<std::size_t>(k) < src->nodes.size(); };
  const auto at = [&](std::int32_t k) { return src->nodes[static_cast<std::size_t>(k)].position; };
  for (const ModContourElem& e : src->elements) {
    const ModNodeIndexList& ix = e.nodeIndices;
    for (std::size_t k = 0; k + 1 < ix.size(); ++k)
      if (valid(ix[k]) && valid(ix[k + 1])) edges.emplace_back(at(ix[k]), at(ix[k + 1]));
    // Closes the ring only for three or more nodes; a two-node element yields a single edge.
    if (ix.size() > 2 && valid(ix.front()) && valid(ix.back())) edges.emplace_back(at(ix.front()), at(ix.back()));
  }
  return static_cast<std::int32_t>(src->elements.size());
}

std::int32_t ModContour::CollectNodePoints(std::vector<Point3D>& points) {
  const ModContour* src = GetGeometrySource();
  for (const ModContourNode& n : src->nodes) points.push_back(n.position);
  return static_cast<std::int32_t>(src->nodes.size());
}

double ModContour::GetInputPerimeter() const {
  double sum = 0.0;
  const std::size_t n = inputNodes.size();
  // The modulo closes the polygon back to the first node. Example: (0,0,0), (3,0,0), (3,4,0) give
  // 3 + 4 + 5 = 12.
  for (std::size_t i = 0; i < n; ++i) sum += (inputNodes[(i + 1) % n].position - inputNodes[i].position).Length();
  return sum;
}

void ModContour::MergeCoincidentNodes() {
  const std::size_t n = nodes.size();
  std::vector<std::int32_t> map(n);
  bool changed = false;
  for (std::size_t i = 0; i < n; ++i) {
    // AddNode answers a 1-based number, 0 for a point that is not finite. A result of 0 or past
    // the original n (a newly appended node) maps the node to itself.
    const std::int32_t r = AddNode(nodes[i].position, 2) - 1;
    map[i] = r >= 0 && static_cast<std::size_t>(r) < n ? r : static_cast<std::int32_t>(i);
    if (map[i] != static_cast<std::int32_t>(i)) changed = true;
  }
  // Elements are rewritten only when some node mapped elsewhere.
  if (!changed) return;
  for (ModContourElem& e : elements)
    for (std::int32_t& k : e.nodeIndices)
      if (k >= 0 && static_cast<std::size_t>(k) < n) k = map[static_cast<std::size_t>(k)];
}

std::int32_t ModContour::RemoveDuplicateElements() {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // j runs downward so deleting element j shifts none of the entries still to visit.
    // DeleteElement takes 1-based numbers, hence j + 1.
    for (std::size_t j = elements.size() - 1; j > i; --j)
      if (elements[j].SameNodes(elements[i])) DeleteElement(static_cast<std::int32_t>(j + 1));
  }
  return static_cast<std::int32_t>(elements.size());
}

std::int32_t ModContour::SetIndexOnly(std::int16_t value) {
  // Example: 5 sets 1, 0 sets 0, and -1 leaves the switch and only reads it.
  if (value >= 0) indexOnly = value != 0 ? 1 : 0;
  return indexOnly;
}

void ModContour::DiscardSearchCaches() {
  nodeFinder.reset();
  nodeIndex.reset();
}
