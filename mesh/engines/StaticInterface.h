// The static interface of the engine callback bridge.
//
// The engines, the Delaunay driver feed and the preparation and
// post-processing steps read and write nodes and elements through the
// bridge's Static* callbacks (mesh/pipeline/StaticCallbacks.h), which work on the
// callback structure of the pipeline state. A StaticInterface installs that
// structure, the running meshing step and an optional frame for the lifetime
// of a step; the step makes it current itself (SetCurrentStaticInterface).
#pragma once

#include <cstdint>

class ModContour;
class MeshMesh;
struct Affine3D;

class StaticInterface {
 public:
  // Sets the callback structure, step and frame (each may be null; none is
  // owned), keeping the ones installed before. The node cache is not
  // touched.
  StaticInterface(ModContour* structure, MeshMesh* step, const Affine3D* frame);
  // Installs again the structure, step and frame that were installed at
  // construction, so that interfaces nest (a step inside another, a
  // preparation built during a run); the node cache is emptied when the
  // structure changes back.
  virtual ~StaticInterface();
  StaticInterface(const StaticInterface&) = delete;
  StaticInterface& operator=(const StaticInterface&) = delete;

  // Sets the callback structure and frame and empties the node cache; the
  // step stays.
  void Reset(ModContour* structure, const Affine3D* frame);
  // Clears the callback structure and step and empties the node cache.
  void Detach();

 private:
  ModContour* previousStructure_;
  MeshMesh* previousStep_;
  const Affine3D* previousFrame_;
};

// The interface of the running step (null at load; not owned).
void SetCurrentStaticInterface(StaticInterface* s);
StaticInterface* GetCurrentStaticInterface();

// Makes an interface current for a scope and the previous one current again
// at its end.
class CurrentStaticInterfaceScope {
 public:
  explicit CurrentStaticInterfaceScope(StaticInterface* s) : previous_(GetCurrentStaticInterface()) {
    SetCurrentStaticInterface(s);
  }
  ~CurrentStaticInterfaceScope() { SetCurrentStaticInterface(previous_); }
  CurrentStaticInterfaceScope(const CurrentStaticInterfaceScope&) = delete;
  CurrentStaticInterfaceScope& operator=(const CurrentStaticInterfaceScope&) = delete;

 private:
  StaticInterface* previous_;  // not owned
};

// The switch that, with the preparation's quick mode, would bypass element
// cutting (0; nothing sets it).
std::uint8_t GetMeshPrepGlobalFlag();
