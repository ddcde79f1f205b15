// Version text parse and comparison against the module's 24.7.0.3717.
#include <gtest/gtest.h>

#include <string>

#include "module/ZarpVersion.h"
#include "platform/Bstr.h"

namespace {

TEST(Version, ParseAndCompareTable) {
  struct Case {
    const char* text;
    double number, build, update;
    bool atLeast;
  };
  const Case cases[] = {
      {"24.7.0.3717", 24.7, 3717, 0, true},
      {"24.7.0.3718", 24.7, 3718, 0, false},
      {"24.7.0.3716", 24.7, 3716, 0, true},
      {"24.7.3717", 24.7, 3717, 0, true},  // three parts: no update
      {"24.7.1.0", 24.7, 0, 1, false},     // update above 0
      {"24.6.9.9", 24.6, 9, 9, true},
      {"24.10.0.1", 24.1, 1, 0, true},     // decimal fraction: 24.10 is 24.1
      {"24.8", 15.47, 1273, 0, true},      // fewer than three parts: defaults
      {"25", 15.47, 1273, 0, true},
      {"", 15.47, 1273, 0, true},
      {"24.7004.0.3718", 24.7004, 3718, 0, false},  // within t: the build decides
      {"24.7.0.3717.5", 24.7, 5, 0, true},          // build from the fifth part
      {"24..7.1", 24.0, 1, 0, true},                // empty part 1: number 24.0
      {"24.7.0.x", 24.7, 0, 0, true},               // build without digits
      {"25.1.0.1", 25.1, 1, 0, false},
      {"24.7.0.3717.1.2", 24.7, 1, 0, true},        // text after the fifth '.' ignored
  };
  for (const Case& c : cases) {
    const VersionInfo v = ParseVersionString(c.text);
    EXPECT_DOUBLE_EQ(v.number, c.number) << c.text;
    EXPECT_EQ(v.build, c.build) << c.text;
    EXPECT_DOUBLE_EQ(v.update, c.update) << c.text;
    EXPECT_EQ(ModuleVersion().IsAtLeast(v), c.atLeast) << c.text;
  }
}

TEST(Version, BuildNumberSaturates) {
  EXPECT_EQ(ParseVersionString("24.7.0.99999999999999999999999").build, 2147483647.0);
  EXPECT_EQ(ParseVersionString("24.7.0.-99999999999999999999999").build, -2147483648.0);
}

TEST(Version, InterfaceMethods) {
  // A stand-alone part whose owner answers nothing: only the methods matter.
  struct NullOwner final : IUnknown {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
  } owner;
  ZarpVersionPart part(&owner);
  BSTR text = nullptr;
  ASSERT_EQ(part.GetVersion(&text), S_OK);
  EXPECT_EQ(BstrToAnsi(text), ModuleVersionText());
  VARIANT_BOOL result = 7;
  ASSERT_EQ(part.IsVersionAtLeast(text, &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  SysFreeString(text);
  BSTR higher = SysAllocString(u"24.7.0.3718");
  ASSERT_EQ(part.IsVersionAtLeast(higher, &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  SysFreeString(higher);
  ASSERT_EQ(part.IsVersionAtLeast(nullptr, &result), S_OK);  // null is empty text
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_EQ(part.IsVersionAtLeast(nullptr, nullptr), E_POINTER);
}

}  // namespace
