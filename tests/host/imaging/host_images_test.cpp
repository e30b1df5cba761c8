// monohost on real image files: what it writes is the module's transform of
// what it read, pixel for pixel, in every format WIC handles here.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/test_images.h"

namespace {

// Where two images first differ, or "" when they are equal.
std::string Difference(const TestImage& got, const TestImage& want)
{
    // Sizes are compared first because the loop below runs over got's bytes and uses the same
    // index in want. An image that could not be parsed therefore shows up as a size difference.
    if (got.width != want.width || got.height != want.height || got.channels != want.channels)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + "x" +
               std::to_string(got.channels) + ", want " + std::to_string(want.width) + "x" +
               std::to_string(want.height) + "x" + std::to_string(want.channels);
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        if (got.pixels[i] != want.pixels[i]) {
            // The byte index is turned back into a place in the picture: in a 37 pixel wide RGB
            // image, byte 115 is pixel 38, reported as (1, 1) byte 1.
            const size_t pixel = i / size_t(got.channels);
            return "pixel (" + std::to_string(pixel % size_t(got.width)) + ", " +
                   std::to_string(pixel / size_t(got.width)) + ") byte " + std::to_string(i % size_t(got.channels)) +
                   ": " + std::to_string(got.pixels[i]) + ", want " + std::to_string(want.pixels[i]);
        }
    }
    return "";
}

// Averages the absolute difference over all channel bytes, so a few large errors can hide in a big
// image. It suits lossy formats, where Difference would stop at the first rounding error.
double MeanDifference(const TestImage& got, const TestImage& want)
{
    // A huge value instead of an error code: it fails any sensible upper limit, and it keeps an
    // empty image from dividing by zero.
    if (got.pixels.size() != want.pixels.size() || got.pixels.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i)
        sum += std::abs(int(got.pixels[i]) - int(want.pixels[i]));
    return sum / double(got.pixels.size());
}

// The bitmap file's own bytes, read without WIC: 24-bit rows, bottom-up
// unless the height is negative, each padded to four bytes.
TestImage ParseBmp24(const std::vector<unsigned char>& bytes)
{
    // Each early return hands back this 0 x 0 image, which Difference then reports as a wrong
    // size.
    TestImage image{0, 0, 3, {}};
    if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))
        return image;
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    // The headers are copied out, not cast in place: the file header is 14 bytes long, so the info
    // header starts off a four-byte boundary.
    memcpy(&file, bytes.data(), sizeof file);
    memcpy(&info, bytes.data() + sizeof file, sizeof info);
    if (file.bfType != 0x4D42 || info.biBitCount != 24 || info.biCompression != BI_RGB)
        return image;
    const int width = info.biWidth, height = std::abs(info.biHeight);
    // Rounds the row up to a multiple of four: 37 pixels take 111 bytes, and (111 + 3) with the
    // low two bits cleared is 112, one byte of padding.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    if (bytes.size() < file.bfOffBits + stride * size_t(height))
        return image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        // With a positive height the last stored row is the top of the picture: for 23 rows, y = 0
        // reads stored row 22.
        const int stored = info.biHeight > 0 ? height - 1 - y : y;
        const unsigned char* row = bytes.data() + file.bfOffBits + stride * size_t(stored);
        // Only the pixel bytes are copied, so the padding never reaches the comparison.
        image.pixels.insert(image.pixels.end(), row, row + size_t(width) * 3);
    }
    return image;
}

struct RoundTrip {
    const char* extension;
    int mode, hue, saturation;
};

// The colour type check in the test goes by mode alone, so a .png row in mode 3 or 4 needs a hue
// and saturation that leave at least one pixel coloured.
const RoundTrip roundTrips[] = {
    {".bmp", 0, 0, 100}, {".bmp", 1, 0, 100}, {".bmp", 2, 0, 100}, {".bmp", 3, 200, 100}, {".bmp", 4, 30, 45},
    {".png", 0, 0, 100}, {".png", 1, 0, 100}, {".png", 2, 0, 100}, {".png", 3, 120, 100}, {".png", 4, 300, 80},
};

