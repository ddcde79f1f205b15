/*
 * Looks up integer settings by scanning the profile file line by line on every call; nothing is
 * cached. ProfilePath picks the file: a test override held under a mutex, else the environment
 * variable. Trim strips blanks from each line and from each part of an entry. ParseInt accepts
 * only a whole integer in int range. The first entry matching both section and key decides the
 * result, even when its value is invalid.
 */
#include "platform/Profile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <string_view>

#include "platform/AsciiText.h"

namespace {

std::mutex g_pathMutex;
std::string g_pathOverride;  // guarded by g_pathMutex

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

// A whole decimal integer with an optional sign that fits an int.
bool ParseInt(std::string_view text, int* out) {
  if (text.empty()) return false;
  std::string s(text);
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  // strtoll skips leading blanks itself, so they are rejected explicitly; end must reach the
  // string's end, so "12x" fails.
  if (end != s.c_str() + s.size() || errno == ERANGE || s[0] == ' ' || s[0] == '\t') return false;
  // "3000000000" fits long long but not int, so it is rejected here.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  *out = static_cast<int>(v);
  return true;
}

std::string ProfilePath() {
  {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    if (!g_pathOverride.empty()) return g_pathOverride;
  }
  const char* env = std::getenv("VASKERIN_PROFILE");
  return env ? env : "";
}

}  // namespace

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) {
  const std::string path = ProfilePath();
  if (path.empty()) return defaultValue;
  std::ifstream in(path);
  if (!in) return defaultValue;
  bool inSection = false;
  std::string raw;
  while (std::getline(in, raw)) {
    std::string_view line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // A header without a closing ']' ends the current section without opening another.
      inSection = line.back() == ']' && AsciiEqualsNoCase(Trim(line.substr(1, line.size() - 2)), section);
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || !AsciiEqualsNoCase(Trim(line.substr(0, eq)), key)) continue;
    int value = 0;
    // Returns at the first matching key, so an unparsable value yields the default rather than a
    // later entry's value.
    return ParseInt(Trim(line.substr(eq + 1)), &value) ? value : defaultValue;
  }
  return defaultValue;
}

void SetProfilePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_pathMutex);
  g_pathOverride = path;
}
