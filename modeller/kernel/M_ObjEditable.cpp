#include "modeller/kernel/M_ObjEditable.h"

#include <algorithm>
#include <cmath>

#include "geometry/FrameTransform3D.h"
#include "modeller/kernel/ModellerState.h"

Point3D* M_ObjEditable::Handle(std::int32_t i) {
  if (i < 0) return nullptr;
  PointCursor c(i);
  return NextHandle(c);
}

std::int32_t M_ObjEditable::HandleCount() {
  PointCursor c;
  std::int32_t n = 0;
  while (NextHandle(c)) ++n;
  return n;
}

Point3D* M_ObjEditable::NextSelectPoint(PointCursor& cursor) {
  const std::int32_t c = cursor.position;
  ++cursor.position;
  if (Point3D* handle = Handle(c)) {
    firstMidpoint = -1;  // recomputed when a midpoint is asked for again
    return handle;
  }
  if (!selectMidpoints || c < 0) return nullptr;
  if (firstMidpoint == -1) {
    firstMidpoint = 0;
    for (std::int32_t k = c; k >= 0; --k) {
      if (Handle(k)) {
        firstMidpoint = k + 1;
        break;
      }
    }
  }
  if (edges.empty()) BuildEdgeList();
  const std::int32_t e = c - firstMidpoint;
  if (e < 0 || e >= static_cast<std::int32_t>(edges.size())) return nullptr;
  const Point3D* a = Handle(edges[static_cast<std::size_t>(e)].first);
  const Point3D* b = Handle(edges[static_cast<std::size_t>(e)].second);
  if (!a || !b) return nullptr;
  Point3D& buffer = ModellerState().midpointBuffer;
  buffer = (*a + *b) / 2.0;
  return &buffer;
}

void M_ObjEditable::BuildEdgeList() {
  const std::int32_t n = HandleCount();
  for (std::int32_t k = 0; k + 1 < n; ++k) edges.push_back({k, k + 1});
  if (n > 1) edges.push_back({n - 1, 0});
}

std::unique_ptr<M_ObjEditable> M_ObjEditable::ApplyTransform(const MTrans* t, bool onCopy) {
  if (!editable || !t) return nullptr;
  std::unique_ptr<M_ObjEditable> copy;
  if (onCopy) {
    copy = CloneForEdit();
    if (!copy) return nullptr;
  }
  M_ObjEditable* target = onCopy ? copy.get() : this;
  PointCursor c;
  for (;;) {
    const std::int32_t index = c.position;
    Point3D* h = target->NextHandle(c);
    if (!h) break;
    t->Apply(h, h);
    target->OnHandleTransformed(index, t);
  }
  target->EndEdit(1);
  return copy;
}

bool M_ObjEditable::TranslateHandle(std::int32_t i, const Point3D& v) {
  Point3D* h = Handle(i);
  if (!h) return false;
  *h += v;
  const MTransVector3 change(v);
  OnHandleTransformed(i, &change);
  return false;
}

