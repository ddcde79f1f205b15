// A generated corpus of adversarial regions (thin strips, spikes, nearly
// collinear runs, combs, cocircular lattices, many holes, holes near edges,
// crossing user segments, far from the origin, much smaller or larger than
// usual), each parameterised and
// seeded, through both entries of the regular-mesh driver at two element
// sizes. Every run must end in time, either sound (the elements cover the
// region, meet edge to edge, keep every input segment as a chain of element
// edges and leave every hole empty; a finished quality mesh also meets its
// angle and area bounds) or with one of the driver's failure codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mesh/delaunay/MH_RegularMesh.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

unsigned TestSeed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

struct Pt {
  double x, y;
};
using Polygon = std::vector<Pt>;

// One region: the outer contour, holes, user segments and free nodes, in
// model units; `extent` is the larger side of its box.
struct Region {
  std::string name;
  Polygon outer;
  std::vector<Polygon> holes;
  std::vector<std::pair<Pt, Pt>> segments;
  std::vector<Pt> freeNodes;
  double extent = 1.0;
  // A gap so thin that the point budget cannot reach the quality bounds
  // along it, or coordinates too coarse for them (far out): SmallAngles is a
  // right answer.
  bool mayMissBounds = false;
};

// Summed about the first node, so that coordinates far from the origin cancel.
double SignedArea(const Polygon& p) {
  double a = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    const Pt& u = p[k];
    const Pt& v = p[(k + 1) % p.size()];
    a += (u.x - p[0].x) * (v.y - p[0].y) - (v.x - p[0].x) * (u.y - p[0].y);
  }
  return a / 2;
}

Polygon Oriented(Polygon p, bool counterClockwise) {
  if ((SignedArea(p) > 0) != counterClockwise) std::reverse(p.begin(), p.end());
  return p;
}

Polygon Transformed(const Polygon& p, double angle, Pt shift) {
  Polygon out;
  const double c = std::cos(angle), s = std::sin(angle);
  for (const Pt& q : p) out.push_back({c * q.x - s * q.y + shift.x, s * q.x + c * q.y + shift.y});
  return out;
}

Polygon Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

Polygon Circle(double cx, double cy, double r, int n) {
  Polygon p;
  for (int k = 0; k < n; ++k) p.push_back({cx + r * std::cos(2 * kPi * k / n), cy + r * std::sin(2 * kPi * k / n)});
  return p;
}

// --- the shape families -------------------------------------------------------

Region ThinStrip(std::mt19937& rng) {
  std::uniform_real_distribution<double> angle(0, kPi);
  const double thickness = std::uniform_real_distribution<double>(0.01, 0.2)(rng);
  Region r{"thin strip", Transformed(Rect(0, 0, 10, thickness), angle(rng), {0, 0}), {}, {}, {}, 10};
  return r;
}

