#!/usr/bin/env bash
# Builds a release, starts a private PostgreSQL server (as the test command does) and an X
# server, runs every benchmark program of bench/ and prints the summary table of what a clerk
# waits for: path, kind, people, the program's figure, the floor measured in the same run, their
# ratio and the goal. Each benchmark's full output stays in the results folder.
#
# How a benchmark is run follows the "Usage:" line at the top of its source: KIND (MDB or SQL)
# runs it once per kind, PEOPLE or [people] or [rows] once per size, RUNS or [runs] gets the
# number of runs, [folder] a scratch folder; the arguments stop at the first other word, which
# keeps its default. A benchmark without a size runs once. Table rows are the lines a benchmark
# prints as "TABLE<tab>path<tab>kind<tab>people<tab>program<tab>floor<tab>ratio<tab>goal"
# (bench/BenchTable.h).
#
# Usage: bench/run-all.sh [--people 10000,100000,1000000] [--runs 5] [--kinds MDB,SQL]
#                         [--only REGEX] [--display N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
people=10000,100000,1000000
runs=5
kinds=MDB,SQL
only=.
display=${TESSALY_BENCH_DISPLAY:-}
build=${TESSALY_BENCH_BUILD:-$root/build-bench}
while [ $# -gt 0 ]; do
  case "$1" in
    --people) people=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --kinds) kinds=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

results=$build/bench-results/$(date -u +%Y%m%d-%H%M%S)
mkdir -p "$results"
echo "Building a release in $build"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release >"$results/build.log" 2>&1 ||
  { tail -n 30 "$results/build.log"; exit 1; }

cleanup() {
  [ -n "${pgdir:-}" ] && bash "$root/scripts/pg-test-server.sh" stop "$pgdir" && rm -rf "$pgdir"
  [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null
  return 0
}
trap cleanup EXIT

if [ -z "$display" ]; then
  for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
  done
fi
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$results/xvfb.log" 2>&1 &
xpid=$!
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

if [[ ",$kinds," == *,SQL,* ]]; then
  pgdir=$(mktemp -d /tmp/tessaly-bench-pg.XXXXXX)
  port=$((20000 + RANDOM % 20000))
  bash "$root/scripts/pg-test-server.sh" start "$pgdir" "$port"
  export TESSALY_BENCH_PG="host=127.0.0.1 port=$port dbname=tessaly_test user=postgres"
else
  unset TESSALY_BENCH_PG
fi

# The words of a benchmark's usage line, up to the end of its arguments; none without one.
usage_of() {
  { grep -m1 -o 'Usage: [^ ]*.*' "$root/bench/$1.cpp" || true; } |
    sed -E 's/^Usage: [^ ]+ ?//; s/  .*//'
}

# The arguments for one run: usage_of words mapped to kind, size, runs and a scratch folder.
arguments_for() {
  local kind=$2 size=$3 scratch=$4 word key
  for word in $1; do
    key=$(tr -d '[]' <<<"$word" | tr '[:upper:]' '[:lower:]')
    case "$key" in
      --*) continue ;;
      kind) echo "$kind" ;;
      people | rows) echo "$size" ;;
      runs) echo "$runs" ;;
      folder) echo "$scratch" ;;
      *) break ;;
    esac
  done
}

run_one() {
  local name=$1 kind=$2 size=$3 usage=$4 log scratch
  log="$results/$name${kind:+-$kind}${size:+-$size}.log"
  scratch=$(mktemp -d "$results/scratch.XXXXXX")
  mapfile -t args < <(arguments_for "$usage" "$kind" "$size" "$scratch")
  echo "== $name ${args[*]}" | tee -a "$results/all.log"
  if ! "$build/bench/$name" "${args[@]}" >"$log" 2>&1; then
    echo "   failed, see $log" | tee -a "$results/all.log"
  fi
  rm -rf "$scratch"
  grep -h '^TABLE' "$log" >>"$results/table.tsv" || echo "$name" >>"$results/untabled"
}

touch "$results/table.tsv"
IFS=, read -r -a sizes <<<"$people"
IFS=, read -r -a kindlist <<<"$kinds"
for program in "$build"/bench/bench_*; do
  name=$(basename "$program")
  [ -f "$root/bench/$name.cpp" ] || continue
  [[ $name =~ $only ]] || continue
  usage=$(usage_of "$name")
  sized=no; kinded=no
  for word in $usage; do
    case $(tr -d '[]' <<<"$word" | tr '[:upper:]' '[:lower:]') in
      people | rows) sized=yes ;;
      kind) kinded=yes ;;
    esac
  done
  if [ $sized = no ]; then
    run_one "$name" "" "" "$usage"
    continue
  fi
  for size in "${sizes[@]}"; do
    if [ $kinded = yes ]; then
      for kind in "${kindlist[@]}"; do run_one "$name" "$kind" "$size" "$usage"; done
    else
      run_one "$name" "" "$size" "$usage"
    fi
  done
done

{
  echo
  echo "| path | kind | people | program | floor | ratio | goal |"
  echo "|---|---|---|---|---|---|---|"
  while IFS=$'\t' read -r _ path kind size program floor ratio goal; do
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$path" "$kind" "$size" "$program" \
      "$floor" "$ratio" "$goal"
  done <"$results/table.tsv"
  if [ -s "$results/untabled" ]; then
    echo
    echo "Without table rows (figures in their logs): $(sort -u "$results/untabled" | tr '\n' ' ')"
  fi
  echo "Logs: $results"
} | tee "$results/table.md"
