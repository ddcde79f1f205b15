/*
 * Installs a callback structure, step and frame into the shared pipeline state for the life of an
 * object, saving the values found there and putting them back on destruction. Reset and Detach
 * change the installed values in place. The free functions read and write the pipeline's current
 * interface and its preparation flag.
 */
#include "mesh/engines/StaticInterface.h"

#include "mesh/engines/MeshPipelineState.h"

StaticInterface::StaticInterface(ModContour* structure, MeshMesh* step, const Affine3D* frame)
    : previousStructure_(MeshPipeline().callbackStructure),
      previousStep_(MeshPipeline().callbackStep),
      previousFrame_(MeshPipeline().callbackFrame) {
  MeshPipelineState& s = MeshPipeline();
  s.callbackStructure = structure;
  s.callbackStep = step;
  s.callbackFrame = frame;
}

StaticInterface::~StaticInterface() {
  MeshPipelineState& s = MeshPipeline();
  // Cached nodes belong to the structure being left, so they are dropped only when a different
  // structure comes back.
  if (s.callbackStructure != previousStructure_) s.nodeCache.clear();
  s.callbackStructure = previousStructure_;
  s.callbackStep = previousStep_;
  s.callbackFrame = previousFrame_;
}

void StaticInterface::Reset(ModContour* structure, const Affine3D* frame) {
  MeshPipelineState& s = MeshPipeline();
  s.callbackStructure = structure;
  s.nodeCache.clear();
  s.callbackFrame = frame;
}

void StaticInterface::Detach() {
  MeshPipelineState& s = MeshPipeline();
  s.callbackStructure = nullptr;
  s.callbackStep = nullptr;
  s.nodeCache.clear();
}

void SetCurrentStaticInterface(StaticInterface* s) { MeshPipeline().currentStaticInterface = s; }
StaticInterface* GetCurrentStaticInterface() { return MeshPipeline().currentStaticInterface; }
std::uint8_t GetMeshPrepGlobalFlag() { return MeshPipeline().meshPrepGlobalFlag; }