Region SpikyStar(std::mt19937& rng) {
  const int spikes = std::uniform_int_distribution<int>(5, 11)(rng);
  std::uniform_real_distribution<double> jitter(0.8, 1.2);
  Polygon p;
  for (int k = 0; k < 2 * spikes; ++k) {
    const double a = kPi * k / spikes;
    const double radius = (k % 2 ? 1.0 : 5.0) * jitter(rng);
    p.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return {"spiky star", p, {}, {}, {}, 12};
}

// A square whose bottom edge is a row of nodes off its line by `offset`
// (rounding, just beyond it, or visibly), alternately up and down.
Region NearlyCollinear(std::mt19937& rng) {
  const double offsets[] = {1e-14, 1e-11, 1e-6, 1e-3};
  const double offset = offsets[std::uniform_int_distribution<int>(0, 3)(rng)];
  const int n = std::uniform_int_distribution<int>(8, 40)(rng);
  Polygon p;
  for (int k = 0; k < n; ++k) p.push_back({10.0 * k / n, k % 2 ? offset : -offset});
  p.push_back({10, 0});
  p.push_back({10, 10});
  p.push_back({0, 10});
  return {"nearly collinear", p, {}, {}, {}, 10};
}

// Teeth of width `width` hanging from a spine, `gap` apart (thin teeth and
// thin slits).
Region Comb(std::mt19937& rng) {
  const int teeth = std::uniform_int_distribution<int>(3, 8)(rng);
  const double width = std::uniform_real_distribution<double>(0.05, 0.4)(rng);
  const double gap = std::uniform_real_distribution<double>(0.05, 0.6)(rng);
  const double height = std::uniform_real_distribution<double>(2, 6)(rng);
  Polygon p;
  double right = 0;
  for (int t = 0; t < teeth; ++t) {
    const double x0 = t * (width + gap), x1 = x0 + width;
    p.push_back({x0, -height});
    p.push_back({x1, -height});
    if (t + 1 < teeth) {
      p.push_back({x1, 0});
      p.push_back({x1 + gap, 0});
    }
    right = x1;
  }
  p.push_back({right, 1});
  p.push_back({0, 1});
  return {"comb", p, {}, {}, {}, std::max(right, height + 1)};
}

// A regular polygon (cocircular nodes) with a lattice of free nodes inside
// (cocircular quadruples everywhere) and a square hole.
Region CocircularLattice(std::mt19937& rng) {
  const int sides = std::uniform_int_distribution<int>(16, 48)(rng);
  Region r{"cocircular lattice", Circle(0, 0, 5, sides), {Rect(-1, -1, 1, 1)}, {}, {}, 10};
  for (int i = -3; i <= 3; ++i)
    for (int j = -3; j <= 3; ++j)
      if (std::abs(i) > 1 || std::abs(j) > 1) r.freeNodes.push_back({1.0 * i, 1.0 * j});
  return r;
}

Region ManyHoles(std::mt19937& rng) {
  const int k = std::uniform_int_distribution<int>(3, 6)(rng);
  std::uniform_real_distribution<double> jitter(-0.1, 0.1);
  Region r{"many holes", Rect(0, 0, 10, 10), {}, {}, {}, 10};
  const double pitch = 10.0 / k;
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) {
      const double cx = pitch * (i + 0.5 + jitter(rng)), cy = pitch * (j + 0.5 + jitter(rng));
      if ((i + j) % 2)
        r.holes.push_back(Circle(cx, cy, 0.25 * pitch, 12));
      else
        r.holes.push_back(Rect(cx - 0.2 * pitch, cy - 0.2 * pitch, cx + 0.2 * pitch, cy + 0.2 * pitch));
    }
  return r;
}

// Holes a small distance from the outer edge, and from each other.
Region HolesNearEdges(std::mt19937& rng) {
  const double gaps[] = {1e-4, 1e-3, 1e-2, 0.1};
  const double gap = gaps[std::uniform_int_distribution<int>(0, 3)(rng)];
  Region r{"holes near edges " + std::to_string(gap), Rect(0, 0, 10, 10), {}, {}, {}, 10};
  r.holes.push_back(Rect(gap, 3, 2, 5));
  r.holes.push_back(Rect(4, 10 - 2 - gap, 6, 10 - gap));
  r.holes.push_back(Rect(6 + gap, 4, 8, 6));
  r.holes.push_back(Rect(4, 4, 6, 6));
  r.mayMissBounds = gap < 5e-3;
  return r;
}

// Random user segments across a square (crossing one another) and free nodes.
Region CrossingSegments(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0.5, 9.5);
  Region r{"crossing segments", Rect(0, 0, 10, 10), {}, {}, {}, 10};
  const int n = std::uniform_int_distribution<int>(3, 8)(rng);
  for (int s = 0; s < n; ++s) r.segments.push_back({{u(rng), u(rng)}, {u(rng), u(rng)}});
  for (int s = 0; s < n; ++s) r.freeNodes.push_back({u(rng), u(rng)});
  return r;
}

// The L shape of the memory fault, at its sizes.
Region LShape(std::mt19937&) { return {"L shape", {{0, 0}, {8, 0}, {8, 3}, {3, 3}, {3, 8}, {0, 8}}, {}, {}, {}, 8}; }

