// The advancing-front triangulator: front rings, candidate search, sweeps,
// the front update and the creation of the triangles.

#include "mesh/engines/FrontTriangulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <tuple>

#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/EngineState.h"

namespace {
// Shorthands that turn the engine's and the front's code enums into the int16 status values the
// methods answer; 0 is success.
constexpr std::int16_t C(EmiCode c) { return CodeValue(c); }
constexpr std::int16_t F(FrontCode c) { return CodeValue(c); }
// Largest search-circle factor: SearchCandidate tries l = 2, 4, ... 1024 (ten circles), each with
// a radius of l times half the front edge.
constexpr int kWidestCircle = 1024;
}  // namespace

// ---- Record pool and rings ------------------------------------------------------------

std::int32_t FrontWork::NewHandle(std::int32_t ring, const FrontRecord& r) {
  // Handles are indices into pool_, owner_ and slot_. A freed handle is reused last in, first out;
  // otherwise the three arrays grow together. slot_ is not set here, because the caller writes the
  // ring slot right after.
  std::int32_t h;
  if (!free_.empty()) {
    h = free_.back();
    free_.pop_back();
    pool_[h] = r;
    owner_[h] = ring;
  } else {
    h = static_cast<std::int32_t>(pool_.size());
    pool_.push_back(r);
    owner_.push_back(ring);
    slot_.push_back(0);
  }
  // A sequence outside bySequence_ stays in the pool, but the indexed lookups cannot find it.
  if (r.sequence >= 0 && static_cast<std::size_t>(r.sequence) < bySequence_.size()) {
    bySequence_[r.sequence].push_back(h);
  }
  // In grid mode a record is filed only by its own point; CrossesFront widens its box by the
  // longest edge to reach the edge's other end.
  if (!fullScan_) recordGrid_.Insert(h, r.x, r.y);
  return h;
}

// Undoes NewHandle's indexing. The bucket removal swaps in the last entry, so bucket order is not
// ring order; this is why FindEdge ranks its matches by ring and position.
void FrontWork::FreeHandle(std::int32_t h) {
  const FrontRecord& r = pool_[h];
  if (r.sequence >= 0 && static_cast<std::size_t>(r.sequence) < bySequence_.size()) {
    std::vector<std::int32_t>& v = bySequence_[r.sequence];
    auto it = std::find(v.begin(), v.end(), h);
    if (it != v.end()) {
      *it = v.back();
      v.pop_back();
    }
  }
  if (!fullScan_) recordGrid_.Remove(h, r.x, r.y);
  owner_[h] = -1;
  free_.push_back(h);
}

// Positional access: k = 1 is the head, k = 2 the record after it, k = 0 the tail and k = -1 the
// record before the tail; other values wrap modulo count. Example: count 5 and k = -1 give
// position 3 from the head. Answers -1 for an empty ring.
std::int32_t FrontWork::At(const FrontRing& ring, std::int32_t k) const {
  if (ring.count == 0) return -1;
  std::int64_t pos = k <= 0 ? ring.count - 1 + k : k - 1;
  pos %= ring.count;
  if (pos < 0) pos += ring.count;
  return ring.slots[(ring.head + pos) % ring.Capacity()];
}

std::int32_t FrontWork::Next(const FrontRing& ring, std::int32_t handle) const {
  const std::int32_t s = slot_[handle];
  // Successor in ring order, wrapping from tail to head. Each record with its successor is one
  // directed front edge, and the tail-to-head pair closes the ring.
  return s == ring.tail ? ring.slots[ring.head] : ring.slots[(s + 1) % ring.Capacity()];
}

std::int32_t FrontWork::PositionFromHead(std::int32_t handle) const {
  const FrontRing& ring = rings[owner_[handle]];
  const std::int32_t cap = ring.Capacity();
  return (slot_[handle] - ring.head + cap) % cap;
}

// Enlarges a full ring. Ring 0 scales from base0_; the other rings share baseOther_ and
// factorOther_, so growing one of them also raises the next growth of the rest. Example: base 10
// and factor 3 give factor 6 and capacity 60.
std::int16_t FrontWork::Grow(std::int32_t q) {
  FrontRing& ring = rings[q];
  std::int32_t& factor = q == 0 ? factor0_ : factorOther_;
  const std::int32_t base = std::max(q == 0 ? base0_ : baseOther_, 1);
  factor *= 2;
  std::int64_t capacity = static_cast<std::int64_t>(factor) * base;
  // Makes room for at least one more record even when factor times base does not exceed the
  // current count.
  if (capacity <= ring.count) capacity = 2 * static_cast<std::int64_t>(ring.count) + 2;
  // More than 2^30 slots, or a failed allocation, is answered with the ring-growth code, and the
  // ring is left untouched.
  if (capacity > (1 << 30)) return F(FrontCode::kRingGrowth);
  std::vector<std::int32_t> slots;
  try {
    slots.assign(static_cast<std::size_t>(capacity), -1);
  } catch (const std::bad_alloc&) {
    return F(FrontCode::kRingGrowth);
  }
  // Live records are copied in order to slots 0..count-1 and their slot_ entries rewritten, so the
  // head becomes 0 and the ring no longer wraps.
  for (std::int32_t k = 0; k < ring.count; ++k) {
    const std::int32_t h = ring.slots[(ring.head + k) % ring.Capacity()];
    slots[k] = h;
    slot_[h] = k;
  }
  ring.slots.swap(slots);
  ring.head = 0;
  ring.tail = ring.count > 0 ? ring.count - 1 : 0;
  return 0;
}

std::int16_t FrontWork::PushBack(std::int32_t q, const FrontRecord& r) {
  if (rings[q].count >= rings[q].Capacity()) {
    if (const std::int16_t code = Grow(q)) return code;
  }
  FrontRing& ring = rings[q];
  if (ring.count == 0) {
    ring.head = ring.tail = 0;
  } else {
    ring.tail = (ring.tail + 1) % ring.Capacity();
  }
  const std::int32_t h = NewHandle(q, r);
  ring.slots[ring.tail] = h;
  slot_[h] = ring.tail;
  ++ring.count;
  if (r.active == 1) ++ring.activeCount;
  return 0;
}

std::int16_t FrontWork::PushFront(std::int32_t q, const FrontRecord& r) {
  if (rings[q].count >= rings[q].Capacity()) {
    if (const std::int16_t code = Grow(q)) return code;
  }
  FrontRing& ring = rings[q];
  if (ring.count == 0) {
    ring.head = ring.tail = 0;
  } else {
    ring.head = (ring.head - 1 + ring.Capacity()) % ring.Capacity();
  }
  const std::int32_t h = NewHandle(q, r);
  ring.slots[ring.head] = h;
  slot_[h] = ring.head;
  ++ring.count;
  if (r.active == 1) ++ring.activeCount;
  return 0;
}

void FrontWork::PopBack(std::int32_t q) {
  FrontRing& ring = rings[q];
  if (ring.count == 0) return;
  const std::int32_t h = ring.slots[ring.tail];
  if (pool_[h].active == 1 && ring.activeCount > 0) --ring.activeCount;
  --ring.count;
  FreeHandle(h);
  // On the now-empty ring, head and tail are left as they are; the next push resets them to 0.
  if (ring.count > 0) ring.tail = (ring.tail - 1 + ring.Capacity()) % ring.Capacity();
}

