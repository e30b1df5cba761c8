// monohost on images too large to hold: a picture past what the host once
// refused filtered row by row, exactly; a streamed image written as the held
// one is, whatever its pixels and whatever the module does with its rows; the
// memory of a streamed run bounded, by the program's own counts and by the
// system's; and a picture that the decoder or the encoder could not hold
// refused before any work, with the figure named.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_images.h"
#include "tests/host/support/wic_readback.h"

namespace {

std::string Text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Where the file's picture first differs from the module's transform of the
// made one, read back a strip at a time; "" when every pixel of every row is
// the transform's.
std::string StripedDifference(const std::string& path, int width, int height, const RowMaker& make, int mode)
{
    std::string difference;
    int gotWidth = 0, gotHeight = 0;
    const int read = ReadStripedImage(path, 256, &gotWidth, &gotHeight, [&](int first, int rows,
                                                                             const unsigned char* got) {
        if (gotWidth != width || gotHeight != height) {
            difference = "size " + std::to_string(gotWidth) + " x " + std::to_string(gotHeight);
            return 0;
        }
        TestImage made{width, rows, 3, std::vector<unsigned char>(size_t(width) * 3 * rows)};
        for (int y = 0; y < rows; ++y)
            make(first + y, width, &made.pixels[size_t(y) * width * 3]);
        const TestImage want = Transformed(made, mode, 0, 100);
        for (size_t i = 0; i < size_t(width) * rows * 3 && difference.empty(); ++i) {
            const size_t pixel = i / 3;
            if (got[pixel * 4 + i % 3] != want.pixels[i])
                difference = "row " + std::to_string(first + int(pixel / width)) + " column " +
                             std::to_string(pixel % width) + " byte " + std::to_string(i % 3) + ": " +
                             std::to_string(got[pixel * 4 + i % 3]) + ", want " + std::to_string(want.pixels[i]);
        }
        return difference.empty() ? 1 : 0;
    });
    return read || !difference.empty() ? difference : "cannot be read back";
}

// Ramps that compress well and shift from row to row, so that a row put in
// the place of another shows.
void Ramps(int y, int width, unsigned char* row)
{
    for (int x = 0; x < width; ++x) {
        row[x * 3] = static_cast<unsigned char>(x + 2 * y);
        row[x * 3 + 1] = static_cast<unsigned char>(x / 3 + y);
        row[x * 3 + 2] = static_cast<unsigned char>(5 * x + 7 * y);
    }
}

TEST(HostStreaming, APictureLargerThanTheHostOnceTookIsFilteredExactly)
{
    // 72 megapixels: 288,000,000 bytes at four a pixel, more than the 256 MiB
    // a whole image could have.
    const int width = 9000, height = 8000;
    const std::string folder = FreshFolder("large");
    const std::string input = folder + "\\ramps.png", output = folder + "\\out.png";
    ASSERT_TRUE(WriteStripedImage(input, width, height, Ramps));
    const HostRun run = RunHost({"--settings-dir", folder + "\\s", "--mode", "1", "--accept", input, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "ramps.png [" + std::string(40, '#') + "] 100%\n  saved " + output + "\n");
    // Every pixel grey, so written as 8-bit grey: a decision over the whole picture.
    const std::string png = Text(FileBytes(output));
    ASSERT_GT(png.size(), 25u);
    EXPECT_EQ(int(png[24]), 8) << "bits a sample";
    EXPECT_EQ(int(png[25]), 0) << "colour type";
    EXPECT_EQ(StripedDifference(output, width, height, Ramps, 1), "");
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"out.png", "ramps.png", "s"}))
        << "no spool or scratch file left behind";
}

struct SameCase {
    const char* name;
    TestImage image;
    const char* module;  // a stand-in's file name, or null for the real module
    std::vector<std::string> options;  // the mode and what else the runs are given
};

