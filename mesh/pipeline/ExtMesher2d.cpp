/*
 * Collects points, segments, boundary and hole rings and refinement sizes into the provider's
 * outer contour and lists, and Mesh reads that state as it stands, so it comes after the Add
 * calls. Mesh makes the provider the process's current structure and runs preparation, generation
 * and post-processing in that order, timing each stage. It then reads the outer contour back into
 * 0-based arrays, skipping the nodes recorded as removed and renumbering the rest.
 * MatchSegmentsToMeshNodes then finds, per stored segment, the output nodes within a size-relative
 * tolerance of it, using a bucket grid and, when elements are given, a walk along element edges.
 */
#include "mesh/pipeline/ExtMesher2d.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "mesh/pipeline/MeshMesh.h"
#include "mesh/pipeline/MeshPost.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StageTimer.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshPipelineState.h"

ExtMesher2d::ExtMesher2d() : provider_(std::make_unique<d4ExtMesher2d>()) {}

ExtMesher2d::~ExtMesher2d() {
  // The process's current structure must not outlive the provider it names.
  if (GetCurrentStructure() == provider_.get()) SetCurrentStructure(nullptr);
  // AddContour releases each hole into innerContours as a raw pointer, so they are deleted here,
  // before the unique_ptr frees the provider.
  for (ModContour* c : provider_->innerContours) delete c;
  provider_->innerContours.clear();
}

int ExtMesher2d::AddPoint(double x, double y) {
  // AddNode answers a 1-based node number; subtracting one gives the 0-based point index, so an
  // answer of 0 becomes -1, which AddRefinementPoint treats as failure.
  return provider_->outer.AddNode(Point3D(x, y, 0.0), 1) - 1;
}

int ExtMesher2d::AddSegment(int a, int b) {
  // The key is ordered so (3, 7) and (7, 3) meet one entry; the second call answers the first
  // call's index and adds nothing.
  const std::pair<int, int> key(std::min(a, b), std::max(a, b));
  const auto found = segmentIndex_.find(key);
  if (found != segmentIndex_.end()) return found->second;
  // The contour counts nodes from 1, so points 3 and 7 become nodes 4 and 8 of a two-node element.
  const std::int32_t nodes[2] = {a + 1, b + 1};
  provider_->outer.AddElement(nodes, 0);
  // The position in segments is the segment's index, and MatchSegmentsToMeshNodes appends one list
  // per entry in this order.
  provider_->segments.emplace_back(a, b);
  const int index = static_cast<int>(provider_->segments.size()) - 1;
  segmentIndex_.emplace(key, index);
  return index;
}

void ExtMesher2d::AddNodes(const std::vector<int>& ring) {
  ModContour& outer = provider_->outer;
  // Positions are copied, not indices; an out-of-range index is dropped, so the boundary ring can
  // be shorter than the one given.
  for (const int i : ring)
    if (i >= 0 && static_cast<std::size_t>(i) < outer.nodes.size())
      outer.inputNodes.emplace_back(outer.nodes[static_cast<std::size_t>(i)].position);
}

void ExtMesher2d::AddContour(const std::vector<int>& ring) {
  if (ring.empty()) return;
  auto hole = std::make_unique<ModContour>();
  for (const int i : ring) {
    Point3D p;
    // A nonzero answer is taken as failure and stores the origin, so the hole keeps one input node
    // per ring entry and stays aligned with innerPointLists.
    if (provider_->outer.GetNodeCoords(i + 1, &p) != 0) p = Point3D();
    hole->inputNodes.emplace_back(p);
  }
  // Ownership passes to the raw-pointer list; the destructor deletes it.
  provider_->innerContours.push_back(hole.release());
  provider_->innerPointLists.push_back(ring);
}

void ExtMesher2d::AddRefinementPoint(double x, double y, double p, double q, double size) {
  // A new point is always added, and the refinement is keyed by its 1-based node number.
  const int index = AddPoint(x, y);
  if (index < 0) return;
  d4ExtMesher2d::Refinement r;
  r.node = index + 1;
  r.payload = {x, y, p, q, size};
  provider_->refinements.push_back(r);
  // refinementFlags is indexed by 1-based node number and grown with false; for point index 4
  // (node 5) it grows to six entries.
  if (provider_->refinementFlags.size() <= static_cast<std::size_t>(r.node))
    provider_->refinementFlags.resize(static_cast<std::size_t>(r.node) + 1, false);
  provider_->refinementFlags[static_cast<std::size_t>(r.node)] = true;
}

