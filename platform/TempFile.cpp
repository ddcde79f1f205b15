/*
 * Creates uniquely named temporary files and removes them when the owning object is destroyed. The
 * path is recorded only after both the descriptor and the stream exist, so a failed construction
 * leaves nothing to remove.
 */
#include "platform/TempFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

std::string GetTempDirectory() {
  std::string dir = "/tmp";
  // An unset or empty TMPDIR falls back to /tmp.
  if (const char* env = std::getenv("TMPDIR"); env && *env) dir = env;
  if (dir.back() != '/') dir += '/';
  return dir;
}

TempFile::TempFile(const std::string& prefix, const std::string& suffix, const std::string& dir) {
  std::string base = dir.empty() ? GetTempDirectory() : dir;
  if (base.back() != '/') base += '/';
  std::string name = base + prefix + "XXXXXX" + suffix;
  // mkstemps creates the file exclusively (O_EXCL) with mode 0600.
  int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return;
  std::FILE* f = fdopen(fd, "w+b");
  // If the stream cannot be opened, the new file is closed and unlinked.
  if (!f) {
    close(fd);
    unlink(name.c_str());
    return;
  }
  file_ = f;
  path_ = std::move(name);
}

TempFile::~TempFile() {
  Close();
  if (!keep_ && !path_.empty()) unlink(path_.c_str());
}

void TempFile::Close() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}
