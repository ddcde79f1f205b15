/*
 * Computes the line-and-arc arrangement's local geometry and walks. Elements reach their points
 * only through owner->NodePoint and their node indices. Nodes keep their incident elements in
 * leaving order (AddIncident) and answer neighbour, azimuth and turning-angle queries from that
 * order. A walk steps from node to node onto the element preceding its arrival. TurningAngles then
 * decides whether a closed walk becomes a loop or contour. MarkUsed records done ends and
 * traversals, which later face walks and CollectOpenChains skip.
 */
#include "contour/LasElements.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contour/LAS_Solver.h"
#include "contour/LasLoops.h"
#include "contour/ProContour.h"
#include "geometry/Transform2D.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}  // namespace

// Example: polar pi/4 gives azimuth pi/4; polar pi (pointing -x) gives 5pi/2 - pi = 3pi/2; polar
// 3pi/2 (pointing -y) gives pi. An input in [0, 2pi) maps into [0, 2pi).
double LasAzimuth(double a) { return (a >= 0.0 && a <= kPi / 2.0) ? kPi / 2.0 - a : 5.0 * kPi / 2.0 - a; }

// ---- Elements -------------------------------------------------------------------

Point2D LAS_Element::StartPoint() const { return owner->NodePoint(start); }
Point2D LAS_Element::EndPoint() const { return owner->NodePoint(end); }

Point2D LAS_Element::MidPoint() const {
  // Only kind 1 is treated as an arc; every other kind uses the chord's midpoint.
  if (kind != 1) return (StartPoint() + EndPoint()) / 2.0;
  const auto* arc = static_cast<const LAS_Arc*>(this);
  const Point2D c = arc->CentrePoint();
  // Example: centre (0,0), start (1,0), sweep pi gives the start turned by pi/2, so (0,1).
  return c + Rotation2D(arc->sweep / 2.0).Apply(StartPoint() - c);
}

std::int32_t LAS_Element::HasEndAt(const Point2D& p) const {
  // Both ends are tested with the solver's coincidence test, so a zero-length element matches at
  // its one point.
  return owner->PointsCoincide(StartPoint(), p) || owner->PointsCoincide(EndPoint(), p) ? 1 : 0;
}

std::int32_t LAS_Line::Intersect(LAS_Element* other, std::vector<Point2D>& out, std::int32_t) {
  out.clear();
  if (other == nullptr) return 0;
  // Arc-line pairs go to the arc-segment routine with the arc first.
  if (other->kind == 1)
    return owner->IntersectArcSegment(static_cast<LAS_Arc*>(other)->ToArc2D(), ToSegment(), out, nullptr);
  return owner->IntersectSegments(ToSegment(), other->ToSegment(), out, nullptr);
}

// A line leaves straight toward its far end, so the far end itself serves as the leaving point.
void LAS_Line::LeavingPoint(Point2D& out, std::int32_t farEnd) const { out = owner->NodePoint(farEnd); }

void LAS_Line::CurvatureAt(Point2D& out, std::int32_t farEnd, double& radius, std::int32_t& sense) const {
  out = owner->NodePoint(farEnd);
  radius = 0.0;
  // Radius 0 marks a straight element; RankOf gives lines their middle rank without reading this
  // sense.
  sense = 1;
}

std::int32_t LAS_Line::SplitLine(const Point2D& p, std::vector<ImplicitSegment2D>& out) const {
  // The split routine yields two pieces only when p lies inside the segment, which is reported as
  // 1.
  return owner->SplitSegmentAtPoint(ToSegment(), p, out) == 2 ? 1 : 0;
}

