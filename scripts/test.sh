#!/usr/bin/env bash
# Builds everything and runs every test: the Windows-free code natively under
# the sanitizers, and the i686 build (the DLL, its internals and the host
# program) under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j"$jobs"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win -j"$jobs"

source scripts/wine-session.sh build/win
status=0
ctest --test-dir build/native --output-on-failure -j"$jobs" || status=1
ctest --test-dir build/win --output-on-failure -j"$jobs" || status=1
exit $status
