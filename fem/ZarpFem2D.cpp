/*
 * COM automation object for a 2D finite-element run. It holds references to a mesh and a model,
 * hands both to a coreFemFactory that does the computing, and forwards every result query to that
 * factory. Callers set the mesh and model, may pick an analysis type, call Calculate, and then
 * read displacements, stresses, reactions and line diagrams by node index or by coordinates;
 * NearestNode maps coordinates to a mesh node. Every interface method other than GetIDsOfNames and
 * Invoke holds a RunLock, and Calculate failures stay in errorCode_ and failureMessage_ until
 * Clear resets them. A lookup miss shows either as S_FALSE or as S_OK with a false VARIANT_BOOL.
 */
#include "fem/ZarpFem2D.h"

#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "fem/coreFemException.h"
#include "fem/coreFemFactory.h"
#include "mesh/ZarpMesh2D.h"
#include "model/ComBoundary.h"
#include "model/ZarpModel2D.h"
#include "platform/Archive.h"
#include "platform/RunLock.h"
#include "platform/Variant.h"

namespace {

VARIANT_BOOL Flag(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// Answers the flag and the matching result.
HRESULT Answer(VARIANT_BOOL* ok, bool success) {
  *ok = Flag(success);
  // Always S_OK, so a caller learns of a miss only from *ok, never from the HRESULT.
  return S_OK;
}

// A new VT_ARRAY | VT_R8 VARIANT holding `items`; false (VT_EMPTY) when the
// array cannot be made.
bool PutArray(VARIANT* out, const std::vector<double>& items) {
  // VT_EMPTY is set first so that a failed creation still leaves a valid, empty VARIANT.
  out->vt = VT_EMPTY;
  // Only the length of items is used here; the caller writes the elements afterwards with
  // SafeArrayPutElement.
  SAFEARRAYBOUND bound{static_cast<ULONG>(items.size()), 0};
  SAFEARRAY* array = SafeArrayCreate(VT_R8, 1, &bound);
  if (array == nullptr) return false;
  out->vt = VT_ARRAY | VT_R8;
  out->parray = array;
  return true;
}

}  // namespace

// The factory exists for the object's whole life, and every method uses factory_ without a null
// check.
ZarpFem2D::ZarpFem2D() : factory_(std::make_unique<coreFemFactory>(0)) {}

int32_t ZarpFem2D::NearestNode(double x, double y) const {
  // -1 stands for no node: either no mesh has been set yet, or a coordinate is NaN or infinite.
  if (mesh_ == nullptr || !std::isfinite(x) || !std::isfinite(y)) return -1;
  return mesh_->FindNearestNode(x, y);
}

ZarpFem2D::~ZarpFem2D() {
  // SetMesh and SetModel handed the factory these same pointers, so it is destroyed before the
  // references that keep them alive are released.
  factory_.reset();
  if (mesh_ != nullptr) static_cast<IZarpMesh2D*>(mesh_)->Release();
  if (model_ != nullptr) model_->Release();
}

HRESULT ZarpFem2D::Serialize(CArchive* archive) {
  const RunLock run;
  if (archive == nullptr) return E_POINTER;
  return ComBoundary(S_FALSE, [&] {
    // The stored layout is an int32 1 followed by whatever the factory writes; loading reads it
    // back in the same order.
    if (archive->IsStoring()) {
      *archive << int32_t{1};
      factory_->Store(*archive);
      return S_OK;
    }
    // Only a CArchiveException on the leading int32 is turned into S_FALSE here; the number read
    // is not compared to anything.
    try {
      int32_t version = 0;
      *archive >> version;  // any value
    } catch (const CArchiveException&) {
      return S_FALSE;
    }
    return factory_->Load(*archive) ? S_OK : S_FALSE;
  });
}

HRESULT ZarpFem2D::SetMesh(IZarpMesh2D* mesh) {
  const RunLock run;
  return ComBoundary(S_FALSE, [&] {
    ZarpMesh2D* own = nullptr;
    if (mesh != nullptr) {
      void* found = nullptr;
      // An object from another implementation fails the query, and mesh_ and the factory stay as
      // they were.
      if (FAILED(mesh->QueryInterface(IID_ZarpMesh2DObject, &found)) || found == nullptr) return S_FALSE;
      own = static_cast<ZarpMesh2D*>(found);  // the reference QueryInterface added is kept
    }
    // The new mesh is stored and given to the factory before the old reference is dropped, so
    // neither points at a released mesh. Passing null detaches the mesh, after which NearestNode
    // gives -1.
    ZarpMesh2D* old = mesh_;
    mesh_ = own;
    factory_->SetMesh(own);
    if (old != nullptr) static_cast<IZarpMesh2D*>(old)->Release();
    return S_OK;
  });
}

HRESULT ZarpFem2D::Clear() {
  const RunLock run;
  // mesh_ and model_ survive Clear; only factory state and the last failure are reset.
  factory_->Clear();
  errorCode_ = 0;
  failureMessage_.clear();
  return S_OK;
}

HRESULT ZarpFem2D::SetModel(IZarpModel2D* model) {
  const RunLock run;
  return ComBoundary(S_FALSE, [&] {
    ZarpModel2D* own = nullptr;
    if (model != nullptr) {
      void* found = nullptr;
      if (FAILED(model->QueryInterface(IID_ZarpModel2DObject, &found)) || found == nullptr) return S_FALSE;
      own = static_cast<ZarpModel2D*>(found);  // the reference QueryInterface added is kept
    }
    // Same order as SetMesh: a foreign model gives S_FALSE with nothing changed, and null detaches
    // the current model.
    ZarpModel2D* old = model_;
    model_ = own;
    factory_->SetModel(own);
    if (old != nullptr) old->Release();
    return S_OK;
  });
}

HRESULT ZarpFem2D::get_AnalysisType(LONG* type) {
  const RunLock run;
  if (type == nullptr) return E_POINTER;
  *type = factory_->GetAnalysisType();
  return S_OK;
}

HRESULT ZarpFem2D::put_AnalysisType(LONG type) {
  const RunLock run;
  // The value is passed through unchecked; any range rule belongs to the factory.
  factory_->SetAnalysisType(type);
  return S_OK;
}

HRESULT ZarpFem2D::Calculate(VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  *ok = VARIANT_FALSE;
  return ComBoundary(S_FALSE, [&] {
    // Unlike the other methods, the lock is taken inside the boundary lambda, so it is released
    // before ComBoundary returns.
    const RunLock run;
    // Every failure records a code and a text for GetErrorCode and clears the factory, so results
    // of an earlier successful run are gone after a failed one.
    auto fail = [&](LONG code, const char* message) {
      errorCode_ = code;
      failureMessage_ = message;
      factory_->Clear();  // the driver kept no results; its elements go too
      return S_FALSE;
    };
    try {
      factory_->Calculate();
    } catch (const coreFemException& failure) {
      return fail(failure.code, failure.what());
    } catch (const std::bad_alloc&) {
      return fail(static_cast<LONG>(coreFemError::solverFailed), "out of memory");
    } catch (const std::exception& unexpected) {
      return fail(static_cast<LONG>(coreFemError::solverFailed), unexpected.what());
    }
    *ok = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT ZarpFem2D::GetDisplacement(BSTR loadCase, LONG node, LONG component, double* value) {
  const RunLock run;
  if (value == nullptr) return E_POINTER;
  *value = 0.0;
  return ComBoundary(S_FALSE, [&] {
    return factory_->GetDisplacement(CString::FromBstr(loadCase), node, component, *value) ? S_OK : S_FALSE;
  });
}

HRESULT ZarpFem2D::GetStress(BSTR loadCase, LONG node, LONG component, double* value) {
  const RunLock run;
  if (value == nullptr) return E_POINTER;
  *value = 0.0;
  return ComBoundary(S_FALSE, [&] {
    return factory_->GetStress(CString::FromBstr(loadCase), node, component, *value) ? S_OK : S_FALSE;
  });
}

HRESULT ZarpFem2D::GetErrorCode(LONG* code) {
  const RunLock run;
  if (code == nullptr) return E_POINTER;
  *code = errorCode_;
  return S_OK;
}

HRESULT ZarpFem2D::GetDisplacementAt(BSTR loadCase, double x, double y, LONG component, double* value) {
  const RunLock run;
  if (value == nullptr) return E_POINTER;
  *value = 0.0;
  return ComBoundary(S_FALSE, [&] {
    const int32_t node = NearestNode(x, y);
    // Because && short-circuits, the factory is never asked when node is -1, so a missing mesh or
    // a non-finite coordinate gives S_FALSE with *value at 0.0.
    const bool found = node >= 0 && factory_->GetDisplacement(CString::FromBstr(loadCase), node, component, *value);
    return found ? S_OK : S_FALSE;
  });
}

HRESULT ZarpFem2D::GetStressAt(BSTR loadCase, double x, double y, LONG component, double* value) {
  const RunLock run;
  if (value == nullptr) return E_POINTER;
  *value = 0.0;
  return ComBoundary(S_FALSE, [&] {
    const int32_t node = NearestNode(x, y);
    const bool found = node >= 0 && factory_->GetStress(CString::FromBstr(loadCase), node, component, *value);
    return found ? S_OK : S_FALSE;
  });
}

HRESULT ZarpFem2D::SelectReactionLoadCase(BSTR loadCase, VARIANT_BOOL* ok) {
  const RunLock run;
  if (ok == nullptr) return E_POINTER;
  return ComBoundary(S_FALSE,
                     [&] { return Answer(ok, factory_->SelectReactionLoadCase(CString::FromBstr(loadCase))); });
}

HRESULT ZarpFem2D::NextReaction(LONG component, LONG* node, double* value, VARIANT_BOOL* ok) {
  const RunLock run;
  if (node == nullptr || value == nullptr || ok == nullptr) return E_POINTER;
  return ComBoundary(S_FALSE, [&] {
    // *node goes to NextReaction with its current value and is written back only when a reaction
    // is found, so a miss leaves the caller's value untouched.
    int32_t k = *node;
    const bool found = factory_->NextReaction(component, k, *value);
    if (found) *node = k;
    return Answer(ok, found);
  });
}

HRESULT ZarpFem2D::NextReactionXY(LONG component, double* x, double* y, double* value, VARIANT_BOOL* ok) {
  const RunLock run;
  if (x == nullptr || y == nullptr || value == nullptr || ok == nullptr) return E_POINTER;
  return ComBoundary(S_FALSE, [&] {
    // node starts at -1 here rather than from a caller value. The outputs change only when both
    // the reaction and the coordinates are found, and GetNodeCoordinates signals success with 0.
    int32_t node = -1;
    double v = *value, nx = 0.0, ny = 0.0;
    const bool found = factory_->NextReaction(component, node, v) && factory_->GetNodeCoordinates(node, nx, ny) == 0;
    if (found) {
      *x = nx;
      *y = ny;
      *value = v;
    }
    return Answer(ok, found);
  });
}

HRESULT ZarpFem2D::GetSupportedNodeCount(LONG* n) {
  const RunLock run;
  if (n == nullptr) return E_POINTER;
  *n = factory_->GetSupportedNodeCount();
  return S_OK;
}

HRESULT ZarpFem2D::GetReactionByIndex(BSTR loadCase, LONG index, LONG component, LONG* node, double* value,
                                      VARIANT_BOOL* ok) {
  const RunLock run;
  if (node == nullptr || value == nullptr || ok == nullptr) return E_POINTER;
  return ComBoundary(S_FALSE, [&] {
    // *node is in-out here as in NextReaction, and is overwritten only on success.
    int32_t k = *node;
    const bool found = factory_->GetReactionByIndex(CString::FromBstr(loadCase), index, component, k, *value);
    if (found) *node = k;
    return Answer(ok, found);
  });
}

HRESULT ZarpFem2D::GetReactionByIndexXY(BSTR loadCase, LONG index, LONG component, double* x, double* y, double* value,
                                        VARIANT_BOOL* ok) {
  const RunLock run;
  if (x == nullptr || y == nullptr || value == nullptr || ok == nullptr) return E_POINTER;
  return ComBoundary(S_FALSE, [&] {
    int32_t node = -1;
    // v starts from the caller's *value, so nothing new is written back on a miss; the coordinates
    // belong to the node the factory returned.
    double v = *value, nx = 0.0, ny = 0.0;
    const bool found = factory_->GetReactionByIndex(CString::FromBstr(loadCase), index, component, node, v) &&
                       factory_->GetNodeCoordinates(node, nx, ny) == 0;
    if (found) {
      *x = nx;
      *y = ny;
      *value = v;
    }
    return Answer(ok, found);
  });
}

HRESULT ZarpFem2D::GetReactionAtNode(BSTR loadCase, LONG node, LONG component, double* value, VARIANT_BOOL* ok) {
  const RunLock run;
  if (value == nullptr || ok == nullptr) return E_POINTER;
  return ComBoundary(S_FALSE, [&] {
    return Answer(ok, factory_->GetReactionAtNode(CString::FromBstr(loadCase), node, component, *value));
  });
}

HRESULT ZarpFem2D::GetReactionAt(BSTR loadCase, double x, double y, LONG component, LONG* node, double* value,
                                 VARIANT_BOOL* ok) {
  const RunLock run;
  if (node == nullptr || value == nullptr || ok == nullptr) return E_POINTER;
  return ComBoundary(S_FALSE, [&] {
    const int32_t nearest = NearestNode(x, y);
    // nearest can be -1 when NearestNode finds no node; the factory's answer decides, and *node
    // becomes -1 whenever found is false.
    const bool found = factory_->GetReactionAtNode(CString::FromBstr(loadCase), nearest, component, *value);
    *node = found ? nearest : -1;
    return Answer(ok, found);
  });
}

HRESULT ZarpFem2D::GetReactionAtXY(BSTR loadCase, double x, double y, LONG component, double* nodeX, double* nodeY,
                                   double* value, VARIANT_BOOL* ok) {
  const RunLock run;
  if (nodeX == nullptr || nodeY == nullptr || value == nullptr || ok == nullptr) return E_POINTER;
  return ComBoundary(S_FALSE, [&] {
    const int32_t nearest = NearestNode(x, y);
    double v = *value, nx = 0.0, ny = 0.0;
    // Coordinates are read for the nearest node, not for the caller's x and y, and all three
    // outputs change together or not at all.
    const bool found = factory_->GetReactionAtNode(CString::FromBstr(loadCase), nearest, component, v) &&
                       factory_->GetNodeCoordinates(nearest, nx, ny) == 0;
    if (found) {
      *nodeX = nx;
      *nodeY = ny;
      *value = v;
    }
    return Answer(ok, found);
  });
}

HRESULT ZarpFem2D::GetLineDiagram(BSTR loadCase, LONG line, LONG component, VARIANT* positions, VARIANT* values,
                                  VARIANT_BOOL* ok) {
  const RunLock run;
  if (positions == nullptr || values == nullptr || ok == nullptr) return E_POINTER;
  *ok = VARIANT_FALSE;
  return ComBoundary(S_FALSE, [&] {
    std::vector<double> s;
    std::vector<double> v;
    if (!factory_->GetLineDiagram(CString::FromBstr(loadCase), line, component, s, v)) return S_FALSE;
    // The caller's VARIANTs are cleared only after the factory succeeds, so a failed lookup leaves
    // them as they were.
    VariantClear(positions);
    VariantClear(values);
    if (!PutArray(positions, s) || !PutArray(values, s)) return S_FALSE;
    // Elements are written one at a time with a zero-based LONG index, and the loop stops at the
    // shorter of the two vectors.
    for (size_t i = 0; i < s.size() && i < v.size(); ++i) {
      LONG index = static_cast<LONG>(i);
      SafeArrayPutElement(positions->parray, &index, &s[i]);
      SafeArrayPutElement(values->parray, &index, &v[i]);
    }
    *ok = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT ZarpFem2D::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  // Name lookup and Invoke take no RunLock themselves; the lock is taken by the interface methods
  // that Invoke reaches.
  return ComBoundary(E_UNEXPECTED,
                     [&] { return IDispatchImpl<IZarpFem2D>::GetIDsOfNames(iid, names, count, lcid, ids); });
}

HRESULT ZarpFem2D::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* excep, UINT* argErr) {
  return DispatchBoundary(excep, E_UNEXPECTED, [&] {
    return IDispatchImpl<IZarpFem2D>::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  });
}
