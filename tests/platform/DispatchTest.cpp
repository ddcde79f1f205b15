// Late binding through a small test interface: Invoke with in and out
// parameters, properties, argument errors; object identity and aggregation
// through the object templates; the type library file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bstr.h"
#include "platform/ComObject.h"
#include "platform/TypeLibrary.h"

namespace {

// The class id differs from the interface id only in its last byte; the type library tests use it
// as the library id.
constexpr IID IID_ICalc{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr CLSID CLSID_Calc{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};

// One method list drives both the pure virtual declarations and the dispatch table entries, so the
// two cannot drift apart.
#define CALC_METHODS(X)                                                                 \
  X(Add, (LONG a, double b, double* sum))                                               \
  X(Describe, (BSTR name, VARIANT_BOOL loud, BSTR* text, LONG* length))                 \
  X(get_Scale, (double* scale))                                                         \
  X(put_Scale, (double scale))                                                          \
  X(Fail, ())

struct ICalc : IDispatch {
#define DECLARE(name, params) virtual HRESULT name params = 0;
  CALC_METHODS(DECLARE)
#undef DECLARE
 protected:
  // Objects are released through reference counts, never deleted through an ICalc pointer.
  ~ICalc() = default;
};

}  // namespace

// A function-local static, so the table is built once, on the first call, and every later caller
// gets the same object.
template <>
struct DispatchTableOf<ICalc> {
  static const DispatchInterface& Get() {
    using Iface = ICalc;
#define ENTRY(name, params) VK_DISPATCH_METHOD(Iface, name, params),
    // Member and parameter names come from the signatures; GetIDsOfNames matches them
    // case-insensitively, so "add", "SCALE" and "B" all resolve.
    static const DispatchInterface table =
        BuildDispatchInterface("ICalc", IID_ICalc, "IDispatch", 1, 0, {CALC_METHODS(ENTRY)});
#undef ENTRY
    return table;
  }
};

namespace {

// Calc implements ICalc through the dispatch template, reports error info for ICalc only, and
// takes reference counting and CreateInstance from the object-root and coclass templates.
class Calc : public IDispatchImpl<ICalc>,
             public ISupportErrorInfoImpl<&IID_ICalc>,
             public CComObjectRootEx<CComMultiThreadModel>,
             public CComCoClass<Calc, &CLSID_Calc> {
 public:
  // IDispatch is answered with the ICalc pointer, so IDispatch, ICalc and IUnknown queries all
  // give the same address.
  VK_BEGIN_COM_MAP(Calc)
  VK_COM_INTERFACE_ENTRY2(IDispatch, ICalc)
  VK_COM_INTERFACE_ENTRY(ICalc)
  VK_COM_INTERFACE_ENTRY(ISupportErrorInfo)
  VK_END_COM_MAP()

  HRESULT Add(LONG a, double b, double* sum) override {
    if (!sum) return E_POINTER;
    *sum = (a + b) * scale_;
    return S_OK;
  }
  HRESULT Describe(BSTR name, VARIANT_BOOL loud, BSTR* text, LONG* length) override {
    if (!text || !length) return E_POINTER;
    std::string s = "hello " + BstrToAnsi(name) + (loud ? "!" : "");
    *text = AnsiToBstr(s);
    *length = static_cast<LONG>(s.size());
    // A quiet description returns S_FALSE, and Invoke passes that code through to the caller
    // unchanged.
    return loud ? S_OK : S_FALSE;
  }
  HRESULT get_Scale(double* scale) override {
    *scale = scale_;
    return S_OK;
  }
  HRESULT put_Scale(double scale) override {
    scale_ = scale;
    return S_OK;
  }
  // Fails on every call, so Invoke's turning of a failing method into DISP_E_EXCEPTION can be
  // tested.
  HRESULT Fail() override { return E_INVALIDARG; }

 private:
  double scale_ = 1.0;
};

// An outer object that aggregates a Calc and exposes its ICalc.
class Outer final : public IUnknown {
 public:
  // Passing this as the outer unknown makes the inner Calc forward its IUnknown calls to Outer.
  HRESULT Init() { return Calc::CreateInstance(this, IID_IUnknown, reinterpret_cast<void**>(&inner_)); }
  ~Outer() {
    if (inner_) inner_->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown) {
      *out = this;
      AddRef();
      return S_OK;
    }
    // Everything but IUnknown is answered by the inner object, whose interfaces then count
    // references on Outer.
    return inner_->QueryInterface(iid, out);
  }
  ULONG AddRef() override { return ++refs; }
  // Release never deletes: Outer lives on the test's stack, and refs only records the count for
  // the checks.
  ULONG Release() override { return --refs; }
  int refs = 1;
  IUnknown* inner_ = nullptr;
};

DISPID IdOf(IDispatch* d, const char16_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  return id;
}

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Calc::CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&disp_)), S_OK);
  }
  void TearDown() override {
    disp_->Release();
    // Every object a test creates must be gone after its last Release, or the module lock count
    // stays above zero.
    EXPECT_EQ(ComModuleLock::Count(), 0);
  }
  IDispatch* disp_ = nullptr;
};

