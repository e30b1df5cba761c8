/*
 * Runs external encoders and decoders through the shell, passing pictures in temporary files. Each
 * call writes its input under a new name, runs the program, reads the output and deletes both
 * files before it judges the result. ParsePicture is the common last step of both decoders and
 * turns their RGB into the blue-green-red of TestImage.
 */
#include "tests/host/support/jpeg_tools.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Made once per process, on first use. mkdtemp fills in the X's of `name` in place; when it fails,
// /tmp itself serves.
std::string Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/zq_jpeg_tools_XXXXXX";
        return std::string(mkdtemp(name) != nullptr ? name : "/tmp");
    }();
    return folder;
}

std::string NewName(const char* extension)
{
    static int files = 0;
    // The process id keeps names apart when several processes fall back to /tmp, the counter
    // within one process.
    return Folder() + "/" + std::to_string(getpid()) + "_" + std::to_string(++files) + extension;
}

// A file that can't be opened reads as "", so a program that wrote nothing needs no separate check
// here.
std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A netpbm file's picture: "P5" grey or "P6" RGB, 8-bit, after a header of
// the magic word, width, height and maximum, then `pixels` bytes.
int ParsePicture(const std::string& bytes, size_t headerEnd, const std::string& magic, int width, int height,
                 TestImage* decoded)
{
    decoded->width = width;
    decoded->height = height;
    // "P5" is djpeg's word for grey and "L" is Pillow's; anything else is taken as three channels,
    // so callers must rule out other modes first.
    decoded->channels = magic == "P5" || magic == "L" ? 1 : 3;
    const size_t count = size_t(width) * size_t(height) * size_t(decoded->channels);
    // Bytes beyond the picture are ignored, but too few make it fail. Width and height are already
    // set in `decoded` by then.
    if (width <= 0 || height <= 0 || bytes.size() < headerEnd + count)
        return 0;
    decoded->pixels.assign(bytes.begin() + long(headerEnd), bytes.begin() + long(headerEnd + count));
    if (decoded->channels == 3)
        for (size_t i = 0; i < count; i += 3)
            std::swap(decoded->pixels[i], decoded->pixels[i + 2]);
    return 1;
}

}  // namespace

// `options` goes into the shell command as it stands, so it may hold several switches. The pixels
// are reordered to RGB, as a PPM stores them.
std::string Cjpeg(const TestImage& image, const std::string& options)
{
    const int grey = image.channels == 1;
    std::string picture = std::string(grey ? "P5\n" : "P6\n") + std::to_string(image.width) + " " +
                          std::to_string(image.height) + "\n255\n";
    for (size_t i = 0; i < image.pixels.size(); i += size_t(image.channels))
        picture += grey ? std::string(1, char(image.pixels[i]))
                        : std::string{char(image.pixels[i + 2]), char(image.pixels[i + 1]), char(image.pixels[i])};
    const std::string input = NewName(grey ? ".pgm" : ".ppm"), output = NewName(".jpg");
    Write(input, picture);
    const std::string command = "cjpeg " + options + " -outfile " + output + " " + input + " 2>/dev/null";
    const std::string jpeg = std::system(command.c_str()) == 0 ? Read(output) : "";
    std::remove(input.c_str());
    std::remove(output.c_str());
    return jpeg;
}

int Djpeg(const std::string& jpeg, TestImage* decoded)
{
    const std::string input = NewName(".jpg"), output = NewName(".pnm");
    Write(input, jpeg);
    const std::string command = "djpeg -outfile " + output + " " + input + " 2>/dev/null";
    const int ran = std::system(command.c_str()) == 0;
    const std::string bytes = Read(output);
    std::remove(input.c_str());
    std::remove(output.c_str());
    std::istringstream header(bytes);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    // Reading a number stops right before the whitespace after it, so the pixels begin one byte
    // past tellg. For "P6\n2 1\n255\n" the position is 10 and the pixels start at 11.
    header >> magic >> width >> height >> maximum;
    if (!ran || !header || maximum != 255)
        return 0;
    return ParsePicture(bytes, size_t(header.tellg()) + 1, magic, width, height, decoded);
}

// The script writes a small header of its own, "mode width height\n", and then the raw pixels;
// unlike a netpbm file it has no maximum.
int PillowDecode(const std::string& jpeg, TestImage* decoded, std::string* mode)
{
    const std::string input = NewName(".jpg"), output = NewName(".raw");
    Write(input, jpeg);
    // Debian's own Python, which has Pillow (python3-pil), whatever else is on the PATH.
    const std::string command = "/usr/bin/python3 -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                                "o = open(sys.argv[2], \"wb\"); o.write((\"%s %d %d\\n\" % (i.mode, i.width, "
                                "i.height)).encode()); o.write(i.tobytes())' " +
                                input + " " + output + " 2>/dev/null";
    const int ran = std::system(command.c_str()) == 0;
    const std::string bytes = Read(output);
    std::remove(input.c_str());
    std::remove(output.c_str());
    std::istringstream header(bytes);
    int width = 0, height = 0;
    header >> *mode >> width >> height;
    // Another mode, such as "CMYK", returns 0 but stays in `mode` for the caller to see.
    if (!ran || !header || (*mode != "L" && *mode != "RGB"))
        return 0;
    return ParsePicture(bytes, size_t(header.tellg()) + 1, *mode, width, height, decoded);
}
