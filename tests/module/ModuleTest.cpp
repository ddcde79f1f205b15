// The module's object map, class objects, aggregation, identities and lock
// count, through the statically linked module code.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "module/VaskerinExports.h"
#include "model/ZarpInterfaces.h"
#include "platform/Bstr.h"

namespace {

// These two arrays are parallel: entry k of the second is the main interface of class k in the
// first.
const CLSID* const kClasses[] = {&CLSID_ZarpModel2D, &CLSID_ZarpMesh2D, &CLSID_ZarpFem2D};
const IID* const kMainInterface[] = {&IID_IZarpModel2D, &IID_IZarpMesh2D, &IID_IZarpFem2D};

// The returned class object carries a reference the caller must release, or TearDown's unload
// check fails.
IClassFactory* Factory(const CLSID& clsid) {
  IClassFactory* f = nullptr;
  EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
  return f;
}

// A controlling outer object that counts its references.
class Outer final : public IUnknown {
 public:
  // Only IUnknown is answered by Outer itself; every other interface comes from the aggregated
  // inner object, which must then count on Outer. refs starts at 1 for the stack object and never
  // frees anything, so tests can compare it after releases.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  IUnknown* inner = nullptr;
  ULONG refs = 1;
};

class ModuleTest : public ::testing::Test {
 protected:
  // Each test must end with every object released and every server lock removed.
  void TearDown() override { EXPECT_EQ(DllCanUnloadNow(), S_OK) << "an object or lock leaked"; }
};

TEST_F(ModuleTest, ClassObjectLookup) {
  // A null out pointer gives E_POINTER. An interface id used as a class id is an unknown class and
  // nulls out. A class object asked for IDispatch gives E_NOINTERFACE.
  EXPECT_EQ(DllGetClassObject(CLSID_ZarpModel2D, IID_IClassFactory, nullptr), E_POINTER);
  // out points at itself so that the nulling on failure is visible.
  void* out = &out;
  EXPECT_EQ(DllGetClassObject(IID_IZarpModel2D, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DllGetClassObject(CLSID_ZarpModel2D, IID_IDispatch, &out), E_NOINTERFACE);
  for (const CLSID* clsid : kClasses) {
    IClassFactory* a = Factory(*clsid);
    IClassFactory* b = Factory(*clsid);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b) << "the class object is cached";
    a->Release();
    b->Release();
  }
  IClassFactory* model = Factory(CLSID_ZarpModel2D);
  IClassFactory* mesh = Factory(CLSID_ZarpMesh2D);
  // Each class has its own class object.
  EXPECT_NE(model, mesh);
  model->Release();
  mesh->Release();
}

TEST_F(ModuleTest, ConcurrentFirstRequestsShareOneClassObject) {
  // The mesh class object is requested here first, by several threads at once.
  constexpr int kThreads = 8;
  // Each thread races to be the first to create the mesh class object; all must receive the same
  // pointer.
  std::vector<void*> got(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&got, t] { DllGetClassObject(CLSID_ZarpMesh2D, IID_IClassFactory, &got[t]); });
  for (std::thread& th : threads) th.join();
  for (void* p : got) EXPECT_EQ(p, got[0]);
  // Every successful request holds its own reference, so each is released once.
  for (void* p : got)
    if (p) static_cast<IUnknown*>(p)->Release();
}

