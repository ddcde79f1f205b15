// Several host threads at once, through the module's class objects: each
// creates, edits, saves and restores models of its own, and all read one shared
// model, early and late bound. Run in the ThreadSanitizer build
// (scripts/tsan.sh) this shows any race on the module's, the platform's or the
// geometry's state; in every build it checks each thread's known answers.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "module/VaskerinExports.h"
#include "model/ZarpInterfaces.h"
#include "platform/Archive.h"
#include "platform/Bstr.h"
#include "platform/Variant.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 12;

IZarpModel2D* NewModel() {
  IClassFactory* f = nullptr;
  if (DllGetClassObject(CLSID_ZarpModel2D, IID_IClassFactory, reinterpret_cast<void**>(&f)) != S_OK) return nullptr;
  IZarpModel2D* m = nullptr;
  f->CreateInstance(nullptr, IID_IZarpModel2D, reinterpret_cast<void**>(&m));
  f->Release();
  return m;
}

LONG Figure(IZarpModel2D* m, bool hole, std::initializer_list<std::pair<double, double>> pts) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  hole ? m->BeginHole(&ok) : m->BeginContour(&ok);
  if (!ok) return -1;
  for (auto [x, y] : pts) {
    LONG n = 0;
    m->AddContourPoint(x, y, &n);
  }
  LONG id = -1;
  hole ? m->EndHole(&id) : m->EndContour(&id);
  return id;
}

LONG Count(IZarpModel2D* m, HRESULT (IZarpModel2D::*count)(LONG*)) {
  LONG n = -1;
  (m->*count)(&n);
  return n;
}

// A w x 2 rectangle with a 0.5 square hole at (w/2, 1), a support at node 1, a
// load at node 2 in case `loadCase`, and a material.
bool BuildPlate(IZarpModel2D* m, double w, const std::string& loadCase, LONG* loadId) {
  const double c = w / 2;
  if (Figure(m, false, {{0, 0}, {w, 0}, {w, 2}, {0, 2}}) != 1) return false;
  if (Figure(m, true, {{c - 0.25, 0.75}, {c + 0.25, 0.75}, {c + 0.25, 1.25}, {c - 0.25, 1.25}}) != 1) return false;
  VARIANT_BOOL ok = VARIANT_FALSE;
  m->SetNodeSupport(1, VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, &ok);
  if (!ok) return false;
  BSTR name = AnsiToBstr(loadCase);
  m->AddNodeLoad(2, name, 0, -w, 0, 0, 0, 0, loadId, &ok);
  SysFreeString(name);
  if (!ok) return false;
  BSTR material = AnsiToBstr("C30/37");
  m->SetDefaultMaterial(material, 3.3e7, 0.2, 25.0, &ok);
  SysFreeString(material);
  return ok != VARIANT_FALSE;
}

// Late bound: DefaultThickness put then get through IDispatch.
bool ThicknessThroughDispatch(IZarpModel2D* m, double t) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"DefaultThickness")};
  DISPID id = DISPID_UNKNOWN;
  if (m->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id) != S_OK) return false;
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_R8;
  arg.dblVal = t;
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS putParams{&arg, &put, 1, 1};
  if (m->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &putParams, nullptr, nullptr,
                nullptr) != S_OK)
    return false;
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (m->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr) !=
      S_OK)
    return false;
  const bool same = result.vt == VT_R8 && result.dblVal == t;
  VariantClear(&result);
  return same;
}

// One round of thread t on a model of its own; the number of wrong answers.
int OwnModelRound(int t, int round) {
  int bad = 0;
  auto check = [&bad](bool good) { bad += good ? 0 : 1; };
  const double w = 1.0 + t + 0.125 * round;
  IZarpModel2D* m = NewModel();
  if (!m) return 1;
  LONG loadId = 0;
  check(BuildPlate(m, w, "LC" + std::to_string(t), &loadId));
  check(Count(m, &IZarpModel2D::GetNodeCount) == 8);
  check(Count(m, &IZarpModel2D::GetNodeLoadCount) == 1);
  double x = -1, y = -1;
  VARIANT_BOOL ok = VARIANT_FALSE;
  m->GetNode(2, &x, &y, &ok);
  check(ok && x == w && y == 0);
  LONG found = 0;
  m->FindHoleAt(w / 2, 1, &found, &ok);
  check(ok && found == 1);
  check(ThicknessThroughDispatch(m, 0.1 * (t + 1)));

  // Save and restore into a second model: the same figures, loads and nodes.
  auto store = CArchive::ForStoring();
  check(m->Serialize(store.get()) == S_OK);
  IZarpModel2D* copy = NewModel();
  if (copy) {
    auto load = CArchive::ForLoading(store->Buffer());
    check(copy->Serialize(load.get()) == S_OK);
    check(Count(copy, &IZarpModel2D::GetNodeCount) == 8);
    check(Count(copy, &IZarpModel2D::GetHoleCount) == 1);
    check(Count(copy, &IZarpModel2D::GetNodeLoadCount) == 1);
    copy->GetNode(2, &x, &y, &ok);
    check(ok && x == w && y == 0);
    copy->Release();
  }

  // Edits: the load and the hole go.
  m->DeleteNodeLoad(loadId, &ok);
  check(ok && Count(m, &IZarpModel2D::GetNodeLoadCount) == 0);
  m->DeleteHole(1, &ok);
  check(ok && Count(m, &IZarpModel2D::GetHoleCount) == 0);
  m->Release();
  return bad;
}

// Reads of the shared plate (w = 10); the number of wrong answers.
int SharedReads(IZarpModel2D* shared) {
  int bad = 0;
  auto check = [&bad](bool good) { bad += good ? 0 : 1; };
  check(Count(shared, &IZarpModel2D::GetNodeCount) == 8);
  double x = -1, y = -1;
  VARIANT_BOOL ok = VARIANT_FALSE;
  shared->GetNode(3, &x, &y, &ok);
  check(ok && x == 10 && y == 2);
  LONG contour = 0;
  shared->FindContourAt(1, 1, &contour, &ok);
  check(ok && contour == 1);
  BSTR name = nullptr;
  double E = 0, nu = 0, third = 0;
  shared->GetDefaultMaterial(&name, &E, &nu, &third, &ok);
  check(ok && BstrToAnsi(name) == "C30/37" && E == 3.3e7);
  SysFreeString(name);
  return bad;
}

TEST(ConcurrentModels, ThreadsEditTheirOwnModelsAndReadASharedOne) {
  IZarpModel2D* shared = NewModel();
  ASSERT_NE(shared, nullptr);
  LONG loadId = 0;
  ASSERT_TRUE(BuildPlate(shared, 10, "shared", &loadId));

  std::atomic<int> ready{0};
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        failures[t] += OwnModelRound(t, round);
        failures[t] += SharedReads(shared);
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;

  shared->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "an object or lock leaked";
}

}  // namespace
