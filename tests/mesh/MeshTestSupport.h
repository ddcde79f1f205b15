// Shared fixtures of the mesh object's tests.
#pragma once

#include <vector>

#include "mesh/MeshArchiveRecord.h"
#include "mesh/ZarpMesh2D.h"
#include "platform/Archive.h"

// A new mesh object with one reference, released by the caller.
inline ZarpMesh2D* NewMesh() {
  CComObject<ZarpMesh2D>* p = nullptr;
  if (CComObject<ZarpMesh2D>::CreateInstance(&p) != S_OK) return nullptr;
  p->AddRef();
  return p;
}

// A hand-built mesh: a 2 x 2 square split into a quadrilateral and a
// triangle on its right (nodes 0..4), with every kind of link filled.
//
//   3 ------ 2
//   |        | \
//   |   q0   |  4      q0 = 0 1 2 3, t1 = 1 4 2
//   |        | /
//   0 ------ 1
// The object's IZarpMesh2D (its IUnknown is reached through more than one base).
inline IZarpMesh2D* Face(ZarpMesh2D* m) { return m; }

inline MeshData HandMesh() {
  MeshData d;
  d.elementSize = 0.5;
  d.elementType = 0;
  d.useNodeMeshSizes = false;
  d.boundarySpacing = 0.25;
  d.nodeX = {0, 2, 2, 0, 3};
  d.nodeY = {0, 0, 2, 2, 1};
  d.elements = {{0, 1, 2, 3}, {1, 4, 2}};
  d.elementCount = 2;
  d.edgeNodeLists[1] = {{0, 1}, 2.0};
  d.edgeNodeLists[4] = {{3, 0}, 2.0};
  d.edgeNodeLists[9] = {{}, 0.0};  // an emptied list
  d.segments = {{0, 1}, {1, 4}, {4, 2}, {2, 3}, {3, 0}};
  MeshNodeSupport s;
  const bool f[6] = {true, true, false, false, false, true};
  s.Assign(f);
  d.nodeSupports[0] = s;
  d.nodeSupports[3] = s;
  d.nodeDirections[1] = {0.6, 0.8};
  MeshLoadRecord r;
  r.firstNode = 1;
  r.secondNode = 4;
  r.pieceStart = 0.2;
  r.pieceEnd = 1.0;
  r.loadStart = 0.0;
  r.loadEnd = 0.5;
  r.localEdge = 0;
  r.element = 1;
  r.loadId = 12;
  d.loadRecords = {r};
  d.contourElementLists[2] = {1};
  d.contourElementLists[5] = {};
  return d;
}

inline std::vector<uint8_t> StoreRecord(const MeshData& d) {
  auto ar = CArchive::ForStoring();
  StoreMeshRecord(*ar, d);
  return ar->Buffer();
}

inline std::vector<uint8_t> StoreObject(ZarpMesh2D* m) {
  auto ar = CArchive::ForStoring();
  m->Serialize(ar.get());
  return ar->Buffer();
}

inline HRESULT LoadObject(ZarpMesh2D* m, std::vector<uint8_t> bytes) {
  auto ar = CArchive::ForLoading(std::move(bytes));
  return m->Serialize(ar.get());
}