// Inputs whose pixels make the writer decide: alpha that varies, alpha that
// is all opaque, a grey result but for one pixel in the last row (through a
// module that inverts), more colours than a palette holds, black and white
// pixels that a TIFF output's Group 4 coding keeps bilevel; and a module
// that hands rows back out of order.
std::vector<SameCase> SameCases()
{
    TestImage greyButOne = GradientImage(53, 41);
    for (size_t i = 0; i < greyButOne.pixels.size(); i += 3)
        greyButOne.pixels[i + 1] = greyButOne.pixels[i + 2] = greyButOne.pixels[i];
    greyButOne.pixels[greyButOne.pixels.size() - 2] ^= 0x40;
    TestImage opaque = PatternImage(47, 29, 4);
    for (size_t i = 3; i < opaque.pixels.size(); i += 4)
        opaque.pixels[i] = 255;
    TestImage blackAndWhite = PatternImage(75, 53, 3);
    for (size_t i = 0; i < blackAndWhite.pixels.size(); i += 3)
        blackAndWhite.pixels[i] = blackAndWhite.pixels[i + 1] = blackAndWhite.pixels[i + 2] =
            blackAndWhite.pixels[i] < 128 ? 0 : 255;
    const std::vector<std::string> tint = {"--mode", "3", "--hue", "150"};
    return {
        {"alpha", PatternImage(61, 47, 4), nullptr, tint},
        {"opaque", opaque, nullptr, tint},
        {"grey_but_one", greyButOne, "fake_stray_filter.dll", {}},
        {"colours", PatternImage(97, 83, 3), nullptr, tint},
        {"fax", blackAndWhite, nullptr, {"--mode", "0", "--compression", "g4"}},
        {"scrambled", PatternImage(67, 43, 3), "fake_scramble_filter.dll", {}},
    };
}

// What the stand-in that hands rows back scrambled makes of a picture.
TestImage Scrambled(TestImage image)
{
    const int half = image.width / 2;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if ((x < half && y % 5 == 4) || (x >= half && y % 3 != 0))
                continue;
            unsigned char* pixel = &image.pixels[(size_t(y) * image.width + x) * image.channels];
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<unsigned char>(255 - pixel[c]);
        }
    }
    return image;
}

TEST(HostStreaming, AStreamedImageComesOutAsTheHeldOneWhateverItsPixels)
{
    const std::string folder = FreshFolder("same");
    const char* inputs[] = {".png", ".tif", ".bmp"};
    const char* outputs[] = {".png", ".tif", ".gif", ".bmp", ".jpg"};
    for (const SameCase& c : SameCases()) {
        const std::string in = folder + "\\" + c.name;
        CreateDirectoryA(in.c_str(), nullptr);
        std::vector<std::string> pairs, names;
        for (const char* input : inputs) {
            // A bitmap input keeps no alpha.
            if (c.image.channels == 4 && std::string(input) == ".bmp")
                continue;
            const std::string source = in + "\\in" + input;
            ASSERT_TRUE(WriteTestImage(source, c.image)) << c.name << input;
            for (const char* output : outputs) {
                names.push_back(std::string(input + 1) + output);
                pairs.insert(pairs.end(), {source, "OUT\\" + names.back()});
            }
        }
        std::vector<std::string> common = {"--settings-dir", folder + "\\s", "--accept"};
        common.insert(common.end(), c.options.begin(), c.options.end());
        if (c.module != nullptr)
            common.insert(common.end(), {"--module", BinFolder() + c.module});
        std::vector<std::string> held = common, streamed = common;
        // Strips of a few rows, and a spool mostly in its file.
        streamed.insert(streamed.end(), {"--test-stream", "1000"});
        for (const std::string& pair : pairs) {
            held.push_back(Replaced(pair, "OUT\\", in + "\\held_"));
            streamed.push_back(Replaced(pair, "OUT\\", in + "\\streamed_"));
        }
        const HostRun heldRun = RunHost(held), streamedRun = RunHost(streamed);
        EXPECT_EQ(heldRun.exitCode, 0) << c.name << "\n" << heldRun.err;
        EXPECT_EQ(Replaced(streamedRun.out, "\\streamed_", "\\held_"), heldRun.out) << c.name;
        EXPECT_EQ(Replaced(streamedRun.err, "\\streamed_", "\\held_"), heldRun.err) << c.name;
        for (const std::string& name : names) {
            const std::vector<unsigned char> want = FileBytes(in + "\\held_" + name);
            EXPECT_FALSE(want.empty()) << c.name << " " << name;
            EXPECT_TRUE(FileBytes(in + "\\streamed_" + name) == want) << c.name << " " << name;
        }
        if (std::string(c.name) == "scrambled") {
            TestImage written;
            ASSERT_TRUE(ReadTestImage(in + "\\streamed_png.png", 3, &written));
            EXPECT_TRUE(written.pixels == Scrambled(c.image).pixels) << "rows handed back out of order and in part";
        }
        if (std::string(c.name) == "fax") {
            EXPECT_EQ(WicQuery(in + "\\streamed_png.tif", 0, L"/ifd/{ushort=259}"), "4") << "Group 4";
            EXPECT_EQ(WicQuery(in + "\\streamed_png.tif", 0, L"/ifd/{ushort=258}"), "1") << "bits a sample";
        }
        if (std::string(c.name) == "grey_but_one") {
            const std::string png = Text(FileBytes(in + "\\streamed_png.png"));
            ASSERT_GT(png.size(), 25u);
            EXPECT_EQ(int(png[25]), 2) << "one coloured pixel in the last row keeps the PNG in colour";
        }
    }
}

