#!/usr/bin/env bash
# The large-image benchmark: one photograph of the Debian package
# mate-backgrounds (GPL-2+), upscaled by libvips' `vips thumbnail` to 12, 81,
# 150 and 300 megapixels (4000 x 3000, 9000 x 9000, 15000 x 10000,
# 20000 x 15000) with a camera's grain added (`vips gaussnoise`), each written
# by vips as PNG, JPEG (quality 92) and uncompressed TIFF with the EXIF data
# the photograph carries. Each file is filtered by monohost `--mode weighted
# --accept IN OUT` into its own format under Wine, in the prefix with the null
# graphics driver (see bench-session.sh; the dialog is answered alike in both
# prefixes, and this one has no display's waits), and turned black and white
# by `vips colourspace IN OUT b-w`, one after the other on an idle pipeline.
# Shown for each: the exit status and the refusal's line, if any; the wall
# time and the time a megapixel; and the peak resident memory, which is
# /usr/bin/time's maximum resident set size of the command: `wine` becomes the
# process that runs monohost.exe (it is that process, not its parent), so for
# monohost this is its peak working set. A run under 10 s is made three times
# (medians), a longer one once. The inputs, about 3 GB, are made once in
# build/bench/large; each output is removed once measured.
# Usage: bash scripts/bench_large.sh
set -euo pipefail
source "$(dirname "$0")/bench-session.sh"

large=$bench_dir/large
sizes=("12 4000 3000" "81 9000 9000" "150 15000 10000" "300 20000 15000")
formats=(png jpg tif)
photograph=$bench_photo_sources/Storm.jpg
mkdir -p "$large"

recipe() {  # WIDTH HEIGHT
  echo "$(basename "$photograph") of mate-backgrounds $(dpkg-query -W -f='${Version}' mate-backgrounds), $(vips --version), $1x$2, 1"
}
made() { [[ -f $large/$1.made && $(cat "$large/$1.made") == "$(recipe "$2" "$3")" ]]; }

# What the missing inputs and one output at a time need on disk: the files take
# about 5.3 MB a megapixel (PNG 1.8, JPEG 0.3, TIFF 3), the making of the
# largest 3 GB more while it lasts, an output up to 0.9 GB.
needed=$((1024 * 1024 * 1024))
missing=0
for size in "${sizes[@]}"; do
  read -r mp width height <<<"$size"
  made "${mp}mp" "$width" "$height" || missing=$((missing + mp))
done
((missing == 0)) || needed=$((needed + missing * 6 * 1024 * 1024 + 3 * 1024 * 1024 * 1024))
free=$(df -B1 --output=avail "$large" | tail -n 1)
echo "Disk: $((free / 1024 / 1024 / 1024)) GB free in $large, about $((needed / 1024 / 1024 / 1024)) GB needed"
((free >= needed)) || { echo "not enough free disk for the inputs and one output at a time" >&2; exit 1; }

for size in "${sizes[@]}"; do
  read -r mp width height <<<"$size"
  name=${mp}mp
  made "$name" "$width" "$height" && continue
  echo "Making $name: $width x $height as PNG, JPEG and TIFF (once)"
  temporary=$large/making
  rm -rf "$temporary" "$large/$name".*
  mkdir -p "$temporary"
  vips thumbnail "$photograph" "$temporary/photo.v" "$width" --height "$height" --crop centre
  vips gaussnoise "$temporary/noise.v" "$width" "$height" --sigma 4 --mean 128
  vips cast "$temporary/noise.v" "$temporary/noise8.v" uchar
  rm "$temporary/noise.v"
  vips add "$temporary/photo.v" "$temporary/noise8.v" "$temporary/sum.v"
  rm "$temporary/photo.v" "$temporary/noise8.v"
  vips linear --uchar -- "$temporary/sum.v" "$temporary/grain.v" 1 -128
  rm "$temporary/sum.v"
  vips copy "$temporary/grain.v" "$large/$name.png"
  vips copy "$temporary/grain.v" "$large/$name.jpg[Q=92]"
  vips copy "$temporary/grain.v" "$large/$name.tif"
  rm -rf "$temporary"
  recipe "$width" "$height" >"$large/$name.made"
done

bench_start_screen
bench_start_prefix null
bench_env_for null
out=$large/out
runs=$large/runs
rm -rf "$runs"
mkdir -p "$runs"

