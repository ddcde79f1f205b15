// Fuzz target over the model's archive record: any bytes either load into a
// consistent model that stores back to the same bytes' meaning, or fail
// without changing the model.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "model/ZarpModel2D.h"
#include "platform/Archive.h"
#include "platform/Bstr.h"
#include "platform/Variant.h"

namespace {

std::vector<uint8_t> Store(ZarpModel2D& m) {
  auto ar = CArchive::ForStoring();
  m.Serialize(ar.get());
  return ar->Buffer();
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// A small model the input is loaded over: a failed load must leave it as is.
void BuildBase(ZarpModel2D& m) {
  VARIANT_BOOL ok;
  LONG n, id;
  m.BeginContour(&ok);
  const double pts[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  for (const auto& p : pts) m.AddContourPoint(p[0], p[1], &n);
  m.EndContour(&id);
  m.SetNodeSupport(1, 1, 1, 0, 0, 0, 0, &ok);
}

// Walks what a host would read after a load; none of it may crash.
void Exercise(ZarpModel2D& m) {
  VARIANT_BOOL ok;
  m.Validate(&ok);
  std::vector<double> xs, ys;
  for (const auto& [id, c] : m.m_contours) {
    m.PolygoniseBoundary(ZarpModel2D::kContour, id, xs, ys);
    VARIANT outline;
    VariantInit(&outline);
    m.GetContourOutline(id, &outline, &ok);
    VariantClear(&outline);
  }
  for (const auto& [id, h] : m.m_holes) m.PolygoniseBoundary(ZarpModel2D::kHole, id, xs, ys);
  for (const auto& [id, e] : m.m_edges) {
    double tx, ty, nx, ny;
    m.GetEdgeDirectionAt(id, 0.5, &tx, &ty, &nx, &ny, &ok);
  }
  LONG found;
  m.FindNearestEdge(1, 1, &found, &ok);
  m.FindContourAt(1, 1, &found, &ok);
  m.IsPointInModel(1, 1, &ok);
  // Additions over loaded records and counters: new ids, arcs and moves.
  LONG id;
  BSTR lc = AnsiToBstr("fuzz");
  m.AddContourPoint(1, 1, &id);
  if (m.m_nodes.size() >= 2) {
    const LONG a = m.m_nodes.begin()->first, b = m.m_nodes.rbegin()->first;
    m.AddEdge(a, b, &ok);
    m.AddEdgeChecked(a, b, &id);
    m.AddNodeLoad(a, lc, 1, 0, 0, 0, 0, 0, &id, &ok);
    m.MoveNode(a, 0.5, 0.5, &ok);
  }
  if (!m.m_edges.empty()) {
    const LONG e = m.m_edges.begin()->first;
    m.AddEdgeLoad(e, lc, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, &id, &ok);
    m.SetEdgeArc(e, 3, 2, 2, &ok);
  }
  if (!m.m_contours.empty())
    m.AddContourLoad(m.m_contours.begin()->first, 0, lc, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1,
                     0, 0, 0, 0, 0, &id, &ok);
  SysFreeString(lc);
  if (m.m_buildState == 0 && m.BeginHole(&ok) == S_OK) {
    m.AddContourPoint(0.25, 0.25, &id);
    m.AddContourPoint(0.75, 0.25, &id);
    m.AddContourPoint(0.5, 0.75, &id);
    m.EndHole(&id);
  }
  // New figures over loaded counters: the first contour must come out as
  // contour 1 whatever the archive held.
  if (m.m_buildState == 0 && m.BeginContour(&ok) == S_OK) {
    m.AddContourPoint(-3, -3, &id);
    m.AddContourPoint(9, -3, &id);
    m.AddContourPoint(9, 9, &id);
    m.AddContourPoint(-3, -3, &id);  // closed by repeating the first point
    m.EndContour(&id);
  }
  // Refused calls change nothing; accepted ones store values that load.
  if (!m.m_edges.empty()) {
    const LONG e = m.m_edges.rbegin()->first;
    m.SetEdgeArc(e, std::nan(""), 0, 0, &ok);
    m.SetEdgeArc(e, 1e-9, 0, 0, &ok);
    m.SetEdgeStraight(e, &ok);
  }
  if (!m.m_nodes.empty()) m.SetNodeMeshSize(m.m_nodes.begin()->first, 0.5, &ok);
  BSTR name = AnsiToBstr("fuzz");
  m.SetDefaultMaterial(name, 2, 0.25, 1, &ok);
  m.DefineMaterialNu(name, 2, -1, 1, &ok);
  m.DefineSection(name, 1, 2, &ok);
  if (!m.m_contours.empty()) m.SetContourThickness(m.m_contours.begin()->first, 0.2, &ok);
  SysFreeString(name);
  m.put_DefaultThickness(0.3);
  // Edits over loaded records: removals must keep every reference intact.
  if (!m.m_nodes.empty()) m.DeleteNode(m.m_nodes.begin()->first, &ok);
  if (!m.m_holes.empty()) m.DeleteHole(m.m_holes.begin()->first, &ok);
  if (m.m_contours.size() > 1) m.DeleteContour(m.m_contours.rbegin()->first, &ok);
  m.Validate(&ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarpModel2D* m = new ZarpModel2D;
  m->AddRef();
  BuildBase(*m);
  const std::vector<uint8_t> before = Store(*m);

  HRESULT hr = S_FALSE;
  auto ar = CArchive::ForLoading(std::vector<uint8_t>(data, data + size));
  try {
    hr = m->Serialize(ar.get());
  } catch (const CArchiveException&) {
    hr = E_FAIL;
  }
  if (hr != S_OK) {
    Check(Store(*m) == before);
  } else {
    // A loaded model stores and reloads to the same bytes.
    const std::vector<uint8_t> once = Store(*m);
    ZarpModel2D* again = new ZarpModel2D;
    again->AddRef();
    auto in = CArchive::ForLoading(once);
    Check(again->Serialize(in.get()) == S_OK);
    Check(Store(*again) == once);
    Check(m->CheckRecords());
    Exercise(*m);
    Check(m->CheckRecords());
    // Edits keep the records consistent: the edited model reloads.
    const std::vector<uint8_t> edited = Store(*m);
    auto back = CArchive::ForLoading(edited);
    Check(again->Serialize(back.get()) == S_OK);
    again->Release();
  }
  m->Release();
  return 0;
}
