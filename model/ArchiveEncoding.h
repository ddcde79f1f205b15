// The archive encoding shared by the model, mesh and analysis objects' Serialize:
// flag and text forms and the containers they store, on top of CArchive's
// little-endian primitives (int32 4 bytes, int16 2, double 8, BYTE 1, CString).
//
// Flags:
//   byte flag   one BYTE 0 or 1; loads any non-zero byte as true (ArchiveByteFlag)
//   int32 flag  int32 0 or 1; loads any non-zero value as true (ArchiveBool)
// ANSI text (AnsiText): int32 n, then the n bytes of the text converted to the
// active ANSI code page, no terminator.
//
// Containers:
//   vector  int32 count, then each element in order
//   map     int32 count, then key and value of each entry in ascending key order
//   pair    first, then second
// Loading empties the target first, reads the count, and for a count of 0 or
// less reads nothing more. A map reads each value into one scratch value and
// assigns it to its key, so a repeated key keeps the later value.
//
// Counts are data, not trust: a count never reserves memory by itself; each
// element is read and appended in turn, so a damaged count ends in the
// archive's end-of-file exception (CArchiveException::endOfFile). Archive
// exceptions pass through unchanged: the container being loaded keeps the
// items read before the failure. The encoding checks nothing else.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/Archive.h"
#include "platform/ComTypes.h"

// The mesh object's record per model edge: the mesh nodes along the edge from
// its first node, and the length of the polyline through them.
// Stream order: nodes (vector of int32), length (double).
struct MeshEdgeNodeList {
  std::vector<int> nodes;
  double length = 0.0;
  bool operator==(const MeshEdgeNodeList&) const = default;
};

// The mesh object's six restraint flags of one mesh node, in the order of the
// model's support flags. Stream order: six int32 flags.
struct MeshNodeSupport {
  bool flags[6] = {false, false, false, false, false, false};

  void Assign(const bool values[6]) {
    for (int i = 0; i < 6; ++i) flags[i] = values[i];
  }
  void Merge(const bool values[6]) {
    for (int i = 0; i < 6; ++i) flags[i] = flags[i] || values[i];
  }
  bool operator==(const MeshNodeSupport&) const = default;
};

// One piece of a model edge load lying on one element edge.
// Stream order (not the declaration order): localEdge, element, loadId,
// pieceStart, pieceEnd, loadStart, loadEnd, firstNode, secondNode.
struct MeshLoadRecord {
  int firstNode = 0;      // mesh node at the start of the piece
  int secondNode = 0;     // mesh node at its end
  double pieceStart = 0;  // where the load begins on the piece (fraction of the piece)
  double pieceEnd = 0;    // where it ends on the piece
  double loadStart = 0;   // load parameter (0 at its start, 1 at its end) at pieceStart
  double loadEnd = 0;     // load parameter at pieceEnd
  int localEdge = 0;      // element edge: 0 nodes 1-2, 1 nodes 2-3, 2 nodes 3-1 or 3-4, 3 nodes 4-1
  int element = 0;        // 0-based element index
  int loadId = 0;         // the model's edge-load id
  bool operator==(const MeshLoadRecord&) const = default;
};

// Int32 flag proxy bound to one bool (not owned).
class ArchiveBool {
 public:
  explicit ArchiveBool(bool* value) : value_(value) {}
  bool* Target() const { return value_; }

 private:
  bool* value_;
};

// Byte flag proxy bound to one bool (not owned).
class ArchiveByteFlag {
 public:
  explicit ArchiveByteFlag(bool* value) : value_(value) {}
  bool* Target() const { return value_; }

 private:
  bool* value_;
};

// ANSI text proxy bound to one BSTR (not owned). Loading replaces *text with a
// new BSTR (the old one is freed); a null BSTR stores as the empty text.
// All n bytes are consumed, but the text ends at the first NUL among them. A
// negative length loads as the empty text; a length beyond the bytes left in
// the archive raises end of file before anything is allocated.
class AnsiText {
 public:
  explicit AnsiText(BSTR* text) : text_(text) {}
  BSTR* Target() const { return text_; }

 private:
  BSTR* text_;
};

CArchive& operator<<(CArchive& ar, const ArchiveBool& flag);
CArchive& operator>>(CArchive& ar, const ArchiveBool& flag);
CArchive& operator<<(CArchive& ar, const ArchiveByteFlag& flag);
CArchive& operator>>(CArchive& ar, const ArchiveByteFlag& flag);
CArchive& operator<<(CArchive& ar, const AnsiText& text);
CArchive& operator>>(CArchive& ar, const AnsiText& text);

// Vectors and nested vectors.
CArchive& operator<<(CArchive& ar, const std::vector<int>& v);
CArchive& operator>>(CArchive& ar, std::vector<int>& v);
CArchive& operator<<(CArchive& ar, const std::vector<double>& v);
CArchive& operator>>(CArchive& ar, std::vector<double>& v);
CArchive& operator<<(CArchive& ar, const std::vector<std::vector<int>>& v);
CArchive& operator>>(CArchive& ar, std::vector<std::vector<int>>& v);
CArchive& operator<<(CArchive& ar, const std::vector<std::vector<double>>& v);
CArchive& operator>>(CArchive& ar, std::vector<std::vector<double>>& v);

