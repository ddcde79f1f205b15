#include "mesh/ArcSplitting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/ZarpModel2D.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Vec {
  double x = 0.0;
  double y = 0.0;
};

double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
Vec Minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }

bool FiniteArc(const ModelEdge& e) {
  return std::isfinite(e.centreX) && std::isfinite(e.centreY) && std::isfinite(e.radius) &&
         std::isfinite(e.startAngle) && std::isfinite(e.endAngle);
}

// An edge seen from one of its nodes N, in coordinates about N, with its
// points as split: `chain` runs from N (the origin) to the edge's other
// node; `part` gives each chain point's fraction of the sweep from N (arcs).
struct EdgeAtNode {
  int32_t id = 0;
  bool arc = false;
  bool nodeIsFirst = false;  // N is the edge's first node
  Vec centre;                // an arc's centre
  ArcSteps steps;            // an arc's steps
  std::vector<Vec> chain;
  std::vector<double> part;
};

// The edge as seen from node `at`, split for length s; false when the model
// lacks a node, the arc's data are not numbers, s is no length or the arc
// would be split into more than maxSteps steps.
bool SeeFrom(const ZarpModel2D& model, const ModelEdge& edge, int32_t at, double s, double maxSteps,
             EdgeAtNode* out) {
  const auto a = model.m_nodes.find(edge.node1), b = model.m_nodes.find(edge.node2);
  if (a == model.m_nodes.end() || b == model.m_nodes.end() || (at != edge.node1 && at != edge.node2)) return false;
  if (edge.isArc && (!FiniteArc(edge) || !(s > 0.0))) return false;
  const ModelNode& n = at == edge.node1 ? a->second : b->second;
  const ModelNode& m = at == edge.node1 ? b->second : a->second;
  out->id = edge.id;
  out->arc = edge.isArc;
  out->nodeIsFirst = at == edge.node1;
  out->chain = {{0.0, 0.0}};
  out->part = {0.0};
  if (edge.isArc) {
    out->centre = {edge.centreX - n.x, edge.centreY - n.y};
    out->steps = StepsOfArc(edge, a->second, b->second, s, maxSteps);
    if (!(out->steps.count <= maxSteps)) return false;
    const std::vector<double>& k = out->steps.k;
    const std::size_t count = k.size();
    for (std::size_t i = 0; i < count; ++i) {
      const double step = out->nodeIsFirst ? k[i] : k[count - 1 - i];
      const double t = out->steps.Angle(step);
      out->chain.push_back({out->centre.x + edge.radius * std::cos(t), out->centre.y + edge.radius * std::sin(t)});
      const double f = out->steps.Fraction(step);
      out->part.push_back(out->nodeIsFirst ? f : 1.0 - f);
    }
  }
  out->chain.push_back({m.x - n.x, m.y - n.y});
  out->part.push_back(1.0);
  return true;
}

// Where the point x (about N) lies along the arc, as the fraction of its
// sweep from N; false unless strictly between its ends.
bool PlaceOnArc(const EdgeAtNode& e, Vec x, double* fromNode) {
  const double sweep = e.steps.step * e.steps.count;
  if (!(std::fabs(sweep) > 0.0)) return false;
  const double theta = std::atan2(x.y - e.centre.y, x.x - e.centre.x);
  const double q = std::remainder(theta - e.steps.first, kTwoPi) / sweep;
  if (!(q > 0.0 && q < 1.0)) return false;
  *fromNode = e.nodeIsFirst ? q : 1.0 - q;
  return true;
}

// Whether segments ab and cd cross or touch.
bool Meet(Vec a, Vec b, Vec c, Vec d) {
  const double o1 = Cross(Minus(b, a), Minus(c, a)), o2 = Cross(Minus(b, a), Minus(d, a));
  const double o3 = Cross(Minus(d, c), Minus(a, c)), o4 = Cross(Minus(d, c), Minus(b, c));
  return o1 * o2 <= 0.0 && o3 * o4 <= 0.0;
}

// Whether the two chains, both leaving N, meet anywhere but at N. Along a
// chain the distance from N grows (an arc of at most half a circle through
// N, split; or one straight piece), so each piece covers the distances
// between its ends, and only pieces whose distance ranges overlap can meet.
bool ChainsMeet(const std::vector<Vec>& p, const std::vector<Vec>& q) {
  std::size_t i = 1, j = 1;
  while (i < p.size() && j < q.size()) {
    const double p0 = std::sqrt(Dot(p[i - 1], p[i - 1])), p1 = std::sqrt(Dot(p[i], p[i]));
    const double q0 = std::sqrt(Dot(q[j - 1], q[j - 1])), q1 = std::sqrt(Dot(q[j], q[j]));
    const bool overlap = p0 <= q1 && q0 <= p1;
    if (overlap && !(i == 1 && j == 1) && Meet(p[i - 1], p[i], q[j - 1], q[j])) return true;
    if (p1 < q1)
      ++i;
    else
      ++j;
  }
  return false;
}

