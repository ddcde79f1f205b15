// Circular edges, edge midpoints and directions, and the outlines of contours
// and holes as automation arrays.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/ArcCentre.h"
#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Chord {
  double ax, ay, bx, by;
};

}  // namespace

HRESULT ZarpModel2D::ComputeArc(LONG edge, double radius, double px, double py, double* cx,
                                double* cy, double* startAngle, double* endAngle,
                                VARIANT_BOOL* flag, VARIANT_BOOL* ok) {
  if (AnyNull(cx, cy, startAngle, endAngle, flag, ok)) return S_FALSE;
  auto it = m_edges.find(edge);
  if (it == m_edges.end()) return Answer(ok, false);
  auto n1 = m_nodes.find(it->second.node1), n2 = m_nodes.find(it->second.node2);
  if (n1 == m_nodes.end() || n2 == m_nodes.end()) return Answer(ok, false);
  const double ax = n1->second.x, ay = n1->second.y;
  const double bx = n2->second.x, by = n2->second.y;
  const double dx = bx - ax, dy = by - ay;
  const double L = std::hypot(dx, dy);
  // A zero chord has no circle through it; a radius that is not finite none
  // that can be stored; a side point that is not finite names no side.
  if (!(L > 0) || !std::isfinite(L) || !AllFinite(radius, px, py)) return Answer(ok, false);
  // The centre's distance from the nodes: the radius, or for a half circle
  // one just short of it (ArcCentre.h); 0 for a radius short of the chord.
  const double r = ArcCentreDistance(radius, L / 2, HalfChordRounding(ax, ay, bx, by));
  if (!(r > 0)) return Answer(ok, false);
  // A radius whose square overflows leaves no circle that can be worked out
  // (the difference of two infinite squares is not a number).
  if (!std::isfinite(r * r)) return Answer(ok, false);

  double nx = dy / L, ny = -dx / L;
  if (nx * (bx - px) + ny * (by - py) < 0) {
    nx = -nx;
    ny = -ny;
  }
  const double h = std::sqrt(std::max(0.0, r * r - L * L / 4));
  const double ccx = ax + dx / 2 + h * nx, ccy = ay + dy / 2 + h * ny;
  if (!AllFinite(ccx, ccy)) return Answer(ok, false);

  // The nodes' directions from the centre, u for A and v for B, taken from
  // the chord's middle (C - A = d/2 + h n) rather than from the centre's
  // rounded coordinates; components below 1e-6 are taken as 0, so that nodes
  // level with the centre, or above it, get angles of exact quarter turns.
  auto snap = [](double v) { return std::fabs(v) < 1e-6 ? 0.0 : v; };
  const double ox = dx / 2 + h * nx, oy = dy / 2 + h * ny;
  const double ux = snap(-ox / r), uy = snap(-oy / r);
  const double vx = snap((dx - ox) / r), vy = snap((dy - oy) / r);
  // From both components: an angle from the cosine alone loses half its
  // digits near the horizontal axis, where a cosine barely changes.
  auto angle = [](double c, double s) {
    const double a = std::atan2(s, c);
    return a < 0 ? a + kTwoPi : a;
  };
  double a1 = angle(ux, uy), a2 = angle(vx, vy);
  bool f = false;
  if (a1 > a2) {
    std::swap(a1, a2);
    f = !f;
  }
  if (a2 - a1 > kTwoPi - (a2 - a1)) {
    std::swap(a1, a2);
    f = !f;
  }
  *cx = ccx;
  *cy = ccy;
  *startAngle = a1;
  *endAngle = a2;
  *flag = ToFlag(f);
  return Answer(ok, true);
}

