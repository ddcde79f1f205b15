// Type information objects and the type library file.
#include "platform/TypeLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Registry.h"

namespace {

// Reference counting and interface lookup of an object with one interface: it
// starts with one reference and deletes itself at the last release.
template <class I, const IID* Iid>
class SingleInterfaceObject : public I {
 public:
  // The IUnknown request and the one interface both answer with the same pointer and add a
  // reference. Any other id leaves out null.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != *Iid) return E_NOINTERFACE;
    *out = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The value returned by the atomic decrement is used rather than refs_, which no longer exists
    // after delete.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  // The destructor is protected, so only the last Release deletes the object.
  virtual ~SingleInterfaceObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// A reference on the shared object that holds `address` (none for the main
// program, which is never unloaded): dlopen of its own name without loading,
// released by dlclose.
class SharedObjectPin {
 public:
  // RTLD_NOLOAD only succeeds for an object that is already loaded and raises its reference count,
  // which the destructor drops again. The handle stays null when address is null, dladdr fails or
  // no file name is known.
  explicit SharedObjectPin(const void* address) {
    Dl_info info;
    if (address && dladdr(address, &info) && info.dli_fname && *info.dli_fname)
      handle_ = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  }
  ~SharedObjectPin() {
    if (handle_) dlclose(handle_);
  }
  SharedObjectPin(const SharedObjectPin&) = delete;
  SharedObjectPin& operator=(const SharedObjectPin&) = delete;

 private:
  void* handle_ = nullptr;
};

// A table read from a file is owned through keep_ and needs no pin. A table passed without an
// owner gets its containing shared object pinned by the table's address.
class TypeInfo final : public SingleInterfaceObject<ITypeInfo, &IID_ITypeInfo> {
 public:
  TypeInfo(const DispatchInterface* table, std::shared_ptr<const DispatchInterface> keep,
           IUnknown* keepAlive = nullptr)
      : table_(table), keep_(std::move(keep)), pin_(keep_ ? nullptr : table), keepAlive_(keepAlive) {
    if (keepAlive_) keepAlive_->AddRef();
  }


  HRESULT GetGuid(GUID* iid) override {
    if (!iid) return E_POINTER;
    *iid = table_->iid;
    return S_OK;
  }
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    return table_->GetIDsOfNames(names, count, ids);
  }
  HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    return table_->Invoke(instance, id, flags, params, result, excep, argErr);
  }
  // names gets the member's own name first, then its parameter names, cut at maxNames. For a
  // member with two parameters and maxNames 2, that is the member and its first parameter, and
  // count is 2.
  HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) override {
    if (!names || !count) return E_POINTER;
    *count = 0;
    const DispatchMember* m = nullptr;
    for (const DispatchMember& candidate : table_->members)
      if (candidate.dispid == id) {
        m = &candidate;
        break;
      }
    // An unknown id, or an allocation failure, leaves count at 0; the strings already made are
    // freed before returning.
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    std::vector<std::string> all{m->name};
    for (const DispatchParam& p : m->params) all.push_back(p.name);
    UINT n = 0;
    for (const std::string& s : all) {
      if (n == maxNames) break;
      names[n] = AnsiToBstr(s);
      if (!names[n]) {
        for (UINT k = 0; k < n; ++k) SysFreeString(names[k]);
        return E_OUTOFMEMORY;
      }
      ++n;
    }
    *count = n;
    return S_OK;
  }

 private:
  // The module's lock goes first (its Release runs the module's code), the
  // pin on the module last.
  ~TypeInfo() override {
    if (keepAlive_) keepAlive_->Release();
  }
  const DispatchInterface* table_;               // not owned unless kept below
  std::shared_ptr<const DispatchInterface> keep_;  // owner for tables read from a file
  SharedObjectPin pin_;                          // the shared object of a compiled-in table
  IUnknown* keepAlive_;                          // one reference, released in the destructor
};

