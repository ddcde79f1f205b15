// CArchive: a binary archive over a file or a memory buffer, either storing or
// loading. Raw values are little-endian. Failures are thrown as
// CArchiveException: end of file, insertion while loading, extraction while
// storing, file errors.
//
// CString form: length below 255 as one byte; else 0xFF and a 16-bit length
// below 0xFFFE; else 0xFF 0xFFFF and a 32-bit length; 0xFF 0xFFFE announces a
// wide (UTF-16) string whose length prefix follows in the same scheme, read and
// converted to the active ANSI code page. A length read from an archive never
// reserves memory by itself: a length beyond the bytes left is end of file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AfxString.h"
#include "platform/ComTypes.h"

class VK_PLATFORM_API CArchiveException {
 public:
  enum Cause {
    none = 0,
    generic = 1,
    readOnly = 2,      // insertion into a loading archive
    endOfFile = 3,     // extraction past the end
    writeOnly = 4,     // extraction from a storing archive
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
    fileError = 8,
  };
  explicit CArchiveException(Cause cause) : m_cause(cause) {}
  Cause m_cause;
};

class VK_PLATFORM_API CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  // Over a memory buffer: storing appends to an internal buffer; loading reads
  // the given bytes (copied).
  static std::unique_ptr<CArchive> ForStoring();
  static std::unique_ptr<CArchive> ForLoading(std::vector<uint8_t> bytes);
  // Over a file: storing creates or truncates it (written at Close or
  // destruction), loading reads it whole. Null when the file cannot be opened.
  static std::unique_ptr<CArchive> OpenFile(const std::string& path, Mode mode);

  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsStoring() const { return mode_ == store; }
  bool IsLoading() const { return mode_ == load; }
  // Bytes written so far (storing) or the whole input (loading).
  const std::vector<uint8_t>& Buffer() const { return bytes_; }
  // Bytes not read yet (loading); 0 when storing.
  size_t Remaining() const;
  // Writes a storing file archive to its file (once; later calls do nothing);
  // throws fileError when writing fails. Memory and loading archives: no effect.
  void Close();

  void Write(const void* data, size_t size);
  // Reads exactly `size` bytes or throws endOfFile (nothing consumed then).
  void Read(void* data, size_t size);

  CArchive& operator<<(BYTE v);
  CArchive& operator<<(int16_t v);
  CArchive& operator<<(uint16_t v);
  CArchive& operator<<(int32_t v);
  CArchive& operator<<(uint32_t v);
  CArchive& operator<<(int64_t v);
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const CString& s);

  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(int16_t& v);
  CArchive& operator>>(uint16_t& v);
  CArchive& operator>>(int32_t& v);
  CArchive& operator>>(uint32_t& v);
  CArchive& operator>>(int64_t& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  // Reads the length prefix, then the characters; when the characters end
  // early the prefix stays consumed, `s` is unchanged and endOfFile is thrown.
  CArchive& operator>>(CString& s);

 private:
  CArchive(Mode mode, std::vector<uint8_t> bytes, std::string path);
  Mode mode_;
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  std::string path_;  // empty for memory archives
  bool closed_ = false;  // a file archive was written by Close
};
