// Example host: loads the module the way an application would, builds a wall
// with a round opening through IZarpModel2D, saves it, restores it and checks
// that the restored model reads back the same, meshes it through IZarpMesh2D,
// analyses it through IZarpFem2D (peak stress at the opening, reactions
// against the loads) and draws the mesh coloured by the stress as SVG.
// Usage: vaskerin_host [--svg FILE] [path to libvaskerin.so]
// Without --svg the picture goes to a new file in $TMPDIR (else /tmp).
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// The wall: 10 m x 6 m, 0.25 m thick, a round opening of radius 1.5 m at
// (5, 3); a line load of 12 kN/m down along its top ("Dead") and 50 kN
// sideways at its top right corner ("Live").
constexpr double kWidth = 10.0, kHeight = 6.0, kThickness = 0.25;
constexpr double kTopLoad = -12e3;   // N/m, along y
constexpr double kCornerLoad = 50e3;  // N, along x

// Builds the wall, fixed along its foot and held sideways at its top left
// corner.
int BuildPlate(IZarpModel2D* m) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  LONG id = -1;
  m->BeginContour(&ok);
  const double outer[4][2] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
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
  m->put_DefaultThickness(kThickness);
  m->AddLoadCase(dead.b, &ok);
  m->AddLoadCase(live.b, &ok);
  LONG top = -1;
  m->GetContourEdge(contour, 2, &top, &ok);
  LONG loadId = -1;
  m->AddEdgeLoad(top, dead.b, VARIANT_TRUE, 0, 1, 0, kTopLoad, 0, 0, 0, 0, 0, kTopLoad, 0, 0, 0, 0, &loadId,
                 &ok);
  if (ok != VARIANT_TRUE) return Fail("AddEdgeLoad", E_FAIL);
  LONG topRight = -1;
  m->GetContourNode(contour, 2, &topRight, &ok);
  m->AddNodeLoad(topRight, live.b, kCornerLoad, 0, 0, 0, 0, 0, &loadId, &ok);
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
  std::printf("7. meshed: %d nodes, %d elements (%d quadrilaterals, %d triangles), %d edge node lists\n", nodes,
              elements, quads, elements - quads, edgeLists);
  return 0;
}

// Nodal stresses (sigma_x, sigma_y, tau_xy) of one load case, in Pa.
struct NodeStress {
  double sx = 0, sy = 0, txy = 0;
  // The principal stress of the larger magnitude (at a free edge the only one).
  double Peak() const {
    const double mean = (sx + sy) / 2, radius = std::hypot((sx - sy) / 2, txy);
    return std::fabs(mean + radius) >= std::fabs(mean - radius) ? mean + radius : mean - radius;
  }
  double VonMises() const { return std::sqrt(sx * sx - sx * sy + sy * sy + 3 * txy * txy); }
};

std::vector<NodeStress> ReadStresses(IZarpFem2D* fem, BSTR loadCase, LONG nodes) {
  std::vector<NodeStress> out(static_cast<size_t>(nodes));
  for (LONG n = 0; n < nodes; ++n) {
    NodeStress& s = out[static_cast<size_t>(n)];
    fem->GetStress(loadCase, n, 0, &s.sx);
    fem->GetStress(loadCase, n, 1, &s.sy);
    fem->GetStress(loadCase, n, 2, &s.txy);
  }
  return out;
}

// The mesh nodes on the opening: those of the hole's edges.
std::vector<LONG> HoleNodes(IZarpModel2D* model, IZarpMesh2D* mesh) {
  std::vector<LONG> nodes;
  LONG hole = -1, holeNodes = 0, holeEdges = 0;
  VARIANT_BOOL ok = VARIANT_FALSE;
  model->ResetHoles();
  model->NextHole(&hole, &ok);
  if (ok != VARIANT_TRUE) return nodes;
  model->GetHole(hole, &holeNodes, &holeEdges, &ok);
  for (LONG i = 0; i < holeEdges; ++i) {
    LONG edge = -1, count = 0;
    model->GetHoleEdge(hole, i, &edge, &ok);
    mesh->GetEdgeNodeCount(edge, &count);
    for (LONG k = 0; k < count; ++k) {
      LONG node = -1;
      mesh->GetEdgeNode(edge, k, &node);
      if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
    }
  }
  return nodes;
}

