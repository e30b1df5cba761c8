#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer under the address and
# undefined-behaviour sanitizers (build/fuzz), runs each for a while, and merges
# the inputs that reach new code into the committed corpus (fuzz/corpus/<name>).
# Inputs that break a target are kept in build/fuzz/findings/<name>/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     SECONDS per target, default 60
#
# The targets run side by side, one process each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang libclang-rt-14-dev

seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(transform_row packers dib_rows)
fi

cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DZQ_FUZZ=ON >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target "${targets[@]/%/_fuzzer}"

for target in "${targets[@]}"; do
  work=build/fuzz/work/$target
  rm -rf "$work"
  mkdir -p "$work" "build/fuzz/findings/$target" build/fuzz/logs
  # New inputs go to the first folder; the committed corpus is only read.
  build/fuzz/fuzz/${target}_fuzzer "$work" "fuzz/corpus/$target" -max_total_time="$seconds" \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target/" \
      >"build/fuzz/logs/$target.log" 2>&1 &
done
status=0
wait || status=1
for job in $(jobs -p); do wait "$job" || status=1; done

for target in "${targets[@]}"; do
  log=build/fuzz/logs/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  findings=$(find "build/fuzz/findings/$target" -type f | wc -l)
  echo "$target: ${runs:-?} executions, $findings findings (log: $log)"
  [[ $findings -eq 0 ]] || status=1
  # The corpus stays small: the named inputs (seeds, and every finding, kept
  # under a name that says what it broke) plus the fewest others that reach
  # every edge the run reached.
  merged=build/fuzz/merged/$target
  rm -rf "$merged"
  mkdir -p "$merged"
  find "fuzz/corpus/$target" -type f ! -regex '.*/[0-9a-f]\{40\}' -exec cp {} "$merged" \;
  if build/fuzz/fuzz/${target}_fuzzer -merge=1 -use_counters=0 "$merged" "fuzz/corpus/$target" \
      "build/fuzz/work/$target" >>"$log" 2>&1; then
    rm -rf "fuzz/corpus/$target"
    cp -r "$merged" "fuzz/corpus/$target"
  else
    echo "$target: merge failed, corpus left as it was" >&2
    status=1
  fi
  echo "$target: corpus now $(find "fuzz/corpus/$target" -type f | wc -l) files"
done
exit $status
