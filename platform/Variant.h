// VARIANT and SAFEARRAY: the self-describing values of late-bound calls and the
// one-dimensional safe arrays the interfaces return.
#pragma once

#include <cstddef>

#include "platform/ComTypes.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    INT intVal;
    UINT uintVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    float* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    HRESULT* pscode;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    INT* pintVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// One descriptor per array; the data block is owned by the array unless
// FADF_STATIC says otherwise. Only one-dimensional arrays are created here.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  VARTYPE vt;  // element type (VT_R8, VT_VARIANT, VT_I4, VT_BSTR, ...)
  SAFEARRAYBOUND rgsabound[1];
};

inline constexpr USHORT FADF_STATIC = 0x0002;

extern "C" {
VK_PLATFORM_API void VariantInit(VARIANT* v);
// Frees what the variant owns (strings, arrays recursively, interface
// references) and leaves it VT_EMPTY. By-reference variants own nothing.
VK_PLATFORM_API HRESULT VariantClear(VARIANT* v);
// Deep copy: strings and arrays duplicated, interfaces AddRef'd. The target is
// cleared first.
VK_PLATFORM_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts to another type (the numeric, boolean and string types the
// dispatch layer needs); DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW otherwise.
VK_PLATFORM_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// Creates a one-dimensional array of `count` elements from `lowerBound`; null
// when the type is unsupported, the data would exceed 2 GiB or memory runs out. Elements start zeroed
// (empty variants, null strings).
VK_PLATFORM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
VK_PLATFORM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
VK_PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* a);
VK_PLATFORM_API HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** out);
VK_PLATFORM_API UINT SafeArrayGetDim(SAFEARRAY* a);
VK_PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* out);
VK_PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* out);
VK_PLATFORM_API HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* out);
// Element access by index (one index for a one-dimensional array). Put copies
// deeply (a string or variant element is duplicated); Get hands out a copy the
// caller owns. DISP_E_BADINDEX outside the bounds.
VK_PLATFORM_API HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value);
VK_PLATFORM_API HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* out);
VK_PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data);
VK_PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* a);
VK_PLATFORM_API HRESULT SafeArrayLock(SAFEARRAY* a);
VK_PLATFORM_API HRESULT SafeArrayUnlock(SAFEARRAY* a);
}
