// The mesher's trace: the one unit through which its algorithms write
// diagnostics. Nothing the algorithms compute depends on whether the trace
// is open; when it is closed every call returns at once.
//
// The trace file is created by the mesher when the monitor bit 2 is set and a
// monitor directory is configured (MH_Config.h). Coordinates are written with
// "%.6g"; addresses are never written (the "x%lx" fields hold 0, or a
// triangle's serial number with the monitor bit 4).
#pragma once

#include <cstdarg>
#include <cstdio>

#include "mesh/delaunay/MH_Handles.h"

class MH_Abort;

class MH_Trace {
 public:
  MH_Trace() = default;
  // Closes the file.
  ~MH_Trace();
  MH_Trace(const MH_Trace&) = delete;
  MH_Trace& operator=(const MH_Trace&) = delete;

  // Takes an open file (owned from now on, closed by the destructor; null
  // leaves the trace closed). showIds: triangle dumps name the serial number.
  void Open(std::FILE* file, bool showIds);
  bool IsOpen() const { return file_ != nullptr; }

  // A printf-style text.
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same with the arguments of a caller's own printf-style function.
  void LineV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  // "    (x, y) (x, y) (x, y)" of three vertices, after a heading line.
  void Points(const char* heading, const MH_Vertex* o, const MH_Vertex* d, const MH_Vertex* a);
  // Dump of a triangle: its neighbours (dummyTri: outer space), its three
  // corners and the subsegments on its edges.
  void Triangle(const MH_OTri& h, const MH_Triangle* dummyTri);
  // Dump of a subsegment: its neighbours along the segment, ends, triangles
  // on both sides and the ends of its segment.
  void Subsegment(const MH_OSub& s, const MH_Triangle* dummyTri, const MH_SubSeg* dummySub);
  // The abort that ends the attempt.
  void Abort(const MH_Abort& abort);

 private:
  std::FILE* file_ = nullptr;  // owned
  bool showIds_ = false;
};
