/*
 * Runs the boundary sanity checks and the mesh dump. Each check reads node coordinates through the
 * static callback bridge and maps them back with the callback structure's inverse transform. It
 * logs positions and lengths converted by the pipeline state's Reported* helpers. The distance
 * threshold is kept in the shared pipeline state, so it is fixed once per process.
 */
#include "mesh/pipeline/BoundaryChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "geometry/PolygonPredicates.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "modeller/kernel/ModContour.h"
#include "platform/TempFile.h"

namespace {

// Gives StaticGetNodeNormalized the plain function signature that NodeListToPolygon takes.
int NormalizedCoordinates(int node, double* x, double* y) { return StaticGetNodeNormalized(node, x, y); }

}  // namespace

void CheckDuplicatedPoints(std::int32_t count, const std::int32_t* /*counts*/, std::int32_t* const* lists) {
  MeshPipelineState& s = MeshPipeline();
  // A negative threshold marks it as unset, so only the first call of the process fixes it.
  if (s.checkThreshold < 0.0) s.checkThreshold = 100.0 * GetGeomTolerance();
  ModContour* c = s.callbackStructure;
  // The threshold is fixed even when there is nothing to check.
  if (c == nullptr || lists == nullptr) return;
  const auto nodeCount = static_cast<std::int32_t>(c->nodes.size());

  std::vector<std::int32_t> uses;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t* list = lists[i];
    if (list == nullptr) continue;
    for (const std::int32_t* it = list; *it != 0; ++it) {
      // A command and the item after it are skipped together; a command right before the 0 ends
      // the walk so the terminator is not stepped over.
      if (*it < 0) {
        if (it[1] == 0) break;
        ++it;
        continue;
      }
      const std::int32_t v = *it;
      if (v > nodeCount) continue;
      // uses is indexed by 1-based node number, so it grows to v + 1; slot 0 stays unused.
      if (static_cast<std::size_t>(v) >= uses.size()) uses.resize(static_cast<std::size_t>(v) + 1, 0);
      // A node already met in another list is passed over here, so it raises no warning; a node
      // seen first here is still counted.
      if (i == count - 3 && uses[v] != 0) continue;
      ++uses[v];
      // A node used three times logs two warnings.
      if (uses[v] > 1) {
        const Point3D p = s.ReportedPoint(c->nodes[static_cast<std::size_t>(v - 1)].position);
        MESH_Log::AddFormatted(MESH_LOG_WARNING, "Duplicated point (%lg,%lg,%lg)", p.x, p.y, p.z);
      }
    }
  }

  // Pairs closer than the threshold, found by a sweep in x and reported in
  // the order of their node numbers.
  struct Entry {
    std::int32_t node;
    Point3D p;
  };
  std::vector<Entry> entries;
  // Every number up to the largest used node is a candidate, used or not; a node the bridge cannot
  // read is left out.
  for (std::int32_t n = 1; static_cast<std::size_t>(n) < uses.size(); ++n) {
    Entry e{n, Point3D()};
    if (StaticGetNode(n, &e.p.x, &e.p.y, &e.p.z) == 0) entries.push_back(e);
  }
  // Sorting by x lets the inner loop stop once the x gap reaches the threshold, since every later
  // entry lies further along x.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.p.x < b.p.x; });
  const double t = s.checkThreshold;
  std::vector<std::pair<std::int32_t, std::int32_t>> close;
  for (std::size_t a = 0; a < entries.size(); ++a)
    for (std::size_t b = a + 1; b < entries.size() && entries[b].p.x - entries[a].p.x < t; ++b)
      if (entries[a].p.Distance(entries[b].p) < t) {
        const std::int32_t i = std::min(entries[a].node, entries[b].node);
        const std::int32_t j = std::max(entries[a].node, entries[b].node);
        // With t = 0.01, nodes 4 and 9 only 0.005 apart are reported only when node 4 occurs in a
        // list, whatever node 9 does.
        if (uses[static_cast<std::size_t>(i)] != 0) close.emplace_back(i, j);
      }
  // Sorting the pairs makes the report order follow node numbers, not the sweep order.
  std::sort(close.begin(), close.end());
  for (const auto& [i, j] : close) {
    Point3D a, b;
    StaticGetNode(i, &a.x, &a.y, &a.z);
    StaticGetNode(j, &b.x, &b.y, &b.z);
    // The distance is taken before the inverse transform and only then converted for reporting.
    const double d = s.ReportedLength(a.Distance(b));
    a = s.ReportedPoint(c->InverseTransformPoint(a));
    b = s.ReportedPoint(c->InverseTransformPoint(b));
    MESH_Log::AddFormatted(MESH_LOG_WARNING, "Distance (%lg,%lg,%lg)-(%lg,%lg,%lg) = %lg", a.x, a.y, a.z, b.x, b.y,
                           b.z, d);
  }
}

