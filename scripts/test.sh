#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: the normal build,
# the Debian package and its checks, the AddressSanitizer/UndefinedBehaviorSanitizer build,
# and a bounded fuzzing run.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(nproc)

echo "== build and test =="
configure_and_build build
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== Debian package: build and checks =="
bash tests/package/check.sh build

echo "== sanitizer build and test =="
configure_and_build build-asan -DCORVALEN_SANITIZE=ON -DCORVALEN_BENCH=OFF
# LeakSanitizer is on: a leak in the program's code fails the run; tests/lsan.supp names
# the system libraries whose own leaks are not the program's.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE e2e

if [ -f tests/fuzz/CMakeLists.txt ]; then
  echo "== fuzzing the graph file readers =="
  configure_and_build build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVALEN_FUZZ=ON -DCORVALEN_SANITIZE=ON -DCORVALEN_BENCH=OFF
  scripts/fuzz.sh build-fuzz "${FUZZ_SECONDS:-30}"
fi
echo "== all tests passed =="
