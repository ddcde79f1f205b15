/*
 * Tests the VARIANT, BSTR and SAFEARRAY layer. VariantCopy deep-copies strings and nested arrays,
 * AddRefs interfaces and shares by-reference pointers, while VariantClear releases contents
 * recursively. VariantChangeType converts between numbers, strings and booleans, reporting
 * overflow and parse errors and refusing broken references. SafeArray calls check bounds, lock
 * state, element type and size. CountedUnknown makes reference counts visible, and MakeNested
 * builds the three-element array used by the copy test.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Bstr.h"
#include "platform/Dispatch.h"
#include "platform/Variant.h"

namespace {

// Counts references so copies and clears can be checked.
struct CountedUnknown final : IUnknown {
  // Starts at 1 for the test's own reference. Release only decrements, since the object lives on
  // the stack, so refs can be compared after each clear.
  int refs = 1;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

// The caller owns the returned BSTR and must VariantClear it.
VARIANT MakeBstr(const char16_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

// A VT_ARRAY|VT_VARIANT of [string, array of two doubles, interface].
VARIANT MakeNested(CountedUnknown* unk) {
  // Arguments are element type, lower bound and count, so inner covers indices 0..1 and outer
  // covers 1..3. AccessData and UnaccessData bracket the direct writes.
  SAFEARRAY* inner = SafeArrayCreateVector(VT_R8, 0, 2);
  double* d = nullptr;
  SafeArrayAccessData(inner, reinterpret_cast<void**>(&d));
  d[0] = 1.5;
  d[1] = -2.0;
  SafeArrayUnaccessData(inner);

  SAFEARRAY* outer = SafeArrayCreateVector(VT_VARIANT, 1, 3);
  VARIANT e = MakeBstr(u"text");
  LONG i = 1;
  EXPECT_EQ(SafeArrayPutElement(outer, &i, &e), S_OK);  // copied: e still ours
  VariantClear(&e);
  e.vt = VT_ARRAY | VT_R8;
  e.parray = inner;
  i = 2;
  EXPECT_EQ(SafeArrayPutElement(outer, &i, &e), S_OK);
  // Clearing e destroys inner. Outer keeps its own copy made by PutElement.
  VariantClear(&e);
  e.vt = VT_UNKNOWN;
  e.punkVal = unk;
  i = 3;
  EXPECT_EQ(SafeArrayPutElement(outer, &i, &e), S_OK);  // AddRef'd by the copy

  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = outer;
  return v;
}

TEST(Variant, DeepCopyIsIndependentAndClearsRecursively) {
  CountedUnknown unk;
  VARIANT a = MakeNested(&unk);
  // The test's 1 plus the AddRef from copying into the array.
  EXPECT_EQ(unk.refs, 2);

  VARIANT b;
  VariantInit(&b);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(b.parray, a.parray);
  // Copying the outer array allocates a new one and AddRefs the interface again, giving 3.
  EXPECT_EQ(unk.refs, 3);

  // The copy's string and inner array are separate blocks with equal contents.
  LONG i = 1;
  VARIANT ea, eb;
  // GetElement hands back copies, so ea and eb must be cleared after the comparison.
  ASSERT_EQ(SafeArrayGetElement(a.parray, &i, &ea), S_OK);
  ASSERT_EQ(SafeArrayGetElement(b.parray, &i, &eb), S_OK);
  EXPECT_NE(ea.bstrVal, eb.bstrVal);
  EXPECT_EQ(std::u16string(eb.bstrVal), u"text");
  VariantClear(&ea);
  VariantClear(&eb);
  i = 2;
  ASSERT_EQ(SafeArrayGetElement(b.parray, &i, &eb), S_OK);
  ASSERT_EQ(eb.vt, VT_ARRAY | VT_R8);
  double second = 0;
  LONG j = 1;
  ASSERT_EQ(SafeArrayGetElement(eb.parray, &j, &second), S_OK);
  EXPECT_EQ(second, -2.0);
  VariantClear(&eb);

  // Copying over a non-empty target frees its old contents (checked by ASan).
  VARIANT c = MakeBstr(u"old");
  // The third copy raises refs to 4. Clearing a and b brings it to 2, and clearing c brings it to
  // 1, the test's own reference.
  ASSERT_EQ(VariantCopy(&c, &b), S_OK);

  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(unk.refs, 2);
  EXPECT_EQ(VariantClear(&c), S_OK);
  EXPECT_EQ(unk.refs, 1);
}

TEST(Variant, ByReferenceOwnsNothing) {
  BSTR s = SysAllocString(u"kept");
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BSTR;
  v.pbstrVal = &s;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  // The copy holds the same pointer, so neither clear frees s; the test frees it itself.
  EXPECT_EQ(copy.pbstrVal, &s);
  VariantClear(&copy);
  VariantClear(&v);
  EXPECT_EQ(std::u16string(s), u"kept");
  SysFreeString(s);
}

TEST(Variant, ChangeTypeConversions) {
  VARIANT src, dst;
  VariantInit(&dst);

  VariantInit(&src);
  src.vt = VT_R8;
  src.dblVal = 2.5;  // rounds half to even
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), S_OK);
  EXPECT_EQ(dst.lVal, 2);
  src.dblVal = 3e10;
  // 3e10 is beyond 32-bit range. Converting NaN to a 16-bit integer is also reported as overflow.
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), DISP_E_OVERFLOW);
  src.dblVal = 0.0 / 0.0;
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I2), DISP_E_OVERFLOW);

  VARIANT text = MakeBstr(u" -12.25 ");
  // Surrounding blanks are accepted, but trailing letters turn "12abc" into a type mismatch.
  ASSERT_EQ(VariantChangeType(&dst, &text, 0, VT_R8), S_OK);
  EXPECT_EQ(dst.dblVal, -12.25);
  VariantClear(&text);
  text = MakeBstr(u"12abc");
  EXPECT_EQ(VariantChangeType(&dst, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&text);

  src.vt = VT_I4;
  src.lVal = 7;
  // Any nonzero integer becomes VARIANT_TRUE. The BSTR result below is cleared because dst now
  // owns a string.
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BOOL), S_OK);
  EXPECT_EQ(dst.boolVal, VARIANT_TRUE);
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK);
  EXPECT_EQ(std::u16string(dst.bstrVal), u"7");
  VariantClear(&dst);

  // In place, following a reference.
  LONG n = -4;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &n;
  // Source and destination are the same variant: the referenced LONG is read and ref becomes a
  // plain VT_R8.
  ASSERT_EQ(VariantChangeType(&ref, &ref, 0, VT_R8), S_OK);
  EXPECT_EQ(ref.vt, VT_R8);
  EXPECT_EQ(ref.dblVal, -4.0);

  // Broken references are refused, not followed.
  VARIANT bad;
  VariantInit(&bad);
  bad.vt = VT_BYREF | VT_I4;  // null pointer
  // Both a null reference and a VT_VARIANT reference pointing to itself are reported as
  // DISP_E_BADVARTYPE.
  EXPECT_EQ(VariantChangeType(&dst, &bad, 0, VT_R8), DISP_E_BADVARTYPE);
  bad.vt = VT_BYREF | VT_VARIANT;
  bad.pvarVal = &bad;  // refers to itself
  EXPECT_EQ(VariantChangeType(&dst, &bad, 0, VT_R8), DISP_E_BADVARTYPE);
}

TEST(SafeArray, BoundsAndErrors) {
  // Lower bound -2 with 3 elements covers indices -2..0, so the upper bound is 0. Indices -3 and 1
  // lie just outside each end.
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, -2, 3);
  ASSERT_NE(a, nullptr);
  LONG lo = 0, hi = 0;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &lo), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &hi), S_OK);
  EXPECT_EQ(lo, -2);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(SafeArrayGetDim(a), 1u);
  double v = 4.0;
  for (LONG i : {-3, 1}) EXPECT_EQ(SafeArrayPutElement(a, &i, &v), DISP_E_BADINDEX);
  LONG i = 0;
  EXPECT_EQ(SafeArrayPutElement(a, &i, &v), S_OK);
  double got = 0;
  EXPECT_EQ(SafeArrayGetElement(a, &i, &got), S_OK);
  EXPECT_EQ(got, 4.0);
  // A locked array is not destroyed.
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  // AccessData holds a lock, so Destroy is refused until UnaccessData releases it.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(a);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);

  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);           // unsupported type
  EXPECT_EQ(SafeArrayCreateVector(VT_VARIANT, 0, 0xFFFFFFFFu), nullptr);  // too large
  // A zero-length array is still created and can be destroyed.
  SAFEARRAY* empty = SafeArrayCreateVector(VT_BSTR, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
}

}  // namespace
