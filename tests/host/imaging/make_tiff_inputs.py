"""Makes the TIFF inputs of host_tiff_outputs_test natively: pictures drawn
here, saved uncompressed, then compressed by libtiff's tiffcp in each
compression. Pillow writes a bilevel page as black is zero; the fax, white
is zero at 204 x 196 dpi as faxes are, is written byte by byte.

Usage: make_tiff_inputs.py FOLDER
"""
import os
import random
import struct
import subprocess
import sys

from PIL import Image


def rgb_picture(width, height):
    random.seed(width * height)
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 5 + y) % 256, (x * 2 + y * 3) % 256, (random.randrange(256) if (x + y) % 7 == 0 else x * y % 256))
                   for y in range(height) for x in range(width)])
    return image


def bilevel_black(width, height):
    """Bars and specks, 0 black and 1 white."""
    random.seed(width + height)
    return [[0 if (x // 7 + y // 5) % 3 == 0 or random.random() < 0.05 else 1 for x in range(width)]
            for y in range(height)]


def fax_white_is_zero(path, rows, dpi):
    """An uncompressed bilevel TIFF, PhotometricInterpretation 0 (a set bit is black)."""
    width, height = len(rows[0]), len(rows)
    data = bytearray()
    for row in rows:
        packed = bytearray((width + 7) // 8)
        for x, white in enumerate(row):
            if not white:
                packed[x // 8] |= 0x80 >> (x % 8)
        data += packed
    if len(data) % 2:
        data += b"\0"
    fields = [(256, 4, width), (257, 4, height), (258, 3, 1), (259, 3, 1), (262, 3, 0), (273, 4, 8),
              (277, 3, 1), (278, 4, height), (279, 4, ((width + 7) // 8) * height), (282, 5, None),
              (283, 5, None), (296, 3, 2)]
    ifd_at = 8 + len(data)
    rationals_at = ifd_at + 2 + 12 * len(fields) + 4
    ifd = struct.pack("<H", len(fields))
    for tag, kind, value in fields:
        if kind == 5:
            ifd += struct.pack("<HHII", tag, kind, 1, rationals_at + (0 if tag == 282 else 8))
        elif kind == 3:
            ifd += struct.pack("<HHIHH", tag, kind, 1, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, 1, value)
    ifd += struct.pack("<I", 0) + struct.pack("<IIII", dpi[0], 1, dpi[1], 1)
    with open(path, "wb") as out:
        out.write(b"II*\0" + struct.pack("<I", ifd_at) + data + ifd)


def tiffcp(compression, sources, target):
    arguments = ["tiffcp"] + (["-c", compression] if compression else []) + sources + [target]
    subprocess.run(arguments, check=True)


def main():
    folder = sys.argv[1]
    path = lambda name: os.path.join(folder, name)
    rgb_picture(61, 43).save(path("rgb.tif"))
    for name, compression in [("none", "none"), ("lzw", "lzw"), ("lzw2", "lzw:2"), ("zip", "zip"),
                              ("zip2", "zip:2"), ("packbits", "packbits")]:
        tiffcp(compression, [path("rgb.tif")], path("rgb_" + name + ".tif"))

    rows = bilevel_black(203, 97)
    fax_white_is_zero(path("fax_none.tif"), rows, (204, 196))
    for name, compression in [("g4", "g4"), ("g3", "g3"), ("g3_2d", "g3:2d"), ("lzw", "lzw")]:
        tiffcp(compression, [path("fax_none.tif")], path("fax_" + name + ".tif"))
    black = Image.new("1", (203, 97))
    black.putdata([value for row in rows for value in row])
    black.save(path("black_is_zero.tif"))
    black.save(path("bilevel.png"))  # one bit a pixel
    black.convert("RGB").save(path("black_and_white_rgb.tif"))
    tiffcp("g4", [path("black_is_zero.tif")], path("black_is_zero_g4.tif"))

    # Four pages of their own compressions, as a scanner's or fax's archive has them.
    rgb_picture(40, 30).save(path("page_rgb.tif"))
    tiffcp("lzw:2", [path("page_rgb.tif")], path("page_1.tif"))
    rgb_picture(33, 21).convert("L").save(path("page_grey.tif"))
    tiffcp("zip", [path("page_grey.tif")], path("page_2.tif"))
    rgb_picture(25, 19).quantize(16).save(path("page_palette.tif"))
    tiffcp("packbits", [path("page_palette.tif")], path("page_3.tif"))
    tiffcp(None, [path("fax_g4.tif")], path("page_4.tif"))
    tiffcp(None, [path("page_%d.tif" % n) for n in range(1, 5)], path("mixed.tif"))


main()
