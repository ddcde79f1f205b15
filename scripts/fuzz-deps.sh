#!/usr/bin/env bash
# Makes sure clang can link libFuzzer targets with AddressSanitizer and
# UndefinedBehaviorSanitizer: installs clang when it is missing, then the
# compiler runtime package of the installed clang's own major version
# (libclang-rt-<major>-dev) only when a trivial fuzz target does not link.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null 2>&1 || ./scripts/deps.sh clang

links_fuzzer() {
  local dir
  dir=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' > "$dir/t.cpp"
  local ok=0
  clang++ -fsanitize=fuzzer,address,undefined "$dir/t.cpp" -o "$dir/t" >/dev/null 2>&1 || ok=1
  rm -rf "$dir"
  return $ok
}

if ! links_fuzzer; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  echo "clang $major cannot link a fuzz target: installing its runtime"
  ./scripts/deps.sh "libclang-rt-${major}-dev"
  if ! links_fuzzer; then
    echo "clang $major still cannot link a fuzz target with libFuzzer and the sanitizers" >&2
    exit 1
  fi
fi