// The same region times `scale`, about the origin.
Region Scaled(Region r, double scale) {
  r.name += " scaled";
  auto scaled = [&](Pt& p) { p = {p.x * scale, p.y * scale}; };
  for (Pt& p : r.outer) scaled(p);
  for (Polygon& h : r.holes)
    for (Pt& p : h) scaled(p);
  for (auto& [a, b] : r.segments) scaled(a), scaled(b);
  for (Pt& p : r.freeNodes) scaled(p);
  r.extent *= scale;
  return r;
}

Region FarFromOrigin(Region r, double offset) {
  r.name += " far";
  // Where the doubles are spaced more than 1e-7 of the extent apart they
  // are too coarse for 25-degree triangles at sharp corners.
  r.mayMissBounds = r.mayMissBounds || offset * 2.2e-16 > 1e-7 * r.extent;
  auto shift = [&](Pt& p) { p = {p.x + offset, p.y - 0.5 * offset}; };
  for (Pt& p : r.outer) shift(p);
  for (Polygon& h : r.holes)
    for (Pt& p : h) shift(p);
  for (auto& [a, b] : r.segments) shift(a), shift(b);
  for (Pt& p : r.freeNodes) shift(p);
  return r;
}

// --- feeding and checking ---------------------------------------------------------

void Feed(const Region& r, MH_RegularMesh& mesh) {
  auto add = [&](const Pt& p) {
    MH_Node n(p.x, p.y, 0);
    n.kind = MH_KindInput;
    return int32_t(mesh.nodes.Add(n));
  };
  MH_Loop outer;
  for (const Pt& p : r.outer) outer.AddNode(add(p));
  mesh.loops.push_back(outer);
  for (const Polygon& h : r.holes) {
    MH_Loop loop;
    loop.SetHoleFlag(1);
    for (const Pt& p : Oriented(h, false)) loop.AddNode(add(p));
    mesh.loops.push_back(loop);
  }
  for (const auto& [a, b] : r.segments) {
    MH_Loop loop;
    loop.SetSegmentFlag(1);
    loop.AddNode(add(a));
    loop.AddNode(add(b));
    mesh.loops.push_back(loop);
  }
  if (!r.freeNodes.empty()) {
    MH_Loop loop;
    loop.SetNodeSetFlag(1);
    for (const Pt& p : r.freeNodes) loop.AddNode(add(p));
    mesh.loops.push_back(loop);
  }
}

