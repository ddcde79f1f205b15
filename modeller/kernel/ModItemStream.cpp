/*
 * Implements the item stream in two modes. Writing appends items to an owned vector that ToArray
 * returns, optionally with a count header. Reading walks a borrowed span from a start index, with
 * a cursor counting the items consumed. Reads go through Current, which fails the stream at the
 * end, and once failed_ is set every read and Skip returns nothing, so a Load can check Failed()
 * once at the end. Texts are packed four characters per tag-8 item, and free functions pack,
 * unpack and flatten arrays with the same layout outside a stream.
 */
#include "modeller/kernel/ModItemStream.h"

#include <algorithm>
#include <cstdint>

namespace {

// Ceiling of n/4 in 64 bits, so n near INT32_MAX cannot overflow: 5 characters need (5 + 3) / 4 =
// 2 items.
std::int32_t PackedCount(std::int64_t n) { return static_cast<std::int32_t>((n + 3) / 4); }

// The int32 of four characters of text from position 4k, lowest byte first,
// positions at or past the end as 0.
std::int32_t PackFour(std::string_view text, std::size_t k) {
  // Example: "abcde" with k = 1 puts 'e' in bits 0-7 and leaves the three missing positions 0.
  std::uint32_t v = 0;
  for (std::size_t b = 0; b < 4; ++b) {
    const std::size_t pos = 4 * k + b;
    if (pos < text.size()) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[pos])) << (8 * b);
  }
  return static_cast<std::int32_t>(v);
}

void UnpackFour(std::int32_t value, std::string& text, std::size_t k) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t b = 0; b < 4; ++b) {
    const std::size_t pos = 4 * k + b;
    // Positions at or past the text size are dropped, so the zero padding of the last item never
    // lengthens the text.
    if (pos < text.size()) text[pos] = static_cast<char>((v >> (8 * b)) & 0xFFu);
  }
}

}  // namespace

// ---- Writing ----

void ModItemStream::Begin(std::int32_t countHeader) {
  items_.clear();
  cursor_ = 0;
  countHeader_ = countHeader;
}

void ModItemStream::WriteString(std::string_view text) {
  const auto n = static_cast<std::int32_t>(text.size());
  WriteInt(n);
  // The item count comes from the length, so an empty text writes only its length item.
  for (std::int32_t k = 0; k < PackedCount(n); ++k) WriteInt(PackFour(text, static_cast<std::size_t>(k)));
}

std::int32_t ModItemStream::AppendItems(const ModItem* items, std::int32_t n) {
  if (!items || n <= 0) return 0;
  items_.insert(items_.end(), items, items + n);
  return n;
}

std::int32_t ModItemStream::AppendItems(const std::vector<ModItem>& items) {
  items_.insert(items_.end(), items.begin(), items.end());
  return static_cast<std::int32_t>(items.size());
}

std::int32_t ModItemStream::AppendStream(const ModItemStream& other) { return AppendItems(other.items_); }

std::int32_t ModItemStream::GetItemCount() const {
  return static_cast<std::int32_t>(items_.size()) + (countHeader_ ? 1 : 0);
}

std::vector<ModItem> ModItemStream::ToArray() const {
  // Without a header, or with nothing written, the items are returned as they are.
  if (!countHeader_ || items_.empty()) return items_;
  std::vector<ModItem> out;
  out.reserve(items_.size() + 1);
  out.push_back(items_[0]);
  // The header holds the total including itself: three written items give first, 4, second, third.
  out.emplace_back(GetItemCount());
  out.insert(out.end(), items_.begin() + 1, items_.end());
  return out;
}

// ---- Reading ----

ModItemStream::ModItemStream(const ModItemSpan& source, std::int32_t start) : source_(source), start_(start) {
  // An inconsistent span or start fails the stream at once, so every later read returns 0.
  if (source.count < 0 || (source.count > 0 && !source.items) || start < 0 || start > source.count ||
      source.depth > kModMaxNestingDepth)
    failed_ = true;
}

