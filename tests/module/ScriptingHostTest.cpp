// Drives libvaskerin.so the way a scripting host does: through its exports,
// class factories and IDispatch only. Also registration into a temporary
// registry store.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "module/VaskerinExports.h"
#include "model/ZarpInterfaces.h"
#include "platform/Bstr.h"
#include "platform/ComRegistration.h"
#include "platform/Registry.h"

namespace {

// Holds the module handle from dlopen and the four exports looked up in it, filled by SetUp and
// used by the tests and TearDown.
struct Module {
  void* handle = nullptr;
  DllCanUnloadNowFn canUnload = nullptr;
  DllGetClassObjectFn getClassObject = nullptr;
  DllRegisterServerFn registerServer = nullptr;
  DllUnregisterServerFn unregisterServer = nullptr;
};

class ScriptingHostTest : public ::testing::Test {
 protected:
  // RTLD_NOW makes a symbol the module cannot resolve fail here at load, not at the first call. If
  // any of the four exports is missing, the fixture stops before the test body.
  // TypeInformationKeepsTheModuleLoaded calls this again to reopen the module after closing it.
  void SetUp() override {
    m_.handle = dlopen(VASKERIN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_.handle, nullptr) << dlerror();
    m_.canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(m_.handle, "DllCanUnloadNow"));
    m_.getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(m_.handle, "DllGetClassObject"));
    m_.registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(m_.handle, "DllRegisterServer"));
    m_.unregisterServer = reinterpret_cast<DllUnregisterServerFn>(dlsym(m_.handle, "DllUnregisterServer"));
    ASSERT_TRUE(m_.canUnload && m_.getClassObject && m_.registerServer && m_.unregisterServer);
  }
  // Each test must have released every object by now, or DllCanUnloadNow answers S_FALSE. The
  // handle is null when a test closed it and failed before reopening, and then nothing is checked
  // or closed.
  void TearDown() override {
    if (m_.handle) {
      EXPECT_EQ(m_.canUnload(), S_OK);
      dlclose(m_.handle);
    }
  }

  // Goes through the factory the way a host does, with no outer object. The factory is released at
  // once, so the returned object is the caller's only reference. The result is null when no
  // factory came back.
  IDispatch* Create(const CLSID& clsid) {
    IClassFactory* f = nullptr;
    EXPECT_EQ(m_.getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    if (!f) return nullptr;
    IDispatch* d = nullptr;
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    f->Release();
    return d;
  }

  Module m_;
};

// Late-bound call by name. `args` in natural order; returns Invoke's result.
HRESULT Call(IDispatch* d, const char16_t* name, std::vector<VARIANT> args, WORD flags = DISPATCH_METHOD,
             VARIANT* result = nullptr, EXCEPINFO* excep = nullptr) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  // The name is resolved first; an unknown name returns its error, such as DISP_E_UNKNOWNNAME, and
  // Invoke is never reached.
  const HRESULT hr = d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // Invoke takes arguments last to first: {x, y, Ref(&id)} becomes rgvarg[0] = the reference,
  // rgvarg[1] = y, rgvarg[2] = x.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  // A property put has to name its one argument DISPID_PROPERTYPUT; every other call passes no
  // named arguments. The VARIANTs are copied bit for bit and never cleared here, so the caller
  // still owns any BSTR inside them.
  DISPPARAMS p{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
               static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  return d->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, &p, result, excep, nullptr);
}

VARIANT R8(double v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R8;
  x.dblVal = v;
  return x;
}
// A by-reference VARIANT lets the method write an out parameter straight into the caller's
// VARIANT. The target has to outlive the call.
VARIANT Ref(VARIANT* target) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_VARIANT | VT_BYREF;
  x.pvarVal = target;
  return x;
}

