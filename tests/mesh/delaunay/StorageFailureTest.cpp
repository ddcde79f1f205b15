// Every allocation of a meshing run made to fail in turn: the run ends
// either with a sound mesh (the failure was absorbed) or as an abort for
// exhausted storage, never as a success or band failure with elements
// missing. The test program's operator new counts allocations and fails the
// chosen one while a run is armed; otherwise it is malloc and free (the
// address sanitizer still guards that memory, but no longer tells new from
// malloc in this program).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "mesh/delaunay/MH_RegularMesh.h"

namespace {

// Allocations left before the one that fails; negative: none fails.
long gFailIn = -1;
// Allocations counted while armed.
long gCounted = 0;
bool gArmed = false;

void* Allocate(std::size_t n, bool nothrow) {
  if (gArmed) {
    ++gCounted;
    if (gFailIn >= 0 && gFailIn-- == 0) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
  }
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p && !nothrow) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n, false); }
void* operator new[](std::size_t n) { return Allocate(n, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, true); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// A square with a round hole, fed as the pipeline does.
void Feed(MH_RegularMesh& mesh) {
  auto add = [&](double x, double y) {
    MH_Node n(x, y, 0);
    n.kind = MH_KindInput;
    return int32_t(mesh.nodes.Add(n));
  };
  MH_Loop outer;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) outer.AddNode(add(x, y));
  mesh.loops.push_back(outer);
  MH_Loop hole;
  hole.SetHoleFlag(1);
  for (int k = 0; k < 12; ++k) {
    const double a = -2 * M_PI * k / 12;
    hole.AddNode(add(5 + 2 * std::cos(a), 5 + 2 * std::sin(a)));
  }
  mesh.loops.push_back(hole);
}

double ElementArea(const MH_RegularMesh& mesh) {
  double area = 0;
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& el = mesh.elements.At(e);
    for (int k = 0; k < el.count; ++k)
      area += mesh.nodes.At(uint32_t(el.nodes[k])).Cross(mesh.nodes.At(uint32_t(el.nodes[(k + 1) % el.count]))) / 2;
  }
  return area;
}

TEST(StorageFailure, EveryFailedAllocationEndsSoundOrAsAnAbort) {
  double region = 100;
  for (int k = 0; k < 12; ++k) region -= 0.5 * 4 * std::sin(2 * M_PI / 12);  // the 12-gon of radius 2
  for (bool quality : {true, false}) {
    auto run = [&](long failIn, MH_MeshResult& code, double& area, const MH_Abort*& abort,
                   MH_RegularMesh& mesh) {
      mesh.SetElementSize(1.0);
      Feed(mesh);
      gCounted = 0;
      gFailIn = failIn;
      gArmed = true;
      code = quality ? mesh.GenerateQualityMesh() : mesh.TriangulateNodes();
      gArmed = false;
      gFailIn = -1;
      area = ElementArea(mesh);
      abort = mesh.LastAbort();
    };
    long total = 0;
    {
      MH_RegularMesh mesh;
      MH_MeshResult code;
      double area;
      const MH_Abort* abort;
      run(-1, code, area, abort, mesh);
      ASSERT_EQ(code, MH_MeshResult::Done);
      total = gCounted;
    }
    ASSERT_GT(total, 0);
    for (long failIn = 0; failIn < total; ++failIn) {
      SCOPED_TRACE(::testing::Message() << (quality ? "quality mesh" : "triangulation") << ", allocation "
                                        << failIn << " of " << total << " fails");
      MH_RegularMesh mesh;
      MH_MeshResult code;
      double area;
      const MH_Abort* abort;
      run(failIn, code, area, abort, mesh);
      if (code == MH_MeshResult::Done) {
        EXPECT_NEAR(area, region, 1e-9 * region);
      } else {
        ASSERT_EQ(code, MH_MeshResult::Aborted);
        ASSERT_NE(abort, nullptr);
        EXPECT_EQ(abort->Reason(), MH_AbortReason::StorageExhausted) << abort->what();
      }
    }
  }
}

}  // namespace
