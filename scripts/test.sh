#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the whole test suite, PostgreSQL tests included (a private server on loopback is started when
# TESSALY_TEST_PG names none), with a brief run of each spreadsheet reader's fuzzer. Before
# that: the formatting of every source file and the layer order of the includes; warnings are
# errors in this build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
(cd "$root" && find src tests bench -name '*.cpp' -o -name '*.h' | sort |
  xargs clang-format --dry-run --Werror)
bash "$root/scripts/check-layers.sh"
build=${TESSALY_TEST_BUILD:-$root/build-test}
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON

if [ -z "${TESSALY_TEST_PG:-}" ]; then
  pgdir=$(mktemp -d /tmp/tessaly-pg.XXXXXX)
  port=$((20000 + RANDOM % 20000))
  trap 'bash "$root/scripts/pg-test-server.sh" stop "$pgdir"; rm -rf "$pgdir"' EXIT
  bash "$root/scripts/pg-test-server.sh" start "$pgdir" "$port"
  export TESSALY_TEST_PG="host=127.0.0.1 port=$port dbname=tessaly_test user=postgres"
fi

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# The fuzzers run first, so the test runner's summary is the last thing printed.
bash "$root/scripts/run-fuzzers.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