TEST_F(ScriptingHostTest, BuildsAModelThroughInvoke) {
  IDispatch* model = Create(CLSID_ZarpModel2D);
  ASSERT_NE(model, nullptr);
  // A live object holds the module's lock.
  EXPECT_EQ(m_.canUnload(), S_FALSE);

  VARIANT ok, id;
  VariantInit(&ok);
  VariantInit(&id);
  // The lower-case name is accepted, so name lookup here does not depend on case.
  ASSERT_EQ(Call(model, u"begincontour", {Ref(&ok)}), S_OK);
  EXPECT_EQ(ok.vt, VT_BOOL);
  EXPECT_EQ(ok.boolVal, VARIANT_TRUE);
  const double pts[3][2] = {{0, 0}, {4, 0}, {0, 3}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Call(model, u"AddContourPoint", {R8(pts[i][0]), R8(pts[i][1]), Ref(&id)}), S_OK);
    // Point ids count from 1: the loop's i = 0 gives id 1.
    EXPECT_EQ(id.lVal, i + 1);
  }
  ASSERT_EQ(Call(model, u"EndContour", {Ref(&id)}), S_OK);
  EXPECT_EQ(id.vt, VT_I4);
  EXPECT_EQ(id.lVal, 1);

  VARIANT n;
  VariantInit(&n);
  ASSERT_EQ(Call(model, u"GetEdgeCount", {Ref(&n)}), S_OK);
  // Three points close into a triangle with three edges.
  EXPECT_EQ(n.lVal, 3);
  VARIANT x, y;
  VariantInit(&x);
  VariantInit(&y);
  VARIANT node;
  VariantInit(&node);
  node.vt = VT_BSTR;  // converted to the long the method takes
  node.bstrVal = SysAllocString(u"2");
  // The BSTR "2" picks the second point added, (4, 0).
  ASSERT_EQ(Call(model, u"GetNode", {node, Ref(&x), Ref(&y), Ref(&ok)}), S_OK);
  VariantClear(&node);
  EXPECT_EQ(x.dblVal, 4.0);
  EXPECT_EQ(y.dblVal, 0.0);

  // A property, put and got by name.
  ASSERT_EQ(Call(model, u"ModelScale", {R8(250.0)}, DISPATCH_PROPERTYPUT), S_OK);
  VARIANT scale;
  VariantInit(&scale);
  // A property get takes no arguments and answers through the result VARIANT.
  ASSERT_EQ(Call(model, u"ModelScale", {}, DISPATCH_PROPERTYGET, &scale), S_OK);
  EXPECT_EQ(scale.vt, VT_R8);
  EXPECT_EQ(scale.dblVal, 250.0);

  // IZarpVersion is not reachable through the model's IDispatch, only its own.
  EXPECT_EQ(Call(model, u"GetVersion", {Ref(&x)}), DISP_E_UNKNOWNNAME);
  IDispatch* version = nullptr;
  ASSERT_EQ(model->QueryInterface(IID_IZarpVersion, reinterpret_cast<void**>(&version)), S_OK);
  VARIANT text;
  VariantInit(&text);
  ASSERT_EQ(Call(version, u"GetVersion", {Ref(&text)}), S_OK);
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(BstrToAnsi(text.bstrVal), "24.7.0.3717");
  VARIANT atLeast;
  VariantInit(&atLeast);
  // The module's own version text compared with itself counts as at least.
  ASSERT_EQ(Call(version, u"IsVersionAtLeast", {text, Ref(&atLeast)}), S_OK);
  EXPECT_EQ(atLeast.boolVal, VARIANT_TRUE);
  VariantClear(&text);
  version->Release();

  // Type information names the method and its parameters.
  ITypeInfo* info = nullptr;
  ASSERT_EQ(model->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
  LPOLESTR method[] = {const_cast<LPOLESTR>(u"AddContourPoint")};
  MEMBERID memberId = DISPID_UNKNOWN;
  ASSERT_EQ(info->GetIDsOfNames(method, 1, &memberId), S_OK);
  BSTR names[4] = {};
  UINT count = 0;
  // The names are the method followed by its parameters, so three parameters give a count of 4.
  ASSERT_EQ(info->GetNames(memberId, names, 4, &count), S_OK);
  ASSERT_EQ(count, 4u);
  const char* expected[] = {"AddContourPoint", "x", "y", "nodeId"};
  for (UINT i = 0; i < count; ++i) {
    EXPECT_EQ(BstrToAnsi(names[i]), expected[i]);
    SysFreeString(names[i]);
  }
  info->Release();

  // Serialize takes an in-process archive pointer; a null one is an error the
  // method reports, passed on as an exception with its code.
  VARIANT none;
  VariantInit(&none);
  EXCEPINFO excep{};
  // The empty VARIANT arrives as a null pointer. Invoke reports the method's failure as
  // DISP_E_EXCEPTION and puts E_POINTER in scode.
  EXPECT_EQ(Call(model, u"Serialize", {none}, DISPATCH_METHOD, nullptr, &excep), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, E_POINTER);
  SysFreeString(excep.bstrSource);

  // Wrong argument types and counts are refused before the method runs.
  EXPECT_EQ(Call(model, u"AddContourPoint", {R8(1), R8(1)}), DISP_E_BADPARAMCOUNT);
  // The third argument is an out parameter, so a plain double in its place does not match.
  EXPECT_EQ(Call(model, u"AddContourPoint", {R8(1), R8(1), R8(1)}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call(model, u"NoSuchMethod", {}), DISP_E_UNKNOWNNAME);

  // A result of 0 shows the test held the last reference.
  EXPECT_EQ(model->Release(), 0u);
}

// Only the exports should be visible from outside the module. Looking up an internal function or
// member by its mangled name has to find nothing.
TEST_F(ScriptingHostTest, OnlyTheEntryPointsAreExported) {
  // Internal functions of the module stay hidden (checked by their mangled names).
  EXPECT_EQ(dlsym(m_.handle, "_Z18ParseVersionStringRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
            nullptr);
  EXPECT_EQ(dlsym(m_.handle, "_ZN11ZarpModel2D9SerializeEP8CArchive"), nullptr);
}

TEST_F(ScriptingHostTest, MeshAndAnalysisAreCreatable) {
  // Each class gives out one type information.
  for (const CLSID* clsid : {&CLSID_ZarpMesh2D, &CLSID_ZarpFem2D}) {
    IDispatch* d = Create(*clsid);
    ASSERT_NE(d, nullptr);
    UINT count = 0;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(d->Release(), 0u);
  }
}

// Walks a store into "key|value=data" lines.
void Dump(const RegistryStore& store, const std::string& key, std::vector<std::string>* out) {
  std::vector<std::pair<std::string, std::string>> values;
  store.Values(key, &values);
  for (const auto& [name, data] : values) out->push_back(key + "|" + name + "=" + data);
  std::vector<std::string> subkeys;
  store.SubkeyNames(key, &subkeys);
  for (const std::string& s : subkeys) {
    out->push_back(key + "\\" + s);
    Dump(store, key.empty() ? s : key + "\\" + s, out);
  }
}

// Reads whatever store SetRegistryPath currently points at.
std::vector<std::string> DumpCurrent() {
  RegistryStore store;
  EXPECT_EQ(ReadRegistry(&store), RegistryResult::ok);
  std::vector<std::string> lines;
  Dump(store, "", &lines);
  return lines;
}

// The store lives in a fresh temporary folder, seeded with one unrelated key. That key shows
// unregistration takes away only what registration added.
TEST_F(ScriptingHostTest, RegistrationThenUnregistrationLeavesTheStore) {
  char dir[] = "/tmp/vk_registry_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/registry";
  SetRegistryPath(path);
  ASSERT_EQ(EditRegistry([](RegistryStore& s) { return s.SetValue("Other\\Key", "Name", "kept") == RegistryResult::ok; }),
            RegistryResult::ok);
  const std::vector<std::string> before = DumpCurrent();

  ASSERT_EQ(m_.registerServer(), S_OK);
  RegistryStore store;
  ASSERT_EQ(ReadRegistry(&store), RegistryResult::ok);
  const std::string clsid = GuidToString(CLSID_ZarpModel2D);
  std::string value;
  EXPECT_EQ(store.GetValue("VASKERIN.ZarpModel2D\\CurVer", "", &value), RegistryResult::ok);
  // The version-independent ProgID points at the versioned one ending in .2.
  EXPECT_EQ(value, "VASKERIN.ZarpModel2D.2");
  EXPECT_EQ(store.GetValue("VASKERIN.ZarpFem2D.2\\CLSID", "", &value), RegistryResult::ok);
  EXPECT_EQ(value, GuidToString(CLSID_ZarpFem2D));
  EXPECT_EQ(store.GetValue("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel", &value), RegistryResult::ok);
  EXPECT_EQ(value, "both");
  EXPECT_EQ(store.GetValue("CLSID\\" + clsid + "\\InprocServer32", "", &value), RegistryResult::ok);
  // The module path recorded is the canonical absolute one, so the test compares it with
  // realpath's answer.
  char real[PATH_MAX];
  ASSERT_NE(realpath(VASKERIN_MODULE_PATH, real), nullptr);
  EXPECT_EQ(value, real);
  EXPECT_EQ(store.GetValue("CLSID\\" + clsid + "\\VersionIndependentProgID", "", &value), RegistryResult::ok);
  EXPECT_EQ(value, "VASKERIN.ZarpModel2D");

  // The type library stands beside the module and is registered.
  std::string tlb;
  // The type library's entry sits under its libid, version 2.0, locale 0 and platform linux64.
  ASSERT_EQ(store.GetValue("TypeLib\\" + GuidToString(LIBID_VASKERINLib) + "\\2.0\\0\\linux64", "", &tlb),
            RegistryResult::ok);
  EXPECT_EQ(tlb, TypeLibraryPathBeside(real));
  ITypeLib* lib = nullptr;
  // LoadRegTypeLib finds the library through the registration just written.
  ASSERT_EQ(LoadRegTypeLib(LIBID_VASKERINLib, 2, 0, &lib), S_OK);
  EXPECT_EQ(lib->GetTypeInfoCount(), 5u);
  // The file describes exactly the compiled-in tables.
  GUID libid{};
  WORD major = 0, minor = 0;
  std::string name;
  std::vector<std::shared_ptr<DispatchInterface>> parsed;
  std::FILE* file = std::fopen(tlb.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::string text;
  char buf[4096];
  // Reads the whole file in 4096-byte blocks.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
  std::fclose(file);
  ASSERT_EQ(ParseTypeLibrary(text, &libid, &major, &minor, &name, &parsed), S_OK);
  const TypeLibraryDescription& compiled = ZarpTypeLibrary();
  ASSERT_EQ(parsed.size(), compiled.interfaces.size());
  // Interfaces are compared by position, so the file must keep the order of the compiled-in
  // tables.
  for (size_t i = 0; i < parsed.size(); ++i) EXPECT_TRUE(parsed[i]->SameDescription(*compiled.interfaces[i]));
  EXPECT_EQ(compiled.interfaces[1]->members.size(), 130u);  // Serialize and the model's 129 methods

  ITypeInfo* info = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IZarpModel2D, &info), S_OK);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"put_ModelScale")};
  DISPID idByMethod = 0;
  // A property's accessor name is not a member name in the type information.
  EXPECT_EQ(info->GetIDsOfNames(names, 1, &idByMethod), DISP_E_UNKNOWNNAME);  // exposed as ModelScale
  info->Release();
  lib->Release();

  ASSERT_EQ(m_.unregisterServer(), S_OK);
  // The dump after unregistration must match the one taken before, line for line, with Other\Key
  // still there.
  EXPECT_EQ(DumpCurrent(), before);

  // Goes back to the default store before deleting the temporary files, including the lock file
  // the store left beside it.
  SetRegistryPath("");
  std::remove(path.c_str());
  std::remove((path + ".lock").c_str());
  EXPECT_EQ(rmdir(dir), 0);
}

