/*
 * Tests GetProfileInt against a temporary INI-style file. Section and key names match regardless
 * of case, with blanks trimmed, and the first of duplicate keys wins. Values that are empty, not
 * wholly numeric or outside int range fall back to the caller's default, as do missing keys,
 * sections and files. With SetProfilePath("") the file is taken from VASKERIN_PROFILE, and without
 * that variable defaults are returned.
 */
#include "platform/Profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(Profile, ValuesAndDefaults) {
  char path[] = "/tmp/vkprofileXXXXXX";
  // mkstemp creates the file to reserve a unique name. The descriptor is closed, and the content
  // is written through ofstream, which truncates the file.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "; settings\n"
                         "[Other]\nEnabled=7\n"
                         "[RegularMeshParam]\n"
                         "Enabled=5\n"
                         "  minangle = 300  \n"
                         "ErrAngle=-12\n"
                         "SteinerLeft=70000\n"
                         "Dwyer=abc\n"
                         "NoBisect=\n"
                         "SplitSeg=1x\n"
                         "FixedArea=99999999999\n"
                         "Enabled=9\n"
                         "# comment\n"
                         "[Empty]\n";
  SetProfilePath(path);
  struct Case {
    const char* section;
    const char* key;
    int def, expected;
  };
  // Enabled appears in [Other] before the target section and again later inside it, so these cases
  // show that a lookup stays within its section and takes the first match. "1x" yields the default
  // because trailing characters reject the whole value.
  const Case cases[] = {
      {"RegularMeshParam", "Enabled", 0, 5},     // the first entry counts
      {"regularmeshparam", "MinAngle", 250, 300},  // names match in any case, blanks trimmed
      {"RegularMeshParam", "ErrAngle", 100, -12},
      {"RegularMeshParam", "SteinerLeft", 0, 70000},
      {"RegularMeshParam", "Dwyer", 1, 1},  // not a number
      {"RegularMeshParam", "NoBisect", 3, 3},
      {"RegularMeshParam", "SplitSeg", 4, 4},
      {"RegularMeshParam", "FixedArea", 6, 6},  // beyond int
      {"RegularMeshParam", "MonitorFile", 0, 0},  // missing key
      {"Other", "Enabled", 0, 7},
      {"Empty", "Enabled", -1, -1},
      {"Missing", "Enabled", 2, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetProfileInt(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;

  // A missing file gives every default; the environment names the file.
  SetProfilePath(std::string(path) + ".missing");
  EXPECT_EQ(GetProfileInt("RegularMeshParam", "Enabled", 11), 11);
  SetProfilePath("");
  const char* old = std::getenv("VASKERIN_PROFILE");
  const std::string saved = old ? old : "";
  // Overwrites any existing value, so the previous one is saved first and put back afterwards.
  setenv("VASKERIN_PROFILE", path, 1);
  EXPECT_EQ(GetProfileInt("RegularMeshParam", "MinAngle", 250), 300);
  unsetenv("VASKERIN_PROFILE");
  EXPECT_EQ(GetProfileInt("RegularMeshParam", "MinAngle", 250), 250);
  // Restores the variable only if it was set before; otherwise the unsetenv above already matches
  // the old state.
  if (old) setenv("VASKERIN_PROFILE", saved.c_str(), 1);
  unlink(path);
}

}  // namespace
