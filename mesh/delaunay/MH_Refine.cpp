// Ruppert's Delaunay refinement: encroached subsegments first, then bad
// triangles at their circumcentres or off-centres, shortest edges first.
#include <cmath>
#include <cstring>

#include "mesh/delaunay/MH_Mesher.h"
#include "mesh/delaunay/MH_Predicates.h"

namespace {

inline bool SamePoint(const MH_Vertex* a, const MH_Vertex* b) {
  return MH_NearlyEqual(a->x, b->x) && MH_NearlyEqual(a->y, b->y);
}

// (o - a) . (d - a): negative when a lies inside the circle on diameter o-d.
inline double DotAt(const MH_Vertex* o, const MH_Vertex* d, const MH_Vertex* a) {
  return (o->x - a->x) * (d->x - a->x) + (o->y - a->y) * (d->y - a->y);
}

}  // namespace

void MH_Mesher::RefineQuality() {
  Trace("Adding Steiner points to enforce quality.\n");
  Trace("  Looking for encroached subsegments.\n");
  TestAllSubsegs();
  if (encroachedPool->LiveCount() > 0) {
    Trace("  Splitting encroached subsegments.\n");
    splitencsegs(0);
  }
  if (MinAngle > 0.0 || FixedArea) {
    for (BadQueue& q : queues) {
      q.records.clear();
      q.head = 0;
    }
    topQueue = -1;
    ListBadTriangles();
    qualityPhase = 1;
    Trace("  Splitting bad triangles.\n");
    while (badTrianglePool->LiveCount() > 0 && SteinerLeft > 0) {
      MH_BadTriang* rec = PopBadTriangle();
      if (!rec) break;
      SplitAtCircumcentre(rec);
      if (encroachedPool->LiveCount() > 0) {
        PushBadTriangle(rec);
        splitencsegs(1);
      } else {
        badTrianglePool->Release(rec);
      }
    }
  }
  if (ConformDel && encroachedPool->LiveCount() > 0 && SteinerLeft <= 0)
    Trace("\nWarning:  I ran out of Steiner points, but the mesh has %ld encroached subsegments,\n"
          "  and therefore might not be truly Delaunay.\n\n",
          static_cast<long>(encroachedPool->LiveCount()));
  CheckStep("RefineQuality");
}

int16_t MH_Mesher::TestSubsegEncroached(const MH_OSub& s) {
  const MH_Vertex* o = s.Org();
  const MH_Vertex* d = s.Dest();
  if ((o->x - d->x) * (o->x - d->x) + (o->y - d->y) * (o->y - d->y) < minArea) return 0;
  int sides = 0;
  int16_t enc = 0;
  const double lens = 2.0 * minAngleCos2 - 1.0;
  auto encroachedFrom = [&](const MH_OTri& t) {
    if (!t.IsLive() || t.tri == dummyTri) return false;
    ++sides;
    const MH_Vertex* a = t.Apex();
    const double dot = DotAt(o, d, a);
    if (dot >= 0.0) return false;
    if (ConformDel) return true;
    const double oa = (o->x - a->x) * (o->x - a->x) + (o->y - a->y) * (o->y - a->y);
    const double da = (d->x - a->x) * (d->x - a->x) + (d->y - a->y) * (d->y - a->y);
    return dot * dot >= lens * lens * oa * da;
  };
  if (encroachedFrom(s.Triangle())) enc = 1;
  if (encroachedFrom(s.Reverse().Triangle())) enc = static_cast<int16_t>(enc + 2);
  if (enc != 0 && (NoBisect == 0 || (NoBisect == 1 && sides == 2))) {
    Trace("  Queueing encroached subsegment (%.6g, %.6g) (%.6g, %.6g).\n", o->x, o->y, d->x, d->y);
    if (enc == 1)
      QueueEncroached(s, s.Org(), s.Dest());
    else
      QueueEncroached(s.Reverse(), s.Dest(), s.Org());
  }
  return enc;
}

void MH_Mesher::QueueEncroached(const MH_OSub& s, MH_Vertex* o, MH_Vertex* d) {
  MH_BadSubSeg* rec = encroachedPool->Alloc();
  if (!rec) Fail(MH_AbortReason::StorageExhausted, "QueueEncroached");
  rec->Set(s, o, d);
  encroachedQueue.push_back(rec);
}

