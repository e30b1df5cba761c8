#!/usr/bin/env bash
# Ctrl+C in the middle of a batch, for real: Wine turns the SIGINT this sends
# monohost into the console's Ctrl+C event. The run must end by itself with
# exit status 2 and its one line, leaving in the output folder only whole
# files, each named by a "saved" line and sound to pngcheck and exiftool,
# and no temporary file.
# Usage: console_stop.sh WORK_DIR BIN_DIR
set -u
work=$1
bin=$2
rm -rf "$work"
mkdir -p "$work/in"
source "$(dirname "$0")/../support/script_kit.sh"

# Bitmaps of noise, 1200 x 1200, which take the PNG encoder about a second each.
for i in 1 2 3 4 5 6 7 8; do
  noise_bmp 1200 1200 "$work/in/noise_$i.bmp"
done

wine "$bin/monohost.exe" --jobs 2 --accept --format png --settings-dir "$(windows_name "$work/settings")" \
  "$(windows_name "$work/in")" "$(windows_name "$work/out")" >"$work/stdout" 2>"$work/stderr" &
host=$!
for ((tick = 0; tick < 1200; ++tick)); do
  grep -q saved "$work/stdout" && break
  kill -0 $host 2>/dev/null || break
  sleep 0.05
done
grep -q saved "$work/stdout" || fail "no image was written: $(cat "$work/stderr")"
stop_and_wait $host INT
status=$?
echo "exit status $status"
cat "$work/stdout" "$work/stderr"

[[ $status -eq 2 ]] || fail "exit status $status, want 2"
written=$(ls "$work/out" | wc -l)
unwritten=$((8 - written))
[[ $(tr -d '\r' <"$work/stderr") == "monohost: stopped: $unwritten of 8 images not written" ]] ||
  fail "the last line should say that $unwritten of 8 images were not written"
[[ $unwritten -ge 1 ]] || fail "every image was written before the stop"
for file in "$work/out"/*; do
  name=$(basename "$file")
  [[ $name == noise_*.png ]] || fail "$name left in the output folder"
  # A whole PNG ends with its IEND chunk.
  [[ $(tail -c 12 "$file" | od -An -tx1 | tr -d ' \n') == 0000000049454e44ae426082 ]] || fail "$name is not whole"
  # And passes the validators of what every host test writes.
  complaint=$(pngcheck -q "$file" 2>&1) || fail "$name: pngcheck: $complaint"
  complaint=$(exiftool -validate -warning -a "$file" | grep '^Warning') && fail "$name: exiftool: $complaint"
  grep -qF "saved $(windows_name "$work/out")\\$name" "$work/stdout" || fail "$name has no saved line"
done
[[ $(grep -c saved "$work/stdout") -eq $written ]] || fail "saved lines for files that are not there"
rm -rf "$work"
echo "passed"
