// ATL-like object templates: reference counting, interface maps, plain and
// aggregated objects, dual-interface dispatch, class factories.
//
// How a class becomes a creatable COM object:
//
//   class ZarpMesh2D : public IDispatchImpl<IZarpMesh2D>,            // dual interface
//                      public ISupportErrorInfoImpl<&IID_IZarpMesh2D>,
//                      public CComObjectRootEx<CComMultiThreadModel>,
//                      public CComCoClass<ZarpMesh2D, &CLSID_ZarpMesh2D> {
//    public:
//     VK_BEGIN_COM_MAP(ZarpMesh2D)
//       VK_COM_INTERFACE_ENTRY2(IDispatch, IZarpMesh2D)  // first entry also answers IUnknown
//       VK_COM_INTERFACE_ENTRY(IZarpSerializable)
//       VK_COM_INTERFACE_ENTRY(IZarpMesh2D)
//       VK_COM_INTERFACE_ENTRY(ISupportErrorInfo)
//     VK_END_COM_MAP()
//     HRESULT Serialize(CArchive* archive) override;     // every interface method
//     ...
//   };
//
// and an entry in the module's object map (ComModule.h) names its
// CComCoClass<T>::CreateInstance. A class with two dual interfaces can derive
// IDispatchImpl of each (each keeps its own IDispatch), or answer the second
// through a part object whose IUnknown delegates to the owner (as the model's
// IZarpVersion does, module/ZarpVersion.h).
//
// The class itself stays abstract in IUnknown: CComObject<T> (plain object),
// CComAggObject<T> (aggregated; the inner CComContainedObject<T> delegates
// its IUnknown to the outer object) or CComObjectCached<T> (class objects held
// by the module) complete it. CComCoClass<T>::CreateInstance(outer, iid, out)
// builds the right one; the module's object map refers to it. Objects are
// never deleted directly: the last Release deletes them.
//
// IDispatchImpl<I> implements I's IDispatch methods from the dispatch table of
// I (DispatchTableOf<I>, see DispatchTable.h), so late-bound calls reach the
// same virtual methods as early-bound ones.
//
// Optional hooks in T: HRESULT FinalConstruct() (after construction; a failure
// destroys the object and is returned by the creation) and void FinalRelease()
// (before destruction).
//
// Module lock: every CComObject and CComAggObject holds one lock on its module
// (ComModuleLock) while it lives; a cached class object holds one while a
// caller references it. The count is per shared object (module and host each
// have their own), since this header is compiled into each.
#pragma once

#include <atomic>
#include <new>

#include "platform/Dispatch.h"
#include "platform/DispatchTable.h"
#include "platform/TypeLibrary.h"
#include "platform/Unknown.h"

// The module's lock count: objects, referenced class objects and LockServer.
class ComModuleLock {
 public:
  static LONG Lock() { return ++count_; }
  static LONG Unlock() { return --count_; }
  static LONG Count() { return count_.load(); }

  // Locks taken through IClassFactory::LockServer, counted apart as well, so
  // that an unlock without a matching lock cannot take away the lock of a
  // live object (the module would then report that it can unload).
  static void LockServer() {
    ++serverLocks_;
    Lock();
  }
  // False, changing nothing, when no server lock is outstanding.
  static bool UnlockServer() {
    LONG n = serverLocks_.load();
    do {
      if (n <= 0) return false;
    } while (!serverLocks_.compare_exchange_weak(n, n - 1));
    Unlock();
    return true;
  }

 private:
  inline static std::atomic<LONG> count_{0};
  inline static std::atomic<LONG> serverLocks_{0};
};

// One interface-map entry: the interface id and the cast from the object to
// that interface (returned as void*; its IUnknown sits at the same address, as
// every interface derives from exactly one base).
struct ComInterfaceEntry {
  const IID* iid;
  void* (*cast)(void* object);
};

template <class T, class I, class Via = I>
void* ComInterfaceCast(void* object) {
  return static_cast<I*>(static_cast<Via*>(static_cast<T*>(object)));
}

#define VK_BEGIN_COM_MAP(Class)                                 \
  using ComMapClass = Class;                                    \
  static const ComInterfaceEntry* GetComMap() {                 \
    static const ComInterfaceEntry entries[] = {
// Answers IID_I with the object's I.
#define VK_COM_INTERFACE_ENTRY(I) {&IID_##I, &ComInterfaceCast<ComMapClass, I>},
// Answers IID_I with the I reached through base Via (for an I the class
// inherits more than once, such as IDispatch).
#define VK_COM_INTERFACE_ENTRY2(I, Via) {&IID_##I, &ComInterfaceCast<ComMapClass, I, Via>},
#define VK_END_COM_MAP()  \
  {nullptr, nullptr}      \
  }                       \
  ;                       \
  return entries;         \
  }                       \
  IUnknown* GetUnknown() { return static_cast<IUnknown*>(GetComMap()[0].cast(this)); }

