// Segment insertion (walk along existing edges, then recursive splitting or
// flipping), segment crossings, and carving of concavities and holes.
#include <vector>

#include "mesh/delaunay/MH_Mesher.h"
#include "mesh/delaunay/MH_Predicates.h"

namespace {

inline bool SamePoint(const MH_Vertex* a, const MH_Vertex* b) {
  return a && b && MH_NearlyEqual(a->x, b->x) && MH_NearlyEqual(a->y, b->y);
}

}  // namespace

void MH_Mesher::insertsegment(MH_Vertex* e1, MH_Vertex* e2, int16_t mark) {
  // A missing end cannot be located: the attempt ends.
  if (!e1 || !e2) Fail(MH_AbortReason::Inconsistent, "insertsegment");
  Trace("  Connecting (%.6g, %.6g) to (%.6g, %.6g).\n", e1->x, e1->y, e2->x, e2->y);
  // Ends at one place make no segment (the walk would give the edges around
  // that vertex subsegments).
  if (SamePoint(e1, e2)) return;
  // No real triangle (fewer than two distinct or only collinear vertices):
  // nothing to insert into.
  if (MH_OTri(dummyTri, 0).Opposite().tri == dummyTri) return;
  auto locate = [&](MH_Vertex* e) {
    MH_OTri t = e->AdjTri();
    if (!t.tri || t.Org() != e) {
      t = MH_OTri(dummyTri, 0).Opposite();
      if (FindTriangleNear(e, t) != MH_LocateResult::OnVertex) Fail(MH_AbortReason::Inconsistent, "insertsegment", e->x, e->y);
    }
    return t;
  };
  // Forced flips pass through inverted triangles that the fixups repair,
  // and crossing vertices are rounded; with a vertex within rounding distance
  // of the segment a repair can fail. Every triangle changed while the
  // segment goes in is noted, and one left flat or inverted ends the
  // attempt (a precision failure) instead of leaving a broken mesh.
  changedTriangles.clear();
  noteChanges = 1;
  InsertSegmentSteps(e1, e2, mark, locate);
  noteChanges = 0;  // (after an abort the mesher is not used again)
  for (MH_Triangle* t : changedTriangles) {
    const MH_OTri h(t, 0);
    if (h.IsLive() && OrientationTest(h.Org(), h.Dest(), h.Apex()) <= 0.0) {
      Fail(MH_AbortReason::Precision, "insertsegment", h.Org()->x, h.Org()->y);
    }
  }
  changedTriangles.clear();
  CheckStep("insertsegment");
}

template <class Locate>
void MH_Mesher::InsertSegmentSteps(MH_Vertex* e1, MH_Vertex* e2, int16_t mark, Locate locate) {
  MH_OTri t1 = locate(e1);
  recentTri = t1;
  if (WalkSegment(t1, e2, mark)) return;
  e1 = t1.Org();
  MH_OTri t2 = locate(e2);
  recentTri = t2;
  if (WalkSegment(t2, e1, mark)) return;
  e2 = t2.Org();
  if (SplitSeg)
    conformingedge(e1, e2, mark);
  else
    ForceSegmentByFlips(t1, e2, mark);
}

bool MH_Mesher::WalkSegment(MH_OTri& h, MH_Vertex* e2, int16_t mark) {
  MH_WalkDepthGuard guard(this, "WalkSegment");
  // One step per edge along the segment or subsegment it crosses (a loop,
  // so that a segment along or across many others needs no deep stack);
  // each step moves on along the segment, so more steps than triangles and
  // subsegments means the triangulation is inconsistent.
  const uint64_t most = uint64_t(trianglePool->Count()) + subsegPool->Count() + 2;
  for (uint64_t steps = 0;; ++steps) {
    if (steps > most) Fail(MH_AbortReason::Inconsistent, "WalkSegment", e2->x, e2->y);
    const MH_Direction dir = finddirection(h, e2);
    const MH_Vertex* right = h.Dest();
    const MH_Vertex* left = h.Apex();
    if (SamePoint(left, e2) || SamePoint(right, e2)) {
      if (SamePoint(left, e2)) h.ToPrev();
      AddSubsegment(h, mark);
      return true;
    }
    if (dir == MH_Direction::CollinearLeft) {
      h.ToPrev();
      AddSubsegment(h, mark);
      continue;
    }
    if (dir == MH_Direction::CollinearRight) {
      AddSubsegment(h, mark);
      h.ToNext();
      continue;
    }
    MH_OTri cross = h.Next();
    const MH_OSub crossSub = cross.Subseg();
    if (!crossSub.sub) return false;
    const bool through = segmentintersection(cross, crossSub, e2, mark);
    h = cross;
    if (!through) AddSubsegment(h, mark);
  }
}

