/*
 * Writes the mesher's trace to a file it owns, closing it on destruction or when another file is
 * opened. Each writer does nothing while no file is open. Triangles and subsegments are written
 * with their neighbours, vertices and subsegments. Links into the outer-space dummy are marked by
 * name, and addresses are written as 0. Abort writes the abort's message and flushes it.
 */
#include "mesh/delaunay/MH_Diagnostics.h"

#include <cstdarg>

#include "mesh/delaunay/MH_Abort.h"

MH_Trace::~MH_Trace() {
  if (file_) std::fclose(file_);
}

void MH_Trace::Open(std::FILE* file, bool showIds) {
  // Closes any file already open, since the trace owns it.
  if (file_) std::fclose(file_);
  file_ = file;
  showIds_ = showIds;
}

void MH_Trace::Line(const char* format, ...) {
  if (!file_) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
}

void MH_Trace::LineV(const char* format, va_list args) {
  if (file_) std::vfprintf(file_, format, args);
}

void MH_Trace::Points(const char* heading, const MH_Vertex* o, const MH_Vertex* d, const MH_Vertex* a) {
  if (!file_) return;
  std::fprintf(file_, "%s", heading);
  // o, d and a are read without a null check.
  std::fprintf(file_, "    (%.6g, %.6g) (%.6g, %.6g) (%.6g, %.6g)\n", o->x, o->y, d->x, d->y, a->x, a->y);
}

void MH_Trace::Triangle(const MH_OTri& h, const MH_Triangle* dummyTri) {
  if (!file_) return;
  // The serial number shows only when asked for and the triangle is not the dummy; otherwise 0.
  const unsigned long name = showIds_ && h.tri != dummyTri ? h.Id() : 0UL;
  std::fprintf(file_, "triangle x%lx with orientation %hd:\n", name, h.orient);
  for (int i = 0; i < 3; ++i) {
    MH_OTri n;
    h.NeighbourAt(i, n);
    if (n.tri == dummyTri)
      std::fprintf(file_, "    [%d] = Outer space\n", i);
    else
      std::fprintf(file_, "    [%d] = x%lx  %hd\n", i, 0UL, n.orient);
  }
  auto vertexLine = [&](const char* label, int index, const MH_Vertex* v) {
    if (v)
      std::fprintf(file_, "    %s[%hd] = x%lx  (%.6g, %.6g)\n", label, static_cast<short>(index), 0UL, v->x, v->y);
    else
      std::fprintf(file_, "    %s[%hd] = NULL\n", label, static_cast<short>(index));
  };
  // Origin, dest and apex are labelled 3 to 5, turned by the orientation: orientation 0 gives
  // origin 4, dest 5, apex 3.
  vertexLine("Origin", (h.orient + 1) % 3 + 3, h.Org());
  vertexLine("Dest  ", (h.orient + 2) % 3 + 3, h.Dest());
  vertexLine("Apex  ", h.orient % 3 + 3, h.Apex());
  for (int i = 0; i < 3; ++i) {
    MH_OSub s;
    h.SubsegAt(i, s);
    // Only edges that carry a subsegment are written, labelled 6 to 8.
    if (s.sub) std::fprintf(file_, "    [%d] = x%lx  %d\n", 6 + i, 0UL, s.orient);
  }
}

void MH_Trace::Subsegment(const MH_OSub& s, const MH_Triangle* dummyTri, const MH_SubSeg* dummySub) {
  if (!file_) return;
  std::fprintf(file_, "subsegment x%lx with orientation %hd and mark %hd:\n", 0UL, s.orient, s.Mark());
  for (int i = 0; i < 2; ++i) {
    MH_OSub a;
    s.AdjacentAt(i, a);
    if (a.sub == dummySub)
      std::fprintf(file_, "    [%d] = No subsegment\n", i);
    else
      std::fprintf(file_, "    [%d] = x%lx  %hd\n", i, 0UL, a.orient);
  }
  auto vertexLine = [&](const char* label, int index, const MH_Vertex* v) {
    if (v)
      std::fprintf(file_, "    %s[%d] = x%lx  (%.6g, %.6g)\n", label, index, 0UL, v->x, v->y);
    else
      std::fprintf(file_, "    %s[%d] = NULL\n", label, index);
  };
  // The two orientations swap the labels: orientation 0 gives origin 2 and dest 3, orientation 1
  // gives 3 and 2.
  vertexLine("Origin", s.orient + 2, s.Org());
  vertexLine("Dest  ", 3 - s.orient, s.Dest());
  for (int i = 0; i < 2; ++i) {
    MH_OTri t;
    s.TriangleAt(i, t);
    if (t.tri == dummyTri)
      std::fprintf(file_, "    [%d] = Outer space\n", 6 + i);
    else
      std::fprintf(file_, "    [%d] = x%lx  %hd\n", 6 + i, 0UL, t.orient);
  }
  vertexLine("Segment origin", s.orient + 4, s.SegOrg());
  vertexLine("Segment dest  ", 5 - s.orient, s.SegDest());
}

void MH_Trace::Abort(const MH_Abort& abort) {
  if (!file_) return;
  std::fprintf(file_, "Abort: %s.\n", abort.what());
  // Flushes so that the abort line is in the file even if nothing more is written.
  std::fflush(file_);
}
