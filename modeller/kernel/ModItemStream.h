#pragma once
// ModItemStream: builds and walks the flat item arrays in which every modeller
// class saves itself.
//
// Writing (every Save): construct, Begin, writes, ToArray; the array's length
// is its item count. Reading (every Load): construct over a ModItemSpan and a
// start index, SetPosition(0), reads, and answer GetPosition(), the number of
// items consumed. A parent appends each child's saved array whole and, when
// loading, hands each child the span at its current absolute position
// (ReadNested), then skips what the child consumed.
//
// Bounds. A reading stream knows how many items remain. A read that would pass
// the end, a count or string length that the remaining items cannot hold, a
// nesting deeper than kModMaxNestingDepth, and a child that refuses or
// consumes nothing all mark the stream failed; a failed stream reads nothing
// more, and every Load that sees Failed() answers -1 and keeps its object as
// it was. Within bounds a typed read keeps the format's leniency: an item of
// another tag is not consumed, the destination keeps its value and the next
// read starts at that same item (the format relies on it to tell optional
// items apart).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Point3D.h"
#include "modeller/kernel/ModItem.h"

inline constexpr std::int32_t kModCurrentFormatVersion = 33;
// Deepest nesting of child Loads a reading accepts (a contour in a contour in
// ... counts one level each).
inline constexpr std::int32_t kModMaxNestingDepth = 64;

// A saved item array being read: its items (not owned), their number and the
// nesting depth of the Load reading it (0 for the outermost).
struct ModItemSpan {
  const ModItem* items = nullptr;
  std::int32_t count = 0;
  std::int32_t depth = 0;

  ModItemSpan() = default;
  ModItemSpan(const ModItem* i, std::int32_t n, std::int32_t d = 0) : items(i), count(n), depth(d) {}
  // A view of the whole vector (it must outlive the span).
  ModItemSpan(const std::vector<ModItem>& v)  // NOLINT: implicit by design
      : items(v.data()), count(static_cast<std::int32_t>(v.size())) {}
  // The same items one nesting level deeper.
  ModItemSpan Nested() const { return {items, count, depth + 1}; }
};

class ModItemStream {
 public:
  // ---- Writing ----
  // An empty writing stream without count header.
  ModItemStream() = default;
  // A writing stream holding the other stream's written items.
  ModItemStream(const ModItemStream& other) : items_(other.items_), countHeader_(other.countHeader_) {}
  ModItemStream& operator=(const ModItemStream&) = delete;

