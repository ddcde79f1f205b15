// Fuzz target: late-bound calls with hostile arguments. The input picks the
// member, the call flags, the argument count, named arguments and for every
// argument its type and value: plain values, strings, safe arrays, values by
// reference and variants by reference (shared between arguments, or pointing
// into the argument array itself). Invoke must answer with a result code,
// never crash, and leave nothing leaked or freed twice once the caller clears
// its variants.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Bstr.h"
#include "platform/DispatchTable.h"
#include "platform/Variant.h"

namespace {

constexpr IID IID_IFuzzTarget{0x5A5A0001, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};

#define FUZZ_TARGET_METHODS(X)                                                                          \
  X(Numbers, (LONG a, VARIANT_BOOL b, double c, LONG* outA, VARIANT_BOOL* outB, double* outC))         \
  X(Texts, (BSTR in, BSTR* first, BSTR* second))                                                      \
  X(Fill, (VARIANT* v))                                                                               \
  X(get_Value, (double* v))                                                                           \
  X(put_Value, (double v))                                                                            \
  X(WriteThenFail, (BSTR* out, LONG* n))

struct IFuzzTarget : IDispatch {
#define DECLARE(name, params) virtual HRESULT name params = 0;
  FUZZ_TARGET_METHODS(DECLARE)
#undef DECLARE
 protected:
  ~IFuzzTarget() = default;
};

}  // namespace

template <>
struct DispatchTableOf<IFuzzTarget> {
  static const DispatchInterface& Get() {
    using Iface = IFuzzTarget;
#define ENTRY(name, params) VK_DISPATCH_METHOD(Iface, name, params),
    static const DispatchInterface table =
        BuildDispatchInterface("IFuzzTarget", IID_IFuzzTarget, "IDispatch", 1, 0, {FUZZ_TARGET_METHODS(ENTRY)});
#undef ENTRY
    return table;
  }
};

namespace {

// Follows the COM rules for out parameters: writes each one, allocating new
// strings that the caller owns.
class FuzzTarget final : public IFuzzTarget {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  HRESULT Numbers(LONG a, VARIANT_BOOL b, double c, LONG* outA, VARIANT_BOOL* outB, double* outC) override {
    if (!outA || !outB || !outC) return E_POINTER;
    *outA = a;
    *outB = b ? VARIANT_TRUE : VARIANT_FALSE;
    *outC = c;
    return S_OK;
  }
  HRESULT Texts(BSTR in, BSTR* first, BSTR* second) override {
    if (!first || !second) return E_POINTER;
    *first = SysAllocStringLen(in, SysStringLen(in));
    *second = SysAllocString(u"second");
    return S_OK;
  }
  HRESULT Fill(VARIANT* v) override {
    if (!v) return E_POINTER;
    VariantClear(v);
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocString(u"filled");
    return S_OK;
  }
  HRESULT get_Value(double* v) override {
    if (!v) return E_POINTER;
    *v = value_;
    return S_OK;
  }
  HRESULT put_Value(double v) override {
    value_ = v;
    return S_OK;
  }
  HRESULT WriteThenFail(BSTR* out, LONG* n) override {
    if (!out || !n) return E_POINTER;
    *out = SysAllocString(u"partial");
    *n = 7;
    return E_FAIL;
  }

