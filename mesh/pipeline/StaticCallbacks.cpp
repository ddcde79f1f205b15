/*
 * Reads and writes the nodes and elements of the pipeline's callback structure for the engines,
 * mapping written points into the callback frame and read points out of it, and through the
 * normaliser for the *Normalized and *Denormalized forms. StaticAddNodesDenormalized adds a batch
 * of points in one pass, merging close ones through a bucket grid built over the structure's nodes
 * and the new points. StaticGetNode caches positions by node number in the pipeline state, and
 * StaticSetNode drops that entry. StaticAddElement may cut an element at the preparation's user
 * lines and turn each piece to match the element. InstallStaticBridge hands the engines pointers
 * to these and to a few bridge-only helpers.
 */
#include "mesh/pipeline/StaticCallbacks.h"

#include <algorithm>
#include <cmath>

#include "geometry/Affine3D.h"
#include "geometry/FiniteBox2D.h"
#include "geometry/GeomTolerance.h"
#include "mesh/pipeline/MeshMesh.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/StaticInterface.h"
#include "mesh/engines/ViewInterface.h"
#include "mesh/prep/ElementSplitter.h"
#include "modeller/kernel/ModContour.h"

namespace {

// Nodes of the callback structure that exist: 1 .. its node list's size.
bool IsStructureNode(const ModContour* c, std::int32_t node) {
  // Node n is c->nodes[n - 1]; 0, negatives and numbers past the list are refused.
  return c != nullptr && node >= 1 && static_cast<std::size_t>(node) <= c->nodes.size();
}

Point3D IntoFrame(const Point3D& p) {
  const Affine3D* frame = MeshPipeline().callbackFrame;
  return frame != nullptr ? frame->InverseTransformPoint(p) : p;
}

Point3D OutOfFrame(const Point3D& p) {
  const Affine3D* frame = MeshPipeline().callbackFrame;
  return frame != nullptr ? frame->TransformPoint(p) : p;
}

// The structure's elements that name the node (0-based index).
bool IsNodeReferenced(const ModContour* c, std::int32_t index) {
  // Linear scan of every element's node list; the index is compared as stored, so callers pass
  // node - 1.
  for (const ModContourElem& e : c->elements)
    if (std::find(e.nodeIndices.begin(), e.nodeIndices.end(), index) != e.nodeIndices.end()) return true;
  return false;
}

}  // namespace

std::int32_t StaticAddNode(double x, double y, double z, std::int16_t kind) {
  ModContour* c = MeshPipeline().callbackStructure;
  if (c == nullptr) return 0;
  // ViewMarkNode gets the coordinates as passed, before the frame mapping.
  const Point3D p = IntoFrame(Point3D(x, y, z));
  ViewMarkNode(x, y);
  return c->AddNode(p, kind);
}

std::int32_t StaticFindNode(double x, double y, double z, std::int16_t kind) {
  ModContour* c = MeshPipeline().callbackStructure;
  if (c == nullptr) return 0;
  // Same frame mapping as StaticAddNode, but the view is not marked.
  return c->FindNode(IntoFrame(Point3D(x, y, z)), kind);
}

std::int32_t StaticAddNodeDenormalized(double x, double y, std::int16_t kind) {
  // The normaliser is undone first, then StaticAddNode applies the frame; z is always 0.
  MeshPipeline().normalizer.FromNormalized(&x, &y);
  return StaticAddNode(x, y, 0.0, kind);
}