void Record(std::map<int32_t, ArcCut>& cuts, const EdgeAtNode& e, double lobe) {
  const double sweep = std::fabs(e.steps.step * e.steps.count);
  const double margin = std::max(0.5 / e.steps.count, sweep > 0.0 ? kLobeClearance / sweep : 0.0);
  ArcCut& cut = cuts[e.id];
  double& end = e.nodeIsFirst ? cut.fromFirst : cut.fromSecond;
  end = std::max(end, lobe + margin);
}

// The lobe of two edges that meet at N (the origin), cut where their chains
// meet. Both curves pass through N: a line through N meets a circle through
// N again at t = 2 (d . c) / |d|^2 along its direction d (c the centre), and
// two circles through N meet again at the mirror image of N in the line of
// their centres.
void CutLobe(const EdgeAtNode& p, const EdgeAtNode& q, std::map<int32_t, ArcCut>& cuts) {
  if (!p.arc && !q.arc) return;
  double partP = 0.0, partQ = 0.0;
  if (p.arc != q.arc) {
    const EdgeAtNode& line = p.arc ? q : p;
    const EdgeAtNode& arc = p.arc ? p : q;
    const Vec d = line.chain.back();
    const double dd = Dot(d, d);
    if (!(dd > 0.0)) return;
    const double t = 2.0 * Dot(d, arc.centre) / dd;
    double part = 0.0;
    if (!(t > 0.0 && t < 1.0) || !PlaceOnArc(arc, {t * d.x, t * d.y}, &part)) return;
    if (ChainsMeet(arc.chain, line.chain)) Record(cuts, arc, part);
    return;
  }
  const Vec u = Minus(q.centre, p.centre);
  const double uu = Dot(u, u);
  if (!(uu > 0.0)) return;
  const double s = -Dot(p.centre, u) / uu;
  const Vec x{2.0 * (p.centre.x + s * u.x), 2.0 * (p.centre.y + s * u.y)};
  if (!(Dot(x, x) > 0.0) || !PlaceOnArc(p, x, &partP) || !PlaceOnArc(q, x, &partQ)) return;
  if (!ChainsMeet(p.chain, q.chain)) return;
  Record(cuts, p, partP);
  Record(cuts, q, partQ);
}

void CutLobesOfFigure(const ZarpModel2D& model, const ModelContour& figure, double s, double maxSteps,
                      std::map<int32_t, ArcCut>& cuts) {
  if (!figure.IsClosed()) return;
  const std::size_t n = figure.edgeIds.size();
  for (std::size_t k = 0; k < n; ++k) {
    const int32_t node = figure.nodeIds[(k + 1) % n];
    const auto before = model.m_edges.find(figure.edgeIds[k]);
    const auto after = model.m_edges.find(figure.edgeIds[(k + 1) % n]);
    if (before == model.m_edges.end() || after == model.m_edges.end() || before == after) continue;
    if (!before->second.isArc && !after->second.isArc) continue;
    EdgeAtNode p, q;
    if (!SeeFrom(model, before->second, node, s, maxSteps, &p) ||
        !SeeFrom(model, after->second, node, s, maxSteps, &q))
      continue;
    CutLobe(p, q, cuts);
  }
}

}  // namespace

ArcEndAngles EndAnglesOfArc(const ModelEdge& edge, const ModelNode& first, const ModelNode& second) {
  double a1 = edge.startAngle, a2 = edge.endAngle;
  const double d = a2 - a1;
  if (d > 0.0 && d > kTwoPi - d)
    a1 += kTwoPi;
  else if (d < 0.0 && -d > kTwoPi + d)
    a2 += kTwoPi;
  const double px = edge.centreX + edge.radius * std::cos(a1), py = edge.centreY + edge.radius * std::sin(a1);
  if (std::fabs(first.x - px) + std::fabs(first.y - py) > std::fabs(second.x - px) + std::fabs(second.y - py))
    std::swap(a1, a2);
  return {a1, a2};
}

ArcSteps StepsOfArc(const ModelEdge& edge, const ModelNode& first, const ModelNode& second, double s,
                    double maxSteps) {
  ArcSteps steps;
  const ArcEndAngles ends = EndAnglesOfArc(edge, first, second);
  steps.count = std::max(3.0, std::fabs(ends.second - ends.first) * std::fabs(edge.radius) / s);
  steps.first = ends.first;
  const double v = (ends.second - ends.first) / steps.count;
  steps.step = v;
  if (v != 0.0 && steps.count <= maxSteps)
    for (double k = 1.0;; k += 1.0) {
      const double t = ends.first + k * v;
      if (v > 0.0 ? !(t < ends.second - v / 2.0) : !(t > ends.second - v / 2.0)) break;
      steps.k.push_back(k);
    }
  return steps;
}

std::map<int32_t, ArcCut> FindArcCuts(const ZarpModel2D& model, double s, double maxSteps) {
  std::map<int32_t, ArcCut> cuts;
  for (const auto& [id, contour] : model.m_contours) CutLobesOfFigure(model, contour, s, maxSteps, cuts);
  for (const auto& [id, hole] : model.m_holes) CutLobesOfFigure(model, hole, s, maxSteps, cuts);
  return cuts;
}
