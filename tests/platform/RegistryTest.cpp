/*
 * Tests a file-backed registry. RegistryStore holds keys with named string values in memory, and
 * Load and Save move it to and from a text file. ReadRegistry loads the file at the current
 * registry path, and EditRegistry runs a callback on the loaded store whose changes later reads
 * see. The fixture points the path at a fresh temporary directory. Cases cover case-insensitive
 * round trips, escaping of arbitrary names, refusal of malformed or over-deep key paths, leaving a
 * corrupt file untouched, and the default path built from environment variables.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A store file in a fresh temporary directory; the registry points at it for
// the test's duration.
class RegistryTest : public ::testing::Test {
 protected:
  // The store sits under a config subdirectory that does not exist yet, so the first save must
  // create it. If mkdtemp fails, the ASSERT ends the test before the path is set.
  void SetUp() override {
    char tmpl[] = "/tmp/vkregistryXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/config/registry";  // parent created on first save
    SetRegistryPath(path_);
  }
  // An empty path reverts to the environment-derived default, so the next test does not write into
  // the removed directory.
  void TearDown() override {
    SetRegistryPath("");
    fs::remove_all(dir_);
  }
  // Reads in binary so corrupt-store tests can compare the exact bytes they wrote.
  std::string ReadFile() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Creates the config directory itself, because it otherwise appears only after a save.
  void WriteFile(const std::string& text) const {
    fs::create_directories(fs::path(path_).parent_path());
    std::ofstream(path_, std::ios::binary) << text;
  }
  std::string dir_, path_;
};

constexpr const char* kClsidKey = "CLSID\\{11111111-2222-3333-4444-555555555555}";

TEST_F(RegistryTest, RegisterReadAndUnregister) {
  // The empty value name is a key's unnamed default value. Programmable is created with no values,
  // and its survival after the save is checked below.
  ASSERT_EQ(EditRegistry([](RegistryStore& reg) {
              reg.SetValue("VASKERIN.ZarpModel2D.2", "", "ZarpModel2D Class");
              reg.SetValue("VASKERIN.ZarpModel2D.2\\CLSID", "", "{11111111-2222-3333-4444-555555555555}");
              reg.SetValue(std::string(kClsidKey) + "\\InprocServer32", "", "/opt/libvaskerin.so");
              reg.SetValue(std::string(kClsidKey) + "\\InprocServer32", "ThreadingModel", "both");
              reg.CreateKey(std::string(kClsidKey) + "\\Programmable");
              reg.SetValue("CLSID\\{99999999-2222-3333-4444-555555555555}", "", "other");
              return true;
            }),
            RegistryResult::ok);

  RegistryStore reg;
  ASSERT_EQ(ReadRegistry(&reg), RegistryResult::ok);
  std::string data;
  EXPECT_EQ(reg.GetValue("vaskerin.zarpmodel2d.2", "", &data), RegistryResult::ok);  // case-insensitive
  EXPECT_EQ(data, "ZarpModel2D Class");
  EXPECT_EQ(reg.GetValue(std::string(kClsidKey) + "\\InprocServer32", "threadingmodel", &data), RegistryResult::ok);
  EXPECT_EQ(data, "both");
  EXPECT_TRUE(reg.KeyExists(std::string(kClsidKey) + "\\Programmable"));  // empty keys persist
  std::vector<std::string> names;
  // Lists the direct children of the key: the two keys created beneath it.
  ASSERT_EQ(reg.SubkeyNames(kClsidKey, &names), RegistryResult::ok);
  EXPECT_EQ(names, (std::vector<std::string>{"InprocServer32", "Programmable"}));
  std::vector<std::pair<std::string, std::string>> values;
  ASSERT_EQ(reg.Values(std::string(kClsidKey) + "\\InprocServer32", &values), RegistryResult::ok);
  EXPECT_EQ(values.size(), 2u);
  // kClsidKey exists only as the parent of other keys and has no default value, so the lookup
  // reports notFound rather than returning empty data.
  EXPECT_EQ(reg.GetValue(kClsidKey, "", &data), RegistryResult::notFound);
  EXPECT_EQ(reg.GetValue("NoSuchKey", "", &data), RegistryResult::notFound);

  // The second DeleteTree of the same key reports notFound. DeleteValue on an existing key with a
  // missing value does the same. The sibling CLSID key must survive both tree deletions.
  ASSERT_EQ(EditRegistry([](RegistryStore& r) {
              EXPECT_EQ(r.DeleteTree(kClsidKey), RegistryResult::ok);
              EXPECT_EQ(r.DeleteTree("VASKERIN.ZarpModel2D.2"), RegistryResult::ok);
              EXPECT_EQ(r.DeleteTree("VASKERIN.ZarpModel2D.2"), RegistryResult::notFound);
              EXPECT_EQ(r.DeleteValue("CLSID\\{99999999-2222-3333-4444-555555555555}", "x"),
                        RegistryResult::notFound);
              return true;
            }),
            RegistryResult::ok);
  ASSERT_EQ(ReadRegistry(&reg), RegistryResult::ok);
  EXPECT_FALSE(reg.KeyExists(kClsidKey));
  EXPECT_FALSE(reg.KeyExists("VASKERIN.ZarpModel2D.2"));
  EXPECT_EQ(reg.GetValue("CLSID\\{99999999-2222-3333-4444-555555555555}", "", &data), RegistryResult::ok);
  EXPECT_EQ(data, "other");
}

// Hostile names are data: they survive the file unchanged and never become
// paths. The save leaves only the store (mode 0600) and its lock file.
TEST_F(RegistryTest, HostileNamesAreEscapedData) {
  // Key names mimic path components, separators, escapes and line breaks, and one is not valid
  // UTF-8. Each is used as k\k, so the parent key k is stored too. Value names may contain a
  // backslash, which key names cannot.
  const std::vector<std::string> keyNames = {"..", "../x", "a=b", "line\nbreak", "sp ace", "%41", "K", "\xff\x01"};
  const std::vector<std::string> valueNames = {"", "a\\b", "=", "V x y", "\n", "/etc/passwd"};
  ASSERT_EQ(EditRegistry([&](RegistryStore& reg) {
              for (const std::string& k : keyNames)
                for (const std::string& v : valueNames)
                  EXPECT_EQ(reg.SetValue(k + "\\" + k, v, "data of " + k + "|" + v + "\n%"), RegistryResult::ok);
              reg.SetValue("empty", "e", "");
              return true;
            }),
            RegistryResult::ok);

  RegistryStore reg;
  ASSERT_EQ(ReadRegistry(&reg), RegistryResult::ok);
  for (const std::string& k : keyNames) {
    for (const std::string& v : valueNames) {
      std::string data;
      ASSERT_EQ(reg.GetValue(k + "\\" + k, v, &data), RegistryResult::ok) << k << " / " << v;
      EXPECT_EQ(data, "data of " + k + "|" + v + "\n%");
    }
  }
  std::string data = "x";
  EXPECT_EQ(reg.GetValue("empty", "e", &data), RegistryResult::ok);
  EXPECT_EQ(data, "");

  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir_)) files.insert(e.path().string());
  // No directory is created from a name such as "..", and no file is left besides the store and
  // its .lock.
  EXPECT_EQ(files, (std::set<std::string>{dir_ + "/config", path_, path_ + ".lock"}));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, InvalidPathsAreRefused) {
  RegistryStore reg;
  // "k" plus 511 more "\k" components makes 512 levels, which is accepted. One more component
  // makes 513, which is refused.
  std::string deep = "k";
  for (int i = 1; i < 512; ++i) deep += "\\k";
  EXPECT_EQ(reg.SetValue(deep, "", "512 deep"), RegistryResult::ok);
  EXPECT_EQ(reg.SetValue(deep + "\\k", "", "513 deep"), RegistryResult::invalidName);
  // The refused forms are an empty component from a doubled separator, a leading or trailing
  // separator, and an embedded NUL. The (text, 3) constructor keeps the NUL, which a plain literal
  // would end at.
  for (const std::string& bad : {std::string("a\\\\b"), std::string("\\a"), std::string("a\\"),
                                 std::string("a\0b", 3)}) {
    EXPECT_EQ(reg.SetValue(bad, "", "x"), RegistryResult::invalidName) << bad;
    EXPECT_EQ(reg.CreateKey(bad), RegistryResult::invalidName) << bad;
    EXPECT_EQ(reg.DeleteTree(bad), RegistryResult::invalidName) << bad;
  }
  EXPECT_EQ(reg.SetValue("a", std::string("n\0m", 3), "x"), RegistryResult::invalidName);
  // A refused SetValue leaves no trace: the key "a" was never created.
  EXPECT_FALSE(reg.KeyExists("a"));
  // The deepest key survives a save and load.
  ASSERT_EQ(reg.Save(path_), RegistryResult::ok);
  RegistryStore back;
  ASSERT_EQ(back.Load(path_), RegistryResult::ok);
  std::string data;
  EXPECT_EQ(back.GetValue(deep, "", &data), RegistryResult::ok);
}

// A damaged store is reported and never overwritten by an edit.
TEST_F(RegistryTest, CorruptStoreIsReportedAndKept) {
  // Stores start with the header "vaskerin-registry 1", followed by K records for keys and V
  // records carrying a name and data, with escapes written as % plus two characters. Each entry
  // breaks one of these rules. The last entry lacks its final newline.
  const std::string cases[] = {
      "not a registry\n",
      "vaskerin-registry 1\nV a b\n",         // value before any key
      "vaskerin-registry 1\nK a%4\n",         // cut escape
      "vaskerin-registry 1\nK a%zz\n",        // bad escape
      "vaskerin-registry 1\nK a\\b\n",        // separator inside a name
      "vaskerin-registry 1\nK  a\n",          // empty name
      "vaskerin-registry 1\nK a\nV x\n",      // value without data field
      "vaskerin-registry 1\nK a\nX\n",        // unknown record
      "vaskerin-registry 1\nK a\nV x y",      // last line cut
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    WriteFile(text);
    RegistryStore reg;
    // Filled before Load, to show that a failed Load keeps the store's previous contents.
    reg.SetValue("kept", "", "1");
    EXPECT_EQ(reg.Load(path_), RegistryResult::corrupt);
    EXPECT_TRUE(reg.KeyExists("kept"));
    bool called = false;
    // The callback would set called and return true. EditRegistry must report corrupt without
    // running it, and the file's bytes must stay as written.
    EXPECT_EQ(EditRegistry([&](RegistryStore&) { return called = true; }), RegistryResult::corrupt);
    EXPECT_FALSE(called);
    EXPECT_EQ(ReadFile(), text);
  }
}

TEST(RegistryPath, FollowsTheSettings) {
  struct Env {
    const char* name;
    std::string old;
    bool had;
  };
  // The three variables are saved here and restored at the end, since setenv changes them for the
  // whole process.
  Env env[] = {{"VASKERIN_REGISTRY", "", false}, {"XDG_CONFIG_HOME", "", false}, {"HOME", "", false}};
  for (Env& e : env)
    if (const char* v = std::getenv(e.name)) e.old = v, e.had = true;

  // Precedence, checked step by step: HOME/.config/vaskerin/registry, overridden by
  // XDG_CONFIG_HOME/vaskerin/registry, overridden by VASKERIN_REGISTRY. A SetRegistryPath override
  // beats them all until it is cleared with "".
  setenv("HOME", "/home/u", 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("VASKERIN_REGISTRY");
  EXPECT_EQ(GetRegistryPath(), "/home/u/.config/vaskerin/registry");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(GetRegistryPath(), "/cfg/vaskerin/registry");
  setenv("VASKERIN_REGISTRY", "/r/store", 1);
  EXPECT_EQ(GetRegistryPath(), "/r/store");
  SetRegistryPath("/tests/store");
  EXPECT_EQ(GetRegistryPath(), "/tests/store");
  SetRegistryPath("");
  EXPECT_EQ(GetRegistryPath(), "/r/store");

  for (Env& e : env) {
    if (e.had)
      setenv(e.name, e.old.c_str(), 1);
    else
      unsetenv(e.name);
  }
}

}  // namespace
