/*
 * Turns boundary node lists into the forms the later steps need. ExpandNodeList drops commands
 * and, given callbacks, replaces division markers with newly added nodes. The other functions use
 * its callback-free form to get plain loops and lengths. They also reverse lists with their
 * division pairs, count a side's interior nodes, and test points against segments within a box.
 */
#include "mesh/pipeline/BoundaryNodeLists.h"

#include <algorithm>
#include <cmath>

#include "geometry/PointPredicates.h"
#include "mesh/pipeline/StaticCallbacks.h"

namespace {

bool IsSkippedCommand(std::int32_t v) { return v == -1 || (v >= -5 && v <= -3); }

}  // namespace

void ExpandNodeList(std::vector<std::int32_t>& out, const std::vector<std::int32_t>& in, NodeListAddFn addNode,
                    NodeListGetFn getNode, const std::vector<DefNodeDataset>* data) {
  out.clear();
  const std::size_t n = in.size();
  // Without callbacks, divisions vanish with their counts and 0 items are kept; no terminator is
  // added.
  if (addNode == nullptr || getNode == nullptr) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t v = in[i];
      if (v < -5) {
        out.push_back(v);
      } else if (IsSkippedCommand(v)) {
        continue;
      } else if (v == -2) {
        // A -2 as the last item moves i past the end, which ends the loop.
        ++i;  // the count goes with it
      } else {
        out.push_back(v);
      }
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t v = in[i];
    if (v < -5) {
      out.push_back(v);
    } else if (IsSkippedCommand(v) || v == 0) {
      continue;
    } else if (v == -2) {
      if (i + 1 >= n) break;  // a marker cut short
      const std::size_t idx = i + 1;
      const std::int32_t k = in[idx];
      ++i;
      // A -2 at index 0 has no node before it, and a non-positive count inserts nothing.
      if (k <= 0 || idx < 2) continue;
      // The dataset entry is looked up at the count's position; mode 2 inserts no nodes.
      if (data != nullptr && idx < data->size() && (*data)[idx].divisionMode == 2) continue;
      const std::int32_t a = in[idx - 2];
      std::int32_t b = idx + 1 < n ? in[idx + 1] : 0;
      // A division on the closing segment runs to the list's first item.
      if (b == 0) b = in[0];
      double px = 0.0, py = 0.0, qx = 0.0, qy = 0.0;
      // If either end cannot be read, the division adds no nodes.
      if (getNode(a, &px, &py) != 0 || getNode(b, &qx, &qy) != 0) continue;
      for (std::int32_t j = 0; j < k; ++j) {
        // For k = 3 the new nodes sit at 1/4, 2/4 and 3/4 of the way from a to b; a node that
        // addNode answers 0 for is left out.
        const double f = static_cast<double>(j + 1) / static_cast<double>(k + 1);
        const std::int32_t node = addNode(px + (qx - px) * f, py + (qy - py) * f, 0.0, 1);
        if (node != 0) out.push_back(node);
      }
    } else {
      out.push_back(v);
    }
  }
  out.push_back(0);
}

std::vector<std::int32_t> PlainNodeLoop(const std::vector<std::int32_t>& list) {
  std::vector<std::int32_t> plain;
  ExpandNodeList(plain, list, nullptr, nullptr, nullptr);
  plain.push_back(0);
  return plain;
}

void ReverseNodeList(std::vector<std::int32_t>& list) {
  if (list.size() < 2) return;
  // The terminator is set aside so that it stays last after the reversal.
  const bool closed = list.back() == 0;
  if (closed) list.pop_back();
  std::reverse(list.begin(), list.end());
  // In reversed order a pair reads (k, -2): put -2 back before its count.
  for (std::size_t i = 1; i < list.size(); ++i)
    if (list[i] == -2) {
      std::swap(list[i], list[i - 1]);
      // Skipping the count keeps it from being read as another item.
      ++i;
    }
  // {1, 2, -2, 3} reverses to {-2, 3, 2, 1}; rotating gives {2, 1, -2, 3}, so the division stays
  // on the closing segment.
  if (list.size() >= 2 && list.front() == -2) std::rotate(list.begin(), list.begin() + 2, list.end());
  if (closed) list.push_back(0);
}

bool AppendUnique(std::vector<std::int32_t>& list, std::int32_t v) {
  // This is a linear search, so building a list this way costs quadratic time.
  if (std::find(list.begin(), list.end(), v) != list.end()) return false;
  list.push_back(v);
  return true;
}

std::int32_t SideInteriorNodeCount(const std::int32_t* list) {
  if (list == nullptr) return 0;
  std::int64_t s = 0;
  for (const std::int32_t* it = list; *it != 0; ++it) {
    if (*it == -2) {
      // A -2 just before the 0 ends the count.
      if (it[1] == 0) break;
      s += it[1];
      ++it;
    } else if (*it > 0 || *it < -5) {
      ++s;
    }
  }
  // {1, -2, 3, 2, 0} sums to 5 and answers 3, the count less the two end nodes; a sum below 2 is
  // kept as it is.
  if (s >= 2) s -= 2;
  return static_cast<std::int32_t>(std::min<std::int64_t>(s, INT32_MAX));
}

double NodeListLength2D(const std::vector<std::int32_t>& list) {
  std::vector<std::int32_t> plain;
  ExpandNodeList(plain, list, nullptr, nullptr, nullptr);
  double length = 0.0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] <= 0) continue;
    double x = 0.0, y = 0.0;
    if (StaticGetNodeNormalized(plain[i], &x, &y) != 0) continue;
    // A node whose next item is not a node pairs with itself and adds zero, so no closing segment
    // is measured.
    const std::int32_t next = i + 1 < plain.size() && plain[i + 1] > 0 ? plain[i + 1] : plain[i];
    double nx = 0.0, ny = 0.0;
    if (StaticGetNodeNormalized(next, &nx, &ny) != 0) continue;
    length += std::hypot(nx - x, ny - y);
  }
  return length;
}

int StaticNodeCoordsNormalized(int node, double* x, double* y) { return StaticGetNodeNormalized(node, x, y); }

short PointOnSegmentBoxed(const Point3D& p, const Point3D& q, const Point3D& r, short excludeEnds) {
  // For a segment of length 10 the box is widened by 0.002 on every side; a zero-length segment
  // gets no margin.
  const double margin = 2e-4 * (q - p).Length();
  if (r.x < std::min(p.x, q.x) - margin || r.x > std::max(p.x, q.x) + margin || r.y < std::min(p.y, q.y) - margin ||
      r.y > std::max(p.y, q.y) + margin || r.z < std::min(p.z, q.z) - margin || r.z > std::max(p.z, q.z) + margin)
    return 0;
  // Only points inside the widened box get the exact on-segment test.
  return PointOnSegment3D(p, q, r, excludeEnds);
}
