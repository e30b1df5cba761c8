"""Reads a TIFF with Debian's own readers, apart from the host's code: each
page's layout fields and pixels by Pillow (through libtiff for compressed
strips), and every strip decoded by libtiff's tiffinfo -D, which must find
nothing to complain about.

Usage: tiff_read_back.py FILE RAW-PREFIX
Prints one line a page, "page N width height compression predictor
photometric bits samples rows-per-strip strips t4options", and writes each
page's pixels to RAW-PREFIX.N: 8-bit samples as stored (grey, RGB or RGBA),
a bilevel page as one byte a pixel, 0 black and 255 white.
"""
import subprocess
import sys

from PIL import Image


def main():
    path, prefix = sys.argv[1], sys.argv[2]
    check = subprocess.run(["tiffinfo", "-D", path], capture_output=True, text=True)
    if check.returncode != 0 or check.stderr.strip():
        print("tiffinfo: " + " ".join(check.stderr.split()))
    image = Image.open(path)
    page = 0
    while True:
        tags = image.tag_v2
        bits = tags.get(258, (1,))
        bits = bits[0] if isinstance(bits, tuple) else bits
        fields = [image.width, image.height, tags.get(259, 1), tags.get(317, 1), tags.get(262, -1), bits,
                  tags.get(277, 1), tags.get(278, -1), len(tags.get(273, ())), tags.get(292, -1)]
        print("page", page, *fields)
        pixels = image.convert("L") if image.mode == "1" else image
        with open(prefix + "." + str(page), "wb") as raw:
            raw.write(pixels.tobytes())
        page += 1
        try:
            image.seek(page)
        except EOFError:
            break


main()