# Runs one side on one file, up to three times while a run takes under 10 s;
# sets status, line (the refusal or failure), wall (s) and peak (MB), medians,
# of the runs that filtered, or of the one that did not.
measure() {  # monohost|vips INPUT OUTPUT
  local side=$1 input=$2 output=$3 walls=() peaks=() run wall_one cpu peak_kb
  for run in 1 2 3; do
    rm -f "$output"
    status=0
    line=""
    if [[ $side == monohost ]]; then
      bench_timed "$runs/time" "$runs/log" timeout -k 10 1800 "${bench_env[@]}" wine "$bench_monohost" \
        --mode weighted --accept "$(bench_windows_path "$input")" "$(bench_windows_path "$output")" || status=$?
    else
      bench_timed "$runs/time" "$runs/log" timeout -k 10 1800 vips colourspace "$input" "$output" b-w || status=$?
    fi
    # The last line: /usr/bin/time puts one about the exit status before it.
    read -r wall_one cpu peak_kb < <(tail -n 1 "$runs/time")
    walls+=("$wall_one")
    peaks+=("$((peak_kb / 1024))")
    if [[ $status -ne 0 ]]; then
      line=$(bench_error_line "$runs/log")
      [[ -n $line ]] || line=$(tail -n 1 "$runs/log" | tr -d '\r')
    elif [[ $(vipsheader "$output" 2>&1 | sed 's/ uchar.*//; s/^[^:]*: //') != \
            "$(vipsheader "$input" | sed 's/ uchar.*//; s/^[^:]*: //')" ]]; then
      status=-1
      line="exit status 0, but the output is missing, unreadable or not of the input's size"
    fi
    [[ $status -eq 0 ]] && awk -v wall="$wall_one" 'BEGIN { exit !(wall < 10) }' || break
  done
  rm -f "$output"
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  peak=$(printf '%s\n' "${peaks[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) logical processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(wine --version), $(vips --version); monohost in the prefix with the null driver"
echo
printf '| %-7s | %-4s | %7s | %-26s | %7s | %6s | %7s | %7s | %6s | %7s | %7s | %7s |\n' "MP" "file" "MB" \
  "monohost" "wall s" "s/MP" "peak MB" "vips s" "s/MP" "peak MB" "÷ time" "÷ peak"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' --------- ------ --------- ---------------------------- \
  --------- -------- --------- --------- -------- --------- --------- ---------
per_mp() { awk -v t="$1" -v mp="$megapixels" 'BEGIN { printf "%.3f", t / mp }'; }
refusals=()
failed=0
for size in "${sizes[@]}"; do
  read -r mp width height <<<"$size"
  for format in "${formats[@]}"; do
    input=$large/${mp}mp.$format
    megapixels=$(awk -v w="$width" -v h="$height" 'BEGIN { printf "%.1f", w * h / 1e6 }')
    megabytes=$(( $(stat -c %s "$input") / 1000000 ))
    cat "$input" >/dev/null
    measure vips "$input" "$out.$format"
    vips_status=$status vips_line=$line vips_wall=$wall vips_peak=$peak
    measure monohost "$input" "$out.$format"
    vips_cells=$(printf '%7.2f | %6s | %7s' "$vips_wall" "$(per_mp "$vips_wall")" "$vips_peak")
    ratios=$(printf '%7s | %7s' "$(bench_ratio "$wall" "$vips_wall")" "$(bench_ratio "$peak" "$vips_peak")")
    if [[ $vips_status -ne 0 ]]; then
      refusals+=("$mp MP $format: vips, exit status $vips_status: $vips_line")
      vips_cells=$(printf '%7s | %6s | %7s' failed - -)
      ratios=$(printf '%7s | %7s' - -)
      failed=1
    fi
    # A refusal's time and memory are shown too: it should come before any work.
    outcome="filtered"
    cells=$(printf '%7.2f | %6s | %7s' "$wall" "$(per_mp "$wall")" "$peak")
    if [[ $status -ne 0 ]]; then
      outcome="refused, exit $status (below)"
      [[ $status -eq 1 ]] || { outcome="failed, exit $status (below)"; failed=1; }
      refusals+=("$mp MP $format: $line")
      cells=$(printf '%7.2f | %6s | %7s' "$wall" - "$peak")
      ratios=$(printf '%7s | %7s' - -)
    fi
    printf '| %-7s | %-4s | %7s | %-26s | %s | %s | %s |\n' "$megapixels" "$format" "$megabytes" "$outcome" \
      "$cells" "$vips_cells" "$ratios"
  done
done
echo
echo "MB: the input file's size. Times are medians of 3 runs where a run took under 10 s, else one run."
for refusal in "${refusals[@]}"; do echo "  $refusal"; done
rm -rf "$runs"
exit "$failed"