// Crossing number of p against a closed polygon (p on no edge).
bool Inside(const Polygon& poly, double x, double y) {
  bool in = false;
  for (size_t k = 0, j = poly.size() - 1; k < poly.size(); j = k++) {
    const Pt& a = poly[k];
    const Pt& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Distance from p to the segment a-b.
double Distance(Pt p, Pt a, Pt b) {
  const double ex = b.x - a.x, ey = b.y - a.y;
  const double len2 = ex * ex + ey * ey;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey);
}

// The contour edges (outer, then holes).
std::vector<std::pair<Pt, Pt>> ContourEdges(const Region& r) {
  std::vector<std::pair<Pt, Pt>> edges;
  auto addEdges = [&](const Polygon& p) {
    for (size_t k = 0; k < p.size(); ++k) edges.push_back({p[k], p[(k + 1) % p.size()]});
  };
  addEdges(r.outer);
  for (const Polygon& h : r.holes) addEdges(h);
  return edges;
}

// The soundness checks; returns the first fault found, or "".
std::string CheckSound(const Region& r, const MH_RegularMesh& mesh, double tol) {
  char buf[256];
  const std::vector<std::pair<Pt, Pt>> boundary = ContourEdges(r);  // for one-sided element edges
  std::vector<std::pair<Pt, Pt>> required = boundary;  // input segments to be kept whole
  required.insert(required.end(), r.segments.begin(), r.segments.end());
  double perimeter = 0;
  for (const auto& [a, b] : boundary) perimeter += std::hypot(b.x - a.x, b.y - a.y);

  double region = std::fabs(SignedArea(r.outer));
  for (const Polygon& h : r.holes) region -= std::fabs(SignedArea(h));
  const Pt origin = r.outer[0];
  std::map<std::pair<int32_t, int32_t>, int> edges;
  double area = 0;
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& el = mesh.elements.At(e);
    if (el.count != 3 && el.count != 4) return "element with " + std::to_string(el.count) + " nodes";
    double a = 0, cx = 0, cy = 0;
    for (int k = 0; k < el.count; ++k) {
      const int32_t i = el.nodes[k], j = el.nodes[(k + 1) % el.count];
      if (uint32_t(i) >= mesh.nodes.Count()) return "element names no node";
      const MH_Node& p = mesh.nodes.At(uint32_t(i));
      const MH_Node& q = mesh.nodes.At(uint32_t(j));
      a += (p.x - origin.x) * (q.y - origin.y) - (q.x - origin.x) * (p.y - origin.y);
      cx += p.x / el.count;
      cy += p.y / el.count;
      ++edges[{std::min(i, j), std::max(i, j)}];
    }
    if (!(a > 0)) {
      std::snprintf(buf, sizeof buf, "element %u not counter-clockwise at (%.17g, %.17g)", e, cx, cy);
      return buf;
    }
    area += a / 2;
    // Inside the outer contour and outside every hole (or on their edges, for
    // slivers whose centroid lies within rounding of the boundary).
    bool onBoundary = false;
    for (const auto& [u, v] : boundary) onBoundary = onBoundary || Distance({cx, cy}, u, v) <= tol;
    bool inRegion = Inside(r.outer, cx, cy);
    for (const Polygon& h : r.holes) inRegion = inRegion && !Inside(h, cx, cy);
    if (!inRegion && !onBoundary) {
      std::snprintf(buf, sizeof buf, "element %u outside the region or in a hole at (%.17g, %.17g)", e, cx, cy);
      return buf;
    }
  }
  if (!(std::fabs(area - region) <= 1e-7 * region + tol * perimeter)) {
    std::snprintf(buf, sizeof buf, "elements cover %.17g of the region's %.17g", area, region);
    return buf;
  }
  auto onEdge = [&](const MH_Node& p, Pt a, Pt b) { return Distance({p.x, p.y}, a, b) <= tol; };
  for (const auto& [edge, count] : edges) {
    const MH_Node& p = mesh.nodes.At(uint32_t(edge.first));
    const MH_Node& q = mesh.nodes.At(uint32_t(edge.second));
    if (count > 2) return "edge of more than two elements";
    if (count == 2) continue;
    bool ok = false;
    for (const auto& [a, b] : boundary) ok = ok || (onEdge(p, a, b) && onEdge(q, a, b));
    if (!ok) {
      std::snprintf(buf, sizeof buf, "open element edge (%.17g, %.17g) - (%.17g, %.17g)", p.x, p.y, q.x, q.y);
      return buf;
    }
  }
  // Each input segment is covered by element edges on it: the union of their
  // spans along it leaves no gap. (Overlapping spans are not counted twice:
  // near a sharp corner an edge can lie within the tolerance of both sides.)
  for (const auto& segment : required) {
    const Pt &a = segment.first, &b = segment.second;  // named: lambdas capture them
    const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    auto along = [&](const MH_Node& p) { return ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / len2; };
    std::vector<std::pair<double, double>> spans;
    for (const auto& [edge, count] : edges) {
      const MH_Node& p = mesh.nodes.At(uint32_t(edge.first));
      const MH_Node& q = mesh.nodes.At(uint32_t(edge.second));
      if (onEdge(p, a, b) && onEdge(q, a, b)) spans.push_back(std::minmax(along(p), along(q)));
    }
    std::sort(spans.begin(), spans.end());
    double reach = 0, gap = 0;
    for (const auto& [t0, t1] : spans) {
      gap += std::max(0.0, t0 - reach);
      reach = std::max(reach, t1);
    }
    gap += std::max(0.0, 1 - reach);
    const double length = std::sqrt(len2);
    if (!(gap * length <= 8 * tol)) {
      std::snprintf(buf, sizeof buf, "segment (%.17g, %.17g) - (%.17g, %.17g) uncovered %.17g of %.17g", a.x, a.y,
                    b.x, b.y, gap * length, length);
      return buf;
    }
  }
  return "";
}