// Derivation for a semicircle: ends (-1,0) and (1,0), middle (0,1). Then c = 2, l = sqrt 2, h = 1,
// sweep = 4 atan2(2, 2) = pi and r = 1 / (1 - cos(pi/2)) = 1. The two circles of radius 1 about
// the ends touch only at (0,0).
LAS_Arc::LAS_Arc(std::int32_t s, std::int32_t e, std::int32_t middle, LAS_Solver* o)
    : LAS_Element(1, s, e, o), centre(-1), sweep(0.0) {
  const Point2D a = o->NodePoint(s), b = o->NodePoint(e), m = o->NodePoint(middle);
  const double c = (a - b).Length(), l = (a - m).Length();
  // The max keeps rounding from taking the root of a tiny negative number when the middle lies at
  // half-chord distance from the start.
  const double h = std::sqrt(std::max(0.0, l * l - (c / 2.0) * (c / 2.0)));
  const double sw = 4.0 * std::atan2(2.0 * h, c);
  const double r = h / (1.0 - std::cos(sw / 2.0));
  std::vector<Point2D> pts;
  Solver2d(1e-4).IntersectCircles(a, r, b, r, pts, nullptr);
  // A middle on the chord gives h = 0 and r = 0/0, which is not finite. The constructor then
  // returns with centre -1 and sweep 0.
  if (pts.empty() || !std::isfinite(r)) return;
  Point2D chosen = pts[0];
  // Of two candidate centres, the one whose distance to the middle node is nearer r wins; on a tie
  // the second is taken.
  if (pts.size() > 1 && std::fabs((pts[1] - m).Length() - r) <= std::fabs((pts[0] - m).Length() - r)) chosen = pts[1];
  centre = o->AddNode(chosen);
  // atan2 of non-negative arguments lies in [0, pi/2], so the sweep stored here lies in [0, 2pi].
  sweep = sw;
}

std::int32_t LAS_Arc::Intersect(LAS_Element* other, std::vector<Point2D>& out, std::int32_t) {
  out.clear();
  if (other == nullptr) return 0;
  if (other->kind != 1) return owner->IntersectArcSegment(ToArc2D(), other->ToSegment(), out, nullptr);
  const Arc2D a = ToArc2D(), b = static_cast<LAS_Arc*>(other)->ToArc2D();
  // Centres within coincidence and radii within tolerance count as one circle.
  if (owner->PointsCoincide(a.centre, b.centre) && std::fabs(a.radius - b.radius) <= owner->Tolerance()) {
    // One circle: the arcs meet where one's end lies on the other, so pieces
    // of boundary they share end at common nodes whatever nodes split them.
    for (const Point2D& p : {b.StartPoint(), b.EndPoint()})
      if (owner->PointOnArc(a, p)) owner->AddPointIfNew(out, p);
    // Testing both arcs' ends against each other catches overlaps in which either arc contains the
    // other. AddPointIfNew keeps shared end points from being listed twice.
    for (const Point2D& p : {a.StartPoint(), a.EndPoint()})
      if (owner->PointOnArc(b, p)) owner->AddPointIfNew(out, p);
    // Zero here means the two arcs lie on one circle but do not overlap.
    return static_cast<std::int32_t>(out.size());
  }
  return owner->IntersectArcs(a, b, out, nullptr);
}

void LAS_Arc::LeavingPoint(Point2D& out, std::int32_t farEnd) const {
  const bool fromEnd = farEnd == start;  // the walk stands at the end node
  const Point2D n = fromEnd ? EndPoint() : StartPoint();
  // Sweep 0 is the unusable arc from a failed construction, which has no centre.
  if (sweep == 0.0) {  // no leaving direction: toward the far end
    out = owner->NodePoint(farEnd);
    return;
  }
  double turn = 0.0;
  // From the start a positive sweep runs counter-clockwise, so the probe turns +pi/6; from the end
  // the sense flips.
  if (fromEnd) turn = sweep > 0.0 ? -kPi / 6.0 : kPi / 6.0;
  else turn = sweep < 0.0 ? -kPi / 6.0 : kPi / 6.0;
  const Point2D c = CentrePoint();
  // p lies on the circle pi/6 along the arc from the near node n.
  const Point2D p = c + Rotation2D(turn).Apply(n - c);
  const ImplicitLine2D tangent(n, n + Rotation2D(kPi / 2.0).Apply(c - n));
  const ImplicitLine2D radial(c, p);
  // The tangent at n meets the radial line through p at distance r tan(pi/6) from n, about 0.577
  // for r = 1, on the side the arc leaves.
  const OptionalPoint2D x = tangent.Intersect(radial, -1.0);
  // When the lines do not meet, the far end's point is used, as for a line.
  out = x.found != 0 ? x.point : owner->NodePoint(farEnd);
}