std::int32_t ModItemStream::Remaining() const {
  // 64-bit arithmetic keeps count minus start and cursor from wrapping; a negative remainder reads
  // as 0.
  const std::int64_t left = static_cast<std::int64_t>(source_.count) - start_ - cursor_;
  return left > 0 ? static_cast<std::int32_t>(left) : 0;
}

void ModItemStream::SetPosition(std::int32_t n) {
  // A position exactly at the end is allowed and reads as nothing remaining.
  if (n < 0 || static_cast<std::int64_t>(start_) + n > source_.count) {
    failed_ = true;
    return;
  }
  cursor_ = n;
}

const ModItem* ModItemStream::Peek() const {
  if (failed_ || Remaining() <= 0) return nullptr;
  return &source_.items[start_ + cursor_];
}

const ModItem* ModItemStream::Current() {
  if (failed_) return nullptr;
  if (Remaining() <= 0) {
    failed_ = true;
    return nullptr;
  }
  return &source_.items[start_ + cursor_];
}

int ModItemStream::ReadShort(std::int16_t& v) {
  const ModItem* it = Current();
  if (!it) return 0;
  if (it->Is(ModItemTag::Short)) {
    v = it->ShortValue();
  } else if (it->Is(ModItemTag::Int)) {
    // A tag-8 item keeps only its low 16 bits, so 70000 is read as 4464.
    v = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(it->IntValue()) & 0xFFFFu));
  } else {
    return 0;
  }
  ++cursor_;
  return 1;
}

int ModItemStream::ReadIntAsShort(std::int32_t& v) {
  const ModItem* it = Current();
  if (!it) return 0;
  if (it->Is(ModItemTag::Short)) {
    // Tag 3 is sign-extended into the int32, so a short of -1 reads as -1.
    v = it->ShortValue();
  } else if (it->Is(ModItemTag::Int)) {
    v = it->IntValue();
  } else {
    return 0;
  }
  ++cursor_;
  return 1;
}

int ModItemStream::ReadInt(std::int32_t& v) {
  const ModItem* it = Current();
  if (!it || !it->Is(ModItemTag::Int)) return 0;
  v = it->IntValue();
  ++cursor_;
  return 1;
}

int ModItemStream::ReadInt(std::uint32_t& v) {
  std::int32_t s = 0;
  if (!ReadInt(s)) return 0;
  v = static_cast<std::uint32_t>(s);
  return 1;
}

int ModItemStream::ReadDouble(double& v) {
  const ModItem* it = Current();
  if (!it || !it->Is(ModItemTag::Double)) return 0;
  v = it->DoubleValue();
  ++cursor_;
  return 1;
}

int ModItemStream::ReadPoint(Point3D& p) {
  const ModItem* it = Current();
  if (!it || !it->Is(ModItemTag::Point)) return 0;
  p = it->PointValue();
  ++cursor_;
  return 1;
}

int ModItemStream::ReadString(std::string& text) {
  const ModItem* it = Current();
  if (!it || !it->Is(ModItemTag::Int)) return 0;
  const std::int32_t n = it->IntValue();
  // Remaining() - 1 leaves out the length item itself. With 3 items remaining, a length of 9 needs
  // 3 packed items but only 2 follow, so the stream fails.
  if (n < 0 || PackedCount(n) > Remaining() - 1) {
    failed_ = true;
    return 0;
  }
  const std::int32_t mark = cursor_;
  ++cursor_;
  // The fill is fully overwritten, because ceil(n/4) items cover every one of the n positions.
  std::string work(static_cast<std::size_t>(n), 'x');
  for (std::int32_t k = 0; k < PackedCount(n); ++k) {
    const ModItem* packed = Current();
    if (!packed || !packed->Is(ModItemTag::Int)) {
      // Rewinds to the length item so the caller sees nothing consumed, as for any other tag
      // mismatch.
      cursor_ = mark;
      return 0;
    }
    UnpackFour(packed->IntValue(), work, static_cast<std::size_t>(k));
    ++cursor_;
  }
  text = std::move(work);
  return 1;
}