TEST(HostImages, BmpAndPngRoundTripsAreBitExactWithTheTransform)
{
    const std::string folder = FreshFolder("round_trip");
    const TestImage source = PatternImage(37, 23, 3);  // odd width: padded bitmap rows
    int index = 0;
    for (const RoundTrip& trip : roundTrips) {
        const std::string name = "in_" + std::to_string(index) + trip.extension;
        const std::string input = folder + "\\" + name;
        const std::string output = folder + "\\out_" + std::to_string(index) + trip.extension;
        // The index advances here, in the last name built from it, so that input, output and
        // settings of one trip share a number. A settings folder for each trip keeps one run's
        // settings from reaching the next.
        const std::string settings = folder + "\\settings_" + std::to_string(index++);
        ASSERT_TRUE(WriteTestImage(input, source)) << input;
        const std::vector<unsigned char> inputBytes = FileBytes(input);
        const HostRun run = RunHost({"--settings-dir", settings, "--mode", std::to_string(trip.mode), "--hue",
                                     std::to_string(trip.hue), "--saturation", std::to_string(trip.saturation),
                                     "--accept", input, output});
        const std::string what = std::string(trip.extension) + " mode " + std::to_string(trip.mode);
        EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err;
        EXPECT_EQ(run.err, "") << what;
        TestImage written;
        // Three channels are asked for even where the PNG is grey, so that the result can be
        // compared with the three-channel transform.
        ASSERT_TRUE(ReadTestImage(output, 3, &written)) << what;
        const TestImage expected = Transformed(source, trip.mode, trip.hue, trip.saturation);
        EXPECT_EQ(Difference(written, expected), "") << what;
        if (std::string(trip.extension) == ".bmp") {
            EXPECT_EQ(Difference(ParseBmp24(FileBytes(output)), expected), "") << what << ", the file's own rows";
        } else {
            // A grey result is written as 8-bit grey (colour type 0), a tinted one as RGB (2).
            const std::vector<unsigned char> png = FileBytes(output);
            // Bytes 24 and 25 follow the 8-byte signature, the IHDR chunk's length and type (4
            // each) and the width and height (4 each); the size must be checked before they are
            // indexed.
            ASSERT_GT(png.size(), 25u) << what;
            EXPECT_EQ(int(png[24]), 8) << what << ": bits a sample";
            EXPECT_EQ(int(png[25]), trip.mode <= 2 ? 0 : 2) << what << ": colour type";
        }
        EXPECT_EQ(FileBytes(input), inputBytes) << what << ": the input was changed";
        // The progress bar completes on the final message, then the output is named.
        EXPECT_NE(run.out.find(name + " [" + std::string(40, '#') + "] 100%\n  saved " + output + "\n"),
                  std::string::npos)
            << run.out;
    }
}

struct FormatCase {
    const char* input;
    const char* output;
    // Set by the output format alone: a .jpg input still counts as exact, since the expected image
    // is computed from its decoded pixels.
    int exact;  // else lossy: close on average
};

const FormatCase formatCases[] = {
    {".tif", ".png", 1}, {".gif", ".png", 1}, {".jpg", ".bmp", 1},
    {".png", ".tif", 1}, {".png", ".jpg", 0}, {".bmp", ".gif", 0},
};

TEST(HostImages, OtherFormatsAreReadAndWritten)
{
    const std::string folder = FreshFolder("formats");
    const TestImage source = GradientImage(40, 30);
    int index = 0;
    for (const FormatCase& format : formatCases) {
        const std::string what = std::string(format.input) + " to " + format.output;
        const std::string input = folder + "\\in_" + std::to_string(index) + format.input;
        const std::string output = folder + "\\out_" + std::to_string(index++) + format.output;
        ASSERT_TRUE(WriteTestImage(input, source)) << what;
        TestImage decoded;  // what a lossy input really holds
        ASSERT_TRUE(ReadTestImage(input, 3, &decoded)) << what;
        // No saturation is passed, while the expected image is computed with 100; the two must
        // agree for the exact cases to hold.
        const HostRun run = RunHost({"--settings-dir", folder + "\\settings", "--mode", "3", "--hue", "200",
                                     "--accept", input, output});
        EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err;
        TestImage written;
        ASSERT_TRUE(ReadTestImage(output, 3, &written)) << what;
        const TestImage expected = Transformed(decoded, 3, 200, 100);
        if (format.exact)
            EXPECT_EQ(Difference(written, expected), "") << what;
        else
            EXPECT_LT(MeanDifference(written, expected), 8.0) << what;
    }
}

// Four channels are read back and compared, so a changed alpha byte fails just as a wrong colour
// does. The second run checks only the status, the single warning line and that the file exists,
// not its pixels.
TEST(HostImages, AlphaIsKeptUntouched)
{
    const std::string folder = FreshFolder("alpha");
    const TestImage source = PatternImage(29, 17, 4);
    const std::string input = folder + "\\in.png";
    ASSERT_TRUE(WriteTestImage(input, source));
    HostRun run = RunHost({"--settings-dir", folder, "--mode", "4", "--hue", "30", "--saturation", "45",
                           "--accept", input, folder + "\\out.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    TestImage written;
    ASSERT_TRUE(ReadTestImage(folder + "\\out.png", 4, &written));
    EXPECT_EQ(Difference(written, Transformed(source, 4, 30, 45)), "");

    // A format without alpha gets the colours, and a word that the alpha is gone.
    run = RunHost({"--settings-dir", folder, "--accept", input, folder + "\\out.jpg"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Losing the alpha is a warning, not a failure: the status stays 0 and stderr holds this one
    // line.
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("out.jpg: warning: this format keeps no alpha channel"), std::string::npos) << run.err;
    EXPECT_TRUE(FileExists(folder + "\\out.jpg"));
}

// The stray calls must be counted and reported without failing the run, and the picture must still
// come out as the complete inversion, 20 becoming 235, with no row missing or overwritten.
TEST(HostImages, RowCallsOutsideTheImageAreIgnored)
{
    const std::string folder = FreshFolder("stray");
    const TestImage source = PatternImage(11, 6, 3);
    ASSERT_TRUE(WriteTestImage(folder + "\\in.png", source));
    const HostRun run = RunHost({"--module", BinFolder() + "fake_stray_filter.dll", "--settings-dir", folder,
                                 folder + "\\in.png", folder + "\\out.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("4 row calls of the module reached outside the image"), std::string::npos) << run.err;
    TestImage inverted = source, written;
    for (unsigned char& byte : inverted.pixels)
        byte = static_cast<unsigned char>(255 - byte);
    ASSERT_TRUE(ReadTestImage(folder + "\\out.png", 3, &written));
    EXPECT_EQ(Difference(written, inverted), "");
}

}  // namespace
