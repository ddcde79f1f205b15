// CString: 8-bit text in the active ANSI code page, with the archive's
// length-prefix form (see Archive.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/ComTypes.h"

class VK_PLATFORM_API CString {
 public:
  CString() = default;
  CString(const char* text) : text_(text ? text : "") {}
  CString(std::string_view text) : text_(text) {}
  CString(std::string text) : text_(std::move(text)) {}
  // From a BSTR, converted to the active ANSI code page (null is empty).
  static CString FromBstr(BSTR s);

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  const char* c_str() const { return text_.c_str(); }
  operator const char*() const { return text_.c_str(); }
  const std::string& str() const { return text_; }
  // A new BSTR converted from the active ANSI code page; the caller owns it.
  BSTR AllocSysString() const;

  friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const CString& a, const CString& b) { return a.text_ <=> b.text_; }

 private:
  std::string text_;
};