int ModItemStream::ReadItem(ModItem& item) {
  const ModItem* it = Current();
  if (!it) return 0;
  item = *it;
  ++cursor_;
  return 1;
}

std::int32_t ModItemStream::ReadItems(ModItem* target, std::int32_t n) {
  // CheckCount guarantees n items remain, so each ReadItem below succeeds and the answer n is
  // exact.
  if (!CheckCount(n, 1) || (n > 0 && !target)) return 0;
  for (std::int32_t i = 0; i < n; ++i) ReadItem(target[i]);
  return n;
}

bool ModItemStream::CheckCount(std::int32_t n, std::int32_t itemsPerEntry) {
  if (failed_) return false;
  // The product is taken in 64 bits so a large count times the entry size cannot wrap into a small
  // number.
  if (n < 0 || itemsPerEntry < 0 ||
      static_cast<std::int64_t>(n) * itemsPerEntry > static_cast<std::int64_t>(Remaining()))
    failed_ = true;
  return !failed_;
}

bool ModItemStream::Skip(std::int32_t n, bool mayBeEmpty) {
  if (failed_) return false;
  // A child that consumed 0 items is refused unless mayBeEmpty, since the parent's cursor would
  // not move.
  if (n < 0 || (n == 0 && !mayBeEmpty) || n > Remaining()) {
    failed_ = true;
    return false;
  }
  cursor_ += n;
  return true;
}

// ---- Free functions ----

std::int32_t StringItemCount(std::string_view text) { return PackedCount(static_cast<std::int64_t>(text.size())); }

std::int32_t PackStringItems(std::span<ModItem> items, std::int32_t index, std::string_view text) {
  const std::int32_t total = StringItemCount(text) + 1;
  if (index < 0 || static_cast<std::int64_t>(index) + total > static_cast<std::int64_t>(items.size())) return -1;
  items[static_cast<std::size_t>(index)] = ModItem(static_cast<std::int32_t>(text.size()));
  for (std::int32_t k = 0; k + 1 < total; ++k)
    items[static_cast<std::size_t>(index + 1 + k)] = ModItem(PackFour(text, static_cast<std::size_t>(k)));
  return total;
}

std::int32_t UnpackStringItems(std::span<const ModItem> items, std::int32_t index, std::string& text) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return -1;
  const std::int32_t n = items[static_cast<std::size_t>(index)].IntValue();
  if (n < 0) return -1;
  const std::int32_t total = PackedCount(n) + 1;
  // Checked before decoding, so on any refusal text is left unchanged.
  if (static_cast<std::int64_t>(index) + total > static_cast<std::int64_t>(items.size())) return -1;
  std::string work(static_cast<std::size_t>(n), 'x');
  for (std::int32_t k = 0; k + 1 < total; ++k)
    UnpackFour(items[static_cast<std::size_t>(index + 1 + k)].IntValue(), work, static_cast<std::size_t>(k));
  text = std::move(work);
  return total;
}

std::int32_t FlattenItemArrays(std::span<ModItem> target, std::int32_t index,
                               const std::vector<std::vector<ModItem>>& arrays) {
  std::int64_t total = 0;
  for (const auto& a : arrays) total += static_cast<std::int64_t>(a.size());
  // The total is checked before the first copy, so a list that does not fit writes nothing. The
  // answer counts arrays, not items.
  if (index < 0 || index + total > static_cast<std::int64_t>(target.size())) return -1;
  auto at = target.begin() + index;
  for (const auto& a : arrays) at = std::copy(a.begin(), a.end(), at);
  return static_cast<std::int32_t>(arrays.size());
}