void MH_Mesher::TestAllSubsegs() {
  const uint32_t n = subsegPool->Count();
  for (uint32_t i = 0; i < n; ++i) {
    MH_SubSeg* s = subsegPool->ItemAt(i);
    if (s && !s->IsFree()) TestSubsegEncroached(MH_OSub(s, 0));
  }
}

void MH_Mesher::splitencsegs(int16_t triangleFlaws) {
  // The queue is taken first in, first out, records queued by the splits
  // included; it is emptied before the next pass of the refinement.
  size_t next = 0;
  while (next < encroachedQueue.size()) {
    if (SteinerLeft <= 0) break;
    MH_BadSubSeg* rec = encroachedQueue[next++];
    MH_OSub s = rec->Handle();
    MH_Vertex* o = s.Org();
    MH_Vertex* d = s.Dest();
    MH_OTri enc = s.Triangle();
    if (!s.sub->IsFree() && rec->Org() == o && rec->Dest() == d && enc.IsLive()) {
      // Other segments meeting this one at o or d make the split point a
      // power of two along it (concentric shells).
      MH_OTri test = enc.Next();
      bool acuteOrg = test.HasSubseg();
      test.ToNext();
      bool acuteDest = test.HasSubseg();
      // Chew's rule: refinement vertices inside the diametral circle go.
      if (!ConformDel && !acuteOrg && !acuteDest) {
        MH_Vertex* a = enc.Apex();
        while (a->type == MH_VertexRefinement && DotAt(o, d, a) < 0.0) {
          deletevertex(test);
          enc = s.Triangle();
          a = enc.Apex();
          test = enc.Prev();
        }
      }
      test = enc.Opposite();
      if (test.IsLive() && test.tri != dummyTri) {
        test.ToNext();
        const bool acuteDest2 = test.HasSubseg();
        acuteDest = acuteDest || acuteDest2;
        test.ToNext();
        const bool acuteOrg2 = test.HasSubseg();
        acuteOrg = acuteOrg || acuteOrg2;
        if (!ConformDel && !acuteOrg2 && !acuteDest2) {
          MH_Vertex* a = test.Org();
          while (a->type == MH_VertexRefinement && DotAt(o, d, a) < 0.0) {
            deletevertex(test);
            test = enc.Opposite();
            a = test.Apex();
            test.ToPrev();
          }
        }
      }
      double split = 0.5;
      if (acuteOrg || acuteDest) {
        const double len = std::sqrt((d->x - o->x) * (d->x - o->x) + (d->y - o->y) * (d->y - o->y));
        double p = 1.0;
        while (len > 3.0 * p) p *= 2.0;
        while (len < 1.5 * p) p *= 0.5;
        split = p / len;
        if (acuteDest) split = 1.0 - split;
      }
      MH_Vertex* nv = NewVertex();
      nv->x = MH_RoundToQuantum(o->x + split * (d->x - o->x), quantum);
      nv->y = MH_RoundToQuantum(o->y + split * (d->y - o->y), quantum);
      // Pull the point back onto the segment's line.
      double m = OrientationTest(o, d, nv);
      const double div = (o->x - d->x) * (o->x - d->x) + (o->y - d->y) * (o->y - d->y);
      if (m != 0.0 && div != 0.0) {
        m /= div;
        if (!std::isnan(m)) {
          nv->x = MH_RoundToQuantum(nv->x + m * (d->y - o->y), quantum);
          nv->y = MH_RoundToQuantum(nv->y + m * (o->x - d->x), quantum);
        }
      }
      nv->mark = s.Mark();
      nv->type = MH_VertexSegmentSplit;
      Trace("  Splitting subsegment (%.6g, %.6g) (%.6g, %.6g) at (%.6g, %.6g).\n", o->x, o->y,
            d->x, d->y, nv->x, nv->y);
      // A split point on an end: the segment is below what the arithmetic
      // can split.
      if (SamePoint(nv, o) || SamePoint(nv, d)) Fail(MH_AbortReason::Precision, "splitencsegs", nv->x, nv->y);
      const MH_InsertResult r = insertvertex(nv, enc, &s, 1, triangleFlaws);
      if (r != MH_InsertResult::Inserted && r != MH_InsertResult::EncroachesSubseg)
        Fail(MH_AbortReason::Inconsistent, "splitencsegs", nv->x, nv->y);
      TestSubsegEncroached(s);
      s.ToNext();
      TestSubsegEncroached(s);
    }
    encroachedPool->Release(rec);
  }
  encroachedQueue.erase(encroachedQueue.begin(), encroachedQueue.begin() + long(next));
}