void LAS_Arc::CurvatureAt(Point2D& out, std::int32_t farEnd, double& radius, std::int32_t& sense) const {
  const bool nearIsStart = farEnd != start;
  out = CentrePoint();
  radius = ((nearIsStart ? StartPoint() : EndPoint()) - out).Length();
  // Counter-clockwise when leaving the start with sweep >= 0, or leaving the end with sweep < 0; a
  // zero sweep read from the start counts as counter-clockwise.
  sense = (nearIsStart && sweep >= 0.0) || (!nearIsStart && sweep < 0.0) ? 1 : 0;
}

bool LAS_Arc::ArcEquals(const LAS_Arc& o) const {
  if (centre != o.centre) return false;
  if (start == o.start && end == o.end && std::fabs(sweep - o.sweep) < 1e-4) return true;
  // The same arc stored the other way round has exchanged ends and a negated sweep.
  return start == o.end && end == o.start && std::fabs(sweep + o.sweep) < 1e-4;
}

// Centre -1 yields a default-constructed point.
Point2D LAS_Arc::CentrePoint() const { return centre >= 0 ? owner->NodePoint(centre) : Point2D(); }

Arc2D LAS_Arc::ToArc2D() const {
  const Point2D s = StartPoint(), c = CentrePoint();
  Arc2D a;
  // The radius is taken from the start node's distance to the centre node.
  a.SetFromCentreStart(s, s, c, sweep, (s - c).Length());
  return a;
}

std::int32_t LAS_Arc::SplitArc(const Point2D& p, std::vector<Arc2D>& out) const {
  return owner->SplitArcAtPoint(ToArc2D(), p, out) == 2 ? 1 : 0;
}

// ---- Nodes ------------------------------------------------------------------------

namespace {
// Place of an element among those leaving a node in one direction:
// counter-clockwise arcs by increasing radius, the lines, clockwise arcs by
// decreasing radius.
struct CurvatureRank {
  int cls = 1;         // 0 counter-clockwise arc, 1 line, 2 clockwise arc
  double radius = 0.0; // signed so that a smaller value goes first
};

CurvatureRank RankOf(const LasNode& n, const LAS_Element* e) {
  // Lines get the default rank: class 1, radius 0.
  if (e->kind == 0) return {};
  Point2D c;
  double r = 0.0;
  std::int32_t sense = 0;
  e->CurvatureAt(c, n.FarEnd(e), r, sense);
  // Clockwise radii are negated so that larger radii sort first: radii 2 and 5 become -2 and -5,
  // putting 5 first.
  return sense == 1 ? CurvatureRank{0, r} : CurvatureRank{2, -r};
}

bool RankBefore(const CurvatureRank& a, const CurvatureRank& b) {
  // Class decides first, then the signed radius.
  return a.cls != b.cls ? a.cls < b.cls : a.radius < b.radius;
}

// Cyclic difference of two azimuths, in [0, pi].
double AzimuthGap(double a, double b) {
  const double d = std::fabs(a - b);
  // Example: 0.1 and 6.2 differ by 6.1 > pi, so the gap is 2pi - 6.1, about 0.18.
  return d > kPi ? kTwoPi - d : d;
}
}  // namespace

bool LasNode::LeaveTogether(const LAS_Element* a, const LAS_Element* b) const {
  return LeaveTogether(a, b, ElementAzimuth(a), ElementAzimuth(b));
}

bool LasNode::LeaveTogether(const LAS_Element* a, const LAS_Element* b, double za, double zb) const {
  // Exactly equal azimuths always count as one direction, which covers two lines along one ray.
  if (za == zb) return true;
  // The negated comparison also rejects a NaN gap. Two lines with different azimuths never leave
  // together.
  if (!(AzimuthGap(za, zb) < kPi / 2.0) || (a->kind == 0 && b->kind == 0)) return false;
  const double tol = owner->Tolerance();
  if (a->kind == 0 || b->kind == 0) {
    // The line's distance from the arc's centre is the arc's radius here.
    const LAS_Element* line = a->kind == 0 ? a : b;
    const auto* arc = static_cast<const LAS_Arc*>(a->kind == 0 ? b : a);
    const Point2D d = owner->NodePoint(FarEnd(line)) - point, c = arc->CentrePoint() - point;
    const double length = d.Length();
    // A zero-length line has no direction and leaves with nothing.
    if (!(length > 0.0)) return false;
    // |d x c| / |d| is the centre's distance from the line. Example: node at the origin, line
    // along +x, centre (0,3) gives 3 = |c|, so the line is tangent.
    return std::fabs(std::fabs(d.Cross(c)) / length - c.Length()) <= tol;
  }
  // Two circles through this node touch here: their centres and the node lie
  // on one line (the tangency test of Solver2d::IntersectCircles).
  const Point2D c1 = static_cast<const LAS_Arc*>(a)->CentrePoint(), c2 = static_cast<const LAS_Arc*>(b)->CentrePoint();
  const double r1 = (point - c1).Length(), r2 = (point - c2).Length(), d = (c1 - c2).Length();
  // External tangency when d = r1 + r2, internal when d = |r1 - r2|. Example: radii 2 and 3 touch
  // at d = 5 or at d = 1.
  return std::fabs(d - (r1 + r2)) <= tol || std::fabs(d - std::fabs(r1 - r2)) <= tol;
}

