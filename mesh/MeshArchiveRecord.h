// The mesh object's record in the host's archive, format version 1, in the
// encoding that the three objects share (model/ArchiveEncoding.h):
//
//   1 version int32 (1)             9 edgeNodeLists: map edge id -> (vector of
//   2 elementSize double              int32 nodes, double length)
//   3 elementType int32            10 segments: vector of (int32, int32)
//   4 elementCount int32           11 nodeSupports: map node -> six int32 flags
//   5 useNodeMeshSizes int32 1/0   12 nodeDirections: map node -> (cos, sin)
//   6 elements: vector of vectors  13 loadRecords: vector of pieces, each local
//     of int32 (count, indices)       edge, element, load id (int32), piece
//   7 nodeX: vector of double         start, piece end, load start, load end
//   8 nodeY: vector of double         (double), first node, second node (int32)
//                                  14 contourElementLists: map id -> vector of int32
//                                  15 boundarySpacing double
//
// Maps are written in ascending key order. The working lists of a meshing,
// the linked model and the cursors are not part of the record.
#pragma once

#include "mesh/MeshData.h"
#include "platform/Archive.h"

inline constexpr std::int32_t kMeshArchiveVersion = 1;

// Writes the record of `d` (the archive must be storing). Archive failures
// (a loading archive, a file error) pass as CArchiveException.
void StoreMeshRecord(CArchive& ar, const MeshData& d);

// Reads one record into `out`. The whole record is read into scratch space:
// every count is checked against the bytes left before its items are read
// (so a damaged count never allocates or loops beyond the archive), map keys
// must ascend, the version must be 1, and the record must pass CheckMeshData.
// Only then is `out` replaced; on any fault `out` is unchanged and the fault
// names the offending item. The archive has advanced by an unspecified amount
// after a fault. Never throws: archive exceptions and allocation failures
// become faults (Truncated, Unreadable).
MeshDataError LoadMeshRecord(CArchive& ar, MeshData& out);
