// BSTR: a length-prefixed UTF-16 string. The pointer addresses the first
// character; a 32-bit byte count stands before it and a 0 terminator after it.
// A null BSTR is the empty text. Host and module share this allocator through
// the platform library.
#pragma once

#include <string>
#include <string_view>

#include "platform/ComTypes.h"

extern "C" {
// Copies a 0-terminated text; null for a null argument or when memory runs out.
VK_PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
// Copies `length` characters (text may be null: zeroed characters).
VK_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
VK_PLATFORM_API BSTR SysAllocStringByteLen(const char* bytes, UINT byteCount);
VK_PLATFORM_API UINT SysStringLen(BSTR s);
VK_PLATFORM_API UINT SysStringByteLen(BSTR s);
VK_PLATFORM_API void SysFreeString(BSTR s);
// Replaces *s with a copy of text; FALSE (0) when memory runs out, *s untouched.
VK_PLATFORM_API BOOL SysReAllocString(BSTR* s, const OLECHAR* text);
}

// Active ANSI code page used for 8-bit text ("CP_ACP"): UTF-8 (65001) by
// default, which maps every text both ways (a lone surrogate becomes U+FFFD,
// a malformed byte U+FFFD); 1252 and 1250 are selectable for archives
// exchanged with files written in them, where characters the code page
// cannot map become '?'.
VK_PLATFORM_API UINT GetActiveAnsiCodePage();
// Switches the active code page; false (and no change) for an unsupported one.
VK_PLATFORM_API bool SetActiveAnsiCodePage(UINT codePage);

// Conversions between BSTR (UTF-16) and 8-bit text in the active code page.
VK_PLATFORM_API std::string BstrToAnsi(BSTR s);
VK_PLATFORM_API std::string Utf16ToAnsi(std::u16string_view s);
VK_PLATFORM_API std::u16string AnsiToUtf16(std::string_view s);
// Allocates a BSTR from 8-bit text in the active code page; null on failure.
VK_PLATFORM_API BSTR AnsiToBstr(std::string_view s);
// UTF-8 helpers for hosts and tests.
VK_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view s);
VK_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view s);