// Smallest angle (degrees) and area of a triangle element.
std::pair<double, double> AngleAndArea(const MH_RegularMesh& mesh, const MH_Element& t) {
  const MH_Node* p[3] = {&mesh.nodes.At(uint32_t(t.nodes[0])), &mesh.nodes.At(uint32_t(t.nodes[1])),
                         &mesh.nodes.At(uint32_t(t.nodes[2]))};
  double smallest = 180;
  for (int k = 0; k < 3; ++k) {
    MH_Node u = *p[(k + 1) % 3], v = *p[(k + 2) % 3];
    u -= *p[k];
    v -= *p[k];
    smallest = std::min(smallest, std::atan2(std::fabs(u.Cross(v)), u.Dot(v)) * 180 / kPi);
  }
  return {smallest, MH_Node::Cross(*p[0], *p[1], *p[2]) / 2};
}

// Where the input segments s1 and s2 meet: a common end, or their crossing.
std::vector<Pt> Joins(const std::pair<Pt, Pt>& s1, const std::pair<Pt, Pt>& s2, double tol) {
  std::vector<Pt> joins;
  for (Pt j : {s1.first, s1.second})
    for (Pt k : {s2.first, s2.second})
      if (std::fabs(j.x - k.x) <= tol && std::fabs(j.y - k.y) <= tol) joins.push_back(j);
  const double ux = s1.second.x - s1.first.x, uy = s1.second.y - s1.first.y;
  const double vx = s2.second.x - s2.first.x, vy = s2.second.y - s2.first.y;
  const double den = ux * vy - uy * vx;
  if (den != 0) {
    const double wx = s2.first.x - s1.first.x, wy = s2.first.y - s1.first.y;
    const double t = (wx * vy - wy * vx) / den, u = (wx * uy - wy * ux) / den;
    if (t > 0 && t < 1 && u > 0 && u < 1) joins.push_back({s1.first.x + t * ux, s1.first.y + t * uy});
  }
  return joins;
}

// The refinement leaves a skinny triangle whose shortest edge joins two points
// on two input segments, equally far (within 0.1 percent) from where the
// segments meet: splitting it would not end (Miller, Pav and Walkington).
bool LeftByDesign(const Region& r, const MH_RegularMesh& mesh, const MH_Element& t, double tol) {
  std::vector<std::pair<Pt, Pt>> inputs = ContourEdges(r);
  inputs.insert(inputs.end(), r.segments.begin(), r.segments.end());
  const MH_Node* p[3] = {&mesh.nodes.At(uint32_t(t.nodes[0])), &mesh.nodes.At(uint32_t(t.nodes[1])),
                         &mesh.nodes.At(uint32_t(t.nodes[2]))};
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (p[i]->SquaredDistance(*p[(i + 1) % 3]) < p[k]->SquaredDistance(*p[(k + 1) % 3])) k = i;
  const Pt a{p[k]->x, p[k]->y}, b{p[(k + 1) % 3]->x, p[(k + 1) % 3]->y};
  for (const auto& s1 : inputs) {
    if (!(Distance(a, s1.first, s1.second) <= tol)) continue;
    for (const auto& s2 : inputs) {
      if (&s1 == &s2 || !(Distance(b, s2.first, s2.second) <= tol)) continue;
      for (Pt j : Joins(s1, s2, tol)) {
        const double da = std::hypot(a.x - j.x, a.y - j.y), db = std::hypot(b.x - j.x, b.y - j.y);
        if (da * da < 1.001 * db * db && da * da > 0.999 * db * db) return true;
      }
    }
  }
  return false;
}