void MH_Mesher::conformingedge(MH_Vertex* e1, MH_Vertex* e2, int16_t mark) {
  MH_ConformDepthGuard guard(this, "conformingedge");
  Trace("Forcing segment into triangulation by recursive splitting:\n");
  Trace("  (%.6g, %.6g) (%.6g, %.6g)\n", e1->x, e1->y, e2->x, e2->y);
  MH_Vertex* m = NewVertex();
  m->x = MH_RoundToQuantum(0.5 * (e1->x + e2->x), quantum);
  m->y = MH_RoundToQuantum(0.5 * (e1->y + e2->y), quantum);
  m->mark = mark;
  m->type = MH_VertexSegmentSplit;
  MH_OTri search(dummyTri, 0);
  MH_InsertResult r = insertvertex(m, search, nullptr, 0, 0);
  if (r == MH_InsertResult::DuplicateVertex) {
    Trace("  Segment intersects existing vertex (%.6g, %.6g).\n", m->x, m->y);
    DiscardNewVertex(m);
    m = search.Org();
  } else {
    if (r == MH_InsertResult::OnSubsegment) {
      Trace("  Two segments intersect at (%.6g, %.6g).\n", m->x, m->y);
      const MH_OSub s = search.Subseg();
      r = insertvertex(m, search, &s, 0, 0);
      if (r != MH_InsertResult::Inserted) Fail(MH_AbortReason::Inconsistent, "conformingedge", m->x, m->y);
    }
  }
  MH_OTri search2 = search;
  finddirection(search2, e2);
  if (!WalkSegment(search, e1, mark)) conformingedge(search.Org(), e1, mark);
  if (!WalkSegment(search2, e2, mark)) conformingedge(search2.Org(), e2, mark);
}

