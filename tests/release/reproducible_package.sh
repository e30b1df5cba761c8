#!/usr/bin/env bash
# Builds the release package of the source tree's committed HEAD twice, in two
# fresh clones at different paths, one after the other, under different
# umasks, time zones and locales, and compares the two zips byte for byte.
# When they differ it says which entries do and where. It also checks the
# zip's name, entries and SHA256SUMS, and that package.sh printed its SHA-256.
# Only committed work is built. Exit 77 (skipped) outside a git checkout.
# Usage: reproducible_package.sh SOURCE_TREE
set -euo pipefail
source_tree=$1
if ! commit=$(git -C "$source_tree" rev-parse --verify HEAD 2>/dev/null); then
  echo "not a git checkout: nothing to clone" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(zq_mono VERSION \([0-9.]*\) .*/\1/p' "$source_tree/CMakeLists.txt")
[[ -n $version ]] || { echo "FAIL: no project(zq_mono VERSION ...) line in CMakeLists.txt" >&2; exit 1; }
name=zq_mono-$version-win32.zip
echo "commit $commit, version $version"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Clone, build the package, check what it made, keep the zip as $2.zip.
package() {  # clone-folder label umask TZ LC_ALL
  local clone=$1 label=$2 log=$work/$2.log
  git clone --quiet "$source_tree" "$clone"
  git -C "$clone" checkout --quiet --detach "$commit"
  local started=$SECONDS
  (cd "$clone" && umask "$3" && TZ=$4 LC_ALL=$5 bash scripts/package.sh) >"$log" 2>&1 ||
    { cat "$log" >&2; fail "package.sh failed in $clone"; }
  echo "$label: built in $clone in $((SECONDS - started)) s"
  local zip=$clone/dist/$name
  [[ -f $zip ]] || { cat "$log" >&2; fail "no dist/$name in $clone"; }
  grep -qx "Package: $zip" "$log" || fail "package.sh did not print the zip's path: $(cat "$log")"
  grep -qx "SHA-256: $(sha256sum "$zip" | cut -d' ' -f1)" "$log" ||
    fail "package.sh did not print the zip's SHA-256: $(cat "$log")"
  grep -q "package.sh: warning" "$log" && fail "package.sh warned in a clean clone: $(cat "$log")"
  cp "$zip" "$work/$label.zip"
}

package "$work/one" first 022 UTC C
# Another path of another length, later, and other settings that must not matter.
sleep 2
package "$work/clone-two/of/the/same/commit" second 077 Asia/Kathmandu C.UTF-8

python3 - "$work/first.zip" "$work/second.zip" <<'PYTHON'
import hashlib, sys, zipfile
first, second = (zipfile.ZipFile(path) for path in sys.argv[1:3])
names = [entry.filename for entry in first.infolist()]
want = ['ZQ_MONO.dll', 'monohost.exe', 'README.txt', 'LICENSE', 'SHA256SUMS']
if names != want:
    sys.exit(f'FAIL: the zip holds {names}, not {want}')
sums = first.read('SHA256SUMS').decode('ascii').splitlines()
listed = [f'{hashlib.sha256(first.read(name)).hexdigest()}  {name}' for name in want[:-1]]
if sums != listed:
    sys.exit('FAIL: SHA256SUMS is not the files\' SHA-256:\n' + '\n'.join(sums))
# Where the two differ, name the entries and the first byte.
for a, b in zip(first.infolist(), second.infolist()):
    fields = ('filename', 'date_time', 'external_attr', 'create_system', 'compress_type', 'CRC', 'file_size')
    meta = [f for f in fields if getattr(a, f) != getattr(b, f)]
    if meta:
        print(f'{a.filename}: {", ".join(f"{f} {getattr(a, f)} / {getattr(b, f)}" for f in meta)}')
    x, y = first.read(a.filename), second.read(b.filename)
    if x != y:
        at = next((i for i, (p, q) in enumerate(zip(x, y)) if p != q), min(len(x), len(y)))
        print(f'{a.filename}: contents differ from byte {at} (0x{at:x}) of {len(x)} / {len(y)}')
PYTHON

if ! cmp "$work/first.zip" "$work/second.zip"; then
  fail "the two packages of $commit differ"
fi
echo "the two packages are the same: $(sha256sum "$work/first.zip" | cut -d' ' -f1)  $name"
