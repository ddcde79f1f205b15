// The model's generated COM face: every out parameter of every method, as the
// dispatch table lists them, answers E_POINTER when null and changes nothing;
// and no C++ exception leaves a method or the dispatch into the host.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/ComBoundary.h"
#include "module/ZarpModel2DFace.h"
#include "platform/Archive.h"
#include "platform/Bstr.h"
#include "platform/Variant.h"

namespace {

// Storage for one argument of a call: in values are plausible, out pointers
// point at owned storage unless the call passes null there.
template <class T>
struct Slot {
  T value{};
  T Arg(bool) { return value; }
};
template <>
struct Slot<LONG> {
  LONG Arg(bool) { return 1; }
};
template <>
struct Slot<double> {
  double Arg(bool) { return 0.5; }
};
template <>
struct Slot<VARIANT_BOOL> {
  VARIANT_BOOL Arg(bool) { return VARIANT_TRUE; }
};
template <>
struct Slot<BSTR> {
  BSTR text = AnsiToBstr("dead");
  ~Slot() { SysFreeString(text); }
  BSTR Arg(bool) { return text; }
};
template <class T>
struct Slot<T*> {
  T value{};
  T* Arg(bool null) { return null ? nullptr : &value; }
};
template <>
struct Slot<BSTR*> {
  BSTR value = nullptr;
  ~Slot() { SysFreeString(value); }
  BSTR* Arg(bool null) { return null ? nullptr : &value; }
};
template <>
struct Slot<VARIANT*> {
  VARIANT value;
  Slot() { VariantInit(&value); }
  ~Slot() { VariantClear(&value); }
  VARIANT* Arg(bool null) { return null ? nullptr : &value; }
};
template <>
struct Slot<IZarpMesh2D*> {
  IZarpMesh2D* Arg(bool) { return nullptr; }
};
template <>
struct Slot<CArchive*> {
  std::unique_ptr<CArchive> archive = CArchive::ForStoring();
  CArchive* Arg(bool null) { return null ? nullptr : archive.get(); }
};

template <class C, class... A, size_t... K>
HRESULT CallWithNullImpl(HRESULT (C::*method)(A...), C* object, size_t nullAt, std::index_sequence<K...>) {
  std::tuple<Slot<A>...> slots;
  return (object->*method)(std::get<K>(slots).Arg(K == nullAt)...);
}

// Calls the method with plausible arguments and null at position `nullAt`.
template <class C, class... A>
HRESULT CallWithNull(HRESULT (C::*method)(A...), IZarpModel2D* object, size_t nullAt) {
  return CallWithNullImpl(method, static_cast<C*>(object), nullAt, std::index_sequence_for<A...>{});
}

using Caller = HRESULT (*)(IZarpModel2D*, size_t);

// Every early-bound method by its C++ name, from the interface's own lists.
const std::map<std::string, Caller>& Callers() {
#define VK_FACE_TEST_ENTRY(name, params) \
  {#name, [](IZarpModel2D* o, size_t k) { return CallWithNull(&IZarpModel2D::name, o, k); }},
  static const std::map<std::string, Caller> callers{
      VK_IZARPSERIALIZABLE_METHODS(VK_FACE_TEST_ENTRY) VK_IZARPMODEL2D_METHODS(VK_FACE_TEST_ENTRY)};
#undef VK_FACE_TEST_ENTRY
  return callers;
}

std::vector<uint8_t> Store(ZarpModel2D& m) {
  auto ar = CArchive::ForStoring();
  m.Serialize(ar.get());
  return ar->Buffer();
}

template <class Model>
struct FacePtr {
  ZarpModel2DFace<Model>* p = new ZarpModel2DFace<Model>;
  FacePtr() { p->AddRef(); }
  ~FacePtr() { p->Release(); }
  FacePtr(const FacePtr&) = delete;
  FacePtr& operator=(const FacePtr&) = delete;
  ZarpModel2DFace<Model>* operator->() const { return p; }
};

// A model with something in every collection, mid-way through a hole.
void Fill(ZarpModel2D& m) {
  VARIANT_BOOL ok;
  LONG id;
  m.BeginContour(&ok);
  for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}}) m.AddContourPoint(x, y, &id);
  m.EndContour(&id);
  BSTR dead = AnsiToBstr("dead");
  m.AddNodeLoad(1, dead, 1, 0, 0, 0, 0, 0, &id, &ok);
  m.SetNodeSupport(1, 1, 1, 0, 0, 0, 0, &ok);
  m.DefineMaterial(dead, 1, 2, 3, &ok);
  m.DefineSection(dead, 1, 2, &ok);
  SysFreeString(dead);
  m.BeginHole(&ok);
  m.AddContourPoint(1, 1, &id);
}

