// VARIANT life cycle and the type conversions of late-bound calls.
#include "platform/Variant.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/AsciiText.h"
#include "platform/Bstr.h"
#include "platform/Dispatch.h"
#include "platform/Unknown.h"

namespace {

// A source value reduced to one of a few kinds.
struct Value {
  // s and u are borrowed from the source variant. Converting copies or adds a reference; a Value
  // never frees them.
  enum Kind { empty, null, integer, real, boolean, text, unknown, dispatch, unsupported } kind = unsupported;
  int64_t i = 0;
  double d = 0;
  BSTR s = nullptr;
  IUnknown* u = nullptr;
};

// Reads the value of `v`, following by-reference variants.
Value ReadValue(const VARIANT* v) {
  Value r;
  const VARTYPE vt = v->vt;
  const bool byref = (vt & VT_BYREF) != 0;
  // Arrays and by-reference variants with a null pointer stay unsupported.
  if ((vt & VT_ARRAY) || (byref && !v->byref)) return r;
  switch (vt & ~VT_BYREF) {
    // A by-reference empty or null variant is unsupported.
    case VT_EMPTY: r.kind = byref ? Value::unsupported : Value::empty; break;
    case VT_NULL: r.kind = byref ? Value::unsupported : Value::null; break;
    case VT_I2: r.kind = Value::integer; r.i = byref ? *v->piVal : v->iVal; break;
    case VT_I4: r.kind = Value::integer; r.i = byref ? *v->plVal : v->lVal; break;
    case VT_INT: r.kind = Value::integer; r.i = byref ? *v->pintVal : v->intVal; break;
    case VT_UI1: r.kind = Value::integer; r.i = byref ? *v->pbVal : v->bVal; break;
    // The bits are reread unsigned, so a stored -1 reads as 65535.
    case VT_UI2: r.kind = Value::integer; r.i = static_cast<uint16_t>(byref ? *v->piVal : v->iVal); break;
    case VT_UI4:
    case VT_UINT:
      r.kind = Value::integer;
      // 0xFFFFFFFF reads as 4294967295, not -1.
      r.i = static_cast<uint32_t>(byref ? *v->plVal : v->lVal);
      break;
    case VT_R4: r.kind = Value::real; r.d = byref ? *v->pfltVal : v->fltVal; break;
    case VT_R8: r.kind = Value::real; r.d = byref ? *v->pdblVal : v->dblVal; break;
    // Any nonzero VARIANT_BOOL reads as 1.
    case VT_BOOL: r.kind = Value::boolean; r.i = (byref ? *v->pboolVal : v->boolVal) != 0; break;
    case VT_BSTR: r.kind = Value::text; r.s = byref ? *v->pbstrVal : v->bstrVal; break;
    case VT_UNKNOWN: r.kind = Value::unknown; r.u = byref ? *v->ppunkVal : v->punkVal; break;
    case VT_DISPATCH:
      r.kind = Value::dispatch;
      r.u = byref ? static_cast<IUnknown*>(*v->ppdispVal) : static_cast<IUnknown*>(v->pdispVal);
      break;
    case VT_VARIANT:
      // One level only: the referenced variant may not refer on again.
      if (byref && v->pvarVal->vt != (VT_VARIANT | VT_BYREF)) return ReadValue(v->pvarVal);
      // A non-reference VT_VARIANT, or a reference to a further by-reference variant, stays
      // unsupported.
      break;
    default: break;
  }
  return r;
}

// Parses a text as a number (decimal, optional sign, surrounding blanks).
HRESULT ParseNumber(BSTR s, Value* out) {
  // The text is converted from UTF-16 and trimmed of blanks and tabs; blank-only text is a type
  // mismatch.
  std::string text = Utf16ToUtf8(std::u16string_view(s ? s : u"", SysStringLen(s)));
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return DISP_E_TYPEMISMATCH;
  text = text.substr(b, e - b + 1);
  if (AsciiEqualsNoCase(text, "true")) {
    out->kind = Value::boolean;
    out->i = 1;
    return S_OK;
  }
  if (AsciiEqualsNoCase(text, "false")) {
    out->kind = Value::boolean;
    out->i = 0;
    return S_OK;
  }
  const char* first = text.data();
  const char* last = first + text.size();
  // A leading '+' is skipped by hand because std::from_chars accepts only '-'.
  if (*first == '+') ++first;
  double d = 0;
  auto [ptr, ec] = std::from_chars(first, last, d);
  // Trailing characters fail: "12abc" is a type mismatch.
  if (ptr != last || first == last) return DISP_E_TYPEMISMATCH;
  // "1e999" parses fully but is out of range, so it is reported as overflow.
  if (ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  out->kind = Value::real;
  out->d = d;
  return S_OK;
}

// Reduces a value to a number: integer or real. Empty counts as 0.
HRESULT ToNumber(const Value& v, Value* out) {
  switch (v.kind) {
    case Value::empty: out->kind = Value::integer; out->i = 0; return S_OK;
    case Value::integer:
    case Value::real: *out = v; return S_OK;
    // True counts as -1.
    case Value::boolean: out->kind = Value::integer; out->i = v.i ? -1 : 0; return S_OK;
    case Value::text: {
      HRESULT hr = ParseNumber(v.s, out);
      // The text "true" also becomes -1, like a boolean.
      if (SUCCEEDED(hr) && out->kind == Value::boolean) {
        out->kind = Value::integer;
        out->i = out->i ? -1 : 0;
      }
      return hr;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// An integer in [lo, hi]; reals round half to even; NaN and out of range
// overflow.
HRESULT ToInteger(const Value& v, int64_t lo, int64_t hi, int64_t* out) {
  Value n;
  const HRESULT hr = ToNumber(v, &n);
  if (FAILED(hr)) return hr;
  int64_t i = n.i;
  if (n.kind == Value::real) {
    if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
    // std::nearbyint uses the current rounding mode, which by default gives 2.5 to 2 and 3.5 to 4.
    // The range check runs on the double before the cast, so 40000 for VT_I2 overflows instead of
    // being truncated.
    const double r = std::nearbyint(n.d);
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return DISP_E_OVERFLOW;
    i = static_cast<int64_t>(r);
  }
  if (i < lo || i > hi) return DISP_E_OVERFLOW;
  *out = i;
  return S_OK;
}

HRESULT ToReal(const Value& v, double* out) {
  Value n;
  const HRESULT hr = ToNumber(v, &n);
  if (FAILED(hr)) return hr;
  *out = n.kind == Value::real ? n.d : static_cast<double>(n.i);
  return S_OK;
}

HRESULT ToText(const Value& v, BSTR* out) {
  std::string text;
  switch (v.kind) {
    // Empty converts to an empty string.
    case Value::empty: break;
    case Value::text:
      *out = SysAllocStringLen(v.s ? v.s : u"", SysStringLen(v.s));
      return *out ? S_OK : E_OUTOFMEMORY;
    case Value::integer: text = std::to_string(v.i); break;
    case Value::boolean: text = v.i ? "True" : "False"; break;
    case Value::real: {
      char buf[64];
      // std::to_chars gives the shortest text that reads back to the same double, so 0.1 becomes
      // "0.1".
      auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v.d);
      if (ec != std::errc()) return DISP_E_OVERFLOW;
      text.assign(buf, ptr);
      break;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
  const std::u16string wide = Utf8ToUtf16(text);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Converts into `out` (already VT_EMPTY).
HRESULT Convert(const Value& v, VARTYPE vt, VARIANT* out) {
  int64_t i = 0;
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_EMPTY: return S_OK;
    case VT_I2:
      hr = ToInteger(v, INT16_MIN, INT16_MAX, &i);
      out->iVal = static_cast<SHORT>(i);
      break;
    case VT_I4:
      hr = ToInteger(v, INT32_MIN, INT32_MAX, &i);
      out->lVal = static_cast<LONG>(i);
      break;
    case VT_INT:
      hr = ToInteger(v, INT32_MIN, INT32_MAX, &i);
      out->intVal = static_cast<INT>(i);
      break;
    case VT_UI1:
      hr = ToInteger(v, 0, UINT8_MAX, &i);
      out->bVal = static_cast<BYTE>(i);
      break;
    case VT_UI2:
      hr = ToInteger(v, 0, UINT16_MAX, &i);
      // The unsigned value is stored in the bits of iVal, so 65535 is stored as the bit pattern of
      // -1.
      out->iVal = static_cast<SHORT>(static_cast<uint16_t>(i));
      break;
    case VT_UI4:
    case VT_UINT:
      hr = ToInteger(v, 0, UINT32_MAX, &i);
      out->uintVal = static_cast<UINT>(i);
      break;
    case VT_R8: hr = ToReal(v, &out->dblVal); break;
    case VT_R4: {
      double d = 0;
      hr = ToReal(v, &d);
      // Infinities and NaN pass through, but a finite value beyond the float range overflows, for
      // example 1e39.
      if (SUCCEEDED(hr) && std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        hr = DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(d);
      break;
    }
    case VT_BOOL: {
      Value n = v;
      // Text goes through ParseNumber: "0" is the real 0 and gives false, and "yes" is a type
      // mismatch.
      if (v.kind == Value::text) hr = ParseNumber(v.s, &n);
      if (SUCCEEDED(hr)) {
        if (n.kind == Value::boolean || n.kind == Value::integer)
          out->boolVal = n.i ? VARIANT_TRUE : VARIANT_FALSE;
        else if (n.kind == Value::real)
          out->boolVal = n.d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        else if (n.kind == Value::empty)
          out->boolVal = VARIANT_FALSE;
        else
          hr = DISP_E_TYPEMISMATCH;
      }
      break;
    }
    case VT_BSTR: hr = ToText(v, &out->bstrVal); break;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      // Only interface values convert, and a null pointer stays null.
      if (v.kind != Value::unknown && v.kind != Value::dispatch) return DISP_E_TYPEMISMATCH;
      void* p = nullptr;
      if (v.u) {
        // QueryInterface adds the reference that the result owns.
        hr = v.u->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      }
      // byref shares the union storage of punkVal and pdispVal.
      out->byref = p;
      break;
    }
    default: return DISP_E_BADVARTYPE;
  }
  // vt is set only on success. A failed result stays VT_EMPTY, so clearing it frees nothing.
  if (SUCCEEDED(hr)) out->vt = vt;
  return hr;
}

}  // namespace

extern "C" {

void VariantInit(VARIANT* v) {
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  HRESULT hr = S_OK;
  // A by-reference variant owns nothing, so only its fields are reset.
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      hr = SafeArrayDestroy(v->parray);
      if (FAILED(hr)) return hr;  // a locked array stays where it is
    } else {
      switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_UNKNOWN:
          if (v->punkVal) v->punkVal->Release();
          break;
        case VT_DISPATCH:
          if (v->pdispVal) v->pdispVal->Release();
          break;
        default: break;
      }
    }
  }
  VariantInit(v);
  return hr;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  // The shallow copy is then given its own string, array copy or interface reference before dest
  // is touched.
  VARIANT copy = *src;
  HRESULT hr = S_OK;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      hr = SafeArrayCopy(src->parray, &copy.parray);
    } else if (src->vt == VT_BSTR) {
      if (src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) hr = E_OUTOFMEMORY;
      }
    } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
      if (src->punkVal) {
        if (src->vt == VT_UNKNOWN)
          src->punkVal->AddRef();
        else
          src->pdispVal->AddRef();
      }
    }
  }
  // dest is cleared only after the copy is complete, so a source value reachable only through dest
  // is not freed first.
  const HRESULT cleared = VariantClear(dest);
  if (FAILED(hr) || FAILED(cleared)) {
    // When only clearing dest failed, the finished copy is released again.
    if (SUCCEEDED(hr)) {
      VARIANT undo = copy;
      VariantClear(&undo);
    }
    return FAILED(hr) ? hr : cleared;
  }
  *dest = copy;
  return S_OK;
}

// flags are not used, and an identical type is a plain copy.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT /*flags*/, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (src->vt == vt) return VariantCopy(dest, src);
  if (vt & (VT_BYREF | VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  const Value v = ReadValue(src);
  if (v.kind == Value::unsupported) return DISP_E_BADVARTYPE;
  // Null converts to no type other than VT_NULL itself.
  if (v.kind == Value::null) return DISP_E_TYPEMISMATCH;
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr = Convert(v, vt, &result);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // dest may be src: the value was fully read before dest is cleared.
  const HRESULT cleared = VariantClear(dest);
  if (FAILED(cleared)) {
    VariantClear(&result);
    return cleared;
  }
  *dest = result;
  return S_OK;
}

}  // extern "C"