void CheckIdenticalPoints(const std::int32_t* list) {
  std::vector<Point3D> p;
  NodeListToPolygon(list, p, &NormalizedCoordinates);
  if (p.empty()) return;
  // Repeating the first point closes the polygon, so the closing piece counts toward the length
  // and is checked too.
  p.push_back(p.front());
  double length = 0.0;
  for (std::size_t k = 1; k < p.size(); ++k) length += p[k - 1].Distance(p[k]);
  // A unit square has a perimeter of 4, so any piece shorter than 0.004 is reported.
  const double threshold = 0.001 * length;
  // p holds at least two points here, so k starts at 1 or above and the unsigned loop ends after k
  // = 1.
  for (std::size_t k = p.size() - 1; k >= 1; --k) {
    if (p[k - 1].Distance(p[k]) < threshold) {
      ModContour* c = MeshPipeline().callbackStructure;
      if (c != nullptr) {
        const Point3D q = MeshPipeline().ReportedPoint(c->InverseTransformPoint(p[k]));
        MESH_Log::AddFormatted(MESH_LOG_WARNING, "Identical points in contour (%lg,%lg,%lg)", q.x, q.y, q.z);
      }
      // Only the first short piece found is reported; without a callback structure nothing is
      // logged.
      return;
    }
  }
}

void LogPointTakenOntoSide(const Point3D& p, const Point3D& a, const Point3D& b) {
  const Point3D ab = b - a;
  const double length = ab.Length();
  // The cross product's length over the side's length is the distance from p to the side's line; a
  // zero-length side falls back to the distance to a.
  const double off = length > 0.0 ? ab.Cross(p - a).Length() / length : p.Distance(a);
  // A point on the side's line but for the rounding of its coordinates is on
  // the side.
  const double largest = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(a.x), std::fabs(a.y), std::fabs(b.x),
                                   std::fabs(b.y), length});
  // The negated test also returns for a NaN offset. With a largest value of 1000 the bound is
  // about 1.4e-11.
  if (!(off > 64.0 * std::numeric_limits<double>::epsilon() * largest)) return;
  const MeshPipelineState& s = MeshPipeline();
  const Point3D rp = s.ReportedPoint(p), ra = s.ReportedPoint(a), rb = s.ReportedPoint(b);
  MESH_Log::AddFormatted(MESH_LOG_WARNING,
                         "Point (%.10g, %.10g) lies %g off the side (%.10g, %.10g) to (%.10g, %.10g) and is taken as "
                         "lying on it",
                         rp.x, rp.y, s.ReportedLength(off), ra.x, ra.y, rb.x, rb.y);
}

void LogNodeTakenOntoSide(std::int32_t node, std::int32_t a, std::int32_t b) {
  ModContour* c = MeshPipeline().callbackStructure;
  Point3D p[3];
  const std::int32_t nodes[3] = {node, a, b};
  for (int k = 0; k < 3; ++k) {
    // If any of the three nodes cannot be read, nothing is logged.
    if (StaticGetNode(nodes[k], &p[k].x, &p[k].y, &p[k].z) != 0) return;
    if (c != nullptr) p[k] = c->InverseTransformPoint(p[k]);
  }
  LogPointTakenOntoSide(p[0], p[1], p[2]);
}

bool DumpMeshText(ModContour* structure, bool storedCoordinates) {
  const MeshPipelineState& s = MeshPipeline();
  // Nothing is created when there is no structure, no directory or the switch is off.
  if (structure == nullptr || s.dumpDirectory.empty() || s.dumpSwitch == 0) return false;
  TempFile file("MESH_DUMP_", ".txt", s.dumpDirectory);
  if (!file.IsOpen()) return false;
  file.Keep();
  std::FILE* f = file.Handle();
  // The file's first line records its own path.
  std::fprintf(f, "** %s\n\n", file.Path().c_str());
  std::fprintf(f, "** Nodes information\n* NODES\n");
  const auto nodes = static_cast<std::int32_t>(structure->nodes.size());
  for (std::int32_t i = 1; i <= nodes; ++i) {
    Point3D p = structure->nodes[static_cast<std::size_t>(i - 1)].position;
    // Nodes are 1-based in GetNodeCoords, which overwrites the stored position with the local one.
    if (!storedCoordinates) structure->GetNodeCoords(i, &p);
    std::fprintf(f, "%ld %lf %lf %lf\n", static_cast<long>(i), p.x, p.y, p.z);
  }
  std::fprintf(f, "\n** Elements information\n* FIGURE\n");
  for (const ModContourElem& e : structure->elements) {
    if (e.nodeIndices.empty()) continue;
    // Element node indices are 0-based, so they are printed plus one to match the numbers in the
    // NODES section.
    for (std::int32_t n : e.nodeIndices) std::fprintf(f, "%ld ", static_cast<long>(n) + 1);
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "\n\n");
  file.Close();
  return true;
}
