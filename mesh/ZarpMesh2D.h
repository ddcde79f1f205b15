// ZarpMesh2D: the COM class of the mesh object. The host links it to a model
// (SetModel), sets the element type and sizes and has the model meshed; the
// analysis object reads the mesh.
//
// Creatable through the module's object map (plain or aggregated); holds one
// module lock while it lives. InterfaceSupportsErrorInfo answers S_OK for
// IZarpMesh2D only. The interface methods are declared in IZarpMesh2D's table
// order (model/ZarpInterfaces.h); they answer E_NOTIMPL until the mesh object
// is built.
#pragma once

#include "model/ZarpInterfaces.h"
#include "platform/ComObject.h"

class ZarpMesh2D : public IDispatchImpl<IZarpMesh2D>,
                   public ISupportErrorInfoImpl<&IID_IZarpMesh2D>,
                   public CComObjectRootEx<CComMultiThreadModel>,
                   public CComCoClass<ZarpMesh2D, &CLSID_ZarpMesh2D> {
 public:
  VK_BEGIN_COM_MAP(ZarpMesh2D)
  VK_COM_INTERFACE_ENTRY2(IDispatch, IZarpMesh2D)
  VK_COM_INTERFACE_ENTRY(IZarpSerializable)
  VK_COM_INTERFACE_ENTRY(IZarpMesh2D)
  VK_COM_INTERFACE_ENTRY(ISupportErrorInfo)
  VK_END_COM_MAP()

  ZarpMesh2D() = default;
  virtual ~ZarpMesh2D() = default;
  ZarpMesh2D(const ZarpMesh2D&) = delete;
  ZarpMesh2D& operator=(const ZarpMesh2D&) = delete;

#define VK_DECLARE_MESH_METHOD(name, params) HRESULT name params override;
  VK_IZARPSERIALIZABLE_METHODS(VK_DECLARE_MESH_METHOD)
  VK_IZARPMESH2D_METHODS(VK_DECLARE_MESH_METHOD)
#undef VK_DECLARE_MESH_METHOD
};
