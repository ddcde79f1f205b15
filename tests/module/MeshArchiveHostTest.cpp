// Mesh archives through libvaskerin.so, as a host keeps them: a saved mesh
// whose elements were damaged in the file is refused with the mesh as it was,
// at every scale and position, and the analysis goes on with the mesh held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/ZarpInterfaces.h"
#include "platform/Archive.h"
#include "tests/module/HostObjects.h"
#include "tests/module/LoadedModuleTest.h"

namespace {

using namespace hosttest;

using MeshArchiveHostTest = LeakCheckedModuleTest;

std::vector<uint8_t> Save(IZarpSerializable* object) {
  auto ar = CArchive::ForStoring();
  EXPECT_EQ(object->Serialize(ar.get()), S_OK);
  return ar->Buffer();
}

HRESULT Restore(IZarpSerializable* object, const std::vector<uint8_t>& bytes) {
  auto ar = CArchive::ForLoading(bytes);
  return object->Serialize(ar.get());
}

// The elements and nodes of a stored mesh record (version, element size,
// type, count, node-size flag, then the elements as count and indices, then
// the x and y lists), with the byte position of each element's first index.
struct StoredMesh {
  std::vector<std::vector<int32_t>> elements;
  std::vector<size_t> at;
  std::vector<double> x, y;
};

StoredMesh ReadStoredMesh(const std::vector<uint8_t>& bytes) {
  StoredMesh m;
  auto ar = CArchive::ForLoading(bytes);
  int32_t i = 0;
  double d = 0.0;
  *ar >> i >> d >> i >> i >> i;
  int32_t count = 0;
  *ar >> count;
  for (int32_t e = 0; e < count; ++e) {
    int32_t n = 0;
    *ar >> n;
    m.at.push_back(bytes.size() - ar->Remaining());
    m.elements.emplace_back(static_cast<size_t>(n));
    for (int32_t& v : m.elements.back()) *ar >> v;
  }
  for (std::vector<double>* list : {&m.x, &m.y}) {
    *ar >> count;
    list->resize(static_cast<size_t>(count));
    for (double& v : *list) *ar >> v;
  }
  return m;
}

// The record with node k of element e replaced by `node`.
std::vector<uint8_t> WithNode(std::vector<uint8_t> bytes, const StoredMesh& m, size_t e, size_t k, int32_t node) {
  const size_t p = m.at[e] + 4 * k;
  for (int b = 0; b < 4; ++b) bytes[p + b] = static_cast<uint8_t>(static_cast<uint32_t>(node) >> (8 * b));
  return bytes;
}

// Twice the signed area of element `n`, about its first node.
double TwiceArea(const StoredMesh& m, const std::vector<int32_t>& n) {
  double twice = 0.0;
  const double ox = m.x[n[0]], oy = m.y[n[0]];
  for (size_t k = 0; k < n.size(); ++k) {
    const int32_t a = n[k], b = n[(k + 1) % n.size()];
    twice += (m.x[a] - ox) * (m.y[b] - oy) - (m.x[b] - ox) * (m.y[a] - oy);
  }
  return twice;
}

// Whether every element names distinct nodes, runs counter-clockwise and,
// when a quadrilateral, turns left at every corner: what a meshing gives.
bool ElementsSound(const StoredMesh& m) {
  for (const std::vector<int32_t>& n : m.elements) {
    for (size_t j = 0; j < n.size(); ++j)
      for (size_t k = 0; k < j; ++k)
        if (n[j] == n[k]) return false;
    if (!(TwiceArea(m, n) > 0.0)) return false;
    for (size_t k = 0; k < n.size(); ++k) {
      const int32_t p = n[k], q = n[(k + 1) % n.size()], r = n[(k + 2) % n.size()];
      if (!((m.x[q] - m.x[p]) * (m.y[r] - m.y[q]) - (m.y[q] - m.y[p]) * (m.x[r] - m.x[q]) > 0.0)) return false;
    }
  }
  return true;
}

// The node farthest from element e's first node.
int32_t FarNode(const StoredMesh& m, size_t e) {
  const int32_t a = m.elements[e][0];
  int32_t far = a;
  for (size_t v = 0; v < m.x.size(); ++v)
    if (std::hypot(m.x[v] - m.x[a], m.y[v] - m.y[a]) > std::hypot(m.x[far] - m.x[a], m.y[far] - m.y[a]))
      far = static_cast<int32_t>(v);
  return far;
}

// A quadrilateral whose fourth corner is moved to a node far away, crossed,
// turned, degenerate and overlapping elements: each record is refused, the
// mesh keeps what it held, and the analysis of the bar still gives its exact
// answer. So is every other record with one element index changed.
TEST_F(MeshArchiveHostTest, DamagedElementsAreRefusedWithTheMeshUnchanged) {
  Objects o = CreateObjects();
  ASSERT_NO_FATAL_FAILURE(BuildMeshedBar(o, 1, false));
  const std::vector<uint8_t> saved = Save(o.mesh);
  const StoredMesh m = ReadStoredMesh(saved);
  ASSERT_TRUE(ElementsSound(m));
  size_t quad = m.elements.size() / 2;
  while (quad < m.elements.size() && m.elements[quad].size() != 4) ++quad;
  ASSERT_LT(quad, m.elements.size());
  const std::vector<int32_t>& q = m.elements[quad];
  const size_t next = quad + 1 < m.elements.size() ? quad + 1 : quad - 1;

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Damage damages[] = {
      {"fourth corner moved to a far node", WithNode(saved, m, quad, 3, FarNode(m, quad))},
      {"corners crossed", WithNode(WithNode(saved, m, quad, 2, q[3]), m, quad, 3, q[2])},
      {"turned clockwise",
       WithNode(WithNode(WithNode(WithNode(saved, m, quad, 0, q[3]), m, quad, 1, q[2]), m, quad, 2, q[1]), m,
                quad, 3, q[0])},
      {"one node twice", WithNode(saved, m, quad, 3, q[1])},
      {"laid over its neighbour",
       [&] {
         std::vector<uint8_t> b = saved;
         for (size_t k = 0; k < m.elements[next].size() && k < q.size(); ++k)
           b = WithNode(b, m, quad, k, m.elements[next][k]);
         return b;
       }()},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    EXPECT_EQ(Restore(o.mesh, d.bytes), S_FALSE);
    EXPECT_EQ(Save(o.mesh), saved) << "the mesh is as it was";
  }
  ASSERT_EQ(Calculate(o.fem), 0);
  EXPECT_NEAR(Displacement(o.fem, "pull", 4, 0.5, 0), 4 / kE, 1e-9);

  // Every element's every index moved to every other node: the mesh a meshing
  // gave has no second reading, so each such record is refused.
  for (size_t e = 0; e < m.elements.size(); ++e)
    for (size_t k = 0; k < m.elements[e].size(); ++k)
      for (int32_t v = 0; v < static_cast<int32_t>(m.x.size()); ++v)
        if (v != m.elements[e][k])
          EXPECT_EQ(Restore(o.mesh, WithNode(saved, m, e, k, v)), S_FALSE) << "element " << e << " node " << k;
  EXPECT_EQ(Save(o.mesh), saved);

  o.fem->Release();
  o.mesh->SetModel(nullptr);
  o.mesh->Release();
  o.model->Release();
}

// A meshed bar saved and restored at scales 1e-6 to 1e6 and far from the
// origin: every sound record loads back whole (its elements covering the
// bar's area), every crossed one is refused.
TEST_F(MeshArchiveHostTest, RecordsAreJudgedAlikeAtEveryScaleAndPosition) {
  struct Placement {
    double scale, x0, y0;
  };
  const Placement placements[] = {{1, 0, 0}, {1e-6, 0, 0}, {1e6, 0, 0}, {1, 1e6, -1e6}, {1e-3, 1e3, 1e3},
                                  {1e3, -1e9, 1e9}};
  for (const Placement& p : placements) {
    SCOPED_TRACE("scale " + std::to_string(p.scale) + " at (" + std::to_string(p.x0) + ", " + std::to_string(p.y0) +
                 ")");
    IZarpModel2D* model = Create<IZarpModel2D>(CLSID_ZarpModel2D, IID_IZarpModel2D);
    IZarpMesh2D* mesh = Create<IZarpMesh2D>(CLSID_ZarpMesh2D, IID_IZarpMesh2D);
    IZarpMesh2D* copy = Create<IZarpMesh2D>(CLSID_ZarpMesh2D, IID_IZarpMesh2D);
    ASSERT_TRUE(model && mesh && copy);
    BuildBar(model, 4, 1, p.scale, p.x0, p.y0);
    ASSERT_EQ(mesh->SetModel(model), S_OK);
    mesh->put_ElementType(1);
    mesh->put_ElementSize(0.5 * p.scale);
    mesh->put_BoundarySpacing(0.5 * p.scale);
    ASSERT_TRUE(Mesh(mesh));
    const std::vector<uint8_t> saved = Save(mesh);
    ASSERT_EQ(Restore(copy, saved), S_OK);
    EXPECT_EQ(Save(copy), saved);
    const StoredMesh m = ReadStoredMesh(saved);
    double area = 0.0;
    for (const std::vector<int32_t>& n : m.elements) area += TwiceArea(m, n) / 2.0;
    EXPECT_NEAR(area, 4 * p.scale * p.scale, 1e-9 * 4 * p.scale * p.scale);

    for (size_t e = 0; e < m.elements.size(); ++e) {
      const std::vector<uint8_t> bytes = WithNode(saved, m, e, m.elements[e].size() - 1, FarNode(m, e));
      EXPECT_EQ(Restore(copy, bytes), S_FALSE) << "element " << e;
    }
    EXPECT_EQ(Save(copy), saved);
    mesh->SetModel(nullptr);
    copy->Release();
    mesh->Release();
    model->Release();
  }
}

}  // namespace
