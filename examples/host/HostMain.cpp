// Example host: loads the module the way an application would.
// Usage: vaskerin_host [path to libvaskerin.so]
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "module/VaskerinExports.h"
#include "module/ZarpInterfaces.h"
#include "platform/Bstr.h"
#include "platform/ComRegistration.h"
#include "platform/Registry.h"

namespace {

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : VASKERIN_MODULE_PATH;

  // 1. Open the module and find its four entry points.
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(module, "DllCanUnloadNow"));
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
  auto registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
  auto unregisterServer = reinterpret_cast<DllUnregisterServerFn>(dlsym(module, "DllUnregisterServer"));
  if (!canUnload || !getClassObject || !registerServer || !unregisterServer) {
    std::fprintf(stderr, "%s lacks an entry point\n", path);
    return 1;
  }
  std::printf("loaded %s\n", path);

  // 2. Register it into a temporary registry store.
  char dir[] = "/tmp/vaskerin_host_XXXXXX";
  if (!mkdtemp(dir)) return Fail("mkdtemp", E_FAIL);
  const std::string registry = std::string(dir) + "/registry";
  SetRegistryPath(registry);
  HRESULT hr = registerServer();
  if (FAILED(hr)) return Fail("DllRegisterServer", hr);
  RegistryStore store;
  std::string progId;
  if (ReadRegistry(&store) == RegistryResult::ok &&
      store.GetValue("VASKERIN.ZarpModel2D\\CurVer", "", &progId) == RegistryResult::ok)
    std::printf("registered %s\n", progId.c_str());

  // 3. Get the class object of ZarpModel2D and create a model.
  IClassFactory* factory = nullptr;
  hr = getClassObject(CLSID_ZarpModel2D, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return Fail("DllGetClassObject", hr);
  IZarpModel2D* model = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IZarpModel2D, reinterpret_cast<void**>(&model));
  factory->Release();
  if (FAILED(hr)) return Fail("CreateInstance", hr);

  // 4. Print the module version through IZarpVersion.
  IZarpVersion* version = nullptr;
  hr = model->QueryInterface(IID_IZarpVersion, reinterpret_cast<void**>(&version));
  if (FAILED(hr)) return Fail("QueryInterface(IZarpVersion)", hr);
  BSTR text = nullptr;
  hr = version->GetVersion(&text);
  if (FAILED(hr)) return Fail("GetVersion", hr);
  std::printf("module version %s\n", BstrToAnsi(text).c_str());
  SysFreeString(text);

  // 5. Release everything; the module must then agree to be unloaded.
  version->Release();
  model->Release();
  hr = canUnload();
  std::printf("DllCanUnloadNow: %s\n", hr == S_OK ? "S_OK" : "S_FALSE");
  if (hr != S_OK) return Fail("DllCanUnloadNow", hr);

  // 6. Unregister, remove the temporary store and close the module.
  hr = unregisterServer();
  if (FAILED(hr)) return Fail("DllUnregisterServer", hr);
  SetRegistryPath("");
  std::remove(registry.c_str());
  std::remove((registry + ".lock").c_str());  // the store's lock file
  rmdir(dir);
  dlclose(module);
  return 0;
}
