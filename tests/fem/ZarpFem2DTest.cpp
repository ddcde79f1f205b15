#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "fem/ZarpFem2D.h"
#include "fem/coreFemFactory.h"
#include "platform/Archive.h"
#include "platform/Variant.h"
#include "tests/fem/AnalysisTestSupport.h"

using namespace femtest;

namespace {

ULONG RefCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

// The analysis object with one reference, released at scope end.
struct Fem {
  CComObject<ZarpFem2D>* p = nullptr;
  Fem() {
    EXPECT_EQ(CComObject<ZarpFem2D>::CreateInstance(&p), S_OK);
    Face()->AddRef();
  }
  ~Fem() { EXPECT_EQ(Face()->Release(), 0u); }
  IZarpFem2D* Face() const { return p; }
  IZarpFem2D* operator->() const { return p; }
};

// A plate 3 x 2 with an edge beam along y = 0, clamped at x = 0, case "A":
// a transverse load at (3, 2); meshed 3 x 2.
struct PlateModel {
  Model model;
  std::unique_ptr<Mesh> mesh;
  int32_t beamEdge = 0;
  MeshData d;
  explicit PlateModel(bool withCase = true) {
    const auto ids = AddContour(*model, {{0, 0}, {3, 0}, {3, 2}, {0, 2}});
    SupportEdge(*model, EdgeOf(*model, ids[3], ids[0]), {true, true, true, true, true});
    beamEdge = EdgeOf(*model, ids[0], ids[1]);
    VARIANT_BOOL ok = 0;
    model->DefineMaterial(Bstr("m"), 100.0, 40.0, 0.0, &ok);
    model->DefineSection(Bstr("s"), 1.0, 1.0, &ok);
    model->AssignEdgeMaterialSection(beamEdge, Bstr("m"), Bstr("s"), &ok);
    if (withCase) {
      AddLoadCase(*model, "A");
      AddNodeLoad(*model, ids[2], "A", {0, 0, -1});
    }
    d = RectangleGrid(0, 0, 3, 2, 3, 2);
    LinkMesh(*model, d);
    mesh = std::make_unique<Mesh>(d);
  }
  void Link(Fem& f) {
    ASSERT_EQ(f->SetModel(model.p), S_OK);
    ASSERT_EQ(f->SetMesh(mesh->Face()), S_OK);
    ASSERT_EQ(f->put_AnalysisType(2), S_OK);
  }
};

// A model object of another module: it does not know the private identifier.
class ForeignModel : public IZarpModel2D {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
#define VK_STUB(name, params) \
  HRESULT name params override { return E_NOTIMPL; }
  VK_IZARPSERIALIZABLE_METHODS(VK_STUB)
  VK_IZARPMODEL2D_METHODS(VK_STUB)
#undef VK_STUB
};

std::vector<uint8_t> StoreObject(IZarpFem2D* f) {
  auto ar = CArchive::ForStoring();
  EXPECT_EQ(f->Serialize(ar.get()), S_OK);
  return ar->Buffer();
}

HRESULT LoadObject(IZarpFem2D* f, std::vector<uint8_t> bytes) {
  auto ar = CArchive::ForLoading(std::move(bytes));
  return f->Serialize(ar.get());
}

}  // namespace

