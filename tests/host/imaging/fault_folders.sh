#!/usr/bin/env bash
# Runs a test program with two folders that refuse writes for real, where this
# machine allows making them: a read-only folder (a read-only tmpfs mount, or
# for a user other than root a folder without write permission) and a 64 KiB
# tmpfs that fills up. Each holds out.png with the bytes "earlier output".
# The program finds them, by their Windows names, in ZQ_READONLY_FOLDER and
# ZQ_FULL_FOLDER; where one cannot be made, ZQ_*_FOLDER_NOTE says why.
# Usage: fault_folders.sh BASE_DIR COMMAND [ARGS...]
set -u
base=$1
shift
mkdir -p "$base"
readonly_dir=$base/readonly
full_dir=$base/full
earlier="earlier output"

release() {
  local dir
  for dir in "$readonly_dir" "$full_dir"; do
    mountpoint -q "$dir" && umount "$dir"
    [[ -d $dir ]] && chmod u+w "$dir" && rm -rf "$dir"
  done
}
release  # what a run that was killed left behind
trap release EXIT

windows_name() { printf 'Z:%s' "${1//\//\\}"; }

# Written, then refused: a folder that only looks read-only does not count.
refuses_writes() { ! (: >"$1/probe") 2>/dev/null; }

mkdir -p "$readonly_dir"
if mount -t tmpfs -o size=64k,mode=0755 tmpfs "$readonly_dir" 2>/dev/null; then
  printf '%s' "$earlier" >"$readonly_dir/out.png"
  mount -o remount,ro "$readonly_dir" 2>/dev/null
  how="a read-only tmpfs mount"
else
  printf '%s' "$earlier" >"$readonly_dir/out.png"
  chmod a-w "$readonly_dir"
  how="a folder without write permission"
fi
if refuses_writes "$readonly_dir"; then
  export ZQ_READONLY_FOLDER=$(windows_name "$readonly_dir")
  echo "read-only folder: $how"
else
  export ZQ_READONLY_FOLDER_NOTE="neither a read-only mount nor a folder without write permission stops writes here (user $(id -un))"
  echo "no read-only folder: $ZQ_READONLY_FOLDER_NOTE"
fi

mkdir -p "$full_dir"
if mount -t tmpfs -o size=64k,mode=0755 tmpfs "$full_dir" 2>/dev/null; then
  if ! head -c 70000 /dev/zero >"$full_dir/probe" 2>/dev/null; then
    rm -f "$full_dir/probe"
    printf '%s' "$earlier" >"$full_dir/out.png"
    export ZQ_FULL_FOLDER=$(windows_name "$full_dir")
    echo "full disk: a 64 KiB tmpfs mount"
  else
    export ZQ_FULL_FOLDER_NOTE="a tmpfs mount took more than its size"
  fi
else
  export ZQ_FULL_FOLDER_NOTE="a size-limited tmpfs cannot be mounted here (user $(id -un))"
fi
[[ -n ${ZQ_FULL_FOLDER_NOTE:-} ]] && echo "no full disk: $ZQ_FULL_FOLDER_NOTE"

"$@"
status=$?
exit $status