// Analyses the meshed wall in plane stress and prints, per load case, the
// peak stress at the opening against the mean stress the load would cause in
// the wall's full section, and the sum of the reactions against the sum of
// the applied loads.
int AnalysePlate(DllGetClassObjectFn getClassObject, IZarpModel2D* model, IZarpMesh2D* mesh, IZarpFem2D** out) {
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(CLSID_ZarpFem2D, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return Fail("DllGetClassObject(ZarpFem2D)", hr);
  IZarpFem2D* fem = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IZarpFem2D, reinterpret_cast<void**>(&fem));
  factory->Release();
  if (FAILED(hr)) return Fail("CreateInstance(ZarpFem2D)", hr);
  *out = fem;

  if (fem->SetModel(model) != S_OK || fem->SetMesh(mesh) != S_OK) return Fail("SetModel/SetMesh", E_FAIL);
  fem->put_AnalysisType(0);  // 0 plane stress, 1 plane strain, 2 plate bending with grillage beams
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = fem->Calculate(&ok);
  if (hr != S_OK || ok != VARIANT_TRUE) {
    LONG code = 0;
    fem->GetErrorCode(&code);
    std::fprintf(stderr, "Calculate failed with error code %d\n", code);
    return 1;
  }
  LONG nodes = 0, supported = 0;
  mesh->GetNodeCount(&nodes);
  fem->GetSupportedNodeCount(&supported);
  std::printf("8. analysed in plane stress: both load cases solved; %d mesh nodes are supported\n", supported);

  const std::vector<LONG> hole = HoleNodes(model, mesh);
  if (hole.empty()) return Fail("reading the opening's mesh nodes", E_FAIL);
  struct Case {
    const char* name;
    double loadX, loadY;  // N, the sum of the case's loads
    const char* mean;     // what the load causes on average over a horizontal section
    double meanStress;    // Pa
  };
  const Case cases[] = {{"Dead", 0, kTopLoad * kWidth, "vertical", kTopLoad / kThickness},
                        {"Live", kCornerLoad, 0, "shear", kCornerLoad / (kWidth * kThickness)}};
  for (const Case& c : cases) {
    const Text name(c.name);
    const std::vector<NodeStress> stress = ReadStresses(fem, name.b, nodes);
    LONG peakNode = hole.front();
    for (LONG n : hole)
      if (std::fabs(stress[static_cast<size_t>(n)].Peak()) > std::fabs(stress[static_cast<size_t>(peakNode)].Peak()))
        peakNode = n;
    double x = 0, y = 0;
    mesh->GetNode(peakNode, &x, &y);
    const double peak = stress[static_cast<size_t>(peakNode)].Peak();
    std::printf("  load case \"%s\": peak stress at the opening %.1f kPa (%s) at (%.2f, %.2f) m;\n"
                "    the mean %s stress over a horizontal section of the wall is %.1f kPa\n",
                c.name, peak / 1e3, peak < 0 ? "compression" : "tension", x, y, c.mean, c.meanStress / 1e3);

    double rx = 0, ry = 0;
    for (LONG i = 0; i < supported; ++i) {
      LONG node = -1;
      double fx = 0, fy = 0;
      fem->GetReactionByIndex(name.b, i, 0, &node, &fx, &ok);
      fem->GetReactionByIndex(name.b, i, 1, &node, &fy, &ok);
      rx += fx;
      ry += fy;
    }
    // Rounded to the printed digits, so that a tiny negative prints as 0.
    const auto kN = [](double v) { return std::round(v) / 1e3 + 0.0; };
    std::printf("    reactions sum to (%.3f, %.3f) kN against loads of (%.3f, %.3f) kN\n", kN(rx), kN(ry), kN(c.loadX),
                kN(c.loadY));
    const double imbalance = std::hypot(rx + c.loadX, ry + c.loadY) / std::hypot(c.loadX, c.loadY);
    if (!(imbalance < 1e-9)) return Fail("reactions do not balance the loads", E_FAIL);
  }
  return 0;
}

