#!/usr/bin/env bash
# The batch benchmark, on what a user has: 24 photographs of 4000 x 3000 (the
# nature photographs of the Debian package mate-backgrounds, GPL-2+, each
# upscaled by libvips' `vips thumbnail` and written by it once as PNG and once
# as JPEG at quality 92, with the metadata it writes; a JPEG whose photograph
# carries no camera's EXIF data gets one from exiftool), filtered by monohost
# `--mode weighted --accept` folder to folder with its default jobs in two
# Wine prefixes as `wineboot` makes them (see bench-session.sh): on a bare X
# screen, and with the null graphics driver and no DISPLAY. Beside them in the
# same run, the peer: `vips colourspace IN OUT b-w`, one process a picture
# through `xargs -P $(nproc)`. Then 24 pictures of 200 x 150 on the bare X
# screen, where the codecs' work is next to nothing; then both sides pinned to
# two cores (taskset -c 0,1, with the X screen and the wineservers). A run
# that takes under 20 s is made three times (the median is shown), a longer
# one once. Every run's outputs are checked: all 24, each readable and of its
# input's size. Last, where one picture's time goes (image_steps_bench).
# Installs libvips-tools, exiftool, mate-backgrounds and time, which only the
# benchmarks use. The inputs and the prefixes are made once, in build/bench.
# Usage: bash scripts/bench_batch.sh
set -euo pipefail
source "$(dirname "$0")/bench-session.sh"
cmake --build build/win --target image_steps_bench -j8 >/dev/null

images=24
photos=$bench_dir/photos/4000x3000
tiny=$bench_dir/photos/200x150
runs=$bench_dir/batch_runs

# One picture: the photograph scaled to fill WIDTH x HEIGHT (cropped to its
# aspect) and written by vips in the output's format; a JPEG without a camera's
# EXIF data (no make) gets what a camera writes, with a thumbnail of 160 x 120.
make_photo() {  # SOURCE WIDTH HEIGHT OUTPUT NUMBER
  local source=$1 width=$2 height=$3 output=$4 number=$5 save=$4
  [[ $output == *.jpg ]] && save="$output[Q=92]"
  vips thumbnail "$source" "$save" "$width" --height "$height" --crop centre
  [[ $output == *.jpg && -z $(exiftool -s3 -EXIF:Make "$output") ]] || return 0
  local thumbnail=${output%.jpg}.thumbnail.jpg
  local date
  date=$(printf '2024:06:%02d 10:%02d:00' "$((number % 28 + 1))" "$number")
  vips thumbnail "$source" "$thumbnail[Q=85]" 160 --height 120 --crop centre
  exiftool -q -overwrite_original -Make='Example Optics' -Model='EX-12' -Software='EX-12 v1.04' \
    -Orientation#=1 -XResolution=300 -YResolution=300 -ResolutionUnit=inches -YCbCrPositioning#=2 \
    -ModifyDate="$date" -DateTimeOriginal="$date" -CreateDate="$date" -ExposureTime=1/250 -FNumber=8 \
    -ExposureProgram#=2 -ISO=100 -ExifVersion=0232 -FocalLength=35 -MeteringMode#=5 -EXIF:Flash#=16 \
    -WhiteBalance#=0 -ColorSpace#=1 -ExifImageWidth="$width" -ExifImageHeight="$height" \
    -LensModel='35 mm F2' -GPSLatitudeRef=N -GPSLatitude=46.55 -GPSLongitudeRef=E -GPSLongitude=7.98 \
    -GPSAltitudeRef#=0 -GPSAltitude=1450 "-ThumbnailImage<=$thumbnail" "$output"
  rm -f "$thumbnail"
}
export -f make_photo

