#!/usr/bin/env bash
# Takes a picture of the dialog in each of the five modes, over a colourful
# image, on a virtual screen: docs/dialog_mode0.png to docs/dialog_mode4.png,
# and one of the last mode at 250 % display scale: docs/dialog_250.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win -j"$(nproc)" --target dialog_shot >/dev/null
source scripts/wine-session.sh build/win
mkdir -p docs
wine build/win/bin/dialog_shot.exe "$(winepath -w docs)"
scripts/wine-dpi 240 build/win/bin/dialog_shot.exe "$(winepath -w docs)" 4 dialog_250.png
