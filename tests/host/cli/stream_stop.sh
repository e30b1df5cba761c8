#!/usr/bin/env bash
# Ctrl+C in the middle of a streamed image, for real: Wine turns the SIGINT
# this sends monohost into the console's Ctrl+C event while the image's
# spool, scratch and temporary files are all there. The run must end by
# itself with exit status 2 and its one line, leaving nothing in the output
# folder. Then the process is killed outright at the same point: the spool
# and the scratch file, opened to be deleted when closed, go with it.
# Usage: stream_stop.sh WORK_DIR BIN_DIR
set -u
work=$1
bin=$2
rm -rf "$work"
mkdir -p "$work/in"
source "$(dirname "$0")/../support/script_kit.sh"

# A bitmap of noise, 4000 x 3000: streamed with strips and a spool memory of
# a megabyte, its PNG takes the encoder about a second.
noise_bmp 4000 3000 "$work/in/noise.bmp"

# Starts the run; returns once its image is filtered and being written, with
# the folder's files as they were then in $work/during.
start_run() {
  rm -rf "$work/out" "$work/during"
  mkdir -p "$work/out"
  : >"$work/stdout"
  wine "$bin/monohost.exe" --jobs 1 --test-stream 1000000 --accept --mode hue --hue 30 \
    --settings-dir "$(windows_name "$work/settings")" "$(windows_name "$work/in/noise.bmp")" \
    "$(windows_name "$work/out/noise.png")" >"$work/stdout" 2>"$work/stderr" &
  host=$!
  for ((tick = 0; tick < 1200; ++tick)); do
    grep -q '100%' "$work/stdout" && break
    kill -0 $host 2>/dev/null || break
    sleep 0.02
  done
  grep -q '100%' "$work/stdout" || fail "the image was not filtered: $(cat "$work/stderr")"
  ls "$work/out" >"$work/during"
}

start_run
stop_and_wait $host INT
status=$?
echo "exit status $status; in the output folder at the Ctrl+C: $(tr '\n' ' ' <"$work/during")"
cat "$work/stdout" "$work/stderr"
grep -q saved "$work/stdout" && fail "the image was written before the Ctrl+C; nothing was tested"
grep -qi '^mhs.*\.tmp$' "$work/during" || fail "no spool file when Ctrl+C came"
[[ $status -eq 2 ]] || fail "exit status $status, want 2"
[[ $(tr -d '\r' <"$work/stderr") == "monohost: stopped: 1 of 1 images not written" ]] ||
  fail "the last line should say that the image was not written"
[[ -z $(ls "$work/out") ]] || fail "left in the output folder: $(ls "$work/out")"

start_run
kill -KILL $host
wait $host
sleep 1
echo "in the output folder when killed: $(tr '\n' ' ' <"$work/during")"
echo "left after the kill: $(ls "$work/out" | tr '\n' ' ')"
grep -qi '^mhs.*\.tmp$' "$work/during" || fail "no spool file when the process was killed"
ls "$work/out" | grep -qi '^mh[sw].*\.tmp$' && fail "a spool or scratch file outlived the process"
rm -rf "$work"
echo "passed"
