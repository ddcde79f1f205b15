// Version text parse and comparison.
#include "module/ZarpVersion.h"

#include <cmath>
#include <cstdint>
#include <charconv>
#include <vector>

#include "platform/Bstr.h"

namespace {

// Slack for every comparison in VersionInfo::IsAtLeast, so fields that differ by less than it
// count as equal.
constexpr double kTolerance = 0.001;
// Build number shared by ModuleVersion and ModuleVersionText, so the numeric and text forms agree.
constexpr int kBuild = 3717;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Longest leading decimal number (blanks, sign, digits, '.', digits, exponent);
// 0 when the text starts with none.
double LeadingDecimal(const std::string& s) {
  // Leading blanks are skipped but not kept. start marks the sign or first digit, so the text
  // handed to from_chars begins there.
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  const size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  // A sign or '.' with no digit on either side is no number: "-." and "" both give 0.
  if (digits == 0) return 0.0;
  // The exponent counts only when a digit follows its optional sign. "2e" and "2e+" stop before
  // the 'e' and read as 2.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  // from_chars reads like strtod in the "C" locale, whatever the host's locale.
  const std::string number = s.substr(start, i - start);
  const char* first = number.data();
  // from_chars does not accept a leading '+', so it is stepped over. A '-' is left for from_chars
  // to read.
  if (*first == '+') ++first;
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, number.data() + number.size(), value);
  // An out-of-range result answers as HUGE_VAL with the text's sign, so "1e999" gives HUGE_VAL.
  if (error == std::errc::result_out_of_range) return *first == '-' ? -HUGE_VAL : HUGE_VAL;
  return value;
}

// Leading integer (blanks, sign, digits), saturating at the int32 limits.
double LeadingInteger(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  // The negative limit is one larger, so "-99999999999" ends at -2147483648 and "99999999999" at
  // 2147483647. Clamping at each digit keeps v far inside int64_t however many digits follow.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > limit) v = limit;
  }
  return static_cast<double>(negative ? -v : v);
}

}  // namespace

// Module {24.7, 3717, 0} against "24.7.0.3000", parsed as {24.7, 3000, 0}: the numbers and the
// updates agree within t, and 3717 >= 2999.999 gives true. When the numbers agree, update can only
// turn the answer false; otherwise build decides.
bool VersionInfo::IsAtLeast(const VersionInfo& other) const {
  if (number > other.number + kTolerance) return true;
  if (other.number - kTolerance > number) return false;
  if (other.update - kTolerance > update) return false;
  return build >= other.build - kTolerance;
}

VersionInfo ParseVersionString(const std::string& text) {
  VersionInfo v;
  std::vector<std::string> parts(5);
  size_t start = 0;
  // start <= size lets text ending in '.' yield one more, empty part. k < 5 caps the split at five
  // parts.
  for (int k = 0; k < 5 && start <= text.size(); ++k) {
    const size_t dot = text.find('.', start);
    parts[k] = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  int nonEmpty = 0;
  for (const std::string& p : parts) nonEmpty += p.empty() ? 0 : 1;
  if (nonEmpty > 2) {
    v.number = LeadingDecimal(parts[0] + "." + parts[1]);
    // Searching down from part 4 finds the last non-empty part, so "24.7.1..9" still takes 9 as
    // build.
    for (int k = 4; k >= 0; --k) {
      if (!parts[k].empty()) {
        v.build = LeadingInteger(parts[k]);
        break;
      }
    }
  }
  if (nonEmpty > 3) v.update = LeadingDecimal(parts[2]);
  return v;
}

VersionInfo ModuleVersion() { return VersionInfo{24.7, static_cast<double>(kBuild), 0.0}; }

std::string ModuleVersionText() { return "24.7.0." + std::to_string(kBuild); }

HRESULT ZarpVersionPart::IsVersionAtLeast(BSTR version, VARIANT_BOOL* result) {
  if (!result) return E_POINTER;
  return ComBoundary(E_UNEXPECTED, [&] {
    *result = ModuleVersion().IsAtLeast(ParseVersionString(BstrToAnsi(version))) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT ZarpVersionPart::GetVersion(BSTR* version) {
  if (!version) return E_POINTER;
  return ComBoundary(E_UNEXPECTED, [&] {
    BSTR text = AnsiToBstr(ModuleVersionText());
    // *version is written only after the allocation succeeded. On E_OUTOFMEMORY it keeps whatever
    // the caller passed in.
    if (!text) return E_OUTOFMEMORY;
    *version = text;
    return S_OK;
  });
}