void ExtMesher2d::SetPointMeshSize(int point, double size) {
  const ModContour& outer = provider_->outer;
  if (point < 0 || static_cast<std::size_t>(point) >= outer.nodes.size()) return;
  // The payload takes the coordinates the contour holds, with the p and q values left at zero.
  const Point3D at = outer.nodes[static_cast<std::size_t>(point)].position;
  d4ExtMesher2d::Refinement r;
  r.node = point + 1;
  r.payload = {at.x, at.y, 0.0, 0.0, size};
  provider_->refinements.push_back(r);
  if (provider_->refinementFlags.size() <= static_cast<std::size_t>(r.node))
    provider_->refinementFlags.resize(static_cast<std::size_t>(r.node) + 1, false);
  provider_->refinementFlags[static_cast<std::size_t>(r.node)] = true;
}

int ExtMesher2d::Mesh(int elementType, double size, int* elementCount, std::vector<std::vector<int>>& elements,
                      std::vector<double>& x, std::vector<double>& y, std::vector<std::vector<int>>& segmentNodeLists,
                      std::vector<std::pair<int, int>>* segments) {
  d4ExtMesher2d& provider = *provider_;
  ModContour& outer = provider.outer;
  // The provider stays the current structure after Mesh returns; the destructor clears it.
  SetCurrentStructure(&provider);
  SetElementCutSwitch(0);
  // removedNodes is shared pipeline state, cleared so that the read-back skips only this run's
  // removals.
  MeshPipeline().removedNodes.clear();

  QUARNOPT options;
  options.method = QUARN_METHOD_DELAUNAY;
  options.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_DELAUNAY_ROAD;
  if (provider.GetRefinementPointCount() != 0) options.flags |= QUARN_FLAG_NODE_PREPASS;
  // Types 0, 1 and 2 are linear, and every other value is quadratic; in the switch, 3 gives T6 and
  // any other value, negatives included, gives Q8.
  options.quadratic = elementType == 0 || elementType == 1 || elementType == 2 ? 0 : 1;
  switch (elementType) {
    case 0: options.elementCode = QUARN_ELEMENT_T3; break;
    case 1:
    case 2: options.elementCode = QUARN_ELEMENT_Q4; break;
    case 3: options.elementCode = QUARN_ELEMENT_T6; break;
    default: options.elementCode = QUARN_ELEMENT_Q8; break;
  }
  options.targetSize = size;
  options.consolidationThreshold = -0.3;
  MeshSizeRecord sizeRecord;
  sizeRecord.mode = QUARN_EMI_USER;
  sizeRecord.size = 0.0;
  const ModContourInfo info(1, -1, 0);

  bool failed = false;
  {
    MeshPrep prep(&outer, &options, &sizeRecord, &info, nullptr);
    prep.UserSizeFlag(0);
    MeshMesh mesh(&prep, &outer, &options, &sizeRecord);
    MeshPost post(&prep, &mesh, &outer, &options, &sizeRecord);
    MeshStageTimes& times = MeshPipeline().stageTimes;
    prep.QuickModeFlag(0);
    {
      const StageTimer timer(times.prepare);
      prep.Prepare(0);
    }
    // These are the engine stage totals before Generate, so the growth during Generate can be
    // taken back out of its time.
    const double engines = times.feed + times.driver + times.emit + times.consolidation;
    double generate = 0.0;
    {
      const StageTimer timer(generate);
      // Generate answering 0 is failure, and post-processing runs only after a successful
      // Generate.
      failed = mesh.Generate(1) == 0;
    }
    // The boundary stage gets Generate's time minus what the engine stages gained in it; for
    // example, a Generate of 5.0 while the totals rose from 2.0 to 5.5 adds 1.5.
    times.boundary += generate - (times.feed + times.driver + times.emit + times.consolidation - engines);
    if (!failed) {
      const StageTimer timer(times.post);
      failed = post.Run() != 0;
    }
  }
  // The timer lasts until return, so it covers the read-back and segment matching.
  const StageTimer readBack(MeshPipeline().stageTimes.readBack);

  // Read back whatever the outer contour holds, leaving out the nodes the
  // engines took out of the mesh.
  const std::set<std::int32_t>& removed = MeshPipeline().removedNodes;
  // newIndex maps a contour position to its output index, or -1; with five nodes and node 2
  // (1-based) removed, it holds 0, -1, 1, 2, 3.
  std::vector<int> newIndex(outer.nodes.size(), -1);
  int next = 0;
  x.reserve(x.size() + outer.nodes.size());
  y.reserve(y.size() + outer.nodes.size());
  for (std::size_t i = 0; i < outer.nodes.size(); ++i) {
    // removedNodes holds 1-based numbers, hence i + 1.
    if (!removed.empty() && removed.count(static_cast<std::int32_t>(i + 1)) != 0) continue;
    newIndex[i] = next++;
    x.push_back(outer.nodes[i].position.x);
    y.push_back(outer.nodes[i].position.y);
  }
  *elementCount = 0;
  const std::int32_t count = provider.GetElementCount();
  elements.reserve(elements.size() + static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::int16_t n = provider.GetElementNodeCount(i);
    // Two-node elements, the segments AddSegment stored, are left out here.
    if (n <= 2) continue;
    const std::int32_t* nodes = provider.GetElementNodes(i);
    if (nodes == nullptr) continue;
    std::vector<int> element;
    element.reserve(static_cast<std::size_t>(n));
    for (std::int16_t k = 0; k < n; ++k) {
      const std::int32_t v = nodes[k];
      // Zero entries are dropped, so an element can shrink below its node count.
      if (v == 0) continue;
      // Removed nodes and numbers outside the contour both map to -1, which stays in the element.
      const int mapped = v >= 1 && static_cast<std::size_t>(v) <= newIndex.size() ? newIndex[static_cast<std::size_t>(v - 1)] : -1;
      element.push_back(mapped);
    }
    // Only elements with more than two nodes left after dropping zeros are kept.
    if (element.size() > 2) {
      elements.push_back(std::move(element));
      ++*elementCount;
    }
  }
  if (segments != nullptr) *segments = provider.segments;
  // One list per stored segment is appended to segmentNodeLists, and the elements let the matcher
  // follow element edges.
  provider.MatchSegmentsToMeshNodes(x, y, segmentNodeLists, &elements);
  // The outputs are filled even when 1 is returned.
  return failed ? 1 : 0;
}

