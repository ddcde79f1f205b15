#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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
    EXPECT_EQ(f->GetDisplacement(Bstr("A"), 0, 2, &v), S_OK);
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
  EXPECT_EQ(f->GetDisplacementAt(Bstr("A"), 0.0, 0.0, 2, &v), S_OK);
  EXPECT_EQ(v, 7.0);  // no mesh: untouched

  PlateModel plate;
  plate.Link(f);
  VARIANT_BOOL ok = 0;
  ASSERT_EQ(f->Calculate(&ok), S_OK);
  double direct = 0.0;
  f->GetDisplacement(Bstr("A"), NodeAt(plate.d, 3, 2), 2, &direct);
  EXPECT_LT(direct, 0.0);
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
