#!/usr/bin/env bash
# Draws the README's sample picture again (docs/sample.png, made by the
# program host/cli/make_sample.cpp) and filters it into docs/ in each mode.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win -j"$(nproc)" --target make_sample >/dev/null
(source scripts/wine-session.sh build/win && wine build/win/bin/make_sample.exe docs/sample.png)
bash scripts/run.sh docs