// ---- Matching segments to mesh nodes ---------------------------------------------------

namespace {

// A uniform bucket grid over the nodes' box.
class NodeGrid {
 public:
  // Counting sort of node indices into cells: counts are stored one cell ahead, a prefix sum turns
  // them into cell starts, and a fill pass places the nodes, so each cell's nodes stay in
  // increasing index order.
  NodeGrid(const std::vector<double>& x, const std::vector<double>& y, double x0, double y0, double cell)
      : x0_(x0), y0_(y0), cell_(cell) {
    double x1 = x0, y1 = y0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      x1 = std::max(x1, x[i]);
      y1 = std::max(y1, y[i]);
    }
    // The +1 gives the largest coordinate a cell; with x0 0, x1 2.5 and cell 1.0, nx is 3.
    nx_ = static_cast<std::int64_t>((x1 - x0) / cell) + 1;
    ny_ = static_cast<std::int64_t>((y1 - y0) / cell) + 1;
    start_.assign(static_cast<std::size_t>(nx_ * ny_) + 1, 0);
    std::vector<std::int64_t> key(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      key[i] = Cell(x[i], y[i]);
      ++start_[static_cast<std::size_t>(key[i]) + 1];
    }
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    items_.resize(x.size());
    std::vector<std::int64_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < x.size(); ++i) items_[static_cast<std::size_t>(fill[static_cast<std::size_t>(key[i])]++)] = static_cast<int>(i);
  }

  // Calls visit(i) for every node in the cells that meet the box.
  template <typename Visit>
  void ForEachInBox(double xa, double ya, double xb, double yb, Visit visit) const {
    // The box is clamped to the grid, so a box beyond the nodes still visits the edge cells, and
    // the caller filters by the exact bounds.
    const std::int64_t i0 = Clamp((xa - x0_) / cell_, nx_), i1 = Clamp((xb - x0_) / cell_, nx_);
    const std::int64_t j0 = Clamp((ya - y0_) / cell_, ny_), j1 = Clamp((yb - y0_) / cell_, ny_);
    for (std::int64_t j = j0; j <= j1; ++j)
      for (std::int64_t i = i0; i <= i1; ++i) {
        const auto c = static_cast<std::size_t>(j * nx_ + i);
        for (std::int64_t k = start_[c]; k < start_[c + 1]; ++k) visit(items_[static_cast<std::size_t>(k)]);
      }
  }

 private:
  static std::int64_t Clamp(double v, std::int64_t n) {
    // The negated test sends negatives and NaN to cell 0.
    if (!(v > 0.0)) return 0;
    if (v >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<std::int64_t>(v);
  }
  std::int64_t Cell(double x, double y) const {
    return Clamp((y - y0_) / cell_, ny_) * nx_ + Clamp((x - x0_) / cell_, nx_);
  }

  double x0_, y0_, cell_;
  std::int64_t nx_ = 1, ny_ = 1;
  std::vector<std::int64_t> start_;
  std::vector<int> items_;
};

