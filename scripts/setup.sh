#!/usr/bin/env bash
# Installs what building and testing need on Debian 12: as root with apt-get,
# otherwise it prints the command to run and fails. Extra packages may be named
# as arguments (the benchmark adds its own). Pillow and exiftool read the host
# tests' outputs again natively, apart from Wine's imaging component. zlib
# compresses monohost's Deflate strips (linked statically into the Windows
# build); libtiff's tools read the TIFF strips back in the tests, and libtiff
# itself in the replay of their fuzz target.
set -euo pipefail

# zlib, native and for MinGW, inflates PNG text to check it; the validators
# (libtiff-tools to libimage-exiftool-perl) check every file that the host's
# tests make monohost write; the JPEG tests hold monohost's files to the
# reference encoder's and decoder's (libjpeg-turbo-progs) and to Pillow's.
packages=(cmake make g++ googletest g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
          binutils-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386 xvfb x11-utils zlib1g-dev libz-mingw-w64-dev
          python3-pil libtiff-tools libtiff-dev pngcheck jpeginfo gifsicle libimage-exiftool-perl libjpeg-turbo-progs "$@")

missing=()
native=$(dpkg --print-architecture)
for package in "${packages[@]}"; do
  # A name without an architecture is the native package (or one for all
  # architectures): with the i386 one installed too, the bare name matches both.
  query=$package
  [[ $package == *:* ]] || ! dpkg-query -W "$package:$native" >/dev/null 2>&1 || query=$package:$native
  status=$(dpkg-query -W -f='${Status}' "$query" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
[[ ${#missing[@]} -eq 0 && $need_i386 -eq 0 ]] && exit 0

command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
[[ $need_i386 -eq 1 ]] && command="dpkg --add-architecture i386 && $command"
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]:-(the i386 architecture)}" >&2
  echo "Run as root, then try again:" >&2
  echo "  sudo sh -c '$command'" >&2
  exit 1
fi
echo "Installing: ${missing[*]:-the i386 architecture}"
sh -c "$command" >/tmp/zq_mono_apt.log 2>&1 || { tail -n 30 /tmp/zq_mono_apt.log >&2; exit 1; }
