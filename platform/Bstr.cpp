// BSTR allocation: one block holding a 32-bit byte count, the characters and a
// 0 terminator; the BSTR points at the first character.
#include "platform/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

// Allocates room for `byteCount` bytes of text plus the terminator; null when
// the count cannot be represented or memory runs out.
BSTR AllocateBytes(size_t byteCount) {
  if (byteCount > 0xFFFFFFF0u) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + byteCount + sizeof(OLECHAR) + 1));
  if (!block) return nullptr;
  const uint32_t count = static_cast<uint32_t>(byteCount);
  std::memcpy(block, &count, kPrefix);
  // Terminator: two zero bytes right after the text (three for odd byte counts
  // so the character at the end is complete).
  std::memset(block + kPrefix + byteCount, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(block + kPrefix);
}

unsigned char* BlockOf(BSTR s) { return reinterpret_cast<unsigned char*>(s) - kPrefix; }

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  if (n > 0x7FFFFFF0u) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(n));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  BSTR s = AllocateBytes(static_cast<size_t>(length) * sizeof(OLECHAR));
  if (!s) return nullptr;
  if (text)
    std::memcpy(s, text, static_cast<size_t>(length) * sizeof(OLECHAR));
  else
    std::memset(s, 0, static_cast<size_t>(length) * sizeof(OLECHAR));
  return s;
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteCount) {
  BSTR s = AllocateBytes(byteCount);
  if (!s) return nullptr;
  if (bytes)
    std::memcpy(s, bytes, byteCount);
  else
    std::memset(s, 0, byteCount);
  return s;
}

UINT SysStringByteLen(BSTR s) {
  if (!s) return 0;
  uint32_t count;
  std::memcpy(&count, BlockOf(s), kPrefix);
  return count;
}

UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

void SysFreeString(BSTR s) {
  if (s) std::free(BlockOf(s));
}

BOOL SysReAllocString(BSTR* s, const OLECHAR* text) {
  if (!s) return 0;
  BSTR copy = nullptr;
  if (text) {
    copy = SysAllocString(text);
    if (!copy) return 0;
  }
  SysFreeString(*s);
  *s = copy;
  return 1;
}

}  // extern "C"
