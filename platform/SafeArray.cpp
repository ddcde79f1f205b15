// One-dimensional safe arrays: a descriptor and a separately allocated data
// block of cElements * cbElements zeroed bytes.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Bstr.h"
#include "platform/Unknown.h"
#include "platform/Variant.h"

namespace {

// Largest data block an array may have (2 GiB).
constexpr uint64_t kMaxDataBytes = 0x7FFFFFFFu;

// Element size of a supported element type, 0 for an unsupported one.
ULONG ElementSize(VARTYPE vt) {
  // Only these element types can make an array. SafeArrayCreateVector treats the 0 for any other
  // type as a refusal. VT_BOOL takes two bytes and VT_ERROR four.
  switch (vt) {
    case VT_R8: return sizeof(double);
    case VT_R4: return sizeof(float);
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
    case VT_ERROR: return sizeof(int32_t);
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return sizeof(int16_t);
    case VT_UI1: return 1;
    case VT_BSTR: return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// Frees what element i owns and zeroes it.
void ClearElement(SAFEARRAY* a, ULONG i) {
  char* p = static_cast<char*>(a->pvData) + static_cast<size_t>(i) * a->cbElements;
  switch (a->vt) {
    case VT_BSTR: {
      BSTR s;
      std::memcpy(&s, p, sizeof s);
      SysFreeString(s);
      break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u;
      std::memcpy(&u, p, sizeof u);
      if (u) u->Release();
      break;
    }
    case VT_VARIANT: VariantClear(reinterpret_cast<VARIANT*>(p)); break;
    default: break;
  }
  // Zeroing leaves a null string, a null pointer or an all-zero (VT_EMPTY) variant, so clearing
  // the same element a second time frees nothing.
  std::memset(p, 0, a->cbElements);
}

// Element pointer for a one-dimensional index, null outside the bounds.
void* ElementAt(SAFEARRAY* a, LONG index) {
  // The offset is computed in 64 bits so it cannot wrap. With lower bound 1 and 3 elements, index
  // 0 gives -1 and null, index 3 gives offset 2, and index 4 gives 3 and null.
  const int64_t offset = static_cast<int64_t>(index) - a->rgsabound[0].lLbound;
  if (offset < 0 || offset >= static_cast<int64_t>(a->rgsabound[0].cElements)) return nullptr;
  return static_cast<char*>(a->pvData) + offset * a->cbElements;
}

// Deep copy of one element from `src` into zeroed `dst`.
HRESULT CopyElement(VARTYPE vt, void* dst, const void* src, ULONG size) {
  // dst must already be zero, because nothing it held is freed. A null string copies as null, and
  // an interface gains one reference.
  switch (vt) {
    case VT_BSTR: {
      BSTR s;
      std::memcpy(&s, src, sizeof s);
      BSTR copy = nullptr;
      if (s) {
        copy = SysAllocStringLen(s, SysStringLen(s));
        if (!copy) return E_OUTOFMEMORY;
      }
      std::memcpy(dst, &copy, sizeof copy);
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u;
      std::memcpy(&u, src, sizeof u);
      if (u) u->AddRef();
      std::memcpy(dst, &u, sizeof u);
      return S_OK;
    }
    case VT_VARIANT:
      return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
    default: std::memcpy(dst, src, size); return S_OK;
  }
}

}  // namespace

extern "C" {

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) {
  const ULONG size = ElementSize(vt);
  if (size == 0) return nullptr;
  // The product is formed in 64 bits: 0x40000000 doubles give 2^33 bytes, which is refused instead
  // of wrapping.
  if (static_cast<uint64_t>(count) * size > kMaxDataBytes) return nullptr;
  // calloc leaves the lock count, features and data pointer at zero, so a new array is unlocked
  // and not static. An empty array keeps a null data pointer.
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!a) return nullptr;
  a->cDims = 1;
  a->cbElements = size;
  a->vt = vt;
  a->rgsabound[0].cElements = count;
  a->rgsabound[0].lLbound = lowerBound;
  if (count > 0) {
    // Because the storage is zeroed, every string and interface element starts null and every
    // variant element starts VT_EMPTY. ClearElement and CopyElement rely on that.
    a->pvData = std::calloc(count, size);
    if (!a->pvData) {
      std::free(a);
      return nullptr;
    }
  }
  return a;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (dims != 1 || !bounds) return nullptr;
  return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (!a) return S_OK;
  // A locked array is left entirely in place, and that includes one whose data is being accessed.
  if (a->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  // With FADF_STATIC the elements and the data block are not freed here, so only the descriptor
  // goes.
  if (!(a->fFeatures & FADF_STATIC) && a->pvData) {
    for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i) ClearElement(a, i);
    std::free(a->pvData);
  }
  std::free(a);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!src) return S_OK;
  // The copy is built on zeroed storage. If an element fails midway, destroying it frees only the
  // elements already copied. Its lock count starts at zero whatever the source's count is.
  SAFEARRAY* a = SafeArrayCreateVector(src->vt, src->rgsabound[0].lLbound, src->rgsabound[0].cElements);
  if (!a) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < src->rgsabound[0].cElements; ++i) {
    const size_t offset = static_cast<size_t>(i) * src->cbElements;
    const HRESULT hr = CopyElement(src->vt, static_cast<char*>(a->pvData) + offset,
                                   static_cast<const char*>(src->pvData) + offset, src->cbElements);
    if (FAILED(hr)) {
      SafeArrayDestroy(a);
      return hr;
    }
  }
  *out = a;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* out) {
  if (!a || !out) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *out = a->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* out) {
  if (!a || !out) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *out = static_cast<LONG>(static_cast<int64_t>(a->rgsabound[0].lLbound) + a->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* out) {
  if (!a || !out) return E_INVALIDARG;
  *out = a->vt;
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value) {
  if (!a || !indices || !value) return E_INVALIDARG;
  void* p = ElementAt(a, indices[0]);
  if (!p) return DISP_E_BADINDEX;
  // The copy is made before the old element is cleared. Storing the value the element already
  // holds therefore keeps it alive, and an allocation failure leaves the element unchanged.
  if (a->vt == VT_BSTR || a->vt == VT_UNKNOWN || a->vt == VT_DISPATCH) {
    // Strings and interfaces are passed by value (the BSTR or pointer itself).
    char tmp[sizeof(void*)];
    // &value addresses the BSTR or pointer itself. The pointer-sized temporary matches cbElements
    // for these three types.
    if (FAILED(CopyElement(a->vt, tmp, &value, a->cbElements))) return E_OUTOFMEMORY;
    ClearElement(a, static_cast<ULONG>(static_cast<int64_t>(indices[0]) - a->rgsabound[0].lLbound));
    std::memcpy(p, tmp, sizeof tmp);
    return S_OK;
  }
  if (a->vt == VT_VARIANT) {
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, static_cast<const VARIANT*>(value));
    if (FAILED(hr)) return hr;
    VariantClear(static_cast<VARIANT*>(p));
    std::memcpy(p, &copy, sizeof copy);
    return S_OK;
  }
  std::memcpy(p, value, a->cbElements);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* out) {
  if (!a || !indices || !out) return E_INVALIDARG;
  void* p = ElementAt(a, indices[0]);
  if (!p) return DISP_E_BADINDEX;
  if (a->vt == VT_VARIANT) {
    // The caller's variant is treated as uninitialized and reset before the copy, so whatever it
    // held is never freed.
    VariantInit(static_cast<VARIANT*>(out));
    return VariantCopy(static_cast<VARIANT*>(out), static_cast<const VARIANT*>(p));
  }
  // Strings come back as new copies and interfaces with one more reference, both owned by the
  // caller.
  return CopyElement(a->vt, out, p, a->cbElements);
}

HRESULT SafeArrayLock(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  // Each lock must be matched by SafeArrayUnlock. While the count is above zero, SafeArrayDestroy
  // refuses.
  ++a->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  if (a->cLocks == 0) return E_UNEXPECTED;
  --a->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
  if (!a || !data) return E_INVALIDARG;
  // Data access counts as a lock, so the array cannot be destroyed until SafeArrayUnaccessData is
  // called.
  ++a->cLocks;
  *data = a->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) { return SafeArrayUnlock(a); }

}  // extern "C"
