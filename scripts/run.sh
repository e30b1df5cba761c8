#!/usr/bin/env bash
# Builds the module and its host program, then filters the bundled sample
# picture (docs/sample.png) in each of the five modes under Wine, answering
# the module's dialog with OK without a person, and says where the results are.
# Usage: bash scripts/run.sh [OUTPUT_FOLDER]   (default: out)
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-out}
bash scripts/setup.sh
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win -j"$(nproc)" >/dev/null
source scripts/wine-session.sh build/win

mkdir -p "$output"
host=build/win/bin/monohost.exe
# The settings file stays in the build folder, not in the user's profile.
settings=build/win/run_settings
echo "Module: $(wine "$host" --title | tr -d '\r'), build/win/bin/ZQ_MONO.dll"
runs=(
  "weighted         --mode weighted"
  "rgb_balanced     --mode rgb-balanced"
  "brightness       --mode brightness"
  "hue              --mode hue --hue 210"
  "hue_saturation   --mode hue-saturation --hue 30 --saturation 45"
)
for run in "${runs[@]}"; do
  read -r name options <<<"$run"
  # shellcheck disable=SC2086  # the options are words
  wine "$host" --settings-dir "$settings" $options --accept docs/sample.png "$output/sample_$name.png"
done
echo
echo "The sample filtered in each of the five modes is in $(cd "$output" && pwd)/:"
for run in "${runs[@]}"; do
  read -r name _ <<<"$run"
  echo "  sample_$name.png"
done