void FrontWork::PopFront(std::int32_t q) {
  FrontRing& ring = rings[q];
  if (ring.count == 0) return;
  const std::int32_t h = ring.slots[ring.head];
  if (pool_[h].active == 1 && ring.activeCount > 0) --ring.activeCount;
  --ring.count;
  FreeHandle(h);
  if (ring.count > 0) ring.head = (ring.head + 1) % ring.Capacity();
}

// A rotation moves the tail's record to the front (or the head's to the
// back) with its own mark and active flag: the push of a copy and the pop of
// the original, without moving the record.
void FrontWork::RotateTailToFront(std::int32_t q) {
  FrontRing& ring = rings[q];
  if (ring.count <= 1) return;
  const std::int32_t cap = ring.Capacity();
  const std::int32_t h = ring.slots[ring.tail];
  // Both ends step back one slot: the old tail slot leaves the live range and the slot before the
  // head receives the record. On a full ring these are the same slot, so no growth is needed.
  ring.tail = (ring.tail - 1 + cap) % cap;
  ring.head = (ring.head - 1 + cap) % cap;
  ring.slots[ring.head] = h;
  slot_[h] = ring.head;
}

void FrontWork::RotateHeadToBack(std::int32_t q) {
  FrontRing& ring = rings[q];
  if (ring.count <= 1) return;
  const std::int32_t cap = ring.Capacity();
  const std::int32_t h = ring.slots[ring.head];
  ring.head = (ring.head + 1) % cap;
  ring.tail = (ring.tail + 1) % cap;
  ring.slots[ring.tail] = h;
  slot_[h] = ring.tail;
}

// Closes a record without removing it. It stays in its ring and in the indexes, searches skip it
// by its flag, and a second call changes nothing.
void FrontWork::Deactivate(std::int32_t h) {
  FrontRecord& r = pool_[h];
  if (r.active == 0) return;
  r.active = 0;
  FrontRing& ring = rings[owner_[h]];
  if (ring.activeCount > 0) --ring.activeCount;
}

bool FrontWork::HasSequence(std::int32_t s) const {
  // Both paths count inactive records too: a sequence is present while any record carries it.
  if (!fullScan_) return s >= 0 && static_cast<std::size_t>(s) < bySequence_.size() && !bySequence_[s].empty();
  for (const FrontRing& ring : rings) {
    for (std::int32_t k = 0; k < ring.count; ++k) {
      if (pool_[ring.slots[(ring.head + k) % ring.Capacity()]].sequence == s) return true;
    }
  }
  return false;
}

// Finds the active record with sequence s whose ring successor has sequence n, which is the
// directed front edge s -> n; ringOut receives its ring.
std::int32_t FrontWork::FindEdge(std::int32_t s, std::int32_t n, std::int32_t* ringOut) const {
  auto matches = [&](std::int32_t h) {
    return pool_[h].active == 1 && pool_[h].sequence == s && pool_[Next(rings[owner_[h]], h)].sequence == n;
  };
  std::int32_t found = -1;
  if (fullScan_) {
    for (std::size_t q = 0; q < rings.size() && found < 0; ++q) {
      const FrontRing& ring = rings[q];
      for (std::int32_t k = 0; k < ring.count; ++k) {
        const std::int32_t h = ring.slots[(ring.head + k) % ring.Capacity()];
        if (matches(h)) {
          found = h;
          break;
        }
      }
    }
  } else if (s >= 0 && static_cast<std::size_t>(s) < bySequence_.size()) {
    // The indexed path keeps the match with the smallest (ring, position from head), which is the
    // record the full scan would reach first.
    std::tuple<std::int32_t, std::int32_t> bestKey{0, 0};
    for (std::int32_t h : bySequence_[s]) {
      if (!matches(h)) continue;
      const std::tuple<std::int32_t, std::int32_t> key{owner_[h], PositionFromHead(h)};
      if (found < 0 || key < bestKey) {
        found = h;
        bestKey = key;
      }
    }
  }
  if (found >= 0 && ringOut != nullptr) *ringOut = owner_[found];
  return found;
}

// ---- Static points ------------------------------------------------------------------------

EngineNodeRecord* FrontWork::StaticRecord(std::int32_t seq) {
  // Sequences from i0_ up are interior nodes, and those in [u0_, i0_) are user points in the row
  // after the contours; contour nodes give null. Example: with u0_ 101, sequence 105 is user entry
  // 4.
  if (seq >= i0_) {
    const std::size_t k = static_cast<std::size_t>(seq - i0_);
    return k < interiorNodeTable_.size() ? &interiorNodeTable_[k] : nullptr;
  }
  if (seq >= u0_) {
    ContourTables::Row& row = tables_.NodeRow(static_cast<std::size_t>(contourCount_));
    const std::size_t k = static_cast<std::size_t>(seq - u0_);
    return k < static_cast<std::size_t>(n_[contourCount_]) ? &row[k] : nullptr;
  }
  return nullptr;
}

const EngineNodeRecord* FrontWork::StaticRecord(std::int32_t seq) const {
  if (seq >= i0_) {
    const std::size_t k = static_cast<std::size_t>(seq - i0_);
    return k < interiorNodeTable_.size() ? &interiorNodeTable_[k] : nullptr;
  }
  if (seq >= u0_) {
    const std::size_t k = static_cast<std::size_t>(seq - u0_);
    return k < static_cast<std::size_t>(n_[contourCount_]) ? &tables_.GetContourTable()[contourCount_][k] : nullptr;
  }
  return nullptr;
}

// ---- Set-up --------------------------------------------------------------------------------

void FrontWork::NoteEdge(double ax, double ay, double bx, double by) {
  maxEdge_ = std::max(maxEdge_, std::hypot(bx - ax, by - ay));
}

std::int16_t FrontWork::SetUpFrame() {
  const auto& rows = tables_.GetContourTable();
  const std::int32_t lastContour = contourCount_ - 1;
  // Relies on sequences ascending through the rows: user points start after the last node of the
  // last contour, and interior nodes start after the last user point (or at u0_ when there is
  // none).
  u0_ = n_[lastContour] > 0 ? rows[lastContour][n_[lastContour] - 1].sequence + 1 : 1;
  const std::int32_t users = n_[contourCount_];
  i0_ = users > 0 ? rows[contourCount_][users - 1].sequence + 1 : u0_;
  // For type 1, n_ already holds corner counts, so ring 0's growth base doubles back to the full
  // list length.
  base0_ = type_ == 1 ? 2 * n_[0] : n_[0];
  baseOther_ = 0;
  for (std::int32_t i = 0; i < contourCount_; ++i) baseOther_ = std::max(baseOther_, n_[i]);
  factor0_ = factorOther_ = settings_.ringFactor;

  double length = 0.0;
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < contourCount_; ++i) {
    for (std::int32_t k = 0; k < n_[i]; ++k) {
      const EngineNodeRecord& a = rows[i][k];
      const EngineNodeRecord& b = rows[i][(k + 1) % n_[i]];
      length += std::hypot(b.x - a.x, b.y - a.y);
      NoteEdge(a.x, a.y, b.x, b.y);
    }
    total += n_[i];
  }
  if (total == 0) return C(EmiCode::kNoNode);
  if (length == 0.0 || !std::isfinite(length)) return C(EmiCode::kBadGridStep);
  // The tolerance is 1e-7 of the mean contour edge. Example: a total length of 400 over 100 nodes
  // gives a mean edge of 4 and a tolerance of 4e-7.
  tolerance_ = 1e-7 * length / static_cast<double>(total);
  return 0;
}