void LasNode::AddIncident(LAS_Element* b) {
  const auto isArc = [](const LAS_Element* e) { return e->kind == 1; };
  // This fast path applies only when neither b nor any element already here is an arc.
  if (b->kind == 0 && std::none_of(incident.begin(), incident.end(), isArc)) {
    // Lines only: they leave together only at equal azimuths, and b goes
    // before the first element it does not go after.
    const double zb = ElementAzimuth(b);
    for (auto it = incident.begin(); it != incident.end(); ++it)
      if (ElementAzimuth(*it) >= zb) {
        incident.insert(it, b);
        return;
      }
    incident.push_back(b);
    return;
  }
  // With arcs the whole list is ordered anew: b may join elements already
  // there in a direction, and such a group may straddle azimuth 0. Groups
  // leaving together come from union-find over the pairs; a group's azimuth
  // is that of its first line, else of its first element.
  struct Entry {
    LAS_Element* e;
    double z;          // the element's azimuth, then its group's
    std::size_t root;  // union-find parent
    CurvatureRank rank;
  };
  std::vector<Entry> entries;
  entries.reserve(incident.size() + 1);
  // The braced entry is built before push_back runs, so entries.size() is the entry's own index
  // and each entry starts as its own root.
  for (LAS_Element* e : incident) entries.push_back({e, ElementAzimuth(e), entries.size(), RankOf(*this, e)});
  entries.push_back({b, ElementAzimuth(b), entries.size(), RankOf(*this, b)});
  const std::size_t n = entries.size();
  const auto find = [&entries](std::size_t x) {
    while (entries[x].root != x) x = entries[x].root = entries[entries[x].root].root;
    return x;
  };
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const Entry &x = entries[i], &y = entries[j];
      // Skips pairs of lines with different azimuths, which LeaveTogether would reject anyway.
      if (x.e->kind == 0 && y.e->kind == 0 && x.z != y.z) continue;
      const std::size_t ri = find(i), rj = find(j);
      // The larger root is attached under the smaller, so each group's root is its smallest index.
      if (ri != rj && LeaveTogether(x.e, y.e, x.z, y.z)) entries[std::max(ri, rj)].root = std::min(ri, rj);
    }
  std::vector<double> groupZ(n, -1.0);
  // Pass 0 sets only groups that contain a line; pass 1 fills the rest from their first element.
  // -1 means unset, since azimuths are never negative.
  for (std::size_t pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < n; ++i)
      if ((pass == 1 || entries[i].e->kind == 0) && groupZ[find(i)] < 0.0) groupZ[find(i)] = entries[i].z;
  // Members then share one key and stay adjacent even when their own azimuths straddle 0, such as
  // 6.27 and 0.01.
  for (std::size_t i = 0; i < n; ++i) entries[i].z = groupZ[find(i)];
  const auto before = [](const Entry& x, const Entry& y) {
    return x.z != y.z ? x.z < y.z : RankBefore(x.rank, y.rank);
  };
  // The elements there keep their order among equals; b goes before its
  // equals when it is a line or a counter-clockwise arc, after them when it
  // is a clockwise arc.
  const Entry added = entries.back();
  entries.pop_back();
  // The stable sort restores the existing elements' mutual order within groups. lower_bound and
  // upper_bound need this sorted range.
  std::stable_sort(entries.begin(), entries.end(), before);
  const auto at = added.rank.cls == 2 ? std::upper_bound(entries.begin(), entries.end(), added, before)
                                      : std::lower_bound(entries.begin(), entries.end(), added, before);
  entries.insert(at, added);
  incident.clear();
  for (const Entry& x : entries) incident.push_back(x.e);
}

