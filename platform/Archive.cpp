/*
 * Implements CArchive over one in-memory byte vector: storing appends to it, and loading reads
 * from it at a cursor that only Read advances. A file archive is the same vector plus a path.
 * Loading reads the whole file at open, and storing writes the whole vector at Close or else at
 * destruction. Every number goes through Write and Read, so those two methods hold its mode and
 * end-of-file checks. Bytes are placed by hand in little-endian order whatever the host's byte
 * order. Strings carry a chain of length markers, so a short text costs one byte of prefix.
 */
#include "platform/Archive.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Bstr.h"

namespace {

// Length-prefix markers of the string form.
constexpr uint8_t kLongLength8 = 0xFF;
// A narrow 16-bit length must stay below the wide marker. 0xFFFF and 0xFFFFFFFF each announce a
// wider length field next.
constexpr uint16_t kWideMarker = 0xFFFE;
constexpr uint16_t kLongLength16 = 0xFFFF;
constexpr uint32_t kLongLength32 = 0xFFFFFFFFu;

template <typename U>
void PutLittleEndian(CArchive& ar, U v) {
  uint8_t b[sizeof(U)];
  // Byte i takes bits 8i to 8i+7, so uint16_t 0x1234 is written as 0x34 0x12.
  for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  ar.Write(b, sizeof(U));
}

template <typename U>
U GetLittleEndian(CArchive& ar) {
  uint8_t b[sizeof(U)];
  // Read throws before anything is assembled, so a short archive never yields a partial value.
  ar.Read(b, sizeof(U));
  U v = 0;
  // Each byte is widened to U before the shift, so the shifts of up to 56 for uint64_t happen in
  // 64 bits and not in int.
  for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
  return v;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty buffer writes nothing and leaves the file empty but present.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition, so it runs even after a failed fwrite and the handle is
  // released. A failed close also counts as failure.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace

CArchive::CArchive(Mode mode, std::vector<uint8_t> bytes, std::string path)
    : mode_(mode), bytes_(std::move(bytes)), path_(std::move(path)) {}

std::unique_ptr<CArchive> CArchive::ForStoring() {
  return std::unique_ptr<CArchive>(new CArchive(store, {}, {}));
}

std::unique_ptr<CArchive> CArchive::ForLoading(std::vector<uint8_t> bytes) {
  return std::unique_ptr<CArchive>(new CArchive(load, std::move(bytes), {}));
}

std::unique_ptr<CArchive> CArchive::OpenFile(const std::string& path, Mode mode) {
  // An empty path gives null, in either mode.
  if (path.empty()) return nullptr;
  if (mode == store) {
    // Create or truncate now, so that an unwritable path fails at open.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return nullptr;
    std::fclose(f);
    return std::unique_ptr<CArchive>(new CArchive(store, {}, path));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() catches a read error partway through the file; reaching the end is not an error.
  if (in.bad()) return nullptr;
  // No path is kept for loading, so Close and the destructor treat the archive as a memory one.
  return std::unique_ptr<CArchive>(new CArchive(load, std::move(bytes), {}));
}

CArchive::~CArchive() {
  // A destructor must not throw: a failed final write is lost silently; call
  // Close to learn about it.
  if (mode_ == store && !path_.empty() && !closed_) WriteWholeFile(path_, bytes_);
}

// pos_ never passes the buffer size, because Read checks before it advances, so this subtraction
// cannot wrap.
size_t CArchive::Remaining() const { return mode_ == load ? bytes_.size() - pos_ : 0; }

void CArchive::Close() {
  if (mode_ != store || path_.empty() || closed_) return;
  // closed_ is set before the write, so a failed write is retried neither by a later Close nor by
  // the destructor.
  closed_ = true;
  if (!WriteWholeFile(path_, bytes_)) throw CArchiveException(CArchiveException::fileError);
}

void CArchive::Write(const void* data, size_t size) {
  if (mode_ != store) throw CArchiveException(CArchiveException::readOnly);
  // A zero size returns before p + size is formed, so null data is accepted for it.
  if (size == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void CArchive::Read(void* data, size_t size) {
  if (mode_ != load) throw CArchiveException(CArchiveException::writeOnly);
  // The test compares size with the bytes left rather than computing pos_ + size, so a huge size
  // cannot wrap the sum. Nothing is copied or consumed when it throws.
  if (size > bytes_.size() - pos_) throw CArchiveException(CArchiveException::endOfFile);
  if (size == 0) return;
  std::memcpy(data, bytes_.data() + pos_, size);
  pos_ += size;
}

CArchive& CArchive::operator<<(BYTE v) { Write(&v, 1); return *this; }
// Signed values travel as their unsigned bit pattern, and the matching extraction casts back. So
// -1 as int16_t is stored as 0xFF 0xFF and reads back as -1.
CArchive& CArchive::operator<<(int16_t v) { PutLittleEndian(*this, static_cast<uint16_t>(v)); return *this; }
CArchive& CArchive::operator<<(uint16_t v) { PutLittleEndian(*this, v); return *this; }
CArchive& CArchive::operator<<(int32_t v) { PutLittleEndian(*this, static_cast<uint32_t>(v)); return *this; }
CArchive& CArchive::operator<<(uint32_t v) { PutLittleEndian(*this, v); return *this; }
CArchive& CArchive::operator<<(int64_t v) { PutLittleEndian(*this, static_cast<uint64_t>(v)); return *this; }
// Floating values are stored as their raw bits, so NaNs and signed zeros round-trip exactly.
CArchive& CArchive::operator<<(float v) { PutLittleEndian(*this, std::bit_cast<uint32_t>(v)); return *this; }
CArchive& CArchive::operator<<(double v) { PutLittleEndian(*this, std::bit_cast<uint64_t>(v)); return *this; }

CArchive& CArchive::operator>>(BYTE& v) { Read(&v, 1); return *this; }
CArchive& CArchive::operator>>(int16_t& v) { v = static_cast<int16_t>(GetLittleEndian<uint16_t>(*this)); return *this; }
CArchive& CArchive::operator>>(uint16_t& v) { v = GetLittleEndian<uint16_t>(*this); return *this; }
CArchive& CArchive::operator>>(int32_t& v) { v = static_cast<int32_t>(GetLittleEndian<uint32_t>(*this)); return *this; }
CArchive& CArchive::operator>>(uint32_t& v) { v = GetLittleEndian<uint32_t>(*this); return *this; }
CArchive& CArchive::operator>>(int64_t& v) { v = static_cast<int64_t>(GetLittleEndian<uint64_t>(*this)); return *this; }
CArchive& CArchive::operator>>(float& v) { v = std::bit_cast<float>(GetLittleEndian<uint32_t>(*this)); return *this; }
CArchive& CArchive::operator>>(double& v) { v = std::bit_cast<double>(GetLittleEndian<uint64_t>(*this)); return *this; }

CArchive& CArchive::operator<<(const CString& s) {
  if (mode_ != store) throw CArchiveException(CArchiveException::readOnly);
  const std::string& text = s.str();
  const uint64_t n = text.size();
  // Length 10 is the single byte 0x0A, and 300 is 0xFF then 0x2C 0x01. 65534 would look like the
  // wide marker and 65535 like the next marker, so both take 0xFF 0xFF 0xFF and a 32-bit length.
  if (n < kLongLength8) {
    *this << static_cast<BYTE>(n);
  } else if (n < kWideMarker) {
    *this << kLongLength8 << static_cast<uint16_t>(n);
  } else if (n < kLongLength32) {
    *this << kLongLength8 << kLongLength16 << static_cast<uint32_t>(n);
  } else {
    *this << kLongLength8 << kLongLength16 << kLongLength32 << static_cast<int64_t>(n);
  }
  // The characters follow as raw 8-bit bytes with no terminator.
  Write(text.data(), text.size());
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  if (mode_ != load) throw CArchiveException(CArchiveException::writeOnly);
  // Length prefix; a wide marker switches to two-byte characters and is
  // followed by a length prefix of its own.
  size_t charSize = 1;
  uint64_t length = 0;
  // Each pass reads one prefix. A wide marker only switches charSize and starts over, so 0xFF 0xFE
  // 0xFF 0x03 reads as a wide string of 3 UTF-16 units.
  for (;;) {
    BYTE b = 0;
    *this >> b;
    if (b < kLongLength8) { length = b; break; }
    uint16_t w = 0;
    *this >> w;
    if (w == kWideMarker) {
      charSize = 2;
      continue;
    }
    if (w < kLongLength16) { length = w; break; }
    uint32_t d = 0;
    *this >> d;
    if (d < kLongLength32) { length = d; break; }
    int64_t q = 0;
    *this >> q;
    // A 64-bit length is taken as unsigned, and the size check below stops any length the buffer
    // cannot hold.
    length = static_cast<uint64_t>(q);
    break;
  }
  // Check the size against the bytes left before allocating anything.
  if (length > Remaining() / charSize) throw CArchiveException(CArchiveException::endOfFile);
  const size_t count = static_cast<size_t>(length);
  if (charSize == 1) {
    std::string text(count, '\0');
    Read(text.data(), count);
    s = CString(std::move(text));
  } else {
    std::u16string wide(count, u'\0');
    // Units are read one at a time in little-endian order. The whole text is converted to the
    // active code page before s is replaced.
    for (size_t i = 0; i < count; ++i) {
      uint16_t c = 0;
      *this >> c;
      wide[i] = static_cast<char16_t>(c);
    }
    s = CString(Utf16ToAnsi(wide));
  }
  return *this;
}