void MH_Mesher::ListBadTriangles() {
  Trace("  Making a list of bad triangles.\n");
  const uint32_t n = trianglePool->Count();
  for (uint32_t i = 0; i < n; ++i) {
    const MH_OTri t(trianglePool->ItemAt(i), 0);
    if (t.IsLive()) CheckTriangleQuality(t);
  }
}

namespace {

MH_Mesher::ShortestEdge FindShortestEdge(const MH_OTri& t) {
  MH_Vertex* o = t.Org();
  MH_Vertex* d = t.Dest();
  MH_Vertex* a = t.Apex();
  const double dxod = o->x - d->x, dyod = o->y - d->y;
  const double dxda = d->x - a->x, dyda = d->y - a->y;
  const double dxao = a->x - o->x, dyao = a->y - o->y;
  const double apexLen = dxod * dxod + dyod * dyod;
  const double orgLen = dxda * dxda + dyda * dyda;
  const double destLen = dxao * dxao + dyao * dyao;
  MH_Mesher::ShortestEdge r;
  if (apexLen < orgLen && apexLen < destLen) {
    const double dot = dxda * dxao + dyda * dyao;
    r = {apexLen, dot * dot / (orgLen * destLen), o, d, t};
  } else if (orgLen < destLen) {
    const double dot = dxod * dxao + dyod * dyao;
    r = {orgLen, dot * dot / (apexLen * destLen), d, a, t.Next()};
  } else {
    const double dot = dxod * dxda + dyod * dyda;
    r = {destLen, dot * dot / (apexLen * orgLen), a, o, t.Prev()};
  }
  return r;
}

}  // namespace

void MH_Mesher::CheckTriangleQuality(const MH_OTri& t) {
  const ShortestEdge se = FindShortestEdge(t);
  if (IsBad(t, se)) QueueBadTriangle(t, se.minEdge, t.Apex(), t.Org(), t.Dest());
}

bool MH_Mesher::IsBadTriangle(const MH_OTri& t) { return IsBad(t, FindShortestEdge(t)); }

bool MH_Mesher::IsBad(const MH_OTri& t, const ShortestEdge& se) {
  const MH_Vertex* o = t.Org();
  const MH_Vertex* d = t.Dest();
  const MH_Vertex* a = t.Apex();
  double area = 0.0;
  if (FixedArea) {
    const double dxod = o->x - d->x, dyod = o->y - d->y;
    const double dxda = d->x - a->x, dyda = d->y - a->y;
    area = 0.5 * (dxod * dyda - dyod * dxda);
    if (area > maxArea) return true;
  }
  if (!(se.cos2 > minAngleCos2 && area > minArea)) return false;
  // Miller, Pav and Walkington: a skinny triangle whose shortest edge joins
  // two segment-splitting vertices equally far from the corner where their
  // segments meet is left alone (splitting it would not terminate).
  if (se.b1->type == MH_VertexSegmentSplit && se.b2->type == MH_VertexSegmentSplit &&
      !se.e.HasSubseg()) {
    MH_OTri e1 = se.e, e2 = se.e;
    bool found = true;
    do {
      e1.ToOrgPrev();
      if (e1.tri == dummyTri) found = false;
    } while (found && !e1.HasSubseg());
    MH_Vertex *org1 = nullptr, *dest1 = nullptr, *org2 = nullptr, *dest2 = nullptr;
    if (found) {
      org1 = e1.Subseg().SegOrg();
      dest1 = e1.Subseg().SegDest();
      do {
        e2.ToDestNext();
        if (e2.tri == dummyTri) found = false;
      } while (found && !e2.HasSubseg());
    }
    if (found) {
      org2 = e2.Subseg().SegOrg();
      dest2 = e2.Subseg().SegDest();
      const MH_Vertex* join = nullptr;
      if (dest1 && org2 && SamePoint(dest1, org2))
        join = dest1;
      else if (org1 && dest2 && SamePoint(org1, dest2))
        join = org1;
      if (join) {
        const double dist1 = (se.b1->x - join->x) * (se.b1->x - join->x) +
                             (se.b1->y - join->y) * (se.b1->y - join->y);
        const double dist2 = (se.b2->x - join->x) * (se.b2->x - join->x) +
                             (se.b2->y - join->y) * (se.b2->y - join->y);
        if (dist1 < 1.001 * dist2 && dist1 > 0.999 * dist2) return false;
      }
    }
  }
  return true;
}