// A colour of the ramp dark blue, teal, green, yellow for t in 0 .. 1.
void RampColour(double t, int rgb[3]) {
  static const int stops[5][3] = {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * 4;
  const int k = std::min(static_cast<int>(t), 3);
  for (int i = 0; i < 3; ++i)
    rgb[i] = static_cast<int>(std::lround(stops[k][i] + (t - k) * (stops[k + 1][i] - stops[k][i])));
}

// Writes an SVG picture of the mesh, each element filled by the mean von
// Mises stress of its nodes under `loadCase`, with a colour scale.
int WritePicture(const char* path, IZarpFem2D* fem, IZarpMesh2D* mesh, const char* loadCase) {
  LONG nodes = 0, elements = 0;
  mesh->GetNodeCount(&nodes);
  mesh->GetElementCount(&elements);
  const Text name(loadCase);
  const std::vector<NodeStress> stress = ReadStresses(fem, name.b, nodes);
  std::vector<double> value(static_cast<size_t>(elements));
  std::vector<std::vector<LONG>> corners(static_cast<size_t>(elements));
  double low = 0, high = 0;
  for (LONG e = 0; e < elements; ++e) {
    LONG isQuad = 0, n[4] = {0, 0, 0, 0};
    mesh->GetElement(e, &isQuad, &n[0], &n[1], &n[2], &n[3]);
    auto& c = corners[static_cast<size_t>(e)];
    c.assign(n, n + (isQuad ? 4 : 3));
    double sum = 0;
    for (LONG k : c) sum += stress[static_cast<size_t>(k)].VonMises();
    value[static_cast<size_t>(e)] = sum / static_cast<double>(c.size());
    low = e == 0 ? value[0] : std::min(low, value[static_cast<size_t>(e)]);
    high = e == 0 ? value[0] : std::max(high, value[static_cast<size_t>(e)]);
  }

  FILE* f = std::fopen(path, "w");
  if (!f) {
    std::fprintf(stderr, "cannot write %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  const double scale = 60, margin = 20, legend = 90;  // pixels per metre, border, colour-scale column
  const double w = kWidth * scale + 2 * margin + legend, h = kHeight * scale + 2 * margin + 30;
  std::fprintf(f,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
               "font-family=\"sans-serif\" font-size=\"13\">\n"
               "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
               "<text x=\"%.0f\" y=\"%.0f\">Wall with an opening: von Mises stress, load case \"%s\"</text>\n",
               w, h, margin, margin + 2, loadCase);
  const double top = margin + 20;
  for (LONG e = 0; e < elements; ++e) {
    int rgb[3];
    RampColour(high > low ? (value[static_cast<size_t>(e)] - low) / (high - low) : 0.0, rgb);
    std::fprintf(f, "<polygon fill=\"rgb(%d,%d,%d)\" stroke=\"#333\" stroke-width=\"0.3\" points=\"", rgb[0], rgb[1],
                 rgb[2]);
    for (LONG k : corners[static_cast<size_t>(e)]) {
      double x = 0, y = 0;
      mesh->GetNode(k, &x, &y);
      std::fprintf(f, "%.2f,%.2f ", margin + x * scale, top + (kHeight - y) * scale);
    }
    std::fprintf(f, "\"/>\n");
  }
  // The colour scale: ten steps from the lowest element value to the highest.
  const double lx = margin + kWidth * scale + 20, steps = 10, step = kHeight * scale / steps;
  for (int i = 0; i < steps; ++i) {
    int rgb[3];
    RampColour((steps - 1 - i + 0.5) / steps, rgb);
    std::fprintf(f, "<rect x=\"%.0f\" y=\"%.1f\" width=\"18\" height=\"%.1f\" fill=\"rgb(%d,%d,%d)\"/>\n", lx,
                 top + i * step, step + 0.5, rgb[0], rgb[1], rgb[2]);
  }
  std::fprintf(f,
               "<text x=\"%.0f\" y=\"%.0f\">%.0f kPa</text>\n<text x=\"%.0f\" y=\"%.0f\">%.0f kPa</text>\n"
               "</svg>\n",
               lx + 22, top + 10, high / 1e3, lx + 22, top + kHeight * scale, low / 1e3);
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::printf("9. drew the mesh coloured by the von Mises stress of \"%s\": %s\n", loadCase, path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = VASKERIN_MODULE_PATH;
  const char* svgPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--svg") == 0 && i + 1 < argc) {
      svgPath = argv[++i];
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: %s [--svg FILE] [path to libvaskerin.so]\n", argv[0]);
      return 2;
    } else {
      path = argv[i];
    }
  }

  std::printf("Vaskerin example host: a wall with a round opening, from a model to a mesh to its stresses\n");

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
  std::printf("1. loaded %s\n", path);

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
    std::printf("2. registered %s in a temporary registry\n", progId.c_str());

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
  std::printf("3. created a ZarpModel2D; 4. module version %s\n", BstrToAnsi(text).c_str());
  SysFreeString(text);

  // 5. Build a plate with a circular hole, supports, two load cases and a material.
  if (BuildPlate(model) != 0) return 1;

  // 6. Save it to a file, load it into a second model, and compare summaries.
  const std::string archivePath = std::string(dir) + "/plate.vsk";
  IZarpModel2D* restored = nullptr;
  if (SaveAndRestore(factoryOf(getClassObject), model, archivePath, &restored) != 0) return 1;
  const std::string before = Summary(model);
  const std::string after = Summary(restored);
  std::printf("5. built the wall; 6. saved it to a file and loaded it into a second model:\n%s", before.c_str());
  std::printf("  restored model: %s\n", before == after ? "matches" : "DIFFERS");
  if (before != after) {
    std::printf("%s", after.c_str());
    return 1;
  }
  std::remove(archivePath.c_str());

  // 7. Mesh the plate and print the node and element counts.
  IZarpMesh2D* mesh = nullptr;
  if (MeshPlate(getClassObject, model, &mesh) != 0) return 1;

  // 8. Analyse it: peak stress at the opening and the reactions per load case.
  IZarpFem2D* fem = nullptr;
  if (AnalysePlate(getClassObject, model, mesh, &fem) != 0) return 1;

  // 9. Draw the mesh coloured by the stress, into the file given with --svg or
  //    a new file in the temporary directory.
  std::string picture;
  if (svgPath) {
    picture = svgPath;
  } else {
    const char* tmp = getenv("TMPDIR");
    picture = std::string(tmp && *tmp ? tmp : "/tmp") + "/vaskerin_wall_XXXXXX.svg";
    const int fd = mkstemps(picture.data(), 4);
    if (fd < 0) return Fail("mkstemps", E_FAIL);
    close(fd);
  }
  // A picture that cannot be written still lets the walk release everything.
  const int pictureStatus = WritePicture(picture.c_str(), fem, mesh, "Dead");

  // 10. Release everything (the analysis and the mesh first let go of what
  //     they link); the module must then agree to be unloaded.
  fem->Release();
  mesh->SetModel(nullptr);
  mesh->Release();
  restored->Release();
  version->Release();
  model->Release();
  hr = canUnload();
  std::printf("10. released every object; DllCanUnloadNow: %s\n", hr == S_OK ? "S_OK" : "S_FALSE");
  if (hr != S_OK) return Fail("DllCanUnloadNow", hr);

  // 11. Unregister, remove the temporary store and close the module.
  hr = unregisterServer();
  if (FAILED(hr)) return Fail("DllUnregisterServer", hr);
  SetRegistryPath("");
  std::remove(registry.c_str());
  std::remove((registry + ".lock").c_str());  // the store's lock file
  rmdir(dir);
  dlclose(module);
  std::printf("11. unregistered, removed the temporary registry and closed the module\n");
  return pictureStatus;
}