void LasNode::RemoveIncident(LAS_Element* e) {
  // Erase-remove drops every copy of e; an element not present leaves the list unchanged.
  incident.erase(std::remove(incident.begin(), incident.end(), e), incident.end());
}

std::int32_t LasNode::IncidentIndex(const LAS_Element* e) const {
  const auto it = std::find(incident.begin(), incident.end(), e);
  return it == incident.end() ? -1 : static_cast<std::int32_t>(it - incident.begin());
}

// e must end at this node; for any other element the start index is returned.
std::int32_t LasNode::FarEnd(const LAS_Element* e) const { return e->start == index ? e->end : e->start; }

Point2D LasNode::LeavingPointOf(const LAS_Element* e) const {
  Point2D p;
  e->LeavingPoint(p, FarEnd(e));
  return p;
}

double LasNode::AzimuthTo(const Point2D& p) const { return LasAzimuth(owner->PolarAngle(p - point)); }

double LasNode::ElementAzimuth(const LAS_Element* e) const { return AzimuthTo(LeavingPointOf(e)); }

std::int32_t LasNode::CompareLeaving(const LAS_Element* a, const LAS_Element* b) const {
  const double za = ElementAzimuth(a), zb = ElementAzimuth(b);
  // For separate directions, 1 means b's azimuth is strictly greater.
  if (!LeaveTogether(a, b, za, zb)) return zb > za ? 1 : 0;
  Point2D pa, pb;
  double ra = 0.0, rb = 0.0;
  std::int32_t sa = 0, sb = 0;
  a->CurvatureAt(pa, FarEnd(a), ra, sa);
  b->CurvatureAt(pb, FarEnd(b), rb, sb);
  // A line precedes clockwise arcs and follows counter-clockwise ones; a line paired with a line
  // returns 1.
  if (a->kind == 0) return sb == 1 ? 0 : 1;
  if (b->kind == 0) return sa == 1 ? 1 : 0;
  if (sa == 0 && sb == 1) return 0;
  if (sa == 1 && sb == 0) return 1;
  // Both counter-clockwise: the smaller radius goes first.
  if (sa == 1) return rb > ra ? 1 : 0;
  // Both clockwise: the larger radius goes first, and equal radii count as b after a.
  return rb <= ra ? 1 : 0;
}

namespace {
bool Skipped(const LasNode& n, const LAS_Element* e, bool skipDone, bool skipTraversed) {
  return (skipDone && e->EndDone(n.index) != 0) || (skipTraversed && e->traversals > 0);
}
}  // namespace

LAS_Element* LasNode::PrecedingElement(const LAS_Element* e, bool skipDone, bool skipTraversed) const {
  const std::int32_t k = IncidentIndex(e);
  const auto n = static_cast<std::int32_t>(incident.size());
  if (k < 0) return nullptr;
  // The (k + n - 1) % n form keeps the index non-negative. Example: n = 4, k = 0 visits 3, 2, 1.
  // With n = 1 the loop ends at once and returns null.
  for (std::int32_t i = (k + n - 1) % n; i != k; i = (i + n - 1) % n)
    if (!Skipped(*this, incident[static_cast<std::size_t>(i)], skipDone, skipTraversed))
      return incident[static_cast<std::size_t>(i)];
  return nullptr;
}

LAS_Element* LasNode::FollowingElement(const LAS_Element* e, bool skipDone, bool skipTraversed) const {
  const std::int32_t k = IncidentIndex(e);
  const auto n = static_cast<std::int32_t>(incident.size());
  if (k < 0) return nullptr;
  // The mirror of PrecedingElement, stepping forward: k + 1, k + 2 and so on, modulo n.
  for (std::int32_t i = (k + 1) % n; i != k; i = (i + 1) % n)
    if (!Skipped(*this, incident[static_cast<std::size_t>(i)], skipDone, skipTraversed))
      return incident[static_cast<std::size_t>(i)];
  return nullptr;
}

std::int32_t LasNode::OpenEndCount() const {
  return static_cast<std::int32_t>(
      std::count_if(incident.begin(), incident.end(), [this](const LAS_Element* e) { return e->EndDone(index) == 0; }));
}

