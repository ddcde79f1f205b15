/*
 * Writes the mesh record field by field and reads it back through RecordReader, a cursor whose
 * first fault sticks and turns every later read into one that returns a zero value. ReadRecord
 * follows StoreMeshRecord's field order exactly, so the two must change together. LoadMeshRecord
 * reads into a scratch MeshData and turns reader faults, archive exceptions and allocation failure
 * into MeshDataError values. It then runs CheckMeshData and only after that moves the scratch into
 * the caller's object.
 */
#include "mesh/MeshArchiveRecord.h"

#include <new>
#include <optional>

// Fields go out in the order ReadRecord reads them. The integer fields are cast to int32 so that
// their width matches the reader's Get<std::int32_t>.
void StoreMeshRecord(CArchive& ar, const MeshData& d) {
  ar << kMeshArchiveVersion;
  ar << d.elementSize;
  ar << static_cast<std::int32_t>(d.elementType);
  ar << static_cast<std::int32_t>(d.elementCount);
  ar << static_cast<std::int32_t>(d.useNodeMeshSizes ? 1 : 0);
  ar << d.elements;
  ar << d.nodeX;
  ar << d.nodeY;
  ar << d.edgeNodeLists;
  ar << d.segments;
  ar << d.nodeSupports;
  ar << d.nodeDirections;
  ar << d.loadRecords;
  ar << d.contourElementLists;
  ar << d.boundarySpacing;
}

namespace {

// Reads the record's fields, each only after checking that its bytes are
// there. The first fault sticks; later reads then do nothing.
class RecordReader {
 public:
  explicit RecordReader(CArchive& ar) : ar_(ar) {}

  bool failed() const { return !error_.ok(); }
  const MeshDataError& error() const { return error_; }
  void Fail(MeshDataFault f, std::int64_t item = 0, std::int64_t value = 0) {
    // Only the first fault is kept, so the error names the earliest bad item and not a later read
    // that failed because of it.
    if (!failed()) error_ = {f, item, value};
  }

  template <class T>
  T Get() {
    T v{};
    if (failed()) return v;
    // Checking the bytes left before each read turns a short archive into a Truncated fault
    // instead of an archive exception in the middle of a field.
    if (ar_.Remaining() < sizeof(T)) {
      Fail(MeshDataFault::Truncated);
      return v;
    }
    ar_ >> v;
    return v;
  }
  int Int() { return Get<std::int32_t>(); }
  double Double() { return Get<double>(); }

  // A container count whose items take at least minBytes each.
  std::optional<std::int32_t> Count(std::size_t minBytes) {
    const std::int32_t n = Int();
    if (failed()) return std::nullopt;
    if (n < 0) {
      Fail(MeshDataFault::NegativeCount, 0, n);
      return std::nullopt;
    }
    // The product is taken in 64 bits so a huge count cannot wrap. For example, a count of 1,000
    // with minBytes 16 needs 16,000 bytes left; otherwise nothing is pushed.
    if (static_cast<std::uint64_t>(n) * minBytes > ar_.Remaining()) {
      Fail(MeshDataFault::CountBeyondBytes, 0, n);
      return std::nullopt;
    }
    return n;
  }

  void IntVector(std::vector<int>& v) {
    const auto n = Count(4);
    for (std::int32_t i = 0; n && i < *n && !failed(); ++i) v.push_back(Int());
  }
  void DoubleVector(std::vector<double>& v) {
    const auto n = Count(8);
    for (std::int32_t i = 0; n && i < *n && !failed(); ++i) v.push_back(Double());
  }

  // Reads a map whose entries take at least minBytes each (key included);
  // keys must ascend strictly.
  template <class V, class ReadValue>
  void Map(std::map<int, V>& m, std::size_t minBytes, ReadValue readValue) {
    const auto n = Count(minBytes);
    std::optional<int> previous;
    for (std::int32_t i = 0; n && i < *n && !failed(); ++i) {
      const int key = Int();
      if (failed()) return;
      // Equal or falling keys fail at once (keys 3 then 3, for example). Each accepted key is
      // larger than every earlier one, so the end hint below is always the right place.
      if (previous && key <= *previous) return Fail(MeshDataFault::KeyOrder, key);
      previous = key;
      V value{};
      readValue(value);
      if (!failed()) m.emplace_hint(m.end(), key, std::move(value));
    }
  }

