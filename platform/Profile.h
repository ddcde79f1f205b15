// Application profile: integer settings read from an INI-style file whose path
// is a setting (environment variable VASKERIN_PROFILE; no file means every
// value takes its default). Sections are "[Name]", entries "Key=Value".
#pragma once

#include <string>

#include "platform/ComTypes.h"

// The value of `key` in `section`, or `defaultValue` when the file, the
// section or the key is missing or the value is not an integer.
VK_PLATFORM_API int GetProfileInt(const std::string& section, const std::string& key, int defaultValue);
// Overrides the profile file path (tests); empty restores the environment setting.
VK_PLATFORM_API void SetProfilePath(const std::string& path);
