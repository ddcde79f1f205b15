/*
 * Meshes one region in a single call. FrontMeshStandalone checks the arguments and hands a copy of
 * the counts to a StandaloneRun, whose Run calls the steps in a fixed order. First the lists are
 * expanded into rows of node records, and the rows are moved into a unit working frame. Next a
 * scan-line grid of inner nodes is placed, and the front triangulator consumes rows and grid,
 * reporting each triangle so that grid nodes' neighbour pairs are recorded. Three smoothing passes
 * then move the grid nodes. Only after that are grid nodes and elements created through the
 * callbacks.
 */
#include "mesh/engines/StandaloneFrontMesher.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry/Point2D.h"
#include "mesh/engines/ContourTables.h"
#include "mesh/engines/EmiMesher.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/EngineWorkingFrame.h"
#include "mesh/engines/FrontTriangulator.h"
#include "mesh/engines/GridNodes.h"
#include "mesh/engines/PointBuckets.h"

namespace {

// Shorthand giving a StandaloneCode as the int16 value every method here returns.
constexpr std::int16_t C(StandaloneCode c) { return CodeValue(c); }

// Largest number of grid positions tried in one run.
constexpr double kMaxGridCandidates = 5e7;
// A grid node may sit in at most 12 triangles; RecordPairs fails with kTooManyTriangles on the
// 13th, and the smoothing pass sizes its stack arrays by this bound.
constexpr std::int32_t kMaxPairs = 12;

using Row = ContourTables::Row;

// The triangles around a grid node, as pairs of node references (the other
// two corners in the triangle's order).
struct StandaloneNodePairs {
  std::int32_t count = 0;
  // Slots fill in the order the front reports triangles; each pair holds the two corners following
  // the grid node cyclically, so (P, pair[0], pair[1]) keeps the triangle's orientation.
  std::int32_t pairs[kMaxPairs][2] = {};
};

// kFull takes every item, kCorners the corner nodes of a six-node contour, kUserPoints plain node
// numbers with no commands.
enum class ExpandMode { kFull, kCorners, kUserPoints };

// One meshing. Each step reads members that earlier steps filled, so the private steps work only
// in Run's order; sequence_, i0_ and frame_ tie the rows, the grid and the front's node references
// together.
class StandaloneRun {
 public:
  // Keeps the caller's list pointers and callbacks as given; they must stay valid for the whole
  // run.
  StandaloneRun(const std::int32_t* const* lists, std::int32_t type, EngineAddNodeFn addNode, EngineGetNodeFn getNode,
                EngineAddElementFn addElement)
      : lists_(lists), type_(type), addNode_(addNode), getNode_(getNode), addElement_(addElement) {}

  // counts is taken by value because six-node runs halve the contour counts in it.
  std::int16_t Run(std::vector<std::int32_t> counts, std::int32_t contours, bool users);

 private:
  std::int16_t ExpandList(std::int32_t list, std::int32_t count, ExpandMode mode, Row& row);
  // Every list into the node rows (and, for 6-node runs, the contours in full
  // first, after which the contour counts are halved).
  std::int16_t ExpandStandaloneContours(std::vector<std::int32_t>& counts, std::int32_t contours, bool users);
  // The working frame of the contours' box (centred, extent 1); every row
  // moved into it.
  void StandaloneWorkingFrame(std::int32_t contours);
  std::int16_t StandalonePlaceGridNodes(std::int32_t contours);
  std::int16_t RecordPairs(const FrontTriangle& t);
  std::int16_t StandaloneSmoothPass();
  std::int16_t Coordinates(std::int32_t ref, Point2D* p) const;
  std::int16_t StandaloneAddElements();