// The constrained drag. Around the dragged handle the directions of its edges
// (at most three, each independent of the ones before) form a frame F; the
// displacement d is split along F's axes into dX, dY, dZ. Every other handle
// that lies in the plane through the dragged one perpendicular to an edge
// direction (its F coordinate along that axis within t) gains the part of d
// along that axis, so edges parallel to F's axes stay parallel. Edges in no
// axis direction move nothing. t is 1e-4 times the shortest accepted edge.
bool M_ObjEditable::MoveHandle(std::int32_t i, const Point3D& d) {
  if (!editable) return false;
  if (edges.empty()) BuildEdgeList();
  PointCursor sc(i);
  const Point3D* sp = NextSelectPoint(sc);
  if (!sp) return false;
  const Point3D q = *sp;  // copy: a midpoint lives in the shared buffer
  const Point3D target = q + d;

  int n = 0;
  double t = 1e20;
  Point3D axis[3];
  FrameTransform3D frame;
  if (constrained) {
    if (firstMidpoint < 0 || i < firstMidpoint) {
      for (const M_ObjEditEdge& e : edges) {
        if (n == 3) break;
        std::int32_t other;
        if (e.first == i) other = e.second;
        else if (e.second == i) other = e.first;
        else continue;
        const Point3D* op = Handle(other);
        if (!op) continue;
        const Point3D r = *op - q;
        if (n == 0) {
          axis[0] = r;
        } else {
          // A trial frame: a direction that adds no new axis leaves F as the
          // axes accepted so far made it.
          FrameTransform3D trial;
          if (n == 1) {
            trial.SetFromTwoAxes(q, axis[0], r, true);
          } else {
            Point3D x = axis[0], y = axis[1], z = r;
            trial.SetFromAxes(q, x, y, z, true);
          }
          if (!trial.IsValid()) continue;
          frame = trial;
          axis[n] = r;
        }
        ++n;
        t = std::min(t, 0.0001 * r.Length());
      }
    } else {
      const std::int32_t e = i - firstMidpoint;
      if (e >= 0 && e < static_cast<std::int32_t>(edges.size())) {
        const M_ObjEditEdge edge = edges[static_cast<std::size_t>(e)];
        if (Handle(edge.first) && Handle(edge.second)) {
          const bool a = MoveHandle(edge.first, d / 2.0);
          const bool b = MoveHandle(edge.second, d / 2.0);
          return a || b;
        }
      }
    }
  }

  if (n == 0) {
    PointCursor c;
    const MTransVector3 change(d);
    for (;;) {
      const std::int32_t index = c.position;
      Point3D* h = NextHandle(c);
      if (!h) break;
      *h += d;
      OnHandleMoved(index, &change);
    }
    return true;
  }
  if (n == 1) {
    Point3D* h = Handle(i);
    if (h) {
      *h += d;
      const MTransVector3 change(d);
      OnHandleMoved(i, &change);
    }
    return true;
  }

  const Point3D local = frame.ToLocal(target);
  const Point3D part[3] = {
      frame.ToGlobal(Point3D(local.x, 0, 0)) - q,
      frame.ToGlobal(Point3D(0, local.y, 0)) - q,
      n == 3 ? frame.ToGlobal(Point3D(0, 0, local.z)) - q : Point3D(),
  };
  std::vector<Point3D> old;
  {
    PointCursor c;
    while (Point3D* h = NextHandle(c)) old.push_back(*h);
  }
  std::vector<Point3D> moved = old;
  const auto count = static_cast<std::int32_t>(old.size());
  const auto coordinate = [](const Point3D& p, int k) { return k == 0 ? p.x : (k == 1 ? p.y : p.z); };
  for (const M_ObjEditEdge& e : edges) {
    if (e.first < 0 || e.first >= count || e.second < 0 || e.second >= count) continue;
    const Point3D f = old[static_cast<std::size_t>(e.first)];
    const Point3D g = old[static_cast<std::size_t>(e.second)];
    const Point3D w = frame.ToLocal(g) - frame.ToLocal(f);
    const double len = w.Length();
    int along = -1;  // 0, 1, 2: along X, Y, Z; -1 oblique
    if (t > len - std::fabs(w.x)) along = 0;
    else if (t > len - std::fabs(w.y)) along = 1;
    else if (t > len - std::fabs(w.z)) along = 2;
    if (along < 0) continue;
    for (const std::int32_t k : {e.first, e.second}) {
      if (k == i) continue;
      const Point3D lk = frame.ToLocal(old[static_cast<std::size_t>(k)]);
      if (std::fabs(coordinate(lk, along)) < t) moved[static_cast<std::size_t>(k)] += part[along];
    }
  }
  if (i >= 0 && i < count) moved[static_cast<std::size_t>(i)] += part[0] + part[1] + part[2];
  for (std::int32_t k = 0; k < count; ++k) {
    Point3D* h = Handle(k);
    if (!h) continue;
    *h = moved[static_cast<std::size_t>(k)];
    const MTransVector3 change(moved[static_cast<std::size_t>(k)] - old[static_cast<std::size_t>(k)]);
    OnHandleMoved(k, &change);
  }
  return true;
}