namespace {

// Nodes bucketed by x, y cells over a box that holds every node and point
// of one pass: a cell is at least the merge distance wide, so every node
// within that distance of a point lies in the point's cell or one of its
// eight neighbours, and about as wide as the nodes' spacing, so a cell holds
// few. Each cell heads a chain of entries in one array.
class MergeGrid {
 public:
  MergeGrid(double distance, double x0, double y0, double x1, double y1, std::size_t capacity)
      : distance_(distance), x0_(x0), y0_(y0) {
    // A box with x1 < x0 or y1 < y0 counts as zero wide, so the grid is then one row or column.
    const double w = std::max(x1 - x0, 0.0), h = std::max(y1 - y0, 0.0);
    // The side of a square cell if the box area were shared evenly by capacity + 1 nodes; for a
    // flat box its length times the distance stands in for the area. Example: a 100 x 100 box,
    // capacity 99, distance 0.1 gives sqrt(10000 / 100) = 10.
    const double spacing = std::sqrt(std::max(w * h, std::max(w, h) * distance) / static_cast<double>(capacity + 1));
    // At least the distance, so the 3 x 3 search in Find reaches every node within it; the w /
    // 65536 floor keeps each axis at most 65537 cells. With the example, cell 10 gives nx = ny =
    // 11.
    cell_ = std::max({distance, spacing, std::max(w, h) / 65536.0});
    nx_ = static_cast<std::int64_t>(w / cell_) + 1;
    ny_ = static_cast<std::int64_t>(h / cell_) + 1;
    // -1 marks an empty cell.
    heads_.assign(static_cast<std::size_t>(nx_ * ny_), -1);
    entries_.reserve(capacity);
  }
  void Add(const Point3D& p, std::int32_t number) {
    // The new entry is pushed to the front of its cell's chain: it links to the old head and
    // becomes the head.
    std::int32_t& head = heads_[static_cast<std::size_t>(Index(Column(p.x), Row(p.y)))];
    entries_.push_back({p, number, head});
    head = static_cast<std::int32_t>(entries_.size()) - 1;
  }
  // The lowest node number within the distance of p, or 0.
  std::int32_t Find(const Point3D& p) const {
    std::int32_t best = 0;
    const std::int64_t cx = Column(p.x), cy = Row(p.y);
    // The point's cell and its eight neighbours, clipped at the grid edges.
    for (std::int64_t j = std::max<std::int64_t>(cy - 1, 0); j <= std::min(cy + 1, ny_ - 1); ++j)
      for (std::int64_t i = std::max<std::int64_t>(cx - 1, 0); i <= std::min(cx + 1, nx_ - 1); ++i)
        for (std::int32_t e = heads_[static_cast<std::size_t>(Index(i, j))]; e >= 0;
             e = entries_[static_cast<std::size_t>(e)].next) {
          const Entry& entry = entries_[static_cast<std::size_t>(e)];
          // Keeping the lowest number makes the answer independent of the order entries were
          // added.
          if ((entry.p - p).Length() <= distance_ && (best == 0 || entry.number < best)) best = entry.number;
        }
    return best;
  }

 private:
  struct Entry {
    Point3D p;
    std::int32_t number;
    std::int32_t next;  // the cell's previous entry, -1 at the end
  };
  static std::int64_t Clamp(double v, std::int64_t n) {
    // Negative and NaN offsets go to cell 0, and offsets past the end go to the last cell, so
    // points outside the box still land in an edge cell.
    if (!(v > 0.0)) return 0;
    return v >= static_cast<double>(n - 1) ? n - 1 : static_cast<std::int64_t>(v);
  }
  std::int64_t Column(double x) const { return Clamp((x - x0_) / cell_, nx_); }
  std::int64_t Row(double y) const { return Clamp((y - y0_) / cell_, ny_); }
  std::int64_t Index(std::int64_t i, std::int64_t j) const { return j * nx_ + i; }

  double distance_, x0_, y0_, cell_ = 1.0;
  std::int64_t nx_ = 1, ny_ = 1;
  std::vector<std::int32_t> heads_;
  std::vector<Entry> entries_;
};

}  // namespace

