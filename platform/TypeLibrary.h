// Type libraries: type information built from dispatch tables, and the
// ".tlb" file written from the same tables at registration.
//
// File format (our own, text, one record a line, fields separated by single
// blanks; names are identifiers, type names identifier characters and '*'):
//   VKTLB 1
//   library <{libid}> <major>.<minor> <name> <interface count>
//   interface <name> <{iid}> <base name> <major>.<minor> <member count>
//   member <dispid> <method|get|put> <exposed name> <C++ name> <parameter count>
//   param <vartype, decimal> <name> <type name>
//   end
// Counts are checked against the records that follow, never used to reserve
// memory; anything malformed is TYPE_E_INVDATAREAD.
//
// Registration records the library under the registry key
// "TypeLib\{libid}\<major>.<minor>" (default value: the name; subkey
// "0\linux64": the file path; "FLAGS" "0"; "HELPDIR": the file's folder) and
// each interface under "Interface\{iid}" (default value: its name; subkey
// "TypeLib": the library id, value "Version").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/DispatchTable.h"

class RegistryStore;

// Type information over a dispatch table (not owned: a compiled-in table
// lives as long as the shared object that holds it). The caller owns the new
// reference. While the type information lives it keeps that shared object
// loaded (a dlclose by the host does not unmap it) and holds one reference
// on `keepAlive` when given: a module passes its lock (ComModuleLockRef,
// ComObject.h), so that DllCanUnloadNow answers S_FALSE until the type
// information is released.
VK_PLATFORM_API HRESULT CreateDispatchTypeInfo(const DispatchInterface* table, ITypeInfo** out,
                                               IUnknown* keepAlive = nullptr);

struct TypeLibraryDescription {
  GUID libid = GUID_NULL;
  WORD majorVersion = 1;
  WORD minorVersion = 0;
  std::string name;
  std::vector<const DispatchInterface*> interfaces;  // not owned
};

// The file text of a library.
VK_PLATFORM_API std::string FormatTypeLibrary(const TypeLibraryDescription& library);
// Writes the file; E_FAIL (with nothing left behind) when it cannot be written.
VK_PLATFORM_API HRESULT WriteTypeLibraryFile(const std::string& path, const TypeLibraryDescription& library);
// Parses file text; S_OK or TYPE_E_INVDATAREAD.
VK_PLATFORM_API HRESULT ParseTypeLibrary(const std::string& text, GUID* libid, WORD* major, WORD* minor,
                                         std::string* name,
                                         std::vector<std::shared_ptr<DispatchInterface>>* interfaces);
// Loads a library file. TYPE_E_CANTLOADLIBRARY when it cannot be read,
// TYPE_E_INVDATAREAD when it is malformed.
VK_PLATFORM_API HRESULT LoadTypeLib(const std::string& path, ITypeLib** out);
// Records a loaded library (and its file path) in the registry store.
VK_PLATFORM_API HRESULT RegisterTypeLib(ITypeLib* library, const std::string& path, RegistryStore& store);
// Removes what RegisterTypeLib recorded for this library version.
VK_PLATFORM_API HRESULT UnRegisterTypeLib(ITypeLib* library, RegistryStore& store);
// Loads the registered library of this id and version from the current
// registry; TYPE_E_LIBNOTREGISTERED when it is not registered.
VK_PLATFORM_API HRESULT LoadRegTypeLib(const GUID& libid, WORD major, WORD minor, ITypeLib** out);