void FrontWork::MoveIntoWorkingFrame() {
  const auto& rows = tables_.GetContourTable();
  EngineNodeBox box;
  for (std::int32_t i = 0; i < contourCount_; ++i) {
    for (std::int32_t k = 0; k < n_[i]; ++k) {
      const EngineNodeRecord& r = rows[i][k];
      box.Add(r.x, r.y);
    }
  }
  // The box is taken over contour nodes only, but every row, user points included, is mapped into
  // it. Drawing maps back with FromX and FromY.
  frame_ = box.UnitBox();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (EngineNodeRecord& r : tables_.NodeRow(i)) {
      r.x = frame_.ToX(r.x);
      r.y = frame_.ToY(r.y);
    }
  }
}

// Must run after MoveIntoWorkingFrame and after n_ holds corner counts, because SetUpFrame here
// reads both.
std::int16_t FrontWork::BuildInteriorNodeTable(std::int32_t count, std::int32_t** lists, EngineGetNodeFn getNode) {
  if (const std::int16_t code = SetUpFrame()) return code;
  std::int64_t interiorCount = 0;
  // Lists from FixedNodeListIndex(count) on hold interior nodes. Each node gets the next sequence
  // from i0_ in list order, and a null list adds nothing.
  for (std::int32_t i = FixedNodeListIndex(count); i < count; ++i) interiorCount += n_[i];
  interiorNodeTable_.reserve(static_cast<std::size_t>(interiorCount) + 1);
  std::int32_t seq = i0_;
  for (std::int32_t i = FixedNodeListIndex(count); i < count; ++i) {
    for (std::int32_t j = 0; j < n_[i] && lists[i] != nullptr; ++j) {
      EngineNodeRecord r{lists[i][j], seq++, 0.0, 0.0};
      // A failed callback or a non-finite coordinate aborts the whole table.
      if (getNode(r.node, &r.x, &r.y) != 0 || !std::isfinite(r.x) || !std::isfinite(r.y)) {
        return C(EmiCode::kCallbackFailed);
      }
      r.x = frame_.ToX(r.x);
      r.y = frame_.ToY(r.y);
      interiorNodeTable_.push_back(r);
    }
  }
  total_ = seq;
  return 0;
}

void FrontWork::AllocFronts() {
  const auto& rows = tables_.GetContourTable();
  rings.assign(static_cast<std::size_t>(contourCount_), FrontRing{});
  // total_ + 1 buckets, so every sequence from 0 to total_ can be indexed.
  bySequence_.assign(static_cast<std::size_t>(total_) + 1, {});
  if (!fullScan_) {
    double xmin = rows[0][0].x, xmax = xmin, ymin = rows[0][0].y, ymax = ymin;
    std::size_t points = 0;
    auto extend = [&](double x, double y) {
      xmin = std::min(xmin, x);
      xmax = std::max(xmax, x);
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
      ++points;
    };
    for (std::int32_t i = 0; i <= contourCount_; ++i) {
      for (std::int32_t k = 0; k < n_[i]; ++k) extend(rows[i][k].x, rows[i][k].y);
    }
    for (const EngineNodeRecord& r : interiorNodeTable_) extend(r.x, r.y);
    // Dividing out the 1e-7 factor gives a cell the size of the mean contour edge.
    const double cell = tolerance_ / 1e-7;
    recordGrid_.Reset(xmin, ymin, xmax, ymax, cell, points);
    staticGrid_.Reset(xmin, ymin, xmax, ymax, cell, points);
    // The static grid holds only user points and interior nodes, filed by sequence; contour nodes
    // enter the record grid as the rings are filled.
    for (std::int32_t k = 0; k < n_[contourCount_]; ++k) {
      staticGrid_.Insert(rows[contourCount_][k].sequence, rows[contourCount_][k].x, rows[contourCount_][k].y);
    }
    for (const EngineNodeRecord& r : interiorNodeTable_) staticGrid_.Insert(r.sequence, r.x, r.y);
  }
}

std::int16_t FrontWork::InitFronts() {
  const auto& rows = tables_.GetContourTable();
  for (std::int32_t i = 0; i < contourCount_; ++i) {
    FrontRing& ring = rings[i];
    // The initial capacity is ringFactor times the ring's base, and never less than one more than
    // its node count.
    const std::int64_t capacity = static_cast<std::int64_t>(settings_.ringFactor) * (i == 0 ? n_[0] : baseOther_);
    ring.slots.assign(static_cast<std::size_t>(std::max<std::int64_t>(capacity, n_[i] + 1)), -1);
    for (std::int32_t k = 0; k < n_[i]; ++k) {
      const EngineNodeRecord& r = rows[i][k];
      // Records are pushed in contour order, unmarked and active, so the head is the first node
      // and the tail-to-head edge closes the contour.
      if (const std::int16_t code = PushBack(i, FrontRecord{r.x, r.y, 0, 1, r.node, r.sequence})) return code;
    }
  }
  return 0;
}

std::int16_t FrontWork::RunFrontSweeps() {
  AllocFronts();
  if (const std::int16_t code = InitFronts()) return code;
  triangles.clear();
  if (const std::int16_t code = SweepFronts(Sweep::kFirst)) return code;
  if (const std::int16_t code = SweepFronts(Sweep::kSecond)) return code;
  // Every front must have closed; an open one is a front that cannot close.
  for (const FrontRing& ring : rings) {
    if (ring.activeCount > 0) return F(FrontCode::kNoCandidate);
  }
  return 0;
}

// ---- Candidate search ---------------------------------------------------------------------

bool FrontWork::PreferSecondCandidate(const Candidate& second) const {
  // The second candidate wins the tie when it lies counter-clockwise of the current best, as seen
  // from the tail T.
  return (second.x - tx_) * (best_.y - ty_) - (second.y - ty_) * (best_.x - tx_) < 0.0;
}

