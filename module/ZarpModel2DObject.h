// The COM face of ZarpModel2D: the creatable class of the object map.
//
// Interface map, in order (the first entry also answers IUnknown):
//   IDispatch, IZarpSerializable, IZarpModel2D -> the IZarpModel2D dual interface
//   IZarpVersion      -> the IZarpVersion dual interface (a part of the object
//                        whose IUnknown is the object's own)
//   ISupportErrorInfo -> S_OK for IZarpModel2D only
//   IID_ZarpModel2DObject -> the object's ZarpModel2D (private, in process)
// Late-bound calls through IDispatch reach the IZarpModel2D methods (and
// Serialize); IZarpVersion's methods are reached through its own IDispatch.
// Null out pointers and a null archive answer E_POINTER, and no C++ exception
// leaves a method (ZarpModel2DFace, generated from the interface's method
// list), and each runs under the process-wide run lock, as the mesh's and
// the analysis' methods do; the IDispatch methods answer an exception as
// DISP_E_EXCEPTION (DispatchBoundary).
// Reference counts are atomic; each live object holds one module lock.
#pragma once

#include "model/ComBoundary.h"
#include "module/ZarpModel2DFace.h"
#include "module/ZarpVersion.h"
#include "platform/ComObject.h"

class ZarpModel2DObject : public ZarpModel2DFace<ZarpModel2D>,
                          public ISupportErrorInfoImpl<&IID_IZarpModel2D>,
                          public CComObjectRootEx<CComMultiThreadModel>,
                          public CComCoClass<ZarpModel2DObject, &CLSID_ZarpModel2D> {
 public:
  ZarpModel2DObject() : version_(static_cast<IZarpModel2D*>(this)) {}

  static const ComInterfaceEntry* GetComMap() {
    static const ComInterfaceEntry entries[] = {
        {&IID_IDispatch, &ComInterfaceCast<ZarpModel2DObject, IDispatch, IZarpModel2D>},
        {&IID_IZarpSerializable, &ComInterfaceCast<ZarpModel2DObject, IZarpSerializable>},
        {&IID_IZarpVersion, &VersionPart},
        {&IID_IZarpModel2D, &ComInterfaceCast<ZarpModel2DObject, IZarpModel2D>},
        {&IID_ISupportErrorInfo, &ComInterfaceCast<ZarpModel2DObject, ISupportErrorInfo>},
        {&IID_ZarpModel2DObject, &ComInterfaceCast<ZarpModel2DObject, ZarpModel2D>},
        {nullptr, nullptr}};
    return entries;
  }

  // IDispatch of the IZarpModel2D dual interface, from its dispatch table.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID /*lcid*/, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return ComBoundary(E_UNEXPECTED,
                       [&] { return CreateModuleTypeInfo(&DispatchTableOf<IZarpModel2D>::Get(), info); });
  }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID /*lcid*/, DISPID* ids) override {
    if (iid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return ComBoundary(E_UNEXPECTED,
                       [&] { return DispatchTableOf<IZarpModel2D>::Get().GetIDsOfNames(names, count, ids); });
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID /*lcid*/, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    if (iid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return DispatchBoundary(excep, E_UNEXPECTED, [&] {
      return DispatchTableOf<IZarpModel2D>::Get().Invoke(static_cast<IZarpModel2D*>(this), id, flags, params,
                                                         result, excep, argErr);
    });
  }

 private:
  static void* VersionPart(void* object) {
    return static_cast<IZarpVersion*>(&static_cast<ZarpModel2DObject*>(object)->version_);
  }

  ZarpVersionPart version_;  // IZarpVersion, delegating to this object
};
