// Fuzz target: the model driven late-bound by a hostile host. The input is a
// sequence of calls through the model's dispatch table: for each, the member,
// and per parameter a value of its own type (small and unknown ids, extreme
// and non-finite numbers, odd flags, non-Latin and empty names, null strings)
// or, now and then, a value of another type. Every call must answer with a
// result code; a call the model refuses (S_FALSE) must leave the stored model
// as it was, except a refused close, which removes the figure; and after the
// sequence the records must be consistent and store an archive that a fresh
// model loads and stores back byte for byte.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "model/ZarpModel2D.h"
#include "platform/Archive.h"
#include "platform/Bstr.h"
#include "platform/Variant.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

std::vector<uint8_t> Store(ZarpModel2D& m) {
  auto ar = CArchive::ForStoring();
  m.Serialize(ar.get());
  return ar->Buffer();
}

// The model the sequence starts from: a 10 x 10 square with a triangular
// hole, a support and a load, or (first byte odd) nothing.
void BuildBase(ZarpModel2D& m) {
  VARIANT_BOOL ok;
  LONG id;
  m.BeginContour(&ok);
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) m.AddContourPoint(x, y, &id);
  m.EndContour(&id);
  m.BeginHole(&ok);
  for (const auto& [x, y] : {std::pair{4.0, 4.0}, {6.0, 4.0}, {5.0, 6.0}}) m.AddContourPoint(x, y, &id);
  m.EndHole(&id);
  m.SetEdgeSupport(4, -1, -1, -1, 0, 0, 0, 0, &ok);
  BSTR lc = AnsiToBstr("dead");
  m.AddEdgeLoad(2, lc, 0, 0.25, 0.75, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, &id, &ok);
  SysFreeString(lc);
}

double Number(Input& in) {
  static const double kTable[] = {0.0,  1.0,  -1.0, 0.5,   2.0,     4.0,     5.0,
                                  6.0,  10.0, 1e-9, 1e300, -1e300,  1.1920928955078125e-7,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::denorm_min()};
  const uint8_t b = in.Byte();
  if (b < 128) return kTable[b % (sizeof kTable / sizeof kTable[0])];
  return (static_cast<int>(in.Word()) - 32768) / 2048.0;  // -16 .. 16 in steps of 1/2048
}

LONG Integer(Input& in) {
  const uint8_t b = in.Byte();
  if (b < 200) return static_cast<LONG>(b % 24) - 2;  // -2 .. 21: mostly ids that exist
  static const LONG kTable[] = {std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), -1000, 1000};
  return kTable[b % 4];
}

BSTR Name(Input& in) {
  static const char* const kNames[] = {"dead", "live", "", "Dead", "steel", "I",
                                       "\xd0\x9b\xd0\xbe\xd0\xb0\xd0\xb4", "\xe8\xbd\xbd\xe8\x8d\xb7"};
  const uint8_t b = in.Byte();
  if (b == 255) return nullptr;
  return AnsiToBstr(kNames[b % (sizeof kNames / sizeof kNames[0])]);
}

// Storage for the by-reference arguments of one call.
struct OutSlot {
  LONG l = 0;
  double d = 0;
  VARIANT_BOOL b = 0;
  BSTR s = nullptr;
  VARIANT v{};
};

