/*
 * Tests CString's BSTR conversions, which go through the process-wide active ANSI code page, and
 * its ordering as unsigned bytes.
 */
#include "platform/AfxString.h"

#include <gtest/gtest.h>

#include "platform/Bstr.h"

namespace {

TEST(CString, BstrConversionsUseTheActiveCodePage) {
  EXPECT_TRUE(CString::FromBstr(nullptr).IsEmpty());

  const CString text("caf\xE9 \x80");  // "café €" in code page 1252
  ASSERT_TRUE(SetActiveAnsiCodePage(1252));
  BSTR b = text.AllocSysString();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"caf\u00E9 \u20AC");
  EXPECT_EQ(CString::FromBstr(b), text);
  SysFreeString(b);
  // Putting back 65001 matters because the code page is global state that later tests read.
  ASSERT_TRUE(SetActiveAnsiCodePage(65001));  // the default: UTF-8
  b = CString("caf\xC3\xA9 \xE2\x82\xAC").AllocSysString();
  EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"caf\u00E9 \u20AC");
  SysFreeString(b);
}

// Map keys of names order as unsigned bytes, case-sensitively.
TEST(CString, OrdersAsUnsignedBytes) {
  EXPECT_LT(CString("B"), CString("a"));
  EXPECT_LT(CString("a"), CString("ab"));
  // 0xE9 sorts after 'z' only because bytes compare unsigned; as a signed char it would be
  // negative.
  EXPECT_LT(CString("z"), CString("\xE9"));
}

}  // namespace
