#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build, then (with --sanitize,
# as CI does) a clang build under AddressSanitizer and UBSan, which also runs each fuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)

# Line tables only (-g1): stack traces keep their files and lines, and every compile and link
# of the three trees is about a quarter cheaper than with full debug information.
lines=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
       -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)

# Each test binary runs as one process (see VYX_TEST_WHOLE_BINARIES): CTest's process per case
# cost as much CPU time as the cases under the sanitizers. A failing binary prints its whole log.
whole=(-DVYX_TEST_WHOLE_BINARIES=ON)
# The benchmarks are compiled only to keep them building (VYX_BENCH_CHECK_ONLY: without code
# optimisation); build them to run with the `bench` target of a tree without it.
checkonly=(-DVYX_BENCH_CHECK_ONLY=ON)
# The test code of both trees is compiled at -O0 and without debug information
# (VYX_TEST_CODE_OPT): the libraries it tests keep their flags and line tables, the test sources
# (the largest part of each tree) compile in half the time, and a failed check names its line.
testcode=("-DVYX_TEST_CODE_OPT=-O0;-g0")

bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYX_TESTS=ON "${lines[@]}" \
  "${whole[@]}" "${checkonly[@]}" "${testcode[@]}"
# The benchmarks are run by hand; here their sources are only compiled, so that they do not rot.
cmake --build "$root/build/release" --target bench_compile -j "$jobs"
# The tests run with an empty home of their own and no per-user folders set, so anything a test
# writes into the home (or the per-user folders under it) shows: tests keep to their own folders.
run_tests() {
  local home
  home=$(mktemp -d)
  (cd "$1" && env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" \
    ctest --output-on-failure -j "$jobs")
  if [ -n "$(ls -A "$home")" ]; then
    echo "the tests wrote into the home folder:"; (cd "$home" && find . -mindepth 1 | sort); exit 1
  fi
  rm -rf "$home"
}
run_tests "$root/build/release"

# A program outside the tree builds against the installed SDK with find_package(vyx).
prefix=$(mktemp -d)
cmake --install "$root/build/release" --prefix "$prefix/install" >/dev/null
cmake -S "$root/tests/consumer" -B "$prefix/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/install" >/dev/null
cmake --build "$prefix/build" >/dev/null
"$prefix/build/vyx_consumer"
rm -rf "$prefix"

if [ "${1:-}" = "--sanitize" ]; then
  # One tree under clang holds the sanitizer run of the tests and the fuzzers: its libraries carry
  # ASan, UBSan and libFuzzer's coverage instrumentation (a tree of their own for the fuzzers cost
  # CI a sixth of its CPU time), and clang's UBSan checks what GCC's does not (enum loads).
  CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVYX_SANITIZE=ON \
    -DVYX_TESTS=ON -DVYX_FUZZ=ON "${lines[@]}" "${whole[@]}" "${testcode[@]}"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_tests "$root/build/asan"

  # A short smoke run of each fuzzer (clang's libFuzzer), each on a fresh copy of its seeds:
  # target name, then its seed folder under fuzz/corpus. The memory limit is 8 GB, not
  # libFuzzer's 2 GB: a marker or sampled-motion file may make up to 10,000 nodes (a node with
  # its curves is ~36 KB, 0.4 GB in Release), a few times that under ASan with its quarantine.
  fuzzers=(vyx_binary:binary vyx_ascii:ascii vyx_curves:curves vyx_scene:scene tsq_database:tsq
           motion_bvh:motion_bvh motion_htr:motion_htr motion_asf:motion_asf motion_amc:motion_amc
           motion_trc:motion_trc motion_aoa:motion_aoa motion_c3d:motion_c3d motion_brd:motion_brd motion_vpm:motion_vpm motion_mov:motion_mov tsq_reader:tsq obj:obj dxf:dxf orvscene:orvscene
           collada:collada)
  for f in "${fuzzers[@]}"; do
    name=fuzz_${f%%:*}
    corpus=$(mktemp -d)
    cp -r "$root/fuzz/corpus/${f#*:}/." "$corpus/"
    if ! "$root/build/asan/fuzz/$name" -max_total_time=15 -rss_limit_mb=8192 -artifact_prefix="$corpus/" \
         "$corpus" >"$corpus.log" 2>&1; then
      cat "$corpus.log"; echo "$name failed: add the crashing input under fuzz/regressions/"; exit 1
    fi
    echo "$name: $(grep -o "Done [0-9]* runs[^)]*)" "$corpus.log"), no crash"
    rm -rf "$corpus" "$corpus.log"
  done
fi
