// Container and record encodings of the objects' archives.
#include "model/ArchiveEncoding.h"

#include <new>
#include <string>

#include "platform/Bstr.h"

// Writes the bound bool as int32 1 or 0, so a stored int32 flag never carries any other value.
CArchive& operator<<(CArchive& ar, const ArchiveBool& flag) { return ar << static_cast<int32_t>(*flag.Target() ? 1 : 0); }

CArchive& operator>>(CArchive& ar, const ArchiveBool& flag) {
  // The bool is set only after the int32 is read, so an end-of-file exception leaves it as it was;
  // any non-zero value, such as 2 or -1, loads as true.
  int32_t v = 0;
  ar >> v;
  *flag.Target() = v != 0;
  return ar;
}

// The same rule as the int32 flag, in one BYTE: store 1 or 0, load any non-zero byte as true.
CArchive& operator<<(CArchive& ar, const ArchiveByteFlag& flag) { return ar << static_cast<BYTE>(*flag.Target() ? 1 : 0); }

CArchive& operator>>(CArchive& ar, const ArchiveByteFlag& flag) {
  BYTE v = 0;
  ar >> v;
  *flag.Target() = v != 0;
  return ar;
}

CArchive& operator<<(CArchive& ar, const AnsiText& text) {
  // The count written is the number of bytes after conversion to the ANSI code page, not the
  // BSTR's character count.
  const std::string bytes = BstrToAnsi(*text.Target());
  ar << static_cast<int32_t>(bytes.size());
  // No terminator follows; the count alone marks where the text ends.
  ar.Write(bytes.data(), bytes.size());
  return ar;
}

CArchive& operator>>(CArchive& ar, const AnsiText& text) {
  // With n at 0 or below nothing more is read and the empty text is stored, so a negative count
  // loads as empty rather than failing.
  int32_t n = 0;
  ar >> n;
  std::string bytes;
  if (n > 0) {
    // Checked before the resize, so a damaged count such as 2^31 - 1 raises end of file instead of
    // allocating that many bytes.
    if (static_cast<size_t>(n) > ar.Remaining()) throw CArchiveException(CArchiveException::endOfFile);
    bytes.resize(static_cast<size_t>(n));
    ar.Read(bytes.data(), bytes.size());
    // The bytes are read as a terminated text: a NUL inside ends it.
    if (const size_t end = bytes.find('\0'); end != std::string::npos) bytes.resize(end);
  }
  // The new BSTR is built before the old one is freed, so a failed conversion throws with *text
  // untouched.
  BSTR converted = AnsiToBstr(bytes);
  if (!converted) throw std::bad_alloc();
  // The proxy's target owns its BSTR: the old string is released here and replaced by the
  // converted one.
  SysFreeString(*text.Target());
  *text.Target() = converted;
  return ar;
}

// Each concrete overload forwards to the header's templates; nested types recurse through these
// same overloads, e.g. vector<vector<int>> writes its int32 count, then each inner vector with its
// own count.
CArchive& operator<<(CArchive& ar, const std::vector<int>& v) { return StoreVector(ar, v); }
CArchive& operator>>(CArchive& ar, std::vector<int>& v) { return LoadVector(ar, v); }
CArchive& operator<<(CArchive& ar, const std::vector<double>& v) { return StoreVector(ar, v); }
CArchive& operator>>(CArchive& ar, std::vector<double>& v) { return LoadVector(ar, v); }
CArchive& operator<<(CArchive& ar, const std::vector<std::vector<int>>& v) { return StoreVector(ar, v); }
CArchive& operator>>(CArchive& ar, std::vector<std::vector<int>>& v) { return LoadVector(ar, v); }
CArchive& operator<<(CArchive& ar, const std::vector<std::vector<double>>& v) { return StoreVector(ar, v); }
CArchive& operator>>(CArchive& ar, std::vector<std::vector<double>>& v) { return LoadVector(ar, v); }

// The value type picks the nested form: each key of map<int, vector<double>> is followed by that
// vector's count and doubles.
CArchive& operator<<(CArchive& ar, const std::map<int, std::vector<double>>& m) { return StoreMap(ar, m); }
CArchive& operator>>(CArchive& ar, std::map<int, std::vector<double>>& m) { return LoadMap(ar, m); }
CArchive& operator<<(CArchive& ar, const std::vector<std::map<int, std::vector<double>>>& v) {
  return StoreVector(ar, v);
}
CArchive& operator>>(CArchive& ar, std::vector<std::map<int, std::vector<double>>>& v) { return LoadVector(ar, v); }