// The public fields are filled by ParseTypeLibrary through LoadTypeLib and read by RegisterTypeLib
// after a dynamic_cast.
class TypeLib final : public SingleInterfaceObject<ITypeLib, &IID_ITypeLib> {
 public:
  UINT GetTypeInfoCount() override { return static_cast<UINT>(interfaces.size()); }
  HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index >= interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = new TypeInfo(interfaces[index].get(), interfaces[index]);
    return S_OK;
  }
  HRESULT GetTypeInfoOfGuid(REFGUID iid, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    for (UINT i = 0; i < interfaces.size(); ++i)
      if (interfaces[i]->iid == iid) return GetTypeInfo(i, info);
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetLibraryId(GUID* id, WORD* major, WORD* minor) override {
    if (!id || !major || !minor) return E_POINTER;
    *id = libid;
    *major = majorVersion;
    *minor = minorVersion;
    return S_OK;
  }

  GUID libid = GUID_NULL;
  WORD majorVersion = 0;
  WORD minorVersion = 0;
  std::string name;
  std::vector<std::shared_ptr<DispatchInterface>> interfaces;

 private:
  ~TypeLib() override = default;
};

const char* KindText(WORD kind) {
  // Any kind other than get or put is written as "method". ParseTypeLibrary maps the three words
  // back.
  return kind == DISPATCH_PROPERTYGET ? "get" : kind == DISPATCH_PROPERTYPUT ? "put" : "method";
}

// Accepts 1 to 256 ASCII letters, digits or underscores, plus '*' when allowStar is true. For
// example, "double*" passes only as a type name.
bool IsName(const std::string& s, bool allowStar) {
  if (s.empty() || s.size() > 256) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    (allowStar && c == '*');
    if (!ok) return false;
  }
  return true;
}

// Splits a line at single blanks.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  // Consecutive blanks produce empty fields: "a  b" gives {"a", "", "b"}. A trailing blank adds an
  // empty last field. Empty fields then fail the name, number or record checks.
  for (char c : line) {
    if (c == ' ') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

bool ParseUnsigned(const std::string& s, uint32_t max, uint32_t* out) {
  // At most 10 digits with no sign, so v cannot overflow 64 bits before the comparison. For
  // example, "65536" with max 0xFFFF fails, and leading zeros are accepted.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool ParseVersion(const std::string& s, WORD* major, WORD* minor) {
  // The text is split at the first dot, so "1.2.3" fails because "2.3" is not all digits.
  const size_t dot = s.find('.');
  uint32_t a = 0, b = 0;
  if (dot == std::string::npos || !ParseUnsigned(s.substr(0, dot), 0xFFFF, &a) ||
      !ParseUnsigned(s.substr(dot + 1), 0xFFFF, &b))
    return false;
  *major = static_cast<WORD>(a);
  *minor = static_cast<WORD>(b);
  return true;
}

std::string VersionText(WORD major, WORD minor) { return std::to_string(major) + "." + std::to_string(minor); }

std::string LibraryKey(const GUID& libid, WORD major, WORD minor) {
  // For version 1.0 this gives "TypeLib\<guid text>\1.0".
  return "TypeLib\\" + GuidToString(libid) + "\\" + VersionText(major, minor);
}

}  // namespace

HRESULT CreateDispatchTypeInfo(const DispatchInterface* table, ITypeInfo** out, IUnknown* keepAlive) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!table) return E_INVALIDARG;
  *out = new (std::nothrow) TypeInfo(table, nullptr, keepAlive);
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::string FormatTypeLibrary(const TypeLibraryDescription& library) {
  std::ostringstream out;
  // Names are written as they are given. Only identifiers, dispids from 0 to 0x7FFFFFFF and counts
  // up to 65535 are read back by ParseTypeLibrary.
  out << "VKTLB 1\n";
  out << "library " << GuidToString(library.libid) << ' ' << VersionText(library.majorVersion, library.minorVersion)
      << ' ' << library.name << ' ' << library.interfaces.size() << '\n';
  for (const DispatchInterface* i : library.interfaces) {
    out << "interface " << i->name << ' ' << GuidToString(i->iid) << ' ' << i->baseName << ' '
        << VersionText(i->majorVersion, i->minorVersion) << ' ' << i->members.size() << '\n';
    for (const DispatchMember& m : i->members) {
      out << "member " << m.dispid << ' ' << KindText(m.kind) << ' ' << m.name << ' ' << m.methodName << ' '
          << m.params.size() << '\n';
      for (const DispatchParam& p : m.params) out << "param " << p.vt << ' ' << p.name << ' ' << p.typeName << '\n';
    }
  }
  out << "end\n";
  return out.str();
}

