#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a short fixed time
# (seconds per target: first argument, default 30) from a fixed seed, so a run
# repeats the same inputs as far as it gets. The targets run side by side, one
# a core (FUZZ_JOBS overrides), each for the full time. Every target runs even
# after one crashes; fails at the end, naming each target that crashed, with
# the end of its log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
# A build configured with VASKERIN_FUZZ (second argument) is used as it is;
# without one the targets get a build of their own in build/fuzz.
build=${2:-build/fuzz}
./scripts/fuzz-deps.sh
if [[ -z ${2:-} ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVASKERIN_DEBUG_INFO=-g1 \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVASKERIN_FUZZ=ON -DVASKERIN_WERROR=OFF \
        -DVASKERIN_TESTS=OFF -DVASKERIN_EXAMPLES=OFF -DVASKERIN_BENCH=OFF
fi
cmake --build "$build" -j"$(nproc)" --target fuzzers
parallel=${FUZZ_JOBS:-$(nproc)}
logs=$build/fuzz-logs
rm -rf "$logs"
mkdir -p "$logs"

# One target: its own corpus, artifacts and log; its exit status in <log>.status.
run_target() {
  local fuzzer=$1 name=$2
  local corpus=$build/corpus/$name artifacts=$build/artifacts/$name/
  mkdir -p "$corpus" "$artifacts"
  local seeds=() d
  for d in tests/*/fuzz/corpus/"${name#fuzz_}" tests/*/*/fuzz/corpus/"${name#fuzz_}"; do seeds+=("$d"); done
  local status=0
  "$fuzzer" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts" "$corpus" "${seeds[@]}" > "$logs/$name.log" 2>&1 || status=$?
  echo "$status" > "$logs/$name.status"
}

shopt -s nullglob
names=()
for fuzzer in "$build"/tests/fuzz/fuzz_*; do
  [[ -x $fuzzer ]] || continue
  name=$(basename "$fuzzer")
  while (($(jobs -pr | wc -l) >= parallel)); do wait -n || true; done
  echo "running $name for ${seconds}s"
  run_target "$fuzzer" "$name" &
  names+=("$name")
done
wait
failed=()
for name in "${names[@]}"; do
  if [[ $(cat "$logs/$name.status" 2>/dev/null) == 0 ]]; then
    echo "$name: $(grep -E '^Done [0-9]+ runs' "$logs/$name.log" || echo done)"
  else
    failed+=("$name")
    echo "---- $name crashed; end of $logs/$name.log:" >&2
    tail -n 80 "$logs/$name.log" >&2
  fi
done
if ((${#failed[@]})); then
  echo "fuzz targets that crashed (inputs in $build/artifacts/): ${failed[*]}" >&2
  exit 1
fi