  // Discards everything written; countHeader non-zero makes ToArray insert the
  // total item count at index 1.
  void Begin(std::int32_t countHeader);
  void WriteShort(std::int16_t v) { items_.emplace_back(v); }
  // Tag 3 holding the low 16 bits of v.
  void WriteIntAsShort(std::int32_t v) { items_.emplace_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(v))); }
  // Tag 3 when v fits in 16 bits, else tag 8 holding all 32: ReadIntAsShort
  // gives v back either way. For values of a tag-3 field that must not be
  // cut (lengths, indices, a value that selects which fields follow).
  void WriteShortOrInt(std::int32_t v) {
    if (v >= INT16_MIN && v <= INT16_MAX) items_.emplace_back(static_cast<std::int16_t>(v));
    else items_.emplace_back(v);
  }
  void WriteInt(std::int32_t v) { items_.emplace_back(v); }
  void WriteInt(std::uint32_t v) { items_.emplace_back(v); }
  // For counts and indices read back by ReadCount.
  void WriteCount(std::int32_t v) { items_.emplace_back(v); }
  void WriteDouble(double v) { items_.emplace_back(v); }
  void WritePoint(const Point3D& p) { items_.emplace_back(p); }
  // A length item n, then ceil(n/4) items of four characters each, the first
  // in the lowest byte, positions past the end as 0.
  void WriteString(std::string_view text);
  void AppendItem(const ModItem& item) { items_.push_back(item); }
  // Appends n items unchanged (a child's Save); returns n (0 for n <= 0).
  std::int32_t AppendItems(const ModItem* items, std::int32_t n);
  std::int32_t AppendItems(const std::vector<ModItem>& items);
  // Appends the other stream's written items; returns their count.
  std::int32_t AppendStream(const ModItemStream& other);

  // Items written, plus 1 with the count header: the length of ToArray.
  std::int32_t GetItemCount() const;
  // The array: the written items in order, or with the count header the first
  // written item, then a tag-8 item holding the total, then the others.
  std::vector<ModItem> ToArray() const;

  // ---- Reading ----
  // A reading stream over source from index start. A start outside the array
  // or a depth beyond kModMaxNestingDepth gives a failed stream.
  ModItemStream(const ModItemSpan& source, std::int32_t start);
  // A stream over a temporary array would outlive it.
  ModItemStream(std::vector<ModItem>&& source, std::int32_t start) = delete;

  // Sets the cursor (items consumed since start); a position past the end
  // fails the stream.
  void SetPosition(std::int32_t n);
  std::int32_t GetPosition() const { return cursor_; }
  // Items from the cursor to the end of the array (0 for a writing stream).
  std::int32_t Remaining() const;
  bool Failed() const { return failed_; }
  // Marks the stream failed (a Load that finds its items inconsistent).
  void Fail() { failed_ = true; }

  // Typed reads: 1 and the value stored when the item at the cursor has an
  // accepted tag (the cursor advances), else 0 with nothing changed.
  // ReadShort: tag 3 or 8, the low 16 bits.
  int ReadShort(std::int16_t& v);
  // Tag 3 sign-extended, or tag 8.
  int ReadIntAsShort(std::int32_t& v);
  int ReadCount(std::int32_t& v) { return ReadIntAsShort(v); }
  // Tag 8 only.
  int ReadInt(std::int32_t& v);
  int ReadInt(std::uint32_t& v);
  int ReadDouble(double& v);
  int ReadPoint(Point3D& p);
  // A length item and its packed items. A length below 0 or beyond the
  // remaining items fails the stream; a packed item of another tag returns 0
  // with the cursor back before the length item and text unchanged.
  int ReadString(std::string& text);
  // Copies the next item whatever its tag; ReadItems does so n times and
  // returns n, or 0 (nothing read, stream failed) when fewer remain.
  int ReadItem(ModItem& item);
  std::int32_t ReadItems(ModItem* target, std::int32_t n);

  // The item at the cursor, or null at the end (nothing consumed).
  const ModItem* Peek() const;

  // Fails the stream unless n >= 0 and n entries of at least itemsPerEntry
  // items each fit in what remains; returns !Failed(). Every Load checks a
  // count it read before allocating or looping over it.
  bool CheckCount(std::int32_t n, std::int32_t itemsPerEntry);

  // Loads a child at the cursor: load(span one level deeper, absolute index)
  // must answer the items it consumed. A refusal (-1), a child that consumed
  // nothing (unless mayBeEmpty) or one that claims more than remains fails the
  // stream; otherwise the cursor moves past the child. Returns !Failed().
  template <class LoadFn>
  bool ReadNested(LoadFn&& load, bool mayBeEmpty = false) {
    if (failed_) return false;
    const std::int32_t consumed = load(source_.Nested(), start_ + cursor_);
    return Skip(consumed, mayBeEmpty);
  }
  // Advances past n items that a child consumed (see ReadNested).
  bool Skip(std::int32_t n, bool mayBeEmpty = false);

  // Absolute index of the item at the cursor.
  std::int32_t Absolute() const { return start_ + cursor_; }
  const ModItemSpan& Source() const { return source_; }

 private:
  // The item at the cursor when one remains; past the end the stream fails.
  const ModItem* Current();

  std::vector<ModItem> items_;
  std::int32_t cursor_ = 0;
  std::int32_t countHeader_ = 0;
  ModItemSpan source_;
  std::int32_t start_ = 0;
  bool failed_ = false;
};

// ceil(n / 4) for a text of n characters: the packed items after the length.
std::int32_t StringItemCount(std::string_view text);
// Writes the length item and the packed items of text into items from index;
// returns ceil(n/4) + 1, or -1 (nothing written) when they do not fit.
std::int32_t PackStringItems(std::span<ModItem> items, std::int32_t index, std::string_view text);
// Decodes a packed string at index without looking at tags; returns
// ceil(n/4) + 1, or -1 (text unchanged) for a negative length or items past
// the end.
std::int32_t UnpackStringItems(std::span<const ModItem> items, std::int32_t index, std::string& text);
// Copies every array of the list whole into target from index on; returns the
// number of arrays, or -1 (nothing copied) when they do not fit.
std::int32_t FlattenItemArrays(std::span<ModItem> target, std::int32_t index,
                               const std::vector<std::vector<ModItem>>& arrays);