  const std::int32_t* const* lists_;
  std::int32_t type_;
  EngineAddNodeFn addNode_;
  EngineGetNodeFn getNode_;
  EngineAddElementFn addElement_;
  // Next sequence number, given to each row record and grid node in turn; reset to 1 before the
  // node rows are built, so contour nodes take 1 onwards and grid nodes follow.
  std::int32_t sequence_ = 1;
  std::int32_t i0_ = 1;  // first grid sequence number
  // From the expansion on, the rows, the grid and the front are in working
  // coordinates; getNode's answers are moved into them, and the grid nodes
  // and drawings are taken back.
  EngineWorkingFrame frame_;
  // Mean contour edge length in working units; it sets the row spacing, the interval subdivision
  // and the clearance.
  double mean_ = 0.0;
  // One row per contour and one more for the inner user points, empty without them.
  std::vector<Row> nodeRows_;
  // Six-node runs only: every contour node, corners and mid-sides, later in working coordinates.
  std::vector<Row> fullRows_;
  // Grid nodes in sequence order from i0_; node stays 0 until addNode gives a store number after
  // smoothing.
  std::vector<EngineNodeRecord> grid_;
  // Parallel to grid_: pairs_[g] belongs to the grid node with sequence i0_ + g.
  std::vector<StandaloneNodePairs> pairs_;
  std::vector<FrontTriangle> triangles_;
};

// ---- Expansion ---------------------------------------------------------------------

// Reads one list into row: count records, each with the next sequence number.
// Node items keep their numbers and take getNode's coordinates; command nodes
// are made with addNode(x, y, 1). kCorners halves command counts and takes
// the first of two consecutive node items; kUserPoints takes node items only.
std::int16_t StandaloneRun::ExpandList(std::int32_t li, std::int32_t count, ExpandMode mode, Row& row) {
  const std::int32_t* list = lists_[li];
  row.clear();
  row.reserve(static_cast<std::size_t>(count));
  std::size_t i = 0;
  // skipNext: in kCorners, set after a corner is taken so the next node item, its mid-side node,
  // is passed over. afterNode: the last item read was a node, which a non-circle command needs as
  // its start point.
  bool skipNext = false;
  bool afterNode = false;
  auto size = [&] { return static_cast<std::int32_t>(row.size()); };
  auto read = [&](std::int32_t node, Point2D* p) { return getNode_(node, &p->x, &p->y) == 0; };
  // Stops once the count is reached even if items remain; a 0 item ends the list early.
  while (size() < count) {
    const std::int32_t item = list[i];
    if (item == 0) break;
    if (item > 0) {
      afterNode = true;
      ++i;
      if (mode == ExpandMode::kCorners && skipNext) {
        skipNext = false;
        continue;
      }
      Point2D p;
      if (!read(item, &p)) return C(StandaloneCode::kNodeRead);
      row.push_back(EngineNodeRecord{item, sequence_++, p.x, p.y});
      skipNext = mode == ExpandMode::kCorners;
      continue;
    }
    // Commands.
    const bool circle = item == kNodeListCircle;
    if (mode == ExpandMode::kUserPoints) return C(StandaloneCode::kBadInput);
    if (item != kNodeListDivision && item != kNodeListArc && item != kNodeListArcLong && !circle)
      return C(StandaloneCode::kBadInput);
    // A circle must be the first item; every other command needs a node item just before it.
    if (circle ? i != 0 : !afterNode) return C(StandaloneCode::kBadInput);
    const std::size_t operands = item == kNodeListDivision ? 1 : 2;
    for (std::size_t o = 1; o <= operands; ++o)
      if (list[i + o] <= 0) return C(StandaloneCode::kBadInput);  // a centre or count of 0, or the end
    std::int32_t k = list[i + operands];
    // In corner rows k counts corners and mid-sides together: -2 6 makes six nodes in the full row
    // and three in the corner row.
    if (mode == ExpandMode::kCorners) k /= 2;
    const std::int32_t following = list[i + operands + 1];
    // End point: the item after the operands, or list[0] when the command closes the list so the
    // contour wraps to its first node; either must be a node.
    const std::int32_t next = following != 0 ? following : list[0];
    if (next <= 0) return C(StandaloneCode::kBadInput);
    // A circle makes k turned nodes and then reads its start node as the next item, so its list
    // must yield exactly k + 1 nodes; other commands must not overrun the count.
    if (circle ? k + 1 != count : size() + k > count) return C(StandaloneCode::kBadInput);

    Point2D pn, pc, pp;
    if (!read(next, &pn)) return C(StandaloneCode::kNodeRead);
    if (item != kNodeListDivision && !read(list[i + 1], &pc)) return C(StandaloneCode::kNodeRead);
    // pp is the last node in the row, the start of a division or arc; a circle starts from pn
    // instead.
    if (!circle) pp = Point2D(row.back().x, row.back().y);
    const double sweep = (item == kNodeListArc || item == kNodeListArcLong)
                             ? ArcCommandSweep(pc, pp, pn, item == kNodeListArcLong)
                             : 0.0;
    for (std::int32_t j = 1; j <= k; ++j) {
      Point2D q;
      // Division: k points evenly between pp and pn, e.g. k = 3 gives the quarter, half and
      // three-quarter points.
      if (item == kNodeListDivision) {
        q = Point2D(pp.x + j * (pn.x - pp.x) / (k + 1), pp.y + j * (pn.y - pp.y) / (k + 1));
      } else if (circle) {
        // List 0 turns counter-clockwise, holes clockwise, in k + 1 equal steps so the k new nodes
        // and pn are evenly spaced around c.
        const double s = li == 0 ? 1.0 : -1.0;
        q = TurnAbout(pc, pn, s * 2.0 * std::numbers::pi * j / (k + 1));
      } else {
        // Arc: the sweep from pp to pn about c, split into k + 1 equal steps.
        q = TurnAbout(pc, pp, sweep * j / (k + 1));
      }
      // Command nodes enter the store at once with flag 1, in the caller's coordinates, since the
      // working frame is not set yet.
      const std::int32_t node = addNode_(q.x, q.y, 1);
      if (node < 1) return C(StandaloneCode::kCallbackFailed);
      row.push_back(EngineNodeRecord{node, sequence_++, q.x, q.y});
    }
    // Steps past the command code and its operands; the corner alternation restarts after a
    // command.
    i += 1 + operands;
    skipNext = false;
    afterNode = false;
  }
  // A list that ends before its count is reached does not describe its contour.
  if (size() != count) return C(StandaloneCode::kBadInput);
  return 0;
}

// ---- Scan-line grid --------------------------------------------------------------------

std::int16_t StandaloneRun::StandalonePlaceGridNodes(std::int32_t contours) {
  // StandaloneYRange and the mean contour edge length.
  double ymin = 0.0, ymax = 0.0, length = 0.0;
  std::int64_t total = 0;
  bool first = true;
  for (std::int32_t r = 0; r < contours; ++r) {
    const Row& row = nodeRows_[r];
    for (std::size_t k = 0; k < row.size(); ++k) {
      const EngineNodeRecord& a = row[k];
      // The last node wraps to the first, so each closed contour adds its whole perimeter.
      const EngineNodeRecord& b = row[(k + 1) % row.size()];
      length += std::hypot(b.x - a.x, b.y - a.y);
      if (first || a.y < ymin) ymin = a.y;
      if (first || a.y > ymax) ymax = a.y;
      first = false;
    }
    total += static_cast<std::int64_t>(row.size());
  }
  // No nodes, or a zero or non-finite perimeter or height, leaves no grid step to work with.
  if (total == 0 || !(length > 0.0) || !std::isfinite(length) || !std::isfinite(ymax - ymin))
    return C(StandaloneCode::kNoCandidate);
  mean_ = length / static_cast<double>(total);

  // StandaloneRowLayout.
  const double rowsReal = std::floor((ymax - ymin) / (0.93 * mean_)) + 1.0;
  if (!(rowsReal >= 1.0)) return C(StandaloneCode::kNoCandidate);
  // Too many rows is reported as a memory failure before anything is allocated.
  if (rowsReal > kMaxGridCandidates) return C(StandaloneCode::kNoMemory);
  const std::int32_t rows = static_cast<std::int32_t>(rowsReal);
  const double spacing = (ymax - ymin + 0.01 * 0.93 * mean_) / rows;

  // Set even when no grid is placed, so later steps know where grid sequence numbers begin.
  i0_ = sequence_;
  // Quick mode or a single row leaves grid_ empty; the front then has the contour and user nodes
  // only.
  if (EmiGetQuickMode() != 0 || rows < 2) return 0;

  // StandaloneRowCrossings.
  std::vector<std::span<const EngineNodeRecord>> polygons;
  // Only contour rows bound the region; the user-point row takes no part in the crossings.
  for (std::int32_t r = 0; r < contours; ++r) polygons.emplace_back(nodeRows_[r].data(), nodeRows_[r].size());
  const std::vector<std::vector<double>> crossings = ScanRowCrossings(polygons, ymin, spacing, rows);

  // Clearance from the contour nodes and the inner user points.
  const double clearance = 0.71 * mean_;
  std::vector<double> nodeXs;
  std::vector<double> nodeYs;
  // Every row, the user-point row included, so grid nodes keep clear of user points too.
  for (const Row& row : nodeRows_) {
    for (const EngineNodeRecord& r : row) {
      nodeXs.push_back(r.x);
      nodeYs.push_back(r.y);
    }
  }
  NearPoints near;
  near.Build(std::move(nodeXs), std::move(nodeYs), clearance);
  auto clear = [&](double x, double y) { return !near.AnyCloserThan(x, y, clearance); };

  const StandaloneFrontState& draw = Engines().standalone;
  // Candidate positions tried over the whole placement, retries included; past the cap the run
  // fails as out of memory.
  double tried = 0.0;
  for (std::int32_t j = 1; j < rows; ++j) {
    const std::vector<double>& xs = crossings[j];
    const double y = ymin + spacing * j;
    // Crossings are taken two at a time as (xa, xb) intervals.
    for (std::size_t p = 0; p + 1 < xs.size(); p += 2) {
      const double xa = xs[p], xb = xs[p + 1];
      // xa = 0.2, xb = 0.75, mean 0.1 give full = floor(5.5 - 0.01) = 5 positions at 0.2 + 0.55 i
      // / 6, i = 1..5.
      const double full = std::floor((xb - xa) / mean_ - 0.01);
      // When every position of a try is too close to a node, the interval is split into one fewer,
      // down to none; the first try that places a node ends the interval.
      for (double r = 0.0;; r += 1.0) {
        const double n = full - r;
        if (!(n > 0.0)) break;
        tried += n;
        if (tried > kMaxGridCandidates) return C(StandaloneCode::kNoMemory);
        bool placed = false;
        for (std::int64_t i = 1; i <= static_cast<std::int64_t>(n); ++i) {
          const double x = xa + (xb - xa) * static_cast<double>(i) / (n + 1.0);
          if (!clear(x, y)) continue;
          grid_.push_back(EngineNodeRecord{0, sequence_++, x, y});
          // Each placed node is drawn as a zero-length line in caller coordinates.
          if (draw.drawMode != 0 && !IsEmptyCallback(draw.drawLine)) {
            draw.drawLine(frame_.FromX(x), frame_.FromY(y), frame_.FromX(x), frame_.FromY(y));
          }
          placed = true;
        }
        if (placed) break;
      }
    }
  }
  return 0;
}

// ---- Pairs and smoothing -------------------------------------------------------------

std::int16_t StandaloneRun::RecordPairs(const FrontTriangle& t) {
  // Corners sit at the even slots of nodes; the odd slots hold mid-side references.
  const std::int32_t corner[3] = {t.nodes[0], t.nodes[2], t.nodes[4]};
  for (int k = 0; k < 3; ++k) {
    // Grid nodes are referenced by minus a sequence of at least i0_; other references are passed
    // over.
    if (corner[k] >= 0 || -corner[k] < i0_) continue;  // not a grid node
    // With i0_ = 40, reference -42 is grid_[2] and its pairs are pairs_[2].
    StandaloneNodePairs& p = pairs_[static_cast<std::size_t>(-corner[k] - i0_)];
    if (p.count >= kMaxPairs) return C(StandaloneCode::kTooManyTriangles);
    p.pairs[p.count][0] = corner[(k + 1) % 3];
    p.pairs[p.count][1] = corner[(k + 2) % 3];
    ++p.count;
  }
  return 0;
}

// Grid references read grid_ directly, so smoothing sees nodes already moved in this pass; other
// nodes are read from the store and moved into the working frame.
std::int16_t StandaloneRun::Coordinates(std::int32_t ref, Point2D* p) const {
  if (ref < 0) {
    const EngineNodeRecord& g = grid_[static_cast<std::size_t>(-ref - i0_)];
    *p = Point2D(g.x, g.y);
    return 0;
  }
  if (getNode_(ref, &p->x, &p->y) != 0) return C(StandaloneCode::kNodeRead);
  *p = Point2D(frame_.ToX(p->x), frame_.ToY(p->y));
  return 0;
}

// Visits grid nodes in order, each against its neighbours' current places; a node with no recorded
// triangles stays where it is.
std::int16_t StandaloneRun::StandaloneSmoothPass() {
  for (std::size_t g = 0; g < grid_.size(); ++g) {
    const StandaloneNodePairs& np = pairs_[g];
    if (np.count == 0) continue;
    Point2D a[kMaxPairs], b[kMaxPairs];
    for (std::int32_t k = 0; k < np.count; ++k) {
      if (std::int16_t c = Coordinates(np.pairs[k][0], &a[k])) return c;
      if (std::int16_t c = Coordinates(np.pairs[k][1], &b[k])) return c;
    }
    // Shape quality of the triangle (P, a, b): twice its area over the sum of
    // its squared sides; the product over the node's triangles.
    auto quality = [&](const Point2D& p) {
      double product = 1.0;
      for (std::int32_t k = 0; k < np.count; ++k) {
        const double d = (a[k].x - p.x) * (b[k].y - p.y) - (b[k].x - p.x) * (a[k].y - p.y);
        const double sides = p.SquaredDistance(a[k]) + a[k].SquaredDistance(b[k]) + b[k].SquaredDistance(p);
        // An equilateral triangle of side 1 scores about 0.866 / 3 ≈ 0.29, a flat one 0, and an
        // inverted one changes sign.
        product *= d / sides;
      }
      return product;
    };
    const Point2D p(grid_[g].x, grid_[g].y);
    double sumA = 0.0, gx = 0.0, gy = 0.0;
    for (std::int32_t k = 0; k < np.count; ++k) {
      // Signed areas in the orientation the pairs keep; the centroid is weighted by them.
      const double area = ((a[k].x - p.x) * (b[k].y - p.y) - (b[k].x - p.x) * (a[k].y - p.y)) / 2.0;
      sumA += area;
      gx += area * (p.x + a[k].x + b[k].x) / 3.0;
      gy += area * (p.y + a[k].y + b[k].y) / 3.0;
    }
    // Zero total area gives no centroid; the node stays.
    if (sumA == 0.0) continue;
    // Overshoot by 10 %: with centroid c, moved = c + 0.1 (c - p); p = (0, 0) and c = (1, 0) give
    // (1.1, 0).
    const Point2D moved(1.1 * gx / sumA - 0.1 * p.x, 1.1 * gy / sumA - 0.1 * p.y);
    if (!std::isfinite(moved.x) || !std::isfinite(moved.y)) continue;
    // The move is kept only when the product of qualities grows; otherwise the node keeps its
    // place for this pass.
    if (quality(moved) > quality(p)) {
      grid_[g].x = moved.x;
      grid_[g].y = moved.y;
    }
  }
  return 0;
}

// ---- Elements ----------------------------------------------------------------------

std::int16_t StandaloneRun::StandaloneAddElements() {
  // Store number of a reference: grid references go through grid_, numbered by Run before this is
  // called; others are used as they are.
  auto number = [&](std::int32_t ref) {
    return ref < 0 ? grid_[static_cast<std::size_t>(-ref - i0_)].node : ref;
  };
  for (FrontTriangle& t : triangles_) {
    std::int32_t list[7] = {};
    if (type_ == 3) {
      list[0] = number(t.nodes[0]);
      list[1] = number(t.nodes[2]);
      list[2] = number(t.nodes[4]);
      if (addElement_(list, 3) < 1) return C(StandaloneCode::kCallbackFailed);
      continue;
    }
    // Six-node: corners at even slots, each odd slot the mid-side of the edge from the corner
    // before it to the corner after it.
    for (int s = 0; s < 6; s += 2) list[s] = number(t.nodes[s]);
    for (int s = 1; s < 6; s += 2) {
      list[s] = t.nodes[s];
      // A non-zero slot is the contour's own mid-side node; zero asks for a new node.
      if (list[s] != 0) continue;
      double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
      // Corners are read back from the store in the caller's coordinates, so the new node is made
      // at their true midpoint.
      getNode_(list[s - 1], &ax, &ay);
      getNode_(number(t.nodes[(s + 1) % 6]), &bx, &by);
      list[s] = addNode_((ax + bx) / 2.0, (ay + by) / 2.0, 1);
      if (list[s] < 1) return C(StandaloneCode::kCallbackFailed);
    }
    // Slot 6 stays 0 and ends the list; 1 marks a six-node element.
    if (addElement_(list, 1) < 1) return C(StandaloneCode::kCallbackFailed);
  }
  return 0;
}

// ---- The run --------------------------------------------------------------------------

std::int16_t StandaloneRun::ExpandStandaloneContours(std::vector<std::int32_t>& counts, std::int32_t contours,
                                                     bool users) {
  const std::int32_t listCount = static_cast<std::int32_t>(counts.size());
  // 6-node runs: every contour in full, then the contour counts halved (a
  // copy: the caller's counts stay as they are).
  if (type_ == 1) {
    // Sized like nodeRows_; the last row stays empty.
    fullRows_.resize(static_cast<std::size_t>(contours) + 1);
    for (std::int32_t i = 0; i < contours; ++i)
      if (std::int16_t c = ExpandList(i, counts[i], ExpandMode::kFull, fullRows_[i])) return c;
    // A count of 8 becomes 4 corners for the corner rows.
    for (std::int32_t i = 0; i < contours; ++i) counts[i] /= 2;
  }
  // Every list into the node rows; the row after the contours holds the
  // inner user points (empty without them).
  sequence_ = 1;
  nodeRows_.resize(static_cast<std::size_t>(contours) + 1);
  for (std::int32_t i = 0; i < contours; ++i) {
    const ExpandMode mode = type_ == 1 ? ExpandMode::kCorners : ExpandMode::kFull;
    if (std::int16_t c = ExpandList(i, counts[i], mode, nodeRows_[i])) return c;
  }
  if (users) {
    // The user-point list is the last list.
    const std::int32_t u = listCount - 1;
    if (std::int16_t c = ExpandList(u, counts[u], ExpandMode::kUserPoints, nodeRows_[contours])) return c;
  }
  return 0;
}

// The box covers contour nodes only, yet every row, user points and full rows included, is moved
// into the frame.
void StandaloneRun::StandaloneWorkingFrame(std::int32_t contours) {
  EngineNodeBox box;
  for (std::int32_t r = 0; r < contours; ++r) {
    for (const EngineNodeRecord& n : nodeRows_[r]) {
      box.Add(n.x, n.y);
    }
  }
  frame_ = box.UnitBox();
  for (std::vector<Row>* rows : {&nodeRows_, &fullRows_}) {
    for (Row& row : *rows) {
      for (EngineNodeRecord& n : row) {
        n.x = frame_.ToX(n.x);
        n.y = frame_.ToY(n.y);
      }
    }
  }
}

std::int16_t StandaloneRun::Run(std::vector<std::int32_t> counts, std::int32_t contours, bool users) {
  if (std::int16_t c = ExpandStandaloneContours(counts, contours, users)) return c;
  StandaloneWorkingFrame(contours);
  if (std::int16_t c = StandalonePlaceGridNodes(contours)) return c;
  // One pair list per grid node, made after placement so its size matches grid_.
  pairs_.assign(grid_.size(), StandaloneNodePairs{});

  // The fronts; the triangles refer to grid nodes by minus their sequence.
  {
    FrontWork work;
    FrontSettings settings = StandaloneFrontSettings();
    const StandaloneFrontState& draw = Engines().standalone;
    if (draw.drawMode != 0 && !IsEmptyCallback(draw.drawLine)) {
      // Front edges arrive in working coordinates and are drawn in the caller's.
      settings.edgeDraw = [this, line = draw.drawLine](double x1, double y1, double x2, double y2) {
        line(frame_.FromX(x1), frame_.FromY(y1), frame_.FromX(x2), frame_.FromY(y2));
      };
    }
    // Each triangle the front reports adds its grid corners' neighbour pairs.
    settings.onTriangle = [this](const FrontTriangle& t) { return RecordPairs(t); };
    work.Configure(std::move(settings));
    // The rows are handed over and not read again here.
    const std::int16_t c = work.SweepPrepared(static_cast<std::int16_t>(type_), std::move(nodeRows_),
                                              std::move(fullRows_), grid_);
    if (c != 0) return c;
    triangles_ = std::move(work.triangles);
  }

  // Three passes, each starting from the places the last one left.
  for (int pass = 0; pass < 3; ++pass)
    if (std::int16_t c = StandaloneSmoothPass()) return c;
  for (EngineNodeRecord& g : grid_) {
    // Grid nodes enter the store only now, with flag 0 and in the caller's coordinates; their
    // store numbers replace the 0 in node.
    g.node = addNode_(frame_.FromX(g.x), frame_.FromY(g.y), 0);
    if (g.node < 1) return C(StandaloneCode::kCallbackFailed);
  }
  return StandaloneAddElements();
}

}  // namespace

