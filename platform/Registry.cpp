/*
 * Implements the key store as a tree of Key nodes owned through unique_ptr. Each node maps folded
 * (ASCII-lowercased) names to its subkeys and to (original name, data) pairs, so lookups ignore
 * case while enumeration returns the spelling first created. Each public store operation splits
 * its path with SplitPath and then descends with FindKey, or with FindOrCreateKey for writes. Save
 * serialises the tree in pre-order through WriteKeyTree into escaped text and replaces the file by
 * rename. Load parses that text into a fresh tree and swaps it in only on success. EditRegistry
 * holds an flock on a side lock file across load, edit and save.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

// Store file format (text, one record a line):
//   vaskerin-registry 1
//   K <name> <name> ...        a key, by the names of its path from the root
//   V <value name> <data>      a value of the key named by the last K line
// Fields are separated by single spaces and escaped: every byte outside
// '!'..'~', and '%', becomes %XX, so no field holds a space or a line break.
// An empty field (the default value's name, empty data) stays empty.

struct RegistryStore::Key {
  std::string name;  // as created
  // std::map ordered by the folded name gives the case-insensitive enumeration order.
  std::map<std::string, std::unique_ptr<Key>> subkeys;                 // by folded name
  std::map<std::string, std::pair<std::string, std::string>> values;  // folded -> (name, data)
};

namespace {

constexpr size_t kMaxDepth = 512;
constexpr const char* kHeader = "vaskerin-registry 1";

// Only 'A' to 'Z' are lowered; bytes above 0x7F pass through unchanged.
std::string Fold(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Splits a key path into its names; false for an empty name, NUL or a path
// deeper than the limit. The empty path is the root (no names).
bool SplitPath(std::string_view path, std::vector<std::string_view>* names) {
  names->clear();
  if (path.empty()) return true;
  if (path.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    // "A\\\\B" and a trailing '\\' both produce an empty part and fail; a 513th name trips the
    // depth check.
    if (part.empty() || names->size() == kMaxDepth) return false;
    names->push_back(part);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool ValidValueName(std::string_view name) { return name.find('\0') == std::string_view::npos; }

std::string Escape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  r.reserve(s.size());
  for (unsigned char c : s) {
    // Bytes '!' to '~' other than '%' pass unchanged; a space becomes %20, '%' becomes %25 and
    // byte 0xE9 becomes %E9.
    if (c > ' ' && c < 0x7F && c != '%') {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      // Two digits must follow the '%', so a field ending in "%4" fails.
      if (i + 2 >= s.size()) return false;
      int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      *out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c > ' ' && c < 0x7F) {
      *out += static_cast<char>(c);
    } else {
      // Escape never emits raw spaces, control bytes or high bytes, so finding one marks the field
      // invalid.
      return false;
    }
  }
  return true;
}

// Consecutive spaces yield empty fields, which is how an empty name or empty data round-trips: "V
// x" splits into "V", "" and "x".
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t end = line.find(' ', start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.rfind('/');
  // A bare file name lives in the current directory.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates `dir` and its missing parents with mode 0700.
bool MakeDirectories(const std::string& dir) {
  struct stat st {};
  // An existing path succeeds only when it is a directory; recursion ends at "/" or "." because
  // ParentDirectory returns them unchanged.
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = ParentDirectory(dir);
  if (parent != dir && !MakeDirectories(parent)) return false;
  // EEXIST is accepted in case the directory appeared between the stat and the mkdir.
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::mutex g_pathMutex;
std::string g_pathOverride;  // guarded by g_pathMutex

}  // namespace

// Pre-order walk: a K line for the key, its V lines, then its subkeys.
static void WriteKeyTree(const RegistryStore::Key& key, std::string& prefix, std::string& out) {
  // The root's prefix is empty, so it is written as a bare "K" line; key "A\\b" is written as "K A
  // b".
  out += 'K';
  out += prefix;
  out += '\n';
  for (const auto& [folded, value] : key.values) {
    out += "V ";
    out += Escape(value.first);
    out += ' ';
    out += Escape(value.second);
    out += '\n';
  }
  for (const auto& [folded, sub] : key.subkeys) {
    // The prefix is shared across the recursion and cut back after each child, so a sibling does
    // not inherit the previous sibling's name.
    const size_t mark = prefix.size();
    prefix += ' ';
    prefix += Escape(sub->name);
    WriteKeyTree(*sub, prefix, out);
    prefix.resize(mark);
  }
}

RegistryStore::RegistryStore() : root_(std::make_unique<Key>()) {}
RegistryStore::~RegistryStore() = default;
RegistryStore::RegistryStore(RegistryStore&&) noexcept = default;
RegistryStore& RegistryStore::operator=(RegistryStore&&) noexcept = default;

namespace {

using Key = RegistryStore::Key;

const Key* FindKey(const Key* root, const std::vector<std::string_view>& names) {
  const Key* k = root;
  for (std::string_view n : names) {
    auto it = k->subkeys.find(Fold(n));
    if (it == k->subkeys.end()) return nullptr;
    k = it->second.get();
  }
  return k;
}

Key* FindOrCreateKey(Key* root, const std::vector<std::string_view>& names) {
  Key* k = root;
  for (std::string_view n : names) {
    // operator[] inserts an empty slot for a new name; it is filled here, so the stored name keeps
    // the first creator's spelling.
    auto& slot = k->subkeys[Fold(n)];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->name = std::string(n);
    }
    k = slot.get();
  }
  return k;
}

}  // namespace

RegistryResult RegistryStore::CreateKey(std::string_view keyPath) {
  std::vector<std::string_view> names;
  if (!SplitPath(keyPath, &names)) return RegistryResult::invalidName;
  FindOrCreateKey(root_.get(), names);
  return RegistryResult::ok;
}

RegistryResult RegistryStore::SetValue(std::string_view keyPath, std::string_view valueName,
                                       std::string_view data) {
  std::vector<std::string_view> names;
  if (!SplitPath(keyPath, &names) || !ValidValueName(valueName)) return RegistryResult::invalidName;
  Key* k = FindOrCreateKey(root_.get(), names);
  auto& slot = k->values[Fold(valueName)];
  // An existing value keeps its original spelling; only the data is replaced.
  if (slot.first.empty()) slot.first = std::string(valueName);
  slot.second = std::string(data);
  return RegistryResult::ok;
}

RegistryResult RegistryStore::GetValue(std::string_view keyPath, std::string_view valueName,
                                       std::string* data) const {
  std::vector<std::string_view> names;
  if (!SplitPath(keyPath, &names) || !ValidValueName(valueName)) return RegistryResult::invalidName;
  const Key* k = FindKey(root_.get(), names);
  if (!k) return RegistryResult::notFound;
  auto it = k->values.find(Fold(valueName));
  if (it == k->values.end()) return RegistryResult::notFound;
  if (data) *data = it->second.second;
  return RegistryResult::ok;
}

bool RegistryStore::KeyExists(std::string_view keyPath) const {
  std::vector<std::string_view> names;
  return SplitPath(keyPath, &names) && FindKey(root_.get(), names) != nullptr;
}

RegistryResult RegistryStore::SubkeyNames(std::string_view keyPath, std::vector<std::string>* out) const {
  std::vector<std::string_view> names;
  if (!SplitPath(keyPath, &names)) return RegistryResult::invalidName;
  const Key* k = FindKey(root_.get(), names);
  if (!k) return RegistryResult::notFound;
  out->clear();
  for (const auto& [folded, sub] : k->subkeys) out->push_back(sub->name);
  return RegistryResult::ok;
}

RegistryResult RegistryStore::Values(std::string_view keyPath,
                                     std::vector<std::pair<std::string, std::string>>* out) const {
  std::vector<std::string_view> names;
  if (!SplitPath(keyPath, &names)) return RegistryResult::invalidName;
  const Key* k = FindKey(root_.get(), names);
  if (!k) return RegistryResult::notFound;
  out->clear();
  for (const auto& [folded, value] : k->values) out->push_back(value);
  return RegistryResult::ok;
}

RegistryResult RegistryStore::DeleteValue(std::string_view keyPath, std::string_view valueName) {
  std::vector<std::string_view> names;
  if (!SplitPath(keyPath, &names) || !ValidValueName(valueName)) return RegistryResult::invalidName;
  Key* k = const_cast<Key*>(FindKey(root_.get(), names));
  if (!k || k->values.erase(Fold(valueName)) == 0) return RegistryResult::notFound;
  return RegistryResult::ok;
}

RegistryResult RegistryStore::DeleteTree(std::string_view keyPath) {
  std::vector<std::string_view> names;
  if (!SplitPath(keyPath, &names)) return RegistryResult::invalidName;
  if (names.empty()) {
    // Clearing the root replaces it with a fresh empty Key, so root_ never becomes null.
    root_ = std::make_unique<Key>();
    return RegistryResult::ok;
  }
  std::string_view last = names.back();
  names.pop_back();
  Key* parent = const_cast<Key*>(FindKey(root_.get(), names));
  // Erasing the owning unique_ptr frees the whole subtree with its values.
  if (!parent || parent->subkeys.erase(Fold(last)) == 0) return RegistryResult::notFound;
  return RegistryResult::ok;
}

RegistryResult RegistryStore::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    struct stat st {};
    // Only a missing file (ENOENT) counts as an empty store; a file that exists but cannot be
    // opened is ioError.
    if (stat(path.c_str(), &st) == 0 || errno != ENOENT) return RegistryResult::ioError;
    root_ = std::make_unique<Key>();  // no store yet
    return RegistryResult::ok;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return RegistryResult::ioError;

  // The parse fills a separate tree, so any failure below leaves root_ unchanged.
  auto root = std::make_unique<Key>();
  Key* current = nullptr;
  size_t pos = 0;
  bool first = true;
  std::vector<std::string> decoded;
  std::vector<std::string_view> names;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // Each record, the last one included, must end with '\n'.
    if (end == std::string::npos) return RegistryResult::corrupt;  // cut short
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (first) {
      if (line != kHeader) return RegistryResult::corrupt;
      first = false;
      continue;
    }
    std::vector<std::string_view> fields = SplitFields(line);
    if (fields[0] == "K") {
      if (fields.size() - 1 > kMaxDepth) return RegistryResult::corrupt;
      // decoded owns the unescaped names and names holds views into it, so decoded is sized once
      // here and never grows while those views are used.
      decoded.assign(fields.size() - 1, std::string());
      names.clear();
      for (size_t i = 1; i < fields.size(); ++i) {
        if (!Unescape(fields[i], &decoded[i - 1])) return RegistryResult::corrupt;
        const std::string& n = decoded[i - 1];
        if (n.empty() || n.find('\\') != std::string::npos || n.find('\0') != std::string::npos)
          return RegistryResult::corrupt;
        names.push_back(n);
      }
      // A K line may name a key that already exists; FindOrCreateKey reuses it, and a bare "K"
      // selects the root.
      current = FindOrCreateKey(root.get(), names);
    } else if (fields[0] == "V" && fields.size() == 3 && current) {
      std::string name, data;
      if (!Unescape(fields[1], &name) || !Unescape(fields[2], &data) || !ValidValueName(name))
        return RegistryResult::corrupt;
      // A value name repeated under one key in the file keeps the last data read.
      auto& slot = current->values[Fold(name)];
      slot.first = std::move(name);
      slot.second = std::move(data);
    } else {
      return RegistryResult::corrupt;
    }
  }
  if (first && !text.empty()) return RegistryResult::corrupt;
  root_ = std::move(root);
  return RegistryResult::ok;
}

RegistryResult RegistryStore::Save(const std::string& path) const {
  if (path.empty() || !MakeDirectories(ParentDirectory(path))) return RegistryResult::ioError;
  std::string text = std::string(kHeader) + "\n";
  std::string prefix;
  WriteKeyTree(*root_, prefix, text);

  // mkstemp replaces XXXXXX with unique characters and creates the file with mode 0600 beside the
  // target, so the rename stays within one file system.
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return RegistryResult::ioError;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried; a zero-byte write counts as failure so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // Syncing before the rename puts the new contents on disk before they replace the old file.
  ok = ok && fsync(fd) == 0;
  // close runs even after an earlier failure so the descriptor is always released.
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // On any failure the temporary file is removed and the existing store stays as it was.
    unlink(tmp.c_str());
    return RegistryResult::ioError;
  }
  return RegistryResult::ok;
}

std::string GetRegistryPath() {
  {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    if (!g_pathOverride.empty()) return g_pathOverride;
  }
  // An empty environment value is treated like an unset one.
  if (const char* env = std::getenv("VASKERIN_REGISTRY"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/vaskerin/registry";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/vaskerin/registry";
  return {};
}

void SetRegistryPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_pathMutex);
  g_pathOverride = path;
}

RegistryResult EditRegistry(const std::function<bool(RegistryStore&)>& edit) {
  const std::string path = GetRegistryPath();
  if (path.empty() || !MakeDirectories(ParentDirectory(path))) return RegistryResult::ioError;
  // The lock file stays beside the store; flock is released when it closes.
  const std::string lockPath = path + ".lock";
  struct LockFile {
    int fd;
    ~LockFile() {
      if (fd >= 0) close(fd);
    }
  } lock{open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
  if (lock.fd < 0) return RegistryResult::ioError;
  // Blocks until no other editor holds the lock; EINTR simply retries.
  while (flock(lock.fd, LOCK_EX) != 0)
    if (errno != EINTR) return RegistryResult::ioError;
  RegistryStore store;
  RegistryResult r = store.Load(path);
  // edit runs only after a successful load; when it returns false nothing is saved and the result
  // stays ok.
  if (r == RegistryResult::ok && edit(store)) r = store.Save(path);
  return r;
}

RegistryResult ReadRegistry(RegistryStore* out) {
  const std::string path = GetRegistryPath();
  if (path.empty()) return RegistryResult::ioError;
  // No lock is taken here; because Save renames a complete file into place, the load sees either
  // the old or the new store.
  return out->Load(path);
}
