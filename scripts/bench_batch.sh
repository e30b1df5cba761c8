#!/usr/bin/env bash
# The batch benchmark: a folder of photo-like pictures of 12 megapixels, half
# PNG and half JPEG, drawn by bench/photo_image.cpp, filtered (mode weighted,
# written back in their own formats) by monohost under Wine with --jobs 1 and
# with its default jobs, and turned black and white by libvips' command line,
# one process per image on every core, as the peer. Then where one image's
# time goes, and the PNG encoder's filter options. Installs libvips-tools,
# which only this benchmark uses.
# Usage: bash scripts/bench_batch.sh [IMAGES [WIDTH HEIGHT]]   (default 24 4000 3000)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh libvips-tools

images=${1:-24}
width=${2:-4000}
height=${3:-3000}
cores=$(nproc)
work=build/bench_batch
pictures=$work/pictures_${images}_${width}x${height}

cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win --target ZQ_MONO monohost image_steps_bench -j8 >/dev/null
mkdir -p "$work"
g++ -O2 -std=c++17 -Wall -Wextra bench/photo_image.cpp -o "$work/photo_image"

if [[ ! -f $pictures/done ]]; then
  echo "Drawing $images pictures of $width x $height into $pictures"
  rm -rf "$pictures"
  mkdir -p "$pictures"
  export ZQ_WORK=$work ZQ_PICTURES=$pictures ZQ_WIDTH=$width ZQ_HEIGHT=$height
  seq -w 1 "$images" | xargs -P "$cores" -I{} bash -c '
    ppm=$ZQ_WORK/photo_{}.ppm
    "$ZQ_WORK/photo_image" "$ZQ_WIDTH" "$ZQ_HEIGHT" {} "$ppm"
    if (( 10#{} % 2 )); then vips copy "$ppm" "$ZQ_PICTURES/photo_{}.png"
    else vips copy "$ppm" "$ZQ_PICTURES/photo_{}.jpg[Q=92]"; fi
    rm "$ppm"'
  touch "$pictures/done"
fi

source scripts/wine-session.sh build/win
monohost=build/win/bin/monohost.exe
input=$(winepath -w "$pictures")
settings=$(winepath -w "$work")\\settings

now() { date +%s.%N; }
# Wall seconds of one command, its output dropped.
timed() {
  local start status
  start=$(now)
  status=0
  "$@" >/dev/null 2>"$work/last_error" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "failed ($status): $*" >&2
    cat "$work/last_error" >&2
    exit 1
  fi
  awk -v end="$(now)" -v start="$start" 'BEGIN { print end - start }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%5.2f", a / b }'; }
monohost_run() {  # JOBS-ARGUMENTS... OUTPUT-FOLDER
  local out=${*: -1}
  rm -rf "$out"
  wine "$monohost" --settings-dir "$settings" --mode weighted --accept "${@:1:$#-1}" "$input" "$(winepath -w "$out")"
}
peer_run() {
  local out=$PWD/$work/peer
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$pictures" && ls | grep -v '^done$' | xargs -P "$cores" -I{} vips colourspace {} "$out/{}" b-w)
}

cat "$pictures"/* >/dev/null  # the pictures in the page cache for every run
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $cores logical processors"
one=$(timed monohost_run --jobs 1 "$work/out_jobs1")
default=$(timed monohost_run "$work/out_default")
peer=$(timed peer_run)
echo "Load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
for run in out_jobs1 out_default peer; do
  written=$(ls "$work/$run" | wc -l)
  [[ $written -eq $images ]] || { echo "$run wrote $written of $images images" >&2; exit 1; }
done
cmp -s <(cd "$work/out_jobs1" && md5sum *) <(cd "$work/out_default" && md5sum *) ||
  { echo "--jobs 1 and the default jobs wrote different files" >&2; exit 1; }

best=$(( cores < 8 ? cores : 8 ))
echo
echo "$images pictures of $width x $height, half PNG, half JPEG; $cores logical processors"
echo
printf '| %-44s | %8s |\n' "tool" "wall s"
printf '|%s|%s|\n' "----------------------------------------------" "----------"
printf '| %-44s | %8.2f |\n' "monohost --jobs 1" "$one"
printf '| %-44s | %8.2f |\n' "monohost (default: --jobs $cores)" "$default"
printf '| %-44s | %8.2f |\n' "vips colourspace b-w, xargs -P $cores" "$peer"
echo
echo "monohost default / peer:   $(ratio "$default" "$peer")   (target at most 2.0)"
target=$(awk -v best="$best" 'BEGIN { printf "%.1f", 0.6 * best }')
echo "monohost jobs 1 / default: $(ratio "$one" "$default")   (target at least $target = 0.6 x min($cores, 8))"

echo
echo "== One picture, one at a time"
png=$(ls "$pictures"/*.png | head -1)
jpg=$(ls "$pictures"/*.jpg | head -1)
wine build/win/bin/image_steps_bench.exe "$(winepath -w "$png")" weighted 3
wine build/win/bin/image_steps_bench.exe "$(winepath -w "$jpg")" weighted 3
wine build/win/bin/image_steps_bench.exe "$(winepath -w "$png")" hue 1
wine build/win/bin/image_steps_bench.exe "$(winepath -w "$png")" hue-saturation 1
rm -rf "$work/out_jobs1" "$work/out_default" "$work/peer"
