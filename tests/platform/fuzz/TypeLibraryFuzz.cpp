// Fuzz target: type library file text. Parsing must reject or accept without
// crashing, and an accepted library must survive a write and re-parse.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/TypeLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  GUID libid{};
  WORD major = 0, minor = 0;
  std::string name;
  std::vector<std::shared_ptr<DispatchInterface>> interfaces;
  if (FAILED(ParseTypeLibrary(text, &libid, &major, &minor, &name, &interfaces))) return 0;
  TypeLibraryDescription again{libid, major, minor, name, {}};
  for (const auto& i : interfaces) again.interfaces.push_back(i.get());
  std::vector<std::shared_ptr<DispatchInterface>> reparsed;
  if (FAILED(ParseTypeLibrary(FormatTypeLibrary(again), &libid, &major, &minor, &name, &reparsed)) ||
      reparsed.size() != interfaces.size())
    __builtin_trap();
  for (size_t k = 0; k < interfaces.size(); ++k)
    if (!reparsed[k]->SameDescription(*interfaces[k])) __builtin_trap();
  return 0;
}
