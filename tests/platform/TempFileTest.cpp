/*
 * Tests TempFile. Each object creates a file named prefix, six generated characters and suffix, in
 * a given directory with mode 0600. It exposes the file as a stdio stream and removes it on
 * destruction unless Keep was called. Creation in a nonexistent directory leaves the object closed
 * with an empty path. GetTempDirectory returns TMPDIR with a trailing slash, or /tmp/ when TMPDIR
 * is empty.
 */
#include "platform/TempFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(TempFile, NamesAreUniqueAndPrivate) {
  char tmpl[] = "/tmp/vktempXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::vector<std::unique_ptr<TempFile>> files;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    files.push_back(std::make_unique<TempFile>("RIG", ".tmp", dir));
    const TempFile& f = *files.back();
    ASSERT_TRUE(f.IsOpen());
    names.insert(f.Path());
    const std::string name = std::filesystem::path(f.Path()).filename();
    EXPECT_EQ(name.rfind("RIG", 0), 0u) << name;
    // 3 for "RIG", 6 generated characters and 4 for ".tmp" makes 13.
    EXPECT_EQ(name.size(), 3u + 6u + 4u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    struct stat st {};
    ASSERT_EQ(stat(f.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(names.size(), 50u);

  // Written and read back through the stream.
  TempFile& first = *files.front();
  ASSERT_EQ(std::fputs("abc", first.Handle()), 1);
  // Rewinding between the write and the read repositions the shared stream so fread starts at
  // "abc".
  std::rewind(first.Handle());
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, first.Handle()), 3u);
  EXPECT_STREQ(buf, "abc");

  // Removed on destruction unless kept.
  const std::string removed = files[0]->Path();
  const std::string kept = files[1]->Path();
  files[1]->Keep();
  files[1]->Close();
  EXPECT_FALSE(files[1]->IsOpen());
  // Destroys all fifty objects. The first file is deleted, but the second stays because Keep was
  // called.
  files.clear();
  EXPECT_FALSE(Exists(removed));
  EXPECT_TRUE(Exists(kept));
  // Deletes the kept file and the directory, so the next constructor targets a directory that no
  // longer exists.
  std::filesystem::remove_all(dir);

  TempFile failed("x", "", dir + "/missing");
  EXPECT_FALSE(failed.IsOpen());
  EXPECT_TRUE(failed.Path().empty());
}

TEST(TempFile, DirectoryFollowsTmpdir) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", "/var/tmp", 1);
  // A trailing slash is added to the variable's value.
  EXPECT_EQ(GetTempDirectory(), "/var/tmp/");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(GetTempDirectory(), "/tmp/");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