HRESULT WriteTypeLibraryFile(const std::string& path, const TypeLibraryDescription& library) {
  // The text is built before any file exists, so formatting never leaves a temporary behind.
  const std::string text = FormatTypeLibrary(library);
  // A private, uniquely named file beside the target, renamed over it when
  // complete: concurrent writers (two hosts registering the same module) never
  // share a half-written file, and readers see the old or the new library.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return E_FAIL;
  // mkstemp creates the file with mode 0600.
  bool ok = fchmod(fd, 0644) == 0;  // as readable as the module beside it
  // Partial writes continue from where they stopped, and EINTR retries. A zero-byte write counts
  // as failure so the loop cannot spin.
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close is always called. Its result is checked because write errors may only be reported there.
  ok = (close(fd) == 0) && ok;
  // The target is replaced only after every step has succeeded; otherwise the temporary is removed
  // and the target is untouched.
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    return E_FAIL;
  }
  return S_OK;
}

// The outputs are assigned only after the "end" line is read, so a failed parse leaves them
// unchanged. Text after "end" is not read.
HRESULT ParseTypeLibrary(const std::string& text, GUID* libid, WORD* major, WORD* minor, std::string* name,
                         std::vector<std::shared_ptr<DispatchInterface>>* interfaces) {
  if (!libid || !major || !minor || !name || !interfaces) return E_POINTER;
  std::istringstream in(text);
  std::string line;
  // getline strips only '\n', so a line ending in "\r\n" keeps '\r' in its last field and fails
  // that field's check.
  auto next = [&](std::vector<std::string>* f) {
    if (!std::getline(in, line)) return false;
    *f = Fields(line);
    return true;
  };
  std::vector<std::string> f;
  // The header must be exactly these two fields.
  if (!next(&f) || f != std::vector<std::string>{"VKTLB", "1"}) return TYPE_E_INVDATAREAD;
  GUID id{};
  WORD libMajor = 0, libMinor = 0;
  uint32_t interfaceCount = 0;
  if (!next(&f) || f.size() != 5 || f[0] != "library" || !GuidFromString(f[1], &id) ||
      !ParseVersion(f[2], &libMajor, &libMinor) || !IsName(f[3], false) ||
      !ParseUnsigned(f[4], 0xFFFF, &interfaceCount))
    return TYPE_E_INVDATAREAD;
  const std::string libName = f[3];
  std::vector<std::shared_ptr<DispatchInterface>> result;
  for (uint32_t i = 0; i < interfaceCount; ++i) {
    auto table = std::make_shared<DispatchInterface>();
    uint32_t memberCount = 0;
    if (!next(&f) || f.size() != 6 || f[0] != "interface" || !IsName(f[1], false) ||
        !GuidFromString(f[2], &table->iid) || !IsName(f[3], false) ||
        !ParseVersion(f[4], &table->majorVersion, &table->minorVersion) ||
        !ParseUnsigned(f[5], 0xFFFF, &memberCount))
      return TYPE_E_INVDATAREAD;
    table->name = f[1];
    table->baseName = f[3];
    for (uint32_t k = 0; k < memberCount; ++k) {
      DispatchMember m;
      uint32_t dispid = 0, paramCount = 0;
      // The dispid is capped at 0x7FFFFFFF so it fits DISPID without changing sign.
      if (!next(&f) || f.size() != 6 || f[0] != "member" || !ParseUnsigned(f[1], 0x7FFFFFFF, &dispid) ||
          !IsName(f[3], false) || !IsName(f[4], false) || !ParseUnsigned(f[5], 0xFFFF, &paramCount))
        return TYPE_E_INVDATAREAD;
      if (f[2] == "method")
        m.kind = DISPATCH_METHOD;
      else if (f[2] == "get")
        m.kind = DISPATCH_PROPERTYGET;
      else if (f[2] == "put")
        m.kind = DISPATCH_PROPERTYPUT;
      else
        return TYPE_E_INVDATAREAD;
      m.dispid = static_cast<DISPID>(dispid);
      m.name = f[3];
      m.methodName = f[4];
      for (uint32_t p = 0; p < paramCount; ++p) {
        uint32_t vt = 0;
        // A parameter name must be a plain identifier, while its type name may contain '*'.
        if (!next(&f) || f.size() != 4 || f[0] != "param" || !ParseUnsigned(f[1], 0xFFFF, &vt) ||
            !IsName(f[2], false) || !IsName(f[3], true))
          return TYPE_E_INVDATAREAD;
        m.params.push_back(DispatchParam{f[2], f[3], static_cast<VARTYPE>(vt)});
      }
      table->members.push_back(std::move(m));
    }
    result.push_back(std::move(table));
  }
  if (!next(&f) || f != std::vector<std::string>{"end"}) return TYPE_E_INVDATAREAD;
  *libid = id;
  *major = libMajor;
  *minor = libMinor;
  *name = libName;
  interfaces->swap(result);
  return S_OK;
}

