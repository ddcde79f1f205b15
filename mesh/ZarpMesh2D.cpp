// ZarpMesh2D: methods not built yet answer E_NOTIMPL.
#include "mesh/ZarpMesh2D.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

#define VK_DEFINE_NOT_IMPLEMENTED(name, params) \
  HRESULT ZarpMesh2D::name params { return E_NOTIMPL; }
VK_IZARPSERIALIZABLE_METHODS(VK_DEFINE_NOT_IMPLEMENTED)
VK_IZARPMESH2D_METHODS(VK_DEFINE_NOT_IMPLEMENTED)
#undef VK_DEFINE_NOT_IMPLEMENTED
