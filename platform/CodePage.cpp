// 8-bit code pages of the "active ANSI code page" and UTF-8/UTF-16 helpers.
//
// The active code page is UTF-8 (65001) by default, so every text converts
// without loss; Windows-1252 and Windows-1250 stay selectable for archives
// exchanged with files written in them. Both keep ASCII below 0x80; the tables give the
// code point of each byte from 0x80 to 0xFF. Bytes a code page leaves undefined
// map to the C1 control of the same value (as Windows does), so every byte
// round-trips. Encoding looks each character up in the active table; anything
// else becomes '?' (one '?' for a surrogate pair).
#include <array>
#include <atomic>

#include "platform/Bstr.h"

namespace {

using HighTable = std::array<char16_t, 128>;

// Identity table: byte 0x80 + i stands for code point 0x80 + i, the base that the 1252 table
// starts from.
constexpr HighTable MakeLatin1High() {
  HighTable t{};
  for (int i = 0; i < 128; ++i) t[i] = static_cast<char16_t>(0x80 + i);
  return t;
}

constexpr HighTable Make1252() {
  HighTable t = MakeLatin1High();
  const char16_t c1[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only the entries for bytes 0x80 to 0x9F are replaced; bytes 0xA0 to 0xFF keep the identity
  // mapping.
  for (int i = 0; i < 32; ++i) t[i] = c1[i];
  return t;
}

constexpr HighTable Make1250() {
  // All 128 entries are listed, and each row comment gives the byte of that row's first entry.
  return HighTable{
      0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
      0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
      0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
      0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
      0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
      0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
      0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
      0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
      0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
      0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
      0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
      0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
      0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
      0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
      0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
  };
}

// Both tables are built at compile time, so reading them needs no initialization order and no
// locking.
constexpr HighTable kCp1252 = Make1252();
constexpr HighTable kCp1250 = Make1250();

constexpr UINT kUtf8 = 65001;
// Process-wide and atomic, so any thread may read it or switch it without a data race. It starts
// as UTF-8.
std::atomic<UINT> g_activeCodePage{kUtf8};

// Every page other than 1250 gets the 1252 table. Callers handle UTF-8 before asking, so the table
// serves only 1252 and 1250.
const HighTable& ActiveTable() { return g_activeCodePage.load() == 1250 ? kCp1250 : kCp1252; }

// A linear search of the 128 entries, where the first match wins. U+00E9 sits at index 0x69 of the
// 1252 table and encodes as byte 0xE9. A character found in no entry, such as a lone surrogate,
// gives '?'.
char EncodeChar(const HighTable& table, char16_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (int i = 0; i < 128; ++i)
    if (table[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

UINT GetActiveAnsiCodePage() { return g_activeCodePage.load(); }

bool SetActiveAnsiCodePage(UINT codePage) {
  // Only UTF-8, 1252 and 1250 are ever stored, so no other value reaches ActiveTable.
  if (codePage != kUtf8 && codePage != 1252 && codePage != 1250) return false;
  g_activeCodePage.store(codePage);
  return true;
}

std::string Utf16ToAnsi(std::u16string_view s) {
  if (g_activeCodePage.load() == kUtf8) return Utf16ToUtf8(s);
  const HighTable& table = ActiveTable();
  std::string out;
  // Outside UTF-8, each UTF-16 unit or surrogate pair becomes exactly one byte, so the input size
  // bounds the output.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(EncodeChar(table, c));
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view s) {
  if (g_activeCodePage.load() == kUtf8) return Utf8ToUtf16(s);
  const HighTable& table = ActiveTable();
  std::u16string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    // Each byte maps through the table to exactly one unit, so the output is as long as the input.
    out.push_back(b < 0x80 ? static_cast<char16_t>(b) : table[b - 0x80]);
  }
  return out;
}

std::string BstrToAnsi(BSTR s) {
  if (!s) return {};
  // SysStringLen takes the length from the prefix, so embedded zero characters are kept instead of
  // ending the text.
  return Utf16ToAnsi(std::u16string_view(s, SysStringLen(s)));
}

BSTR AnsiToBstr(std::string_view s) {
  const std::u16string wide = AnsiToUtf16(s);
  // Past 0x7FFFFFF0 units the byte count exceeds what the allocator accepts. Null is returned
  // without an attempt, as on allocation failure.
  if (wide.size() > 0x7FFFFFF0u) return nullptr;
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written below as F0 9F
      // 98 80.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(s[i]) || IsLowSurrogate(s[i])) {
      cp = 0xFFFD;  // lone surrogate
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  // Malformed sequences give U+FFFD per offending byte.
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = 0;
    // The lead byte sets how many continuation bytes follow and the payload bits it adds. A stray
    // continuation byte, or any byte from F8 up, is rejected at once.
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      extra = 1;
      cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2;
      cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3;
      cp = b0 & 0x07;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; ok && k <= extra; ++k) {
      // A sequence cut off by the end of the text is malformed.
      if (i + k >= s.size()) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(s[i + k]);
      // A byte that is not a continuation byte marks the sequence bad, and the loop stops at its
      // next test of ok.
      if ((b & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // kMin rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Code points past
    // 0x10FFFF and encoded surrogates are rejected as well.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // Only the lead byte is skipped, so the bytes after it are examined again on their own. E2
      // 28 A1 gives U+FFFD, '(' and U+FFFD.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // Above 0xFFFF the code point is split into a surrogate pair, the inverse of the pairing in
      // Utf16ToUtf8.
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    // A valid sequence is consumed whole.
    i += 1 + extra;
  }
  return out;
}
