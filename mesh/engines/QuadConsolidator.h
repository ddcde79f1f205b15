#pragma once
// The front of the quadrilateral consolidation: binds the engine
// (TrianglePairConsolidation.h) to the pipeline's callback bridge, whose
// current structure holds the triangle mesh.
//
// The meshing step constructs a QuadConsolidator on its stack, calls
// SetInterface with its StaticInterface and then ConsolidateQuads with the
// consolidation threshold of the mesh options (the pipeline's own entry uses
// -0.3: pairs with a merge value of at least 0.3 qualify). A non-zero code is
// for the meshing step to log; the engine writes no message.

#include <cstdint>

class StaticInterface;

class QuadConsolidator {
 public:
  QuadConsolidator() = default;

  // Stores the interface in the engine state; it is only tested for being
  // non-null (not owned, never cleared by the engine).
  void SetInterface(StaticInterface* interface);

  // Merges triangle pairs of the current structure into quadrilaterals.
  // Answers 0 at once when no interface was set or the bridge serves no
  // structure. A threshold outside [-1, 1] (or not a number) is taken as 0;
  // the engine then runs with candidate threshold -threshold, so that pairs
  // with a merge value >= -threshold are merged. Codes: ConsolidateTrianglePairs.
  int ConsolidateQuads(double threshold);
};

// The callbacks that ConsolidateQuads hands to the engine, over the bridge.
// Node and element numbers are 1-based.
std::int32_t ConsolidationGetNodeXY(std::int32_t node, double* x, double* y);             // 0 always
std::int32_t ConsolidationGetNodeXYZ(std::int32_t node, double* x, double* y, double* z);  // 0 always
const std::int32_t* ConsolidationGetElementNodes(std::int32_t element);
// Node count 3, 4, 6, 8 gives element type code 3, 4, 1, 2 (any other 0); the
// tag is not used. The element number the bridge answers.
std::int32_t ConsolidationAddElement(const std::int32_t* nodes, std::int32_t nodeCount, std::int32_t tag);
// Takes the dropped node (the mid-side node of a merged diagonal, which no
// element references any more) out of the mesh through the bridge; 0.
std::int32_t ConsolidationDropNode(std::int32_t node);
// Empties the element's node list in place (it keeps its number); 0.
std::int32_t ConsolidationDeleteElement(std::int32_t element);
std::int32_t ConsolidationGetElementNodeCount(std::int32_t element);
std::int32_t ConsolidationNodeExists(std::int32_t node);        // 1
std::int32_t ConsolidationElementExists(std::int32_t element);  // 1
// Adds a node through the bridge; 0. No caller in the pipeline.
std::int32_t ConsolidationAddNode(double x, double y, double z, std::int16_t flag);
// Keeps a pointer that nothing reads. No caller in the pipeline.
void ConsolidationStorePointer(void* pointer);
