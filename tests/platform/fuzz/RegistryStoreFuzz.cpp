// Fuzz target: the registry store file. Loading must accept or refuse without
// crashing; a store that loads must save and load again to the same keys and
// values.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"

namespace {

// Every key path below `path` with its values, depth first.
void Dump(const RegistryStore& store, const std::string& path, std::vector<std::string>* out) {
  std::vector<std::pair<std::string, std::string>> values;
  if (store.Values(path, &values) != RegistryResult::ok) __builtin_trap();
  out->push_back("K" + path);
  for (const auto& [name, data] : values) out->push_back("V" + name + "=" + data);
  std::vector<std::string> names;
  if (store.SubkeyNames(path, &names) != RegistryResult::ok) __builtin_trap();
  for (const std::string& n : names) Dump(store, path.empty() ? n : path + "\\" + n, out);
}

// A temporary file for the run, removed when the fuzzer exits.
struct TempPath {
  TempPath() {
    char name[] = "/tmp/vk_registry_fuzz_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) __builtin_trap();
    close(fd);
    path = name;
  }
  ~TempPath() { std::remove(path.c_str()); }
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempPath input, saved;
  std::FILE* f = std::fopen(input.path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  RegistryStore store;
  if (store.Load(input.path) != RegistryResult::ok) return 0;
  if (store.Save(saved.path) != RegistryResult::ok) __builtin_trap();
  RegistryStore again;
  if (again.Load(saved.path) != RegistryResult::ok) __builtin_trap();
  std::vector<std::string> a, b;
  Dump(store, "", &a);
  Dump(again, "", &b);
  if (a != b) __builtin_trap();
  return 0;
}
