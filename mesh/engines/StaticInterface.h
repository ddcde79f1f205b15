// The static interface of the engine callback bridge.
//
// The engines, the Delaunay driver feed and the preparation and
// post-processing steps read and write nodes and elements through the
// bridge's Static* callbacks (mesh/StaticCallbacks.h), which work on the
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
  // owned). The node cache is not touched.
  StaticInterface(ModContour* structure, MeshMesh* step, const Affine3D* frame);
  // Clears the callback structure and step; the frame stays.
  virtual ~StaticInterface();
  StaticInterface(const StaticInterface&) = delete;
  StaticInterface& operator=(const StaticInterface&) = delete;

  // Sets the callback structure and frame and empties the node cache; the
  // step stays.
  void Reset(ModContour* structure, const Affine3D* frame);
  // Clears the callback structure and step and empties the node cache.
  void Detach();
};

// The interface of the running step (null at load; not owned). No step clears
// it: after a run it still names the last step's interface.
void SetCurrentStaticInterface(StaticInterface* s);
StaticInterface* GetCurrentStaticInterface();

// The switch that, with the preparation's quick mode, would bypass element
// cutting (0; nothing sets it).
std::uint8_t GetMeshPrepGlobalFlag();
