#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a short fixed time
# (seconds per target: first argument, default 30) from a fixed seed, so a run
# repeats the same inputs as far as it gets. Every target runs even after one
# crashes; fails at the end, naming each target that crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
./scripts/fuzz-deps.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVASKERIN_DEBUG_INFO=-g1 \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVASKERIN_FUZZ=ON -DVASKERIN_WERROR=OFF \
      -DVASKERIN_TESTS=OFF -DVASKERIN_EXAMPLES=OFF -DVASKERIN_BENCH=OFF
cmake --build build/fuzz -j"$(nproc)" --target fuzzers
shopt -s nullglob
failed=()
for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
  [[ -x $fuzzer ]] || continue
  name=$(basename "$fuzzer")
  corpus=build/fuzz/corpus/$name
  artifacts=build/fuzz/artifacts/$name/
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  for d in tests/*/fuzz/corpus/"${name#fuzz_}" tests/*/*/fuzz/corpus/"${name#fuzz_}"; do seeds+=("$d"); done
  echo "running $name for ${seconds}s"
  "$fuzzer" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts" "$corpus" "${seeds[@]}" || failed+=("$name")
done
if ((${#failed[@]})); then
  echo "fuzz targets that crashed (inputs in build/fuzz/artifacts/): ${failed[*]}" >&2
  exit 1
fi
