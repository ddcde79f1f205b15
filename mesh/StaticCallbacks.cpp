/*
 * Implements the node and element callbacks that a meshing engine calls, all working on the
 * structure and frame held in the shared pipeline state. Incoming coordinates are mapped into the
 * frame by its inverse transform, and outgoing ones are mapped back out. Normalized variants go
 * through the pipeline's normalizer first. An added element may be split at lines by the prep
 * step, with each piece's winding made to match the original. InstallStaticBridge registers these
 * functions with the engine, so the pipeline state must be set before the engine calls them.
 */
#include "mesh/StaticCallbacks.h"

#include <algorithm>

#include "geometry/Affine3D.h"
#include "geometry/GeomTolerance.h"
#include "mesh/MeshMesh.h"
#include "mesh/MeshPrep.h"
#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/StaticInterface.h"
#include "mesh/engines/ViewInterface.h"
#include "mesh/prep/ElementSplitter.h"
#include "modeller/kernel/ModContour.h"

namespace {

// Nodes of the callback structure that exist: 1 .. its node list's size.
bool IsStructureNode(const ModContour* c, std::int32_t node) {
  // Node numbers are 1-based, so 0 and anything past the list size are rejected; a null structure
  // counts as no node.
  return c != nullptr && node >= 1 && static_cast<std::size_t>(node) <= c->nodes.size();
}

// Maps a point into the frame with the inverse transform; without a frame the point passes through
// unchanged.
Point3D IntoFrame(const Point3D& p) {
  const Affine3D* frame = MeshPipeline().callbackFrame;
  return frame != nullptr ? frame->InverseTransformPoint(p) : p;
}

// The reverse of IntoFrame, taking frame coordinates back out.
Point3D OutOfFrame(const Point3D& p) {
  const Affine3D* frame = MeshPipeline().callbackFrame;
  return frame != nullptr ? frame->TransformPoint(p) : p;
}

// The structure's elements that name the node (0-based index).
bool IsNodeReferenced(const ModContour* c, std::int32_t index) {
  // Element node lists are compared against a 0-based index, which is why callers pass node - 1.
  for (const ModContourElem& e : c->elements)
    if (std::find(e.nodeIndices.begin(), e.nodeIndices.end(), index) != e.nodeIndices.end()) return true;
  return false;
}

}  // namespace

std::int32_t StaticAddNode(double x, double y, double z, std::int16_t kind) {
  ModContour* c = MeshPipeline().callbackStructure;
  // Returns 0 when there is no structure, since node numbers start at 1.
  if (c == nullptr) return 0;
  const Point3D p = IntoFrame(Point3D(x, y, z));
  // The view is marked with the coordinates as given, before the frame mapping.
  ViewMarkNode(x, y);
  return c->AddNode(p, kind);
}

std::int32_t StaticFindNode(double x, double y, double z, std::int16_t kind) {
  ModContour* c = MeshPipeline().callbackStructure;
  if (c == nullptr) return 0;
  return c->FindNode(IntoFrame(Point3D(x, y, z)), kind);
}

std::int32_t StaticAddNodeDenormalized(double x, double y, std::int16_t kind) {
  // Normalized x and y become model coordinates in place; the node lies at z = 0.
  MeshPipeline().normalizer.FromNormalized(&x, &y);
  return StaticAddNode(x, y, 0.0, kind);
}

std::int16_t StaticGetNode(std::int32_t node, double* x, double* y, double* z) {
  MeshPipelineState& s = MeshPipeline();
  ModContour* c = s.callbackStructure;
  if (!IsStructureNode(c, node)) return 1;
  Point3D p;
  // The cache is indexed by node number and holds frame coordinates, because the frame mapping is
  // applied on every read, so a new frame does not invalidate it.
  if (s.nodeCacheEnabled != 0) {
    const auto n = static_cast<std::size_t>(node);
    // Grows to 16 slots past the node, so runs of rising node numbers need fewer resizes.
    if (n >= s.nodeCache.size()) s.nodeCache.resize(n + 16);
    StaticNodeCacheEntry& entry = s.nodeCache[n];
    if (!entry.valid) {
      const std::int32_t status = c->GetNodeCoords(node, &entry.point);
      // A failed read leaves the entry invalid and returns the structure's status, so the next
      // call retries.
      if (status != 0) return static_cast<std::int16_t>(status);
      entry.valid = true;
    }
    p = entry.point;
  } else {
    const std::int32_t status = c->GetNodeCoords(node, &p);
    if (status != 0) return static_cast<std::int16_t>(status);
  }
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
  // z is dropped after the frame mapping; only x and y are normalized.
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
  // The cached entry is invalidated before the write, so a later StaticGetNode rereads the
  // structure even if the write fails.
  if (static_cast<std::size_t>(node) < s.nodeCache.size()) s.nodeCache[static_cast<std::size_t>(node)].valid = false;
  // Any nonzero status from the structure is reported as 1.
  return c->SetNodeCoords(node, p) == 0 ? 0 : 1;
}

std::int16_t StaticSetNodeDenormalized(std::int32_t node, double x, double y) {
  MeshPipeline().normalizer.FromNormalized(&x, &y);
  return StaticSetNode(node, x, y, 0.0);
}

