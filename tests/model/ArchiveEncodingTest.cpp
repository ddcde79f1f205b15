#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "model/ArchiveEncoding.h"
#include "platform/Bstr.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Diagrams = std::vector<std::map<int, std::map<short, std::vector<std::pair<double, double>>>>>;

template <class T>
Bytes Store(const T& value) {
  auto ar = CArchive::ForStoring();
  *ar << value;
  return ar->Buffer();
}

template <class T>
T Load(const Bytes& bytes, size_t* left = nullptr) {
  auto ar = CArchive::ForLoading(bytes);
  T value{};
  *ar >> value;
  if (left) *left = ar->Remaining();
  return value;
}

// Little-endian byte builder for hand-made archives.
struct Writer {
  Bytes b;
  Writer& i32(int32_t v) { return raw(&v, 4); }
  Writer& i16(int16_t v) { return raw(&v, 2); }
  Writer& f64(double v) { return raw(&v, 8); }
  Writer& u8(uint8_t v) { return raw(&v, 1); }
  Writer& raw(const void* p, size_t n) {
    b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return *this;
  }
};

template <class T>
void ExpectRoundTrip(const T& value, size_t expectedBytes) {
  const Bytes bytes = Store(value);
  EXPECT_EQ(bytes.size(), expectedBytes);
  size_t left = 99;
  EXPECT_EQ(Load<T>(bytes, &left), value);
  EXPECT_EQ(left, 0u);
}

TEST(ArchiveEncoding, EveryContainerRoundTripsWithItsWidth) {
  ExpectRoundTrip(std::vector<int>{3, -1, 7}, 4 + 3 * 4);
  ExpectRoundTrip(std::vector<double>{0.5, -2}, 4 + 2 * 8);
  ExpectRoundTrip(std::vector<std::vector<int>>{{1, 2, 3}, {}, {4}}, 4 + (4 + 12) + 4 + (4 + 4));
  ExpectRoundTrip(std::vector<std::vector<double>>{{1.0}, {2.0, 3.0}}, 4 + (4 + 8) + (4 + 16));
  ExpectRoundTrip(std::vector<std::map<int, std::vector<double>>>{{{5, {1, 2}}, {9, {}}}, {}},
                  4 + (4 + (4 + 4 + 16) + (4 + 4)) + 4);
  ExpectRoundTrip(std::vector<std::pair<int, int>>{{1, 2}, {3, 4}}, 4 + 2 * 8);
  ExpectRoundTrip(std::map<int, std::vector<int>>{{2, {10, 11}}, {3, {}}}, 4 + (4 + 4 + 8) + (4 + 4));
  ExpectRoundTrip(std::map<int, std::pair<double, double>>{{4, {0.6, 0.8}}}, 4 + 4 + 16);
  ExpectRoundTrip(std::map<int, double>{{1, 0.25}, {8, 2.0}}, 4 + 2 * 12);
  ExpectRoundTrip(std::map<int, MeshEdgeNodeList>{{6, {{0, 4, 5}, 3.5}}}, 4 + 4 + (4 + 12) + 8);
  MeshNodeSupport s;
  s.flags[0] = s.flags[5] = true;
  ExpectRoundTrip(std::map<int, MeshNodeSupport>{{0, s}, {2, MeshNodeSupport{}}}, 4 + 2 * (4 + 24));
  MeshLoadRecord r{1, 2, 0.0, 1.0, 0.25, 0.5, 3, 4, 5};
  ExpectRoundTrip(std::vector<MeshLoadRecord>{r, r}, 4 + 2 * (5 * 4 + 4 * 8));
  // Line diagrams: outer map keys are 4 bytes, the inner (16-bit) ones 2.
  Diagrams d{{{7, {{-2, {{0.0, 1.0}, {1.0, 2.0}}}, {3, {}}}}}};
  ExpectRoundTrip(d, 4 + (4 + 4 + (4 + (2 + 4 + 32) + (2 + 4))));
}

TEST(ArchiveEncoding, MeshLoadRecordStreamOrder) {
  MeshLoadRecord r;
  r.firstNode = 7;
  r.secondNode = 9;
  r.localEdge = 2;
  r.element = 15;
  r.loadId = 4;
  r.pieceStart = 0.1;
  r.pieceEnd = 0.2;
  r.loadStart = 0.3;
  r.loadEnd = 0.4;
  const Bytes expected = Writer().i32(2).i32(15).i32(4).f64(0.1).f64(0.2).f64(0.3).f64(0.4).i32(7).i32(9).b;
  EXPECT_EQ(Store(r), expected);
}

