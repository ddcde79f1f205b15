// A fixture that loads libvaskerin.so with dlopen, as a host does, and
// creates objects through the module's class factories.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "model/ZarpInterfaces.h"
#include "module/VaskerinExports.h"
#include "tests/module/HostObjects.h"

class LoadedModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(VASKERIN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    canUnload_ = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle_, "DllCanUnloadNow"));
    getClassObject_ = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle_, "DllGetClassObject"));
    ASSERT_TRUE(canUnload_ && getClassObject_);
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }

  // An object of class clsid through its class factory, asked for iid; null
  // (with a test failure) when the module refuses.
  template <typename I>
  I* Create(const CLSID& clsid, const IID& iid) {
    IClassFactory* f = nullptr;
    EXPECT_EQ(getClassObject_(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    if (f == nullptr) return nullptr;
    I* object = nullptr;
    EXPECT_EQ(f->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object)), S_OK);
    f->Release();
    return object;
  }

  // A model, a mesh and an analysis object, not yet linked.
  hosttest::Objects CreateObjects() {
    return {Create<IZarpModel2D>(CLSID_ZarpModel2D, IID_IZarpModel2D),
            Create<IZarpMesh2D>(CLSID_ZarpMesh2D, IID_IZarpMesh2D), Create<IZarpFem2D>(CLSID_ZarpFem2D, IID_IZarpFem2D)};
  }

  void* handle_ = nullptr;
  DllCanUnloadNowFn canUnload_ = nullptr;
  DllGetClassObjectFn getClassObject_ = nullptr;
};

// The same, and at the end of each test the module may unload: every object
// and lock the test took has been given back.
class LeakCheckedModuleTest : public LoadedModuleTest {
 protected:
  void TearDown() override {
    if (handle_ != nullptr) EXPECT_EQ(canUnload_(), S_OK) << "an object or lock leaked";
    LoadedModuleTest::TearDown();
  }
};