int TurnSign(const Point3D& a, const Point3D& b, const Point3D& c, double tol) {
  // This is the z component of (b - a) × (c - b). For a = (0,0), b = (1,0), c = (1,1) it is 1·1 −
  // 0·0 = 1, a left turn, giving 1. It is compared with tol squared because it has units of length
  // squared.
  const double c2 = (b.x - a.x) * (c.y - b.y) - (c.x - b.x) * (b.y - a.y);
  const double t2 = tol * tol;
  if (c2 > t2) return 1;
  if (c2 < -t2) return -1;
  return 0;
}

int ElementOrientation(const std::vector<std::int32_t>& nodes, double tol) {
  // Three- and four-node elements use nodes 0, 1 and 2; six- and eight-node ones take every second
  // node, 0, 2 and 4. Any other size, or a node that cannot be read, gives 0, meaning unknown.
  std::size_t step = 0;
  switch (nodes.size()) {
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
  // Keeps the first node and reverses the rest, flipping the winding: [a,b,c,d] becomes [a,d,c,b].
  // Six nodes [n0,n1,n2,n3,n4,n5] become [n0,n5,n4,n3,n2,n1], so even positions still hold the
  // nodes that were at even positions.
  if (list.size() >= 2) std::reverse(list.begin() + 1, list.end());
}

std::int32_t StaticAddElement(std::int32_t* nodes, std::int16_t type) {
  MeshPipelineState& s = MeshPipeline();
  ModContour* c = s.callbackStructure;
  if (c == nullptr) return 0;
  MeshPrep* prep = s.callbackStep != nullptr ? s.callbackStep->Prep() : nullptr;
  // Splitting needs a prep step whose user-elements flag is set. It is skipped when both its
  // quick-mode flag and the global prep flag are set.
  const bool split = prep != nullptr &&
                     !(prep->QuickModeFlag(-1) != 0 && GetMeshPrepGlobalFlag() != 0) &&
                     prep->UserElementsFlag(-1) != 0;
  // Without splitting, or with a type of -1 or null nodes, the element goes to the structure
  // unchanged.
  if (!split || type == -1 || nodes == nullptr) return c->AddElement(nodes, type);

  NodePieceList& pieces = s.elementPieces;
  // The pipeline's piece list is reused across calls, so it is cleared before the splitter fills
  // it.
  pieces.clear();
  SplitElementAtLines(*prep->impl, pieces, nodes, type);
  // A single piece is added as produced; only real splits are reoriented against the original
  // element.
  if (pieces.size() > 1) {
    const double tol = GetGeomTolerance();
    const int count = ElementTypeNodeCount(type);
    // A negative node count for the type is clamped to 0, giving an empty list whose orientation
    // is 0.
    const std::vector<std::int32_t> own(nodes, nodes + std::max(count, 0));
    const int o = ElementOrientation(own, tol);
    // When the original's orientation is unknown, pieces are left as they are; pieces whose own
    // turn is unknown are also kept.
    if (o != 0)
      for (NodePiece& piece : pieces) {
        const int turn = ElementOrientation(piece, tol);
        if (turn != 0 && turn != o) ReverseAfterFirst(piece);
      }
  }
  std::int32_t last = 0;
  for (const NodePiece& piece : pieces) {
    std::int16_t kind;
    // Piece sizes map to element kinds 3→3, 4→4, 6→1, 8→2; pieces of any other size are dropped.
    switch (piece.size()) {
      case 3: kind = 3; break;
      case 4: kind = 4; break;
      case 6: kind = 1; break;
      case 8: kind = 2; break;
      default: continue;
    }
    last = c->AddElement(piece.data(), kind);
  }
  // The result of the last AddElement call, or 0 when no piece was added.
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
  // Returns -1 without a structure, distinct from an empty structure's 0.
  return c != nullptr ? static_cast<std::int32_t>(c->nodes.size()) : -1;
}

std::int32_t BridgeElementCount() {
  const ModContour* c = MeshPipeline().callbackStructure;
  return c != nullptr ? static_cast<std::int32_t>(c->elements.size()) : -1;
}

std::int16_t BridgeClearElementNodes(std::int32_t element) {
  ModContour* c = MeshPipeline().callbackStructure;
  if (c == nullptr || element < 1 || static_cast<std::size_t>(element) > c->elements.size()) return 1;
  // Element numbers are 1-based. The element stays in the list with no nodes, so later element
  // numbers do not shift.
  c->elements[static_cast<std::size_t>(element - 1)].nodeIndices.clear();
  return 0;
}

// Marks an unreferenced node as removed; the meshing's read-back leaves it
// out. Node numbers do not change.
std::int16_t BridgeRemoveNode(std::int32_t node) {
  MeshPipelineState& s = MeshPipeline();
  const ModContour* c = s.callbackStructure;
  // A node still named by an element cannot be removed.
  if (!IsStructureNode(c, node) || IsNodeReferenced(c, node - 1)) return 1;
  s.removedNodes.insert(node);
  return 0;
}

Point3D BridgeTransformPoint(const Point3D& local) {
  ModContour* c = MeshPipeline().callbackStructure;
  // Uses the structure's own inverse transform, not the callback frame.
  return c != nullptr ? c->InverseTransformPoint(local) : local;
}

bool BridgeFrameToGlobal(Point3D* p) {
  const Affine3D* frame = MeshPipeline().callbackFrame;
  // Without a frame, or with a null point, returns false and leaves the point as it is.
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
  // Each slot points at a function in this file, and the engine receives the whole set in one
  // EngineSetBridge call.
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
