// The meshing step's front object (MeshMesh) and its implementation object
// (d4MeshMesh): the second of a run's three steps, between the preparation
// (MeshPrep) and the post-processing. It runs the engine the options name
// and writes the nodes and elements into the structure through the callback
// bridge; while it is the bridge's callback step, the elements the engines
// deliver are cut at the preparation's user lines (StaticAddElement).
#pragma once

#include <cstdint>
#include <memory>

#include "mesh/engines/MeshOptions.h"

class MeshMesh;
class MeshPrep;
class ModContour;

class d4MeshMesh {
 public:
  explicit d4MeshMesh(MeshMesh* owner) : owner(owner) {}
  virtual ~d4MeshMesh() = default;
  d4MeshMesh(const d4MeshMesh&) = delete;
  d4MeshMesh& operator=(const d4MeshMesh&) = delete;

  MeshMesh* owner;             // not owned
  QUARNOPT options;            // copy of the options at construction
  MeshSizeRecord sizeRecord;   // copy of the size record
  // The structure's node and element counts just before an engine runs.
  std::int32_t nodesBefore = 0;
  std::int32_t elementsBefore = 0;
};

class MeshMesh {
 public:
  // Stores the pointers (prep and structure not owned), creates the
  // implementation object, points a null options or size-record pointer at
  // its copies and copies the given ones into it.
  MeshMesh(MeshPrep* prep, ModContour* structure, QUARNOPT* options, MeshSizeRecord* sizeRecord);
  virtual ~MeshMesh() = default;
  MeshMesh(const MeshMesh&) = delete;
  MeshMesh& operator=(const MeshMesh&) = delete;

  MeshPrep* Prep() const { return prep; }

  ModContour* structure;  // not owned
  QUARNOPT* options;      // the caller's, or impl's copy
  MeshSizeRecord* sizeRecord;
  std::unique_ptr<d4MeshMesh> impl;
  MeshPrep* prep;         // not owned
};