TEST_F(ModuleTest, PlainAndAggregatedCreation) {
  for (int k = 0; k < 3; ++k) {
    IClassFactory* f = Factory(*kClasses[k]);
    Outer outer;
    void* p = &p;
    // Aggregation must ask for IID_IUnknown; asking for anything else is refused and nulls out.
    EXPECT_EQ(f->CreateInstance(&outer, *kMainInterface[k], &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(f->CreateInstance(nullptr, *kMainInterface[k], nullptr), E_POINTER);

    // Aggregated: the inner IUnknown is the object's own; its interfaces
    // count on and answer IUnknown with the outer object.
    ASSERT_EQ(f->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    // A live inner object alone keeps the module from unloading.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    IDispatch* d = nullptr;
    ASSERT_EQ(outer.QueryInterface(*kMainInterface[k], reinterpret_cast<void**>(&d)), S_OK);
    // The interface reached through the aggregate counted on Outer, taking it from 1 to 2.
    EXPECT_EQ(outer.refs, 2u);
    IUnknown* back = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, static_cast<IUnknown*>(&outer));
    back->Release();
    d->Release();
    // Releasing d and back both went to Outer, bringing it back to 1.
    EXPECT_EQ(outer.refs, 1u);
    // The inner IUnknown held the only reference of its own, so this frees the object.
    EXPECT_EQ(outer.inner->Release(), 0u);

    // Plain.
    ASSERT_EQ(f->CreateInstance(nullptr, *kMainInterface[k], reinterpret_cast<void**>(&d)), S_OK);
    // A plain object starts with exactly one reference.
    EXPECT_EQ(d->Release(), 0u);
    f->Release();
  }
}

TEST_F(ModuleTest, AggregatedModelAnswersVersionForTheOuterObject) {
  // IZarpVersion is a part of the model with an IUnknown of its own making:
  // inside an aggregate it must count on and lead back to the outer object.
  IClassFactory* f = Factory(CLSID_ZarpModel2D);
  Outer outer;
  ASSERT_EQ(f->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  f->Release();
  IZarpVersion* version = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IZarpVersion, reinterpret_cast<void**>(&version)), S_OK);
  // The version part's reference lands on Outer as well.
  EXPECT_EQ(outer.refs, 2u);
  IUnknown* back = nullptr;
  ASSERT_EQ(version->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
  EXPECT_EQ(back, static_cast<IUnknown*>(&outer));
  back->Release();
  IZarpModel2D* model = nullptr;
  ASSERT_EQ(version->QueryInterface(IID_IZarpModel2D, reinterpret_cast<void**>(&model)), S_OK);
  void* again = nullptr;
  ASSERT_EQ(model->QueryInterface(IID_IZarpVersion, &again), S_OK);
  // From the model interface, IZarpVersion resolves to the same pointer the aggregate gave.
  EXPECT_EQ(again, static_cast<void*>(version));
  static_cast<IUnknown*>(again)->Release();
  model->Release();
  version->Release();
  // With only Outer's own count left, every part's reference went back through it.
  EXPECT_EQ(outer.refs, 1u);
  EXPECT_EQ(outer.inner->Release(), 0u);
}

TEST_F(ModuleTest, ModelInterfaceIdentities) {
  IClassFactory* f = Factory(CLSID_ZarpModel2D);
  IUnknown* unk = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
  f->Release();
  void* ids[7] = {};
  const IID* asked[] = {&IID_IDispatch, &IID_IZarpSerializable, &IID_IZarpModel2D, &IID_IZarpVersion,
                        &IID_ISupportErrorInfo, &IID_IUnknown};
  for (int i = 0; i < 6; ++i) ASSERT_EQ(unk->QueryInterface(*asked[i], &ids[i]), S_OK) << i;
  // IDispatch, IZarpSerializable and IZarpModel2D share one pointer, which is also the object's
  // IUnknown. Version and error info are separate pointers.
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(ids[0], ids[2]);
  EXPECT_EQ(ids[5], static_cast<void*>(unk));
  EXPECT_EQ(ids[0], static_cast<void*>(unk)) << "the first map entry answers IUnknown";
  EXPECT_NE(ids[3], ids[0]);
  EXPECT_NE(ids[4], ids[0]);
  EXPECT_NE(ids[3], ids[4]);
  // Every interface leads back to the same IUnknown.
  for (int i = 0; i < 5; ++i) {
    void* u = nullptr;
    // Identity rule: each interface's IUnknown is the one the object was created with.
    ASSERT_EQ(static_cast<IUnknown*>(ids[i])->QueryInterface(IID_IUnknown, &u), S_OK);
    EXPECT_EQ(u, static_cast<void*>(unk));
    static_cast<IUnknown*>(u)->Release();
  }
  void* none = &none;
  // A model does not offer the mesh interface, and the out pointer is nulled.
  EXPECT_EQ(unk->QueryInterface(IID_IZarpMesh2D, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  auto* sei = static_cast<ISupportErrorInfo*>(ids[4]);
  // Error info is claimed for the model's main interface only.
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IZarpModel2D), S_OK);
  for (const IID* other : {&IID_IZarpVersion, &IID_IZarpSerializable, &IID_IDispatch, &IID_IUnknown})
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(*other), S_FALSE);

  // Version through its own interface; the model's state plays no part.
  auto* version = static_cast<IZarpVersion*>(ids[3]);
  BSTR text = nullptr;
  ASSERT_EQ(version->GetVersion(&text), S_OK);
  EXPECT_EQ(BstrToAnsi(text), "24.7.0.3717");
  // The caller owns the returned BSTR and frees it.
  SysFreeString(text);
  EXPECT_EQ(version->GetVersion(nullptr), E_POINTER);

  for (int i = 0; i < 6; ++i) static_cast<IUnknown*>(ids[i])->Release();
  // unk is still held, so the module stays loaded until its final release returns 0.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(unk->Release(), 0u);
}

TEST_F(ModuleTest, NullOutPointersAnswerEPointerAndWriteNothing) {
  IClassFactory* f = Factory(CLSID_ZarpModel2D);
  IZarpModel2D* m = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IZarpModel2D, reinterpret_cast<void**>(&m)), S_OK);
  f->Release();
  LONG id = 0;
  VARIANT_BOOL ok = 0;
  // Two points are added so that the count of 2 below proves the refused third point was not
  // added.
  ASSERT_EQ(m->BeginContour(&ok), S_OK);
  ASSERT_EQ(m->AddContourPoint(0.0, 0.0, &id), S_OK);
  ASSERT_EQ(m->AddContourPoint(2.0, 0.0, &id), S_OK);
  // y and ok hold sentinel values so that any write by the refused GetNode would show.
  double y = 42.0;
  ok = 7;
  EXPECT_EQ(m->Serialize(nullptr), E_POINTER);
  EXPECT_EQ(m->GetNodeCount(nullptr), E_POINTER);
  EXPECT_EQ(m->GetNode(1, nullptr, &y, &ok), E_POINTER);
  EXPECT_EQ(y, 42.0);
  EXPECT_EQ(ok, 7);
  EXPECT_EQ(m->EndContour(nullptr), E_POINTER);
  EXPECT_EQ(m->AddContourPoint(1.0, 1.0, nullptr), E_POINTER);
  LONG nodes = 0;
  ASSERT_EQ(m->GetNodeCount(&nodes), S_OK);
  EXPECT_EQ(nodes, 2) << "the refused point was not added";
  // In pointers keep their meaning: a null mesh unlinks, a null name is empty.
  EXPECT_EQ(m->SetLinkedMesh(nullptr), S_OK);
  EXPECT_EQ(m->LoadCaseExists(nullptr, &ok), S_OK);
  m->Release();
}

