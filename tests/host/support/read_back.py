"""Checks the files that the host's Wine tests kept (read_back.h) with
readers apart from Wine's: Pillow for pixels, resolutions, GIF delays and PNG
text, exiftool for XMP and EXIF tags. Each line of FOLDER/manifest.txt names
a file and one check of it, its words separated by tabs.
Usage: read_back.py FOLDER"""
import json
import os
import subprocess
import sys

from PIL import Image


def dpi(path, x, y):
    # A PNG or a bitmap holds dots a metre: a hundredth of an inch either way.
    # Pillow names a JPEG's density in dots a centimetre only as it stands.
    info = Image.open(path).info
    got = info.get("dpi")
    if got is None and info.get("jfif_unit") == 2:
        got = tuple(density * 2.54 for density in info["jfif_density"])
    if got is None:
        return "no resolution"
    if abs(got[0] - float(x)) > 0.05 or abs(got[1] - float(y)) > 0.05:
        return "%.3f x %.3f dpi, want %s x %s" % (got[0], got[1], x, y)
    return ""


def gif_delays(path, *delays):
    image = Image.open(path)
    got = []
    for frame in range(image.n_frames):
        image.seek(frame)
        got.append(image.info.get("duration"))
    want = [int(delay) * 10 for delay in delays]
    return "" if got == want else "frame durations %s ms, want %s" % (got, want)


def png_text(path, *pairs):
    got = Image.open(path).text
    want = dict(pair.split("=", 1) for pair in pairs)
    return "" if got == want else "text %r, want %r" % (got, want)


def pixels(path, reference, mode):
    image = Image.open(path)
    if image.mode != mode:
        return "pixels of mode %s, want %s" % (image.mode, mode)
    want = Image.open(os.path.join(os.path.dirname(path), reference)).convert("RGB")
    got = image.convert("RGB")
    if got.size != want.size:
        return "size %s, want %s" % (got.size, want.size)
    if got.tobytes() != want.tobytes():
        return "pixels differ from %s" % reference
    return ""


def exif_tag(path, tag, value):
    # A tag as GROUP:NAME (-G1), its value as stored (-n); "" for none.
    run = subprocess.run(["exiftool", "-j", "-n", "-G1", "-" + tag, "-Warning", path], capture_output=True,
                         text=True)
    found = json.loads(run.stdout)[0]
    got = str(found.get(tag, ""))
    if got != value:
        return "%s is %r, want %r" % (tag, got[:80], value[:80])
    if "ExifTool:Warning" in found:
        return "exiftool warns: " + found["ExifTool:Warning"]
    return ""


checks = {"dpi": dpi, "gif-delays": gif_delays, "png-text": png_text, "pixels": pixels, "exif-tag": exif_tag}


def main(folder):
    manifest = os.path.join(folder, "manifest.txt")
    if not os.path.exists(manifest):
        print("read_back.py: the test kept no file in %s" % folder)
        return 1
    failed = 0
    count = 0
    for line in open(manifest, encoding="utf-8"):
        words = line.rstrip("\n").split("\t")
        name, check, arguments = words[0], words[1], words[2:]
        path = os.path.join(folder, name)
        try:
            if not os.path.exists(path):
                raise FileNotFoundError("the test kept no such file")
            problem = checks[check](path, *arguments)
        except Exception as error:  # a file a reader refuses is a failure too
            problem = "%s: %s" % (type(error).__name__, error)
        count += 1
        if problem:
            failed += 1
            print("read_back.py: %s: %s: %s" % (name, check, problem))
    print("read back natively: %d passed, %d failed" % (count - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