void StaticAddNodesDenormalized(const std::vector<Point2D>& points, std::int16_t kind,
                                std::vector<std::int32_t>& numbers, bool merge) {
  // Entries stay 0 for points that make no node.
  numbers.assign(points.size(), 0);
  MeshPipelineState& s = MeshPipeline();
  ModContour* c = s.callbackStructure;
  if (c == nullptr) return;
  const double distance = 100.0 * GetGeomTolerance();
  // A grid needs a positive, finite cell, so without one each point goes through
  // StaticAddNodeDenormalized and AddNode merges by kind instead.
  if (merge && (!(distance > 0.0) || !std::isfinite(distance))) {
    for (std::size_t k = 0; k < points.size(); ++k) numbers[k] = StaticAddNodeDenormalized(points[k].x, points[k].y, kind);
    return;
  }
  // The positions to store (global, as the structure keeps them).
  const bool local = kind == 0 || kind == 1;
  std::vector<Point3D> stored(points.size());
  std::vector<bool> finite(points.size(), false);
  FiniteBox2D box;  // of the finite positions, new and kept
  for (std::size_t k = 0; k < points.size(); ++k) {
    double x = points[k].x, y = points[k].y;
    // Order of mapping: undo the normaliser, mark the view, take into the frame, then for kind 0
    // or 1 into the structure's local system.
    s.normalizer.FromNormalized(&x, &y);
    ViewMarkNode(x, y);
    const Point3D p = IntoFrame(Point3D(x, y, 0.0));
    stored[k] = local ? c->InverseTransformPoint(p) : p;
    // Non-finite points are skipped and kept out of the box, so the grid's extent stays finite.
    finite[k] = std::isfinite(stored[k].x) && std::isfinite(stored[k].y) && std::isfinite(stored[k].z);
    if (finite[k]) box.Add(stored[k].x, stored[k].y);
  }
  const std::size_t before = c->nodes.size();
  if (!merge) {
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (!finite[k]) continue;
      c->nodes.emplace_back(stored[k]);
      // The new node's number is the list size after the append.
      numbers[k] = static_cast<std::int32_t>(c->nodes.size());
    }
  } else {
    // The box also takes the existing nodes, so every grid entry falls inside it.
    for (const ModContourNode& n : c->nodes) box.Add(n.position.x, n.position.y);
    // Existing nodes plus points bounds the number of entries the grid can receive.
    MergeGrid grid(distance, box.x0, box.y0, box.x1, box.y1, c->nodes.size() + points.size());
    for (std::size_t i = 0; i < c->nodes.size(); ++i)
      if (std::isfinite(c->nodes[i].position.x) && std::isfinite(c->nodes[i].position.y))
        grid.Add(c->nodes[i].position, static_cast<std::int32_t>(i + 1));
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (!finite[k]) continue;
      const Point3D& q = stored[k];
      // Searches existing nodes and the points added earlier in this pass.
      std::int32_t node = grid.Find(q);
      if (node == 0) {
        c->nodes.emplace_back(q);
        node = static_cast<std::int32_t>(c->nodes.size());
        // A point within the distance later in the pass then merges into this node. Example: with
        // no nearby node, points (0, 0) and (distance / 2, 0) both get the number made for the
        // first.
        grid.Add(q, node);
      }
      numbers[k] = node;
    }
  }
  // The structure's merge caches are rebuilt from its nodes when next used.
  if (c->nodes.size() != before) {
    c->nodeIndex.reset();
    c->nodeFinder.reset();
  }
}

std::int16_t StaticGetNode(std::int32_t node, double* x, double* y, double* z) {
  MeshPipelineState& s = MeshPipeline();
  ModContour* c = s.callbackStructure;
  // Refused before the cache is touched, so a bad number never grows it.
  if (!IsStructureNode(c, node)) return 1;
  Point3D p;
  if (s.nodeCacheEnabled != 0) {
    const auto n = static_cast<std::size_t>(node);
    // Indexed by node number directly; growing to n + 16 spares a resize for each of the next few
    // numbers.
    if (n >= s.nodeCache.size()) s.nodeCache.resize(n + 16);
    StaticNodeCacheEntry& entry = s.nodeCache[n];
    if (!entry.valid) {
      const std::int32_t status = c->GetNodeCoords(node, &entry.point);
      // A failed read leaves the entry invalid, so the next call reads again.
      if (status != 0) return static_cast<std::int16_t>(status);
      entry.valid = true;
    }
    p = entry.point;
  } else {
    const std::int32_t status = c->GetNodeCoords(node, &p);
    if (status != 0) return static_cast<std::int16_t>(status);
  }
  // Cached positions are held before the frame mapping, which is applied on every read.
  p = OutOfFrame(p);
  if (x != nullptr) *x = p.x;
  if (y != nullptr) *y = p.y;
  if (z != nullptr) *z = p.z;
  return 0;
}

std::int16_t StaticGetNodeNormalized(std::int32_t node, double* x, double* y) {
  double px = 0.0, py = 0.0, pz = 0.0;
  const std::int16_t status = StaticGetNode(node, &px, &py, &pz);
  if (status != 0) return status;
  // The normaliser is applied after the frame mapping; on failure the outputs are untouched.
  MeshPipeline().normalizer.ToNormalized(&px, &py);
  if (x != nullptr) *x = px;
  if (y != nullptr) *y = py;
  return 0;
}