struct CComMultiThreadModel {};
struct CComSingleThreadModel {};

class CComObjectRootBase {
 public:
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

  // Looks `iid` up in `map` (IID_IUnknown: the first entry) and AddRefs the
  // interface handed out. E_POINTER for a null out, E_NOINTERFACE (and *out
  // null) for an interface the map does not hold.
  static HRESULT InternalQueryInterface(void* object, const ComInterfaceEntry* map, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!map || !map[0].iid) return E_NOINTERFACE;
    void* found = nullptr;
    if (iid == IID_IUnknown) {
      found = map[0].cast(object);
    } else {
      for (const ComInterfaceEntry* e = map; e->iid; ++e) {
        if (*e->iid == iid) {
          found = e->cast(object);
          break;
        }
      }
    }
    if (!found) return E_NOINTERFACE;
    static_cast<IUnknown*>(found)->AddRef();
    *out = found;
    return S_OK;
  }

  // The controlling outer object of an aggregate, null otherwise; not owned.
  IUnknown* m_pOuterUnknown = nullptr;

 protected:
  std::atomic<ULONG> m_dwRef{0};
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
 public:
  ULONG InternalAddRef() { return m_dwRef.fetch_add(1) + 1; }
  ULONG InternalRelease() { return m_dwRef.fetch_sub(1) - 1; }
  ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
  ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
  HRESULT OuterQueryInterface(REFIID iid, void** out) { return m_pOuterUnknown->QueryInterface(iid, out); }
};

// A plain object of class Base.
template <class Base>
class CComObject final : public Base {
 public:
  CComObject() { ComModuleLock::Lock(); }
  ~CComObject() {
    this->FinalRelease();
    ComModuleLock::Unlock();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return CComObjectRootBase::InternalQueryInterface(static_cast<Base*>(this), Base::GetComMap(), iid, out);
  }
  ULONG AddRef() override { return this->InternalAddRef(); }
  ULONG Release() override {
    const ULONG n = this->InternalRelease();
    if (n == 0) delete this;
    return n;
  }

  // A new object with reference count 0 (the caller's QueryInterface takes
  // the first); E_OUTOFMEMORY when it cannot be allocated.
  static HRESULT CreateInstance(CComObject** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CComObject* p = nullptr;
    try {
      p = new (std::nothrow) CComObject();
    } catch (const std::bad_alloc&) {
      p = nullptr;
    }
    if (!p) return E_OUTOFMEMORY;
    p->InternalAddRef();  // keeps the object alive through FinalConstruct
    const HRESULT hr = p->FinalConstruct();
    p->InternalRelease();
    if (FAILED(hr)) {
      delete p;
      return hr;
    }
    *out = p;
    return S_OK;
  }
};

// Base inside an aggregate: its IUnknown delegates to the outer object.
template <class Base>
class CComContainedObject final : public Base {
 public:
  explicit CComContainedObject(IUnknown* outer) { this->m_pOuterUnknown = outer; }
  HRESULT QueryInterface(REFIID iid, void** out) override { return this->OuterQueryInterface(iid, out); }
  ULONG AddRef() override { return this->OuterAddRef(); }
  ULONG Release() override { return this->OuterRelease(); }
};

// An aggregated object: its own IUnknown is the inner (non-delegating) one
// that only the outer object holds; every other interface comes from the
// contained Base.
template <class Base>
class CComAggObject final : public IUnknown, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  explicit CComAggObject(IUnknown* outer) : contained_(outer) { ComModuleLock::Lock(); }
  ~CComAggObject() {
    contained_.FinalRelease();
    ComModuleLock::Unlock();
  }
  CComAggObject(const CComAggObject&) = delete;
  CComAggObject& operator=(const CComAggObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return CComObjectRootBase::InternalQueryInterface(static_cast<Base*>(&contained_), Base::GetComMap(), iid,
                                                      out);
  }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override {
    const ULONG n = InternalRelease();
    if (n == 0) delete this;
    return n;
  }

  static HRESULT CreateInstance(IUnknown* outer, CComAggObject** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!outer) return E_INVALIDARG;
    CComAggObject* p = nullptr;
    try {
      p = new (std::nothrow) CComAggObject(outer);
    } catch (const std::bad_alloc&) {
      p = nullptr;
    }
    if (!p) return E_OUTOFMEMORY;
    p->InternalAddRef();
    const HRESULT hr = p->contained_.FinalConstruct();
    p->InternalRelease();
    if (FAILED(hr)) {
      delete p;
      return hr;
    }
    *out = p;
    return S_OK;
  }

 private:
  CComContainedObject<Base> contained_;
};