// Reactions: per load case, a map from node to values.
CArchive& operator<<(CArchive& ar, const std::map<int, std::vector<double>>& m);
CArchive& operator>>(CArchive& ar, std::map<int, std::vector<double>>& m);
CArchive& operator<<(CArchive& ar, const std::vector<std::map<int, std::vector<double>>>& v);
CArchive& operator>>(CArchive& ar, std::vector<std::map<int, std::vector<double>>>& v);

// Pairs of doubles and the line diagrams (inner keys are 16-bit).
CArchive& operator<<(CArchive& ar, const std::pair<double, double>& p);
CArchive& operator>>(CArchive& ar, std::pair<double, double>& p);
CArchive& operator<<(CArchive& ar, const std::vector<std::pair<double, double>>& v);
CArchive& operator>>(CArchive& ar, std::vector<std::pair<double, double>>& v);
CArchive& operator<<(CArchive& ar, const std::map<short, std::vector<std::pair<double, double>>>& m);
CArchive& operator>>(CArchive& ar, std::map<short, std::vector<std::pair<double, double>>>& m);
CArchive& operator<<(CArchive& ar, const std::map<int, std::map<short, std::vector<std::pair<double, double>>>>& m);
CArchive& operator>>(CArchive& ar, std::map<int, std::map<short, std::vector<std::pair<double, double>>>>& m);
CArchive& operator<<(CArchive& ar,
                     const std::vector<std::map<int, std::map<short, std::vector<std::pair<double, double>>>>>& v);
CArchive& operator>>(CArchive& ar,
                     std::vector<std::map<int, std::map<short, std::vector<std::pair<double, double>>>>>& v);

// Pairs of int32 (the mesh's segments).
CArchive& operator<<(CArchive& ar, const std::pair<int, int>& p);
CArchive& operator>>(CArchive& ar, std::pair<int, int>& p);
CArchive& operator<<(CArchive& ar, const std::vector<std::pair<int, int>>& v);
CArchive& operator>>(CArchive& ar, std::vector<std::pair<int, int>>& v);

// The mesh object's records.
CArchive& operator<<(CArchive& ar, const MeshEdgeNodeList& r);
CArchive& operator>>(CArchive& ar, MeshEdgeNodeList& r);
CArchive& operator<<(CArchive& ar, const std::map<int, MeshEdgeNodeList>& m);
CArchive& operator>>(CArchive& ar, std::map<int, MeshEdgeNodeList>& m);
CArchive& operator<<(CArchive& ar, const MeshNodeSupport& r);
CArchive& operator>>(CArchive& ar, MeshNodeSupport& r);
CArchive& operator<<(CArchive& ar, const std::map<int, MeshNodeSupport>& m);
CArchive& operator>>(CArchive& ar, std::map<int, MeshNodeSupport>& m);
CArchive& operator<<(CArchive& ar, const std::map<int, std::pair<double, double>>& m);
CArchive& operator>>(CArchive& ar, std::map<int, std::pair<double, double>>& m);
CArchive& operator<<(CArchive& ar, const MeshLoadRecord& r);
CArchive& operator>>(CArchive& ar, MeshLoadRecord& r);
CArchive& operator<<(CArchive& ar, const std::vector<MeshLoadRecord>& v);
CArchive& operator>>(CArchive& ar, std::vector<MeshLoadRecord>& v);
CArchive& operator<<(CArchive& ar, const std::map<int, std::vector<int>>& m);
CArchive& operator>>(CArchive& ar, std::map<int, std::vector<int>>& m);

// The model's node mesh sizes and contour thicknesses.
CArchive& operator<<(CArchive& ar, const std::map<int, double>& m);
CArchive& operator>>(CArchive& ar, std::map<int, double>& m);

// Generic forms for record maps of other objects (CString-keyed maps and the
// like): the same container rule, element by element through the element's
// own operators.
template <class T>
CArchive& StoreVector(CArchive& ar, const std::vector<T>& v) {
  ar << static_cast<int32_t>(v.size());
  for (const T& item : v) ar << item;
  return ar;
}

template <class T>
CArchive& LoadVector(CArchive& ar, std::vector<T>& v) {
  v.clear();
  int32_t count = 0;
  ar >> count;
  for (int32_t i = 0; i < count; ++i) {
    T item{};
    ar >> item;
    v.push_back(std::move(item));
  }
  return ar;
}

template <class K, class V, class C>
CArchive& StoreMap(CArchive& ar, const std::map<K, V, C>& m) {
  ar << static_cast<int32_t>(m.size());
  for (const auto& [key, value] : m) ar << key << value;
  return ar;
}

template <class K, class V, class C>
CArchive& LoadMap(CArchive& ar, std::map<K, V, C>& m) {
  m.clear();
  int32_t count = 0;
  ar >> count;
  K key{};
  V scratch{};
  for (int32_t i = 0; i < count; ++i) {
    ar >> key;
    ar >> scratch;
    m[key] = scratch;
  }
  return ar;
}
