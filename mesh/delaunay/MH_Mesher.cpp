#include "mesh/delaunay/MH_Mesher.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "mesh/delaunay/MH_Config.h"
#include "mesh/delaunay/MH_Predicates.h"

int16_t MH_OrientationSelfCheck = 0;

void MH_ThrowDepthExceeded() { throw 1; }

MH_Mesher::MH_Mesher() {
  vertexPool = new MH_VertexPool;
  trianglePool = new MH_TrianglePool;
  subsegPool = new MH_SubSegPool;
  flipPool = new MH_FlipStackPool;
  encroachedPool = new MH_BadSubSegPool;
  recentTri.Clear();
  badTrianglePool = new MH_BadTriangPool;
  carvePool = new MH_VirTriangPool;
  for (int i = 0; i < MH_QueueCount; ++i) {
    queueHead[i] = nullptr;
    queueTail[i] = nullptr;
    nextQueue[i] = -1;
  }
  topQueue = -1;
  dummyTri = &dummyTriangle;
  dummySub = &dummySubsegment;
  dummyTriangle.Init(dummyTri, dummySub);
  dummySubsegment.Init(dummyTri, dummySub);
  trianglePool->SetDummies(dummyTri, dummySub);
  subsegPool->SetDummies(dummyTri, dummySub);
  for (int i = 0; i < 3; ++i) boundVertices[i] = &placeholders[i];
  if (!MH_ExactInitialised) MH_InitExactArithmetic();
  if (MH_MonitorFlags() & MH_MonitorTrace) trace = MH_OpenMonitorFile("MH_MON_", ".OUT");
}

MH_Mesher::~MH_Mesher() {
  if (trace) std::fclose(trace);
  delete[] sortedVertices;
  delete carvePool;
  delete badTrianglePool;
  delete encroachedPool;
  delete flipPool;
  delete subsegPool;
  delete trianglePool;
  delete vertexPool;
}

int16_t MH_Mesher::ApplyConfig() {
  const MH_Config& c = MH_GlobalConfig;
  if (!c.IsEnabled()) return 1;
  MinAngle = c.MinAngle;
  ErrAngle = c.ErrAngle;
  MinAreaCoef = c.MinAreaCoef;
  Dwyer = c.Dwyer;
  NoBisect = c.NoBisect;
  SplitSeg = c.SplitSeg;
  SteinerLeft = c.SteinerLeft;
  ConformDel = c.ConformDel;
  FixedArea = c.FixedArea;
  return 0;
}

void MH_Mesher::SetBoundingBox(double x0, double x1, double y0, double y1) {
  xMin = x0;
  xMax = x1;
  yMin = y0;
  yMax = y1;
}

MH_Vertex* MH_Mesher::NewVertex() {
  if (SteinerLeft <= 0) MH_ThrowDepthExceeded();
  MH_Vertex* v = vertexPool->Alloc();
  if (!v) MH_ThrowDepthExceeded();
  --SteinerLeft;
  return v;
}

void MH_Mesher::DiscardNewVertex(MH_Vertex* v) {
  vertexPool->Release(v);
  ++SteinerLeft;
}

MH_OTri MH_Mesher::NewTri() {
  MH_Triangle* t = trianglePool->NewTriangle();
  if (!t) MH_ThrowDepthExceeded();
  return {t, 0};
}

void MH_Mesher::Trace(const char* format, ...) {
  if (!trace) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(trace, format, args);
  va_end(args);
}

void MH_Mesher::TraceTriangle(const MH_OTri& h) {
  if (!trace) return;
  const unsigned long name = (MH_MonitorFlags() & MH_MonitorTriangleIds) ? h.Id() : 0UL;
  std::fprintf(trace, "triangle x%lx with orientation %hd:\n", name, h.orient);
  for (int i = 0; i < 3; ++i) {
    MH_OTri n;
    h.NeighbourAt(i, n);
    if (n.tri == dummyTri)
      std::fprintf(trace, "    [%d] = Outer space\n", i);
    else
      std::fprintf(trace, "    [%d] = x%lx  %hd\n", i, 0UL, n.orient);
  }
  auto vertexLine = [&](const char* label, int index, const MH_Vertex* v) {
    if (v)
      std::fprintf(trace, "    %s[%hd] = x%lx  (%.6g, %.6g)\n", label, static_cast<short>(index), 0UL,
                   v->x, v->y);
    else
      std::fprintf(trace, "    %s[%hd] = NULL\n", label, static_cast<short>(index));
  };
  vertexLine("Origin", (h.orient + 1) % 3 + 3, h.Org());
  vertexLine("Dest  ", (h.orient + 2) % 3 + 3, h.Dest());
  vertexLine("Apex  ", h.orient % 3 + 3, h.Apex());
  for (int i = 0; i < 3; ++i) {
    MH_OSub s;
    h.SubsegAt(i, s);
    if (s.sub != dummySub) std::fprintf(trace, "    [%d] = x%lx  %d\n", 6 + i, 0UL, s.orient);
  }
}

void MH_Mesher::TraceSubsegment(const MH_OSub& s) {
  if (!trace) return;
  std::fprintf(trace, "subsegment x%lx with orientation %hd and mark %hd:\n", 0UL, s.orient,
               s.Mark());
  for (int i = 0; i < 2; ++i) {
    MH_OSub a;
    s.AdjacentAt(i, a);
    if (a.sub == dummySub)
      std::fprintf(trace, "    [%d] = No subsegment\n", i);
    else
      std::fprintf(trace, "    [%d] = x%lx  %hd\n", i, 0UL, a.orient);
  }
  auto vertexLine = [&](const char* label, int index, const MH_Vertex* v) {
    if (v)
      std::fprintf(trace, "    %s[%d] = x%lx  (%.6g, %.6g)\n", label, index, 0UL, v->x, v->y);
    else
      std::fprintf(trace, "    %s[%d] = NULL\n", label, index);
  };
  vertexLine("Origin", s.orient + 2, s.Org());
  vertexLine("Dest  ", 3 - s.orient, s.Dest());
  for (int i = 0; i < 2; ++i) {
    MH_OTri t;
    s.TriangleAt(i, t);
    if (t.tri == dummyTri)
      std::fprintf(trace, "    [%d] = Outer space\n", 6 + i);
    else
      std::fprintf(trace, "    [%d] = x%lx  %hd\n", 6 + i, 0UL, t.orient);
  }
  vertexLine("Segment origin", s.orient + 4, s.SegOrg());
  vertexLine("Segment dest  ", 5 - s.orient, s.SegDest());
}