bool MH_Mesher::segmentintersection(MH_OTri& splitTri, const MH_OSub& splitSub, MH_Vertex* e2,
                                        int16_t mark) {
  MH_Vertex* e1 = splitTri.Apex();
  const MH_Vertex* o = splitTri.Org();
  const MH_Vertex* d = splitTri.Dest();
  const double tx = d->x - o->x, ty = d->y - o->y;
  const double ex = e2->x - e1->x, ey = e2->y - e1->y;
  const double etx = o->x - e2->x, ety = o->y - e2->y;
  const double denom = ty * ex - tx * ey;
  if (denom == 0.0) Fail(MH_AbortReason::Inconsistent, "segmentintersection", e1->x, e1->y);
  const double split = (ey * etx - ex * ety) / denom;
  MH_Vertex crossing(MH_RoundToQuantum(o->x + split * (d->x - o->x), quantum),
                     MH_RoundToQuantum(o->y + split * (d->y - o->y), quantum));
  // Where segments meet at a common point, the crossing falls on the
  // crossed subsegment's end (a vertex made at an earlier crossing, within
  // rounding): the segment passes through that vertex, along the edge that
  // joins it to e1.
  if (SamePoint(&crossing, o) || SamePoint(&crossing, d)) {
    Trace("  Segment passes through (%.6g, %.6g).\n", crossing.x, crossing.y);
    // The triangle's third edge was made by flips (when the segment is
    // forced by flipping) and is restored to Delaunay, as the insertion of a
    // crossing vertex would have done.
    const bool atOrg = SamePoint(&crossing, o);
    const MH_Vertex* through = atOrg ? o : d;
    const MH_OTri piece = atOrg ? splitTri.Prev() : splitTri.Next();
    AddSubsegment(piece, mark);
    const MH_OSub pieceSub = piece.Subseg();
    LegalizeEdge(atOrg ? splitTri.Next() : splitTri.Prev());
    // The flips may have reshaped splitTri's triangle; the new subsegment
    // keeps its links, so an edge leaving the through vertex is found there.
    for (const MH_OSub side : {pieceSub, pieceSub.Reverse()}) {
      MH_OTri t = side.Triangle();
      if (!t.tri || t.tri == dummyTri || !t.IsLive()) continue;
      if (t.Org() != through) t.ToNext();
      if (t.Org() == through) {
        splitTri = t;
        return true;
      }
    }
    Fail(MH_AbortReason::Inconsistent, "segmentintersection", through->x, through->y);
  }
  MH_Vertex* n = NewVertex();
  n->x = crossing.x;
  n->y = crossing.y;
  n->mark = splitSub.Mark();
  n->type = MH_VertexCrossing;
  Trace("  Splitting subsegment (%.6g, %.6g) (%.6g, %.6g) at (%.6g, %.6g).\n", o->x, o->y, d->x,
        d->y, n->x, n->y);
  // A crossing that rounds onto the segment's near end cannot be inserted
  // without a degenerate triangle: the arithmetic cannot place it.
  if (SamePoint(n, e1)) Fail(MH_AbortReason::Precision, "segmentintersection", n->x, n->y);
  if (insertvertex(n, splitTri, &splitSub, 0, 0) != MH_InsertResult::Inserted)
    Fail(MH_AbortReason::Inconsistent, "segmentintersection", n->x, n->y);
  n->SetAdjTri(splitTri);
  // The crossed segment becomes two segments meeting at n.
  MH_OSub s = splitSub.Reverse();
  MH_OSub opposite = s.Adjacent();
  s.Dissolve(dummySub);
  opposite.Dissolve(dummySub);
  do {
    s.SetSegOrg(n);
    s.ToNext();
  } while (s.sub != dummySub);
  do {
    opposite.SetSegOrg(n);
    opposite.ToNext();
  } while (opposite.sub != dummySub);
  finddirection(splitTri, e1);
  if (SamePoint(splitTri.Apex(), e1)) {
    splitTri.ToOrgNext();
  } else if (!SamePoint(splitTri.Dest(), e1)) {
    Fail(MH_AbortReason::Inconsistent, "segmentintersection", n->x, n->y);
  }
  return false;
}

void MH_Mesher::LegalizeEdge(const MH_OTri& first) {
  // Lawson's flips from the apex of first outwards: a flipped edge hands its
  // two outer edges (seen from the same apex) on.
  std::vector<MH_OTri> pending{first};
  const uint64_t maxFlips = uint64_t{trianglePool->Count()} * 3 + 16;
  uint64_t flips = 0;
  while (!pending.empty()) {
    MH_OTri e = pending.back();
    pending.pop_back();
    if (!e.IsLive() || e.HasSubseg()) continue;
    const MH_OTri across = e.Opposite();
    if (across.tri == dummyTri || !across.IsLive()) continue;
    if (InCircleTest(e.Org(), e.Dest(), e.Apex(), across.Apex()) <= 0.0) continue;
    if (++flips > maxFlips) Fail(MH_AbortReason::Inconsistent, "LegalizeEdge", e.Org()->x, e.Org()->y);
    flip(e);  // e: (far, apex, right); its opposite: (apex, far, left)
    const MH_OTri top = e.Opposite();
    pending.push_back(e.Prev());
    pending.push_back(top.Next());
  }
}

void MH_Mesher::ForceSegmentByFlips(const MH_OTri& start, MH_Vertex* e2, int16_t mark) {
  MH_FlipDepthGuard guard(this, "ForceSegmentByFlips");
  const MH_Vertex* e1 = start.Org();
  MH_OTri fixup = start.Next();
  flip(fixup);
  bool collision = false;
  bool done = false;
  bool through = false;
  do {
    const MH_Vertex* far = fixup.Org();
    if (SamePoint(far, e2)) {
      MH_OTri fixup2 = fixup.OrgPrev();
      RestoreDelaunayFlips(fixup, 0);
      RestoreDelaunayFlips(fixup2, 1);
      done = true;
    } else {
      const double area = OrientationTest(e1, e2, far);
      // A vertex within rounding distance of the segment (a crossing vertex
      // of segments through a common point) is on it.
      if (area == 0.0 || NearlyOnSegment(e1, e2, far)) {
        collision = true;
        MH_OTri fixup2 = fixup.OrgPrev();
        RestoreDelaunayFlips(fixup, 0);
        RestoreDelaunayFlips(fixup2, 1);
        done = true;
      } else {
        if (area > 0.0) {
          MH_OTri fixup2 = fixup.OrgPrev();
          RestoreDelaunayFlips(fixup2, 1);
          fixup.ToPrev();
        } else {
          RestoreDelaunayFlips(fixup, 0);
          fixup.ToOrgPrev();
        }
        const MH_OSub s = fixup.Subseg();
        if (!s.sub) {
          flip(fixup);
        } else {
          collision = true;
          through = segmentintersection(fixup, s, e2, mark);
          done = true;
        }
      }
    }
  } while (!done);
  if (!through) AddSubsegment(fixup, mark);
  if (collision && !WalkSegment(fixup, e2, mark)) ForceSegmentByFlips(fixup, e2, mark);
}

