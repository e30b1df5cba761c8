#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer under the address and
# undefined-behaviour sanitizers, as 64-bit programs (build/fuzz) and as 32-bit
# ones (build/fuzz32: the module's own pointer size, where the limits of the
# address space are near), runs each for a while, and merges the inputs that
# reach new code into the committed corpus (fuzz/corpus/<name>). Inputs that
# break a target are kept in build/fuzz*/findings/<name>/: a crash or a broken
# check, an input that takes longer than its time limit (timeout-*), and one
# under which the process passes its memory limit or makes one allocation
# past its own (oom-*).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     SECONDS per target, default 60
#
# All targets in both sizes run side by side, one process each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang libclang-rt-14-dev g++-multilib lib32z1-dev libtiff-dev libtiff-dev:i386

seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(transform_row packers dib_rows containers jpeg tiff_strips)
fi

# The container code reads whole files, which hostile ones make large: its
# inputs go to a few megabytes (and grow from a repeated block, see
# fuzz/containers_fuzz.cpp); the other targets' rows and pixels stay small.
max_len() {
  case $1 in
    containers) echo 4194304 ;;
    *) echo 4096 ;;
  esac
}
# A 32-bit process under the sanitizers keeps what its allocator once took,
# so a long run's memory creeps towards the limit: one input's own excess
# shows as an allocation past its limit, or as metadata past the cap, which
# the target checks.
seconds_per_input=10
memory_mb=2048
allocation_mb=256

configure() {  # build folder, extra compiler and linker flags, CMake settings
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DZQ_FUZZ=ON -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
        -DCMAKE_EXE_LINKER_FLAGS="$2" "${@:3}" >/dev/null
  cmake --build "$1" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target "${targets[@]/%/_fuzzer}" >/dev/null
}
configure build/fuzz ""
# The 32-bit zlib of the multilib package, where CMake does not look for it
# by itself (it looks in the i386 multiarch folders).
configure build/fuzz32 -m32 -DZLIB_LIBRARY=/usr/lib32/libz.so

for build in build/fuzz build/fuzz32; do
  for target in "${targets[@]}"; do
    work=$build/work/$target
    rm -rf "$work" "$build/findings/$target"
    mkdir -p "$work" "$build/findings/$target" "$build/logs"
    # New inputs go to the first folder; the committed corpus is only read.
    "$build/fuzz/${target}_fuzzer" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" \
        -max_len="$(max_len "$target")" -timeout="$seconds_per_input" -rss_limit_mb="$memory_mb" \
        -malloc_limit_mb="$allocation_mb" -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
        >"$build/logs/$target.log" 2>&1 &
  done
done
status=0
for job in $(jobs -p); do wait "$job" || status=1; done

for target in "${targets[@]}"; do
  for build in build/fuzz build/fuzz32; do
    log=$build/logs/$target.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
    findings=$(find "$build/findings/$target" -type f | wc -l)
    kinds=$(find "$build/findings/$target" -type f -printf '%f\n' | sed 's/-.*//' | sort | uniq -c |
            awk '{printf "%s%s %s", (NR > 1 ? ", " : ": "), $1, $2}')
    echo "$target ($build): ${runs:-?} executions, peak ${rss:-?} MB, $findings findings$kinds (log: $log)"
    [[ $findings -eq 0 ]] || status=1
  done
  # The corpus stays small: the named inputs (seeds, and every finding, kept
  # under a name that says what it broke) plus the fewest others that reach
  # every edge either size of program reached.
  merged=build/fuzz/merged/$target
  rm -rf "$merged"
  mkdir -p "$merged"
  find "fuzz/corpus/$target" -type f ! -regex '.*/[0-9a-f]\{40\}' -exec cp {} "$merged" \;
  merge_ok=1
  for build in build/fuzz32 build/fuzz; do
    "$build/fuzz/${target}_fuzzer" -merge=1 -use_counters=0 -max_len="$(max_len "$target")" \
        -timeout="$seconds_per_input" -rss_limit_mb="$memory_mb" -malloc_limit_mb="$allocation_mb" \
        "$merged" "fuzz/corpus/$target" \
        "build/fuzz/work/$target" "build/fuzz32/work/$target" >>"$build/logs/$target.log" 2>&1 ||
      merge_ok=0
  done
  if [[ $merge_ok -eq 1 ]]; then
    rm -rf "fuzz/corpus/$target"
    cp -r "$merged" "fuzz/corpus/$target"
  else
    echo "$target: merge failed, corpus left as it was" >&2
    status=1
  fi
  echo "$target: corpus now $(find "fuzz/corpus/$target" -type f | wc -l) files"
done
exit $status
