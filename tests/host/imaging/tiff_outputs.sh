#!/usr/bin/env bash
# Runs host_tiff_outputs_test with its TIFF inputs, made natively first by
# make_tiff_inputs.py (Pillow and libtiff's tiffcp: WIC writes no compressed
# TIFF under Wine), then has libtiff's tiffinfo -D decode every strip of
# every TIFF that monohost wrote for it: the program passes and tiffinfo
# finds nothing to complain about, or the entry fails.
# Usage: tiff_outputs.sh FOLDER COMMAND [ARGS...]
set -u
folder=$1
shift
rm -rf "$folder"
mkdir -p "$folder/in" "$folder/out"
/usr/bin/python3 "$(dirname "$0")/make_tiff_inputs.py" "$folder/in" || exit 1
export ZQ_TIFF_FOLDER="Z:${folder//\//\\}"
"$@"
status=$?
checked=0
for file in "$folder"/out/*.tif; do
  [[ -f $file ]] || continue
  complaints=$(tiffinfo -D "$file" 2>&1 >/dev/null)
  if [[ -n $complaints ]]; then
    echo "tiffinfo -D $file: $complaints"
    status=1
  fi
  checked=$((checked + 1))
done
echo "tiffinfo -D decoded $checked outputs"
[[ $checked -gt 0 ]] || status=1
exit $status
