// Module services of an in-process server: the object map, the lock count,
// class objects created on first request and cached, and registration.
//
// Header-only on purpose: each shared object that includes it gets its own
// module state (lock count, map), as each server module must.
//
// A module declares its map and one CComModule:
//   ObjectMapEntry g_objectMap[] = {
//     VK_OBJECT_ENTRY(CLSID_ZarpModel2D, ZarpModel2D, "VASKERIN.ZarpModel2D.2", "VASKERIN.ZarpModel2D"),
//     VK_OBJECT_MAP_END};
//   CComModule g_module;   // Init(g_objectMap, &g_module, &LIBID_...) at start-up, Term() at shut-down
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/ComObject.h"
#include "platform/ComRegistration.h"
#include "platform/Registry.h"

struct ObjectMapEntry {
  const CLSID* clsid;                    // null ends the map
  const char* progId;                    // version-dependent ProgID
  const char* versionIndependentProgId;  // its version-independent form
  ComCreatorFn createInstance;           // plain or aggregated instance
  IUnknown* classObject;                 // cached class object (one reference), null until first
                                         // request; read and written atomically
};

#define VK_OBJECT_ENTRY(clsid, Class, progId, viProgId) \
  ObjectMapEntry { &clsid, progId, viProgId, &Class::CreateInstance, nullptr }
#define VK_OBJECT_MAP_END \
  ObjectMapEntry { nullptr, nullptr, nullptr, nullptr, nullptr }

class CComModule {
 public:
  // instance: any address inside the module (its file is found through it);
  // libid: the module's type library.
  HRESULT Init(ObjectMapEntry* map, const void* instance, const GUID* libid) {
    map_ = map;
    instance_ = instance;
    libid_ = libid;
    return S_OK;
  }

  // Releases and clears every cached class object.
  void Term() {
    if (!map_) return;
    for (ObjectMapEntry* e = map_; e->clsid; ++e) {
      IUnknown* object = std::atomic_ref<IUnknown*>(e->classObject).exchange(nullptr);
      if (object) object->Release();
    }
  }

  // E_POINTER for a null out; the first entry of the class id gives its class
  // object (created and cached on first request under the module's critical
  // section), queried for `iid`; CLASS_E_CLASSNOTAVAILABLE for an unknown id.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!map_) return CLASS_E_CLASSNOTAVAILABLE;
    for (ObjectMapEntry* e = map_; e->clsid; ++e) {
      if (*e->clsid != clsid) continue;
      std::atomic_ref<IUnknown*> cached(e->classObject);
      IUnknown* object = cached.load(std::memory_order_acquire);
      if (!object) {
        std::unique_lock<std::recursive_mutex> lock(section_, std::defer_lock);
        try {
          lock.lock();
        } catch (const std::system_error&) {
          return E_FAIL;
        }
        object = cached.load(std::memory_order_acquire);
        if (!object) {
          const HRESULT hr = CreateClassObject(e->createInstance, &object);
          if (FAILED(hr)) return hr;
          cached.store(object, std::memory_order_release);
        }
      }
      return object->QueryInterface(iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
  }

  LONG Lock() { return ComModuleLock::Lock(); }
  LONG Unlock() { return ComModuleLock::Unlock(); }
  LONG GetLockCount() const { return ComModuleLock::Count(); }

  // Full path of the module's file.
  std::string GetModuleFileName() const { return ModulePathOfAddress(instance_); }
  const GUID* TypeLibraryId() const { return libid_; }
  const ObjectMapEntry* ObjectMap() const { return map_; }

  // Registers each class of the map in order, then the type library beside
  // the module; the first failure is returned.
  HRESULT RegisterServer(RegistryStore& store, const TypeLibraryDescription* library) {
    if (!map_) return E_UNEXPECTED;
    const std::string path = GetModuleFileName();
    if (path.empty()) return E_UNEXPECTED;
    for (ObjectMapEntry* e = map_; e->clsid; ++e) {
      const HRESULT hr =
          RegisterComClass(store, *e->clsid, e->progId, e->versionIndependentProgId, "", path, "both");
      if (FAILED(hr)) return hr;
    }
    return library ? RegisterTypeLibraryBeside(store, path, *library) : S_OK;
  }

  // Removes the same entries in map order and unregisters the type library.
  HRESULT UnregisterServer(RegistryStore& store, const TypeLibraryDescription* library) {
    if (!map_) return E_UNEXPECTED;
    HRESULT result = S_OK;
    for (ObjectMapEntry* e = map_; e->clsid; ++e) {
      const HRESULT hr = UnregisterComClass(store, *e->clsid, e->progId, e->versionIndependentProgId);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    if (library) {
      const HRESULT hr = UnregisterTypeLibraryBeside(store, GetModuleFileName(), *library);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
  }

 private:
  static HRESULT CreateClassObject(ComCreatorFn creator, IUnknown** out) {
    CComObjectCached<CComClassFactory>* factory = nullptr;
    try {
      factory = new (std::nothrow) CComObjectCached<CComClassFactory>();
    } catch (const std::bad_alloc&) {
      factory = nullptr;
    }
    if (!factory) return E_OUTOFMEMORY;
    factory->SetCreator(creator);
    void* unknown = nullptr;
    const HRESULT hr = factory->QueryInterface(IID_IUnknown, &unknown);  // the map's reference
    if (FAILED(hr)) {
      delete factory;
      return hr;
    }
    *out = static_cast<IUnknown*>(unknown);
    return S_OK;
  }

  ObjectMapEntry* map_ = nullptr;  // not owned
  const void* instance_ = nullptr;
  const GUID* libid_ = nullptr;
  std::recursive_mutex section_;  // guards the creation of class objects
};