HRESULT LoadTypeLib(const std::string& path, ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The whole file is read into memory before parsing, and only a hard read error counts as
  // unreadable.
  std::ifstream f(path, std::ios::binary);
  if (!f) return TYPE_E_CANTLOADLIBRARY;
  std::ostringstream text;
  text << f.rdbuf();
  if (f.bad()) return TYPE_E_CANTLOADLIBRARY;
  // The library starts with the one reference that is handed to the caller, or released if parsing
  // fails.
  auto* lib = new (std::nothrow) TypeLib();
  if (!lib) return E_OUTOFMEMORY;
  const HRESULT hr =
      ParseTypeLibrary(text.str(), &lib->libid, &lib->majorVersion, &lib->minorVersion, &lib->name, &lib->interfaces);
  if (FAILED(hr)) {
    lib->Release();
    return hr;
  }
  *out = lib;
  return S_OK;
}

HRESULT RegisterTypeLib(ITypeLib* library, const std::string& path, RegistryStore& store) {
  // Only libraries made by LoadTypeLib pass this cast.
  auto* lib = dynamic_cast<TypeLib*>(library);
  if (!lib) return E_INVALIDARG;
  const std::string key = LibraryKey(lib->libid, lib->majorVersion, lib->minorVersion);
  const size_t slash = path.find_last_of('/');
  // "/opt/m/lib.tlb" gives "/opt/m", "lib.tlb" gives ".", and "/lib.tlb" gives an empty folder.
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  const std::string libText = GuidToString(lib->libid);
  const std::string version = VersionText(lib->majorVersion, lib->minorVersion);
  // The && chain stops at the first failed write. Values written before the failure stay in the
  // store.
  bool ok = store.SetValue(key, "", lib->name) == RegistryResult::ok &&
            store.SetValue(key + "\\0\\linux64", "", path) == RegistryResult::ok &&
            store.SetValue(key + "\\FLAGS", "", "0") == RegistryResult::ok &&
            store.SetValue(key + "\\HELPDIR", "", folder) == RegistryResult::ok;
  for (const auto& i : lib->interfaces) {
    const std::string ikey = "Interface\\" + GuidToString(i->iid);
    ok = ok && store.SetValue(ikey, "", i->name) == RegistryResult::ok &&
         store.SetValue(ikey + "\\TypeLib", "", libText) == RegistryResult::ok &&
         store.SetValue(ikey + "\\TypeLib", "Version", version) == RegistryResult::ok;
  }
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

// This version's key is removed, and the library's id key goes only when no other version is left
// under it. Interface keys are removed for every interface of this library, and the result is
// always S_OK.
HRESULT UnRegisterTypeLib(ITypeLib* library, RegistryStore& store) {
  auto* lib = dynamic_cast<TypeLib*>(library);
  if (!lib) return E_INVALIDARG;
  const std::string libKey = "TypeLib\\" + GuidToString(lib->libid);
  store.DeleteTree(LibraryKey(lib->libid, lib->majorVersion, lib->minorVersion));
  std::vector<std::string> versions;
  if (store.SubkeyNames(libKey, &versions) == RegistryResult::ok && versions.empty()) store.DeleteTree(libKey);
  for (const auto& i : lib->interfaces) store.DeleteTree("Interface\\" + GuidToString(i->iid));
  // Drop the container keys when nothing else is left in them.
  for (const char* parent : {"TypeLib", "Interface"}) {
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> values;
    if (store.SubkeyNames(parent, &names) == RegistryResult::ok && names.empty() &&
        store.Values(parent, &values) == RegistryResult::ok && values.empty())
      store.DeleteTree(parent);
  }
  return S_OK;
}

// A new store is read from the registry on each call, and the file named under "0\linux64" is then
// loaded.
HRESULT LoadRegTypeLib(const GUID& libid, WORD major, WORD minor, ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  RegistryStore store;
  if (ReadRegistry(&store) != RegistryResult::ok) return TYPE_E_LIBNOTREGISTERED;
  std::string path;
  if (store.GetValue(LibraryKey(libid, major, minor) + "\\0\\linux64", "", &path) != RegistryResult::ok)
    return TYPE_E_LIBNOTREGISTERED;
  return LoadTypeLib(path, out);
}
