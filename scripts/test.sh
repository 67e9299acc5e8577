#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build, then
# (with --sanitize, as CI does) a build under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)

bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYX_TESTS=ON
# The benchmarks are run by hand; here their sources are only compiled, so that they do not rot.
cmake --build "$root/build/release" --target bench_compile -j "$jobs"
(cd "$root/build/release" && ctest --output-on-failure -j "$jobs")

# A program outside the tree builds against the installed SDK with find_package(vyx).
prefix=$(mktemp -d)
cmake --install "$root/build/release" --prefix "$prefix/install" >/dev/null
cmake -S "$root/tests/consumer" -B "$prefix/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/install" >/dev/null
cmake --build "$prefix/build" >/dev/null
"$prefix/build/vyx_consumer"
rm -rf "$prefix"

if [ "${1:-}" = "--sanitize" ]; then
  # Its libraries are unity builds by default (VYX_UNITY follows VYX_SANITIZE).
  bash "$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVYX_SANITIZE=ON -DVYX_TESTS=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$root/build/asan" && ctest --output-on-failure -j "$jobs")

  # A short smoke run of each fuzzer (clang's libFuzzer), each on a fresh copy of its seeds:
  # target name, then its seed folder under fuzz/corpus.
  if command -v clang++ >/dev/null; then
    fuzzers=(vyx_binary:binary vyx_ascii:ascii vyx_curves:curves vyx_scene:scene tsq_database:tsq
             motion_bvh:motion_bvh motion_htr:motion_htr motion_asf:motion_asf motion_amc:motion_amc collada:collada)
    targets=()
    for f in "${fuzzers[@]}"; do targets+=("fuzz_${f%%:*}"); done
    CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVYX_FUZZ=ON -DVYX_TESTS=OFF -- "${targets[@]}"
    for f in "${fuzzers[@]}"; do
      name=fuzz_${f%%:*}
      corpus=$(mktemp -d)
      cp -r "$root/fuzz/corpus/${f#*:}/." "$corpus/"
      if ! "$root/build/fuzz/fuzz/$name" -max_total_time=15 -artifact_prefix="$corpus/" \
           "$corpus" >"$corpus.log" 2>&1; then
        cat "$corpus.log"; echo "$name failed: add the crashing input under fuzz/regressions/"; exit 1
      fi
      echo "$name: $(grep -o "Done [0-9]* runs[^)]*)" "$corpus.log"), no crash"
      rm -rf "$corpus" "$corpus.log"
    done
  fi
fi