# The folder of 24 pictures, made once: picture 2k-1 is photograph k as PNG,
# picture 2k the same as JPEG, the photographs taken in turn.
make_photos() {  # WIDTH HEIGHT FOLDER
  local width=$1 height=$2 folder=$3 recipe i
  recipe="mate-backgrounds $(dpkg-query -W -f='${Version}' mate-backgrounds), $(vips --version), ${width}x${height}, 2"
  [[ -f $folder/made && $(cat "$folder/made") == "$recipe" ]] && return
  echo "Making $images pictures of $width x $height in $folder (once)"
  local sources=("$bench_photo_sources"/*.jpg)
  [[ -f ${sources[0]} ]] || { echo "no photographs in $bench_photo_sources" >&2; exit 1; }
  rm -rf "$folder"
  mkdir -p "$folder"
  for ((i = 0; i < images; ++i)); do
    local source=${sources[(i / 2) % ${#sources[@]}]} extension=png
    ((i % 2)) && extension=jpg
    printf '%s\0%s\0%s\0%s/%02d-%s.%s\0%s\0' "$source" "$width" "$height" "$folder" "$((i + 1))" \
      "$(basename "$source" .jpg)" "$extension" "$i"
  done | xargs -0 -n 5 -P "$(nproc)" bash -c 'make_photo "$@"' _
  [[ $(ls "$folder" | wc -l) -eq $images ]] || { echo "$folder: not $images pictures" >&2; exit 1; }
  echo "$recipe" >"$folder/made"
}

make_photos 4000 3000 "$photos"
make_photos 200 150 "$tiny"
rm -rf "$runs"
mkdir -p "$runs"

# The runs. A configuration: its label, what runs (x11 or null: monohost in
# that prefix; vips: the peer), the command words it runs under (taskset), its
# further words (monohost's options; the peer's processes at a time), its input.
labels=()
kinds=()
pins=()
extras=()
inputs=()
add() { labels+=("$1"); kinds+=("$2"); pins+=("$3"); extras+=("$4"); inputs+=("$5"); }
walls=()
cpus=()
counts=()
failures=()
sums=()
# One run of configuration C, into a fresh folder; its outputs are checked,
# summed and removed.
run_once() {  # C
  local c=$1 input=${inputs[$1]} out=$runs/out_$1 status=0 command
  rm -rf "$out"
  # shellcheck disable=SC2206  # the words of taskset and of monohost's options
  if [[ ${kinds[c]} == vips ]]; then
    mkdir -p "$out"
    command=(${pins[c]} bash -c 'cd "$1" && ls | grep -vx made | xargs -P "$3" -I{} vips colourspace {} "$2/{}" b-w'
             _ "$input" "$out" "${extras[c]}")
  else
    bench_env_for "${kinds[c]}"
    command=("${bench_env[@]}" ${pins[c]} wine "$bench_monohost" --mode weighted --accept ${extras[c]}
             "$(bench_windows_path "$input")" "$(bench_windows_path "$out")")
  fi
  bench_timed "$runs/time" "$runs/log_$c" timeout -k 10 1200 "${command[@]}" || status=$?
  if [[ $status -ne 0 ]]; then
    local line
    line=$(bench_error_line "$runs/log_$c")
    [[ -n $line ]] || line=$(tail -n 1 "$runs/log_$c" | tr -d '\r')
    failures[c]="failed (exit status $status): $line"
    return
  fi
  local wanted written
  wanted=$(cd "$input" && vipsheader $(ls | grep -vx made) 2>&1 | sed 's/ uchar.*//')
  written=$(cd "$out" && vipsheader $(ls) 2>&1 | sed 's/ uchar.*//')
  if [[ $wanted != "$written" ]]; then
    failures[c]="wrote $(ls "$out" | wc -l) files for $images pictures, or not all of their inputs' sizes"
    diff <(echo "$wanted") <(echo "$written") | head -n 6 >&2
    return
  fi
  local wall cpu
  read -r wall cpu _ <"$runs/time"
  walls[c]="${walls[c]:-} $wall"
  cpus[c]="${cpus[c]:-} ${cpu%\%}"
  counts[c]=$((${counts[c]:-0} + 1))
  [[ -n ${sums[c]:-} ]] || sums[c]=$(cd "$out" && md5sum * | md5sum | cut -c1-12)
  rm -rf "$out"
}
# Runs configurations FIRST to LAST once, then twice more those that took
# under 20 s, interleaved, so that a change in the machine's load falls on all.
run_all() {  # FIRST LAST
  local c pass first
  for ((c = $1; c <= $2; ++c)); do run_once "$c"; done
  for pass in 2 3; do
    for ((c = $1; c <= $2; ++c)); do
      [[ -z ${failures[c]:-} ]] || continue
      read -r first _ <<<"${walls[c]}"
      if awk -v wall="$first" 'BEGIN { exit !(wall < 20) }'; then run_once "$c"; fi
    done
  done
}
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat "$photos"/* "$tiny"/* >/dev/null  # in the page cache for every run
cores=$(nproc)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $cores logical processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(wine --version), $(vips --version), mate-backgrounds $(dpkg-query -W -f='${Version}' mate-backgrounds)"

# Starts the prefix (under taskset if named) and runs monohost once on one
# small picture, so that no measured run pays for Wine's start.
start_prefix() {  # x11|null [taskset words]
  local kind=$1 start windows first=$runs/first_$1.png
  bench_start_prefix "$@"
  bench_env_for "$kind"
  windows=$("${bench_env[@]}" wine cmd /c echo %NUMBER_OF_PROCESSORS% 2>/dev/null | tr -d '\r')
  start=$(date +%s.%N)
  # shellcheck disable=SC2068  # the words of taskset
  "${bench_env[@]}" ${@:2} wine "$bench_monohost" --mode weighted --accept \
    "$(bench_windows_path "$(ls "$tiny"/*.png | head -n 1)")" "$(bench_windows_path "$first")" \
    >"$runs/log_first" 2>&1 </dev/null || echo "prefix $kind: monohost's first run failed: $(bench_error_line "$runs/log_first")"
  echo "prefix $kind${2:+ (${*:2})}: Wine's services started in $bench_start_seconds s; monohost's first run (one" \
    "picture of 200 x 150) $(awk -v start="$start" -v end="$(date +%s.%N)" 'BEGIN { printf "%.2f", end - start }') s;" \
    "Windows sees $windows processors"
}

pinned="taskset -c 0,1"
bench_start_screen
start_prefix x11
start_prefix null
add "monohost, bare X screen, prefix as made" x11 "" "" "$photos"
add "monohost, null driver, no DISPLAY" null "" "" "$photos"
add "vips colourspace b-w, xargs -P $cores" vips "" "$cores" "$photos"
add "monohost, 200 x 150, bare X screen" x11 "" "" "$tiny"
add "vips colourspace b-w, 200 x 150" vips "" "$cores" "$tiny"
run_all 0 4

# Two cores for everything of a side: its X screen, wineserver and services too.
bench_start_screen $pinned
start_prefix x11 $pinned
start_prefix null $pinned
add "monohost, bare X screen, 2 cores" x11 "$pinned" "" "$photos"
add "monohost --jobs 2, bare X screen, 2 cores" x11 "$pinned" "--jobs 2" "$photos"
add "monohost, null driver, 2 cores" null "$pinned" "" "$photos"
add "monohost --jobs 2, null driver, 2 cores" null "$pinned" "--jobs 2" "$photos"
add "vips colourspace b-w, xargs -P 2, 2 cores" vips "$pinned" 2 "$photos"
run_all 5 9
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

peer_of=(2 2 2 4 4 9 9 9 9 9)
echo
echo "$images pictures, half PNG, half JPEG, 4000 x 3000 unless named; monohost's default jobs unless named"
echo
printf '| %-44s | %-11s | %8s | %6s | %12s |\n' "run" "runs" "wall s" "CPU %" "÷ vips"
printf '|%s|%s|%s|%s|%s|\n' "----------------------------------------------" "-------------" "----------" "--------" "--------------"
for c in "${!labels[@]}"; do
  if [[ -n ${failures[c]:-} ]]; then
    printf '| %-44s | %s\n' "${labels[c]}" "${failures[c]}"
    continue
  fi
  wall=$(median "${walls[c]}")
  how="median of 3"
  [[ ${counts[c]} -eq 1 ]] && how="one run"
  ratio=""
  p=${peer_of[c]}
  [[ $p -ne $c && -z ${failures[p]:-} ]] && ratio=$(bench_ratio "$wall" "$(median "${walls[p]}")")
  printf '| %-44s | %-11s | %8.2f | %6s | %12s |\n' "${labels[c]}" "$how" "$wall" "$(median "${cpus[c]}")" "$ratio"
done
echo
echo "CPU % is the process's own (monohost.exe, or xargs and its vips), not the X server's or the wineserver's."
for c in 1 5 6 7 8; do
  if [[ -n ${sums[c]:-} && -n ${sums[0]:-} && ${sums[c]} != "${sums[0]}" ]]; then
    echo "warning: '${labels[c]}' wrote other files than '${labels[0]}'"
    failures[c]=${failures[c]:-different files}
  fi
done

echo
echo "== Where one picture's time goes (image_steps_bench, prefix null)"
bench_env_for null
png=$(ls "$photos"/*.png | head -n 1)
jpg=$(ls "$photos"/*.jpg | head -n 1)
for picture in "$png" "$jpg"; do
  "${bench_env[@]}" wine build/win/bin/image_steps_bench.exe "$(bench_windows_path "$picture")" weighted 3 \
    2>"$runs/log_steps" </dev/null || { echo "image_steps_bench failed on $picture:"; cat "$runs/log_steps"; }
done
rm -rf "$runs"
for c in "${!labels[@]}"; do [[ -z ${failures[c]:-} ]] || exit 1; done
