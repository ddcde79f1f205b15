#include "geometry/RNodeFinder.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>

// ---- RVectorStorage ------------------------------------------------------------

void RVectorStorage::Locate(std::int32_t i) {
  wordCursor_ = i / bitsPerWord_;
  bitCursor_ = i % bitsPerWord_;
  mask_ = std::uint32_t{1} << bitCursor_;
  if (static_cast<std::size_t>(wordCursor_) >= words_.size()) words_.resize(static_cast<std::size_t>(wordCursor_) + 10, 0);
}

void RVectorStorage::Add(std::int32_t i) {
  if (i < 0) return;
  Locate(i);
  words_[static_cast<std::size_t>(wordCursor_)] |= mask_;
}

bool RVectorStorage::Contains(std::int32_t i) {
  if (i < 0) return false;
  Locate(i);
  return (words_[static_cast<std::size_t>(wordCursor_)] & mask_) != 0;
}

void RVectorStorage::Set(std::int32_t i, bool on) {
  if (i < 0) return;
  Locate(i);
  if (on) words_[static_cast<std::size_t>(wordCursor_)] |= mask_;
  else words_[static_cast<std::size_t>(wordCursor_)] &= ~mask_;
}

void RVectorStorage::Clear() {
  wordCursor_ = -1;
  words_.clear();
}

std::int32_t RVectorStorage::First() {
  wordCursor_ = -1;
  return Next();
}

std::int32_t RVectorStorage::Next() {
  if (wordCursor_ == -1) Locate(0);
  else ++bitCursor_;
  while (static_cast<std::size_t>(wordCursor_) < words_.size()) {
    const std::uint32_t w = words_[static_cast<std::size_t>(wordCursor_)];
    if (w != 0) {
      for (; bitCursor_ < bitsPerWord_; ++bitCursor_) {
        const std::uint32_t m = std::uint32_t{1} << bitCursor_;
        if (w & m) {
          mask_ = m;
          return wordCursor_ * bitsPerWord_ + bitCursor_;
        }
      }
    }
    ++wordCursor_;
    bitCursor_ = 0;
  }
  return -1;
}

// ---- d4RNodeFinder -------------------------------------------------------------

namespace {
using CoordKey = std::pair<double, std::int32_t>;  // (coordinate, node index)
using CoordMap = std::map<CoordKey, std::int32_t>;
// Second key member of the range bounds: above every real node index.
constexpr std::int32_t kBoundIndex = 2147483646;

double Coord(const Point3D& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

// NaN keys would break the ordering of the indexes; such a point can never lie
// within a tolerance anyway.
bool Finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
}  // namespace

class d4RNodeFinder {
 public:
  explicit d4RNodeFinder(RNodeFinder* owner) : owner_(owner) {}
  virtual ~d4RNodeFinder() = default;

  // Collects the existing nodes of map m with coordinate in (c - tol, c + tol]
  // into storage (made by the owner when still null) and returns their count;
  // when the range covers the whole map sets all and returns -1.
  std::int32_t RangeQuery(double c, CoordMap& m, RSimpleStorage*& storage, bool& all, double tol) {
    const auto lo = m.lower_bound({c - tol, kBoundIndex});
    const auto hi = m.lower_bound({c + tol, kBoundIndex});
    all = false;
    if (lo == m.begin() && hi == m.end()) {
      all = true;
      return -1;
    }
    std::int32_t count = 0;
    for (auto it = lo; it != hi && it != m.end(); ++it) {
      if (!owner_->NodeExists(it->second)) continue;
      if (storage == nullptr) storage = owner_->CreateStorage();
      storage->Add(it->second);
      ++count;
    }
    return count;
  }