// The neighbours of every node through element edges (both ways).
class NodeNeighbours {
 public:
  // Adjacency lists over every element edge, including the closing edge from the last node to the
  // first, recorded both ways; an edge shared by two elements gives repeated entries, and edges
  // with an out-of-range node are skipped.
  NodeNeighbours(const std::vector<std::vector<int>>& elements, std::size_t nodeCount) : start_(nodeCount + 1, 0) {
    auto forEachEdge = [&](auto visit) {
      for (const std::vector<int>& e : elements)
        for (std::size_t k = 0; k < e.size(); ++k) {
          const int a = e[k], b = e[(k + 1) % e.size()];
          if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= nodeCount || static_cast<std::size_t>(b) >= nodeCount)
            continue;
          visit(a, b);
          visit(b, a);
        }
    };
    // The counting pass and the fill pass visit the same edges in the same order, so each node's
    // slot range fills exactly.
    forEachEdge([&](int a, int) { ++start_[static_cast<std::size_t>(a) + 1]; });
    for (std::size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
    to_.resize(start_.back());
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    forEachEdge([&](int a, int b) { to_[fill[static_cast<std::size_t>(a)]++] = b; });
  }
  template <typename Visit>
  void ForEach(int a, Visit visit) const {
    for (std::size_t k = start_[static_cast<std::size_t>(a)]; k < start_[static_cast<std::size_t>(a) + 1]; ++k)
      visit(to_[k]);
  }

 private:
  std::vector<std::size_t> start_;
  std::vector<int> to_;
};

// The chain of element edges from found.front() to found.back() through the
// nodes of found (sorted along the segment), each step to the neighbour
// further along that lies nearest the segment's line; empty when it does not
// reach the end. place[i] is -1 for every node on entry and on return.
std::vector<int> ChainAlong(const std::vector<int>& found, const NodeNeighbours& neighbours,
                            const std::function<double(int)>& distance, std::vector<int>& place) {
  // place[v] is v's position in found, and -1 marks a node not among them.
  for (std::size_t i = 0; i < found.size(); ++i) place[static_cast<std::size_t>(found[i])] = static_cast<int>(i);
  std::vector<int> chain{found.front()};
  int at = 0;
  const int last = static_cast<int>(found.size()) - 1;
  while (at != last) {
    int next = -1;
    double nearest = 0.0;
    neighbours.ForEach(found[static_cast<std::size_t>(at)], [&](int w) {
      const int i = place[static_cast<std::size_t>(w)];
      // A test of i <= at rejects nodes outside found (-1) and nodes not further along the
      // segment.
      if (i <= at) return;
      const double d = distance(w);
      // Ties in distance go to the earlier position, so the walk is deterministic.
      if (next < 0 || d < nearest || (d == nearest && i < next)) {
        next = i;
        nearest = d;
      }
    });
    if (next < 0) break;
    at = next;
    chain.push_back(found[static_cast<std::size_t>(at)]);
  }
  // Resetting place restores the all -1 state that the next call relies on.
  for (const int v : found) place[static_cast<std::size_t>(v)] = -1;
  if (at != last) chain.clear();
  return chain;
}

}  // namespace

