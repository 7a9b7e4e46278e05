#!/usr/bin/env bash
# Builds the libFuzzer targets (the spreadsheet readers and the whole import) with clang in
# build-fuzz and runs each briefly (FUZZ_SECONDS, default 20), side by side, on its seeds: the
# import fixtures of the tests and the target's own corpus folder, if any. Inputs it finds go to
# a scratch folder, so the committed seeds stay as they are; a crash leaves its input in
# build-fuzz/artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSALY_FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALY_FUZZ=ON -DTESSALY_WEBENGINE=OFF >/dev/null
ninja -C "$build" fuzz_csv fuzz_xls fuzz_xlsx fuzz_import fuzz_html

scratch=$(mktemp -d /tmp/tessaly-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# One fuzzer a core at a time: each runs for its fixed time on one core.
run() {
  local format=$1
  mkdir -p "$scratch/$format"
  local seeds=("$root/tests/people/fixtures/import")
  [ -d "$root/tests/fuzz/corpus/$format" ] && seeds+=("$root/tests/fuzz/corpus/$format")
  # Every new input is a line of libFuzzer's output: keep it in a log and show the end.
  TMPDIR="$scratch" "$build/tests/fuzz/fuzz_$format" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$format-" \
    "$scratch/$format" "${seeds[@]}" >"$build/fuzz-$format.log" 2>&1
}
formats=(csv xls xlsx import html)
declare -A pids
failed=()
for format in "${formats[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
    sleep 1
  done
  run "$format" &
  pids[$format]=$!
done
for format in "${formats[@]}"; do
  echo "fuzz_$format: ${seconds} s"
  if wait "${pids[$format]}"; then
    tail -n 2 "$build/fuzz-$format.log"
  else
    tail -n 60 "$build/fuzz-$format.log"
    failed+=("$format")
  fi
done
[ ${#failed[@]} -eq 0 ]
