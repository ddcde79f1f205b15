// Registry: a hierarchical key store standing in for the system registry's
// class root (HKEY_CLASSES_ROOT), used by registration and unregistration.
//
// Keys form a tree under an unnamed root. A key path names a key relative to
// the root as names joined by '\' ("CLSID\{...}\InprocServer32"); the empty
// path is the root. Every key holds string values by name; the value named ""
// is the key's default value. Key and value names match case-insensitively
// (ASCII letters only) and keep the case they were created with; enumeration
// is in that case-insensitive name order. Paths are at most 512 keys deep.
//
// Names are plain data: any bytes except '\' inside a key name (it separates
// path components) and NUL; value names may hold '\'. Nothing is ever turned
// into a file-system path: the whole store lives in one file whose location
// is a setting (below), and names and data are escaped in it.
//
// Usage for a set of changes that belong together:
//   RegistryResult r = EditRegistry([&](RegistryStore& reg) {
//     reg.SetValue("VASKERIN.ZarpModel2D.2", "", "ZarpModel2D Class");
//     reg.SetValue("CLSID\\{...}\\InprocServer32", "ThreadingModel", "both");
//     return true;  // save
//   });
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ComTypes.h"

enum class RegistryResult {
  ok = 0,
  notFound,     // a key or value named in a read or delete does not exist
  invalidName,  // a key path with an empty component or deeper than 512, a name holding NUL
  ioError,      // the store file could not be read, locked, written or renamed
  corrupt,      // the store file exists but is not in the store's format
};

// An in-memory key tree with load and save. Not thread-safe: one user at a time.
class VK_PLATFORM_API RegistryStore {
 public:
  RegistryStore();
  ~RegistryStore();
  RegistryStore(RegistryStore&&) noexcept;
  RegistryStore& operator=(RegistryStore&&) noexcept;

  // Creates the key and its missing parents; ok when it exists already.
  RegistryResult CreateKey(std::string_view keyPath);
  // Sets a value, creating the key (and parents) when missing.
  RegistryResult SetValue(std::string_view keyPath, std::string_view valueName, std::string_view data);
  // Reads a value into *data (untouched unless ok); notFound for a missing key or value.
  RegistryResult GetValue(std::string_view keyPath, std::string_view valueName, std::string* data) const;
  bool KeyExists(std::string_view keyPath) const;
  // Names of the direct subkeys, resp. (name, data) of the values, of a key.
  RegistryResult SubkeyNames(std::string_view keyPath, std::vector<std::string>* names) const;
  RegistryResult Values(std::string_view keyPath,
                        std::vector<std::pair<std::string, std::string>>* values) const;
  RegistryResult DeleteValue(std::string_view keyPath, std::string_view valueName);
  // Deletes a key with all its subkeys and values; the root cannot be deleted
  // (its contents are cleared instead).
  RegistryResult DeleteTree(std::string_view keyPath);

  // Replaces the contents with the store file at `path`. A missing file is an
  // empty store (ok); an unreadable one ioError, a malformed one corrupt (the
  // contents are left unchanged on failure).
  RegistryResult Load(const std::string& path);
  // Writes the store to a new file beside `path` (mode 0600, synced) and
  // renames it over `path`, so a reader sees the old or the new store, never a
  // partial one. Creates the parent directory (mode 0700) when missing.
  RegistryResult Save(const std::string& path) const;

  struct Key;  // tree node, private to the implementation

 private:
  std::unique_ptr<Key> root_;  // owned; never null
};

// Location of the store file: SetRegistryPath's value when set, else the
// environment variable VASKERIN_REGISTRY, else $XDG_CONFIG_HOME/vaskerin/registry,
// else $HOME/.config/vaskerin/registry. Empty when none of these is set.
VK_PLATFORM_API std::string GetRegistryPath();
// Points the store elsewhere (tests); empty restores the setting above.
VK_PLATFORM_API void SetRegistryPath(const std::string& path);

// Loads the store file under an exclusive lock (a lock file beside it, so
// concurrent editors queue), runs `edit` on it and, when edit returns true,
// saves it before releasing the lock. ioError or corrupt when the file cannot
// be loaded (edit is not run then: a damaged store is never overwritten) or
// saved; ok otherwise, also when edit returns false.
VK_PLATFORM_API RegistryResult EditRegistry(const std::function<bool(RegistryStore&)>& edit);
// Loads the current store for reading.
VK_PLATFORM_API RegistryResult ReadRegistry(RegistryStore* out);