// Scores p against the front edge T->H by where the circumcircle of T, H and p has its centre;
// lower is better. Answers 1 when p becomes or repeats the best, and 0 otherwise.
int FrontWork::ScoreCandidate(Sweep sweep, const Candidate& p) {
  // In the first sweep a candidate is refused when either new edge, T-p or H-p, crosses a front
  // edge.
  if (sweep == Sweep::kFirst && (CrossesFront(tx_, ty_, p.x, p.y) || CrossesFront(hx_, hy_, p.x, p.y))) return 0;
  // u and v are p's coordinates in units of half the edge: u runs along T->H from the midpoint,
  // and v runs to its left. T and H sit at u = -1 and u = 1.
  const double a1 = dx_ / h2_;
  const double a2 = dy_ / h2_;
  const double a3 = -(dx_ / h2_) * mx_ - (dy_ / h2_) * my_;
  const double a4 = -(dx_ / h2_) * my_ + (dy_ / h2_) * mx_;
  const double v = a1 * p.y - a2 * p.x + a4;
  // Near-collinear points are refused only with the test on. The caller keeps v positive, but v
  // can still be tiny.
  if (settings_.collinearityTest && std::fabs(v) < tolerance_) return 0;
  const double u = a1 * p.x + a2 * p.y + a3;
  // s is the centre's offset to the left of the midpoint, in half-edges: (u^2 + v^2 - 1) / (2v).
  // Example: u = 0 and v = 1 give s = 0, a circle centred on the midpoint.
  const double s = (v + (u * u - 1.0) / v) / 2.0;
  // A candidate that is not better by more than the tolerance keeps the score and the circle; with
  // tie-break on, it may still replace best_.
  if (hasBest_ && s >= bestScore_ - tolerance_) {
    if (p.sequence == best_.sequence) return 1;
    if (!settings_.tieBreak) return 0;
    if (PreferSecondCandidate(p)) best_ = p;
    return 0;
  }
  hasBest_ = true;
  best_ = p;
  bestScore_ = s;
  // The new best's circumcircle becomes the search circle, so every later candidate must lie
  // inside it.
  const double cx = mx_ + (s / 2.0) * -dy_;
  const double cy = my_ + (s / 2.0) * dx_;
  const double r2 = (s * s + 1.0) * (dx_ * dx_ + dy_ * dy_) / 4.0;
  cx2_ = 2.0 * cx;
  cy2_ = 2.0 * cy;
  // k_ tests a point as |p|^2 - 2 p.c <= r^2 - |c|^2, enlarged by about one tolerance so that
  // points on the circle stay in.
  k_ = r2 - (cx * cx + cy * cy) + (2.0 * r2 + tolerance_) * tolerance_;
  return 1;
}

// Caches the edge from tail record th to head record hh: its ends, their sequences, the direction
// d = H - T, the midpoint m and h2 = |d|^2 / 2.
void FrontWork::SetFrontEdge(std::int32_t th, std::int32_t hh) {
  const FrontRecord& t = pool_[th];
  const FrontRecord& h = pool_[hh];
  tHandle_ = th;
  tx_ = t.x;
  ty_ = t.y;
  hx_ = h.x;
  hy_ = h.y;
  tSeq_ = t.sequence;
  hSeq_ = h.sequence;
  dx_ = hx_ - tx_;
  dy_ = hy_ - ty_;
  mx_ = (tx_ + hx_) / 2.0;
  my_ = (ty_ + hy_) / 2.0;
  h2_ = (dx_ * dx_ + dy_ * dy_) / 2.0;
}

void FrontWork::SetSearchCircle(int l, double* cx, double* cy) {
  const double d2 = dx_ * dx_ + dy_ * dy_;
  // The circle passes through T and H with a radius of l half-edges; its centre lies on the left
  // normal, sqrt(l^2 - 1) half-edges from the midpoint. Example: l = 2 centres it on the apex of
  // the equilateral triangle over T-H, with radius |TH|.
  const double a = std::sqrt(static_cast<double>(l) * l - 1.0);
  *cx = mx_ + (a / 2.0) * -dy_;
  *cy = my_ + (a / 2.0) * dx_;
  cx2_ = 2.0 * *cx;
  cy2_ = 2.0 * *cy;
  k_ = static_cast<double>(l) * l * d2 / 4.0 - (*cx * *cx + *cy * *cy);
}

// Circles of growing size are tried until one holds a candidate, and the best of that circle is
// chosen. kNoCandidate is answered when even l = 1024 holds none.
std::int16_t FrontWork::SearchCandidate(Sweep sweep, std::int32_t th, std::int32_t hh, Candidate* chosen) {
  SetFrontEdge(th, hh);
  const double d2 = dx_ * dx_ + dy_ * dy_;
  hasBest_ = false;
  const auto& userRow = tables_.GetContourTable()[contourCount_];
  struct Keyed {
    std::int64_t key;
    Candidate c;
  };
  std::vector<Keyed> found;
  for (int l = 2; l <= kWidestCircle; l *= 2) {
    double cx = 0.0;
    double cy = 0.0;
    SetSearchCircle(l, &cx, &cy);
    // The candidates in scan order: ring records (ring, then from the head),
    // the inner user points, the interior nodes.
    found.clear();
    // Keys put the ring index in the high 32 bits and the position or sequence in the low ones.
    // Sorting them gives the full scan's order: each ring from its head, then the static points
    // after every ring.
    const std::int64_t stride = std::int64_t(1) << 32;
    auto takeRecord = [&](std::int32_t hd) {
      const FrontRecord& r = pool_[hd];
      if (r.active != 1 || r.sequence == tSeq_ || r.sequence == hSeq_) return false;
      // Candidates are active records other than T and H, in any ring.
      found.push_back({owner_[hd] * stride + PositionFromHead(hd), {r.node, r.sequence, r.x, r.y}});
      return false;
    };
    auto takeStatic = [&](std::int32_t seq) {
      const EngineNodeRecord* r = StaticRecord(seq);
      if (r == nullptr || r->sequence < 0) return false;
      // A static point already taken into a front carries a negated sequence and was skipped
      // above.
      found.push_back({contourCount_ * stride + seq, {r->node, r->sequence, r->x, r->y}});
      return false;
    };
    if (fullScan_) {
      for (std::size_t q = 0; q < rings.size(); ++q) {
        const FrontRing& ring = rings[q];
        for (std::int32_t k = 0; k < ring.count; ++k) takeRecord(ring.slots[(ring.head + k) % ring.Capacity()]);
      }
      for (std::int32_t k = 0; k < n_[contourCount_]; ++k) {
        if (userRow[k].sequence >= 0) takeStatic(userRow[k].sequence);
      }
      for (const EngineNodeRecord& r : interiorNodeTable_) {
        if (r.sequence >= 0) takeStatic(r.sequence);
      }
    } else {
      // The grid box covers the search circle plus a margin of 1% of its radius and ten
      // tolerances.
      const double radius = l * std::sqrt(d2) / 2.0;
      const double margin = 0.01 * radius + 10.0 * tolerance_;
      const double x0 = cx - radius - margin, x1 = cx + radius + margin;
      const double y0 = cy - radius - margin, y1 = cy + radius + margin;
      recordGrid_.Visit(x0, y0, x1, y1, takeRecord);
      staticGrid_.Visit(x0, y0, x1, y1, takeStatic);
      std::sort(found.begin(), found.end(), [](const Keyed& p, const Keyed& q) { return p.key < q.key; });
    }
    for (const Keyed& k : found) {
      const Candidate& p = k.c;
      // Skips points outside the current circle: the search circle at first, then the best's
      // circumcircle once one is found.
      if (p.x * p.x + p.y * p.y - (p.x * cx2_ + p.y * cy2_) > k_) continue;
      // Only points strictly left of T->H are taken.
      if (!(dx_ * (p.y - ty_) - dy_ * (p.x - tx_) > 0.0)) continue;
      // Each scored candidate overwrites T's mark, so after the loop the mark holds the answer for
      // the last one scored; SweepFronts reads it next.
      pool_[th].mark = static_cast<std::int8_t>(ScoreCandidate(sweep, p));
    }
    if (hasBest_) {
      *chosen = best_;
      return 0;
    }
  }
  return F(FrontCode::kNoCandidate);
}

