// Example host: loads the module the way an application would, builds a wall
// with a round opening through IZarpModel2D, saves it, restores it and checks
// that the restored model reads back the same, then meshes it through
// IZarpMesh2D.
// Usage: vaskerin_host [path to libvaskerin.so]
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "module/VaskerinExports.h"
#include "model/ZarpInterfaces.h"
#include "platform/Archive.h"
#include "platform/Bstr.h"
#include "platform/ComRegistration.h"
#include "platform/Registry.h"
#include "platform/Variant.h"

namespace {

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
  return 1;
}


// A BSTR that frees itself.
struct Text {
  explicit Text(const char* s) : b(AnsiToBstr(s)) {}
  ~Text() { SysFreeString(b); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  BSTR b;
};

IClassFactory* factoryOf(DllGetClassObjectFn getClassObject) {
  IClassFactory* factory = nullptr;
  if (FAILED(getClassObject(CLSID_ZarpModel2D, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
    return nullptr;
  return factory;
}

// A 10 m x 6 m wall, 0.25 m thick, with a round opening of radius 1.5 m at
// (5, 3), fixed along its foot, under its own weight ("Dead") and a point load
// at a top corner ("Live").
int BuildPlate(IZarpModel2D* m) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  LONG id = -1;
  m->BeginContour(&ok);
  const double outer[4][2] = {{0, 0}, {10, 0}, {10, 6}, {0, 6}};
  for (const auto& p : outer) m->AddContourPoint(p[0], p[1], &id);
  LONG contour = -1;
  m->EndContour(&contour);
  if (contour < 1) return Fail("EndContour", E_FAIL);

  const double cx = 5, cy = 3, r = 1.5;
  m->BeginHole(&ok);
  const double hole[4][2] = {{cx + r, cy}, {cx, cy + r}, {cx - r, cy}, {cx, cy - r}};
  for (const auto& p : hole) m->AddContourPoint(p[0], p[1], &id);
  LONG holeId = -1;
  m->EndHole(&holeId);
  if (holeId < 1) return Fail("EndHole", E_FAIL);
  // Each quarter becomes an arc bulging away from the centre.
  for (LONG i = 0; i < 4; ++i) {
    LONG edge = -1;
    m->GetHoleEdge(holeId, i, &edge, &ok);
    double mx = 0, my = 0;
    m->GetEdgeMidpoint(edge, &mx, &my, &ok);
    m->SetEdgeArc(edge, r, cx + 2 * (mx - cx), cy + 2 * (my - cy), &ok);
    if (ok != VARIANT_TRUE) return Fail("SetEdgeArc", E_FAIL);
  }

  // Foot fixed in both directions; top-left corner held horizontally.
  LONG foot = -1;
  m->GetContourEdge(contour, 0, &foot, &ok);
  m->SetEdgeSupport(foot, VARIANT_TRUE, 1, 1, 0, 0, 0, 0, &ok);
  if (ok != VARIANT_TRUE) return Fail("SetEdgeSupport", E_FAIL);
  LONG corner = -1;
  m->GetContourNode(contour, 3, &corner, &ok);
  m->SetNodeSupport(corner, 1, 0, 0, 0, 0, 0, &ok);

  const Text material("C30/37"), dead("Dead"), live("Live");
  m->SetDefaultMaterial(material.b, 33e9, 0.2, 25000, &ok);
  m->put_DefaultThickness(0.25);
  m->AddLoadCase(dead.b, &ok);
  m->AddLoadCase(live.b, &ok);
  LONG top = -1;
  m->GetContourEdge(contour, 2, &top, &ok);
  LONG loadId = -1;
  m->AddEdgeLoad(top, dead.b, VARIANT_TRUE, 0, 1, 0, -12e3, 0, 0, 0, 0, 0, -12e3, 0, 0, 0, 0, &loadId,
                 &ok);
  if (ok != VARIANT_TRUE) return Fail("AddEdgeLoad", E_FAIL);
  LONG topRight = -1;
  m->GetContourNode(contour, 2, &topRight, &ok);
  m->AddNodeLoad(topRight, live.b, 50e3, 0, 0, 0, 0, 0, &loadId, &ok);
  if (ok != VARIANT_TRUE) return Fail("AddNodeLoad", E_FAIL);
  m->Validate(&ok);
  return ok == VARIANT_TRUE ? 0 : Fail("Validate", E_FAIL);
}

// Stores `m` to a file and loads the file into a new model.
int SaveAndRestore(IClassFactory* factory, IZarpModel2D* m, const std::string& path,
                   IZarpModel2D** restored) {
  if (!factory) return Fail("DllGetClassObject", E_FAIL);
  {
    auto ar = CArchive::OpenFile(path, CArchive::store);
    if (!ar) return Fail("open archive for storing", E_FAIL);
    if (m->Serialize(ar.get()) != S_OK) return Fail("Serialize (store)", E_FAIL);
    ar->Close();
  }
  HRESULT hr = factory->CreateInstance(nullptr, IID_IZarpModel2D, reinterpret_cast<void**>(restored));
  factory->Release();
  if (FAILED(hr)) return Fail("CreateInstance", hr);
  auto ar = CArchive::OpenFile(path, CArchive::load);
  if (!ar) return Fail("open archive for loading", E_FAIL);
  try {
    if ((*restored)->Serialize(ar.get()) != S_OK) return Fail("Serialize (load)", E_FAIL);
  } catch (const CArchiveException& e) {
    return Fail("Serialize (load)", static_cast<HRESULT>(e.m_cause));
  }
  return 0;
}

// A text summary of what a host reads back from a model.
std::string Summary(IZarpModel2D* m) {
  char line[256];
  std::string out;
  LONG contours = 0, holes = 0, nodes = 0, edges = 0, nodeSupports = 0, edgeSupports = 0;
  LONG cases = 0, nodeLoads = 0, edgeLoads = 0;
  m->GetContourCount(&contours);
  m->GetHoleCount(&holes);
  m->GetNodeCount(&nodes);
  m->GetEdgeCount(&edges);
  m->GetNodeSupportCount(&nodeSupports);
  m->GetEdgeSupportCount(&edgeSupports);
  m->GetLoadCaseCount(&cases);
  m->GetNodeLoadCount(&nodeLoads);
  m->GetEdgeLoadCount(&edgeLoads);
  std::snprintf(line, sizeof line,
                "  %d contour, %d hole, %d nodes, %d edges\n"
                "  supports: %d node, %d edge; loads: %d node, %d edge\n",
                contours, holes, nodes, edges, nodeSupports, edgeSupports, nodeLoads, edgeLoads);
  out += line;

  VARIANT_BOOL ok = VARIANT_FALSE;
  BSTR name = nullptr;
  double E = 0, nu = 0, weight = 0, t = 0;
  m->GetDefaultMaterial(&name, &E, &nu, &weight, &ok);
  m->get_DefaultThickness(&t);
  std::snprintf(line, sizeof line, "  material %s: E = %.4g Pa, nu = %.3g; thickness %.3g m\n",
                BstrToAnsi(name).c_str(), E, nu, t);
  SysFreeString(name);
  out += line;

  out += "  load cases:";
  m->ResetLoadCases();
  for (LONG i = 0; i < cases; ++i) {
    name = nullptr;
    m->NextLoadCase(&name, &ok);
    if (ok != VARIANT_TRUE) break;
    out += " \"" + BstrToAnsi(name) + "\"";
    SysFreeString(name);
  }
  out += "\n";

  LONG hole = -1, edge = -1;
  m->ResetHoles();
  m->NextHole(&hole, &ok);
  m->GetHoleEdge(hole, 0, &edge, &ok);
  double cx = 0, cy = 0, r = 0, a1 = 0, a2 = 0;
  VARIANT_BOOL flag = 0;
  m->GetEdgeArc(edge, &cx, &cy, &r, &a1, &a2, &flag, &ok);
  VARIANT outline;
  VariantInit(&outline);
  m->GetHoleOutline(hole, &outline, &ok);
  LONG upper = -1;
  if (ok == VARIANT_TRUE && (outline.vt & VT_ARRAY)) SafeArrayGetUBound(outline.parray, 1, &upper);
  VariantClear(&outline);
  std::snprintf(line, sizeof line,
                "  hole edges are arcs about (%.3f, %.3f), radius %.3f; outline of %d points\n", cx, cy, r,
                upper + 1);
  out += line;
  return out;
}

// Meshes the model with a mesh object of the module: quadrilaterals of about
// 0.25 m, arcs split at 0.25 m, then prints what a host reads back.
int MeshPlate(DllGetClassObjectFn getClassObject, IZarpModel2D* model, IZarpMesh2D** out) {
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(CLSID_ZarpMesh2D, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return Fail("DllGetClassObject(ZarpMesh2D)", hr);
  IZarpMesh2D* mesh = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IZarpMesh2D, reinterpret_cast<void**>(&mesh));
  factory->Release();
  if (FAILED(hr)) return Fail("CreateInstance(ZarpMesh2D)", hr);
  *out = mesh;

  hr = mesh->SetModel(model);
  if (hr != S_OK) return Fail("SetModel", hr);
  mesh->put_ElementType(1);  // 0 triangles, 1 quadrilaterals
  mesh->put_ElementSize(0.25);
  mesh->put_BoundarySpacing(0.25);
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = mesh->GenerateMesh(&ok);
  if (hr != S_OK || ok != VARIANT_TRUE) return Fail("GenerateMesh", hr);

  LONG nodes = 0, elements = 0, edgeLists = 0, quads = 0;
  mesh->GetNodeCount(&nodes);
  mesh->GetElementCount(&elements);
  mesh->GetEdgeNodeListCount(&edgeLists);
  for (LONG e = 0; e < elements; ++e) {
    LONG isQuad = 0, n1 = 0, n2 = 0, n3 = 0, n4 = 0;
    mesh->GetElement(e, &isQuad, &n1, &n2, &n3, &n4);
    quads += isQuad;
  }
  std::printf("mesh: %d nodes, %d elements (%d quadrilaterals, %d triangles), %d edge node lists\n", nodes,
              elements, quads, elements - quads, edgeLists);
  return 0;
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

  // 5. Build a plate with a circular hole, supports, two load cases and a material.
  if (BuildPlate(model) != 0) return 1;

  // 6. Save it to a file, load it into a second model, and compare summaries.
  const std::string archivePath = std::string(dir) + "/plate.vsk";
  IZarpModel2D* restored = nullptr;
  if (SaveAndRestore(factoryOf(getClassObject), model, archivePath, &restored) != 0) return 1;
  const std::string before = Summary(model);
  const std::string after = Summary(restored);
  std::printf("saved model:\n%s", before.c_str());
  std::printf("restored model: %s\n", before == after ? "matches" : "DIFFERS");
  if (before != after) {
    std::printf("%s", after.c_str());
    return 1;
  }
  std::remove(archivePath.c_str());

  // 7. Mesh the plate and print the node and element counts.
  IZarpMesh2D* mesh = nullptr;
  if (MeshPlate(getClassObject, model, &mesh) != 0) return 1;

  // 8. Release everything (the mesh first lets go of its model); the module
  //    must then agree to be unloaded.
  mesh->SetModel(nullptr);
  mesh->Release();
  restored->Release();
  version->Release();
  model->Release();
  hr = canUnload();
  std::printf("DllCanUnloadNow: %s\n", hr == S_OK ? "S_OK" : "S_FALSE");
  if (hr != S_OK) return Fail("DllCanUnloadNow", hr);

  // 9. Unregister, remove the temporary store and close the module.
  hr = unregisterServer();
  if (FAILED(hr)) return Fail("DllUnregisterServer", hr);
  SetRegistryPath("");
  std::remove(registry.c_str());
  std::remove((registry + ".lock").c_str());  // the store's lock file
  rmdir(dir);
  dlclose(module);
  return 0;
}
