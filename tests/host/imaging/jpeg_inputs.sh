#!/usr/bin/env bash
# Makes JPEG inputs with the machine's reference encoder (cjpeg) for a test
# under Wine, then runs it: the inputs' names say their quality and sampling
# (q92_1x1.jpg, grey_q85.jpg), from one picture of ramps and bands. The
# program finds the folder, by its Windows name, in ZQ_CJPEG_FOLDER; where
# cjpeg is missing, ZQ_CJPEG_FOLDER_NOTE says so.
# Usage: jpeg_inputs.sh FOLDER COMMAND [ARGS...]
set -u
folder=$1
shift
rm -rf "$folder"
mkdir -p "$folder"
if command -v cjpeg >/dev/null; then
  awk 'BEGIN {
    width = 96; height = 64
    printf "P3\n%d %d\n255\n", width, height
    for (y = 0; y < height; ++y)
      for (x = 0; x < width; ++x)
        printf "%d %d %d\n", int(x * 255 / width), int(y * 255 / height), (int(x / 8) + int(y / 8)) % 2 ? 200 : 40
  }' >"$folder/picture.ppm"
  for made in 92:1x1 75:2x2 60:2x1 97:1x2 30:2x2 100:1x1; do
    quality=${made%%:*} sampling=${made#*:}
    cjpeg -quality "$quality" -sample "$sampling" -outfile "$folder/q${quality}_$sampling.jpg" "$folder/picture.ppm"
  done
  for quality in 85 50; do
    cjpeg -grayscale -quality "$quality" -outfile "$folder/grey_q$quality.jpg" "$folder/picture.ppm"
  done
  export ZQ_CJPEG_FOLDER=$(printf 'Z:%s' "${folder//\//\\}")
else
  export ZQ_CJPEG_FOLDER_NOTE="cjpeg is missing (scripts/setup.sh installs libjpeg-turbo-progs)"
fi
"$@"