// True when segment A-B crosses a front edge, that is, a record and its successor; edges whose
// first record is marked are ignored.
bool FrontWork::CrossesFront(double ax, double ay, double bx, double by) const {
  const double tol = tolerance_;
  const double xmin = std::min(ax, bx), xmax = std::max(ax, bx);
  const double ymin = std::min(ay, by), ymax = std::max(ay, by);
  const bool vertical = xmax - xmin < tol;
  const double slope = vertical ? 0.0 : (by - ay) / (bx - ax);
  const bool tolerant = settings_.tolerantCrossings;
  auto coincide = [tol](double px, double py, double qx, double qy) {
    return std::fabs(px - qx) <= tol && std::fabs(py - qy) <= tol;
  };
  auto crosses = [&](std::int32_t rh) {
    const FrontRecord& r = pool_[rh];
    if (r.mark == 1) return false;
    const FrontRecord& s = pool_[Next(rings[owner_[rh]], rh)];
    const double ox = std::min(r.x, s.x), tx = std::max(r.x, s.x);
    const double uy = std::min(r.y, s.y), vy = std::max(r.y, s.y);
    if (tolerant) {
      // Tolerant mode needs the boxes to overlap by more than the tolerance, and it ignores edges
      // that share an end with A or B.
      if (ox + tol >= xmax || xmin >= tx - tol || uy + tol >= ymax || ymin >= vy - tol) return false;
      if (coincide(r.x, r.y, ax, ay) || coincide(r.x, r.y, bx, by) || coincide(s.x, s.y, ax, ay) ||
          coincide(s.x, s.y, bx, by)) {
        return false;
      }
    } else if (ox >= xmax || tx <= xmin || uy >= ymax || vy <= ymin) {
      return false;
    }
    const double a = xmin - ox, b = xmax - tx, c = ymin - uy, d = ymax - vy;
    // Boxes that form a cross, one wider in x and the other taller in y, cannot avoid an
    // intersection.
    if ((a < 0 && d < 0 && b > 0 && c > 0) || (a > 0 && d > 0 && b < 0 && c < 0)) return true;
    double x = 0.0;
    double y = 0.0;
    bool ySet = false;
    // With a vertical front edge, a vertical A-B counts as no crossing; otherwise the meeting
    // point takes the edge's x.
    if (tx - ox < tol) {
      if (vertical) return false;
      x = ox;
    } else {
      const double t = (s.y - r.y) / (s.x - r.x);
      if (vertical) {
        x = xmin;
        y = r.y + t * (x - r.x);
        ySet = true;
      } else {
        // Slopes within 1e-7 are parallel and never cross. Otherwise x is where the lines meet,
        // and it is rejected when it lies outside the shared x range by more than the tolerance.
        if (std::fabs(t - slope) < 1e-7) return false;
        x = (ay - slope * ax - r.y + t * r.x) / (t - slope);
        if (std::max(xmin, ox) - x > tol || x - std::min(xmax, tx) > tol) return false;
      }
    }
    if (!ySet) y = ay + slope * (x - ax);
    const double ylo = std::max(ymin, uy), yhi = std::min(ymax, vy);
    // The meeting point must lie inside the shared y range by more than the tolerance. The
    // fallback accepts only a degenerate shared range: within the tolerance in tolerant mode,
    // exactly otherwise.
    if (y - ylo > tol && yhi - y > tol) return true;
    return tolerant ? std::fabs(ylo - y) < tol && std::fabs(y - yhi) < tol : ylo == y && y == yhi;
  };
  if (fullScan_) {
    for (const FrontRing& ring : rings) {
      for (std::int32_t k = 0; k < ring.count; ++k) {
        if (crosses(ring.slots[(ring.head + k) % ring.Capacity()])) return true;
      }
    }
    return false;
  }
  // Records are filed at their own point, so the box is widened by the longest edge to reach edges
  // whose other end lies in range.
  const double m = maxEdge_ + tol;
  return recordGrid_.Visit(xmin - m, ymin - m, xmax + m, ymax + m, crosses);
}

// Answers 1 when the current circle, shrunk by one tolerance, holds no front record other than
// those of tSeq and hSeq, and no unused static point other than best_.
int FrontWork::CircleIsEmpty(std::int32_t tSeq, std::int32_t hSeq) const {
  auto inside = [&](double x, double y) { return k_ - tolerance_ > x * x + y * y - (x * cx2_ + y * cy2_); };
  auto record = [&](std::int32_t h) {
    const FrontRecord& r = pool_[h];
    return r.sequence != tSeq && r.sequence != hSeq && inside(r.x, r.y);
  };
  auto point = [&](std::int32_t seq) {
    const EngineNodeRecord* r = StaticRecord(seq);
    return r != nullptr && r->sequence >= 0 && r->sequence != best_.sequence && inside(r->x, r->y);
  };
  if (fullScan_) {
    for (const FrontRing& ring : rings) {
      for (std::int32_t k = 0; k < ring.count; ++k) {
        if (record(ring.slots[(ring.head + k) % ring.Capacity()])) return 0;
      }
    }
    const auto& userRow = tables_.GetContourTable()[contourCount_];
    for (std::int32_t k = 0; k < n_[contourCount_]; ++k) {
      if (userRow[k].sequence >= 0 && point(userRow[k].sequence)) return 0;
    }
    for (const EngineNodeRecord& r : interiorNodeTable_) {
      if (r.sequence >= 0 && point(r.sequence)) return 0;
    }
    return 1;
  }
  const double cx = cx2_ / 2.0;
  const double cy = cy2_ / 2.0;
  const double radius = std::sqrt(std::max(0.0, k_ + cx * cx + cy * cy)) + tolerance_;
  const double x0 = cx - radius, x1 = cx + radius, y0 = cy - radius, y1 = cy + radius;
  if (recordGrid_.Visit(x0, y0, x1, y1, record)) return 0;
  if (staticGrid_.Visit(x0, y0, x1, y1, point)) return 0;
  return 1;
}

