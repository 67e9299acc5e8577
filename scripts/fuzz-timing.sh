#!/usr/bin/env bash
# Runs every fuzzer in a Release build without sanitizers, each for SECONDS (default 60) from its
# seeds and its committed regressions, and fails if any input takes longer than one second (the
# fuzzer's -timeout), keeping that input. Not part of CI: a campaign to
# run on a quiet machine.
#   bash scripts/fuzz-timing.sh [SECONDS] [fuzzer...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
build=$root/build/fuzz-timing
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYX_TESTS=OFF \
  -DVYX_FUZZ=ON -DVYX_FUZZ_TIMING=ON >/dev/null
# The fuzzer names and seed folders, as scripts/test.sh runs them.
fuzzers=(vyx_binary:binary vyx_ascii:ascii vyx_curves:curves vyx_scene:scene tsq_database:tsq
         motion_bvh:motion_bvh motion_htr:motion_htr motion_asf:motion_asf motion_amc:motion_amc
         motion_trc:motion_trc motion_aoa:motion_aoa motion_c3d:motion_c3d motion_brd:motion_brd
         motion_vpm:motion_vpm motion_mov:motion_mov tsq_reader:tsq obj:obj dxf:dxf orvscene:orvscene
         collada:collada)
if [ $# -gt 0 ]; then
  picked=()
  for f in "${fuzzers[@]}"; do
    for want in "$@"; do [ "${f%%:*}" = "$want" ] && picked+=("$f"); done
  done
  fuzzers=("${picked[@]}")
fi
targets=()
for f in "${fuzzers[@]}"; do targets+=("fuzz_${f%%:*}"); done
cmake --build "$build" --target "${targets[@]}" >/dev/null
failed=0
for f in "${fuzzers[@]}"; do
  name=fuzz_${f%%:*} folder=${f#*:}
  corpus=$(mktemp -d)
  cp -r "$root/fuzz/corpus/$folder/." "$corpus/"
  for dir in "$root/fuzz/regressions/$folder" "$root/fuzz/regressions/$name"; do
    [ -d "$dir" ] && cp -r "$dir/." "$corpus/"
  done
  rm -f "$corpus/README.md"
  if "$build/fuzz/$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=8192 \
       -artifact_prefix="$corpus/" "$corpus" >"$corpus.log" 2>&1; then
    echo "$name: $(grep -o "Done [0-9]* runs[^)]*)" "$corpus.log"), every input under 1 s"
    rm -rf "$corpus" "$corpus.log"
  else
    failed=1
    grep -m3 -E "ALARM|timeout|ERROR" "$corpus.log" || tail -5 "$corpus.log"
    echo "$name: an input over 1 s or a crash; its input is in $corpus, the log in $corpus.log"
  fi
done
exit $failed