std::int16_t StaticSetNode(std::int32_t node, double x, double y, double z) {
  MeshPipelineState& s = MeshPipeline();
  ModContour* c = s.callbackStructure;
  if (!IsStructureNode(c, node)) return 1;
  const Point3D p = IntoFrame(Point3D(x, y, z));
  // The entry is dropped before the move, even if the move then fails.
  if (static_cast<std::size_t>(node) < s.nodeCache.size()) s.nodeCache[static_cast<std::size_t>(node)].valid = false;
  // Any non-zero status of SetNodeCoords is answered as 1.
  return c->SetNodeCoords(node, p) == 0 ? 0 : 1;
}

std::int16_t StaticSetNodeDenormalized(std::int32_t node, double x, double y) {
  MeshPipeline().normalizer.FromNormalized(&x, &y);
  return StaticSetNode(node, x, y, 0.0);
}

int TurnSign(const Point3D& a, const Point3D& b, const Point3D& c, double tol) {
  // The z component of (b - a) x (c - b); it scales as a length squared, hence the comparison with
  // tol squared. Example: a (0, 0), b (1, 0), c (1, 1) gives 1, so 1 for tol < 1.
  const double c2 = (b.x - a.x) * (c.y - b.y) - (c.x - b.x) * (b.y - a.y);
  const double t2 = tol * tol;
  if (c2 > t2) return 1;
  if (c2 < -t2) return -1;
  return 0;
}

int ElementOrientation(const std::vector<std::int32_t>& nodes, double tol) {
  std::size_t step = 0;
  switch (nodes.size()) {
    // Three or four nodes use indices 0, 1, 2; six or eight use 0, 2, 4.
    case 3: case 4: step = 1; break;
    case 6: case 8: step = 2; break;
    default: return 0;
  }
  Point3D p[3];
  for (std::size_t k = 0; k < 3; ++k)
    if (StaticGetNode(nodes[k * step], &p[k].x, &p[k].y, &p[k].z) != 0) return 0;
  return TurnSign(p[0], p[1], p[2], tol);
}

void ReverseAfterFirst(std::vector<std::int32_t>& list) {
  // Keeps the first node and reverses the rest, which flips the turn: [1, 2, 3, 4] becomes [1, 4,
  // 3, 2].
  if (list.size() >= 2) std::reverse(list.begin() + 1, list.end());
}

std::int32_t StaticAddElement(std::int32_t* nodes, std::int16_t type) {
  MeshPipelineState& s = MeshPipeline();
  ModContour* c = s.callbackStructure;
  if (c == nullptr) return 0;
  MeshPrep* prep = s.callbackStep != nullptr ? s.callbackStep->Prep() : nullptr;
  // Cutting needs a preparation with its user-elements flag on, and is off when both the
  // quick-mode flag and the global preparation flag are on.
  const bool split = prep != nullptr &&
                     !(prep->QuickModeFlag(-1) != 0 && GetMeshPrepGlobalFlag() != 0) &&
                     prep->UserElementsFlag(-1) != 0;
  // One-node elements, null lists and the uncut case go straight to the structure with the
  // original type.
  if (!split || type == -1 || nodes == nullptr) return c->AddElement(nodes, type);

  // The piece list lives in the pipeline state and is cleared for each element.
  NodePieceList& pieces = s.elementPieces;
  pieces.clear();
  SplitElementAtLines(*prep->impl, pieces, nodes, type);
  if (pieces.size() > 1) {
    const double tol = GetGeomTolerance();
    const int count = ElementTypeNodeCount(type);
    // A negative node count copies nothing, and ElementOrientation then answers 0, so no piece is
    // turned.
    const std::vector<std::int32_t> own(nodes, nodes + std::max(count, 0));
    const int o = ElementOrientation(own, tol);
    if (o != 0)
      for (NodePiece& piece : pieces) {
        const int turn = ElementOrientation(piece, tol);
        // Pieces with no clear turn are left as cut.
        if (turn != 0 && turn != o) ReverseAfterFirst(piece);
      }
  }
  std::int32_t last = 0;
  for (const NodePiece& piece : pieces) {
    std::int16_t kind;
    // Node count picks the type code; pieces of other sizes are not added.
    switch (piece.size()) {
      case 3: kind = 3; break;
      case 4: kind = 4; break;
      case 6: kind = 1; break;
      case 8: kind = 2; break;
      default: continue;
    }
    last = c->AddElement(piece.data(), kind);
  }
  // 0 when no piece had 3, 4, 6 or 8 nodes.
  return last;
}

