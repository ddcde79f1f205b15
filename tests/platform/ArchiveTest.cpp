/*
 * Tests CArchive, a byte buffer that is either storing or loading: raw values are written
 * little-endian, strings carry a variable-length prefix, and a read past the end throws endOfFile
 * without moving the read position or touching the target. CauseOf turns a thrown
 * CArchiveException into its cause, so each failure is one comparison. OpenFile in store mode
 * writes the file on Close or at destruction.
 */
#include "platform/Archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/Bstr.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns none when f does not throw, so a missing exception fails the comparison instead of
// passing.
CArchiveException::Cause CauseOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return CArchiveException::none;
}

TEST(Archive, RawValuesAreLittleEndianAndRoundTrip) {
  auto out = CArchive::ForStoring();
  ASSERT_TRUE(out->IsStoring());
  *out << BYTE{0xAB} << int16_t{-2} << uint16_t{0x1234} << int32_t{std::numeric_limits<int32_t>::min()}
       << uint32_t{0xDEADBEEFu} << int64_t{-3} << 1.5f << -2.0;
  // Each value takes exactly its own size with no padding or tags, so the whole buffer can be
  // compared byte for byte.
  const Bytes expected = {0xAB,                                            // BYTE
                          0xFE, 0xFF,                                      // int16 -2
                          0x34, 0x12,                                      // uint16
                          0x00, 0x00, 0x00, 0x80,                          // int32 min
                          0xEF, 0xBE, 0xAD, 0xDE,                          // uint32
                          0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // int64 -3
                          0x00, 0x00, 0xC0, 0x3F,                          // float 1.5
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0}; // double -2
  EXPECT_EQ(out->Buffer(), expected);

  auto in = CArchive::ForLoading(out->Buffer());
  ASSERT_TRUE(in->IsLoading());
  BYTE b = 0;
  int16_t s = 0;
  uint16_t us = 0;
  int32_t i = 0;
  uint32_t u = 0;
  int64_t q = 0;
  float f = 0;
  double d = 0;
  *in >> b >> s >> us >> i >> u >> q >> f >> d;
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(us, 0x1234);
  EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(u, 0xDEADBEEFu);
  EXPECT_EQ(q, -3);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -2.0);
  EXPECT_EQ(in->Remaining(), 0u);
}

TEST(Archive, DoublesKeepEveryBit) {
  // -0.0 and NaN do not compare reliably with ==, so the check compares bit patterns through
  // bit_cast.
  const double values[] = {0.1, -0.0, std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  auto out = CArchive::ForStoring();
  for (double v : values) *out << v;
  auto in = CArchive::ForLoading(out->Buffer());
  for (double v : values) {
    double r = 0;
    *in >> r;
    EXPECT_EQ(std::bit_cast<uint64_t>(r), std::bit_cast<uint64_t>(v));
  }
}

TEST(Archive, WrongDirectionAndEndOfFileThrow) {
  auto storing = CArchive::ForStoring();
  auto loading = CArchive::ForLoading({1, 2, 3});
  int32_t i = 0;
  CString s;
  // A loading archive refuses writes and a storing one refuses reads, for strings as well as raw
  // values.
  EXPECT_EQ(CauseOf([&] { *loading << int32_t{1}; }), CArchiveException::readOnly);
  EXPECT_EQ(CauseOf([&] { *loading << CString("x"); }), CArchiveException::readOnly);
  EXPECT_EQ(CauseOf([&] { *storing >> i; }), CArchiveException::writeOnly);
  EXPECT_EQ(CauseOf([&] { *storing >> s; }), CArchiveException::writeOnly);
  // Three bytes left: an int32 does not fit and nothing is consumed.
  EXPECT_EQ(CauseOf([&] { *loading >> i; }), CArchiveException::endOfFile);
  // The failed read left the position alone, so the int16 below still reads bytes 1 and 2: 0x01 |
  // 0x02 << 8 = 0x0201.
  EXPECT_EQ(loading->Remaining(), 3u);
  int16_t h = 0;
  *loading >> h;
  EXPECT_EQ(h, 0x0201);
  EXPECT_EQ(CauseOf([&] { *loading >> h; }), CArchiveException::endOfFile);
  EXPECT_TRUE(storing->Buffer().empty());
}

// Prefix bytes of the string form at each length boundary.
TEST(Archive, StringLengthPrefixAtBoundaries) {
  struct Case {
    size_t length;
    Bytes prefix;
  };
  // Up to 254 one length byte is enough; 255 gives 0xFF and then a 16-bit length. At 65534 the
  // 16-bit form would read FF FE FF, the wide-string marker, so 0xFFFF is written and a 32-bit
  // length follows; 70000 = 0x11170 is stored as 70 11 01 00.
  const Case cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {65533, {0xFF, 0xFD, 0xFF}},
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'a');
    // The last character differs from the rest, so a read that drops or shifts a byte shows in the
    // comparison.
    if (c.length > 0) text.back() = 'z';
    auto out = CArchive::ForStoring();
    *out << CString(text) << int32_t{7};
    const Bytes& buf = out->Buffer();
    // Prefix plus one byte per character plus the int32: no terminator is stored.
    ASSERT_EQ(buf.size(), c.prefix.size() + c.length + 4);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), buf.begin()));

    auto in = CArchive::ForLoading(buf);
    CString back;
    int32_t tail = 0;
    *in >> back >> tail;
    EXPECT_EQ(back.str(), text);
    // Reading 7 after the text proves the reader consumed exactly the prefix and the text.
    EXPECT_EQ(tail, 7);
  }
}

