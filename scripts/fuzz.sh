#!/usr/bin/env bash
# Fuzzes the graph file readers for about SECONDS seconds (default 30) with the
# fuzzer built in BUILD_DIR (configured with clang and -DCORVALEN_FUZZ=ON).
# The corpus grows in BUILD_DIR/fuzz-corpus; a crashing input is kept in
# BUILD_DIR/fuzz-artifacts. Exits non-zero when the fuzzer finds a fault.
# Usage: scripts/fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=${2:-30}
repo=$(cd "$(dirname "$0")/.." && pwd)
fuzzer="$build/tests/fuzz/graph_files_fuzz"
if [ ! -x "$fuzzer" ]; then
  echo "fuzz.sh: no fuzzer at $fuzzer (configure with clang and -DCORVALEN_FUZZ=ON)" >&2
  exit 1
fi
corpus="$build/fuzz-corpus/graph_files"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
# The fuzzer writes, syncs and reads files for every input: on tmpfs that costs far less.
# Its scratch directory goes away with the run, also when the fuzzer stops on a crash.
base="$build"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  base=/dev/shm
fi
work=$(mktemp -d "$base/corvalen-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
CORVALEN_FUZZ_DIR="$work" \
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=8192 -print_final_stats=1 \
    -dict="$repo/tests/fuzz/graph.dict" -artifact_prefix="$artifacts/" \
    "$corpus" "$repo/tests/fuzz/seeds"
