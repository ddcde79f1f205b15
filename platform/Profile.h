// Application profile: integer settings read from an INI-style file whose path
// is a setting (environment variable VASKERIN_PROFILE; no file means every
// value takes its default). Sections are "[Name]", entries "Key=Value";
// section and key names match case-insensitively and the first matching entry
// counts; blank lines and lines starting with ';' or '#' are skipped. A value
// is a decimal integer with an optional sign, blanks around it allowed.
#pragma once

#include <string>

#include "platform/ComTypes.h"

// The value of `key` in `section`, or `defaultValue` when the file, the
// section or the key is missing or the value is not an integer in int range.
VK_PLATFORM_API int GetProfileInt(const std::string& section, const std::string& key, int defaultValue);
// Overrides the profile file path (tests); empty restores the environment setting.
VK_PLATFORM_API void SetProfilePath(const std::string& path);