bool MH_Mesher::HasErrAngle(const MH_OTri& t) {
  const MH_Mesher::ShortestEdge se = FindShortestEdge(t);
  const bool bothSplit =
      se.b1->type == MH_VertexSegmentSplit && se.b2->type == MH_VertexSegmentSplit;
  return !bothSplit && se.cos2 > errAngleCos2;
}

void MH_Mesher::QueueBadTriangle(const MH_OTri& t, double key, MH_Vertex* apex, MH_Vertex* org,
                                 MH_Vertex* dest) {
  MH_BadTriang* rec = badTrianglePool->Alloc();
  if (!rec) Fail(MH_AbortReason::StorageExhausted, "QueueBadTriangle");
  rec->Set(t, key, org, dest, apex);
  PushBadTriangle(rec);
}

int MH_Mesher::QueueIndex(double key) {
  // Degenerate keys (0, negative, NaN) go to the most urgent queue.
  if (!(key > 0.0)) return MH_QueueCount - 1;
  bool positive;
  double len;
  if (key >= 1.0) {
    len = key;
    positive = true;
  } else {
    len = 1.0 / key;
    positive = false;
  }
  // The power of two k with len / 2^k in (1, 2] (k = 0 for len up to 2),
  // read off the floating-point exponent; the scaling is exact.
  double exponent = 0.0;
  if (!std::isfinite(len)) {
    exponent = 4096.0;
  } else if (len > 2.0) {
    // len = 1.f 2^e (normal: len > 2); a power of two takes k = e - 1 and
    // the scaled value 2, any other k = e and 1.f.
    uint64_t bits;
    std::memcpy(&bits, &len, sizeof bits);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    const uint64_t one = uint64_t{1023} << 52;
    const uint64_t scaled = fraction == 0 ? one + (uint64_t{1} << 52) : one | fraction;
    std::memcpy(&len, &scaled, sizeof len);
    exponent = fraction == 0 ? e - 1 : e;
  }
  exponent = 2.0 * exponent + (len > 1.4142135623730951 ? 1.0 : 0.0);
  const double q = positive ? 2047.0 - exponent : 2048.0 + exponent;
  if (q < 0.0) return 0;
  if (q > MH_QueueCount - 1) return MH_QueueCount - 1;
  return static_cast<int>(q);
}

void MH_Mesher::PushBadTriangle(MH_BadTriang* rec) {
  trace.Points("  Queueing bad triangle:\n", rec->Org(), rec->Dest(), rec->Apex());
  const int q = QueueIndex(rec->Key());
  BadQueue& queue = queues[size_t(q)];
  if (queue.Empty()) {
    // Link the queue into the chain of non-empty queues.
    queue.records.clear();
    queue.head = 0;
    if (q > topQueue) {
      nextQueue[q] = topQueue;
      topQueue = static_cast<int16_t>(q);
    } else {
      int i = q + 1;
      while (queues[size_t(i)].Empty()) ++i;
      nextQueue[q] = nextQueue[i];
      nextQueue[i] = static_cast<int16_t>(q);
    }
  }
  queue.records.push_back(rec);
  rec->next = nullptr;
}

MH_BadTriang* MH_Mesher::PopBadTriangle() {
  if (topQueue < 0) return nullptr;
  BadQueue& queue = queues[size_t(topQueue)];
  MH_BadTriang* rec = queue.records[queue.head++];
  if (queue.Empty()) {
    topQueue = nextQueue[topQueue];
  } else {
    // A queue that never empties drops the records taken from it once they
    // are half of it (moving the other half: constant time per record).
    if (queue.head >= 4096 && 2 * queue.head >= queue.records.size()) {
      queue.records.erase(queue.records.begin(), queue.records.begin() + long(queue.head));
      queue.head = 0;
    }
    // The refinement waits on memory: most records come out stale, and
    // telling so reads the record and its triangle, with little work between
    // two stale ones. The record eight places ahead is fetched now, and the
    // triangle of the one four places ahead (its record fetched four pops
    // ago), so that both are at hand when they come out.
    const size_t n = queue.records.size();
    if (queue.head + 8 < n) __builtin_prefetch(queue.records[queue.head + 8]);
    if (queue.head + 4 < n) __builtin_prefetch(queue.records[queue.head + 4]->tri);
  }
  return rec;
}

