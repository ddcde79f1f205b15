// The COM face under ZarpModel2D: the IZarpModel2D interface with a plain
// reference count and interface lookup for in-process use. The module's
// object map wraps the class for creation through its class factory.
#pragma once

#include <atomic>

#include "model/ZarpInterfaces.h"

class ZarpModel2DBase : public IZarpModel2D {
 public:
  ZarpModel2DBase() = default;
  virtual ~ZarpModel2DBase() = default;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IZarpSerializable ||
        iid == IID_IZarpModel2D) {
      *out = static_cast<IZarpModel2D*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 private:
  std::atomic<ULONG> refs_{0};
};
