# Sourced by the scripts that run Windows programs: starts X screens of depth
# 24, 16 and 8 (Xvfb) and a large one for scaled displays, a Wine prefix inside
# the build folder and its wineserver, and stops them all when the calling
# script exits. scripts/wine-dpi runs programs at other display scales.
# Usage: source scripts/wine-session.sh BUILD_DIR
zq_build_dir=$(cd "$1" && pwd)
export WINEPREFIX=$zq_build_dir/wineprefix
export WINEDEBUG=-all
# No prompts to install Mono or Gecko, and no debugger: a crashing test
# program ends (and fails) instead of waiting in winedbg.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win32

zq_pids=()
zq_stop_session() {
  wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$WINEPREFIX-dpi wineserver -k >/dev/null 2>&1 || true
  for pid in "${zq_pids[@]}"; do kill "$pid" >/dev/null 2>&1 || true; done
}
trap zq_stop_session EXIT

# Runs in this shell, not in a command substitution, so that the server's pid
# reaches zq_pids and the exit trap stops it.
zq_start_screen() {  # width x height x depth -> sets zq_display to the display name
  local fifo number
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  zq_pids+=($!)
  read -r number <"$fifo"
  rm -f "$fifo"
  zq_display=":$number"
}
for depth in 24 16 8; do
  zq_start_screen 1280x1024x"$depth" || { echo "Xvfb did not start" >&2; exit 1; }
  export ZQ_DISPLAY_$depth="$zq_display"
done
# A 4K screen: the dialog at 300 % is wider than 1280 pixels.
zq_start_screen 3840x2160x24 || { echo "Xvfb did not start" >&2; exit 1; }
export ZQ_DISPLAY_LARGE="$zq_display"
export DISPLAY=$ZQ_DISPLAY_24

# A wineserver started by a test would inherit ctest's output pipe and keep it
# open; start it here, persistent and detached from our streams.
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "Creating the Wine prefix in $WINEPREFIX (once)"
  wineboot -i >/dev/null 2>&1 </dev/null
  # Without a window manager, Wine waits about two seconds at the end of every
  # dialog unless it leaves the windows unmanaged.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
fi
# Start the prefix's background services now, away from our output pipes.
wine cmd /c exit >/dev/null 2>&1 </dev/null