TEST_F(DispatchTest, InvokeWithInAndOutParameters) {
  // Add(2, 0.5, &sum): arguments in reverse order, the in argument as text
  // (converted), the out argument by reference.
  double sum = 0;
  // DISPPARAMS lists arguments last-first: args[2] is a, args[1] is b and args[0] is the out sum.
  VARIANT args[3];
  for (VARIANT& v : args) VariantInit(&v);
  args[2].vt = VT_BSTR;
  args[2].bstrVal = SysAllocString(u"2");
  args[1].vt = VT_R8;
  args[1].dblVal = 0.5;
  args[0].vt = VT_R8 | VT_BYREF;
  args[0].pdblVal = &sum;
  DISPPARAMS p{args, nullptr, 3, 0};
  // The text "2" is converted to LONG 2, giving (2 + 0.5) * 1 = 2.5.
  ASSERT_EQ(disp_->Invoke(IdOf(disp_, u"add"), GUID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(sum, 2.5);
  // Only the BSTR argument owns memory; the by-reference one points at a local.
  VariantClear(&args[2]);

  // Describe with out parameters passed as VT_BYREF|VT_VARIANT, as scripting
  // hosts do; the method's S_FALSE comes back unchanged.
  VARIANT text, length;
  VariantInit(&text);
  VariantInit(&length);
  VARIANT d[4];
  for (VARIANT& v : d) VariantInit(&v);
  d[3].vt = VT_BSTR;
  d[3].bstrVal = SysAllocString(u"world");
  d[2].vt = VT_BOOL;
  d[2].boolVal = VARIANT_FALSE;
  d[1].vt = VT_VARIANT | VT_BYREF;
  d[1].pvarVal = &text;
  d[0].vt = VT_VARIANT | VT_BYREF;
  d[0].pvarVal = &length;
  DISPPARAMS q{d, nullptr, 4, 0};
  EXPECT_EQ(disp_->Invoke(IdOf(disp_, u"Describe"), GUID_NULL, 0, DISPATCH_METHOD, &q, nullptr, nullptr, nullptr),
            S_FALSE);
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(BstrToAnsi(text.bstrVal), "hello world");
  ASSERT_EQ(length.vt, VT_I4);
  // 11 is the length of "hello world"; loud is false, so no '!' is added.
  EXPECT_EQ(length.lVal, 11);
  VariantClear(&text);
  VariantClear(&d[3]);
}

TEST_F(DispatchTest, PropertiesAndNamedArguments) {
  const DISPID scale = IdOf(disp_, u"SCALE");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = 3;
  DISPID putId = DISPID_PROPERTYPUT;
  // The value of a put must be named DISPID_PROPERTYPUT; the integer 3 is converted to the double
  // parameter.
  DISPPARAMS put{&value, &putId, 1, 1};
  ASSERT_EQ(disp_->Invoke(scale, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // With the get and method flags combined, the property getter still runs and its out parameter
  // becomes the result.
  ASSERT_EQ(disp_->Invoke(scale, GUID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &result, nullptr,
                          nullptr),
            S_OK);
  ASSERT_EQ(result.vt, VT_R8);
  EXPECT_EQ(result.dblVal, 3.0);
  // A put without the DISPID_PROPERTYPUT name is refused.
  DISPPARAMS unnamed{&value, nullptr, 1, 0};
  EXPECT_EQ(disp_->Invoke(scale, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTFOUND);

  // Add with its arguments named: ids from GetIDsOfNames are positions.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Add"), const_cast<LPOLESTR>(u"sum"), const_cast<LPOLESTR>(u"B"),
                      const_cast<LPOLESTR>(u"a")};
  DISPID ids[4];
  // The first name is the member, the rest its parameters; their ids are zero-based positions: a
  // 0, b 1, sum 2.
  ASSERT_EQ(disp_->GetIDsOfNames(GUID_NULL, names, 4, 0, ids), S_OK);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 1);
  EXPECT_EQ(ids[3], 0);
  double sum = 0;
  VARIANT args[3];
  for (VARIANT& v : args) VariantInit(&v);
  args[0].vt = VT_R8 | VT_BYREF;
  args[0].pdblVal = &sum;
  args[1].vt = VT_R8;
  args[1].dblVal = 1.0;
  args[2].vt = VT_I4;
  args[2].lVal = 4;
  // Named arguments need no reversal: rgdispidNamedArgs pairs each args entry with its position,
  // so args[0] goes to sum.
  DISPPARAMS named{args, &ids[1], 3, 3};
  ASSERT_EQ(disp_->Invoke(ids[0], GUID_NULL, 0, DISPATCH_METHOD, &named, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(sum, 15.0);  // (4 + 1) * 3
}

TEST_F(DispatchTest, ArgumentAndMemberErrors) {
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Subtract")};
  DISPID id = 0;
  EXPECT_EQ(disp_->GetIDsOfNames(GUID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // An unknown name also writes DISPID_UNKNOWN into the id slot.
  EXPECT_EQ(id, DISPID_UNKNOWN);

  const DISPID add = IdOf(disp_, u"Add");
  VARIANT args[3];
  for (VARIANT& v : args) VariantInit(&v);
  args[2].vt = VT_BSTR;
  args[2].bstrVal = SysAllocString(u"two");
  args[1].vt = VT_R8;
  args[0].vt = VT_R8;  // out parameter not by reference
  DISPPARAMS p{args, nullptr, 3, 0};
  UINT argErr = 99;
  // "two" cannot become a LONG; argErr gives the rgvarg index 2, which holds the first parameter
  // a.
  EXPECT_EQ(disp_->Invoke(add, GUID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 2u);  // rgvarg index of the first argument
  VariantClear(&args[2]);
  // With a now an integer, the next mismatch is the out parameter passed by value, at index 0.
  args[2].vt = VT_I4;
  EXPECT_EQ(disp_->Invoke(add, GUID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  DISPPARAMS few{args, nullptr, 2, 0};
  EXPECT_EQ(disp_->Invoke(add, GUID_NULL, 0, DISPATCH_METHOD, &few, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(disp_->Invoke(12345, GUID_NULL, 0, DISPATCH_METHOD, &few, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // A riid other than GUID_NULL is refused.
  EXPECT_EQ(disp_->Invoke(add, IID_ICalc, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), DISP_E_UNKNOWNINTERFACE);

  // A failing method is reported as an exception carrying its code.
  EXCEPINFO excep{};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(disp_->Invoke(IdOf(disp_, u"Fail"), GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &excep, nullptr),
            DISP_E_EXCEPTION);
  // The method's own failure code travels in scode.
  EXPECT_EQ(excep.scode, E_INVALIDARG);
  SysFreeString(excep.bstrSource);
}

TEST_F(DispatchTest, IdentityAndErrorInfo) {
  void* calc = nullptr;
  void* unknown = nullptr;
  void* errorInfo = nullptr;
  ASSERT_EQ(disp_->QueryInterface(IID_ICalc, &calc), S_OK);
  ASSERT_EQ(disp_->QueryInterface(IID_IUnknown, &unknown), S_OK);
  ASSERT_EQ(disp_->QueryInterface(IID_ISupportErrorInfo, &errorInfo), S_OK);
  EXPECT_EQ(calc, static_cast<void*>(disp_));
  EXPECT_EQ(unknown, static_cast<void*>(disp_));
  auto* sei = static_cast<ISupportErrorInfo*>(errorInfo);
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_ICalc), S_OK);
  // Error info is claimed only for the interface given to ISupportErrorInfoImpl.
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  void* none = &calc;
  EXPECT_EQ(disp_->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  // A refused query clears the out pointer, which was set non-null beforehand to show this.
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(disp_->QueryInterface(IID_ICalc, nullptr), E_POINTER);
  // The three interface references taken above still count as one live object.
  EXPECT_EQ(ComModuleLock::Count(), 1);  // one object alive
  static_cast<IUnknown*>(calc)->Release();
  static_cast<IUnknown*>(unknown)->Release();
  sei->Release();
}

TEST(Aggregation, InnerDelegatesToOuter) {
  Outer outer;
  ASSERT_EQ(outer.Init(), S_OK);
  ICalc* calc = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_ICalc, reinterpret_cast<void**>(&calc)), S_OK);
  // Outer starts at 1; the ICalc pointer obtained through the inner object added to Outer's count.
  EXPECT_EQ(outer.refs, 2);  // the inner interface counts on the outer object
  IUnknown* back = nullptr;
  ASSERT_EQ(calc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
  EXPECT_EQ(back, static_cast<IUnknown*>(&outer));
  back->Release();
  double sum = 0;
  EXPECT_EQ(calc->Add(1, 2, &sum), S_OK);
  EXPECT_EQ(sum, 3.0);
  calc->Release();
  EXPECT_EQ(outer.refs, 1);

  void* bad = nullptr;
  // While aggregating, asking for ICalc instead of IID_IUnknown fails and leaves the out pointer
  // null.
  EXPECT_EQ(Calc::CreateInstance(&outer, IID_ICalc, &bad), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(bad, nullptr);
}

TEST(TypeLibrary, FileRoundTripAndRejectsDamage) {
  const DispatchInterface& table = DispatchTableOf<ICalc>::Get();
  // Library version 1.2 with one interface; the version is read back below.
  TypeLibraryDescription desc{CLSID_Calc, 1, 2, "CalcLib", {&table}};
  char path[] = "/tmp/vk_tlb_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(WriteTypeLibraryFile(path, desc), S_OK);
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(path, &lib), S_OK);
  GUID id{};
  WORD major = 0, minor = 0;
  ASSERT_EQ(lib->GetLibraryId(&id, &major, &minor), S_OK);
  EXPECT_EQ(id, CLSID_Calc);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 2);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_ICalc, &info), S_OK);
  BSTR names[5] = {};
  UINT count = 0;
  // Describe's names come back as the method name followed by its four parameters in declaration
  // order.
  ASSERT_EQ(info->GetNames(table.members[1].dispid, names, 5, &count), S_OK);
  ASSERT_EQ(count, 5u);
  EXPECT_EQ(BstrToAnsi(names[0]), "Describe");
  EXPECT_EQ(BstrToAnsi(names[4]), "length");
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
  info->Release();
  lib->Release();
  std::remove(path);

  // The parsed tables describe exactly what was written.
  GUID libid{};
  std::string name;
  std::vector<std::shared_ptr<DispatchInterface>> parsed;
  const std::string text = FormatTypeLibrary(desc);
  ASSERT_EQ(ParseTypeLibrary(text, &libid, &major, &minor, &name, &parsed), S_OK);
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_TRUE(parsed[0]->SameDescription(table));
  EXPECT_EQ(name, "CalcLib");

  // Truncated, inflated counts and bad names are all refused.
  const std::string damaged[] = {
      text.substr(0, text.size() / 2),
      std::string(text).replace(text.find(" 1\ninterface"), 2, " 9"),
      std::string(text).replace(text.find("Describe"), 8, "Desc ribe"),
      "",
  };
  // Text cut in half, the interface count raised from 1 to 9, a member name split by a space, and
  // empty text each give TYPE_E_INVDATAREAD.
  for (const std::string& bad : damaged)
    EXPECT_EQ(ParseTypeLibrary(bad, &libid, &major, &minor, &name, &parsed), TYPE_E_INVDATAREAD);
  EXPECT_EQ(LoadTypeLib("/nonexistent/dir/x.tlb", &lib), TYPE_E_CANTLOADLIBRARY);
}

TEST(TypeLibrary, ConcurrentWritersEachLeaveAWholeFile) {
  // Two hosts registering the same module write the same file at once.
  const DispatchInterface& table = DispatchTableOf<ICalc>::Get();
  const TypeLibraryDescription desc{CLSID_Calc, 1, 0, "CalcLib", {&table}};
  char dir[] = "/tmp/vk_tlbdir_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/lib.tlb";
  std::vector<std::thread> writers;
  // Each slot starts at E_FAIL, so a thread that never stored its result fails the check.
  std::vector<HRESULT> results(6, E_FAIL);
  for (size_t t = 0; t < results.size(); ++t)
    writers.emplace_back([&, t] {
      HRESULT hr = S_OK;
      // Six threads each rewrite the same file twenty times, stopping at their first failure.
      for (int k = 0; k < 20 && SUCCEEDED(hr); ++k) hr = WriteTypeLibraryFile(path, desc);
      results[t] = hr;
    });
  for (std::thread& w : writers) w.join();
  for (HRESULT hr : results) EXPECT_EQ(hr, S_OK);
  ITypeLib* lib = nullptr;
  // The file still loads after all the concurrent writes, so no writer left it partial.
  ASSERT_EQ(LoadTypeLib(path, &lib), S_OK);
  lib->Release();
  // Nothing but the library itself is left in the folder.
  std::vector<std::string> names;
  DIR* d = opendir(dir);
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  closedir(d);
  // No other file remains in the folder after the concurrent writes.
  EXPECT_EQ(names, std::vector<std::string>{"lib.tlb"});
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace
