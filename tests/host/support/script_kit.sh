# What the host's shell tests share, sourced by them: a Unix path as Wine
# names it, a failure's line and end, bitmaps of noise, and a signal's wait.
windows_name() { printf 'Z:%s' "${1//\//\\}"; }
fail() { echo "FAILED: $*"; exit 1; }
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
# noise_bmp WIDTH HEIGHT FILE: a 24-bit bitmap of random pixels (WIDTH a
# multiple of 4, so that its rows need no padding).
noise_bmp() {
  local pixels=$(($1 * $2 * 3))
  {
    printf 'BM'; le32 $((54 + pixels)); le32 0; le32 54
    le32 40; le32 "$1"; le32 "$2"; printf '\x01\x00\x18\x00'; le32 0; le32 $pixels
    le32 2835; le32 2835; le32 0; le32 0
    head -c $pixels /dev/urandom
  } >"$3"
}
# stop_and_wait PID SIGNAL: sends the signal and waits up to 30 s for the
# process to end, with its exit status; one that does not end is killed and
# the test fails.
stop_and_wait() {
  kill -"$2" "$1"
  for ((tick = 0; tick < 600; ++tick)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$1" 2>/dev/null; then
    kill -KILL "$1"
    fail "monohost did not end within 30 s of $2"
  fi
  wait "$1"
}
