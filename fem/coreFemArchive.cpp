// coreFemFactory: the results record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "fem/coreFemFactory.h"
#include "model/ArchiveEncoding.h"
#include "platform/Archive.h"

namespace {

constexpr int32_t kRecordVersion = 3;

// A record that cannot be the results record; caught by Load.
struct Refused {};

// Reads counts that must fit in the bytes left, given each item's least size.
class RecordReader {
 public:
  explicit RecordReader(CArchive& ar) : ar_(ar) {}

  int32_t Int() {
    int32_t v = 0;
    ar_ >> v;
    return v;
  }
  int32_t Count(size_t leastItemBytes) {
    const int32_t n = Int();
    if (n < 0 || static_cast<size_t>(n) > ar_.Remaining() / leastItemBytes) throw Refused{};
    return n;
  }
  void Doubles(std::vector<double>& v) {
    v.assign(static_cast<size_t>(Count(8)), 0.0);
    for (double& x : v) ar_ >> x;
  }
  void DoubleLists(std::vector<std::vector<double>>& lists) {
    lists.assign(static_cast<size_t>(Count(4)), {});
    for (auto& list : lists) Doubles(list);
  }
  CArchive& Archive() { return ar_; }

 private:
  CArchive& ar_;
};

bool AllFinite(const std::vector<double>& v) {
  for (const double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Every list holds whole entries of `width` values and all have one length.
bool WholeEqualLists(const std::vector<std::vector<double>>& lists, int32_t width) {
  for (const auto& list : lists)
    if (list.size() % static_cast<size_t>(width) != 0 || list.size() != lists.front().size()) return false;
  return true;
}

using ReactionMap = std::map<int32_t, std::vector<double>>;
using DiagramMap = std::map<int32_t, std::map<int16_t, std::vector<std::pair<double, double>>>>;

// Whether results of these parts are results an analysis leaves, the ones
// Load takes: dofs and results per node a pair of an analysis type (the
// type's own pair for types 0 to 2); per load case whole nodes, as many in
// the stresses as in the displacements; reactions and line diagrams one per
// case or none at all; every case's reactions those of the supported nodes
// (ascending, not negative; none without reactions), one value per dof; and
// every number finite.
bool SoundResults(int32_t dofs, int32_t results, int32_t type, const std::vector<std::vector<double>>& displacements,
                  const std::vector<std::vector<double>>& stresses, const std::vector<ReactionMap>& reactions,
                  const std::vector<int32_t>& supported, const std::vector<DiagramMap>& diagrams) {
  const bool plane = dofs == 2 && results == 3;
  const bool plate = dofs == 3 && results == 5;
  if (!(plane || plate) || ((type == 0 || type == 1) && !plane) || (type == 2 && !plate)) return false;
  if (!WholeEqualLists(displacements, dofs) || !WholeEqualLists(stresses, results) ||
      stresses.size() != displacements.size())
    return false;
  if (!displacements.empty() && displacements.front().size() / dofs != stresses.front().size() / results) return false;
  for (const auto* lists : {&displacements, &stresses})
    for (const std::vector<double>& list : *lists)
      if (!AllFinite(list)) return false;
  const size_t cases = displacements.size();
  if (!(reactions.empty() || reactions.size() == cases) || !(diagrams.empty() || diagrams.size() == cases))
    return false;
  for (size_t k = 0; k < supported.size(); ++k)
    if (supported[k] < 0 || (k > 0 && supported[k] <= supported[k - 1])) return false;
  if (reactions.empty() && !supported.empty()) return false;
  for (const ReactionMap& map : reactions) {
    if (map.size() != supported.size()) return false;
    size_t k = 0;
    for (const auto& [node, values] : map)
      if (node != supported[k++] || values.size() != static_cast<size_t>(dofs) || !AllFinite(values)) return false;
  }
  for (const DiagramMap& map : diagrams)
    for (const auto& [edge, codes] : map)
      for (const auto& [code, pairs] : codes)
        for (const auto& [position, value] : pairs)
          if (!std::isfinite(position) || !std::isfinite(value)) return false;
  return true;
}

}  // namespace

void coreFemFactory::Store(CArchive& archive) const {
  archive << kRecordVersion << mode_ << dofsPerNode_ << resultsPerNode_ << analysisType_;
  // What a query would find, and only what Load takes back.
  if (!ResultsBelongToMesh() || !SoundResults(dofsPerNode_, resultsPerNode_, analysisType_, displacements_, stresses_,
                                              reactions_, supportedNodes_, lineDiagrams_)) {
    for (int k = 0; k < 5; ++k) archive << int32_t{0};  // empty lists
    return;
  }
  archive << displacements_ << stresses_ << reactions_;
  archive << static_cast<int32_t>(supportedNodes_.size());
  for (int32_t node : supportedNodes_) archive << node;
  archive << lineDiagrams_;
}

bool coreFemFactory::Load(CArchive& archive) {
  int32_t mode = 0, dofs = 0, results = 0, type = 0;
  std::vector<std::vector<double>> displacements, stresses;
  std::vector<ReactionMap> reactions;
  std::vector<int32_t> supported;
  std::vector<DiagramMap> diagrams;
  int32_t version = 0;
  try {
    RecordReader in(archive);
    version = in.Int();
    mode = in.Int() & 0xFFFF;
    dofs = in.Int() & 0xFFFF;
    results = in.Int() & 0xFFFF;
    type = in.Int();
    in.DoubleLists(displacements);
    in.DoubleLists(stresses);
    if (version >= 2) {
      reactions.assign(static_cast<size_t>(in.Count(4)), {});
      for (ReactionMap& map : reactions) {
        const int32_t entries = in.Count(8);
        for (int32_t i = 0; i < entries; ++i) {
          const int32_t node = in.Int();
          std::vector<double> values;
          in.Doubles(values);
          if (node < 0 || values.size() != static_cast<size_t>(dofs) || !map.emplace(node, std::move(values)).second)
            return false;
        }
      }
      supported.assign(static_cast<size_t>(in.Count(4)), 0);
      for (int32_t& node : supported) node = in.Int();
    }
    if (version >= 3) {
      diagrams.assign(static_cast<size_t>(in.Count(4)), {});
      for (DiagramMap& map : diagrams) {
        const int32_t edges = in.Count(8);
        for (int32_t i = 0; i < edges; ++i) {
          auto& codes = map[in.Int()];
          if (!codes.empty()) return false;  // an edge listed twice
          const int32_t count = in.Count(6);
          for (int32_t k = 0; k < count; ++k) {
            int16_t code = 0;
            archive >> code;
            auto& pairs = codes[code];
            if (!pairs.empty()) return false;
            pairs.assign(static_cast<size_t>(in.Count(16)), {});
            for (auto& [s, v] : pairs) archive >> s >> v;
          }
        }
      }
    }
  } catch (const Refused&) {
    return false;
  } catch (const CArchiveException&) {
    return false;
  }
  // Only a record this factory could have written: the results after the
  // load (the record's parts, and the ones an older version lacks as held;
  // held results that no longer belong to the linked mesh are none) must be
  // results an analysis leaves.
  if (mode != mode_) return false;
  const bool held = ResultsBelongToMesh();
  if (version < 2) {
    reactions = held ? reactions_ : std::vector<ReactionMap>{};
    supported = held ? supportedNodes_ : std::vector<int32_t>{};
  }
  if (version < 3) diagrams = held ? lineDiagrams_ : std::vector<DiagramMap>{};
  if (!SoundResults(dofs, results, type, displacements, stresses, reactions, supported, diagrams)) return false;

  analysisType_ = type;
  dofsPerNode_ = dofs;
  resultsPerNode_ = results;
  displacements_ = std::move(displacements);
  stresses_ = std::move(stresses);
  reactions_ = std::move(reactions);
  supportedNodes_ = std::move(supported);
  lineDiagrams_ = std::move(diagrams);
  caseNumbers_.clear();  // the record names no case: the model's numbers find them
  cursorCase_ = -1;
  cursorNode_.reset();
  resultsMesh_.reset();  // the record names no mesh: the first query with one takes them
  return true;
}
