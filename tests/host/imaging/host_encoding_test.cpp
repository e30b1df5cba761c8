// What monohost's encoders write of a picture: a PNG as 8-bit grey only when
// every pixel is grey (a tint whose pixels have two equal channels keeps its
// colour), and the resolution of both axes in every format that holds one,
// from inputs that name it in each of their ways. Read back by WIC, and again
// natively by Debian's readers (read_back.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/read_back.h"
#include "tests/host/support/test_bytes.h"
#include "tests/host/support/test_images.h"
#include "tests/host/support/wic_readback.h"

namespace {

int AllGrey(const TestImage& image)
{
    for (size_t i = 0; i < image.pixels.size(); i += 3)
        if (image.pixels[i] != image.pixels[i + 1] || image.pixels[i] != image.pixels[i + 2])
            return 0;
    return 1;
}

// Grey but for one pixel, whose red is one above its green and blue.
TestImage AlmostGrey(int width, int height, size_t coloured)
{
    TestImage image{width, height, 3, {}};
    for (int i = 0; i < width * height; ++i) {
        const unsigned char value = static_cast<unsigned char>(i * 7 % 200 + 20);
        image.pixels.insert(image.pixels.end(), {value, value, value});
    }
    image.pixels[coloured * 3 + 2] = static_cast<unsigned char>(image.pixels[coloured * 3] + 1);
    return image;
}

struct GreyCase {
    const char* name;
    int mode, hue, saturation;
    TestImage picture;
};

std::vector<GreyCase> GreyCases()
{
    const TestImage pattern = PatternImage(23, 17, 3);
    // Each tint leaves two channels equal in every pixel: red (0) and cyan
    // (180) green and blue, yellow (60) and blue (240) red and green, green
    // (120) and magenta (300) red and blue.
    return {
        {"red tint", 3, 0, 100, pattern},
        {"yellow tint", 3, 60, 100, pattern},
        {"green tint", 3, 120, 100, pattern},
        {"cyan tint", 3, 180, 100, pattern},
        {"blue tint", 3, 240, 100, pattern},
        {"magenta tint", 3, 300, 100, pattern},
        {"hue and saturation", 4, 30, 45, pattern},
        {"no saturation", 4, 30, 0, pattern},
        {"weighted", 0, 0, 100, pattern},
        {"balanced", 1, 0, 100, pattern},
        {"brightness", 2, 0, 100, pattern},
        {"red tint, the first pixel coloured", 3, 0, 100, AlmostGrey(9, 7, 0)},
        {"red tint, the last pixel coloured", 3, 0, 100, AlmostGrey(9, 7, 62)},
        {"green tint, the last pixel coloured", 3, 120, 100, AlmostGrey(9, 7, 62)},
    };
}

TEST(HostEncoding, APngIsGreyOnlyWhereEveryPixelIsGrey)
{
    const std::string folder = FreshFolder("grey");
    int index = 0;
    for (const GreyCase& c : GreyCases()) {
        const std::string at = folder + "\\" + std::to_string(index++);
        CreateDirectoryA(at.c_str(), nullptr);
        ASSERT_TRUE(WriteTestImage(at + "\\in.png", c.picture)) << c.name;
        const HostRun run =
            RunHost({"--settings-dir", at + "\\settings", "--mode", std::to_string(c.mode), "--hue",
                     std::to_string(c.hue), "--saturation", std::to_string(c.saturation), "--accept", at + "\\in.png",
                     at + "\\out.png"});
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        const TestImage want = Transformed(c.picture, c.mode, c.hue, c.saturation);
        const int grey = AllGrey(want);
        const std::vector<unsigned char> file = FileBytes(at + "\\out.png");
        ASSERT_GT(file.size(), 25u) << c.name;
        EXPECT_EQ(int(file[25]), grey ? 0 : 2) << c.name << ": the PNG's colour type";
        TestImage got;
        ASSERT_TRUE(ReadTestImage(at + "\\out.png", 3, &got)) << c.name;
        EXPECT_TRUE(got.pixels == want.pixels) << c.name << ": the pixels are not the transform's";
        ASSERT_TRUE(WriteTestImage(at + "\\want.bmp", want)) << c.name;
        ReadBackNatively(at + "\\out.png", {"pixels", KeepForReadBack(at + "\\want.bmp"), grey ? "L" : "RGB"});
    }
}

std::string Le32(unsigned value)
{
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

struct ResolutionInput {
    const char* name;
    double dpiX, dpiY;  // as the file names them
};

// Each input names 204 x 196 dots per inch (a fax's) in its container's
// own way, or 300 in a TIFF without a unit, which is then inches.
void MakeResolutionInputs(const std::string& folder, std::vector<ResolutionInput>* inputs)
{
    const TestImage picture = PatternImage(20, 14, 3);
    const int big = 1;
    auto tiff = [&](const char* name, int unit, int x, int y) {
        std::vector<TiffTestField> fields = {{282, 5, 1, TiffRationalValue(x, 1, big)},
                                             {283, 5, 1, TiffRationalValue(y, 1, big)}};
        if (unit != 0)
            fields.push_back({296, 3, 1, TiffShortValue(unit, big)});
        PutFileBytes(folder + "\\" + name, TiffFile({{picture, fields}}, big));
        inputs->push_back({name, double(x), double(y)});
    };
    tiff("fax.tif", 2, 204, 196);
    tiff("fax_no_unit.tif", 0, 204, 196);
    tiff("scan_no_unit.tif", 0, 300, 300);
    tiff("fax_cm.tif", 3, 80, 77);
    inputs->back().dpiX = 80 * 2.54;
    inputs->back().dpiY = 77 * 2.54;

    // 8031 and 7717 dots a metre are 203.99 and 196.01 dots per inch.
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.png", picture));
    PutFileBytes(folder + "\\fax.png", WithPngChunks(Text(FileBytes(folder + "\\plain.png")),
                                                     {{"pHYs", Literal("\0\0\x1F\x5F\0\0\x1E\x25\x01")}}));
    inputs->push_back({"fax.png", 8031 * 0.0254, 7717 * 0.0254});
    ASSERT_TRUE(WriteTestImage(folder + "\\fax.bmp", picture));
    std::string bitmap = Text(FileBytes(folder + "\\fax.bmp"));
    bitmap.replace(38, 8, Le32(8031) + Le32(7717));
    PutFileBytes(folder + "\\fax.bmp", bitmap);
    inputs->push_back({"fax.bmp", 8031 * 0.0254, 7717 * 0.0254});
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.jpg", GradientImage(20, 14)));
    PutFileBytes(folder + "\\fax.jpg",
                 WithJpegSegments(Text(FileBytes(folder + "\\plain.jpg")),
                                  {{0xE0, Literal("JFIF\0\x01\x02\x01\0\xCC\0\xC4\0\0")}}));
    inputs->push_back({"fax.jpg", 204, 196});
}

TEST(HostEncoding, BothAxesOfTheResolutionComeThroughEveryFormat)
{
    const std::string folder = FreshFolder("resolution");
    std::vector<ResolutionInput> inputs;
    MakeResolutionInputs(folder, &inputs);
    ASSERT_FALSE(HasFatalFailure());
    for (const ResolutionInput& input : inputs) {
        std::vector<std::string> args = {"--settings-dir", folder + "\\settings", "--mode", "3", "--accept"};
        const std::string stem = folder + "\\" + std::string(input.name).substr(0, std::string(input.name).find('.'));
        for (const char* extension : {".tif", ".png", ".jpg", ".bmp"})
            args.insert(args.end(), {folder + "\\" + input.name, stem + "_out" + extension});
        const HostRun run = RunHost(args);
        EXPECT_EQ(run.exitCode, 0) << input.name << "\n" << run.err;
        EXPECT_EQ(run.err, "") << input.name;
        for (const char* extension : {".tif", ".png", ".jpg", ".bmp"}) {
            const std::string output = stem + "_out" + extension;
            // JFIF holds whole dots per inch, or per centimetre (which a
            // resolution given in them stays); a PNG and a bitmap dots a metre.
            const int jpeg = std::string(extension) == ".jpg";
            const auto jfif = [](double dpi) {
                const double perCentimetre = std::round(dpi / 2.54);
                return std::fabs(dpi / 2.54 - perCentimetre) < 1e-6 && std::fabs(dpi - std::round(dpi)) >= 1e-6
                           ? dpi
                           : std::round(dpi);
            };
            const double x = jpeg ? jfif(input.dpiX) : input.dpiX;
            const double y = jpeg ? jfif(input.dpiY) : input.dpiY;
            std::vector<WicFrame> frames;
            ASSERT_TRUE(ReadWicFrames(output, &frames)) << output;
            ASSERT_EQ(frames.size(), 1u) << output;
            EXPECT_NEAR(frames[0].dpiX, x, 0.02) << output;
            EXPECT_NEAR(frames[0].dpiY, y, 0.02) << output;
            ReadBackNatively(output, {"dpi", std::to_string(x), std::to_string(y)});
        }
    }
}

}  // namespace
