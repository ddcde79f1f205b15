// Shared helpers of the model tests: model creation, BSTR handling, figure
// building, and a mesh double that counts its refresh calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "model/ZarpModel2D.h"
#include "platform/Bstr.h"

// An owned model released at scope end.
// Seed of a randomised test: VASKERIN_TEST_SEED when set (to replay or explore),
// else the test's fixed seed, so a run in CI repeats exactly.
inline unsigned TestSeed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

struct ModelPtr {
  ZarpModel2D* p;
  ModelPtr() : p(new ZarpModel2D) { p->AddRef(); }
  ~ModelPtr() { p->Release(); }
  ModelPtr(const ModelPtr&) = delete;
  ModelPtr& operator=(const ModelPtr&) = delete;
  ZarpModel2D* operator->() const { return p; }
  ZarpModel2D& operator*() const { return *p; }
};

// A BSTR owned for the duration of a call.
struct Bstr {
  BSTR s;
  explicit Bstr(const char* text) : s(AnsiToBstr(text)) {}
  ~Bstr() { SysFreeString(s); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return s; }
};

// Text of a BSTR handed out by the model; frees it.
inline std::string Take(BSTR s) {
  std::string t = BstrToAnsi(s);
  SysFreeString(s);
  return t;
}

using Pts = std::initializer_list<std::pair<double, double>>;

// Builds and closes a contour; answers its id (-1 on failure).
inline LONG AddContour(ZarpModel2D& m, Pts pts) {
  VARIANT_BOOL ok;
  m.BeginContour(&ok);
  if (!ok) return -1;
  for (auto [x, y] : pts) {
    LONG n;
    m.AddContourPoint(x, y, &n);
  }
  LONG id;
  m.EndContour(&id);
  return id;
}

inline LONG AddHole(ZarpModel2D& m, Pts pts) {
  VARIANT_BOOL ok;
  m.BeginHole(&ok);
  if (!ok) return -1;
  for (auto [x, y] : pts) {
    LONG n;
    m.AddContourPoint(x, y, &n);
  }
  LONG id;
  m.EndHole(&id);
  return id;
}

// The 10 x 10 square as contour 1.
inline void AddSquare(ZarpModel2D& m, double size = 10.0) {
  ASSERT_EQ(AddContour(m, {{0, 0}, {size, 0}, {size, size}, {0, size}}), 1);
}

// A model described at scale 1 about the origin, built scaled by `scale` and
// moved by `offset` in both coordinates: every call goes through the
// interface with the mapped values, and `refused` records whether any of
// them failed.
struct ScaledBuilder {
  ZarpModel2D& m;
  double scale, offset;
  bool refused = false;

  double X(double v) const { return offset + scale * v; }
  LONG Point(double x, double y) {
    LONG n = -1;
    m.AddContourPoint(X(x), X(y), &n);
    refused |= n == -1;
    return n;
  }
  void Figure(bool hole, Pts pts) {
    VARIANT_BOOL ok;
    hole ? m.BeginHole(&ok) : m.BeginContour(&ok);
    refused |= ok == 0;
    for (auto [x, y] : pts) Point(x, y);
    LONG id = -1;
    hole ? m.EndHole(&id) : m.EndContour(&id);
    refused |= id <= 0;
  }
  void Contour(Pts pts) { Figure(false, pts); }
  void Hole(Pts pts) { Figure(true, pts); }
  // A free edge between two new (or reused) nodes, validated.
  void FreeEdge(double x1, double y1, double x2, double y2) {
    const LONG a = Point(x1, y1), b = Point(x2, y2);
    LONG e = -1;
    m.AddEdgeChecked(a, b, &e);
    refused |= e == -1;
  }
  void Arc(LONG edge, double radius, double px, double py) {
    VARIANT_BOOL ok = 0;
    m.SetEdgeArc(edge, scale * radius, X(px), X(py), &ok);
    refused |= ok == 0;
  }
  void Move(LONG node, double x, double y) {
    VARIANT_BOOL ok = 0;
    m.MoveNode(node, X(x), X(y), &ok);
    refused |= ok == 0;
  }
  void Delete(LONG node) {
    VARIANT_BOOL ok = 0;
    m.DeleteNode(node, &ok);
    refused |= ok == 0;
  }
  // Every call so far succeeded and Validate accepts the model.
  bool Accepted() const {
    VARIANT_BOOL ok = 0;
    m.Validate(&ok);
    return !refused && ok == VARIANT_TRUE;
  }
};

// The places a scale test builds its model at: scale 1, 1e-4, 1e4 and 1e6,
// each about the origin and moved by 1e6.
struct Place {
  double scale, offset;
};
inline const Place kPlaces[] = {{1, 0},    {1e-4, 0},   {1e4, 0},   {1e6, 0},
                                {1, 1e6},  {1e-4, 1e6}, {1e4, 1e6}, {1e6, 1e6}};

inline LONG Count(ZarpModel2D& m, HRESULT (ZarpModel2D::*count)(LONG*)) {
  LONG n = -99;
  (m.*count)(&n);
  return n;
}

#define VK_TEST_STUB_METHOD(name, params) \
  HRESULT name params override { return E_NOTIMPL; }

// Mesh double: every method unimplemented except the refresh, which counts.
class CountingMesh : public IZarpMesh2D {
 public:
  int updates = 0;
  ULONG refs = 1;  // the test's own reference

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  VK_IZARPSERIALIZABLE_METHODS(VK_TEST_STUB_METHOD)
  VK_IZARPMESH2D_METHODS(VK_TEST_STUB_METHOD)
};

class RefreshCountingMesh : public CountingMesh {
 public:
  HRESULT UpdateMeshAttributes() override {
    ++updates;
    return S_OK;
  }
};

// A mesh double that reads what a real refresh reads (node supports, edge
// supports, edge loads and the nodes they reach) and counts the references
// that do not resolve at the moment it is called.
class ReadingMesh : public RefreshCountingMesh {
 public:
  const ZarpModel2D* model = nullptr;
  int dangling = 0;

  HRESULT UpdateMeshAttributes() override {
    RefreshCountingMesh::UpdateMeshAttributes();
    auto edgeResolves = [&](int32_t id) {
      auto e = model->m_edges.find(id);
      return e != model->m_edges.end() && model->m_nodes.count(e->second.node1) &&
             model->m_nodes.count(e->second.node2);
    };
    for (const auto& [id, s] : model->m_nodeSupports) dangling += !model->m_nodes.count(s.node);
    for (const auto& [id, s] : model->m_edgeSupports) dangling += !edgeResolves(s.edge);
    for (const auto& [id, l] : model->m_edgeLoads) dangling += !edgeResolves(l.edge);
    return S_OK;
  }
};