std::int32_t* StaticGetElementNodes(std::int32_t element) {
  ModContour* c = MeshPipeline().callbackStructure;
  return c != nullptr ? c->GetElementNodes(element) : nullptr;
}

std::int16_t StaticGetElementNodeCount(std::int32_t element) {
  ModContour* c = MeshPipeline().callbackStructure;
  return c != nullptr ? static_cast<std::int16_t>(c->GetElementNodeCount(element)) : 0;
}

std::int16_t StaticDeleteNode(std::int32_t node) {
  ModContour* c = MeshPipeline().callbackStructure;
  return c != nullptr ? static_cast<std::int16_t>(c->DeleteNode(node)) : 1;
}

std::int16_t StaticDeleteElement(std::int32_t element) {
  ModContour* c = MeshPipeline().callbackStructure;
  return c != nullptr ? static_cast<std::int16_t>(c->DeleteElement(element)) : 1;
}

namespace {

std::int32_t BridgeNodeCount() {
  const ModContour* c = MeshPipeline().callbackStructure;
  // -1 tells the engines no run is installed.
  return c != nullptr ? static_cast<std::int32_t>(c->nodes.size()) : -1;
}

std::int32_t BridgeElementCount() {
  const ModContour* c = MeshPipeline().callbackStructure;
  return c != nullptr ? static_cast<std::int32_t>(c->elements.size()) : -1;
}

std::int16_t BridgeClearElementNodes(std::int32_t element) {
  ModContour* c = MeshPipeline().callbackStructure;
  if (c == nullptr || element < 1 || static_cast<std::size_t>(element) > c->elements.size()) return 1;
  // The element keeps its number; only its node list is emptied.
  c->elements[static_cast<std::size_t>(element - 1)].nodeIndices.clear();
  return 0;
}

// Marks an unreferenced node as removed; the meshing's read-back leaves it
// out. Node numbers do not change.
std::int16_t BridgeRemoveNode(std::int32_t node) {
  MeshPipelineState& s = MeshPipeline();
  const ModContour* c = s.callbackStructure;
  // node - 1 because IsNodeReferenced compares the elements' stored indices, which are 0-based.
  if (!IsStructureNode(c, node) || IsNodeReferenced(c, node - 1)) return 1;
  s.removedNodes.insert(node);
  return 0;
}

Point3D BridgeTransformPoint(const Point3D& local) {
  ModContour* c = MeshPipeline().callbackStructure;
  // The same structure mapping StaticAddNodesDenormalized uses for kinds 0 and 1.
  return c != nullptr ? c->InverseTransformPoint(local) : local;
}

bool BridgeFrameToGlobal(Point3D* p) {
  const Affine3D* frame = MeshPipeline().callbackFrame;
  // false with no frame or a null point; the point is then unchanged.
  if (frame == nullptr || p == nullptr) return false;
  *p = frame->TransformPoint(*p);
  return true;
}

bool BridgeFrameToLocal(Point3D* p) {
  const Affine3D* frame = MeshPipeline().callbackFrame;
  if (frame == nullptr || p == nullptr) return false;
  *p = frame->InverseTransformPoint(*p);
  return true;
}

}  // namespace

void InstallStaticBridge() {
  // The bridge is filled locally and handed over in one EngineSetBridge call.
  EngineBridge b;
  b.addNode = &StaticAddNode;
  b.getNode = &StaticGetNode;
  b.addNodeDenormalized = &StaticAddNodeDenormalized;
  b.getNodeNormalized = &StaticGetNodeNormalized;
  b.setNodeDenormalized = &StaticSetNodeDenormalized;
  b.addElement = &StaticAddElement;
  b.elementNodes = &StaticGetElementNodes;
  b.elementNodeCount = &StaticGetElementNodeCount;
  b.nodeCount = &BridgeNodeCount;
  b.elementCount = &BridgeElementCount;
  b.clearElementNodes = &BridgeClearElementNodes;
  b.removeNode = &BridgeRemoveNode;
  b.transformPoint = &BridgeTransformPoint;
  b.frameToGlobal = &BridgeFrameToGlobal;
  b.frameToLocal = &BridgeFrameToLocal;
  EngineSetBridge(b);
}