// A negative mode only reads the switch, which is shared by every run.
std::int16_t FrontStandaloneDrawMode(std::int16_t mode) {
  StandaloneFrontState& s = Engines().standalone;
  if (mode >= 0) s.drawMode = mode;
  return s.drawMode;
}

void FrontStandaloneSetDrawLine(EngineDrawLineFn fn) { Engines().standalone.drawLine = fn; }

std::int16_t FrontMeshStandalone(const std::int32_t* counts, const std::int32_t* const* lists,
                                 std::int32_t hasUserPoints, std::int32_t type, EngineAddNodeFn addNode,
                                 EngineGetNodeFn getNode, EngineAddElementFn addElement) {
  // Only 3 (three-node) and 1 (six-node) are accepted.
  if (type != 1 && type != 3) return C(StandaloneCode::kBadInput);
  if (counts == nullptr || lists == nullptr || addNode == nullptr || getNode == nullptr || addElement == nullptr)
    return C(StandaloneCode::kBadInput);
  std::int32_t listCount = 0;
  while (counts[listCount] != 0) ++listCount;
  const bool users = hasUserPoints != 0;
  const std::int32_t contours = listCount - (users ? 1 : 0);
  if (contours < 1) return C(StandaloneCode::kBadInput);
  for (std::int32_t i = 0; i < listCount; ++i) {
    if (counts[i] < 0 || lists[i] == nullptr) return C(StandaloneCode::kBadInput);
    // Six-node contours alternate corners and mid-sides, so their counts must be even.
    if (type == 1 && i < contours && counts[i] % 2 != 0) return C(StandaloneCode::kBadInput);
  }
  try {
    StandaloneRun run(lists, type, addNode, getNode, addElement);
    // The counts are copied, so halving never reaches the caller's array.
    return run.Run(std::vector<std::int32_t>(counts, counts + listCount), contours, users);
  } catch (const std::bad_alloc&) {
    return C(StandaloneCode::kNoMemory);
  }
}
