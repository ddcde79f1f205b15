// The module's four exported entry points (C linkage), as a host resolves
// them with dlsym from libvaskerin.so.
//
//   DllCanUnloadNow      S_OK when no object, referenced class object or
//                        server lock is outstanding; S_FALSE otherwise
//   DllGetClassObject    the cached class object of a class id, queried for
//                        an interface: E_POINTER for a null out pointer,
//                        CLASS_E_CLASSNOTAVAILABLE for an unknown class id
//   DllRegisterServer    writes the three classes' keys (in map order) and the
//                        type library beside the module into the registry
//                        store (GetRegistryPath()); the first failure, else S_OK
//   DllUnregisterServer  removes the same entries
#pragma once

#include "platform/ComTypes.h"

using DllCanUnloadNowFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

#define VK_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

VK_MODULE_EXPORT HRESULT DllCanUnloadNow();
VK_MODULE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
VK_MODULE_EXPORT HRESULT DllRegisterServer();
VK_MODULE_EXPORT HRESULT DllUnregisterServer();
