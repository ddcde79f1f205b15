// Class and type-library registry entries.
#include "platform/ComRegistration.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/Registry.h"

namespace {

// True only when the store answers ok, so the && chain in RegisterComClass stops at the first
// write that fails.
bool Set(RegistryStore& store, const std::string& key, const std::string& value, const std::string& data) {
  return store.SetValue(key, value, data) == RegistryResult::ok;
}

// Deletes `key` when it holds neither subkeys nor values.
void DeleteIfEmpty(RegistryStore& store, const std::string& key) {
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::string>> values;
  // The key stays when either listing fails, so only a key known to be empty is deleted.
  if (store.SubkeyNames(key, &names) == RegistryResult::ok && names.empty() &&
      store.Values(key, &values) == RegistryResult::ok && values.empty())
    store.DeleteTree(key);
}

}  // namespace

HRESULT RegisterComClass(RegistryStore& store, const CLSID& clsid, const std::string& progId,
                         const std::string& versionIndependentProgId, const std::string& description,
                         const std::string& modulePath, const std::string& threadingModel) {
  const std::string id = GuidToString(clsid);
  const std::string clsidKey = "CLSID\\" + id;
  // The && chain stops at the first failed write and skips the rest, but earlier writes stay in
  // the store. An empty value name sets the key's default value.
  const bool ok = Set(store, progId, "", description) && Set(store, progId + "\\CLSID", "", id) &&
                  Set(store, versionIndependentProgId, "", description) &&
                  Set(store, versionIndependentProgId + "\\CLSID", "", id) &&
                  Set(store, versionIndependentProgId + "\\CurVer", "", progId) &&
                  Set(store, clsidKey, "", description) && Set(store, clsidKey + "\\ProgID", "", progId) &&
                  Set(store, clsidKey + "\\VersionIndependentProgID", "", versionIndependentProgId) &&
                  Set(store, clsidKey + "\\InprocServer32", "", modulePath) &&
                  Set(store, clsidKey + "\\InprocServer32", "ThreadingModel", threadingModel);
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterComClass(RegistryStore& store, const CLSID& clsid, const std::string& progId,
                           const std::string& versionIndependentProgId) {
  // DeleteTree results are ignored, so a missing key never changes the S_OK result.
  store.DeleteTree(progId);
  store.DeleteTree(versionIndependentProgId);
  store.DeleteTree("CLSID\\" + GuidToString(clsid));
  // Only the shared "CLSID" container is checked for emptiness; the ProgID keys above are removed
  // whole.
  DeleteIfEmpty(store, "CLSID");
  return S_OK;
}

std::string TypeLibraryPathBeside(const std::string& modulePath) {
  const size_t slash = modulePath.find_last_of('/');
  const size_t dot = modulePath.find_last_of('.');
  // The last dot counts only after the last slash. "/x/libvaskerin.so" gives "/x/libvaskerin.tlb",
  // "/x.d/lib" has its dot before the slash and gives "/x.d/lib.tlb", and a name without a dot
  // just gains ".tlb".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return modulePath + ".tlb";
  return modulePath.substr(0, dot) + ".tlb";
}

HRESULT RegisterTypeLibraryBeside(RegistryStore& store, const std::string& modulePath,
                                  const TypeLibraryDescription& library) {
  const std::string tlbPath = TypeLibraryPathBeside(modulePath);
  // The file is written before any load, so the ".tlb" fallback reads the current description.
  if (FAILED(WriteTypeLibraryFile(tlbPath, library))) return SELFREG_E_TYPELIB;
  // The module's own file holds no library, so the ".tlb" beside it serves.
  ITypeLib* lib = nullptr;
  // Records which file actually loaded, so the registration names that path.
  std::string loadedFrom = modulePath;
  if (FAILED(LoadTypeLib(modulePath, &lib))) {
    loadedFrom = tlbPath;
    if (FAILED(LoadTypeLib(tlbPath, &lib))) return SELFREG_E_TYPELIB;
  }
  const HRESULT hr = RegisterTypeLib(lib, loadedFrom, store);
  // Released whatever RegisterTypeLib returned; its HRESULT is passed on.
  lib->Release();
  return hr;
}

HRESULT UnregisterTypeLibraryBeside(RegistryStore& store, const std::string& modulePath,
                                    const TypeLibraryDescription& library) {
  ITypeLib* lib = nullptr;
  // The ".tlb" is tried only when the module's own file fails to load.
  if (FAILED(LoadTypeLib(modulePath, &lib)) && FAILED(LoadTypeLib(TypeLibraryPathBeside(modulePath), &lib))) {
    // No readable file: remove what the compiled-in description names.
    const std::string libKey = "TypeLib\\" + GuidToString(library.libid);
    // Only this version's subkey goes, e.g. major 1, minor 0 gives "TypeLib\{libid}\1.0"; the
    // libid key follows only when no other version remains under it.
    store.DeleteTree(libKey + "\\" + std::to_string(library.majorVersion) + "." +
                     std::to_string(library.minorVersion));
    DeleteIfEmpty(store, libKey);
    for (const DispatchInterface* i : library.interfaces) store.DeleteTree("Interface\\" + GuidToString(i->iid));
    // Containers are checked last, after their children have been removed.
    DeleteIfEmpty(store, "TypeLib");
    DeleteIfEmpty(store, "Interface");
    return S_OK;
  }
  const HRESULT hr = UnRegisterTypeLib(lib, store);
  lib->Release();
  return hr;
}

std::string ModulePathOfAddress(const void* address) {
  Dl_info info{};
  // A null address, a dladdr failure or an empty name gives the empty string, which RegisterServer
  // turns into E_UNEXPECTED.
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
  char resolved[PATH_MAX];
  // When realpath fails, the name as dladdr reported it is returned unresolved.
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}
