/*
 * Validates a meshing input, runs it through the driver's mesher in an exact working frame and
 * checks that the result is a mesh of the region as given. Both entries go through Guarded, which
 * clears the previous entry's failure, abort and frame and turns any exception into Aborted. They
 * then check the input and hand the run to InFrame, which maps nodes, hole points and the element
 * size into the frame and back afterwards. RunQualityMesh builds a background grid and repeats
 * meshing attempts, while RunTriangulation feeds the mesher once. The public node, hole, element
 * and segment arrays are shared by every step; each attempt clears and refills them, and failures
 * are recorded through Fail into failure_.
 */
#include "mesh/delaunay/MH_RegularMesh.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "mesh/delaunay/GrowBitSet.h"
#include "mesh/delaunay/MH_Driver.h"
#include "mesh/delaunay/MH_Grid.h"
#include "mesh/delaunay/MH_Mesher.h"

namespace {

// Copies position and kind of each hole node in order, so entry k of the result matches
// holes.At(k); the reserve avoids regrowth.
std::vector<MH_HolePoint> ToHolePoints(const MH_NodeArray& holes) {
  std::vector<MH_HolePoint> out;
  out.reserve(holes.Count());
  for (uint32_t k = 0; k < holes.Count(); ++k) {
    const MH_Node& h = holes.At(k);
    MH_HolePoint p;
    p.x = h.x;
    p.y = h.y;
    p.kind = h.kind;
    out.push_back(p);
  }
  return out;
}

// Carves holes and concavities of the fed, constrained triangulation.
void Carve(MH_Driver& adaptor, const MH_NodeArray& holes) {
  // The hole vector is a local that outlives the RemoveUnwantedTriangles call, which receives only
  // a pointer into it and a count; with no holes the count is 0.
  adaptor.WriteHoles(holes);
  const std::vector<MH_HolePoint> points = ToHolePoints(holes);
  adaptor.Mesher()->RemoveUnwantedTriangles(points.data(), uint32_t(points.size()));
}

}  // namespace

// Every enumerator has a case, so "unknown" is reached only by a value cast from outside the enum.
const char* MH_FailureText(MH_Failure failure) {
  switch (failure) {
    case MH_Failure::None: return "none";
    case MH_Failure::NoAdaptor: return "no mesher adaptor";
    case MH_Failure::SizeTooSmall: return "the element size is below 1e-7 or not a number";
    case MH_Failure::InputNotValid: return "a coordinate is not a number or too large, or a loop names no node";
    case MH_Failure::NoOuterContour: return "no outer contour encloses an area";
    case MH_Failure::ContoursCross: return "two contour edges cross";
    case MH_Failure::GridTooLarge: return "the background grid would be too large for the element size";
    case MH_Failure::HoleOutside: return "a hole lies outside the outer contour";
    case MH_Failure::HoleWithoutInside: return "a hole has no point inside it";
    case MH_Failure::NotFed: return "the nodes or segments could not be given to the mesher";
    case MH_Failure::BorderCaught: return "the band's triangles split the lattice border in every attempt";
    case MH_Failure::NoElements: return "no elements";
    case MH_Failure::NotCovered: return "the elements do not cover the region";
    case MH_Failure::ElementFolded: return "an element folds once mapped back";
    case MH_Failure::Aborted: return "the mesher aborted";
  }
  return "unknown";
}

// An allocation failure leaves adaptor_ null instead of throwing, so every entry then answers
// BadInput with NoAdaptor.
MH_RegularMesh::MH_RegularMesh() {
  try {
    adaptor_ = std::make_unique<MH_Driver>();
  } catch (const std::bad_alloc&) {
    adaptor_.reset();
  }
}

MH_RegularMesh::MH_RegularMesh(std::unique_ptr<MH_Driver> adaptor) : adaptor_(std::move(adaptor)) {}

MH_RegularMesh::~MH_RegularMesh() = default;

void MH_RegularMesh::SetElementSize(double size) {
  if (adaptor_) adaptor_->size = size;
}

void MH_RegularMesh::SetAreaFactor(double factor) {
  // The comparison is false for NaN too, so a NaN factor is ignored like one of 0.1 or less.
  if (adaptor_ && factor > 0.1) adaptor_->areaFactor = factor;
}

void MH_RegularMesh::SetFlags(int16_t flags) {
  if (adaptor_) adaptor_->flags = flags;
}