void MH_Mesher::RestoreDelaunayFlips(MH_OTri& h, int16_t leftSide) {
  MH_FixupDepthGuard guard(this, "RestoreDelaunayFlips");
  MH_OTri nearT = h.Next();
  MH_OTri farT = nearT.Opposite();
  if (farT.tri == dummyTri) return;
  if (nearT.HasSubseg()) return;
  const MH_Vertex* nearV = nearT.Apex();
  const MH_Vertex* leftV = nearT.Org();
  const MH_Vertex* rightV = nearT.Dest();
  const MH_Vertex* farV = farT.Apex();
  if (leftSide) {
    if (OrientationTest(nearV, leftV, farV) <= 0.0) return;
  } else {
    if (OrientationTest(farV, rightV, nearV) <= 0.0) return;
  }
  if (OrientationTest(rightV, leftV, farV) > 0.0) {
    if (InCircleTest(leftV, farV, rightV, nearV) <= 0.0) return;
  }
  flip(nearT);
  h.ToPrev();
  RestoreDelaunayFlips(h, leftSide);
  RestoreDelaunayFlips(farT, leftSide);
}

void MH_Mesher::AddSubsegment(const MH_OTri& h, int16_t mark) {
  MH_Vertex* o = h.Org();
  MH_Vertex* d = h.Dest();
  if (o->mark == 0) o->mark = mark;
  if (d->mark == 0) d->mark = mark;
  const MH_OSub existing = h.Subseg();
  if (!existing.sub) {
    // Triangles keep their subsegments in arrays of their blocks, made when
    // the first segment goes in.
    if (!trianglePool->SubsegsEnabled() && !trianglePool->EnableSubsegs())
      Fail(MH_AbortReason::StorageExhausted, "AddSubsegment");
    MH_SubSeg* ns = subsegPool->NewSubSeg();
    if (!ns) Fail(MH_AbortReason::StorageExhausted, "AddSubsegment");
    MH_OSub s(ns, 0);
    s.SetOrg(d);
    s.SetDest(o);
    s.SetSegOrg(d);
    s.SetSegDest(o);
    h.BondSubseg(s);
    s.ToReverse();
    const MH_OTri opposite = h.Opposite();
    // Outer space keeps no subsegment links; the subsegment's outer side
    // stays linked to the dummy triangle.
    if (opposite.tri != dummyTri) opposite.BondSubseg(s);
    s.SetMark(mark);
    Trace("  Inserting new ");
    TraceSubsegment(s);
  } else if (existing.Mark() == 0) {
    existing.SetMark(mark);
  }
}

void MH_Mesher::MarkConcavities() {
  Trace("  Marking concavities (external triangles) for elimination.\n");
  MH_OTri h = MH_OTri(dummyTri, 0).Opposite();
  if (h.tri == dummyTri || !h.IsLive()) return;
  const MH_OTri start = h;
  do {
    if (!h.IsMarkedForRemoval()) {
      const MH_OSub s = h.Subseg();
      if (!s.sub) {
        h.MarkForRemoval();
        MH_VirTriang* rec = carvePool->Alloc();
        if (!rec) Fail(MH_AbortReason::StorageExhausted, "RemoveUnwantedTriangles");
        rec->SetTri(h.tri);
      } else if (s.Mark() == 0) {
        s.SetMark(1);
        if (h.Org()->mark == 0) h.Org()->mark = 1;
        if (h.Dest()->mark == 0) h.Dest()->mark = 1;
      }
    }
    h.ToNext();
    MH_OTri next = h.OrgPrev();
    while (next.tri != dummyTri) {
      h = next;
      next = h.OrgPrev();
    }
  } while (!h.Equals(start));
}