void MH_Mesher::ComputeCircumcentre(const MH_Vertex* o, const MH_Vertex* d, const MH_Vertex* a,
                                    MH_Vertex* c, double& xi, double& eta, int16_t offCentre) {
  ++circumcentreCount;
  const double xdo = d->x - o->x, ydo = d->y - o->y;
  const double xao = a->x - o->x, yao = a->y - o->y;
  const double doDist = xdo * xdo + ydo * ydo;
  const double aoDist = xao * xao + yao * yao;
  const double daDist = (d->x - a->x) * (d->x - a->x) + (d->y - a->y) * (d->y - a->y);
  const double denom = 0.5 / OrientationTest(d, a, o);
  --orientCount;
  double dx = (yao * doDist - ydo * aoDist) * denom;
  double dy = (xdo * aoDist - xao * doDist) * denom;
  const double f = offCentreFactor;
  if (offCentre && f > 0.0) {
    if (doDist < aoDist && doDist < daDist) {
      const double dxOff = 0.5 * xdo - f * ydo, dyOff = 0.5 * ydo + f * xdo;
      if (dxOff * dxOff + dyOff * dyOff < dx * dx + dy * dy) {
        dx = dxOff;
        dy = dyOff;
      }
    } else if (aoDist < daDist) {
      const double dxOff = 0.5 * xao + f * yao, dyOff = 0.5 * yao - f * xao;
      if (dxOff * dxOff + dyOff * dyOff < dx * dx + dy * dy) {
        dx = dxOff;
        dy = dyOff;
      }
    } else {
      const double dxOff = 0.5 * (a->x - d->x) - f * (a->y - d->y);
      const double dyOff = 0.5 * (a->y - d->y) + f * (a->x - d->x);
      if (dxOff * dxOff + dyOff * dyOff < (dx - xdo) * (dx - xdo) + (dy - ydo) * (dy - ydo)) {
        dx = xdo + dxOff;
        dy = ydo + dyOff;
      }
    }
  }
  c->x = MH_RoundToQuantum(o->x + dx, quantum);
  c->y = MH_RoundToQuantum(o->y + dy, quantum);
  xi = (yao * dx - xao * dy) * (2.0 * denom);
  eta = (xdo * dy - ydo * dx) * (2.0 * denom);
}

void MH_Mesher::SplitAtCircumcentre(MH_BadTriang* rec) {
  MH_OTri t = rec->Handle();
  if (!t.IsLive()) return;
  MH_Vertex* o = t.Org();
  MH_Vertex* d = t.Dest();
  MH_Vertex* a = t.Apex();
  if (rec->Org() != o || rec->Dest() != d || rec->Apex() != a) return;
  trace.Points("  Splitting this triangle at its circumcenter:\n", o, d, a);
  bool onExisting = false;
  MH_Vertex* c = NewVertex();
  double xi = 0.0, eta = 0.0;
  ComputeCircumcentre(o, d, a, c, xi, eta, 1);
  const double cx = c->x, cy = c->y;
  if (SamePoint(c, o) || SamePoint(c, d) || SamePoint(c, a)) {
    onExisting = true;
    DiscardNewVertex(c);
  } else {
    c->mark = 0;
    c->type = MH_VertexRefinement;
    if (xi > eta) t.ToPrev();
    switch (insertvertex(c, t, nullptr, 1, 1)) {
      case MH_InsertResult::Inserted:
        break;
      case MH_InsertResult::EncroachesSubseg:
        // Withdraw the point; the subsegments it encroached are queued.
        UndoFlips();
        Trace("  Rejecting (%.6g, %.6g).\n", c->x, c->y);
        DiscardNewVertex(c);
        break;
      case MH_InsertResult::OnSubsegment:
        DiscardNewVertex(c);
        break;
      case MH_InsertResult::DuplicateVertex:
        onExisting = true;
        DiscardNewVertex(c);
        break;
    }
  }
  // A circumcentre on an existing vertex is dropped and refinement goes on;
  // the trace records it.
  if (onExisting) {
    Trace("Warning:  New vertex (%.6g, %.6g) falls on existing vertex.\n", cx, cy);
    trace.Points("  The new vertex is at the circumcenter of triangle\n", o, d, a);
  }
}
