// Globals of the module and its four entry points.
#include "module/VaskerinModule.h"

#include "fem/ZarpFem2D.h"
#include "mesh/ZarpMesh2D.h"
#include "model/ComBoundary.h"
#include "module/VaskerinExports.h"
#include "module/ZarpModel2DObject.h"
#include "platform/Registry.h"

namespace {

ObjectMapEntry g_objectMap[] = {
    VK_OBJECT_ENTRY(CLSID_ZarpModel2D, ZarpModel2DObject, "VASKERIN.ZarpModel2D.2", "VASKERIN.ZarpModel2D"),
    VK_OBJECT_ENTRY(CLSID_ZarpMesh2D, ZarpMesh2D, "VASKERIN.ZarpMesh2D.2", "VASKERIN.ZarpMesh2D"),
    VK_OBJECT_ENTRY(CLSID_ZarpFem2D, ZarpFem2D, "VASKERIN.ZarpFem2D.2", "VASKERIN.ZarpFem2D"),
    VK_OBJECT_MAP_END,
};

// Construction order: COM module, application object, then its lifetime
// guard (runs InitInstance now and ExitInstance at unload).
CComModule g_module;
CVaskerinApp theApp;
CWinAppLifetime theAppLifetime(theApp);

HRESULT FromRegistry(RegistryResult r, HRESULT failure) { return r == RegistryResult::ok ? S_OK : failure; }

}  // namespace

CComModule& VaskerinComModule() { return g_module; }

BOOL CVaskerinApp::InitInstance() {
  g_module.Init(g_objectMap, &g_module, &LIBID_VASKERINLib);  // result not examined
  return CWinApp::InitInstance();
}

int CVaskerinApp::ExitInstance() {
  g_module.Term();
  return CWinApp::ExitInstance();
}

HRESULT DllCanUnloadNow() {
  return (AfxDllCanUnloadNow() == S_OK && g_module.GetLockCount() == 0) ? S_OK : S_FALSE;
}

// The entry points run inside the interface boundary too: no exception
// reaches the host.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return ComBoundary(E_UNEXPECTED, [&] { return g_module.GetClassObject(clsid, iid, out); });
}

HRESULT DllRegisterServer() {
  return ComBoundary(E_UNEXPECTED, [] {
    // Written as one edit: a failure leaves the store as it was.
    HRESULT hr = S_OK;
    const RegistryResult r = EditRegistry([&](RegistryStore& store) {
      hr = g_module.RegisterServer(store, &ZarpTypeLibrary());
      return SUCCEEDED(hr);
    });
    return FAILED(hr) ? hr : FromRegistry(r, REGDB_E_WRITEREGDB);
  });
}

HRESULT DllUnregisterServer() {
  return ComBoundary(E_UNEXPECTED, [] {
    HRESULT hr = S_OK;
    const RegistryResult r = EditRegistry([&](RegistryStore& store) {
      hr = g_module.UnregisterServer(store, &ZarpTypeLibrary());
      return true;
    });
    return FAILED(hr) ? hr : FromRegistry(r, REGDB_E_WRITEREGDB);
  });
}
