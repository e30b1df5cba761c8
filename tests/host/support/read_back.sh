#!/usr/bin/env bash
# Runs a Wine test program that keeps its outputs in a fresh folder, then has
# Debian's own readers check each of them natively (read_back.py): the
# program passes and so does every file it kept, or the entry fails.
# Usage: read_back.sh FOLDER COMMAND [ARGS...]
set -u
folder=$1
shift
rm -rf "$folder"
mkdir -p "$folder"
export ZQ_READ_BACK_FOLDER="Z:${folder//\//\\}"
"$@"
status=$?
/usr/bin/python3 "$(dirname "$0")/read_back.py" "$folder" || status=1
exit $status
