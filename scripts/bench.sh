#!/usr/bin/env bash
# Measures the colour conversion: natively with Google Benchmark beside memcpy
# and OpenCV (which only the benchmark uses), then the i686 DLL under Wine
# through whole FilterProc runs. Arguments go to the native benchmark, e.g.
# --benchmark_repetitions=9 or --benchmark_filter=mode3.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh libopencv-dev libbenchmark-dev

jobs=$(nproc)
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_BENCH=ON >/dev/null
cmake --build build/bench --target colour_bench -j"$jobs" >/dev/null
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win --target ZQ_MONO filter_bench_host -j"$jobs" >/dev/null

echo "== Native x86-64, single thread"
build/bench/bench/colour_bench "$@"

echo
# Under Wine on what a user has: a prefix as `wineboot` makes it, on a bare X
# screen of its own (bench-session.sh), not the tests' tuned session.
echo "== i686 DLL under Wine"
source scripts/bench-session.sh
bench_start_screen
bench_start_prefix x11
bench_env_for x11
"${bench_env[@]}" wine "$(bench_windows_path "$PWD/build/win/bin/filter_bench_host.exe")" \
  "$(bench_windows_path "$PWD/build/win/bin/ZQ_MONO.dll")" 9