// A failed Calculate answers false and S_FALSE and keeps its code for
// GetErrorCode; Clear sets the code back to 0; a later success keeps the
// code of the last failure until Clear.
TEST(AnalysisObject, CalculateReportsFailuresThroughItsErrorCode) {
  Fem f;
  VARIANT_BOOL ok = 5;
  LONG code = -1;
  EXPECT_EQ(f->Calculate(&ok), S_FALSE);  // nothing linked: no mesh
  EXPECT_EQ(ok, VARIANT_FALSE);
  f->GetErrorCode(&code);
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(f.p->LastFailureMessage().empty());

  PlateModel plate(false);
  plate.Link(f);
  EXPECT_EQ(f->Calculate(&ok), S_FALSE);
  f->GetErrorCode(&code);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(f->Clear(), S_OK);
  f->GetErrorCode(&code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(f->Calculate(&ok), S_FALSE);
  AddLoadCase(*plate.model, "A");
  EXPECT_EQ(f->Calculate(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  f->GetErrorCode(&code);
  EXPECT_EQ(code, 4);
  f->Clear();
  f->GetErrorCode(&code);
  EXPECT_EQ(code, 0);
  LONG type = -1;
  f->get_AnalysisType(&type);
  EXPECT_EQ(type, 2);
}

// Links take objects of this module only, with one counted reference each,
// released when the link changes and when the analysis object goes.
TEST(AnalysisObject, LinksAcceptOnlyThisModulesObjects) {
  PlateModel plate;
  const ULONG modelRefs = RefCount(plate.model.p);
  const ULONG meshRefs = RefCount(plate.mesh->Face());
  {
    Fem f;
    plate.Link(f);
    EXPECT_EQ(RefCount(plate.model.p), modelRefs + 1);
    EXPECT_EQ(RefCount(plate.mesh->Face()), meshRefs + 1);
    ForeignModel foreign;
    EXPECT_EQ(f->SetModel(&foreign), S_FALSE);
    EXPECT_EQ(f.p->Factory().Model(), plate.model.p);  // the link stays
    VARIANT_BOOL ok = 0;
    EXPECT_EQ(f->Calculate(&ok), S_OK);
    EXPECT_EQ(f->SetModel(nullptr), S_OK);
    EXPECT_EQ(RefCount(plate.model.p), modelRefs);
    EXPECT_EQ(f->Calculate(&ok), S_FALSE);
    LONG code = 0;
    f->GetErrorCode(&code);
    EXPECT_EQ(code, 2);
    double v = 5.0;
    EXPECT_EQ(f->GetDisplacement(Bstr("A"), 0, 2, &v), S_FALSE);
    EXPECT_EQ(v, 0.0);  // no model: nothing to answer
  }
  EXPECT_EQ(RefCount(plate.mesh->Face()), meshRefs);
}

// Queries by position take the nearest mesh node however far; reactions by
// position answer node -1 where the nearest node has no support; results
// come back for the nearest node and with its coordinates.
TEST(AnalysisObject, QueriesByPosition) {
  Fem f;
  double v = 7.0;
  EXPECT_EQ(f->GetDisplacementAt(Bstr("A"), 0.0, 0.0, 2, &v), S_FALSE);
  EXPECT_EQ(v, 0.0);  // no mesh: nothing to answer

  PlateModel plate;
  int32_t beamEnd = 0;  // case B: the same load at (3, 0), the beam's free end
  for (const auto& [id, node] : plate.model->m_nodes)
    if (node.x == 3.0 && node.y == 0.0) beamEnd = id;
  ASSERT_NE(beamEnd, 0);
  AddLoadCase(*plate.model, "B");
  AddNodeLoad(*plate.model, beamEnd, "B", {0, 0, -1});
  plate.Link(f);
  VARIANT_BOOL ok = 0;
  ASSERT_EQ(f->Calculate(&ok), S_OK);
  double direct = 0.0;
  f->GetDisplacement(Bstr("A"), NodeAt(plate.d, 3, 2), 2, &direct);
  EXPECT_LT(direct, 0.0);
  // Maxwell-Betti: the deflection at (3, 0) under the load at (3, 2) is the
  // deflection at (3, 2) under the load at (3, 0); and a symmetric positive
  // flexibility has w_AA w_BB >= w_AB^2.
  double ab = 0.0, ba = 0.0, bb = 0.0;
  f->GetDisplacement(Bstr("A"), NodeAt(plate.d, 3, 0), 2, &ab);
  f->GetDisplacement(Bstr("B"), NodeAt(plate.d, 3, 2), 2, &ba);
  f->GetDisplacement(Bstr("B"), NodeAt(plate.d, 3, 0), 2, &bb);
  EXPECT_LT(ab, 0.0);
  EXPECT_NEAR(ab, ba, 1e-9 * std::fabs(direct));
  EXPECT_GE(direct * bb, ab * ba);
  EXPECT_EQ(f->GetDisplacementAt(Bstr("A"), 30.0, 21.0, 2, &v), S_OK);
  EXPECT_EQ(v, direct);
  double m = 0.0;
  f->GetStress(Bstr("A"), NodeAt(plate.d, 3, 2), 3, &m);
  EXPECT_EQ(f->GetStressAt(Bstr("A"), 2.9, 1.9, 3, &v), S_OK);
  EXPECT_EQ(v, m);

  LONG node = 5;
  ok = 5;
  EXPECT_EQ(f->GetReactionAt(Bstr("A"), 2.0, 1.0, 2, &node, &v, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(node, -1);
  EXPECT_EQ(f->GetReactionAt(Bstr("A"), -0.1, 1.1, 2, &node, &v, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(node, NodeAt(plate.d, 0, 1));
  double x = -1.0, y = -1.0;
  EXPECT_EQ(f->GetReactionAtXY(Bstr("A"), -0.1, 1.1, 2, &x, &y, &v, &ok), S_OK);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 1.0);

  LONG n = 0;
  f->GetSupportedNodeCount(&n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(f->SelectReactionLoadCase(Bstr("A"), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  double sum = 0.0;
  for (LONG k = 0; k < n; ++k) {
    EXPECT_EQ(f->NextReactionXY(2, &x, &y, &v, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(x, 0.0);
    sum += v;
  }
  EXPECT_NEAR(sum, 1.0, 1e-9);  // the supports carry the load
  EXPECT_EQ(f->NextReaction(2, &node, &v, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(f->GetReactionByIndexXY(Bstr("A"), 2, 2, &x, &y, &v, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(y, 2.0);
  EXPECT_EQ(f->GetReactionByIndex(Bstr("A"), 3, 2, &node, &v, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
}

// Line diagrams come back as two VT_R8 arrays with lower bound 0; a line
// without a diagram answers false and S_FALSE with both VARIANTs untouched.
TEST(AnalysisObject, LineDiagramsAsSafeArrays) {
  Fem f;
  PlateModel plate;
  plate.Link(f);
  VARIANT_BOOL ok = 0;
  ASSERT_EQ(f->Calculate(&ok), S_OK);
  VARIANT s, v;
  VariantInit(&s);
  VariantInit(&v);
  s.vt = VT_I4;
  s.lVal = 11;
  v.vt = VT_I4;
  v.lVal = 12;
  EXPECT_EQ(f->GetLineDiagram(Bstr("A"), plate.beamEdge + 50, 8, &s, &v, &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(s.vt, VT_I4);
  EXPECT_EQ(s.lVal, 11);
  EXPECT_EQ(v.lVal, 12);

  ASSERT_EQ(f->GetLineDiagram(Bstr("A"), plate.beamEdge, 4, &s, &v, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  std::vector<double> positions, values;
  ASSERT_TRUE(f.p->Factory().GetLineDiagram("A", plate.beamEdge, 4, positions, values));
  for (VARIANT* a : {&s, &v}) {
    ASSERT_EQ(a->vt, VT_ARRAY | VT_R8);
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(a->parray, 1, &lower);
    SafeArrayGetUBound(a->parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, static_cast<LONG>(positions.size()) - 1);
  }
  for (LONG i = 0; i < static_cast<LONG>(positions.size()); ++i) {
    double a = 0.0, b = 0.0;
    SafeArrayGetElement(s.parray, &i, &a);
    SafeArrayGetElement(v.parray, &i, &b);
    EXPECT_EQ(a, positions[static_cast<size_t>(i)]);
    EXPECT_EQ(b, values[static_cast<size_t>(i)]);
  }
  VariantClear(&s);
  VariantClear(&v);
}

// The record: int32 1, then the results record; a fresh object stores empty
// lists; store-load-store is identical; a damaged record changes nothing.
TEST(AnalysisObject, SerializeStoresTheResults) {
  Fem fresh;
  std::vector<uint8_t> expected;
  for (int32_t v : {1, 3, 0, 2, 3, 0, 0, 0, 0, 0, 0}) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    expected.insert(expected.end(), b, b + 4);
  }
  EXPECT_EQ(StoreObject(fresh.Face()), expected);
  EXPECT_EQ(fresh->Serialize(nullptr), E_POINTER);

  Fem f;
  PlateModel plate;
  plate.Link(f);
  VARIANT_BOOL ok = 0;
  ASSERT_EQ(f->Calculate(&ok), S_OK);
  const std::vector<uint8_t> bytes = StoreObject(f.Face());
  Fem g;
  plate.Link(g);
  ASSERT_EQ(LoadObject(g.Face(), bytes), S_OK);
  EXPECT_EQ(StoreObject(g.Face()), bytes);
  double a = 0.0, b = 1.0;
  f->GetDisplacement(Bstr("A"), 11, 2, &a);
  g->GetDisplacement(Bstr("A"), 11, 2, &b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(LoadObject(g.Face(), std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)), S_FALSE);
  EXPECT_EQ(LoadObject(g.Face(), {1, 0}), S_FALSE);
  EXPECT_EQ(StoreObject(g.Face()), bytes);
}

// Null out pointers answer E_POINTER and write nothing.
TEST(AnalysisObject, NullOutPointersAreRefused) {
  Fem f;
  BSTR lc = nullptr;
  double d = 0.0;
  LONG l = 0;
  VARIANT_BOOL b = 0;
  VARIANT v;
  VariantInit(&v);
  const std::vector<std::function<HRESULT()>> calls = {
      [&] { return f->get_AnalysisType(nullptr); },
      [&] { return f->Calculate(nullptr); },
      [&] { return f->GetDisplacement(lc, 0, 0, nullptr); },
      [&] { return f->GetStress(lc, 0, 0, nullptr); },
      [&] { return f->GetErrorCode(nullptr); },
      [&] { return f->GetDisplacementAt(lc, 0, 0, 0, nullptr); },
      [&] { return f->GetStressAt(lc, 0, 0, 0, nullptr); },
      [&] { return f->SelectReactionLoadCase(lc, nullptr); },
      [&] { return f->NextReaction(0, nullptr, &d, &b); },
      [&] { return f->NextReaction(0, &l, nullptr, &b); },
      [&] { return f->NextReaction(0, &l, &d, nullptr); },
      [&] { return f->NextReactionXY(0, nullptr, &d, &d, &b); },
      [&] { return f->NextReactionXY(0, &d, nullptr, &d, &b); },
      [&] { return f->GetSupportedNodeCount(nullptr); },
      [&] { return f->GetReactionByIndex(lc, 0, 0, nullptr, &d, &b); },
      [&] { return f->GetReactionByIndexXY(lc, 0, 0, &d, &d, &d, nullptr); },
      [&] { return f->GetReactionAtNode(lc, 0, 0, nullptr, &b); },
      [&] { return f->GetReactionAt(lc, 0, 0, 0, &l, &d, nullptr); },
      [&] { return f->GetReactionAtXY(lc, 0, 0, 0, &d, nullptr, &d, &b); },
      [&] { return f->GetLineDiagram(lc, 0, 0, nullptr, &v, &b); },
      [&] { return f->GetLineDiagram(lc, 0, 0, &v, &v, nullptr); },
  };
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), E_POINTER) << i;
}

namespace {

// Late-bound call by name through the object's IDispatch; args in natural order.
HRESULT Call(IDispatch* d, const char16_t* name, std::vector<VARIANT> args, WORD flags = DISPATCH_METHOD) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  const bool isPut = flags == DISPATCH_PROPERTYPUT;
  DISPPARAMS p{reversed.data(), isPut ? &put : nullptr, static_cast<UINT>(reversed.size()), isPut ? 1u : 0u};
  return d->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, &p, nullptr, nullptr, nullptr);
}

VARIANT Ref(VARIANT* target) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_VARIANT | VT_BYREF;
  x.pvarVal = target;
  return x;
}

VARIANT Object(IUnknown* p) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_UNKNOWN;
  x.punkVal = p;
  return x;
}

}  // namespace

// Late-bound calls reach the same methods: links, the analysis type, Calculate
// and a query.
TEST(AnalysisObject, LateBoundCallsReachTheSameMethods) {
  Fem f;
  PlateModel plate;
  void* p = nullptr;
  ASSERT_EQ(f->QueryInterface(IID_IDispatch, &p), S_OK);
  auto* d = static_cast<IDispatch*>(p);
  EXPECT_EQ(Call(d, u"SetModel", {Object(static_cast<IZarpModel2D*>(plate.model.p))}), S_OK);
  EXPECT_EQ(Call(d, u"SetMesh", {Object(plate.mesh->Face())}), S_OK);
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = 2;
  EXPECT_EQ(Call(d, u"AnalysisType", {type}, DISPATCH_PROPERTYPUT), S_OK);
  VARIANT ok, code;
  VariantInit(&ok);
  VariantInit(&code);
  EXPECT_EQ(Call(d, u"Calculate", {Ref(&ok)}), S_OK);
  VariantChangeType(&ok, &ok, 0, VT_BOOL);
  EXPECT_EQ(ok.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Call(d, u"GetErrorCode", {Ref(&code)}), S_OK);
  VariantChangeType(&code, &code, 0, VT_I4);
  EXPECT_EQ(code.lVal, 0);
  VARIANT name, node, component, value;
  VariantInit(&name);
  VariantInit(&value);
  name.vt = VT_BSTR;
  name.bstrVal = AnsiToBstr("A");
  node.vt = VT_I4;
  node.lVal = NodeAt(plate.d, 3, 2);
  component.vt = VT_I4;
  component.lVal = 2;
  EXPECT_EQ(Call(d, u"GetDisplacement", {name, node, component, Ref(&value)}), S_OK);
  VariantChangeType(&value, &value, 0, VT_R8);
  double direct = 0.0;
  f->GetDisplacement(name.bstrVal, node.lVal, 2, &direct);
  EXPECT_EQ(value.dblVal, direct);
  EXPECT_LT(direct, 0.0);
  VariantClear(&name);
  d->Release();
}

namespace {

VARIANT Long(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}

VARIANT Real(double v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R8;
  x.dblVal = v;
  return x;
}

// Output variants of a late-bound call, read back after it.
struct Outs {
  VARIANT v[4];
  Outs() {
    for (VARIANT& x : v) VariantInit(&x);
  }
  ~Outs() {
    for (VARIANT& x : v) VariantClear(&x);
  }
  VARIANT operator[](int i) { return Ref(&v[i]); }
  double R8(int i) {
    VARIANT t;
    VariantInit(&t);
    VariantChangeType(&t, &v[i], 0, VT_R8);
    return t.dblVal;
  }
  LONG I4(int i) {
    VARIANT t;
    VariantInit(&t);
    VariantChangeType(&t, &v[i], 0, VT_I4);
    return t.lVal;
  }
  bool Flag(int i) { return v[i].vt == VT_BOOL && v[i].boolVal == VARIANT_TRUE; }
};

}  // namespace

// Every query reached by name through IDispatch answers what the early-bound
// call answers: results by node and by position, the reaction cursor and
// the reactions by index, node and position, line diagrams as arrays, the
// analysis type as a property, the error code.
TEST(AnalysisObject, LateBoundQueriesAnswerAsEarlyBound) {
  Fem f;
  PlateModel plate;
  plate.Link(f);
  VARIANT_BOOL ok = 0;
  ASSERT_EQ(f->Calculate(&ok), S_OK);
  void* p = nullptr;
  ASSERT_EQ(f->QueryInterface(IID_IDispatch, &p), S_OK);
  auto* d = static_cast<IDispatch*>(p);
  const Bstr A("A");
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = A;
  const LONG tip = NodeAt(plate.d, 3, 2), held = NodeAt(plate.d, 0, 1);

  for (LONG component : {2, 3, 4}) {
    SCOPED_TRACE(component);
    double direct = 0.0;
    Outs o;
    f->GetDisplacement(A, tip, component, &direct);
    ASSERT_EQ(Call(d, u"GetDisplacement", {name, Long(tip), Long(component), o[0]}), S_OK);
    EXPECT_EQ(o.R8(0), direct);
    ASSERT_EQ(Call(d, u"GetDisplacementAt", {name, Real(3.1), Real(2.2), Long(component), o[1]}), S_OK);
    EXPECT_EQ(o.R8(1), direct);
    f->GetStress(A, tip, component + 1, &direct);
    ASSERT_EQ(Call(d, u"GetStress", {name, Long(tip), Long(component + 1), o[2]}), S_OK);
    EXPECT_EQ(o.R8(2), direct);
    ASSERT_EQ(Call(d, u"GetStressAt", {name, Real(3.1), Real(2.2), Long(component + 1), o[3]}), S_OK);
    EXPECT_EQ(o.R8(3), direct);
  }

  LONG count = 0;
  f->GetSupportedNodeCount(&count);
  {
    Outs o;
    ASSERT_EQ(Call(d, u"GetSupportedNodeCount", {o[0]}), S_OK);
    EXPECT_EQ(o.I4(0), count);
  }
  ASSERT_EQ(count, 3);
  for (LONG index = 0; index < count; ++index) {
    SCOPED_TRACE(index);
    LONG node = -1;
    double value = 0.0, x = 0.0, y = 0.0;
    ASSERT_EQ(f->GetReactionByIndex(A, index, 2, &node, &value, &ok), S_OK);
    Outs o, xy;
    ASSERT_EQ(Call(d, u"GetReactionByIndex", {name, Long(index), Long(2), o[0], o[1], o[2]}), S_OK);
    EXPECT_TRUE(o.Flag(2));
    EXPECT_EQ(o.I4(0), node);
    EXPECT_EQ(o.R8(1), value);
    ASSERT_EQ(Call(d, u"GetReactionByIndexXY", {name, Long(index), Long(2), xy[0], xy[1], xy[2], xy[3]}), S_OK);
    EXPECT_TRUE(xy.Flag(3));
    f.p->Factory().GetNodeCoordinates(node, x, y);
    EXPECT_EQ(xy.R8(0), x);
    EXPECT_EQ(xy.R8(1), y);
    EXPECT_EQ(xy.R8(2), value);
    Outs at;
    ASSERT_EQ(Call(d, u"GetReactionAtNode", {name, Long(node), Long(2), at[0], at[1]}), S_OK);
    EXPECT_TRUE(at.Flag(1));
    EXPECT_EQ(at.R8(0), value);
  }
  {
    // The cursor, walked late-bound, visits the nodes in index order.
    Outs s;
    ASSERT_EQ(Call(d, u"SelectReactionLoadCase", {name, s[0]}), S_OK);
    EXPECT_TRUE(s.Flag(0));
    for (LONG index = 0; index <= count; ++index) {
      Outs o;
      const HRESULT hr = Call(d, index % 2 == 0 ? u"NextReaction" : u"NextReactionXY",
                              index % 2 == 0 ? std::vector<VARIANT>{Long(4), o[0], o[1], o[2]}
                                             : std::vector<VARIANT>{Long(4), o[0], o[1], o[2], o[3]});
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(o.Flag(index % 2 == 0 ? 2 : 3), index < count) << index;
      if (index == count) break;
      LONG node = -1;
      double value = 0.0, x = 0.0, y = 0.0;
      f->GetReactionByIndex(A, index, 4, &node, &value, &ok);
      f.p->Factory().GetNodeCoordinates(node, x, y);
      if (index % 2 == 0) {
        EXPECT_EQ(o.I4(0), node);
        EXPECT_EQ(o.R8(1), value);
      } else {
        EXPECT_EQ(o.R8(0), x);
        EXPECT_EQ(o.R8(1), y);
        EXPECT_EQ(o.R8(2), value);
      }
    }
  }
  {
    double value = 0.0, x = 0.0, y = 0.0;
    f->GetReactionAtNode(A, held, 3, &value, &ok);
    Outs o, xy;
    ASSERT_EQ(Call(d, u"GetReactionAt", {name, Real(-0.2), Real(0.9), Long(3), o[0], o[1], o[2]}), S_OK);
    EXPECT_TRUE(o.Flag(2));
    EXPECT_EQ(o.I4(0), held);
    EXPECT_EQ(o.R8(1), value);
    ASSERT_EQ(Call(d, u"GetReactionAtXY", {name, Real(-0.2), Real(0.9), Long(3), xy[0], xy[1], xy[2], xy[3]}), S_OK);
    EXPECT_TRUE(xy.Flag(3));
    f.p->Factory().GetNodeCoordinates(held, x, y);
    EXPECT_EQ(xy.R8(0), x);
    EXPECT_EQ(xy.R8(1), y);
    EXPECT_EQ(xy.R8(2), value);
  }
  {
    std::vector<double> positions, values;
    ASSERT_TRUE(f.p->Factory().GetLineDiagram("A", plate.beamEdge, 8, positions, values));
    Outs o;
    ASSERT_EQ(Call(d, u"GetLineDiagram", {name, Long(plate.beamEdge), Long(8), o[0], o[1], o[2]}), S_OK);
    EXPECT_TRUE(o.Flag(2));
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(o.v[k].vt, VT_ARRAY | VT_R8);
      const std::vector<double>& expected = k == 0 ? positions : values;
      for (LONG i = 0; i < static_cast<LONG>(expected.size()); ++i) {
        double a = 0.0;
        SafeArrayGetElement(o.v[k].parray, &i, &a);
        EXPECT_EQ(a, expected[static_cast<size_t>(i)]);
      }
    }
    Outs none;
    EXPECT_EQ(Call(d, u"GetLineDiagram", {name, Long(plate.beamEdge), Long(5), none[0], none[1], none[2]}),
              S_FALSE);
    EXPECT_FALSE(none.Flag(2));
    EXPECT_EQ(none.v[0].vt, VT_EMPTY);
  }
  {
    Outs o;
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"AnalysisType")};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(d->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              S_OK);
    VariantChangeType(&result, &result, 0, VT_I4);
    EXPECT_EQ(result.lVal, 2);
    ASSERT_EQ(Call(d, u"Clear", {}), S_OK);
    LONG n = -1;
    f->GetSupportedNodeCount(&n);
    EXPECT_EQ(n, 0);  // the late-bound Clear reached the object
  }
  d->Release();
}

// Queries that cannot be answered give S_FALSE and 0.0 (the value queries) or
// false, leaving every other output untouched: an unknown case, a node or
// index out of range, a component the analysis type does not have, a
// position that is not finite, a failed select (which also stops the
// cursor), no linked mesh.
TEST(AnalysisObject, UnanswerableQueriesTouchNothingElse) {
  Fem f;
  PlateModel plate;
  plate.Link(f);
  VARIANT_BOOL ok = 0;
  ASSERT_EQ(f->Calculate(&ok), S_OK);
  const Bstr A("A"), none("none");
  const LONG tip = NodeAt(plate.d, 3, 2), held = NodeAt(plate.d, 0, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  LONG nodes = 0;
  plate.mesh->Face()->GetNodeCount(&nodes);

  // Values by node: 0.0 for what does not exist.
  struct ByNode {
    BSTR name;
    LONG node, displacement, stress;  // components
  };
  for (const ByNode& q : {ByNode{none, tip, 2, 3}, ByNode{A, nodes, 2, 3}, ByNode{A, -1, 2, 3},
                          ByNode{A, tip, 0, 2}, ByNode{A, tip, 5, 8}, ByNode{A, tip, -1, -1}}) {
    double v = 7.0;
    EXPECT_EQ(f->GetDisplacement(q.name, q.node, q.displacement, &v), S_FALSE);
    EXPECT_EQ(v, 0.0) << q.node << " " << q.displacement;
    v = 7.0;
    EXPECT_EQ(f->GetStress(q.name, q.node, q.stress, &v), S_FALSE);
    EXPECT_EQ(v, 0.0) << q.node << " " << q.stress;
  }
  // Positions that are not finite find no node.
  for (auto [x, y] : {std::pair{nan, 1.0}, std::pair{1.0, nan}, std::pair{inf, 1.0}, std::pair{1.0, -inf},
                      std::pair{-inf, nan}}) {
    double v = 7.0, nx = 7.0, ny = 7.0;
    LONG node = 7;
    ok = 5;
    EXPECT_EQ(f->GetDisplacementAt(A, x, y, 2, &v), S_FALSE);
    EXPECT_EQ(v, 0.0);
    v = 7.0;
    EXPECT_EQ(f->GetStressAt(A, x, y, 3, &v), S_FALSE);
    EXPECT_EQ(v, 0.0);
    v = 7.0;
    EXPECT_EQ(f->GetReactionAt(A, x, y, 2, &node, &v, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(node, -1);
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(f->GetReactionAtXY(A, x, y, 2, &nx, &ny, &v, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(nx, 7.0);
    EXPECT_EQ(ny, 7.0);
    EXPECT_EQ(v, 7.0);
  }
  // Reactions by index and node: false, nothing written; a component of
  // another type at a node that exists: true, 0.0.
  LONG count = 0;
  f->GetSupportedNodeCount(&count);
  struct ByIndex {
    BSTR name;
    LONG index;
  };
  for (const ByIndex& q : {ByIndex{none, 0}, ByIndex{A, -1}, ByIndex{A, count}}) {
    LONG node = 7;
    double v = 7.0, x = 7.0, y = 7.0;
    ok = 5;
    EXPECT_EQ(f->GetReactionByIndex(q.name, q.index, 2, &node, &v, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(node, 7);
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(f->GetReactionByIndexXY(q.name, q.index, 2, &x, &y, &v, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(x + y + v, 21.0);
  }
  for (LONG node : {tip, nodes, -1}) {
    double v = 7.0;
    ok = 5;
    EXPECT_EQ(f->GetReactionAtNode(A, node, 2, &v, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(v, 7.0);
  }
  {
    double v = 7.0;
    EXPECT_EQ(f->GetReactionAtNode(A, held, 1, &v, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(v, 0.0);
  }
  // A failed select leaves no cursor, so the walk of the last case stops.
  LONG node = 7;
  double v = 7.0, x = 7.0, y = 7.0;
  EXPECT_EQ(f->SelectReactionLoadCase(A, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(f->SelectReactionLoadCase(none, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(f->NextReaction(2, &node, &v, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(node, 7);
  EXPECT_EQ(v, 7.0);
  // Without the mesh nothing can be placed: the XY queries answer false and
  // the count 0, even from a cursor selected before.
  EXPECT_EQ(f->SelectReactionLoadCase(A, &ok), S_OK);
  ASSERT_EQ(f->SetMesh(nullptr), S_OK);
  EXPECT_EQ(f->NextReactionXY(2, &x, &y, &v, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(x + y + v, 21.0);
  EXPECT_EQ(f->GetSupportedNodeCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(f->GetDisplacementAt(A, 3.0, 2.0, 2, &v), S_FALSE);
  EXPECT_EQ(v, 0.0);
}

// Results belong to the analysis type they were computed for: a type of other
// dofs per node drops them (read with the new counts they would answer one
// node's values for another's); a type of the same counts keeps them; the
// record stays one that loads.
TEST(AnalysisObject, ChangingTheAnalysisTypeDropsResultsOfAnotherLayout) {
  Fem f;
  PlateModel plate;
  plate.Link(f);
  VARIANT_BOOL ok = 0;
  ASSERT_EQ(f->Calculate(&ok), S_OK);
  const Bstr A("A");
  const LONG tip = NodeAt(plate.d, 3, 2);
  double w = 0.0;
  f->GetDisplacement(A, tip, 2, &w);
  ASSERT_LT(w, 0.0);
  ASSERT_EQ(f->put_AnalysisType(0), S_OK);
  LONG nodes = 0;
  plate.mesh->Face()->GetNodeCount(&nodes);
  for (LONG k = 0; k < nodes; ++k)
    for (LONG c = 0; c < 3; ++c) {
      double v = 7.0;
      f->GetDisplacement(A, k, c, &v);
      EXPECT_EQ(v, 0.0);
      v = 7.0;
      f->GetStress(A, k, c, &v);
      EXPECT_EQ(v, 0.0);
    }
  LONG count = -1;
  f->GetSupportedNodeCount(&count);
  EXPECT_EQ(count, 0);
  const std::vector<uint8_t> bytes = StoreObject(f.Face());
  Fem g;
  EXPECT_EQ(LoadObject(g.Face(), bytes), S_OK);
  ASSERT_EQ(f->put_AnalysisType(2), S_OK);
  f->GetDisplacement(A, tip, 2, &w);
  EXPECT_EQ(w, 0.0);

  // Plane stress to plane strain keeps the lists (same layout).
  PlateModel membrane;
  Fem m;
  ASSERT_EQ(m->SetModel(membrane.model.p), S_OK);
  ASSERT_EQ(m->SetMesh(membrane.mesh->Face()), S_OK);
  membrane.model->m_edgeAssignments.clear();
  membrane.model->m_nodeLoads.begin()->second.values[1] = -1.0;
  ASSERT_EQ(m->Calculate(&ok), S_OK);
  double u = 0.0, v = 0.0;
  m->GetDisplacement(A, tip, 1, &u);
  ASSERT_LT(u, 0.0);
  ASSERT_EQ(m->put_AnalysisType(1), S_OK);
  m->GetDisplacement(A, tip, 1, &v);
  EXPECT_EQ(v, u);
}