 private:
  double value_ = 0;
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  template <class T>
  T Raw() {
    T v{};
    uint8_t b[sizeof(T)] = {};
    for (uint8_t& x : b) x = Byte();
    std::memcpy(&v, b, sizeof v);
    return v;
  }
  std::u16string Text() {
    std::u16string s(Byte() % 8, u'\0');
    for (char16_t& c : s) c = Raw<char16_t>();
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

constexpr UINT kMaxArgs = 8;

// Caller-side storage that by-reference arguments point into.
struct Storage {
  VARIANT args[kMaxArgs];
  VARIANT holders[2];
  LONG longs[kMaxArgs] = {};
  double doubles[kMaxArgs] = {};
  VARIANT_BOOL bools[kMaxArgs] = {};
  BSTR strings[kMaxArgs] = {};
  DISPID named[kMaxArgs] = {};
};

// A value variant (never by reference) from the input.
void MakeValue(Input& in, VARIANT* v) {
  VariantInit(v);
  switch (in.Byte() % 12) {
    case 0: break;
    case 1: v->vt = VT_NULL; break;
    case 2: v->vt = VT_I2; v->iVal = in.Raw<SHORT>(); break;
    case 3: v->vt = VT_I4; v->lVal = in.Raw<LONG>(); break;
    case 4: v->vt = VT_R4; v->fltVal = in.Raw<float>(); break;
    case 5: v->vt = VT_R8; v->dblVal = in.Raw<double>(); break;
    case 6: {
      const std::u16string s = in.Text();
      v->vt = VT_BSTR;
      v->bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
      break;
    }
    case 7: v->vt = VT_BOOL; v->boolVal = in.Raw<VARIANT_BOOL>(); break;
    case 8: v->vt = VT_UI4; v->lVal = in.Raw<LONG>(); break;
    case 9: v->vt = VT_ERROR; v->scode = DISP_E_PARAMNOTFOUND; break;
    case 10: v->vt = VT_UNKNOWN; v->punkVal = nullptr; break;
    case 11: {
      SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, in.Byte() % 4);
      if (a) {
        v->vt = VT_ARRAY | VT_R8;
        v->parray = a;
      }
      break;
    }
  }
}

// An argument: a value, a value by reference into the storage, or a variant
// by reference to a shared holder or to another argument.
void MakeArgument(Input& in, Storage& s, UINT k) {
  VARIANT* v = &s.args[k];
  switch (in.Byte() % 8) {
    case 0: VariantInit(v); v->vt = VT_I4 | VT_BYREF; v->plVal = &s.longs[k]; break;
    case 1: VariantInit(v); v->vt = VT_R8 | VT_BYREF; v->pdblVal = &s.doubles[k]; break;
    case 2: VariantInit(v); v->vt = VT_BOOL | VT_BYREF; v->pboolVal = &s.bools[k]; break;
    case 3: VariantInit(v); v->vt = VT_BSTR | VT_BYREF; v->pbstrVal = &s.strings[k]; break;
    case 4: {
      VariantInit(v);
      v->vt = VT_VARIANT | VT_BYREF;
      const uint8_t target = in.Byte() % (2 + kMaxArgs);
      v->pvarVal = target < 2 ? &s.holders[target] : &s.args[target - 2];
      break;
    }
    case 5: {
      VariantInit(v);
      const uint8_t kind = in.Byte() % 3;
      v->vt = kind == 0 ? (VT_I4 | VT_BYREF) : kind == 1 ? (VT_VARIANT | VT_BYREF) : (VT_BSTR | VT_BYREF);
      v->byref = nullptr;  // null reference
      break;
    }
    default: MakeValue(in, v); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  static FuzzTarget target;
  const DispatchInterface& table = DispatchTableOf<IFuzzTarget>::Get();

  Storage s;
  for (VARIANT& v : s.args) VariantInit(&v);
  MakeValue(in, &s.holders[0]);
  MakeValue(in, &s.holders[1]);
  const DISPID id = static_cast<DISPID>(in.Byte() % 8);  // 0 and 7 are not members
  const WORD flags = static_cast<WORD>(in.Byte() % 16);
  const UINT count = in.Byte() % (kMaxArgs + 1);
  for (UINT k = 0; k < count; ++k) MakeArgument(in, s, k);
  const UINT namedCount = count ? in.Byte() % (count + 1) : 0;
  for (UINT k = 0; k < namedCount; ++k) {
    const uint8_t n = in.Byte();
    s.named[k] = n == 0xFF ? DISPID_PROPERTYPUT : static_cast<DISPID>(n % 10) - 1;
  }
  DISPPARAMS params{count ? s.args : nullptr, namedCount ? s.named : nullptr, count, namedCount};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep{};
  UINT argErr = 0;
  const bool withResult = in.Byte() & 1;
  table.Invoke(static_cast<IFuzzTarget*>(&target), id, flags, &params, withResult ? &result : nullptr, &excep,
               &argErr);

  // The caller's clean-up: its variants, its strings and the exception text.
  for (VARIANT& v : s.args) VariantClear(&v);
  for (VARIANT& v : s.holders) VariantClear(&v);
  for (BSTR b : s.strings) SysFreeString(b);
  VariantClear(&result);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return 0;
}