 private:
  CArchive& ar_;
  MeshDataError error_;
};

void ReadRecord(RecordReader& r, MeshData& d) {
  const std::int32_t version = r.Int();
  if (!r.failed() && version != kMeshArchiveVersion) r.Fail(MeshDataFault::Version, 0, version);
  d.elementSize = r.Double();
  d.elementType = r.Int();
  d.elementCount = r.Int();
  d.useNodeMeshSizes = r.Int() != 0;

  // An element takes its count and at least three indices.
  if (const auto n = r.Count(16)) {
    for (std::int32_t e = 0; e < *n && !r.failed(); ++e) {
      const std::int32_t k = r.Int();
      if (r.failed()) break;
      // Only triangles and quadrilaterals pass. Any other count ends the read, reporting the
      // element's index and its count before any of its indices are consumed.
      if (k != 3 && k != 4) return r.Fail(MeshDataFault::ElementNodeCount, e, k);
      std::vector<int> nodes;
      for (std::int32_t i = 0; i < k; ++i) nodes.push_back(r.Int());
      d.elements.push_back(std::move(nodes));
    }
  }
  r.DoubleVector(d.nodeX);
  r.DoubleVector(d.nodeY);
  // Each entry takes at least its key, the node vector's count and the length double: 4 + 4 + 8
  // bytes.
  r.Map(d.edgeNodeLists, 4 + 4 + 8, [&](MeshEdgeNodeList& list) {
    r.IntVector(list.nodes);
    list.length = r.Double();
  });
  if (const auto n = r.Count(8)) {
    for (std::int32_t i = 0; i < *n && !r.failed(); ++i) {
      const int a = r.Int();
      const int b = r.Int();
      d.segments.emplace_back(a, b);
    }
  }
  r.Map(d.nodeSupports, 4 + 6 * 4, [&](MeshNodeSupport& s) {
    for (bool& f : s.flags) f = r.Int() != 0;
  });
  r.Map(d.nodeDirections, 4 + 2 * 8, [&](std::pair<double, double>& p) {
    p.first = r.Double();
    p.second = r.Double();
  });
  // A load piece holds five int32 and four doubles, 52 bytes, read in the field order of the
  // record layout.
  if (const auto n = r.Count(5 * 4 + 4 * 8)) {
    for (std::int32_t i = 0; i < *n && !r.failed(); ++i) {
      MeshLoadRecord p;
      p.localEdge = r.Int();
      p.element = r.Int();
      p.loadId = r.Int();
      p.pieceStart = r.Double();
      p.pieceEnd = r.Double();
      p.loadStart = r.Double();
      p.loadEnd = r.Double();
      p.firstNode = r.Int();
      p.secondNode = r.Int();
      d.loadRecords.push_back(p);
    }
  }
  r.Map(d.contourElementLists, 4 + 4, [&](std::vector<int>& list) { r.IntVector(list); });
  d.boundarySpacing = r.Double();
}

}  // namespace

MeshDataError LoadMeshRecord(CArchive& ar, MeshData& out) {
  // A storing archive cannot be read from, so it is reported as Unreadable before any byte is
  // taken.
  if (!ar.IsLoading()) return {MeshDataFault::Unreadable, 0, 0};
  try {
    // All parsing goes into scratch, so on any fault the caller's object is left as it was.
    MeshData scratch;
    RecordReader reader(ar);
    ReadRecord(reader, scratch);
    if (reader.failed()) return reader.error();
    const MeshDataError check = CheckMeshData(scratch);
    if (!check.ok()) return check;
    out = std::move(scratch);
    return {};
  } catch (const CArchiveException&) {
    return {MeshDataFault::Truncated, 0, 0};
  } catch (const std::bad_alloc&) {
    return {MeshDataFault::Unreadable, 0, 0};
  }
}