// For type 1, when a and b are consecutive on one contour (b = a + 1, or a is the last node and b
// the first), answers the mid-side node between them; otherwise 0.
std::int32_t FrontWork::ContourMidsideNode(std::int32_t a, std::int32_t b) const {
  const auto& rows = tables_.GetContourTable();
  for (std::int32_t i = 0; i < contourCount_; ++i) {
    if (n_[i] == 0) continue;
    const std::int32_t first = rows[i][0].sequence;
    const std::int32_t last = rows[i][n_[i] - 1].sequence;
    // Contours are taken in ascending sequence ranges; a value below the first contour that
    // reaches it is not a contour node.
    if (last < a) continue;
    if (a < first) return 0;
    const bool follows = a < last ? b == a + 1 : b == first;
    if (!follows) return 0;
    // The full table alternates corners and mid-side nodes, so the node after corner k is entry 2k
    // + 1. Example: first 10 and a 12 give entry 5.
    return tables_.GetContourFullTable()[i][2 * (a - first) + 1].node;
  }
  return 0;
}

// ---- Sweeps -------------------------------------------------------------------------------

std::int16_t FrontWork::SweepFronts(Sweep sweep) {
  const FrontSlots& slots = Engines().front;
  const std::int32_t rounds = static_cast<std::int32_t>(rings.size());
  for (std::int32_t step = 0; step < rounds; ++step) {
    // The first sweep works the rings from last to first, and the second from first to last. Each
    // ring is worked until it has no active record or, in the first sweep, until its tail is
    // marked.
    const std::int32_t q = sweep == Sweep::kFirst ? rounds - 1 - step : step;
    std::int32_t idle = 0;  // rotations in a row without a triangle
    while (rings[q].activeCount > 0) {
      // The edge worked is always tail -> head, the pair that closes the ring.
      const std::int32_t th = rings[q].slots[rings[q].tail];
      const std::int32_t hh = rings[q].slots[rings[q].head];
      if (sweep == Sweep::kFirst && pool_[th].mark == 1) break;
      if (pool_[th].active == 0) {
        // A ring whose every record is closed while its count says otherwise
        // would turn for ever.
        if (++idle > rings[q].count) break;
        if (sweep == Sweep::kFirst) {
          RotateTailToFront(q);
        } else {
          RotateHeadToBack(q);
        }
        continue;
      }
      idle = 0;
      if (pool_[hh].x - pool_[th].x == 0.0 && pool_[hh].y - pool_[th].y == 0.0) return F(FrontCode::kZeroEdge);
      if (settings_.polls && EngineCancelled(slots.cancel) != 0) return C(EmiCode::kCancelled);
      Candidate c{};
      if (const std::int16_t code = SearchCandidate(sweep, th, hh, &c)) return code;
      // In the first sweep, a marked tail keeps its mark only when the chosen circle is empty.
      if (sweep == Sweep::kFirst && pool_[th].mark == 1) {
        pool_[th].mark = static_cast<std::int8_t>(CircleIsEmpty(pool_[th].sequence, pool_[hh].sequence));
      }
      // Triangles are capped at bufferFactor times total_. Example: factor 3 and total_ 101 allow
      // 303.
      if (static_cast<std::int64_t>(triangles.size()) >= static_cast<std::int64_t>(settings_.bufferFactor) * total_)
        return F(FrontCode::kBufferFull);
      // Copies, not references: UpdateFront frees and reuses handles and can grow the pool.
      const FrontRecord t = pool_[th];
      const FrontRecord h = pool_[hh];
      // The triangle, drawn shrunk towards its centroid.
      const double gx = (t.x + h.x + c.x) / 3.0;
      const double gy = (t.y + h.y + c.y) / 3.0;
      auto sx = [&](double v) { return v + 0.2 * (gx - v); };
      auto sy = [&](double v) { return v + 0.2 * (gy - v); };
      // Drawn in the caller's coordinates.
      auto draw = [&](double x1, double y1, double x2, double y2) {
        EngineDrawLine(slots.drawLine, frame_.FromX(x1), frame_.FromY(y1), frame_.FromX(x2), frame_.FromY(y2));
      };
      if (settings_.polls) {
        draw(sx(t.x), sy(t.y), sx(h.x), sy(h.y));
        draw(sx(h.x), sy(h.y), sx(c.x), sy(c.y));
        draw(sx(c.x), sy(c.y), sx(t.x), sy(t.y));
      }
      // A point without a node number is referred to by minus its sequence.
      auto ref = [](std::int32_t node, std::int32_t seq) { return node != 0 ? node : -seq; };
      // Corners go to entries 0, 2 and 4, and the mid-sides between them to 1, 3 and 5 (0-2, 2-4,
      // 4-0); entries left 0 are filled by AddFrontElements.
      FrontTriangle tri;
      tri.nodes[0] = ref(t.node, t.sequence);
      tri.nodes[2] = ref(h.node, h.sequence);
      tri.nodes[4] = ref(c.node, c.sequence);
      if (type_ == 1 && sweep == Sweep::kFirst) {
        tri.nodes[1] = ContourMidsideNode(t.sequence, h.sequence);
        tri.nodes[3] = ContourMidsideNode(h.sequence, c.sequence);
        tri.nodes[5] = ContourMidsideNode(c.sequence, t.sequence);
      }
      triangles.push_back(tri);
      // A non-zero answer from the hook ends the sweep with that code; the triangle has already
      // been recorded.
      if (settings_.onTriangle) {
        if (const std::int16_t code = settings_.onTriangle(tri)) return code;
      }
      NoteEdge(h.x, h.y, c.x, c.y);
      NoteEdge(c.x, c.y, t.x, t.y);
      if (const std::int16_t code = UpdateFront(sweep, q, t, h, c)) return code;
      if (settings_.polls) {
        draw(h.x, h.y, c.x, c.y);
        draw(c.x, c.y, t.x, t.y);
        if (const std::int16_t answer = EngineCancelled(slots.cancel)) return answer;
      } else if (settings_.edgeDraw) {
        settings_.edgeDraw(h.x, h.y, c.x, c.y);
        settings_.edgeDraw(c.x, c.y, t.x, t.y);
      }
    }
  }
  return 0;
}

// ---- Front update -------------------------------------------------------------------------

std::int16_t FrontWork::FrontAddNode(Sweep sweep, std::int32_t q, const FrontRecord& t, const Candidate& c, bool b) {
  // C enters marked and active. The second sweep appends it after T, so the ring reads T, C, H,
  // and T->H is replaced by T->C and C->H.
  const FrontRecord made{c.x, c.y, 1, 1, c.node, c.sequence};
  if (sweep == Sweep::kSecond) return PushBack(q, made);
  // With T marked, C and then a marked copy of T are pushed in front and the original T is popped.
  // The cyclic order T, C, H is unchanged, but T now sits at the head.
  if (b) {
    if (const std::int16_t code = PushFront(q, made)) return code;
    FrontRecord copy = t;
    copy.mark = 1;
    copy.active = 1;
    if (const std::int16_t code = PushFront(q, copy)) return code;
    PopBack(q);
    return 0;
  }
  // Otherwise C is appended unmarked and becomes the tail, so C->H is the next edge worked.
  FrontRecord unmarked = made;
  unmarked.mark = 0;
  return PushBack(q, unmarked);
}

void FrontWork::RotateBySweep(Sweep sweep, std::int32_t q) {
  if (sweep == Sweep::kFirst) {
    RotateTailToFront(q);
  } else {
    RotateHeadToBack(q);
  }
}

