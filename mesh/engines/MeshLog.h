// The meshing log: the texts with a severity that the meshing steps report
// when something does not stop them, and the failures of the engines. The log
// only collects; a host-side tool or a debugger reads it to see why a meshing
// failed. Each meshing empties it when it starts, so it holds the messages of
// the last meshing only and never grows for the life of the process.
//
// One instance per process lives in the pipeline state (GetMeshLog,
// MeshPipelineState.h). Not thread-safe: one meshing at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/AfxString.h"

// Severity of a log item.
inline constexpr std::int32_t MESH_LOG_NOTE = 0;
inline constexpr std::int32_t MESH_LOG_WARNING = 1;
inline constexpr std::int32_t MESH_LOG_ERROR = 2;

class MESH_LogItem {
 public:
  MESH_LogItem() = default;
  MESH_LogItem(std::int32_t code, CString text, std::int32_t level)
      : code(code), text(std::move(text)), level(level) {}
  virtual ~MESH_LogItem() = default;
  MESH_LogItem(const MESH_LogItem&) = default;
  MESH_LogItem& operator=(const MESH_LogItem&) = default;

  std::int32_t code = 0;   // 0 for every message of the pipeline
  CString text;
  std::int32_t level = 0;  // MESH_LOG_NOTE, MESH_LOG_WARNING or MESH_LOG_ERROR
};

class MESH_Log {
 public:
  MESH_Log() { Clear(); }
  virtual ~MESH_Log() = default;
  MESH_Log(const MESH_Log&) = delete;
  MESH_Log& operator=(const MESH_Log&) = delete;

  // Appends an item with that code, a copy of the text (empty for null) and
  // that level.
  void Add(std::int32_t code, const CString* text, std::int32_t level);
  // Add with code 0 to `log`; nothing happens for a null log. Every message of
  // the pipeline comes through here.
  static void AddMessage(MESH_Log* log, const CString* text, std::int32_t level);
  // printf-style form of AddMessage into the process log (GetMeshLog); the
  // text is cut at 1023 bytes.
  static void AddFormatted(std::int32_t level, const char* format, ...)
      __attribute__((format(printf, 2, 3)));

  // Walks the items. index >= 0 first sets the cursor to it. When the cursor
  // is below 0 or not below the item count it returns to 0 and the answer is
  // null; otherwise the answer is the item at the cursor (owned by the log,
  // valid until the next Add or Clear) and the cursor advances.
  MESH_LogItem* Next(std::int32_t index);
  // Removes every item; the cursor and the second counter become 0.
  void Clear();

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  const std::vector<MESH_LogItem>& Items() const { return items_; }
  std::int32_t Cursor() const { return cursor_; }

 private:
  std::vector<MESH_LogItem> items_;  // in the order added
  std::int32_t cursor_ = 0;
  std::int32_t counter_ = 0;  // kept with the cursor; nothing counts with it
};