TEST(ModelFace, EveryOutParameterOfEveryMethodIsGuarded) {
  FacePtr<ZarpModel2D> m;
  Fill(*m.p);
  const std::vector<uint8_t> before = Store(*m.p);
  const DispatchInterface& table = DispatchTableOf<IZarpModel2D>::Get();
  size_t guards = 0;
  std::map<std::string, int> seen;
  for (const DispatchMember& member : table.members) {
    if (seen[member.methodName]++) continue;  // a property's get and put halves share a name
    auto caller = Callers().find(member.methodName);
    ASSERT_NE(caller, Callers().end()) << member.methodName;
    for (size_t k = 0; k < member.params.size(); ++k) {
      const VARTYPE vt = member.params[k].vt;
      if (!(vt & VT_BYREF) && vt != VT_PTR) continue;  // in values and interface pointers
      SCOPED_TRACE(member.methodName + " null " + member.params[k].name);
      EXPECT_EQ(caller->second(m.p, k), E_POINTER);
      EXPECT_EQ(Store(*m.p), before);
      EXPECT_EQ(m->m_buildState, 2);
      ++guards;
    }
  }
  // Every method of the interface (130 with Serialize) is in the table, and
  // most have out parameters.
  EXPECT_EQ(seen.size(), Callers().size());
  EXPECT_EQ(Callers().size(), 130u);
  EXPECT_GT(guards, 300u);
}

// A model whose methods throw, standing for any failure deep inside.
class ThrowingModel : public ZarpModel2D {
 public:
  HRESULT GetNodeCount(LONG*) override { throw std::runtime_error("deep failure"); }
  HRESULT AddContourPoint(double, double, LONG*) override { throw std::bad_alloc(); }
  HRESULT Clear() override { throw 42; }
};

TEST(ModelFace, NoExceptionCrossesTheInterface) {
  FacePtr<ThrowingModel> m;
  LONG n = -7;
  EXPECT_EQ(m->GetNodeCount(&n), S_FALSE);
  EXPECT_EQ(m->AddContourPoint(1, 2, &n), E_OUTOFMEMORY);
  EXPECT_EQ(m->Clear(), S_FALSE);

  // Through the dispatch table too: the method's own answer comes back.
  const DispatchInterface& table = DispatchTableOf<IZarpModel2D>::Get();
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"GetNodeCount")};
  DISPID id = DISPID_UNKNOWN;
  ASSERT_EQ(table.GetIDsOfNames(names, 1, &id), S_OK);
  VARIANT out;
  VariantInit(&out);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4 | VT_BYREF;
  arg.plVal = &n;
  DISPPARAMS params{&arg, nullptr, 1, 0};
  EXCEPINFO excep{};
  UINT argErr = 0;
  EXPECT_EQ(table.Invoke(static_cast<IZarpModel2D*>(m.p), id, DISPATCH_METHOD, &params, &out, &excep, &argErr),
            S_FALSE);
}

// A damaged archive through the face: the archive's exception is answered
// with S_FALSE and the model stays as it was.
TEST(ModelFace, ArchiveExceptionIsAnswered) {
  FacePtr<ZarpModel2D> m;
  Fill(*m.p);
  const std::vector<uint8_t> before = Store(*m.p);
  for (size_t len : {size_t{0}, size_t{3}, before.size() / 2, before.size() - 1}) {
    auto in = CArchive::ForLoading(std::vector<uint8_t>(before.begin(), before.begin() + len));
    EXPECT_EQ(m->Serialize(in.get()), S_FALSE) << len;
    EXPECT_EQ(Store(*m.p), before);
  }
}

TEST(ModelFace, BoundariesAnswerFailures) {
  EXPECT_EQ(ComBoundary(S_FALSE, [] { return S_OK; }), S_OK);
  EXPECT_EQ(ComBoundary(S_FALSE, []() -> HRESULT { throw std::logic_error("x"); }), S_FALSE);
  EXPECT_EQ(ComBoundary(E_UNEXPECTED, []() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXCEPINFO excep{};
  excep.wCode = 9;
  EXPECT_EQ(DispatchBoundary(&excep, E_UNEXPECTED, []() -> HRESULT { throw 1; }), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, E_UNEXPECTED);
  EXPECT_EQ(excep.wCode, 0);
  EXPECT_EQ(DispatchBoundary(nullptr, E_UNEXPECTED, []() -> HRESULT { throw std::bad_alloc(); }),
            DISP_E_EXCEPTION);
  EXPECT_EQ(DispatchBoundary(&excep, E_UNEXPECTED, [] { return S_FALSE; }), S_FALSE);
}

}  // namespace
