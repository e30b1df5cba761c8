#!/usr/bin/env bash
# Builds the module and shows it working under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win -j"$(nproc)" >/dev/null
source scripts/wine-session.sh build/win
wine build/win/bin/module_info.exe "$(winepath -w build/win/bin/ZQ_MONO.dll)"