// A class object held by the module's object map: a caller's reference
// (count above 1) locks the module, the map's own does not.
template <class Base>
class CComObjectCached final : public Base {
 public:
  ~CComObjectCached() { this->FinalRelease(); }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return CComObjectRootBase::InternalQueryInterface(static_cast<Base*>(this), Base::GetComMap(), iid, out);
  }
  ULONG AddRef() override {
    const ULONG n = this->InternalAddRef();
    if (n == 2) ComModuleLock::Lock();
    return n;
  }
  ULONG Release() override {
    const ULONG n = this->InternalRelease();
    if (n == 0)
      delete this;
    else if (n == 1)
      ComModuleLock::Unlock();
    return n;
  }
};

// Creates a T: plain without an outer object, aggregated with one (then only
// IID_IUnknown may be asked for: CLASS_E_NOAGGREGATION otherwise).
template <class T>
HRESULT CreateComInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) {
    if (iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    CComAggObject<T>* p = nullptr;
    HRESULT hr = CComAggObject<T>::CreateInstance(outer, &p);
    if (FAILED(hr)) return hr;
    p->AddRef();
    hr = p->QueryInterface(iid, out);
    p->Release();
    return hr;
  }
  CComObject<T>* p = nullptr;
  HRESULT hr = CComObject<T>::CreateInstance(&p);
  if (FAILED(hr)) return hr;
  p->AddRef();
  hr = p->QueryInterface(iid, out);
  p->Release();
  return hr;
}

using ComCreatorFn = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

// The class object of one class: creates instances through its creator.
class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  VK_BEGIN_COM_MAP(CComClassFactory)
  VK_COM_INTERFACE_ENTRY(IClassFactory)
  VK_END_COM_MAP()

  void SetCreator(ComCreatorFn creator) { creator_ = creator; }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    if (!creator_) return E_UNEXPECTED;
    return creator_(outer, iid, out);
  }
  // E_UNEXPECTED for an unlock without an outstanding server lock.
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      ComModuleLock::LockServer();
      return S_OK;
    }
    return ComModuleLock::UnlockServer() ? S_OK : E_UNEXPECTED;
  }

 private:
  ComCreatorFn creator_ = nullptr;
};

template <class T, const CLSID* Clsid>
class CComCoClass {
 public:
  static const CLSID& GetObjectCLSID() { return *Clsid; }
  static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    return CreateComInstance<T>(outer, iid, out);
  }
};

// An IUnknown whose life holds one lock on the module that compiled it (the
// lock count of this shared object): handed to objects that outlive the
// module's own objects, such as type information, so that DllCanUnloadNow
// answers S_FALSE until they are released.
class ComModuleLockRef final : public IUnknown {
 public:
  // The new reference (the caller releases it); E_OUTOFMEMORY without one.
  static HRESULT Create(IUnknown** out) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) ComModuleLockRef;
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  ComModuleLockRef() { ComModuleLock::Lock(); }
  ~ComModuleLockRef() { ComModuleLock::Unlock(); }
  std::atomic<ULONG> refs_{1};
};

// Type information over a dispatch table of this module that holds the
// module's lock (and keeps it loaded) until released.
inline HRESULT CreateModuleTypeInfo(const DispatchInterface* table, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* lock = nullptr;
  const HRESULT hr = ComModuleLockRef::Create(&lock);
  if (FAILED(hr)) return hr;
  const HRESULT created = CreateDispatchTypeInfo(table, out, lock);
  lock->Release();
  return created;
}

// Implements I's IDispatch methods from I's dispatch table. GetIDsOfNames and
// Invoke accept only IID_NULL as their interface argument
// (DISP_E_UNKNOWNINTERFACE otherwise).
template <class I>
class IDispatchImpl : public I {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID /*lcid*/, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return CreateModuleTypeInfo(&DispatchTableOf<I>::Get(), info);
  }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID /*lcid*/, DISPID* ids) override {
    if (iid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return DispatchTableOf<I>::Get().GetIDsOfNames(names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID /*lcid*/, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    if (iid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return DispatchTableOf<I>::Get().Invoke(static_cast<I*>(this), id, flags, params, result, excep, argErr);
  }
};

// ISupportErrorInfo answering S_OK for one interface, S_FALSE for the others.
template <const IID* SupportedIid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == *SupportedIid ? S_OK : S_FALSE; }
};