bool MH_Mesher::HoleTriangle(const MH_Vertex* p, MH_OTri& h) {
  const MH_LocateResult where = FindTriangleNear(p, h);
  return (where == MH_LocateResult::InsideTriangle || where == MH_LocateResult::OnEdge ||
          where == MH_LocateResult::OnVertex) &&
         h.tri != dummyTri && h.IsLive();
}

void MH_Mesher::RemoveUnwantedTriangles(const MH_HolePoint* holes, uint32_t count) {
  Trace("Removing unwanted triangles.\n");
  if (count > 0) Trace("  Marking holes for elimination.\n");
  MarkConcavities();
  for (uint32_t i = 0; holes && i < count; ++i) {
    const MH_HolePoint& hp = holes[i];
    if (hp.kind != 4) continue;
    if (!(hp.x >= xMin && hp.x <= xMax && hp.y >= yMin && hp.y <= yMax)) continue;
    MH_Vertex scratch(hp.x, hp.y);
    MH_OTri search = MH_OTri(dummyTri, 0).Opposite();
    if (search.tri == dummyTri) continue;
    if (OrientationTest(search.Org(), search.Dest(), &scratch) > 0.0 && HoleTriangle(&scratch, search) &&
        !search.IsMarkedForRemoval()) {
      search.MarkForRemoval();
      MH_VirTriang* rec = carvePool->Alloc();
      if (!rec) Fail(MH_AbortReason::StorageExhausted, "RemoveUnwantedTriangles");
      rec->SetTri(search.tri);
    }
  }
  if (carvePool->Count() > 0) DeleteMarkedTriangles();
  CheckStep("RemoveUnwantedTriangles");
}

