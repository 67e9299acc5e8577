#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build, then
# (with --sanitize, as CI does) a build under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)

bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build/release" --target bench -j "$jobs"
(cd "$root/build/release" && ctest --output-on-failure -j "$jobs")

if [ "${1:-}" = "--sanitize" ]; then
  bash "$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVYX_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$root/build/asan" && ctest --output-on-failure -j "$jobs")
fi
