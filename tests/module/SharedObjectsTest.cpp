// One linked model, mesh and analysis used by eight host threads at once
// through libvaskerin.so: meshing, analysing, reading and saving, and support
// edits that the model passes on to its mesh. Every answer is the one a
// single thread gets, nothing crashes and nothing waits forever. Run in the
// ThreadSanitizer build (scripts/tsan.sh) this also shows any race between
// the calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "model/ZarpInterfaces.h"
#include "platform/Archive.h"
#include "tests/module/HostObjects.h"
#include "tests/module/LoadedModuleTest.h"

namespace {

using namespace hosttest;

constexpr int kThreads = 8;
constexpr int kRounds = 8;

using SharedObjectsTest = LeakCheckedModuleTest;

std::vector<uint8_t> Save(IZarpSerializable* object) {
  auto ar = CArchive::ForStoring();
  return object->Serialize(ar.get()) == S_OK ? ar->Buffer() : std::vector<uint8_t>{};
}

HRESULT Restore(IZarpSerializable* object, const std::vector<uint8_t>& bytes) {
  auto ar = CArchive::ForLoading(bytes);
  return object->Serialize(ar.get());
}

TEST_F(SharedObjectsTest, EightThreadsMeshAnalyseReadAndSaveOneLinkedSet) {
  Objects o = CreateObjects();
  ASSERT_NO_FATAL_FAILURE(BuildMeshedBar(o, 1, true));
  ASSERT_EQ(Calculate(o.fem), 0);
  // What one thread sees: the meshing is repeatable, so every meshing gives
  // this record, and the bar's end moves 4 / E.
  const std::vector<uint8_t> meshRecord = Save(o.mesh);
  LONG nodes = 0, elements = 0;
  o.mesh->GetNodeCount(&nodes);
  o.mesh->GetElementCount(&elements);
  ASSERT_GT(elements, 0);

  std::atomic<int> ready{0};
  std::vector<std::string> wrong(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      auto check = [&](bool good, const char* what) {
        if (!good && wrong[t].empty()) wrong[t] = what;
      };
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        // Each thread starts its round with another call, so every pair of
        // kinds meets.
        for (int step = 0; step < 5; ++step) switch ((t + round + step) % 5) {
            case 0: {
              check(Mesh(o.mesh), "meshing");
              LONG n = -1, e = -1;
              o.mesh->GetNodeCount(&n);
              o.mesh->GetElementCount(&e);
              check(n == nodes && e == elements, "node and element counts");
              break;
            }
            case 1: {
              check(Calculate(o.fem) == 0, "analysis");
              // The bar's answer; none when another thread meshed again
              // since (the results belonged to the mesh before).
              double u = 1e300;
              const HRESULT hr = o.fem->GetDisplacementAt(Text("pull"), 4, 0.5, 0, &u);
              check((hr == S_OK && std::abs(u - 4 / kE) < 1e-9) || (hr == S_FALSE && u == 0.0),
                    "displacement at the end");
              break;
            }
            case 2: {
              check(Save(o.mesh) == meshRecord, "mesh record");
              IZarpFem2D* copy = Create<IZarpFem2D>(CLSID_ZarpFem2D, IID_IZarpFem2D);
              check(copy != nullptr && Restore(copy, Save(o.fem)) == S_OK, "results record");
              if (copy != nullptr) copy->Release();
              break;
            }
            case 3: {
              IZarpModel2D* copy = Create<IZarpModel2D>(CLSID_ZarpModel2D, IID_IZarpModel2D);
              LONG n = -1;
              check(copy != nullptr && Restore(copy, Save(o.model)) == S_OK && copy->GetNodeCount(&n) == S_OK &&
                        n == 4,
                    "model record");
              if (copy != nullptr) copy->Release();
              break;
            }
            default: {
              // The support it has: the model tells its mesh, which rebuilds
              // the same attributes.
              VARIANT_BOOL ok = 0;
              check(o.model->SetNodeSupport(1, 0, -1, 0, 0, 0, 0, &ok) == S_OK && ok != 0, "support edit");
              for (LONG e = 0; e < elements; ++e) {
                LONG quad = 0, n[4] = {-1, -1, -1, -1};
                check(o.mesh->GetElement(e, &quad, &n[0], &n[1], &n[2], &n[3]) == S_OK && n[0] >= 0 && n[0] < nodes,
                      "element read");
              }
              break;
            }
          }
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], "") << "thread " << t;

  o.model->SetLinkedMesh(nullptr);
  o.fem->Release();
  o.mesh->SetModel(nullptr);
  o.mesh->Release();
  o.model->Release();
}

}  // namespace
