#!/usr/bin/env bash
# monohost without a person and without a screen, as a server runs it:
# - on an X screen of its own with no window manager, a batch answered with
#   --accept and one with --cancel map no window at all (an X client watches
#   every window mapped on the screen; a window of xmessage is the control);
# - under Wine's null graphics driver with no DISPLAY (a prefix of its own,
#   made once), the batch writes the same files as on the X screen, and
#   --cancel writes nothing and leaves the settings file as it was;
# - with no DISPLAY and no null driver, monohost refuses in words.
# Usage: headless_batch.sh WORK_DIR BIN_DIR
set -u
work=$1
bin=$2
rm -rf "$work"
mkdir -p "$work/in"
source "$(dirname "$0")/../support/script_kit.sh"
[[ -n ${WINEPREFIX:-} ]] || fail "no Wine session: run the tests through scripts/test.sh"

# Bitmaps of noise, 64 x 48.
for i in 1 2 3 4; do
  noise_bmp 64 48 "$work/in/noise_$i.bmp"
done

# A screen of our own, so that no other test's windows are counted.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
screen=$!
read -r number <"$fifo"
rm -f "$fifo"
display=":$number"
trap 'kill $screen $watcher 2>/dev/null' EXIT
xev -display "$display" -root -event substructure >"$work/events" 2>/dev/null &
watcher=$!
sleep 0.5
maps() { grep -c '^MapNotify' "$work/events"; }

# The control: a window that is shown is seen.
xmessage -display "$display" -timeout 1 control >/dev/null 2>&1
sleep 0.3
[[ $(maps) -ge 1 ]] || fail "the watcher saw no window of the control"
before=$(maps)

run() {  # run NAME EXPECTED_STATUS ENVIRONMENT... -- ARGUMENTS...
  local name=$1 want=$2
  shift 2
  local environment=()
  while [[ $1 != -- ]]; do environment+=("$1"); shift; done
  shift
  env "${environment[@]}" wine "$bin/monohost.exe" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local status=$?
  [[ $status -eq $want ]] || fail "$name: exit status $status, want $want: $(cat "$work/$name.err")"
}
settings=$(windows_name "$work/settings")
in=$(windows_name "$work/in")
run accept 0 DISPLAY="$display" -- --mode hue --hue 200 --accept --settings-dir "$settings" "$in" "$(windows_name "$work/x11")"
run cancel 2 DISPLAY="$display" -- --mode brightness --cancel --settings-dir "$settings" "$in" "$(windows_name "$work/x11_cancelled")"
sleep 0.3
[[ $(maps) -eq $before ]] || fail "monohost mapped $(($(maps) - before)) windows on the X screen: $(cat "$work/events")"
[[ $(ls "$work/x11" | wc -l) -eq 4 ]] || fail "--accept on the X screen wrote $(ls "$work/x11" | wc -l) of 4 images"
[[ ! -e $work/x11_cancelled ]] || [[ -z $(ls "$work/x11_cancelled") ]] || fail "--cancel wrote images"
# --mode wrote the file before the call; Cancel kept the module from saving over it.
[[ $(od -An -tx1 "$work/settings/zq_mono.dat" | tr -d ' \n') == 02000000c800000064000000 ]] ||
  fail "--cancel changed the settings file"

# Wine's null graphics driver, and no X server at all.
null_prefix=$WINEPREFIX-null
if [[ ! -f $null_prefix/system.reg ]]; then
  mkdir -p "$null_prefix"
  WINEPREFIX=$null_prefix wineserver -p >/dev/null 2>&1 </dev/null
  WINEPREFIX=$null_prefix env -u DISPLAY wineboot -i >/dev/null 2>&1 </dev/null
  WINEPREFIX=$null_prefix env -u DISPLAY wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
    >/dev/null 2>&1 </dev/null || fail "the null driver cannot be set in $null_prefix"
  WINEPREFIX=$null_prefix wineserver -k >/dev/null 2>&1
  WINEPREFIX=$null_prefix wineserver -w >/dev/null 2>&1
fi
WINEPREFIX=$null_prefix wineserver -p >/dev/null 2>&1 </dev/null
printf '\x03\x00\x00\x00\xc8\x00\x00\x00\x64\x00\x00\x00' >"$work/settings/zq_mono.dat"
run null 0 -u DISPLAY WINEPREFIX="$null_prefix" -- --accept --settings-dir "$settings" "$in" "$(windows_name "$work/null")"
run null_cancel 2 -u DISPLAY WINEPREFIX="$null_prefix" -- --mode 1 --cancel --settings-dir "$settings" "$in" \
  "$(windows_name "$work/null_cancelled")"
WINEPREFIX=$null_prefix wineserver -k >/dev/null 2>&1
for file in "$work/x11"/*; do
  cmp -s "$file" "$work/null/$(basename "$file")" || fail "$(basename "$file") differs under the null driver"
done
[[ ! -e $work/null_cancelled ]] || [[ -z $(ls "$work/null_cancelled") ]] || fail "--cancel wrote images under the null driver"
[[ $(od -An -tx1 "$work/settings/zq_mono.dat" | tr -d ' \n') == 01000000c800000064000000 ]] ||
  fail "--cancel changed the settings file under the null driver"

# No display and no null driver: nothing can be shown or answered.
run nowhere 1 -u DISPLAY -- --accept --settings-dir "$settings" "$in" "$(windows_name "$work/nowhere")"
grep -q "no window can be made here" "$work/nowhere.err" || fail "the refusal does not say why: $(cat "$work/nowhere.err")"
grep -q "null graphics driver" "$work/nowhere.err" || fail "the refusal does not say what to do: $(cat "$work/nowhere.err")"
[[ $(wc -l <"$work/nowhere.err") -eq 1 ]] || fail "the refusal is not one line"
[[ ! -e $work/nowhere ]] || [[ -z $(ls "$work/nowhere") ]] || fail "images written with no display"
rm -rf "$work"
echo "passed"