TEST(Archive, StringKeepsEightBitBytes) {
  const std::string text("caf\xE9\0x", 6);
  auto out = CArchive::ForStoring();
  *out << CString(text);
  // The embedded NUL and 0xE9 are stored as they are, with no code-page conversion on the narrow
  // path.
  EXPECT_EQ(out->Buffer(), (Bytes{6, 'c', 'a', 'f', 0xE9, 0, 'x'}));
  auto in = CArchive::ForLoading(out->Buffer());
  CString back;
  *in >> back;
  EXPECT_EQ(back.str(), text);
}

// Strings stored in wide characters are read and converted to the active
// ANSI code page (here 1252: U+00E9 is 0xE9, U+20AC is 0x80).
TEST(Archive, WideStringIsReadAndConverted) {
  ASSERT_TRUE(SetActiveAnsiCodePage(1252));
  // Marker FF FE FF, then a one-byte count of UTF-16 units: 3 units, six bytes.
  Bytes bytes = {0xFF, 0xFE, 0xFF, 0x03, 'A', 0x00, 0xE9, 0x00, 0xAC, 0x20};
  // The same text behind a 16-bit wide length, then 300 wide 'w'.
  const Bytes second = {0xFF, 0xFE, 0xFF, 0xFF, 0x03, 0x00, 'A', 0x00, 0xE9, 0x00, 0xAC, 0x20};
  bytes.insert(bytes.end(), second.begin(), second.end());
  // Here the one-byte count is FF, so a 16-bit count follows: 0x012C = 300 units.
  const Bytes third = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01};
  bytes.insert(bytes.end(), third.begin(), third.end());
  for (int i = 0; i < 300; ++i) bytes.insert(bytes.end(), {'w', 0x00});
  auto in = CArchive::ForLoading(bytes);
  CString a, b, c;
  *in >> a >> b >> c;
  EXPECT_EQ(a.str(), "A\xE9\x80");
  EXPECT_EQ(b.str(), "A\xE9\x80");
  EXPECT_EQ(c.str(), std::string(300, 'w'));
  EXPECT_EQ(in->Remaining(), 0u);
  ASSERT_TRUE(SetActiveAnsiCodePage(65001));
}

// A length prefix larger than the data is end of file, never an allocation of
// that size; the target string is left as it was.
TEST(Archive, TruncatedOrHostileStringIsEndOfFile) {
  // Each case claims more bytes than follow; the 32- and 64-bit lengths would need gigabytes if
  // allocated before the check.
  const Bytes cases[] = {
      {0x05, 'a', 'b'},                                         // short text
      {0xFF},                                                   // prefix cut
      {0xFF, 0x00},                                             // 16-bit length cut
      {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a'},          // 32-bit length ~2 GB
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,                // 64-bit length
       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 'b'},                 // wide text cut inside a character
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},   // wide, 32-bit length
  };
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    auto in = CArchive::ForLoading(bytes);
    CString s("keep");
    EXPECT_EQ(CauseOf([&] { *in >> s; }), CArchiveException::endOfFile);
    // On failure the target keeps its old text rather than being partly overwritten.
    EXPECT_EQ(s.str(), "keep");
  }
}

TEST(Archive, FileRoundTripAndOpenFailures) {
  char dir[] = "/tmp/vkarchiveXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/a.bin";
  {
    auto out = CArchive::OpenFile(path, CArchive::store);
    ASSERT_NE(out, nullptr);
    *out << int32_t{42} << CString("abc") << 3.25;
    // Close writes the buffered bytes to the file and throws fileError if that write fails.
    out->Close();
  }
  {
    auto in = CArchive::OpenFile(path, CArchive::load);
    ASSERT_NE(in, nullptr);
    int32_t i = 0;
    CString s;
    double d = 0;
    *in >> i >> s >> d;
    EXPECT_EQ(i, 42);
    EXPECT_EQ(s.str(), "abc");
    EXPECT_EQ(d, 3.25);
    EXPECT_EQ(CauseOf([&] { *in >> i; }), CArchiveException::endOfFile);
  }
  {
    // Written at destruction when not closed.
    auto out = CArchive::OpenFile(path, CArchive::store);
    ASSERT_NE(out, nullptr);
    *out << BYTE{9};
  }
  auto again = CArchive::OpenFile(path, CArchive::load);
  ASSERT_NE(again, nullptr);
  // The earlier file was replaced, not appended to: only the single byte remains.
  EXPECT_EQ(again->Buffer(), Bytes{9});

  // Open failures return null instead of throwing, both for a missing file and for an unwritable
  // path.
  EXPECT_EQ(CArchive::OpenFile(std::string(dir) + "/missing", CArchive::load), nullptr);
  EXPECT_EQ(CArchive::OpenFile(std::string(dir) + "/no/such/dir", CArchive::store), nullptr);
  std::remove(path.c_str());
  rmdir(dir);
}

TEST(Archive, FailedFileWriteIsFileError) {
  // Every write to /dev/full fails for lack of space.
  auto out = CArchive::OpenFile("/dev/full", CArchive::store);
  if (!out) GTEST_SKIP() << "/dev/full not available";
  *out << int32_t{1};
  // The write went only into the buffer; the error appears when Close writes it out.
  EXPECT_EQ(CauseOf([&] { out->Close(); }), CArchiveException::fileError);
}

}  // namespace