// One argument for a parameter of automation type `vt`; `slot` backs a
// by-reference one. Now and then a value of another type instead.
VARIANT Argument(Input& in, VARTYPE vt, OutSlot& slot) {
  VARIANT a;
  VariantInit(&a);
  const uint8_t pick = in.Byte();
  if (pick >= 240) {  // a foreign type
    switch (pick % 6) {
      case 0: break;  // VT_EMPTY
      case 1: a.vt = VT_NULL; break;
      case 2:
        a.vt = VT_BSTR;
        a.bstrVal = AnsiToBstr(pick % 2 ? "12" : "x");
        break;
      case 3:
        a.vt = VT_R8;
        a.dblVal = Number(in);
        break;
      case 4:
        a.vt = VT_I4 | VT_BYREF;
        a.plVal = &slot.l;
        break;
      default:
        a.vt = VT_BOOL;
        a.boolVal = VARIANT_TRUE;
        break;
    }
    return a;
  }
  const bool viaVariant = pick >= 200;  // an output through VT_BYREF|VT_VARIANT
  switch (vt) {
    case VT_I4:
      a.vt = VT_I4;
      a.lVal = Integer(in);
      break;
    case VT_R8:
      a.vt = VT_R8;
      a.dblVal = Number(in);
      break;
    case VT_BOOL: {
      static const VARIANT_BOOL kFlags[] = {0, -1, 1, 5};
      a.vt = VT_BOOL;
      a.boolVal = kFlags[in.Byte() % 4];
      break;
    }
    case VT_BSTR:
      a.vt = VT_BSTR;
      a.bstrVal = Name(in);
      break;
    case VT_I4 | VT_BYREF:
    case VT_R8 | VT_BYREF:
    case VT_BOOL | VT_BYREF:
    case VT_BSTR | VT_BYREF:
      if (viaVariant) {
        a.vt = VT_VARIANT | VT_BYREF;
        a.pvarVal = &slot.v;
      } else {
        a.vt = vt;
        if (vt == (VT_I4 | VT_BYREF)) a.plVal = &slot.l;
        if (vt == (VT_R8 | VT_BYREF)) a.pdblVal = &slot.d;
        if (vt == (VT_BOOL | VT_BYREF)) a.pboolVal = &slot.b;
        if (vt == (VT_BSTR | VT_BYREF)) a.pbstrVal = &slot.s;
      }
      break;
    case VT_VARIANT | VT_BYREF:
      a.vt = VT_VARIANT | VT_BYREF;
      a.pvarVal = &slot.v;
      break;
    default:  // the linked mesh and the archive: null
      break;
  }
  return a;
}

// Calls whose refusal has a stated effect: the figure under construction
// goes.
bool RefusalMayChange(const std::string& name) { return name == "EndContour" || name == "EndHole"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  ZarpModel2D* m = new ZarpModel2D;
  m->AddRef();
  if (in.Byte() % 2 == 0) BuildBase(*m);
  const DispatchInterface& table = DispatchTableOf<IZarpModel2D>::Get();

  for (int call = 0; call < 48 && !in.Empty(); ++call) {
    const DispatchMember& member = table.members[in.Byte() % table.members.size()];
    // Now and then one argument too few or too many.
    // A property get answers its last parameter as the result.
    size_t count = member.params.size() - (member.kind == DISPATCH_PROPERTYGET ? 1 : 0);
    const uint8_t shape = in.Byte();
    if (shape == 254 && count > 0) --count;
    if (shape == 255) ++count;
    std::vector<OutSlot> slots(count);
    std::vector<VARIANT> args(count);
    for (size_t k = 0; k < count; ++k) {
      const VARTYPE vt = k < member.params.size() ? member.params[k].vt : VT_I4;
      VariantInit(&slots[k].v);
      args[k] = Argument(in, vt, slots[k]);
    }
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    WORD flags = static_cast<WORD>(member.kind);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &put;
      params.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    UINT argErr = 0;

    const std::vector<uint8_t> before = Store(*m);
    const HRESULT hr = table.Invoke(static_cast<IZarpModel2D*>(m), member.dispid, flags, &params, &result,
                                    &excep, &argErr);
    if (hr == S_FALSE && !RefusalMayChange(member.methodName)) Check(Store(*m) == before);
    if (hr != S_OK && hr != S_FALSE) Check(Store(*m) == before);  // argument errors call nothing

    VariantClear(&result);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    for (VARIANT& a : args)
      if (!(a.vt & VT_BYREF)) VariantClear(&a);
    for (OutSlot& s : slots) {
      SysFreeString(s.s);
      VariantClear(&s.v);
    }
  }

  Check(m->CheckRecords());
  const std::vector<uint8_t> stored = Store(*m);
  ZarpModel2D* again = new ZarpModel2D;
  again->AddRef();
  auto ar = CArchive::ForLoading(stored);
  Check(again->Serialize(ar.get()) == S_OK);
  Check(Store(*again) == stored);
  again->Release();
  m->Release();
  return 0;
}
