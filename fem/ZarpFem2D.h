// ZarpFem2D: the COM class of the analysis object. The host hands it a model
// and a mesh, chooses the analysis type, calls Calculate and reads results.
//
// Creatable through the module's object map (plain or aggregated); holds one
// module lock while it lives. InterfaceSupportsErrorInfo answers S_OK for
// IZarpFem2D only. The interface methods are declared in IZarpFem2D's table
// order (model/ZarpInterfaces.h); they answer E_NOTIMPL until the analysis
// object is built.
#pragma once

#include "model/ZarpInterfaces.h"
#include "platform/ComObject.h"

class ZarpFem2D : public IDispatchImpl<IZarpFem2D>,
                  public ISupportErrorInfoImpl<&IID_IZarpFem2D>,
                  public CComObjectRootEx<CComMultiThreadModel>,
                  public CComCoClass<ZarpFem2D, &CLSID_ZarpFem2D> {
 public:
  VK_BEGIN_COM_MAP(ZarpFem2D)
  VK_COM_INTERFACE_ENTRY2(IDispatch, IZarpFem2D)
  VK_COM_INTERFACE_ENTRY(IZarpSerializable)
  VK_COM_INTERFACE_ENTRY(IZarpFem2D)
  VK_COM_INTERFACE_ENTRY(ISupportErrorInfo)
  VK_END_COM_MAP()

  ZarpFem2D() = default;
  virtual ~ZarpFem2D() = default;
  ZarpFem2D(const ZarpFem2D&) = delete;
  ZarpFem2D& operator=(const ZarpFem2D&) = delete;

#define VK_DECLARE_FEM_METHOD(name, params) HRESULT name params override;
  VK_IZARPSERIALIZABLE_METHODS(VK_DECLARE_FEM_METHOD)
  VK_IZARPFEM2D_METHODS(VK_DECLARE_FEM_METHOD)
#undef VK_DECLARE_FEM_METHOD
};