// Uses a regular file as the parent folder, so the store cannot be created and registration must
// report failure.
TEST_F(ScriptingHostTest, FailedRegistrationLeavesNoStore) {
  // The store's folder cannot be created below a regular file.
  char file[] = "/tmp/vk_notadir_XXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  SetRegistryPath(std::string(file) + "/registry");
  EXPECT_TRUE(FAILED(m_.registerServer()));
  SetRegistryPath("");
  std::remove(file);
}

}  // namespace

namespace {

// Type information handed out by an object outlives the object and the class
// factory: it holds the module's lock (DllCanUnloadNow answers S_FALSE) and
// keeps the module mapped through the host's dlclose, for the model's
// interface, its IZarpVersion part, the mesh's and the analysis's alike.
TEST_F(ScriptingHostTest, TypeInformationKeepsTheModuleLoaded) {
  // The model appears twice because its IZarpVersion part gives out type information of its own.
  const std::pair<const CLSID*, const IID*> parts[] = {{&CLSID_ZarpModel2D, &IID_IZarpModel2D},
                                                       {&CLSID_ZarpModel2D, &IID_IZarpVersion},
                                                       {&CLSID_ZarpMesh2D, &IID_IZarpMesh2D},
                                                       {&CLSID_ZarpFem2D, &IID_IZarpFem2D}};
  for (const auto& [clsid, iid] : parts) {
    IDispatch* object = Create(*clsid);
    ASSERT_NE(object, nullptr);
    IDispatch* face = nullptr;
    ASSERT_EQ(object->QueryInterface(*iid, reinterpret_cast<void**>(&face)), S_OK);
    ITypeInfo* ti = nullptr;
    ASSERT_EQ(face->GetTypeInfo(0, 0, &ti), S_OK);
    face->Release();
    object->Release();
    // With the object and its interface released, only ti still holds the lock.
    EXPECT_EQ(m_.canUnload(), S_FALSE);

    // The host lets go of the module: it must stay mapped for ti.
    dlclose(m_.handle);
    m_.handle = nullptr;
    // RTLD_NOLOAD returns a handle only if the module is still loaded and never loads it; the
    // dlclose just after gives back the reference this takes.
    void* still = dlopen(VASKERIN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(still, nullptr) << "the module was unloaded under live type information";
    dlclose(still);
    BSTR names[4] = {};
    UINT count = 0;
    // For IZarpVersion member 1 is IsVersionAtLeast, and for the other three interfaces it is
    // Serialize.
    ASSERT_EQ(ti->GetNames(1, names, 4, &count), S_OK);  // reads the module's table
    ASSERT_GE(count, 1u);
    EXPECT_EQ(BstrToAnsi(names[0]), *iid == IID_IZarpVersion ? "IsVersionAtLeast" : "Serialize");
    for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);

    // Reopened, the module answers S_FALSE until ti goes, then S_OK.
    SetUp();
    EXPECT_EQ(m_.canUnload(), S_FALSE);
    ti->Release();
    // Once ti is released the count drops to zero, which leaves TearDown a module free to unload.
    EXPECT_EQ(m_.canUnload(), S_OK);
  }
}

}  // namespace
