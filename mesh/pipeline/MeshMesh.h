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
class StaticInterface;

class d4MeshMesh {
 public:
  explicit d4MeshMesh(MeshMesh* owner) : owner(owner) {}
  virtual ~d4MeshMesh() = default;
  d4MeshMesh(const d4MeshMesh&) = delete;
  d4MeshMesh& operator=(const d4MeshMesh&) = delete;

  // Erases the new elements (from elementsBefore on) whose centroid lies
  // strictly inside a blocked contour (or, for the Coons method, a hole) and
  // whose nodes all lie inside or on it. Answers 1.
  std::uint8_t RemoveElementsInBlockedRegions(StaticInterface* si);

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

  // Runs the engine of the options' method on the prepared boundary and
  // writes nodes and elements into the structure through the bridge:
  //   0 Coons: the sides of BuildCoonsSides into the Coons patch mesher;
  //   1 isoparametric: the boundary list into the isoparametric mesher;
  //   2 Delaunay: the boundary, hole, inner and fixed node lists into the
  //     Delaunay driver (after the node pre-pass of the EMI mesher when the
  //     options' flags have bit value 2), the driver's quadrilaterals split
  //     into triangles when the element code asks for triangles, then, for
  //     quadrilateral element codes, triangle pairs merged by the
  //     consolidation;
  //   any other method runs no engine.
  // kind is the node kind of the driver's new nodes (quick mode: 1). Engine
  // failures are logged ("Coons error #%d", "Izopar error #%d", "Delaunay
  // error #%d", "Consolidation error #%d" with their suffixes, level 2). A
  // first Delaunay failure sets the preparation's retry flag; a Coons failure
  // raises its failure state. The options' maxSize is restored and the
  // engines' settings reset on every path. Answers 1 for success, 0 for
  // failure (also at once for Coons after a failed Coons attempt of the run).
  std::int32_t Generate(std::int16_t kind);

  ModContour* structure;  // not owned
  QUARNOPT* options;      // the caller's, or impl's copy
  MeshSizeRecord* sizeRecord;
  std::unique_ptr<d4MeshMesh> impl;
  MeshPrep* prep;         // not owned
};