double LasNode::TurnAngle(const LAS_Element* f, const LAS_Element* e) const {
  // Tangent directions: a chord to an arc's middle can pass on the wrong side
  // of a node lying between the arc and that chord. Elements leaving together
  // (touching here) turn by 0 or 2 pi, as their leaving order says.
  const double ze = ElementAzimuth(e), zf = ElementAzimuth(f);
  // Touching elements give 0 here; TurningAngles decides whether that means 0 or 2 pi.
  if (LeaveTogether(e, f, ze, zf)) return 0.0;
  double x = ze - zf;
  // Example: ze = 0.5, zf = 6.0 gives -5.5 + 2pi, about 0.78.
  if (x < 0.0) x += kTwoPi;
  return x;
}

double LasNode::ChordAngle(const LAS_Element* a, const LAS_Element* b) const {
  // Unlike TurnAngle, this uses the far-end points, so an arc counts by its chord.
  double x = AzimuthTo(owner->NodePoint(FarEnd(b))) - AzimuthTo(owner->NodePoint(FarEnd(a)));
  if (x < 0.0) x += kTwoPi;
  return x;
}

void LasNode::AddArcAngles(const LAS_Element* f, double& p, double& q) const {
  if (f->kind != 1) return;
  // The arc turns by its whole sweep between its end tangents.
  const double sweep = static_cast<const LAS_Arc*>(f)->sweep;
  // Example: a quarter arc gives h = pi/2, a semicircle h = 0.
  const double h = kPi - std::fabs(sweep);
  const bool ccw = (f->start == index && sweep >= 0.0) || (f->end == index && sweep < 0.0);
  if (ccw) {
    q += h;
    p += kTwoPi - h;
  } else {
    p += h;
    q += kTwoPi - h;
  }
}

// ---- Walks ------------------------------------------------------------------------

bool LasWalk::TurningAngles(double& p, double& q) const {
  p = q = 0.0;
  const std::size_t n = elements.size();
  for (std::size_t k = 0; k < n; ++k) {
    const LAS_Element* e = elements[k];
    // f leaves node k + 1, where e arrives; the last step wraps to node 0.
    const LAS_Element* f = elements[(k + 1) % n];
    const LasNode* m = nodes[(k + 1) % n];
    m->AddArcAngles(f, p, q);
    double x = m->TurnAngle(f, e);
    // When e does not go after f in leaving order, a touching pair is a full turn rather than
    // none.
    if (x == 0.0 && m->CompareLeaving(f, e) == 0) x = kTwoPi;
    p += x;
    // Each node adds x and its complement, so p + q grows by 2pi per node. Example: a clockwise
    // triangle of lines gives p = pi and q = 5pi.
    q += kTwoPi - x;
  }
  return p <= q;
}

void LasWalk::MarkUsed() {
  for (std::size_t k = 0; k < elements.size(); ++k) {
    ++elements[k]->traversals;
    // The done end is the one the element leaves from at its step.
    elements[k]->MarkEndDone(nodes[k]->index);
  }
}

LasLoop* LasWalk::BuildLoop() {
  double p = 0.0, q = 0.0;
  // A rejected walk builds nothing and marks nothing.
  if (!TurningAngles(p, q)) return nullptr;
  auto* loop = new LasLoop(solver);
  loop->elements = elements;
  loop->nodes = nodes;
  // Elements are marked only after the loop copies the walk.
  MarkUsed();
  return loop;
}

namespace {
// The walk's edges, then a straight edge at the far end of the last element.
void AppendWalkEdges(const LasWalk& w, LAContour& out) {
  for (std::size_t k = 0; k < w.elements.size(); ++k) {
    const LAS_Element* e = w.elements[k];
    const Point2D at = w.nodes[k]->point;
    if (e->kind == 0) {
      out.emplace_back(at);
    } else {
      const auto* arc = static_cast<const LAS_Arc*>(e);
      // The edge starts at node k; an arc walked from its end carries the negated sweep, so its
      // direction follows the walk.
      out.push_back(LAEdge::Arc(at, arc->CentrePoint(), w.nodes[k]->index == arc->start ? arc->sweep : -arc->sweep));
    }
  }
  // For a closed walk the last far end is node 0, so the contour returns to its start point.
  if (!w.elements.empty()) out.emplace_back(w.solver->NodePoint(w.nodes.back()->FarEnd(w.elements.back())));
}
}  // namespace