TEST(ArchiveEncoding, LoadingReplacesAndToleratesOddCounts) {
  // Count 0 and count -1 both load empty and read nothing more; the next
  // member starts right after the count.
  for (int32_t count : {0, -1}) {
    auto ar = CArchive::ForLoading(Writer().i32(count).f64(6.5).b);
    std::vector<double> v{1, 2, 3};
    double next = 0;
    *ar >> v >> next;
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(next, 6.5);
  }
  // A repeated key keeps the later value.
  const Bytes dup = Writer().i32(3).i32(5).f64(1.0).i32(5).f64(2.0).i32(1).f64(3.0).b;
  const auto m = Load<std::map<int, double>>(dup);
  EXPECT_EQ(m, (std::map<int, double>{{1, 3.0}, {5, 2.0}}));
  // Nested scratch values do not carry over between entries.
  const Bytes nested = Writer().i32(2).i32(1).i32(2).i32(10).i32(11).i32(2).i32(0).b;
  EXPECT_EQ((Load<std::map<int, std::vector<int>>>(nested)), (std::map<int, std::vector<int>>{{1, {10, 11}}, {2, {}}}));
}

TEST(ArchiveEncoding, FlagForms) {
  bool b = false;
  auto in = CArchive::ForLoading(Writer().u8(2).i32(-1).b);
  *in >> ArchiveByteFlag(&b);
  EXPECT_TRUE(b);
  b = false;
  *in >> ArchiveBool(&b);
  EXPECT_TRUE(b);
  auto out = CArchive::ForStoring();
  *out << ArchiveByteFlag(&b) << ArchiveBool(&b);
  EXPECT_EQ(out->Buffer(), (Writer().u8(1).i32(1).b));
}

TEST(ArchiveEncoding, TruncatedOrHostileCountsEndInEndOfFile) {
  // Three items announced, two present: end of file, the two are kept.
  std::vector<int> v;
  auto ar = CArchive::ForLoading(Writer().i32(3).i32(1).i32(2).b);
  try {
    *ar >> v;
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
  EXPECT_EQ(v, (std::vector<int>{1, 2}));

  // A huge count reserves nothing and fails at the end of the data.
  auto huge = CArchive::ForLoading(Writer().i32(INT32_MAX).i32(1).b);
  std::map<int, std::pair<double, double>> m;
  EXPECT_THROW(*huge >> m, CArchiveException);
  Diagrams d;
  auto deep = CArchive::ForLoading(Writer().i32(INT32_MAX).i32(INT32_MAX).i32(1).b);
  EXPECT_THROW(*deep >> d, CArchiveException);

  // Extraction from a storing archive is refused by the archive.
  auto storing = CArchive::ForStoring();
  try {
    *storing >> v;
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
  }
}

TEST(ArchiveEncoding, AnsiText) {
  SetActiveAnsiCodePage(1250);
  BSTR text = SysAllocString(u"\u0141\u00F3d\u017A");
  auto out = CArchive::ForStoring();
  *out << AnsiText(&text);
  EXPECT_EQ(out->Buffer(), (Writer().i32(4).u8(0xA3).u8(0xF3).u8('d').u8(0x9F).b));
  BSTR back = nullptr;
  auto in = CArchive::ForLoading(out->Buffer());
  *in >> AnsiText(&back);
  EXPECT_EQ(std::u16string(back), std::u16string(text));
  SetActiveAnsiCodePage(65001);

  // A null text stores as empty; a negative length loads as the empty text
  // and reads nothing more.
  BSTR none = nullptr;
  EXPECT_EQ(Store(AnsiText(&none)), Writer().i32(0).b);
  auto negative = CArchive::ForLoading(Writer().i32(-5).i32(42).b);
  int32_t next = 0;
  *negative >> AnsiText(&back) >> next;
  EXPECT_EQ(SysStringLen(back), 0u);
  EXPECT_EQ(next, 42);

  // The bytes are a terminated text: a NUL inside ends it, and the bytes
  // after it are still consumed.
  auto inner = CArchive::ForLoading(Writer().i32(4).u8('a').u8('b').u8(0).u8('c').i32(42).b);
  *inner >> AnsiText(&back) >> next;
  EXPECT_EQ(std::u16string(back, SysStringLen(back)), u"ab");
  EXPECT_EQ(next, 42);

  // A length beyond the bytes left is end of file, and the text is untouched.
  auto cut = CArchive::ForLoading(Writer().i32(1000000000).u8('a').b);
  EXPECT_THROW(*cut >> AnsiText(&back), CArchiveException);
  EXPECT_EQ(std::u16string(back, SysStringLen(back)), u"ab");
  SysFreeString(back);
  SysFreeString(text);
}

}  // namespace
