// The dispatch tables and the type library description of the module's
// interfaces, built once from the method lists of ZarpInterfaces.h.
#include "model/ZarpInterfaces.h"

// Turns each (name, params) entry of a method-list macro into a dispatch entry of Iface, which
// each Get below names with a local alias.
#define VK_ZARP_DISPATCH_ENTRY(name, params) VK_DISPATCH_METHOD(Iface, name, params),

// Built on the first call as a function-local static, so concurrent first calls still initialise
// the table once; later calls return the same object.
const DispatchInterface& DispatchTableOf<IZarpSerializable>::Get() {
  using Iface = IZarpSerializable;
  static const DispatchInterface table = BuildDispatchInterface(
      "IZarpSerializable", IID_IZarpSerializable, "IDispatch", 2, 0,
      {VK_IZARPSERIALIZABLE_METHODS(VK_ZARP_DISPATCH_ENTRY)});
  return table;
}

const DispatchInterface& DispatchTableOf<IZarpModel2D>::Get() {
  using Iface = IZarpModel2D;
  static const DispatchInterface table = BuildDispatchInterface(
      "IZarpModel2D", IID_IZarpModel2D, "IZarpSerializable", 2, 0,
      {VK_IZARPSERIALIZABLE_METHODS(VK_ZARP_DISPATCH_ENTRY) VK_IZARPMODEL2D_METHODS(VK_ZARP_DISPATCH_ENTRY)});
  return table;
}

const DispatchInterface& DispatchTableOf<IZarpVersion>::Get() {
  using Iface = IZarpVersion;
  static const DispatchInterface table = BuildDispatchInterface(
      "IZarpVersion", IID_IZarpVersion, "IDispatch", 1, 0, {VK_IZARPVERSION_METHODS(VK_ZARP_DISPATCH_ENTRY)});
  return table;
}

const DispatchInterface& DispatchTableOf<IZarpMesh2D>::Get() {
  using Iface = IZarpMesh2D;
  static const DispatchInterface table = BuildDispatchInterface(
      "IZarpMesh2D", IID_IZarpMesh2D, "IZarpSerializable", 2, 0,
      {VK_IZARPSERIALIZABLE_METHODS(VK_ZARP_DISPATCH_ENTRY) VK_IZARPMESH2D_METHODS(VK_ZARP_DISPATCH_ENTRY)});
  return table;
}

const DispatchInterface& DispatchTableOf<IZarpFem2D>::Get() {
  using Iface = IZarpFem2D;
  static const DispatchInterface table = BuildDispatchInterface(
      "IZarpFem2D", IID_IZarpFem2D, "IZarpSerializable", 2, 0,
      {VK_IZARPSERIALIZABLE_METHODS(VK_ZARP_DISPATCH_ENTRY) VK_IZARPFEM2D_METHODS(VK_ZARP_DISPATCH_ENTRY)});
  return table;
}

#undef VK_ZARP_DISPATCH_ENTRY

// The module's type library, described by the tables above.
const TypeLibraryDescription& ZarpTypeLibrary() {
  // Calling each Get here builds those tables before the library. The library keeps pointers to
  // them, which stay valid because both are statics that live until the program ends.
  static const TypeLibraryDescription library{
      LIBID_VASKERINLib,
      2,
      0,
      "VASKERINLib",
      {&DispatchTableOf<IZarpSerializable>::Get(), &DispatchTableOf<IZarpModel2D>::Get(),
       &DispatchTableOf<IZarpVersion>::Get(), &DispatchTableOf<IZarpMesh2D>::Get(),
       &DispatchTableOf<IZarpFem2D>::Get()}};
  return library;
}