LAContour* LasWalk::BuildOpenContour() {
  auto* c = new LAContour;
  c->reserve(20);
  AppendWalkEdges(*this, *c);
  MarkUsed();
  return c;
}

LAS_ProClosedContour* LasBuildClosedContour(LasWalk& walk, bool check) {
  double p = 0.0, q = 0.0;
  // With check false the contour is built and the walk marked without any angle test.
  if (check && !walk.TurningAngles(p, q)) return nullptr;
  auto* c = new LAS_ProClosedContour;
  c->reserve(20);
  AppendWalkEdges(walk, *c);
  walk.MarkUsed();
  return c;
}

void LasWalkFaces(LasNode* n, ProContourFactory* factory, std::vector<LAS_ProClosedContour*>* contours,
                  std::int32_t outputFlag) {
  LAS_Solver* solver = n->owner;
  // Accepting loops marks ends but never changes incident lists.
  for (std::size_t i = 0; i < n->incident.size(); ++i) {
    LAS_Element* e = n->incident[i];
    // A tried end was already on a rejected loop, which any start along it would trace again.
    if (e->EndDone(n->index) != 0 || e->EndTried(n->index)) continue;
    LasWalk w(solver, factory);
    w.nodes.push_back(n);
    w.elements.push_back(e);
    // A fresh mark per walk means Walked sees only this walk's nodes.
    const std::uint32_t mark = solver->BeginWalkMarks();
    solver->MarkWalked(n->index, mark);
    LasNode* m = solver->nodes[static_cast<std::size_t>(n->FarEnd(e))];
    LAS_Element* a = e;
    bool closed = false;
    // A walk visits each node once, so it has at most as many steps as nodes.
    for (std::size_t steps = 0; steps <= solver->nodes.size(); ++steps) {
      if (m == w.nodes[0]) {
        closed = true;
        break;
      }
      // Meeting an earlier node other than the first ends the walk unclosed.
      if (solver->Walked(m->index, mark)) break;
      // PrecedingElement never returns its own argument, so a node with only the arriving element
      // is a dead end.
      LAS_Element* f = m->PrecedingElement(a, false, false);
      if (f == nullptr) break;
      w.nodes.push_back(m);
      w.elements.push_back(f);
      solver->MarkWalked(m->index, mark);
      a = f;
      m = solver->nodes[static_cast<std::size_t>(m->FarEnd(f))];
    }
    // Unclosed walks are discarded without marking anything.
    if (!closed) continue;
    bool accepted = false;
    if (outputFlag == 1) {
      LAS_ProClosedContour* c = LasBuildClosedContour(w, true);
      accepted = c != nullptr;
      if (c != nullptr && contours != nullptr) contours->push_back(c);
      else delete c;
    } else if (LasLoop* loop = w.BuildLoop()) {
      solver->loops.push_back(loop);
      accepted = true;
    }
    if (!accepted)
      for (std::size_t k = 0; k < w.elements.size(); ++k) w.elements[k]->MarkEndTried(w.nodes[k]->index);
  }
}

void LasNode::CollectOpenChains(std::vector<LAContour*>& out) {
  LAS_Solver* solver = owner;
  for (std::size_t i = 0; i < incident.size(); ++i) {
    LAS_Element* e = incident[i];
    // Elements already on an accepted loop or an earlier chain start no chain.
    if (e->traversals > 0) continue;
    LasWalk w(solver, nullptr);
    w.nodes.push_back(this);
    w.elements.push_back(e);
    LasNode* m = solver->nodes[static_cast<std::size_t>(FarEnd(e))];
    LAS_Element* a = e;
    for (std::size_t steps = 0; steps <= solver->nodes.size(); ++steps) {
      // Returning to any node passed, including this one, drops the chain unmarked.
      if (std::find(w.nodes.begin(), w.nodes.end(), m) != w.nodes.end()) break;  // returns: dropped
      // Traversed elements are skipped, so a chain ends where only used elements remain.
      LAS_Element* f = m->PrecedingElement(a, false, true);
      if (f == nullptr) {
        // BuildOpenContour marks the chain used, so later starts do not repeat it. A walk that
        // runs out of steps emits nothing.
        out.push_back(w.BuildOpenContour());
        break;
      }
      w.nodes.push_back(m);
      w.elements.push_back(f);
      a = f;
      m = solver->nodes[static_cast<std::size_t>(m->FarEnd(f))];
    }
  }
}
