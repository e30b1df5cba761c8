# Sourced by the benchmarks (bench_batch.sh, bench_large.sh, and bench.sh for Wine): builds
# the module and monohost, installs what the benchmarks use, and keeps what
# they make once in build/bench: the inputs, and two Wine prefixes, each made
# by `wineboot -i` as a user's is:
#   x11   no change at all, run on a bare X screen of its own (Xvfb, no window
#         manager), as a user without a desktop has it;
#   null  one change, Wine's null graphics driver, run with DISPLAY unset.
# Stops the X screens and the prefixes' wineservers it started when the
# calling script exits.
# Usage: source scripts/bench-session.sh
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# The photographs are the nature pictures of mate-backgrounds (GPL-2+, see
# /usr/share/doc/mate-backgrounds/copyright).
bash scripts/setup.sh libvips-tools libimage-exiftool-perl time mate-backgrounds
cmake --no-warn-unused-cli -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win --target ZQ_MONO monohost -j8 >/dev/null

bench_dir=$PWD/build/bench
bench_monohost=$PWD/build/win/bin/monohost.exe
bench_photo_sources=/usr/share/backgrounds/mate/nature
mkdir -p "$bench_dir"

# monohost is a 32-bit program: a 32-bit prefix, the only kind Wine makes where
# only its 32-bit part is installed, as here.
export WINEARCH=win32
unset WINEDEBUG WINEPREFIX  # Wine's own defaults
# Not in the prefix: making a prefix asks to install Mono and Gecko, which
# monohost does not use and which cannot be fetched without the network; and
# a crash ends the run instead of waiting in the debugger's window.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

bench_pids=()
bench_prefixes_started=()
bench_stop() {
  local prefix pid
  for prefix in "${bench_prefixes_started[@]}"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
  for pid in "${bench_pids[@]}"; do kill "$pid" >/dev/null 2>&1 || true; done
}
trap bench_stop EXIT

# Starts a bare X screen (no window manager), under the command words given
# before it if any (taskset -c 0,1). Runs in this shell, not in a command
# substitution, so that the server's pid reaches bench_pids; sets
# bench_display.
bench_start_screen() {
  local fifo number
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  "$@" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  bench_pids+=($!)
  read -r number <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
  rm -f "$fifo"
  bench_display=":$number"
}

bench_prefix_path() { echo "$bench_dir/prefix-$1"; }

# Sets bench_env to the words that run a command in prefix x11 (on
# bench_display) or null (with no DISPLAY).
bench_env_for() {  # x11|null
  if [[ $1 == x11 ]]; then
    bench_env=(env WINEPREFIX="$(bench_prefix_path x11)" DISPLAY="$bench_display")
  else
    bench_env=(env -u DISPLAY WINEPREFIX="$(bench_prefix_path null)")
  fi
}

# The name Wine gives a file of this machine (its drive Z: is the root).
bench_windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

# Makes the prefix once; a marker beside it says it was made whole.
bench_make_prefix() {  # x11|null
  local prefix
  prefix=$(bench_prefix_path "$1")
  [[ -f $prefix.made ]] && return
  echo "Making the Wine prefix $prefix (once)"
  rm -rf "$prefix"
  WINEPREFIX=$prefix DISPLAY=$bench_display wineboot -i >/dev/null 2>&1 </dev/null
  if [[ $1 == null ]]; then
    WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
  fi
  WINEPREFIX=$prefix wineserver -w
  touch "$prefix.made"
}

# (Re)starts the prefix's wineserver, under the command words given after the
# kind if any (taskset -c 0,1), and its services, away from the measured runs;
# sets bench_start_seconds to the time Wine took to start them.
bench_start_prefix() {  # x11|null [COMMAND-WORDS...]
  local kind=$1 prefix start
  shift
  prefix=$(bench_prefix_path "$kind")
  bench_make_prefix "$kind"
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -w
  [[ " ${bench_prefixes_started[*]} " == *" $prefix "* ]] || bench_prefixes_started+=("$prefix")
  start=$(date +%s.%N)
  WINEPREFIX=$prefix "$@" wineserver -p >/dev/null 2>&1 </dev/null
  bench_env_for "$kind"
  "${bench_env[@]}" "$@" wine cmd /c exit >/dev/null 2>&1 </dev/null
  bench_start_seconds=$(awk -v start="$start" -v end="$(date +%s.%N)" 'BEGIN { printf "%.2f", end - start }')
}

# Runs a command under /usr/bin/time; TIME-FILE gets "wall-seconds cpu-percent
# max-resident-KB" (of the command and the children it waits for), the
# command's output and errors go to LOG. Returns the command's status.
bench_timed() {  # TIME-FILE LOG COMMAND...
  local times=$1 log=$2
  shift 2
  /usr/bin/time -f '%e %P %M' -o "$times" "$@" >"$log" 2>&1 </dev/null
}

# The last line of a monohost log that is an error, not a warning or progress.
bench_error_line() {  # LOG
  grep -a '^monohost: ' "$1" | grep -av ': warning: ' | tail -n 1 | tr -d '\r'
}

bench_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else printf "-" }'; }