// C is the record before T. The corner at T closes by removing T, which leaves C as the tail and
// C->H as the new edge; in the first sweep, T's mark passes to C.
std::int16_t FrontWork::FrontCloseAtTail(Sweep sweep, std::int32_t q, const FrontRecord& t, const FrontRecord& h,
                                         const Candidate& c) {
  const bool first = sweep == Sweep::kFirst;
  const bool b = t.mark == 1;
  PopBack(q);
  const std::int32_t tail = rings[q].slots[rings[q].tail];
  if (first && b) pool_[tail].mark = 1;
  // When the record before C is H, the ring held only H, C and T, and the triangle consumes it
  // all.
  if (pool_[At(rings[q], -1)].sequence == h.sequence) {
    PopBack(q);
    PopBack(q);
    return 0;
  }
  // When the record after H also carries C's sequence, the new C->H and the old H->C overlap, so
  // both ends go.
  if (pool_[At(rings[q], 2)].sequence == c.sequence) {
    PopBack(q);
    PopFront(q);
    return 0;
  }
  // Otherwise C->H may cancel against an opposite edge H->C elsewhere.
  return FrontCloseOpposite(sweep, q, tail, h.sequence, c.sequence, first && b);
}

// C is the record after H. Removing H leaves T->C as the new tail edge; T's mark passes to the
// tail in the first sweep.
std::int16_t FrontWork::FrontCloseAtHead(Sweep sweep, std::int32_t q, const FrontRecord& t, const Candidate& c) {
  const bool first = sweep == Sweep::kFirst;
  const bool b = t.mark == 1;
  PopFront(q);
  const std::int32_t tail = rings[q].slots[rings[q].tail];
  if (first && b) pool_[tail].mark = 1;
  // When the record after C carries T's sequence, T->C and C->T cancel, so T and C both go.
  if (pool_[At(rings[q], 2)].sequence == t.sequence) {
    PopBack(q);
    PopFront(q);
    return 0;
  }
  return FrontCloseOpposite(sweep, q, tail, c.sequence, t.sequence, first && b);
}

std::int16_t FrontWork::FrontCloseOpposite(Sweep sweep, std::int32_t q, std::int32_t tail, std::int32_t from,
                                           std::int32_t to, bool rotateTail) {
  // An opposite edge found in any ring closes both: it and the new tail are deactivated, and the
  // ring turns to its next edge.
  const std::int32_t opposite = FindEdge(from, to, nullptr);
  if (opposite >= 0) {
    Deactivate(opposite);
    Deactivate(tail);
    RotateBySweep(sweep, q);
    return 0;
  }
  // With no opposite edge, a marked tail is rotated to the front, so the first sweep's stop on a
  // marked tail does not end this ring at once.
  if (rotateTail) RotateTailToFront(q);
  return 0;
}

// Edge C->T exists as record r in ring p. T->H and C->T are both consumed, and C is appended after
// T, so the new tail edge is C->H.
std::int16_t FrontWork::FrontJoinBeforeTail(Sweep sweep, std::int32_t q, const FrontRecord& t, const FrontRecord& h,
                                            const Candidate& c, std::int32_t p, std::int32_t r) {
  const bool first = sweep == Sweep::kFirst;
  const bool b = t.mark == 1;
  // j is r's 0-based position; At, which counts from 1, then answers the record one place before
  // it.
  const std::int32_t j = PositionFromHead(r);
  Deactivate(rings[q].slots[rings[q].tail]);
  Deactivate(r);
  FrontRecord made{c.x, c.y, 1, 1, c.node, c.sequence};
  if (first && !b) made.mark = 0;
  if (const std::int16_t code = PushBack(q, made)) return code;
  const std::int32_t pushed = rings[q].slots[rings[q].tail];
  bool closed = false;
  // When that record is H, it forms H->C, which cancels the new C->H; otherwise an H->C edge is
  // looked up in any ring.
  const std::int32_t before = At(rings[p], j);
  if (pool_[before].sequence == h.sequence) {
    Deactivate(pushed);
    Deactivate(before);
    closed = true;
  } else {
    const std::int32_t other = FindEdge(h.sequence, c.sequence, nullptr);
    if (other >= 0) {
      Deactivate(other);
      Deactivate(pushed);
      closed = true;
    }
  }
  // The first sweep always rotates twice; the second moves on only when the new edge was closed.
  if (first) {
    RotateTailToFront(q);
    RotateTailToFront(q);
  } else if (closed) {
    RotateHeadToBack(q);
  }
  return 0;
}

// Edge H->C exists as record r. C is appended after T as an inactive record, so T->C stays open
// while C->H closes together with r.
std::int16_t FrontWork::FrontJoinAfterHead(Sweep sweep, std::int32_t q, const FrontRecord& t, const Candidate& c,
                                           std::int32_t r) {
  const bool first = sweep == Sweep::kFirst;
  const bool b = t.mark == 1;
  if (first && b) pool_[rings[q].slots[rings[q].tail]].mark = 1;
  if (const std::int16_t code = PushBack(q, FrontRecord{c.x, c.y, 1, 0, c.node, c.sequence})) return code;
  Deactivate(r);
  if (first && b) RotateTailToFront(q);
  RotateBySweep(sweep, q);
  return 0;
}

std::int16_t FrontWork::UpdateFront(Sweep sweep, std::int32_t q, const FrontRecord& t, const FrontRecord& h,
                                    const Candidate& c) {
  const bool b = t.mark == 1;
  // 1. A node not yet in any front.
  if (c.sequence >= u0_) {
    // A static entry that still holds its positive sequence has not yet been used.
    EngineNodeRecord* entry = StaticRecord(c.sequence);
    if (entry != nullptr && entry->sequence == c.sequence) {
      // Negating the sequence takes the point out of later searches and emptiness tests, which
      // skip negative sequences.
      entry->sequence = -c.sequence;
      return FrontAddNode(sweep, q, t, c, b);
    }
  }
  // 2. C is the record before T: the triangle closes the corner at T.
  if (pool_[At(rings[q], -1)].sequence == c.sequence) return FrontCloseAtTail(sweep, q, t, h, c);
  // 3. C is the record after H: the triangle closes the corner at H.
  if (pool_[At(rings[q], 2)].sequence == c.sequence) return FrontCloseAtHead(sweep, q, t, c);
  // 4. A front edge C -> T elsewhere: join before the tail.
  std::int32_t p = 0;
  // p receives the ring that holds C->T, which the join needs in order to read that edge's
  // predecessor.
  const std::int32_t r4 = FindEdge(c.sequence, t.sequence, &p);
  if (r4 >= 0) return FrontJoinBeforeTail(sweep, q, t, h, c, p, r4);
  // 5. A front edge H -> C elsewhere: join after the head.
  const std::int32_t r5 = FindEdge(h.sequence, c.sequence, &p);
  if (r5 >= 0) return FrontJoinAfterHead(sweep, q, t, c, r5);
  // 6. C is in a front, with no open edge to T or H.
  if (HasSequence(c.sequence)) return FrontAddNode(sweep, q, t, c, b);
  return F(FrontCode::kNoUpdateCase);
}