struct Settings {
  double sizeFraction;  // element size as a fraction of the extent
  double areaFactor;
  int16_t layers;
};

// The pipeline's settings at a coarse size, the driver's defaults at a fine one.
const Settings kSizes[] = {{1.0 / 6, 0.65, 0}, {1.0 / 18, 0.45, 1}};

using Family = Region (*)(std::mt19937&);

TEST(AdversarialCorpus, BothEntriesEndSoundOrWithAFailureCode) {
  const unsigned seed = TestSeed(17);
  std::mt19937 rng(seed);
  const Family families[] = {ThinStrip, SpikyStar, NearlyCollinear, Comb, CocircularLattice,
                             ManyHoles, HolesNearEdges, CrossingSegments, LShape};
  std::vector<Region> corpus;
  for (Family f : families)
    for (int instance = 0; instance < 2; ++instance) corpus.push_back(f(rng));
  corpus.push_back(FarFromOrigin(ManyHoles(rng), 1e6));
  corpus.push_back(FarFromOrigin(Comb(rng), 3e8));
  corpus.push_back(FarFromOrigin(HolesNearEdges(rng), 1e7));
  corpus.push_back(FarFromOrigin(SpikyStar(rng), 1e12));
  corpus.push_back(Scaled(ManyHoles(rng), 1e-4));
  corpus.push_back(Scaled(CrossingSegments(rng), 1e9));

  for (const Region& r : corpus) {
    for (const Settings& s : kSizes) {
      const double size = s.sizeFraction * r.extent;
      SCOPED_TRACE(::testing::Message() << r.name << ", size " << size << ", seed " << seed);
      // Rounding moves boundary nodes by the run's quantum (1e-12 of the
      // extent's decade) or, far out, by the spacing of the doubles there.
      double far = 0;
      for (const Pt& p : r.outer) far = std::max({far, std::fabs(p.x), std::fabs(p.y)});
      const double tol = 1e-10 * r.extent + 4 * 2.3e-16 * far;
      for (bool quality : {true, false}) {
        MH_RegularMesh mesh;
        mesh.SetElementSize(size);
        mesh.SetAreaFactor(s.areaFactor);
        mesh.SetBoundaryLayers(s.layers);
        Feed(r, mesh);
        const auto t0 = std::chrono::steady_clock::now();
        const MH_MeshResult code = quality ? mesh.GenerateQualityMesh() : mesh.TriangulateNodes();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        SCOPED_TRACE(::testing::Message() << (quality ? "quality mesh" : "triangulation") << " code " << int(code)
                                          << (mesh.LastAbort() ? mesh.LastAbort()->what() : ""));
        EXPECT_LT(seconds, 10.0);
        // Every region of the corpus can be meshed: the failure codes are
        // clean, but none is expected here.
        if (r.mayMissBounds && quality)
          EXPECT_TRUE(code == MH_MeshResult::Done || code == MH_MeshResult::SmallAngles);
        else
          EXPECT_EQ(code, MH_MeshResult::Done);
        if (code != MH_MeshResult::Done && code != MH_MeshResult::SmallAngles) continue;
        const std::string fault = CheckSound(r, mesh, tol);
        EXPECT_EQ(fault, "");
        if (!fault.empty() || !quality || code != MH_MeshResult::Done) continue;
        const double maxArea = s.areaFactor * size * size;
        for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
          const MH_Element& t = mesh.elements.At(e);
          if (t.count != 3) continue;
          const auto [angle, area] = AngleAndArea(mesh, t);
          // Triangles below 1e-7 of the bound are left by design.
          if (area <= 1e-7 * maxArea) continue;
          if (angle < 25.0 - 1e-7) ASSERT_TRUE(LeftByDesign(r, mesh, t, tol)) << "triangle " << e << " angle " << angle;
          ASSERT_LE(area, maxArea * (1 + 1e-9)) << "triangle " << e;
        }
      }
    }
  }
}

}  // namespace