void MH_Mesher::DeleteMarkedTriangles() {
  Trace("  Marking neighbors of marked triangles.\n");
  for (uint32_t k = 0;; ++k) {
    MH_VirTriang* rec = carvePool->ItemAt(k);
    if (!rec) break;
    if (!rec->Tri()) continue;
    MH_OTri t(rec->Tri(), 0);
    t.UnmarkForRemoval();
    Trace("    Checking (%.6g, %.6g) (%.6g, %.6g) (%.6g, %.6g)\n", t.Org()->x, t.Org()->y,
            t.Dest()->x, t.Dest()->y, t.Apex()->x, t.Apex()->y);
    for (int16_t j = 0; j < 3; ++j) {
      t.orient = j;
      MH_OTri nb = t.Opposite();
      const MH_OSub s = t.Subseg();
      if (nb.tri == dummyTri || nb.IsMarkedForRemoval()) {
        if (s.sub) {
          // Neighbours along the segment must not keep a link to it.
          for (const MH_OSub side : {s, s.Reverse()}) {
            const MH_OSub adj = side.Adjacent();
            if (adj.sub && adj.sub != dummySub && adj.sub != s.sub && adj.Adjacent().sub == s.sub)
              adj.Dissolve(dummySub);
          }
          subsegPool->KillSubSeg(s);
          if (nb.tri != dummyTri) nb.DissolveSubseg();
        }
      } else if (!s.sub) {
        Trace("    Marking (%.6g, %.6g) (%.6g, %.6g) (%.6g, %.6g)\n", nb.Org()->x, nb.Org()->y,
                nb.Dest()->x, nb.Dest()->y, nb.Apex()->x, nb.Apex()->y);
        nb.MarkForRemoval();
        MH_VirTriang* added = carvePool->Alloc();
        if (!added) Fail(MH_AbortReason::StorageExhausted, "DeleteMarkedTriangles");
        added->SetTri(nb.tri);
      } else {
        // The subsegment stays, as boundary of the remaining region.
        s.DissolveTriangle(dummyTri);
        if (s.Mark() == 0) s.SetMark(1);
        if (nb.Org()->mark == 0) nb.Org()->mark = 1;
        if (nb.Dest()->mark == 0) nb.Dest()->mark = 1;
      }
    }
    t.orient = 0;
    t.MarkForRemoval();
  }

  Trace("  Deleting marked triangles.\n");
  for (uint32_t k = 0;; ++k) {
    MH_VirTriang* rec = carvePool->ItemAt(k);
    if (!rec) break;
    if (!rec->Tri()) continue;
    MH_OTri t(rec->Tri(), 0);
    for (int16_t j = 0; j < 3; ++j) {
      t.orient = j;
      MH_Vertex* v = t.Org();
      if (!v) continue;
      t.SetOrg(nullptr);
      bool kill = true;
      MH_OTri n = t.OrgNext();
      while (n.tri != dummyTri && !n.Equals(t)) {
        if (n.IsMarkedForRemoval())
          n.SetOrg(nullptr);
        else
          kill = false;
        n.ToOrgNext();
      }
      if (n.tri == dummyTri) {
        n = t.OrgPrev();
        while (n.tri != dummyTri) {
          if (n.IsMarkedForRemoval())
            n.SetOrg(nullptr);
          else
            kill = false;
          n.ToOrgPrev();
        }
      }
      if (kill) {
        Trace("    Deleting vertex (%.6g, %.6g)\n", v->x, v->y);
        v->type = MH_VertexDropped;
        ++droppedCount;
      }
    }
    for (int16_t j = 0; j < 3; ++j) {
      t.orient = j;
      MH_OTri nb = t.Opposite();
      if (!nb.tri) continue;
      if (nb.tri == dummyTri) {
        --hullEdgeCount;
      } else {
        nb.Dissolve(dummyTri);
        ++hullEdgeCount;
      }
    }
    trianglePool->KillTriangle(t.tri);
  }
  carvePool->Clear();

  // The entry from outer space must name a remaining hull edge.
  if (!MH_OTri(dummyTri, 0).Opposite().IsLive()) {
    dummyTri->SetNeighbour(0, MH_OTri(dummyTri, 0));
    const uint32_t n = trianglePool->Count();
    for (uint32_t i = 0; i < n; ++i) {
      MH_OTri t(trianglePool->ItemAt(i), 0);
      if (!t.IsLive()) continue;
      for (int16_t j = 0; j < 3; ++j) {
        t.orient = j;
        if (t.Opposite().tri == dummyTri) {
          dummyTri->SetNeighbour(0, t);
          return;
        }
      }
    }
  }
}

void MH_Mesher::SpreadAndClearMarks(double, double) {
  Trace("  Marking neighbors of marked triangles.\n");
  for (uint32_t k = 0;; ++k) {
    MH_VirTriang* rec = carvePool->ItemAt(k);
    if (!rec) break;
    if (!rec->Tri()) continue;
    MH_OTri t(rec->Tri(), 0);
    t.UnmarkForRemoval();
    Trace("    Checking (%.6g, %.6g) (%.6g, %.6g) (%.6g, %.6g)\n", t.Org()->x, t.Org()->y,
            t.Dest()->x, t.Dest()->y, t.Apex()->x, t.Apex()->y);
    for (int16_t j = 0; j < 3; ++j) {
      t.orient = j;
      MH_OTri nb = t.Opposite();
      if (nb.IsLive() && !nb.IsMarkedForRemoval() && !t.HasSubseg()) {
        Trace("    Marking (%.6g, %.6g) (%.6g, %.6g) (%.6g, %.6g)\n", nb.Org()->x,
                nb.Org()->y, nb.Dest()->x, nb.Dest()->y, nb.Apex()->x, nb.Apex()->y);
        nb.MarkForRemoval();
        MH_VirTriang* added = carvePool->Alloc();
        if (!added) Fail(MH_AbortReason::StorageExhausted, "DeleteMarkedTriangles");
        added->SetTri(nb.tri);
      }
    }
    t.orient = 0;
    t.MarkForRemoval();
  }
  Trace("  Unmarking marked triangles.\n");
  for (uint32_t k = 0;; ++k) {
    MH_VirTriang* rec = carvePool->ItemAt(k);
    if (!rec) break;
    if (rec->Tri()) MH_OTri(rec->Tri(), 0).UnmarkForRemoval();
  }
  carvePool->Clear();
}
