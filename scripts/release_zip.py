"""Writes a zip whose bytes depend only on the files' contents and names.

Usage: release_zip.py ZIP EPOCH FILE...

Each FILE is stored under its base name, in the order given, with the time
EPOCH (seconds, UTC) and the permissions rw-r--r--, deflated. Text files
(.txt and names without an extension) get Windows line endings. A
SHA256SUMS of the files, as stored, comes last.
"""
import hashlib
import os
import sys
import time
import zipfile


def entry_info(name, epoch):
    # Zip times have no time zone and a 2-second resolution.
    entry = zipfile.ZipInfo(name, date_time=time.gmtime(epoch)[:6])
    entry.compress_type = zipfile.ZIP_DEFLATED
    entry.create_system = 3
    entry.external_attr = 0o100644 << 16
    return entry


def stored_bytes(path):
    with open(path, 'rb') as file:
        data = file.read()
    name = os.path.basename(path)
    if name.endswith('.txt') or '.' not in name:
        data = data.replace(b'\r\n', b'\n').replace(b'\n', b'\r\n')
    return name, data


def main():
    zip_path, epoch, paths = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    # Zip times start in 1980.
    epoch = max(epoch, 315532800)
    files = [stored_bytes(path) for path in paths]
    sums = ''.join(f'{hashlib.sha256(data).hexdigest()}  {name}\n' for name, data in files)
    files.append(('SHA256SUMS', sums.encode('ascii')))
    with zipfile.ZipFile(zip_path + '.tmp', 'w') as archive:
        for name, data in files:
            archive.writestr(entry_info(name, epoch), data, compresslevel=9)
    os.replace(zip_path + '.tmp', zip_path)


main()
