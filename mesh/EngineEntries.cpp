/*
 * Keeps the mesher settings in one function-local static record that the setters write and the
 * getters read back, so values persist across calls. The meshing entries accept their inputs but
 * run no meshing and return kEngineMissing; the Coons allocation returns 0 and its release does
 * nothing.
 */
#include "mesh/EngineEntries.h"

namespace EngineEntry {

namespace {

// The settings the meshing step hands to the EMI mesher.
struct EmiSettings {
  MeshSizeRecord sizeRecord;
  std::int32_t* userNodes = nullptr;   // not owned
  std::int32_t* fixedNodes = nullptr;  // not owned
  std::int32_t quickMode = 0;
  double elementSize = 0.0;
  double targetSize = -1.0;
  std::int32_t targetSizeFixed = 0;
  std::int16_t coonsVariant = 0;
};

// Created on the first call, so every entry point shares this one record.
EmiSettings& Settings() {
  static EmiSettings settings;
  return settings;
}

}  // namespace

// Every argument is ignored and the call always reports kEngineMissing.
std::int16_t RunEmiMesher(std::int16_t /*type*/, std::int32_t /*count*/, std::int32_t* /*counts*/,
                          std::int32_t** /*lists*/, QUARNOPT* /*options*/, StaticInterface* /*si*/,
                          std::int8_t /*nodesOnly*/) {
  return kEngineMissing;
}

MeshSizeRecord* EmiGetSizeRecord() { return &Settings().sizeRecord; }
void EmiSetUserNodeList(std::int32_t* list) { Settings().userNodes = list; }
void EmiSetFixedNodeList(std::int32_t* list) { Settings().fixedNodes = list; }
void EmiSetQuickMode(std::int32_t quick) { Settings().quickMode = quick; }
void EmiSetElementSize(double size) { Settings().elementSize = size; }
void EmiSetTargetSize(double size) { Settings().targetSize = size; }
double EmiGetTargetSize() { return Settings().targetSize; }
std::int32_t EmiIsTargetSizeFixed() { return Settings().targetSizeFixed; }

std::int16_t AllocCoons(std::int32_t /*n*/) { return 0; }

std::int16_t MeshCoons(std::int32_t* /*counts*/, std::int32_t** /*sides*/, std::int16_t /*type*/,
                       EngineAddNodeFn /*addNode*/, EngineGetNodeFn /*getNode*/, EngineAddElementFn /*addElement*/) {
  return kEngineMissing;
}

void FreeCoons() {}

void SetCoonsVariant(std::int16_t variant) {
  // Values outside 0..2 fall back to 0; for example, 5 is stored as 0.
  Settings().coonsVariant = variant >= 0 && variant <= 2 ? variant : 0;
}

std::int16_t MeshIsoparametric(std::int32_t* /*boundary*/, std::int16_t a, std::int16_t b, std::int16_t /*type*/,
                               EngineAddNodeFn /*addNode*/, EngineGetNodeFn /*getNode*/,
                               EngineAddElementFn /*addElement*/) {
  // Both side counts must be at least 2: a = 1 returns 6 before the missing-engine code.
  if (a < 2 || b < 2) return 6;
  return kEngineMissing;
}

}  // namespace EngineEntry
