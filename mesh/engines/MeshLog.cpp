/*
 * Collects meshing messages in a vector and walks them with a cursor. AddFormatted formats its
 * text into a fixed buffer and hands it to AddMessage for the process log; Clear resets the cursor
 * and the counter with the items.
 */
#include "mesh/engines/MeshLog.h"

#include <cstdarg>
#include <cstdio>

#include "mesh/engines/MeshPipelineState.h"

void MESH_Log::Add(std::int32_t code, const CString* text, std::int32_t level) {
  items_.emplace_back(code, text != nullptr ? *text : CString(), level);
}

void MESH_Log::AddMessage(MESH_Log* log, const CString* text, std::int32_t level) {
  if (log != nullptr) log->Add(0, text, level);
}

void MESH_Log::AddFormatted(std::int32_t level, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  const CString text(buffer);
  AddMessage(GetMeshLog(), &text, level);
}

MESH_LogItem* MESH_Log::Next(std::int32_t index) {
  if (index >= 0) cursor_ = index;
  // A cursor past the last item goes back to 0, so a later Next(-1) starts over at the first item.
  if (cursor_ < 0 || cursor_ >= Count()) {
    cursor_ = 0;
    return nullptr;
  }
  return &items_[static_cast<std::size_t>(cursor_++)];
}

void MESH_Log::Clear() {
  counter_ = 0;
  cursor_ = 0;
  items_.clear();
}