HRESULT ZarpModel2D::SetEdgeArc(LONG edge, double radius, double px, double py, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  auto it = m_edges.find(edge);
  if (it == m_edges.end()) return Answer(ok, false);
  ModelEdge& e = it->second;
  ModelEdge arc = e;
  VARIANT_BOOL flag = VARIANT_FALSE, computed = VARIANT_FALSE;
  ComputeArc(edge, radius, px, py, &arc.centreX, &arc.centreY, &arc.startAngle, &arc.endAngle, &flag,
             &computed);
  if (!computed) return Answer(ok, false);
  // A valid model checks the arc's pieces and what they sweep over; any
  // other validates whole.
  const bool local = EditIndexReady();
  const bool knownInvalid = !local && m_editIndex.stamp == m_recordsStamp && !m_editIndex.valid;
  BoundaryChanged();
  arc.isArc = true;
  arc.arcFlag = flag != 0;
  arc.radius = radius;
  // Validation reads the edge from the model: install the arc, and put the
  // whole previous record back when the model is not valid with it.
  const ModelEdge before = e;
  e = arc;
  const bool valid = local ? ReindexAndCheck({edge}, 0) : IsModelValid();
  if (!valid) {
    m_edges[edge] = before;
    if (local) Reindex({edge}, 0);
  }
  if (local) EditIndexCurrent();
  else if (valid || knownInvalid) EditVerdictKnown(valid);
  return Answer(ok, valid);
}

HRESULT ZarpModel2D::SetEdgeStraight(LONG edge, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  auto it = m_edges.find(edge);
  if (it == m_edges.end()) return Answer(ok, false);
  if (!it->second.isArc) return Answer(ok, true);
  const bool local = EditIndexReady();
  const bool knownInvalid = !local && m_editIndex.stamp == m_recordsStamp && !m_editIndex.valid;
  BoundaryChanged();
  it->second.isArc = false;
  const bool valid = local ? ReindexAndCheck({edge}, 0) : IsModelValid();
  if (!valid) {
    it->second.isArc = true;
    if (local) Reindex({edge}, 0);
  }
  if (local) EditIndexCurrent();
  else if (valid || knownInvalid) EditVerdictKnown(valid);
  return Answer(ok, valid);
}

HRESULT ZarpModel2D::GetEdgeArc(LONG edge, double* cx, double* cy, double* radius,
                                double* startAngle, double* endAngle, VARIANT_BOOL* flag,
                                VARIANT_BOOL* ok) {
  if (AnyNull(cx, cy, radius, startAngle, endAngle, flag, ok)) return S_FALSE;
  auto it = m_edges.find(edge);
  if (it == m_edges.end() || !it->second.isArc) return Answer(ok, false);
  const ModelEdge& e = it->second;
  *cx = e.centreX;
  *cy = e.centreY;
  *radius = e.radius;
  *startAngle = e.startAngle;
  *endAngle = e.endAngle;
  *flag = ToFlag(e.arcFlag);
  return Answer(ok, true);
}

bool ZarpModel2D::EdgeMiddle(const ModelEdge& e, double* x, double* y) const {
  auto n1 = m_nodes.find(e.node1), n2 = m_nodes.find(e.node2);
  if (n1 == m_nodes.end() || n2 == m_nodes.end()) return false;
  const ModelNode& a = n1->second;
  const ModelNode& b = n2->second;
  if (!e.isArc) {
    *x = (a.x + b.x) / 2;
    *y = (a.y + b.y) / 2;
    return true;
  }
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  double nx = (b.y - a.y) / len, ny = (a.x - b.x) / len;
  if (nx * (a.x - e.centreX) + ny * (a.y - e.centreY) < 0) {
    nx = -nx;
    ny = -ny;
  }
  *x = e.centreX + e.radius * nx;
  *y = e.centreY + e.radius * ny;
  return true;
}