void MH_RegularMesh::SetBoundaryLayers(int16_t layers) {
  // Negative layer counts are ignored; 0 means the grid marks are not expanded.
  if (adaptor_ && layers >= 0) adaptor_->layers = layers;
}

bool MH_RegularMesh::InputIsValid(int32_t* node) const {
  for (uint32_t k = 0; k < nodes.Count(); ++k) {
    const MH_Node& n = nodes.At(k);
    // Written as a negated <= so that NaN fails as well as infinities and magnitudes beyond
    // kMaxCoordinate.
    if (!(std::fabs(n.x) <= kMaxCoordinate) || !(std::fabs(n.y) <= kMaxCoordinate)) {
      if (node != nullptr) *node = int32_t(k);
      return false;
    }
  }
  for (const MH_Loop& loop : loops)
    for (int32_t index : loop.nodes)
      if (index < 0 || uint32_t(index) >= nodes.Count()) {
        // The reported node is the loop's first entry, which may itself be the index that names no
        // node (e.g. -3).
        if (node != nullptr) *node = loop.nodes.empty() ? -1 : loop.nodes.front();
        return false;
      }
  return true;
}

namespace {

bool HasRepeatedNode(const MH_Loop& loop) {
  // A node set is not walked as a contour, so a repeated index in it never changes an area.
  if (loop.IsNodeSet()) return false;
  std::vector<int32_t> sorted = loop.nodes;
  std::sort(sorted.begin(), sorted.end());
  // After sorting, equal indices sit side by side: {4, 7, 4} becomes {4, 4, 7} and the pair is
  // found.
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

bool IsOuterContour(const MH_Loop& loop) {
  // Fewer than three nodes cannot enclose an area, so such loops are never outer contours.
  return !loop.IsHole() && !loop.IsSegment() && !loop.IsNodeSet() && loop.NodeCount() >= 3;
}

// Twice the signed area of a closed loop, about the given origin.
double TwiceArea(const MH_Loop& loop, const MH_NodeArray& nodes, double ox, double oy) {
  // Shoelace sum of p × q taken relative to (ox, oy), which keeps the terms small when the nodes
  // lie far from the origin; counter-clockwise gives a positive value. Unit square
  // (0,0),(1,0),(1,1),(0,1) about (0,0): terms 0, 1, 1, 0 give 2. An empty loop never enters the
  // loop body and gives 0.
  double a = 0.0;
  const size_t n = loop.nodes.size();
  for (size_t k = 0; k < n; ++k) {
    const MH_Node& p = nodes.At(uint32_t(loop.nodes[k]));
    const MH_Node& q = nodes.At(uint32_t(loop.nodes[(k + 1) % n]));
    a += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
  }
  return a;
}

}  // namespace

// Called in RunQualityMesh only after every hole's inside point has been found. Classification
// stops at the first outer contour that holds the point; the loops are taken by non-const
// reference because ClassifyPoint is called on them.
bool MH_RegularMesh::HolesLieInsideContours(int32_t* node) {
  for (const MH_Loop& hole : loops) {
    if (!hole.IsHole()) continue;
    bool inside = false;
    for (MH_Loop& outer : loops)
      if (!inside && IsOuterContour(outer)) inside = outer.ClassifyPoint(hole.HolePoint()) == MH_PointClass::Inside;
    if (!inside) {
      if (node != nullptr) *node = hole.nodes.empty() ? -1 : hole.nodes.front();
      return false;
    }
  }
  return true;
}

// Perimeter counts the edges of holes as well as outer contours. Areas are taken unsigned, so
// orientation does not matter, then holes are subtracted: a 10 by 10 contour with a 2 by 2 hole
// gives 100 - 4 = 96.
double MH_RegularMesh::RegionArea(double ox, double oy, double& perimeter, bool* known) {
  double area = 0.0;
  perimeter = 0.0;
  if (known != nullptr) *known = true;
  for (MH_Loop& loop : loops) {
    if (loop.IsSegment() || loop.IsNodeSet() || loop.NodeCount() < 3) continue;
    for (size_t k = 0; k < loop.nodes.size(); ++k)
      perimeter += nodes.At(uint32_t(loop.nodes[k])).Distance(nodes.At(uint32_t(loop.nodes[(k + 1) % loop.nodes.size()])));
    double a = std::fabs(TwiceArea(loop, nodes, ox, oy)) / 2;
    if (HasRepeatedNode(loop)) {
      // A contour that visits a node again: what parity puts inside it.
      MH_Loop own = loop;
      // The parity area is worked out on a copy with its owner set, so the stored loop is not
      // touched; when it cannot be found the shoelace value stays and *known is cleared.
      own.SetOwner(this);
      double twice = 0.0;
      if (own.ParityTwiceArea(twice))
        a = twice / 2;
      else if (known != nullptr)
        *known = false;
    }
    area += loop.IsHole() ? -a : a;
  }
  return area;
}

// Signed sum, so a clockwise element lowers the total instead of adding to it; summed about the
// same origin as RegionArea so the two compare alike.
double MH_RegularMesh::ElementArea(double ox, double oy) const {
  double area = 0.0;
  for (uint32_t e = 0; e < elements.Count(); ++e) {
    const MH_Element& el = elements.At(e);
    double a = 0.0;
    for (int k = 0; k < el.count; ++k) {
      const MH_Node& p = nodes.At(uint32_t(el.nodes[k]));
      const MH_Node& q = nodes.At(uint32_t(el.nodes[(k + 1) % el.count]));
      a += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
    }
    area += a / 2;
  }
  return area;
}

// The area is measured about the box corner and compared with extent squared: for extent 10 the
// doubled area must exceed 1e-10, so three collinear nodes (area 0) never count.
bool MH_RegularMesh::HasOuterContour() const {
  for (const MH_Loop& loop : loops) {
    if (!IsOuterContour(loop)) continue;
    MH_Box box;
    for (int32_t index : loop.nodes) box.Add(nodes.At(uint32_t(index)));
    const double twiceArea = TwiceArea(loop, nodes, box.MinX(), box.MinY());
    const double extent = std::max(box.MaxX() - box.MinX(), box.MaxY() - box.MinY());
    if (std::fabs(twiceArea) > 1e-12 * extent * extent) return true;
  }
  return false;
}

// Collects every edge of the closed loops with at least three nodes, skips zero-length edges,
// orients each left to right (a.x <= b.x) and sweeps them in order of a.x.
bool MH_RegularMesh::ContoursCross(int32_t* pair) const {
  struct Edge {
    MH_Vertex a, b;
    int32_t ia, ib;
    double minY, maxY;
  };
  std::vector<Edge> edges;
  for (const MH_Loop& loop : loops) {
    if (loop.IsSegment() || loop.IsNodeSet()) continue;
    const uint32_t n = loop.NodeCount();
    for (uint32_t k = 0; k < n && n >= 3; ++k) {
      const int32_t ia = loop.nodes[k], ib = loop.nodes[(k + 1) % n];
      const MH_Node& p = nodes.At(uint32_t(ia));
      const MH_Node& q = nodes.At(uint32_t(ib));
      if (p.x == q.x && p.y == q.y) continue;
      Edge e;
      const bool swap = q.x < p.x;
      e.a.x = swap ? q.x : p.x;
      e.a.y = swap ? q.y : p.y;
      e.b.x = swap ? p.x : q.x;
      e.b.y = swap ? p.y : q.y;
      e.ia = swap ? ib : ia;
      e.ib = swap ? ia : ib;
      e.minY = std::min(p.y, q.y);
      e.maxY = std::max(p.y, q.y);
      edges.push_back(e);
    }
  }
  if (edges.size() < 2) return false;
  // Called before the first MH_Orient test below.
  MH_EnsureExactArithmetic();
  std::sort(edges.begin(), edges.end(), [](const Edge& u, const Edge& v) { return u.a.x < v.a.x; });
  auto sign = [](double v) { return (v > 0.0) - (v < 0.0); };
  // Edges sharing a node index or an endpoint position are never tested, so adjacent contour edges
  // never count as crossing.
  auto shares = [](const Edge& u, const Edge& v) {
    auto same = [](const MH_Vertex& p, const MH_Vertex& q) { return p.x == q.x && p.y == q.y; };
    return u.ia == v.ia || u.ia == v.ib || u.ib == v.ia || u.ib == v.ib || same(u.a, v.a) || same(u.a, v.b) ||
           same(u.b, v.a) || same(u.b, v.b);
  };
  std::vector<uint32_t> active;
  uint64_t tests = 0;
  for (uint32_t k = 0; k < edges.size(); ++k) {
    const Edge& e = edges[k];
    uint32_t kept = 0;
    // The active set is compacted in place: kept indices move to the front, and the resize below
    // drops the rest.
    for (const uint32_t i : active) {
      const Edge& f = edges[i];
      // The edges are sorted by a.x, so an edge ending left of this one's left end also ends left
      // of every later edge and can be dropped for good.
      if (f.b.x < e.a.x) continue;  // ends left of the sweep: leaves the active set
      active[kept++] = i;
      if (++tests > kMaxCrossingTests) return false;
      if (f.maxY < e.minY || e.maxY < f.minY || shares(e, f)) continue;
      // A proper crossing needs each edge's ends strictly on opposite sides of the other's line; a
      // zero orientation (an end on the other line) gives a product of 0 and is not a crossing. f
      // = (0,0)-(2,2) and e = (0,2)-(2,0) give opposite signs both ways and cross at (1,1).
      if (sign(MH_Orient(&f.a, &f.b, &e.a)) * sign(MH_Orient(&f.a, &f.b, &e.b)) < 0 &&
          sign(MH_Orient(&e.a, &e.b, &f.a)) * sign(MH_Orient(&e.a, &e.b, &f.b)) < 0) {
        if (pair != nullptr) {
          // Each edge's nodes are reported in its left-to-right order, the earlier-sorted edge
          // first.
          pair[0] = f.ia;
          pair[1] = f.ib;
          pair[2] = e.ia;
          pair[3] = e.ib;
        }
        return true;
      }
    }
    active.resize(kept);
    active.push_back(k);
  }
  return false;
}

// Stops at the first hole without an inside point; loops after it are then left unstraightened.
bool MH_RegularMesh::PrepareLoops(double quantum, int32_t* node) {
  for (MH_Loop& loop : loops) {
    loop.SetOwner(this);
    loop.Straighten(quantum);
    if (loop.IsHole() && !loop.FindHolePoint()) {
      if (node != nullptr) *node = loop.nodes.empty() ? -1 : loop.nodes.front();
      return false;
    }
    loop.FindPocketHolePoints();
  }
  return true;
}

uint32_t MH_RegularMesh::InputShare() const {
  uint64_t count = nodes.Count();
  for (const MH_Loop& loop : loops)
    count += loop.IsNodeSet() ? 0 : loop.IsSegment() ? std::max<uint64_t>(loop.NodeCount(), 1) - 1 : loop.NodeCount();
  return uint32_t(std::min<uint64_t>(16 * count, INT32_MAX));
}

// Appends to segments and holes, so callers clear both first. Each hole loop gives its main inside
// point, then the pocket points of every loop follow.
void MH_RegularMesh::CollectSegmentsAndHoles() {
  for (MH_Loop& loop : loops) {
    loop.SetOwner(this);
    loop.AddSegments(segments);
    if (loop.IsHole()) holes.Add(loop.HolePoint());
    for (uint32_t k = 0; k < loop.HolePointCount(); ++k) holes.Add(*loop.HolePointAt(k));
  }
}

void MH_RegularMesh::CheckStorage(const MH_Grid* grid, const char* where) const {
  if (nodes.Refused() || holes.Refused() || elements.Refused() || segments.Refused() ||
      (grid && grid->StorageFailed()))
    throw MH_Abort(MH_AbortReason::StorageExhausted, where);
}

// The report is reset first so areas from an earlier NotCovered do not linger; Covers fills them
// in after calling this.
MH_MeshResult MH_RegularMesh::Fail(MH_MeshResult result, MH_Failure failure, int32_t a, int32_t b, int32_t c,
                                  int32_t d) {
  failure_ = MH_FailureReport();
  failure_.failure = failure;
  failure_.nodes[0] = a;
  failure_.nodes[1] = b;
  failure_.nodes[2] = c;
  failure_.nodes[3] = d;
  return result;
}

template <class Run>
MH_MeshResult MH_RegularMesh::Guarded(const char* entry, Run run) {
  // frame_ is reset to the identity so that an abort thrown before InFrame chooses a frame maps
  // its point unchanged.
  lastAbort_.reset();
  failure_ = MH_FailureReport();
  frame_ = Frame();
  nodes.ForgetRefusal();
  try {
    return run();
  } catch (const MH_Abort& abort) {
    // The abort's point, found in the run's frame, in the input's coordinates.
    const double x = std::isnan(abort.X()) ? abort.X() : abort.X() / frame_.scale + frame_.cx;
    const double y = std::isnan(abort.Y()) ? abort.Y() : abort.Y() / frame_.scale + frame_.cy;
    lastAbort_ = MH_Abort(abort.Reason(), abort.Where(), x, y);
  } catch (const std::bad_alloc&) {
    lastAbort_ = MH_Abort(MH_AbortReason::StorageExhausted, entry);
  } catch (...) {
    lastAbort_ = MH_Abort(MH_AbortReason::Unexpected, entry);
  }
  return Fail(MH_MeshResult::Aborted, MH_Failure::Aborted);
}

MH_MeshResult MH_RegularMesh::GenerateQualityMesh() {
  return Guarded("GenerateQualityMesh", [this] {
    int32_t at[4] = {-1, -1, -1, -1};
    if (!adaptor_) return Fail(MH_MeshResult::BadInput, MH_Failure::NoAdaptor);
    // The negated comparison rejects NaN, and isfinite rejects +infinity.
    if (!(adaptor_->size >= 1e-7) || !std::isfinite(adaptor_->size))
      return Fail(MH_MeshResult::BadInput, MH_Failure::SizeTooSmall);
    // Input validity is checked first so that the later checks index nodes only with valid
    // indices.
    if (!InputIsValid(at)) return Fail(MH_MeshResult::BadInput, MH_Failure::InputNotValid, at[0]);
    if (ContoursCross(at)) return Fail(MH_MeshResult::BadInput, MH_Failure::ContoursCross, at[0], at[1], at[2], at[3]);
    if (!HasOuterContour()) return Fail(MH_MeshResult::BadInput, MH_Failure::NoOuterContour);
    return InFrame([this] { return RunQualityMesh(); });
  });
}

// No element size or outer contour is needed here; RunTriangulation checks coverage only when an
// outer contour exists.
MH_MeshResult MH_RegularMesh::TriangulateNodes() {
  return Guarded("TriangulateNodes", [this] {
    int32_t at[4] = {-1, -1, -1, -1};
    if (!adaptor_) return Fail(MH_MeshResult::BadInput, MH_Failure::NoAdaptor);
    if (!InputIsValid(at)) return Fail(MH_MeshResult::BadInput, MH_Failure::InputNotValid, at[0]);
    if (ContoursCross(at)) return Fail(MH_MeshResult::BadInput, MH_Failure::ContoursCross, at[0], at[1], at[2], at[3]);
    return InFrame([this] { return RunTriangulation(); });
  });
}

MH_RegularMesh::Frame MH_RegularMesh::ChooseFrame() const {
  Frame f;
  MH_Box box;
  for (uint32_t k = 0; k < nodes.Count(); ++k) box.Add(nodes.At(k));
  const double extent = std::max(box.MaxX() - box.MinX(), box.MaxY() - box.MinY());
  // An empty box, a single point or a non-finite extent keeps the identity frame.
  if (!box.IsSet() || !(extent > 0.0) || !std::isfinite(extent)) return f;
  // An axis whose nodes all lie farther from 0 than the extent: every
  // coordinate is within a factor two of the centre, so x - centre is exact.
  // The centre is a multiple of the spacing of the doubles at the largest
  // coordinate, so that points on that spacing map back exactly.
  const double largest = std::max({std::fabs(box.MinX()), std::fabs(box.MaxX()), std::fabs(box.MinY()),
                                   std::fabs(box.MaxY())});
  // The spacing of doubles at the largest magnitude, 2^(exponent - 52). Nodes in x [1000, 1010]:
  // largest 1010 has exponent 9, so spacing is 2^-43.
  const double spacing = std::ldexp(1.0, std::ilogb(largest) - 52);
  auto centre = [extent, spacing](double lo, double hi) {
    // The box is centred only when it lies wholly beyond its extent from 0 on that axis. For
    // [1000, 1010] with extent 10, 1000 > 10, so cx = round(1005 / 2^-43) × 2^-43 = 1005.
    return lo > extent || hi < -extent ? std::nearbyint((lo + (hi - lo) / 2) / spacing) * spacing : 0.0;
  };
  f.cx = centre(box.MinX(), box.MaxX());
  f.cy = centre(box.MinY(), box.MaxY());
  // The scale is the power of two nearest 100 / extent: extent 0.001 gives log2(1e5) ≈ 16.6,
  // rounded to 17, so scale 131072 and an extent of about 131.
  if (extent < 1.0 || extent > 1e4) f.scale = std::ldexp(1.0, int(std::lround(std::log2(100.0 / extent))));
  if (f.cx != 0.0 || f.cy != 0.0) f.grain = spacing * f.scale;
  return f;
}

template <class Body>
MH_MeshResult MH_RegularMesh::InFrame(Body body) {
  const Frame f = ChooseFrame();
  frame_ = f;
  // In the identity frame nothing is mapped and body's answer is returned as it stands.
  if (f.IsIdentity()) return body();
  auto in = [&f](MH_Node& n) {
    n.x = (n.x - f.cx) * f.scale;
    n.y = (n.y - f.cy) * f.scale;
  };
  auto out = [&f](MH_Node& n) {
    n.x = n.x / f.scale + f.cx;
    n.y = n.y / f.scale + f.cy;
  };
  // Maps everything back when the body ends, also by an exception; an input
  // node the run left where it was gets its coordinates as given.
  struct Scope {
    MH_RegularMesh& mesh;
    decltype(out)& back;
    double size;
    std::vector<MH_Node> given, framed;
    ~Scope() {
      for (uint32_t k = 0; k < mesh.nodes.Count(); ++k) {
        MH_Node& n = mesh.nodes.At(k);
        // Indices past framed hold points the run added; an input node still at its framed
        // position gets its given coordinates back exactly instead of through the inverse mapping.
        const bool unmoved = k < framed.size() && n.x == framed[k].x && n.y == framed[k].y;
        if (unmoved) {
          n.x = given[k].x;
          n.y = given[k].y;
        } else {
          back(n);
        }
      }
      for (uint32_t k = 0; k < mesh.holes.Count(); ++k) back(mesh.holes.At(k));
      for (MH_Loop& loop : mesh.loops) loop.ForEachHolePoint(back);
      // The element size was scaled into the frame below and is restored here, also when body
      // throws.
      mesh.adaptor_->size = size;
    }
  };
  MH_MeshResult result;
  {
    // The scope exists before any node is mapped, so every exit from this block runs its
    // destructor.
    Scope scope{*this, out, adaptor_->size, {}, {}};
    scope.given.reserve(nodes.Count());
    scope.framed.reserve(nodes.Count());
    for (uint32_t k = 0; k < nodes.Count(); ++k) {
      scope.given.push_back(nodes.At(k));
      in(nodes.At(k));
      scope.framed.push_back(nodes.At(k));
    }
    for (uint32_t k = 0; k < holes.Count(); ++k) in(holes.At(k));
    for (MH_Loop& loop : loops) loop.ForEachHolePoint(in);
    adaptor_->size *= f.scale;
    result = body();
  }
  int32_t folded = -1;
  // Folding is checked after the mapping back, on the coordinates the caller will see.
  if ((result == MH_MeshResult::Done || result == MH_MeshResult::SmallAngles) && !ElementsAreUnfolded(&folded))
    return Fail(MH_MeshResult::BandFailed, MH_Failure::ElementFolded, folded);
  return result;
}

bool MH_RegularMesh::ElementsAreUnfolded(int32_t* node) const {
  for (uint32_t e = 0; e < elements.Count(); ++e) {
    const MH_Element& el = elements.At(e);
    for (int k = 0; k < el.count; ++k) {
      const MH_Node& a = nodes.At(uint32_t(el.nodes[k]));
      const MH_Node& b = nodes.At(uint32_t(el.nodes[(k + 1) % el.count]));
      const MH_Node& c = nodes.At(uint32_t(el.nodes[(k + 2) % el.count]));
      // The negated test also rejects a NaN cross value; every corner of the element must give a
      // strictly positive value.
      if (!(MH_Node::Cross(a, b, c) > 0.0)) {
        if (node != nullptr) *node = el.nodes[0];
        return false;
      }
    }
  }
  return true;
}

MH_RegularMesh::Coverage MH_RegularMesh::MeasureRegion() {
  Coverage c;
  MH_Box box;
  for (uint32_t k = 0; k < nodes.Count(); ++k) box.Add(nodes.At(k));
  c.ox = box.MinX();
  c.oy = box.MinY();
  bool known = true;
  // Measured before any straightening or rounding, so the coverage check compares against the
  // region as given.
  c.area = RegionArea(c.ox, c.oy, c.perimeter, &known);
  c.unknown = !known;
  // Rounding to the quantum and straightening move a boundary node by at
  // most the quantum plus the straightening tolerance.
  const double q = std::max(box.Quantum(), frame_.grain);
  const double largest = std::max({std::fabs(box.MinX()), std::fabs(box.MaxX()), std::fabs(box.MinY()),
                                   std::fabs(box.MaxY())});
  // 2.220446049250313e-16 is the double machine epsilon. With q = 1e-12 and largest 100: 64 × eps
  // × 100 ≈ 1.42e-12, below 2q = 2e-12, so move = 3e-12.
  c.move = q + std::max(2.0 * q, 64.0 * 2.220446049250313e-16 * largest);
  return c;
}

bool MH_RegularMesh::Covers(const Coverage& c) {
  if (c.unknown) return true;
  // Area 100, perimeter 40, move 3e-12 give a tolerance of 1e-5 + 2.4e-10.
  const double tolerance = 1e-7 * std::fabs(c.area) + 2.0 * c.move * c.perimeter;
  const double covered = ElementArea(c.ox, c.oy);
  if (std::fabs(covered - c.area) <= tolerance) return true;
  Fail(MH_MeshResult::BandFailed, MH_Failure::NotCovered);
  // Areas are divided by scale squared to report them in input units; the translation does not
  // change an area.
  failure_.elementArea = covered / (frame_.scale * frame_.scale);
  failure_.regionArea = c.area / (frame_.scale * frame_.scale);
  return false;
}

MH_MeshResult MH_RegularMesh::RunQualityMesh() {
  MH_Driver& adaptor = *adaptor_;
  // The region as given, before rounding and straightening move its nodes.
  const Coverage region = MeasureRegion();

  // 1. The background grid over every node, refused beyond the cell limit.
  MH_Box box;
  for (uint32_t k = 0; k < nodes.Count(); ++k) box.Add(nodes.At(k));
  // The cell count is checked before Create so that an oversized grid is never allocated.
  if (d4MH_Grid::PlannedCells(box, adaptor.size) > kMaxGridCells)
    return Fail(MH_MeshResult::BadInput, MH_Failure::GridTooLarge);
  MH_Grid grid;
  grid.Create(box, adaptor.size, kMaxGridCells);
  grid.SetFlags(adaptor.flags);
  // The lattice quantum is at least 1e-12, even in a frame without a centre, where the grain is 0.
  grid.SetLatticeQuantum(std::max(1e-12, frame_.grain));

  // 2. Free nodes on lattice points are snapped onto them (conservative mode).
  GrowBitSet contourSet;
  // Contour nodes are marked only in conservative mode; otherwise SnapFreeNodes receives an empty
  // set.
  if (adaptor.flags & 1)
    for (const MH_Loop& loop : loops) loop.MarkNodes(contourSet);
  grid.SnapFreeNodes(nodes, contourSet, 1e-8);

  // 3. Each loop is marked on a scratch grid of its own, so the inside test of
  //    one contour never sees another's band, and merged into the main grid.
  MH_Grid scratch(grid);
  // Input nodes are rounded to the box's quantum; the points the mesher
  // computes also to the frame's grain, so that they map back exactly.
  adaptor.quantum = std::max(box.Quantum(), frame_.grain);
  for (MH_Loop& loop : loops) {
    loop.SetOwner(this);
    loop.Straighten(box.Quantum());
    scratch.ClearMarks();
    scratch.MarkLoop(loop, 1.2 * adaptor.gridFactor);
    grid.MergeFrom(scratch);
    // The inside point is searched after Straighten, so it belongs to the loop as straightened.
    if (loop.IsHole() && !loop.FindHolePoint())
      return Fail(MH_MeshResult::HoleNotFound, MH_Failure::HoleWithoutInside,
                  loop.nodes.empty() ? -1 : loop.nodes.front());
    loop.FindPocketHolePoints();
  }
  int32_t outside = -1;
  if (!HolesLieInsideContours(&outside)) return Fail(MH_MeshResult::BadInput, MH_Failure::HoleOutside, outside);
  grid.MarkLooseNodes(nodes, adaptor.gridFactor);
  if (adaptor.layers != 0) grid.ExpandMarks(adaptor.layers);

  // 4. Attempts. A mesh whose triangles fail the quality bounds (-2) is tried
  //    once more with contour segments splittable, unless it already had
  //    that freedom; a caught border node (-1) is tried again with the cells
  //    at the caught nodes taken out of the lattice region, each time a
  //    smaller lattice, up to kMaxAttempts in all.
  // The lattice's point count pays for the refinement; the input adds what
  // putting its segments in may take (the points of splits and crossings).
  const uint32_t budget = uint32_t(
      std::min<uint64_t>((uint64_t(grid.nx()) + 1) * (uint64_t(grid.ny()) + 1), INT32_MAX));
  const uint32_t inputShare = InputShare();
  MH_Extraction code = MH_Extraction::Good;
  int count = 0;
  bool fed = true;
  bool retry = false;
  do {
    // Each attempt starts from empty arrays, so nothing from a failed attempt is fed again.
    holes.Clear();
    elements.Clear();
    segments.Clear();
    CollectSegmentsAndHoles();
    grid.BuildRegion(nodes, holes, elements, segments);
    adaptor.CreateMesher(count == 0 ? MH_AttemptKind::First
                         : code == MH_Extraction::SplitBorder ? MH_AttemptKind::AfterSplitBorder
                                                              : MH_AttemptKind::AfterSmallAngles,
                         budget, inputShare);
    if (!adaptor.Mesher()) throw MH_Abort(MH_AbortReason::StorageExhausted, "GenerateQualityMesh");
    // The || short-circuits, so segments are not inserted once the vertices could not be fed.
    if (adaptor.InsertVertices(nodes) != MH_Feed::Fed || adaptor.InsertSegments(segments, *this) != MH_Feed::Fed) {
      fed = false;  // the arrays now hold this attempt's quadrilaterals only
      break;
    }
    Carve(adaptor, holes);
    adaptor.Mesher()->RefineQuality();
    code = adaptor.ExtractResult(elements, nodes);
    CheckStorage(&grid, "GenerateQualityMesh");
    ++count;
    // NoBisect == 0 means this attempt could already split contour segments, so small angles then
    // end the loop.
    const bool couldSplitContours = adaptor.Mesher()->NoBisect == 0;
    retry = code == MH_Extraction::SplitBorder || (code == MH_Extraction::SmallAngles && !couldSplitContours);
  } while (retry && count < kMaxAttempts);

  // Repeated here because the break above skips the check inside the loop.
  CheckStorage(&grid, "GenerateQualityMesh");
  if (!fed) return Fail(MH_MeshResult::BandFailed, MH_Failure::NotFed);
  if (code == MH_Extraction::SplitBorder) {
    int32_t caught = -1;
    // The first node marked MH_KindSplitBorder is reported, or -1 when none is marked.
    for (uint32_t k = 0; k < nodes.Count() && caught < 0; ++k)
      if (nodes.At(k).kind == MH_KindSplitBorder) caught = int32_t(k);
    return Fail(MH_MeshResult::BandFailed, MH_Failure::BorderCaught, caught);
  }
  if (elements.Count() == 0) return Fail(MH_MeshResult::BandFailed, MH_Failure::NoElements);
  // The elements must cover the region: a carving that leaked, a band left
  // open or a boundary moved is not a mesh of it.
  if (!Covers(region)) return MH_MeshResult::BandFailed;
  if (code == MH_Extraction::SmallAngles) return MH_MeshResult::SmallAngles;
  return MH_MeshResult::Done;
}

MH_MeshResult MH_RegularMesh::RunTriangulation() {
  MH_Driver& adaptor = *adaptor_;
  // Decided before PrepareLoops straightens the loops, on the contours as given.
  const bool checkCoverage = HasOuterContour();
  const Coverage region = MeasureRegion();
  MH_Box box;
  for (uint32_t k = 0; k < nodes.Count(); ++k) box.Add(nodes.At(k));
  adaptor.quantum = std::max(box.Quantum(), frame_.grain);
  int32_t hole = -1;
  if (!PrepareLoops(box.Quantum(), &hole)) return Fail(MH_MeshResult::HoleNotFound, MH_Failure::HoleWithoutInside, hole);

  holes.Clear();
  elements.Clear();
  segments.Clear();
  CollectSegmentsAndHoles();
  // The budget pays only for the points that segment splits and crossings
  // need: generous in the size of the input.
  adaptor.CreateMesher(MH_AttemptKind::TriangulationOnly, std::max<uint32_t>(15000, InputShare()));
  if (!adaptor.Mesher()) throw MH_Abort(MH_AbortReason::StorageExhausted, "TriangulateNodes");
  const bool fed =
      adaptor.InsertVertices(nodes) == MH_Feed::Fed && adaptor.InsertSegments(segments, *this) == MH_Feed::Fed;
  if (fed) {
    Carve(adaptor, holes);
    // The extraction code is not used here; only the coverage checks below judge the result.
    adaptor.ExtractResult(elements, nodes);
  }
  CheckStorage(nullptr, "TriangulateNodes");
  // Without an outer contour, empty elements are a valid answer.
  if (checkCoverage && elements.Count() == 0) return Fail(MH_MeshResult::BandFailed, MH_Failure::NoElements);
  if (checkCoverage && !Covers(region)) return MH_MeshResult::BandFailed;
  return MH_MeshResult::Done;
}
