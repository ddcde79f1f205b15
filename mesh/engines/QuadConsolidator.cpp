/*
 * Adapts the triangle-pair consolidation engine to the pipeline's engine bridge. ConsolidateQuads
 * checks that an interface was set and that the bridge has every member the callbacks need. It
 * then hands the engine free functions that each forward one request to the current bridge. Each
 * forwarding function looks the bridge up again on every call and skips the request when the
 * member it needs is absent.
 */
#include "mesh/engines/QuadConsolidator.h"

#include "mesh/engines/EngineState.h"
#include "mesh/engines/TrianglePairConsolidation.h"

namespace {
// The bridge serves a structure: every member the callbacks use is installed
// and the structure reports its sizes.
bool BridgeServesStructure(const EngineBridge& b, std::int32_t* nodes, std::int32_t* elements) {
  // removeNode and addNode are not required here; the callbacks that use them test for them on
  // each call instead.
  if (b.nodeCount == nullptr || b.elementCount == nullptr || b.getNode == nullptr || b.elementNodes == nullptr ||
      b.elementNodeCount == nullptr || b.addElement == nullptr || b.clearElementNodes == nullptr) {
    return false;
  }
  *nodes = b.nodeCount();
  *elements = b.elementCount();
  // A negative count from either member counts as no structure, so ConsolidateQuads answers 0.
  return *nodes >= 0 && *elements >= 0;
}
}  // namespace

void QuadConsolidator::SetInterface(StaticInterface* interface) { Engines().consolidation.interface = interface; }

int QuadConsolidator::ConsolidateQuads(double threshold) {
  if (Engines().consolidation.interface == nullptr) return 0;
  std::int32_t nodes = 0;
  std::int32_t elements = 0;
  if (!BridgeServesStructure(EngineGetBridge(), &nodes, &elements)) return 0;
  // A NaN fails both comparisons and becomes 0. The sign is flipped for the engine, so a threshold
  // of -0.3 reaches it as 0.3.
  if (!(threshold >= -1.0 && threshold <= 1.0)) threshold = 0.0;
  return ConsolidateTrianglePairs(-threshold, &ConsolidationGetNodeXY, &ConsolidationGetElementNodes,
                                  &ConsolidationAddElement, &ConsolidationDropNode, &ConsolidationDeleteElement, nodes,
                                  elements, &ConsolidationGetElementNodeCount, &ConsolidationNodeExists,
                                  &ConsolidationElementExists);
}

std::int32_t ConsolidationGetNodeXY(std::int32_t node, double* x, double* y) {
  double z = 0.0;
  // The z coordinate is read into a local and dropped; only x and y reach the engine.
  ConsolidationGetNodeXYZ(node, x, y, &z);
  return 0;
}

std::int32_t ConsolidationGetNodeXYZ(std::int32_t node, double* x, double* y, double* z) {
  const EngineBridge& b = EngineGetBridge();
  if (b.getNode != nullptr) b.getNode(node, x, y, z);
  return 0;
}

const std::int32_t* ConsolidationGetElementNodes(std::int32_t element) {
  const EngineBridge& b = EngineGetBridge();
  return b.elementNodes != nullptr ? b.elementNodes(element) : nullptr;
}

std::int32_t ConsolidationAddElement(const std::int32_t* nodes, std::int32_t nodeCount, std::int32_t) {
  // Example: 6 nodes give code 1, while 5 nodes give 0, which is still passed on to addElement.
  const std::int16_t code = nodeCount == 3 ? 3 : nodeCount == 4 ? 4 : nodeCount == 6 ? 1 : nodeCount == 8 ? 2 : 0;
  const EngineBridge& b = EngineGetBridge();
  if (b.addElement == nullptr || nodeCount < 0 || nodeCount > 8) return 0;
  // Nine zero-filled slots, so after at most eight copied nodes the bridge sees the unused entries
  // as 0.
  std::int32_t list[9] = {};
  for (std::int32_t i = 0; i < nodeCount; ++i) list[i] = nodes[i];
  return b.addElement(list, code);
}

std::int32_t ConsolidationDropNode(std::int32_t node) {
  const EngineBridge& b = EngineGetBridge();
  if (b.removeNode != nullptr) b.removeNode(node);
  return 0;
}

std::int32_t ConsolidationDeleteElement(std::int32_t element) {
  const EngineBridge& b = EngineGetBridge();
  if (b.clearElementNodes != nullptr) b.clearElementNodes(element);
  return 0;
}

std::int32_t ConsolidationGetElementNodeCount(std::int32_t element) {
  const EngineBridge& b = EngineGetBridge();
  return b.elementNodeCount != nullptr ? static_cast<std::int32_t>(b.elementNodeCount(element)) : 0;
}

// Every number counts as present, so the engine never skips a node or element as missing.
std::int32_t ConsolidationNodeExists(std::int32_t) { return 1; }
std::int32_t ConsolidationElementExists(std::int32_t) { return 1; }

std::int32_t ConsolidationAddNode(double x, double y, double z, std::int16_t flag) {
  const EngineBridge& b = EngineGetBridge();
  if (b.addNode != nullptr) b.addNode(x, y, z, flag);
  return 0;
}

void ConsolidationStorePointer(void* pointer) { Engines().consolidation.storedPointer = pointer; }
