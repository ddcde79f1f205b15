// Registry entries of an in-process server: class keys and the type library
// beside the module. Keys and values are written as data into a RegistryStore
// standing for the class root; nothing here builds a file path from a name.
//
// Class keys written by RegisterComClass (description may be empty):
//   <progId>                  default: description; subkey CLSID: {clsid}
//   <versionIndependentProgId> default: description; subkey CLSID: {clsid};
//                             subkey CurVer: <progId>
//   CLSID\{clsid}             default: description; subkeys ProgID,
//                             VersionIndependentProgID; InprocServer32 with
//                             the module path as default and ThreadingModel
#pragma once

#include <string>

#include "platform/ComTypes.h"
#include "platform/TypeLibrary.h"

class RegistryStore;

// SELFREG_E_CLASS when a key cannot be written.
VK_PLATFORM_API HRESULT RegisterComClass(RegistryStore& store, const CLSID& clsid, const std::string& progId,
                                         const std::string& versionIndependentProgId,
                                         const std::string& description, const std::string& modulePath,
                                         const std::string& threadingModel);
// Removes the keys above (missing keys are not an error); an emptied "CLSID"
// container key goes too.
VK_PLATFORM_API HRESULT UnregisterComClass(RegistryStore& store, const CLSID& clsid, const std::string& progId,
                                           const std::string& versionIndependentProgId);

// The path of `modulePath` with its extension replaced by ".tlb"
// ("/x/libvaskerin.so" -> "/x/libvaskerin.tlb").
VK_PLATFORM_API std::string TypeLibraryPathBeside(const std::string& modulePath);
// Writes the library file beside the module, loads the library (from the
// module's own file, else from that ".tlb") and registers it.
// SELFREG_E_TYPELIB when the file cannot be written or loaded.
VK_PLATFORM_API HRESULT RegisterTypeLibraryBeside(RegistryStore& store, const std::string& modulePath,
                                                  const TypeLibraryDescription& library);
// Unregisters the library version (the file stays).
VK_PLATFORM_API HRESULT UnregisterTypeLibraryBeside(RegistryStore& store, const std::string& modulePath,
                                                    const TypeLibraryDescription& library);

// The full path of the shared object (or executable) that contains `address`,
// via dladdr; empty when unknown.
VK_PLATFORM_API std::string ModulePathOfAddress(const void* address);