TEST_F(ModuleTest, ErrorInfoOfMeshAndAnalysis) {
  for (int k = 1; k < 3; ++k) {
    IClassFactory* f = Factory(*kClasses[k]);
    ISupportErrorInfo* sei = nullptr;
    ASSERT_EQ(f->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&sei)), S_OK);
    void* p = nullptr;
    ASSERT_EQ(sei->QueryInterface(IID_ISupportErrorInfo, &p), S_OK);
    auto* info = static_cast<ISupportErrorInfo*>(p);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(*kMainInterface[k]), S_OK);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IZarpModel2D), S_FALSE);
    info->Release();
    sei->Release();
    f->Release();
  }
}

TEST_F(ModuleTest, UnloadFollowsObjectsAndLocks) {
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  IClassFactory* f = Factory(CLSID_ZarpModel2D);
  // A class object that is still referenced counts like a live object.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a referenced class object keeps the module";
  IZarpModel2D* model = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IZarpModel2D, reinterpret_cast<void**>(&model)), S_OK);
  EXPECT_EQ(f->LockServer(1), S_OK);
  f->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  model->Release();
  // The lock outlives the factory that took it; it is removed below through a second request for
  // the class object.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "server lock outstanding";
  f = Factory(CLSID_ZarpModel2D);
  EXPECT_EQ(f->LockServer(0), S_OK);

  // An unlock without a lock is refused: it must not cancel a live object's
  // lock and let the host unload the module under it.
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IZarpModel2D, reinterpret_cast<void**>(&model)), S_OK);
  f->Release();
  IClassFactory* other = Factory(CLSID_ZarpFem2D);
  // A second unlock has no lock left to cancel, even when it comes from a different class.
  EXPECT_EQ(other->LockServer(0), E_UNEXPECTED);
  other->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "the model is still alive";
  model->Release();
  // Once the model is released nothing holds the module, so the refused unlock left the count
  // intact.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace

namespace {

// A mesh links a model created by the class factory, plain or aggregated, and
// holds one reference on it (on the outer object when aggregated).
TEST_F(ModuleTest, MeshRecognisesModelsOfThisModule) {
  IClassFactory* mf = Factory(CLSID_ZarpMesh2D);
  IClassFactory* f = Factory(CLSID_ZarpModel2D);
  IZarpMesh2D* mesh = nullptr;
  ASSERT_EQ(mf->CreateInstance(nullptr, IID_IZarpMesh2D, reinterpret_cast<void**>(&mesh)), S_OK);

  IZarpModel2D* model = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IZarpModel2D, reinterpret_cast<void**>(&model)), S_OK);
  EXPECT_EQ(mesh->SetModel(model), S_OK);
  model->AddRef();
  // AddRef followed by Release returns 2: the test's reference plus the mesh's.
  EXPECT_EQ(model->Release(), 2u) << "the mesh holds one reference";

  Outer outer;
  ASSERT_EQ(f->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  IZarpModel2D* aggregated = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IZarpModel2D, reinterpret_cast<void**>(&aggregated)), S_OK);
  EXPECT_EQ(mesh->SetModel(aggregated), S_OK);
  // The plain model's last reference was the test's, so this release frees it.
  EXPECT_EQ(model->Release(), 0u) << "linking another model released the first";
  // Outer now holds 3: its own, the aggregated pointer's, and the mesh's.
  EXPECT_EQ(outer.refs, 3u);
  EXPECT_EQ(mesh->SetModel(nullptr), S_OK);
  EXPECT_EQ(outer.refs, 2u);
  // The aggregated interface is released before the inner object so that Outer drops back to 1
  // first.
  aggregated->Release();
  outer.inner->Release();

  EXPECT_EQ(mesh->Release(), 0u);
  f->Release();
  mf->Release();
}

}  // namespace
