// Temporary files created safely: a unique name made by mkstemp in the
// temporary directory ($TMPDIR or /tmp), mode 0600, never a predictable name.
#pragma once

#include <cstdio>
#include <string>

#include "platform/ComTypes.h"

// The temporary directory, with a trailing '/'.
VK_PLATFORM_API std::string GetTempDirectory();

// An open temporary file, closed and (unless Keep was called) removed when the
// object is destroyed.
class VK_PLATFORM_API TempFile {
 public:
  // Creates "<dir>/<prefix>XXXXXX<suffix>" exclusively; dir empty means the
  // temporary directory. IsOpen() is false (and Path() empty) when creation
  // failed. The stream is opened for reading and writing ("w+b").
  explicit TempFile(const std::string& prefix, const std::string& suffix = "",
                    const std::string& dir = "");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  std::FILE* Handle() const { return file_; }
  // Leaves the file on disk after destruction.
  void Keep() { keep_ = true; }
  // Closes the stream early (the file is still removed unless kept).
  void Close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool keep_ = false;
};
