#!/usr/bin/env bash
# Builds the release package dist/zq_mono-VERSION-win32.zip: the module and
# monohost built in release mode and stripped, LICENSE, README.txt and
# SHA256SUMS. The same commit gives the same zip, byte for byte, wherever and
# whenever it is built. Prints the zip's path and SHA-256.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh python3

# The one time in the package is the commit's: the zip entries', and the PE
# header's, which strip stamps from SOURCE_DATE_EPOCH (the linker leaves it 0).
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    { echo "package.sh: not a git checkout: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH

build=build/release
stage=$build/package
jobs=$(nproc)
((jobs > 8)) && jobs=8
cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target ZQ_MONO monohost >/dev/null

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
strip=$(cache_value CMAKE_STRIP)
if [[ -n $(git status --porcelain --untracked-files=no 2>/dev/null) ]]; then
  echo "package.sh: warning: uncommitted changes are in this package; it is not the commit's" >&2
fi

rm -rf "$stage"
mkdir -p "$stage" dist
for binary in ZQ_MONO.dll monohost.exe; do
  "$strip" --strip-all -o "$stage/$binary" "$build/bin/$binary"
  echo "$binary: $(stat -c %s "$build/bin/$binary") bytes built, $(stat -c %s "$stage/$binary") stripped"
done
sed "s/@VERSION@/$version/g" docs/README.txt >"$stage/README.txt"
cp LICENSE "$stage/LICENSE"

zip=dist/zq_mono-$version-win32.zip
python3 scripts/release_zip.py "$zip" "$SOURCE_DATE_EPOCH" \
  "$stage/ZQ_MONO.dll" "$stage/monohost.exe" "$stage/README.txt" "$stage/LICENSE"
echo "Package: $(pwd)/$zip"
echo "SHA-256: $(sha256sum "$zip" | cut -d' ' -f1)"