// A pair carries no count: first, then second, back to back.
CArchive& operator<<(CArchive& ar, const std::pair<double, double>& p) { return ar << p.first << p.second; }
CArchive& operator>>(CArchive& ar, std::pair<double, double>& p) { return ar >> p.first >> p.second; }
CArchive& operator<<(CArchive& ar, const std::vector<std::pair<double, double>>& v) { return StoreVector(ar, v); }
CArchive& operator>>(CArchive& ar, std::vector<std::pair<double, double>>& v) { return LoadVector(ar, v); }
// The keys are short, so each takes CArchive's 16-bit form while the outer map's keys stay int.
CArchive& operator<<(CArchive& ar, const std::map<short, std::vector<std::pair<double, double>>>& m) {
  return StoreMap(ar, m);
}
CArchive& operator>>(CArchive& ar, std::map<short, std::vector<std::pair<double, double>>>& m) {
  return LoadMap(ar, m);
}
CArchive& operator<<(CArchive& ar, const std::map<int, std::map<short, std::vector<std::pair<double, double>>>>& m) {
  return StoreMap(ar, m);
}
CArchive& operator>>(CArchive& ar, std::map<int, std::map<short, std::vector<std::pair<double, double>>>>& m) {
  return LoadMap(ar, m);
}
CArchive& operator<<(CArchive& ar,
                     const std::vector<std::map<int, std::map<short, std::vector<std::pair<double, double>>>>>& v) {
  return StoreVector(ar, v);
}
CArchive& operator>>(CArchive& ar,
                     std::vector<std::map<int, std::map<short, std::vector<std::pair<double, double>>>>>& v) {
  return LoadVector(ar, v);
}

CArchive& operator<<(CArchive& ar, const std::pair<int, int>& p) { return ar << p.first << p.second; }
CArchive& operator>>(CArchive& ar, std::pair<int, int>& p) { return ar >> p.first >> p.second; }
CArchive& operator<<(CArchive& ar, const std::vector<std::pair<int, int>>& v) { return StoreVector(ar, v); }
CArchive& operator>>(CArchive& ar, std::vector<std::pair<int, int>>& v) { return LoadVector(ar, v); }

// nodes, with their count, then length; store and load must keep this order.
CArchive& operator<<(CArchive& ar, const MeshEdgeNodeList& r) { return ar << r.nodes << r.length; }
CArchive& operator>>(CArchive& ar, MeshEdgeNodeList& r) { return ar >> r.nodes >> r.length; }
CArchive& operator<<(CArchive& ar, const std::map<int, MeshEdgeNodeList>& m) { return StoreMap(ar, m); }
CArchive& operator>>(CArchive& ar, std::map<int, MeshEdgeNodeList>& m) { return LoadMap(ar, m); }

CArchive& operator<<(CArchive& ar, const MeshNodeSupport& r) {
  // Each of the six flags is written as int32 1 or 0, the form ArchiveBool loads at the matching
  // read.
  for (bool f : r.flags) ar << static_cast<int32_t>(f ? 1 : 0);
  return ar;
}
CArchive& operator>>(CArchive& ar, MeshNodeSupport& r) {
  // Through ArchiveBool any non-zero int32 loads as true; if a read throws, the flags before it
  // already hold new values and those after keep old ones.
  for (bool& f : r.flags) ar >> ArchiveBool(&f);
  return ar;
}
CArchive& operator<<(CArchive& ar, const std::map<int, MeshNodeSupport>& m) { return StoreMap(ar, m); }
CArchive& operator>>(CArchive& ar, std::map<int, MeshNodeSupport>& m) { return LoadMap(ar, m); }
CArchive& operator<<(CArchive& ar, const std::map<int, std::pair<double, double>>& m) { return StoreMap(ar, m); }
CArchive& operator>>(CArchive& ar, std::map<int, std::pair<double, double>>& m) { return LoadMap(ar, m); }

// The stream order differs from the declaration order; store and load must list the fields in the
// same sequence, or every field after a change is read into the wrong member.
CArchive& operator<<(CArchive& ar, const MeshLoadRecord& r) {
  return ar << r.localEdge << r.element << r.loadId << r.pieceStart << r.pieceEnd << r.loadStart << r.loadEnd
            << r.firstNode << r.secondNode;
}
CArchive& operator>>(CArchive& ar, MeshLoadRecord& r) {
  return ar >> r.localEdge >> r.element >> r.loadId >> r.pieceStart >> r.pieceEnd >> r.loadStart >> r.loadEnd >>
         r.firstNode >> r.secondNode;
}
CArchive& operator<<(CArchive& ar, const std::vector<MeshLoadRecord>& v) { return StoreVector(ar, v); }
CArchive& operator>>(CArchive& ar, std::vector<MeshLoadRecord>& v) { return LoadVector(ar, v); }
CArchive& operator<<(CArchive& ar, const std::map<int, std::vector<int>>& m) { return StoreMap(ar, m); }
CArchive& operator>>(CArchive& ar, std::map<int, std::vector<int>>& m) { return LoadMap(ar, m); }

// Keys and values follow StoreMap's rule: an int32 count, then each key and its double in
// ascending key order.
CArchive& operator<<(CArchive& ar, const std::map<int, double>& m) { return StoreMap(ar, m); }
CArchive& operator>>(CArchive& ar, std::map<int, double>& m) { return LoadMap(ar, m); }