HRESULT ZarpModel2D::GetEdgeMidpoint(LONG edge, double* x, double* y, VARIANT_BOOL* ok) {
  if (AnyNull(x, y, ok)) return S_FALSE;
  auto it = m_edges.find(edge);
  if (it == m_edges.end()) return Answer(ok, false);
  double mx, my;
  if (!EdgeMiddle(it->second, &mx, &my)) return Answer(ok, false);
  *x = mx;
  *y = my;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetEdgeSubsegmentMidpoint(LONG edge, double t1, double t2, double* x,
                                               double* y, VARIANT_BOOL* ok) {
  if (AnyNull(x, y, ok)) return S_FALSE;
  auto it = m_edges.find(edge);
  if (it == m_edges.end()) return Answer(ok, false);
  const ModelEdge& e = it->second;
  auto n1 = m_nodes.find(e.node1), n2 = m_nodes.find(e.node2);
  if (n1 == m_nodes.end() || n2 == m_nodes.end() || !AllFinite(t1, t2)) return Answer(ok, false);
  if (t1 > t2) std::swap(t1, t2);
  const ModelNode& a = n1->second;
  const ModelNode& b = n2->second;
  const double mx = ((a.x + t1 * (b.x - a.x)) + (a.x + t2 * (b.x - a.x))) / 2;
  const double my = ((a.y + t1 * (b.y - a.y)) + (a.y + t2 * (b.y - a.y))) / 2;
  if (!e.isArc) {
    *x = mx;
    *y = my;
  } else {
    const double len = std::hypot(mx - e.centreX, my - e.centreY);
    *x = e.centreX + e.radius * (mx - e.centreX) / len;
    *y = e.centreY + e.radius * (my - e.centreY) / len;
  }
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetEdgeDirectionAt(LONG edge, double t, double* tx, double* ty, double* nx,
                                        double* ny, VARIANT_BOOL* ok) {
  if (AnyNull(tx, ty, nx, ny, ok)) return S_FALSE;
  auto it = m_edges.find(edge);
  if (it == m_edges.end() || !(t >= 0 && t <= 1)) return Answer(ok, false);
  std::vector<double> xs, ys;
  PolygoniseBoundary(kEdge, edge, xs, ys);
  if (xs.size() < 2) return Answer(ok, false);
  Chord chosen{xs[0], ys[0], xs[1], ys[1]};
  if (it->second.isArc) {
    double total = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) total += std::hypot(xs[i + 1] - xs[i], ys[i + 1] - ys[i]);
    if (!(total > 0) || !std::isfinite(total)) return Answer(ok, false);
    double s = 0;
    chosen = Chord{xs[xs.size() - 2], ys[ys.size() - 2], xs.back(), ys.back()};
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      s += std::hypot(xs[i + 1] - xs[i], ys[i + 1] - ys[i]);
      if (s / total >= t - 2.220446049250313e-14) {
        chosen = Chord{xs[i], ys[i], xs[i + 1], ys[i + 1]};
        break;
      }
    }
  }
  const double len = std::hypot(chosen.bx - chosen.ax, chosen.by - chosen.ay);
  if (!(len > 0) || !std::isfinite(len)) return Answer(ok, false);
  *tx = (chosen.bx - chosen.ax) / len;
  *ty = (chosen.by - chosen.ay) / len;
  *nx = -*ty;
  *ny = *tx;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetOutline(bool hole, LONG id, VARIANT* outline, VARIANT_BOOL* ok) {
  if (AnyNull(outline, ok)) return S_FALSE;
  if (!(hole ? m_holes : m_contours).count(id)) return Answer(ok, false);
  std::vector<double> xs, ys;
  const bool closed = PolygoniseBoundary(hole ? kHole : kContour, id, xs, ys);
  if (xs.empty()) return Answer(ok, false);
  if (closed) {
    xs.push_back(xs.front());
    ys.push_back(ys.front());
  }
  VariantClear(outline);
  SAFEARRAY* outer = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(xs.size()));
  if (!outer) {
    outline->vt = VT_EMPTY;
    return Answer(ok, false);
  }
  outline->vt = VT_ARRAY | VT_VARIANT;
  outline->parray = outer;
  for (size_t i = 0; i < xs.size(); ++i) {
    SAFEARRAY* inner = SafeArrayCreateVector(VT_R8, 0, 2);
    if (!inner) {
      VariantClear(outline);
      return Answer(ok, false);
    }
    LONG k = 0;
    SafeArrayPutElement(inner, &k, &xs[i]);
    k = 1;
    SafeArrayPutElement(inner, &k, &ys[i]);
    VARIANT point;
    VariantInit(&point);
    point.vt = VT_ARRAY | VT_R8;
    point.parray = inner;
    LONG index = static_cast<LONG>(i);
    SafeArrayPutElement(outer, &index, &point);
    VariantClear(&point);
  }
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetContourOutline(LONG contour, VARIANT* outline, VARIANT_BOOL* ok) {
  return GetOutline(false, contour, outline, ok);
}

HRESULT ZarpModel2D::GetHoleOutline(LONG hole, VARIANT* outline, VARIANT_BOOL* ok) {
  return GetOutline(true, hole, outline, ok);
}