// The last line of a batch run with --test-budget: the pipeline's counts and
// the process's peak working set.
struct RunCounts {
    long long budget, together, alone;
    int images;
    long long peak;
};

int ParseRunCounts(const std::string& out, RunCounts* counts)
{
    const size_t last = out.rfind("budget ");
    return last != std::string::npos &&
           sscanf(out.c_str() + last,
                  "budget %lld: held %lld together, %lld alone, %d images at once; peak working set %lld",
                  &counts->budget, &counts->together, &counts->alone, &counts->images, &counts->peak) == 5;
}

TEST(HostStreaming, AStreamedBatchHoldsAFewStripsOfItsImages)
{
    // Two pictures of 24 megapixels in uncompressed TIFFs, whose decoder reads
    // the rows it is asked for, into PNGs, whose encoder streams: held whole,
    // each takes 72,000,000 bytes; streamed, a few strips.
    const int width = 6000, height = 4000;
    const long long pixelBytes = 3LL * width * height;
    const std::string folder = FreshFolder("bounded");
    const std::string input = folder + "\\in.tif";
    ASSERT_TRUE(WriteStripedImage(input, width, height, Ramps));
    RunCounts counts[2];
    for (int streamed = 0; streamed < 2; ++streamed) {
        const std::string out = folder + (streamed ? "\\streamed" : "\\held");
        CreateDirectoryA(out.c_str(), nullptr);
        const HostRun run = RunHost({"--jobs", "2", "--test-budget", "2000000000", "--test-stream",
                                     streamed ? "1000000" : "250000000", "--settings-dir", folder + "\\s", "--mode",
                                     "1", "--accept", input, out + "\\a.png", input, out + "\\b.png"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(ParseRunCounts(run.out, &counts[streamed])) << run.out;
        EXPECT_EQ(StripedDifference(out + "\\b.png", width, height, Ramps, 1), "") << streamed;
    }
    EXPECT_TRUE(FileBytes(folder + "\\streamed\\a.png") == FileBytes(folder + "\\held\\a.png"));
    const RunCounts& held = counts[0];
    const RunCounts& streamed = counts[1];
    EXPECT_GE(std::max(held.together, held.alone), pixelBytes) << "the held images' pixels are counted";
    EXPECT_GE(held.peak, pixelBytes) << "the system sees the held pixels";
    EXPECT_LT(streamed.together, pixelBytes / 2) << "two streamed images together";
    EXPECT_LT(streamed.alone, pixelBytes / 4);
    EXPECT_LT(streamed.peak, pixelBytes) << "peak working set of the streamed run";
    EXPECT_LT(streamed.peak * 3, held.peak) << "held " << held.peak << ", streamed " << streamed.peak;
}

// A file whose headers name a picture of this size, and no pixels worth the name.
std::string PngHeader(int width, int height)
{
    std::string ihdr;
    for (int value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += char(value >> shift & 0xFF);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunkBytes({"IHDR", ihdr}) +
           PngChunkBytes({"IDAT", std::string("\x78\x01\x01\x00\x00\xFF\xFF", 7)}) + PngChunkBytes({"IEND", ""});
}

std::string Le(unsigned value, int bytes)
{
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += char(value >> (8 * i) & 0xFF);
    return text;
}

std::string JpegHeader(int width, int height)
{
    const std::string frame = std::string("\x08", 1) + char(height >> 8) + char(height & 0xFF) + char(width >> 8) +
                              char(width & 0xFF) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return std::string("\xFF\xD8", 2) + JpegSegmentBytes({0xC0, frame}) + std::string("\xFF\xD9", 2);
}

std::string BmpHeader(int width, int height)
{
    return "BM" + Le(54, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(unsigned(width), 4) + Le(unsigned(height), 4) +
           Le(1, 2) + Le(24, 2) + std::string(24, '\0');
}

std::string GifHeader(int width, int height, int frames)
{
    std::string file = "GIF89a" + Le(unsigned(width), 2) + Le(unsigned(height), 2) + std::string(3, '\0');
    for (int i = 0; i < frames; ++i)
        file += "," + Le(0, 2) + Le(0, 2) + Le(unsigned(width), 2) + Le(unsigned(height), 2) +
                std::string("\x00\x08\x00", 3);
    return file + ";";
}

// An uncompressed RGB TIFF in one strip that names this size; its one strip is small.
std::string TiffHeader(int width, int height)
{
    TiffTestPage page = {GradientImage(2, 2), {}};
    page.fields = {{256, 3, 1, TiffShortValue(width, 0)},
                   {257, 3, 1, TiffShortValue(height, 0)},
                   {278, 3, 1, TiffShortValue(height, 0)}};
    return TiffFile({page}, 0);
}

// A compressed TIFF in one strip of rows so deep that their bytes, multiplied
// out, pass what 64 bits hold: 65535 samples of 65536 bits each.
std::string DeepTiffHeader(int width, int height)
{
    TiffTestPage page = {GradientImage(2, 2), {}};
    page.fields = {{256, 4, 1, TiffLongValue(unsigned(width), 0)},
                   {257, 4, 1, TiffLongValue(unsigned(height), 0)},
                   {258, 4, 1, TiffLongValue(65536, 0)},
                   {259, 3, 1, TiffShortValue(8, 0)},
                   {277, 3, 1, TiffShortValue(65535, 0)},
                   {278, 4, 1, TiffLongValue(unsigned(height), 0)}};
    return TiffFile({page}, 0);
}

struct RefusalCase {
    const char* name;
    std::string file;
    const char* input;  // its extension
    const char* output;
    const char* cause;  // what the refusal's line says before the largest free block, or the whole line
    long long holds;    // MiB that decoder or encoder holds; 0: no figure of the address space follows
};

TEST(HostStreaming, APictureTooLargeForTheDecoderOrEncoderIsRefusedBeforeAnyWork)
{
    const RefusalCase cases[] = {
        {"png", PngHeader(100000, 100000), ".png", ".png",
         "100000 x 100000 pixels is too large for this host: the PNG decoder holds 28611 MiB of it in one block",
         28611},
        {"jpg", JpegHeader(60000, 60000), ".jpg", ".jpg",
         "60000 x 60000 pixels is too large for this host: the JPEG decoder holds 10300 MiB of it in one block",
         10300},
        {"bmp", BmpHeader(30000, 30000), ".bmp", ".png",
         "30000 x 30000 pixels is too large for this host: the BMP decoder holds 2575 MiB of it in one block", 2575},
        {"gif", GifHeader(40000, 40000, 2), ".gif", ".gif",
         "its 2 pictures are too large for this host: the GIF decoder holds 3052 MiB of them in one block", 3052},
        // The TIFF decoder reads an uncompressed strip as asked; the TIFF
        // encoder holds a little more than the whole image.
        {"tif", TiffHeader(30000, 30000), ".tif", ".tif",
         "30000 x 30000 pixels is too large for this host: the TIFF encoder holds 2833 MiB of it in one block", 2833},
        // Every buffer holds whole rows: a row of two million pixels would be
        // tens of megabytes in each.
        {"wide", BmpHeader(2000000, 10), ".bmp", ".png",
         "2000000 x 10 pixels is too large for this host: rows of 2000000 pixels are wider than the 1048576 it "
         "streams",
         0},
        // Sizes whose bytes pass what 64 bits hold are refused as what they are.
        {"widest", PngHeader(2147483647, 2147483647), ".png", ".png",
         "2147483647 x 2147483647 pixels is too large for this host: rows of 2147483647 pixels are wider than the "
         "1048576 it streams",
         0},
        {"deep", DeepTiffHeader(1048576, 32768), ".tif", ".png",
         "1048576 x 32768 pixels is too large for this host: the TIFF decoder holds 8796093022208 MiB of it in one "
         "block",
         8796093022208LL},
        {"fits", PngHeader(8000, 8000), ".png", ".png", "cannot be read: the file is damaged or truncated", 0},
    };
    const std::string folder = FreshFolder("refused");
    for (const RefusalCase& c : cases) {
        const std::string input = folder + "\\" + c.name + c.input;
        const std::string output = folder + "\\out_" + c.name + c.output;
        const std::string settings = folder + "\\settings_" + c.name;
        ASSERT_TRUE(PutFileBytes(input, c.file)) << c.name;
        const HostRun run = RunHost({"--module", BinFolder() + "fake_dialog_filter.dll", "--settings-dir", settings,
                                     "--accept", input, output});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name << ": no progress, the module was not called";
        EXPECT_FALSE(FileExists(settings + "\\fake_filter.log")) << c.name << ": the module was called";
        EXPECT_FALSE(FileExists(output)) << c.name;
        const std::string start = "monohost: " + input + ": " + c.cause;
        ASSERT_EQ(run.err.compare(0, start.size(), start), 0) << c.name << "\n" << run.err;
        EXPECT_EQ(CountLines(run.err), 1) << c.name << "\n" << run.err;
        if (c.holds == 0)
            continue;
        long long largest = 0;
        char unit[8] = {};
        EXPECT_EQ(sscanf(run.err.c_str() + start.size(),
                         ", and the largest free block of the address space is %lld %7s", &largest, unit),
                  2)
            << c.name << "\n" << run.err;
        EXPECT_STREQ(unit, "MiB") << c.name;
        EXPECT_GT(largest, 0) << c.name;
        EXPECT_LT(largest, c.holds) << c.name;
    }
}

struct StreamFaultCase {
    const char* name;
    const char* fault;
    int exitCode;
    const char* cause;  // of the output's line, or null for the line of a stopped run
};

// A streamed image's spool and scratch files are files beside the output
// like its temporary file, written with the same faults of tests: a stop or
// a full disk while it is filtered or written leaves only the input.
TEST(HostStreaming, AStreamedImageStoppedOrFailedLeavesNothingBehind)
{
    // Noise, which no encoder makes smaller than its spool: 4,500,000 bytes of
    // rows, of which the spool's file holds all but its memory's 22 rows.
    const int width = 1500, height = 1000;
    const StreamFaultCase cases[] = {
        {"a stop while it is filtered", "stop:2000000", 2, nullptr},
        {"a stop while it is written", "stop:4450000", 2, nullptr},
        {"a full disk while it is filtered", "disk-full:2000000", 1, "the disk is full"},
        {"a full disk while it is written", "disk-full:4450000", 1, "the disk is full"},
        {"a read-only folder", "read-only-folder", 1, "access denied"},
    };
    const std::string folder = FreshFolder("stream_faults");
    const std::string input = folder + "\\noise.bmp";
    TestImage noise = PatternImage(width, height, 3);
    unsigned state = 7;
    for (unsigned char& byte : noise.pixels) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    ASSERT_TRUE(WriteTestImage(input, noise));
    const std::string output = folder + "\\out.png";
    for (const StreamFaultCase& c : cases) {
        const HostRun run = RunHost({"--test-stream", "100000", "--test-fault", c.fault, "--settings-dir",
                                     folder + "\\s", "--mode", "3", "--hue", "100", "--accept", input, output});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.err;
        if (c.cause == nullptr) {
            EXPECT_EQ(run.err, "monohost: stopped: 1 of 1 images not written\n") << c.name;
        } else {
            EXPECT_EQ(run.err.find("monohost: " + output + ": cannot be written: "), 0u) << c.name << "\n" << run.err;
            EXPECT_NE(run.err.find(c.cause), std::string::npos) << c.name << "\n" << run.err;
            EXPECT_EQ(CountLines(run.err), 1) << c.name << "\n" << run.err;
        }
        EXPECT_EQ(run.out.find("saved"), std::string::npos) << c.name;
        EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"noise.bmp", "s"})) << c.name;
    }
    // Without a fault the same run writes the image: the faults above fell
    // where they were meant to.
    const HostRun run = RunHost({"--test-stream", "100000", "--settings-dir", folder + "\\s", "--mode", "3", "--hue",
                                 "100", "--accept", input, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(FileBytes(output).size(), 4450000u);
}

}  // namespace