void d4ExtMesher2d::MatchSegmentsToMeshNodes(const std::vector<double>& x, const std::vector<double>& y,
                                             std::vector<std::vector<int>>& lists,
                                             const std::vector<std::vector<int>>* elements) const {
  const std::size_t n = std::min(x.size(), y.size());
  // With no nodes, each segment gets an empty list, keeping lists aligned with segments.
  if (n == 0) {
    lists.resize(lists.size() + segments.size());
    return;
  }
  double x0 = x[0], x1 = x[0], y0 = y[0], y1 = y[0];
  for (std::size_t i = 0; i < n; ++i) {
    x0 = std::min(x0, x[i]);
    x1 = std::max(x1, x[i]);
    y0 = std::min(y0, y[i]);
    y1 = std::max(y1, y[i]);
  }
  const double extent = std::max(x1 - x0, y1 - y0);
  // The tolerance follows the model's size; a single point gets any small
  // positive one.
  const double e = extent > 0.0 ? extent * 1e-6 : 1e-9;
  // Cells of about one node each, never finer than the tolerance; at most
  // about four cells per node.
  const double cell = std::max(extent / std::sqrt(static_cast<double>(n)), 4.0 * e);
  const NodeGrid grid(x, y, x0, y0, cell);
  // The segment is halved until each piece spans at most four cells per axis: with cell 10 (step
  // 40) and dx 100, pieces go 50 then 25, so k is 4, capped at kMaxSubSteps.
  const double step = 4.0 * cell;
  constexpr std::int64_t kMaxSubSteps = std::int64_t(1) << 20;
  std::unique_ptr<NodeNeighbours> neighbours;
  std::vector<int> place;
  // place is sized once and reused across segments through ChainAlong's reset.
  if (elements != nullptr) {
    neighbours = std::make_unique<NodeNeighbours>(*elements, n);
    place.assign(n, -1);
  }

  for (const auto& [a, b] : segments) {
    std::vector<int> found;
    // A segment with an endpoint outside the nodes gets an empty list, keeping lists aligned.
    if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= n || static_cast<std::size_t>(b) >= n) {
      lists.push_back(found);
      continue;
    }
    const double ax = x[static_cast<std::size_t>(a)], ay = y[static_cast<std::size_t>(a)];
    const double bx = x[static_cast<std::size_t>(b)], by = y[static_cast<std::size_t>(b)];
    const double dx = bx - ax, dy = by - ay;
    // Sorting goes along the longer axis, and downwards reverses it so the list runs from a to b.
    const bool alongX = std::fabs(dx) > std::fabs(dy);
    const bool downwards = alongX ? ax > bx : ay > by;
    std::int64_t k = 1;
    double sx = dx, sy = dy;
    while ((std::fabs(sx) > step || std::fabs(sy) > step) && k < kMaxSubSteps) {
      sx /= 2.0;
      sy /= 2.0;
      k *= 2;
    }
    // Distances from the segment's line are taken about its first point, so
    // that they keep their precision far from the origin.
    const double length = std::hypot(dx, dy);
    auto distance = [&](double cx, double cy) {
      // A zero-length segment uses the distance to a instead of the line distance.
      return length > 0.0 ? std::fabs(dx * (cy - ay) - dy * (cx - ax)) / length : std::hypot(cx - ax, cy - ay);
    };
    for (std::int64_t s = 0; s < k; ++s) {
      const double px = ax + dx * static_cast<double>(s) / static_cast<double>(k);
      const double py = ay + dy * static_cast<double>(s) / static_cast<double>(k);
      // The last piece ends exactly at b, so rounding cannot leave b outside every box.
      const double qx = s + 1 == k ? bx : ax + dx * static_cast<double>(s + 1) / static_cast<double>(k);
      const double qy = s + 1 == k ? by : ay + dy * static_cast<double>(s + 1) / static_cast<double>(k);
      const double xa = std::min(px, qx) - e, xb = std::max(px, qx) + e;
      const double ya = std::min(py, qy) - e, yb = std::max(py, qy) + e;
      grid.ForEachInBox(xa, ya, xb, yb, [&](int i) {
        const double cx = x[static_cast<std::size_t>(i)], cy = y[static_cast<std::size_t>(i)];
        // The grid hands over whole cells, so the exact box is checked first.
        if (cx < xa || cx > xb || cy < ya || cy > yb) return;
        // The boxes of neighbouring pieces overlap by e, so a node can be found twice; the sort
        // and unique below remove the repeat.
        if (distance(cx, cy) < e) found.push_back(i);
      });
    }
    const std::vector<double>& axis = alongX ? x : y;
    std::sort(found.begin(), found.end(), [&](int p, int q) {
      const double u = axis[static_cast<std::size_t>(p)], v = axis[static_cast<std::size_t>(q)];
      if (u != v) return downwards ? u > v : u < v;
      // Equal coordinates break ties by index, so duplicates end up adjacent for unique.
      return p < q;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // The chain walk runs only with elements, more than two nodes, and both ends found at a and b;
    // when it fails, the geometric list is kept.
    if (neighbours != nullptr && found.size() > 2 && found.front() == a && found.back() == b) {
      std::vector<int> chain = ChainAlong(
          found, *neighbours,
          [&](int i) { return distance(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]); }, place);
      if (!chain.empty()) found = std::move(chain);
    }
    lists.push_back(std::move(found));
  }
}