// ---- Creation of the elements ----------------------------------------------------------------

std::int16_t FrontWork::AddFrontElements(std::int32_t* outCount, std::int32_t** outElements) {
  const FrontSlots& slots = Engines().front;
  *outCount = static_cast<std::int32_t>(triangles.size());
  *outElements = nullptr;
  if (triangles.empty()) return 0;
  // One element number per triangle, zeroed. The array stays with the caller even when a later
  // step fails, with the unfilled entries left 0.
  auto* elements = static_cast<std::int32_t*>(std::calloc(triangles.size(), sizeof(std::int32_t)));
  if (elements == nullptr) {
    *outCount = 0;
    return C(EmiCode::kNoMemory);
  }
  *outElements = elements;
  for (std::size_t k = 0; k < triangles.size(); ++k) {
    FrontTriangle& t = triangles[k];
    std::int32_t list[7] = {};
    // Element code 3 with three corners for type 3; code 1 with six alternating corner and
    // mid-side nodes otherwise.
    std::int16_t code = 3;
    if (type_ == 3) {
      list[0] = t.nodes[0];
      list[1] = t.nodes[2];
      list[2] = t.nodes[4];
    } else {
      code = 1;
      // A missing mid-side is looked up between its neighbouring corners and, when absent, added
      // at the midpoint of the callback's coordinates; the triangle then keeps it.
      for (int s = 1; s < 6; s += 2) {
        if (t.nodes[s] != 0) continue;
        const std::int32_t before = t.nodes[s - 1];
        const std::int32_t after = t.nodes[(s + 1) % 6];
        double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
        if (getNode_(before, &ax, &ay) != 0 || getNode_(after, &bx, &by) != 0) return C(EmiCode::kCallbackFailed);
        std::int32_t mid = slots.midsideLookup(before, after, 1);
        if (mid < 1) mid = addNode_((ax + bx) / 2.0, (ay + by) / 2.0, 1);
        if (mid < 1) return C(EmiCode::kCallbackFailed);
        t.nodes[s] = mid;
      }
      std::copy(t.nodes, t.nodes + 6, list);
    }
    const std::int32_t element = addElement_(list, code);
    if (element < 1) return C(EmiCode::kCallbackFailed);
    elements[k] = element;
    // Cancellation is polled after each element, and the elements already made are kept.
    if (const std::int16_t answer = EngineCancelled(slots.cancel)) return answer;
  }
  return 0;
}

// ---- Run ----------------------------------------------------------------------------------------

void FrontWork::FreeFrontWork() {
  rings.clear();
  pool_.clear();
  interiorNodeTable_.clear();
  bySequence_.clear();
}

std::int16_t FrontWork::Run(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                            std::int32_t* outCount, std::int32_t** outElements, EngineAddNodeFn addNode,
                            EngineGetNodeFn getNode, EngineAddElementFn addElement) {
  *outCount = 0;
  *outElements = nullptr;
  // Only types 1 and 3 are meshed, and at least kMinEngineLists lists are required.
  if (type != 1 && type != 3) return C(EmiCode::kBadType);
  if (count < kMinEngineLists || counts == nullptr || lists == nullptr) return C(EmiCode::kTooFewLists);
  type_ = type;
  addNode_ = addNode;
  getNode_ = getNode;
  addElement_ = addElement;
  // n_ keeps one count per list; entry contourCount_ is the user-point count the sweeps read.
  contourCount_ = ContourListCount(count);
  std::int16_t code = 0;
  try {
    n_.assign(counts, counts + count);
  } catch (const std::bad_alloc&) {
    return F(FrontCode::kNoWorkCopy);
  }
  try {
    code = tables_.OpenContourTables(count, counts, type);
    if (code == 0) code = tables_.FillContourTables(count, counts, lists, type, addNode, getNode);
    if (code == 0) {
      // For type 1, contour lists alternate corners and mid-side nodes, so half their count are
      // corners. Example: 40 entries give 20 front nodes.
      for (std::int32_t i = 0; i < contourCount_; ++i) n_[i] = type == 1 ? counts[i] / 2 : counts[i];
      // The frame must be set before the interior nodes are read, because they are mapped into it
      // as they are read.
      MoveIntoWorkingFrame();
      code = BuildInteriorNodeTable(count, lists, getNode);
      if (code == 0) code = RunFrontSweeps();
    }
  } catch (...) {
    code = F(FrontCode::kException);
  }
  // Only a closed front is created: a failed run leaves no half-made mesh.
  try {
    if (code == 0) code = AddFrontElements(outCount, outElements);
  } catch (...) {
    code = F(FrontCode::kException);
  }
  // Work memory and contour tables are released on every path, and an exception here replaces the
  // code.
  try {
    FreeFrontWork();
    tables_.CloseContourTables();
  } catch (...) {
    code = F(FrontCode::kCleanupException);
  }
  return code;
}

// Runs only the sweeps on prepared rows: the last node row holds the user points and the rows
// before it the contours. No callbacks, no frame mapping and no elements are involved; the result
// stays in triangles.
std::int16_t FrontWork::SweepPrepared(std::int16_t type, std::vector<ContourTables::Row> nodeRows,
                                      std::vector<ContourTables::Row> fullRows,
                                      std::vector<EngineNodeRecord> interior) {
  triangles.clear();
  frame_ = EngineWorkingFrame{};
  if (nodeRows.empty()) return C(EmiCode::kNoNode);
  type_ = type;
  contourCount_ = static_cast<std::int32_t>(nodeRows.size()) - 1;
  n_.assign(nodeRows.size(), 0);
  for (std::size_t i = 0; i < nodeRows.size(); ++i) n_[i] = static_cast<std::int32_t>(nodeRows[i].size());
  // At least one contour row is needed besides the user row.
  if (contourCount_ < 1) return C(EmiCode::kNoNode);
  tables_.Adopt(std::move(nodeRows), std::move(fullRows));
  interiorNodeTable_ = std::move(interior);
  std::int16_t code = SetUpFrame();
  if (code == 0) {
    // Interior records must carry consecutive sequences from i0_ on for total_ to be one past the
    // last.
    total_ = i0_ + static_cast<std::int32_t>(interiorNodeTable_.size());
    code = RunFrontSweeps();
  }
  FreeFrontWork();
  tables_.CloseContourTables();
  return code;
}

// Settings for running without a caller: capacity and triangle-limit factors of 3, no polling, and
// the collinearity, tie-break and tolerant-crossing options off.
FrontSettings StandaloneFrontSettings() {
  FrontSettings s;
  s.ringFactor = 3;
  s.bufferFactor = 3;
  s.polls = false;
  s.collinearityTest = false;
  s.tieBreak = false;
  s.tolerantCrossings = false;
  return s;
}

std::int16_t TriangulateFront(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                              std::int32_t* outCount, std::int32_t** outElements, EngineAddNodeFn addNode,
                              EngineGetNodeFn getNode, EngineAddElementFn addElement) {
  // A fresh FrontWork is used for each call, so no state carries over between runs.
  FrontWork work;
  return work.Run(count, counts, lists, type, outCount, outElements, addNode, getNode, addElement);
}