  CoordMap maps[3];
  RNodeFinder* owner_;  // not owned
};

// ---- RNodeFinder -----------------------------------------------------------------

RNodeFinder::RNodeFinder() : impl_(new d4RNodeFinder(this)) {}

RNodeFinder::~RNodeFinder() { delete impl_; }

void RNodeFinder::RebuildNodeMaps() {
  for (CoordMap& m : impl_->maps) m.clear();
  const std::int32_t n = GetNodeCount();
  for (std::int32_t i = 1; i <= n; ++i)
    if (NodeExists(i)) AddNodeToMaps(i);
}

void RNodeFinder::AddNodeToMaps(std::int32_t i) {
  const Point3D p = GetNodePoint(i);
  if (!Finite(p)) return;
  for (int axis = 0; axis < 3; ++axis) impl_->maps[axis].emplace(CoordKey{Coord(p, axis), i}, i);
}

void RNodeFinder::RemoveNodeFromMaps(std::int32_t i) {
  const Point3D p = GetNodePoint(i);
  if (!Finite(p)) return;  // never indexed there; a NaN key would break the lookup
  for (int axis = 0; axis < 3; ++axis) impl_->maps[axis].erase(CoordKey{Coord(p, axis), i});
}

void RNodeFinder::RemoveNodeAndRenumber(std::int32_t i) {
  const Point3D p = GetNodePoint(i);
  if (!Finite(p)) return;  // no index holds the key, so none is renumbered
  for (int axis = 0; axis < 3; ++axis) {
    CoordMap& m = impl_->maps[axis];
    if (m.erase(CoordKey{Coord(p, axis), i}) == 0) continue;
    // Lowering every index >= i by one keeps the key order, so the map is
    // rebuilt in order with end hints.
    CoordMap renumbered;
    for (const auto& [key, index] : m) {
      if (index >= i) renumbered.emplace_hint(renumbered.end(), CoordKey{key.first, key.second - 1}, index - 1);
      else renumbered.emplace_hint(renumbered.end(), key, index);
    }
    m.swap(renumbered);
  }
}

void RNodeFinder::FindNodesNear(const Point3D& p, std::vector<std::int32_t>& out) {
  const double tol = GetTolerance();
  if (!Finite(p) || std::isnan(tol)) return;
  RSimpleStorage* raw[3] = {nullptr, nullptr, nullptr};
  std::int32_t count[3] = {0, 0, 0};
  bool all[3] = {false, false, false};
  struct Owner {
    RSimpleStorage** s;
    ~Owner() {
      for (int k = 0; k < 3; ++k) delete s[k];
    }
  } owner{raw};

  // An axis whose range holds no existing node ends the search.
  for (int axis = 0; axis < 3; ++axis) {
    count[axis] = impl_->RangeQuery(Coord(p, axis), impl_->maps[axis], raw[axis], all[axis], tol);
    if (count[axis] == 0) return;
  }

  // Enumerate the smallest range; a range covering its whole map gives way.
  int chosen = 0;
  for (int axis = 1; axis < 3; ++axis)
    if ((count[axis] < count[chosen] && !all[axis]) || all[chosen]) chosen = axis;

  if (all[chosen]) {
    chosen = 0;
    count[0] = 0;
    for (const auto& entry : impl_->maps[0]) {
      if (!NodeExists(entry.second)) continue;
      if (raw[0] == nullptr) raw[0] = CreateStorage();
      raw[0]->Add(entry.second);
      ++count[0];
    }
  }
  if (count[chosen] == 0) return;

  for (std::int32_t i = raw[chosen]->First(); i != -1; i = raw[chosen]->Next()) {
    bool pass = true;
    for (int axis = 0; axis < 3 && pass; ++axis)
      if (axis != chosen && !all[axis] && !raw[axis]->Contains(i)) pass = false;
    if (pass && (GetNodePoint(i) - p).Length() <= tol) out.push_back(i);
  }
}

std::int32_t RNodeFinder::FindFirstNodeNear(const Point3D& p) {
  const double tol = GetTolerance();
  if (!Finite(p) || std::isnan(tol)) return 0;
  CoordMap& m = impl_->maps[0];
  const auto lo = m.lower_bound({p.x - tol, kBoundIndex});
  const auto hi = m.lower_bound({p.x + tol, kBoundIndex});
  for (auto it = lo; it != hi && it != m.end(); ++it) {
    if (NodeExists(it->second) && (GetNodePoint(it->second) - p).Length() <= tol) return it->second;
  }
  return 0;
}
