// Odd and hostile files through monohost, each made here from a plain image
// with the tests' own container code: what the output holds, what the
// warnings say, and (as for every host test) that the output passes its
// format's validator.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"
#include "tests/host/support/test_images.h"
#include "tests/host/support/wic_readback.h"

namespace {

// Goes through a string of raw bytes, NULs and all, since the chunk and segment readers below take
// strings and whole files are compared with ==.
std::string FileText(const std::string& path)
{
    const std::vector<unsigned char> bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The file stays on disk as plain plus the extension, and a second call with the same folder and
// extension writes to the same path. A failed write is recorded but does not stop the test. The
// bytes returned are what the cases splice chunks and segments into; the bitmap test gives the
// file itself to the host.
std::string Plain(const std::string& folder, const std::string& extension, const TestImage& image)
{
    const std::string path = folder + "\\plain" + extension;
    EXPECT_TRUE(WriteTestImage(path, image)) << path;
    return FileText(path);
}

// Keeps file order and repeats, so that comparing the list with an expected one shows a chunk that
// was doubled or moved as well as one that is missing.
std::vector<std::string> ChunkTypes(const std::string& png)
{
    std::vector<std::string> types;
    for (const PngChunk& chunk : PngChunks(png))
        types.push_back(chunk.type);
    return types;
}

// Gives copies in file order, and an empty list where the type is absent, so a caller that takes
// element 0 needs to know that there is one.
std::vector<PngChunk> ChunksOf(const std::string& png, const std::string& type)
{
    std::vector<PngChunk> found;
    for (const PngChunk& chunk : PngChunks(png))
        if (chunk.type == type)
            found.push_back(chunk);
    return found;
}

// An ICC profile of the tests' own kind, of this data colour space.
std::string ProfileOf(const char* space, int seed)
{
    std::string profile = TestProfile(600, seed);
    // Bytes 16 to 19 of an ICC header hold the data colour space. The name must be exactly four
    // characters, such as GRAY or CMYK: another length would shift all that follows it in the
    // profile.
    profile.replace(16, 4, space);
    return profile;
}

std::string IccSegment(const std::string& profile)
{
    // The payload of an APP2 segment: the NUL-ended identifier, then part number 1 of 1. Those 14
    // bytes and the segment's own two length bytes leave 65,519 for the profile, which has to fit
    // whole as there is no second part.
    return Literal("ICC_PROFILE\0\x01\x01") + profile;
}

std::string CompressedProfile(const std::string& name, const std::string& profile)
{
    // The first zero byte ends the name and the second is the compression method, 0 for zlib. A
    // zTXt chunk has the same layout, with its keyword in place of the name.
    return name + Literal("\0\0") + StoredZlib(profile);
}

// EXIF data as a raw profile in text, as some tools keep it in a PNG.
std::string RawExifProfile(const std::string& exif)
{
    // The length line counts the bytes before they become digits, and with them the six of the
    // Exif header put in front, hence the + 6.
    std::string text = "\nexif\n" + std::to_string(exif.size() + 6) + "\n";
    const std::string bytes = Literal("Exif\0\0") + exif;
    // Two hex digits and the NUL that snprintf writes.
    char digits[3];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast a byte from 0x80 up could be widened as a negative number: 0xE1 would
        // print as ffffffe1, which the small buffer would cut to ff.
        snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
        text += digits;
        // Breaks the line after each 36 bytes, which is 72 digits. Where the byte count is a
        // multiple of 36 the text ends in two line breaks, this one and the one added at the
        // return.
        if (i % 36 == 35)
            text += '\n';
    }
    return text + "\n";
}

// The module's conversion of one colour (0xRRGGBB), as blue, green, red.
std::string TransformedColour(unsigned colour, int mode, int hue, int saturation)
{
    // Pixels are stored blue first, so the lowest byte of the number goes in first: 0xC08040
    // becomes 40, 80, C0. The casts keep just the low eight bits of each shifted value.
    TestImage pixel = {1, 1, 3, {static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8),
                                 static_cast<unsigned char>(colour >> 16)}};
    const TestImage result = Transformed(pixel, mode, hue, saturation);
    // A caller that writes PNG samples must reverse this order, and the palette test adds one
    // alpha byte to compare it with a pixel of four.
    return std::string(result.pixels.begin(), result.pixels.end());
}

// Two bytes, high byte first, as PNG and JPEG store their numbers: 300 becomes 01 2C. Bits above
// the sixteenth are lost.
std::string Be16(unsigned value)
{
    // The braces make a string of these two characters; with parentheses the first would be taken
    // as a repeat count for the second.
    return std::string{char(value >> 8), char(value)};
}

// One run of the host: the input to write, the options, and what must come of it. The strings held
// as const char* are not owned, so a name built at run time has to outlive the call of RunCases.
struct OddCase {
    // Also part of the names of the output file and the settings folder, so it must be unique
    // within a test's folder. Input names may repeat, because the input is written afresh for each
    // case.
    const char* name;
    const char* input;   // the file's name, whose extension is its format
    std::string bytes;
    // With its dot, as it is added straight to the name: "cmyk_tif" and ".tif" give
    // out_cmyk_tif.tif.
    const char* output;  // extension
    std::vector<std::string> options;
    std::vector<std::string> warnings;  // each on one line of stderr, and no other lines
    // Gets the output's bytes and the case's name, not its path; a check that decodes the picture
    // builds the path itself. It may be null where the warnings are all that matters.
    std::function<void(const std::string& output, const std::string& what)> check;
};

// Runs the cases in order. A mismatch in exit code or warnings is recorded and the case goes on to
// its check; a fatal assertion inside a check ends that check alone, and the next case still runs.
void RunCases(const std::string& folder, const std::vector<OddCase>& cases)
{
    for (const OddCase& c : cases) {
        const std::string input = folder + "\\" + c.input;
        const std::string output = folder + "\\out_" + c.name + c.output;
        // A failure here leaves RunCases with the remaining cases not run, though the test that
        // called it carries on after the call.
        ASSERT_TRUE(PutFileBytes(input, c.bytes)) << c.name;
        // Each case has a settings folder of its own, so what one run may save there cannot change
        // the next.
        std::vector<std::string> args = {"--settings-dir", folder + "\\settings_" + c.name, "--accept"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(input);
        args.push_back(output);
        const HostRun run = RunHost(args);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        const std::vector<std::string> lines = Lines(run.err);
        // The count catches lines that nobody expected, and the search below catches wrong ones. A
        // warning's text must therefore be specific enough to be found in one line and no more.
        EXPECT_EQ(lines.size(), c.warnings.size()) << c.name << ":\n" << run.err;
        for (const std::string& warning : c.warnings)
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.find(warning) != std::string::npos; }),
                      1)
                << c.name << ": " << warning << "\n" << run.err;
        if (c.check)
            c.check(FileText(output), c.name);
    }
}

// PNG's rules for the chunks a PNG holds: at most one of each colour chunk,
// a profile or sRGB, compressed text that inflates.
TEST(HostOddFiles, CopiedPngChunksKeepPngsRules)
{
    const std::string folder = FreshFolder("png_rules");
    const std::string png = Plain(folder, ".png", PatternImage(9, 7, 3));
    const std::string profile = TestProfile(500, 7);
    const PngChunk iccp = {"iCCP", CompressedProfile("a profile", profile)};
    // The value is the gamma times 100,000: 0xB18F is 45,455, about 1/2.2. The second chunk in the
    // two_gammas case holds 0x8000, so the two can be told apart.
    const PngChunk gamma = {"gAMA", Literal("\0\0\xB1\x8F")};
    const PngChunk text = {"zTXt", Literal("Comment\0\0") + StoredZlib("a compressed comment")};
    // Makes a check that the output holds just these chunks, in this order, beside the three that
    // are left out below. The list is captured by value because the check is run long after the
    // argument is gone.
    const auto types = [](const std::vector<std::string>& want) {
        return [want](const std::string& file, const std::string& what) {
            std::vector<std::string> got = ChunkTypes(file);
            got.erase(std::remove_if(got.begin(), got.end(),
                                     [](const std::string& type) { return type == "IHDR" || type == "IDAT" ||
                                                                          type == "IEND"; }),
                      got.end());
            EXPECT_EQ(got, want) << what;
        };
    };
    // The last two cases mix good and bad chunks of one type, so that dropping the type as a whole
    // would fail too. In keyword_and_values a keyword starts with a space, another has two spaces
    // together, the gamma is zero and the rendering intent is 5 where PNG defines 0 to 3; the one
    // plain Title is to stay.
    const std::vector<OddCase> cases = {
        {"profile_and_srgb", "profile_and_srgb.png", WithPngChunks(png, {iccp, {"sRGB", Literal("\0")}}), ".png",
         {"--mode", "3", "--hue", "200"},
         {"not kept in the PNG file: the PNG's sRGB chunk (the colour profile names the colour space"},
         [&](const std::string& file, const std::string& what) {
             types({"iCCP"})(file, what);
             // Reads the output back through WIC, so the profile must also inflate to the same
             // bytes for a decoder that is not the tests' own.
             std::vector<WicFrame> frames;
             ASSERT_TRUE(ReadWicFrames(folder + "\\out_profile_and_srgb.png", &frames)) << what;
             EXPECT_TRUE(frames[0].profile == profile) << what;
         }},
        {"two_gammas", "two_gammas.png", WithPngChunks(png, {gamma, {"gAMA", Literal("\0\0\x80\x00")}}), ".png",
         {"--mode", "3"},
         {"two_gammas.png: warning: a second gAMA chunk is not kept"},
         [&](const std::string& file, const std::string& what) {
             types({"gAMA"})(file, what);
             EXPECT_EQ(ChunksOf(file, "gAMA")[0].data, gamma.data) << what << ": the first one";
         }},
        {"second_profile", "second_profile.png", WithPngChunks(png, {iccp, {"iCCP", Literal("junk\0\0junk")}}),
         ".png", {"--mode", "3"}, {"second_profile.png: warning: a second iCCP chunk is not kept"},
         [&](const std::string& file, const std::string& what) {
             types({"iCCP"})(file, what);
             // Compares the chunk's data as stored, name and compressed stream included, and not
             // just the profile inside it.
             EXPECT_EQ(ChunksOf(file, "iCCP")[0].data, iccp.data) << what;
         }},
        {"text_not_inflating", "text_not_inflating.png",
         WithPngChunks(png, {text, {"zTXt", Literal("Comment\0\0\x78\x9C not deflate")},
                             {"iTXt", Literal("Title\0\x01\0en\0\0\x78\x9C cut")}}),
         ".png", {"--mode", "3"},
         {"text_not_inflating.png: warning: the PNG's zTXt chunk at byte",
          "text_not_inflating.png: warning: the PNG's iTXt chunk at byte"},
         types({"zTXt"})},
        {"keyword_and_values", "keyword_and_values.png",
         WithPngChunks(png, {{"tEXt", Literal(" Title\0leading space")},
                             {"zTXt", Literal("Ti  tle\0\0") + StoredZlib("two spaces")},
                             {"gAMA", Literal("\0\0\0\0")}, {"sRGB", Literal("\x05")},
                             {"tEXt", Literal("Title\0kept")}}),
         ".png", {"--mode", "3"},
         {"the PNG's tEXt chunk at byte", "the PNG's zTXt chunk at byte", "the PNG's gAMA chunk at byte",
          "the PNG's sRGB chunk at byte"},
         types({"tEXt"})},
    };
    RunCases(folder, cases);
}

// A profile is carried only onto a picture of its colour space, as written.
TEST(HostOddFiles, AProfileGoesOnlyWhereItDescribesThePicture)
{
    const std::string folder = FreshFolder("profiles");
    const std::string jpeg = Plain(folder, ".jpg", GradientImage(16, 12));
    const std::string png = Plain(folder, ".png", PatternImage(9, 7, 3));
    const std::string grey = ProfileOf("GRAY", 3), cmyk = ProfileOf("CMYK", 4);
    // The extension selects how to look for a profile: the start of each JPEG segment's payload,
    // or the PNG's iCCP chunks. It is captured by value, as the check outlives this call.
    const auto noProfile = [&](const std::string& extension) {
        return [extension](const std::string& file, const std::string& what) {
            if (extension == ".jpg") {
                for (const JpegSegment& segment : JpegSegments(file))
                    EXPECT_NE(segment.payload.compare(0, 11, "ICC_PROFILE"), 0) << what;
            } else {
                EXPECT_TRUE(ChunksOf(file, "iCCP").empty()) << what;
            }
        };
    };
    // Builds the whole warning, so a case fails if the format, the colour space or the kind of
    // picture is named wrongly.
    const auto notKept = [](const std::string& format, const std::string& space, const char* picture) {
        return "not kept in the " + format + " file: the colour profile (of the " + space +
               " colour space, which does not describe " + picture + " picture)";
    };
    // The same grey profile on the same colour JPEG is dropped with mode 3 and kept with mode 0,
    // whose output is grey: what counts is the picture written, not the one read.
    const std::vector<OddCase> cases = {
        {"grey_on_colour_jpg", "grey_on_colour.jpg", WithJpegSegments(jpeg, {{0xE2, IccSegment(grey)}}), ".jpg",
         {"--mode", "3"}, {notKept("JPEG", "GRAY", "a colour")}, noProfile(".jpg")},
        {"grey_on_colour_png", "grey_on_colour.jpg", WithJpegSegments(jpeg, {{0xE2, IccSegment(grey)}}), ".png",
         {"--mode", "3"}, {notKept("PNG", "GRAY", "a colour")}, noProfile(".png")},
        {"cmyk_jpg", "cmyk.jpg", WithJpegSegments(jpeg, {{0xE2, IccSegment(cmyk)}}), ".jpg", {"--mode", "4"},
         {notKept("JPEG", "CMYK", "a colour")}, noProfile(".jpg")},
        {"cmyk_tif", "cmyk.jpg", WithJpegSegments(jpeg, {{0xE2, IccSegment(cmyk)}}), ".tif", {"--mode", "4"},
         {notKept("TIFF", "CMYK", "a colour")},
         [&](const std::string&, const std::string& what) {
             std::vector<WicFrame> frames;
             ASSERT_TRUE(ReadWicFrames(folder + "\\out_cmyk_tif.tif", &frames)) << what;
             EXPECT_EQ(frames[0].profile, "") << what;
         }},
        // A grey profile on the grey picture that the weighted mode makes: an
        // 8-bit grey PNG, profile and all.
        {"grey_on_grey", "grey.jpg", WithJpegSegments(jpeg, {{0xE2, IccSegment(grey)}}), ".png", {"--mode", "0"}, {},
         [&](const std::string& file, const std::string& what) {
             ASSERT_GT(file.size(), 25u) << what;
             // Byte 25 is the colour type: 8 bytes of signature, 8 of chunk length and type, 4
             // each of width and height, and 1 of bit depth come before it. Type 0 is grey and 2
             // is RGB.
             EXPECT_EQ(int(file[25]), 0) << what << ": colour type";
             ASSERT_EQ(ChunksOf(file, "iCCP").size(), 1u) << what;
             // A JPEG's profile has no name but an iCCP chunk needs one, so the name "ICC profile"
             // is part of what is expected here.
             EXPECT_EQ(ChunksOf(file, "iCCP")[0].data, CompressedProfile("ICC profile", grey)) << what;
         }},
        // An RGB profile keeps a grey picture RGB, as before.
        {"rgb_on_grey", "rgb.png", WithPngChunks(png, {{"iCCP", CompressedProfile("rgb", TestProfile(500, 5))}}),
         ".png", {"--mode", "0"}, {},
         [&](const std::string& file, const std::string& what) {
             ASSERT_GT(file.size(), 25u) << what;
             EXPECT_EQ(int(file[25]), 2) << what << ": colour type";
             EXPECT_EQ(ChunksOf(file, "iCCP").size(), 1u) << what;
         }},
    };
    RunCases(folder, cases);
}

// A PNG as a common image tool writes it: its colour, text, background and
// time come through without a word; the background as the filter made it,
// in the output's colour type, and the time that of this write.
TEST(HostOddFiles, ACommonPngGetsNoWarning)
{
    const std::string folder = FreshFolder("common");
    // Three different channel values, so that a swap of red and blue would show.
    const unsigned background = 0xC08040;
    // For an RGB picture bKGD holds three 16-bit samples, red first, so this background is 00C0
    // 0080 0040. The tIME value is a fixed one that the output must not repeat.
    const std::string png = WithPngChunks(
        Plain(folder, ".png", PatternImage(11, 8, 3)),
        {{"gAMA", Literal("\0\0\xB1\x8F")},
         {"cHRM", Literal("\0\0\x7A\x26\0\0\x80\x84\0\0\xFA\0\0\0\x80\xE8\0\0\x75\x30\0\0\xEA\x60\0\0\x3A\x98\0\0"
                          "\x17\x70")},
         {"bKGD", Be16(background >> 16) + Be16(background >> 8 & 0xFF) + Be16(background & 0xFF)},
         {"tIME", Literal("\x07\xE8\x05\x06\x07\x08\x09")},
         {"tEXt", Literal("Software\0a common tool")}});
    // The last number is the PNG colour type expected: mode 0 gives a grey file, whose bKGD is one
    // sample, and the other two give RGB with three.
    struct {
        int mode, hue, saturation;
        int colourType;
    } runs[] = {{3, 200, 100, 2}, {0, 0, 100, 0}, {4, 30, 60, 2}};
    for (const auto& r : runs) {
        // Must stay alive until RunCases returns, since the case holds just a pointer to its
        // characters.
        const std::string name = "common_" + std::to_string(r.mode);
        SYSTEMTIME now;
        GetSystemTime(&now);
        // Laid out as a tIME chunk: two bytes of year, high byte first, then month, day, hour,
        // minute and second. With the largest unit first, and std::string comparing its characters
        // as unsigned bytes, string order is time order.
        const std::string before = Be16(now.wYear) + char(now.wMonth) + char(now.wDay) + char(now.wHour) +
                                   char(now.wMinute) + char(now.wSecond);
        RunCases(folder,
                 {{name.c_str(), "common.png", png, ".png",
                   {"--mode", std::to_string(r.mode), "--hue", std::to_string(r.hue), "--saturation",
                    std::to_string(r.saturation)},
                   {},
                   [&](const std::string& file, const std::string& what) {
                       ASSERT_GT(file.size(), 25u) << what;
                       EXPECT_EQ(int(file[25]), r.colourType) << what << ": colour type";
                       const std::string bgr = TransformedColour(background, r.mode, r.hue, r.saturation);
                       // The grey sample can be taken from the blue byte, as the three are equal
                       // in a grey. The casts stop a byte such as 0xC0 from being widened as a
                       // negative number, which would put FF in the high byte.
                       const std::string want =
                           r.colourType == 0
                               ? Be16(static_cast<unsigned char>(bgr[0]))
                               : Be16(static_cast<unsigned char>(bgr[2])) + Be16(static_cast<unsigned char>(bgr[1])) +
                                     Be16(static_cast<unsigned char>(bgr[0]));
                       ASSERT_EQ(ChunksOf(file, "bKGD").size(), 1u) << what;
                       EXPECT_EQ(ChunksOf(file, "bKGD")[0].data, want) << what;
                       ASSERT_EQ(ChunksOf(file, "tIME").size(), 1u) << what;
                       SYSTEMTIME after;
                       GetSystemTime(&after);
                       const std::string time = ChunksOf(file, "tIME")[0].data;
                       const std::string end = Be16(after.wYear) + char(after.wMonth) + char(after.wDay) +
                                               char(after.wHour) + char(after.wMinute) + char(after.wSecond);
                       // Both ends are included because the times are in whole seconds: a quick
                       // run may start, write and finish within the same one.
                       EXPECT_TRUE(time >= before && time <= end) << what << ": the time of this write, in UTC";
                       for (const char* type : {"gAMA", "cHRM", "tEXt"})
                           EXPECT_EQ(ChunksOf(file, type).size(), 1u) << what << ": " << type;
                   }}});
    }
    // Into formats that hold no background colour, it is named with the rest.
    RunCases(folder, {{"common_jpg", "common.png", png, ".jpg", {"--mode", "3"},
                       {"not kept in the JPEG file: the PNG chunks gAMA, cHRM, tEXt; the background colour (PNG bKGD)"},
                       nullptr}});
}

// A palette index past the palette's end is opaque black, the same in
// every run, with one warning; the output has no alpha for it.
TEST(HostOddFiles, APaletteIndexPastTheEndIsBlack)
{
    const std::string folder = FreshFolder("palette");
    // Three entries, so indices 0 to 2 are good and anything from 3 is past the end.
    const std::vector<unsigned> palette = {0xD02010, 0x10A040, 0x2040F0};
    std::vector<unsigned char> indices;
    // Of the 40 pixels, numbers 3, 10, 17, 24, 31 and 38 get the indices 6, 3, 5, 7, 4 and 6, so
    // each value from 3 to 7 occurs; the rest cycle through the three real entries.
    for (int i = 0; i < 8 * 5; ++i)
        indices.push_back(static_cast<unsigned char>(i % 7 == 3 ? 3 + i % 5 : i % 3));
    // Counted from the data and not written out, so the warning follows the pattern above. It
    // comes to 6 here.
    const size_t pastEnd = size_t(std::count_if(indices.begin(), indices.end(), [](unsigned char i) { return i >= 3; }));
    const std::string png = PalettePng(8, 5, palette, indices);
    const std::string warning = std::to_string(pastEnd) +
                                " pixels name colours past the end of the palette (3 entries): they are opaque black";
    // Lives outside the loop so that the file made with one job can be compared with the file made
    // with four.
    std::string first;
    for (const char* jobs : {"1", "4"}) {
        const std::string name = std::string("jobs_") + jobs;
        RunCases(folder, {{name.c_str(), "palette.png", png, ".png", {"--jobs", jobs, "--mode", "3", "--hue", "200"},
                           {"palette.png: warning: " + warning},
                           [&](const std::string& file, const std::string& what) {
                               ASSERT_GT(file.size(), 25u) << what;
                               EXPECT_EQ(int(file[25]), 2) << what << ": colour type, no alpha";
                               TestImage read;
                               // Read with four channels, though the file has no alpha, so that
                               // each pixel can be checked for being opaque as well.
                               ASSERT_TRUE(ReadTestImage(folder + "\\out_" + name + ".png", 4, &read)) << what;
                               for (size_t i = 0; i < indices.size(); ++i) {
                                   // Black goes through the same conversion as the real entries,
                                   // so what is expected is the filtered black. The saturation of
                                   // 100 stands for the option that the command line leaves out.
                                   const unsigned colour = indices[i] < 3 ? palette[indices[i]] : 0;
                                   const std::string want = TransformedColour(colour, 3, 200, 100) + '\xFF';
                                   EXPECT_EQ(std::string(&read.pixels[i * 4], &read.pixels[i * 4] + 4), want)
                                       << what << ": pixel " << i << ", entry " << int(indices[i]);
                               }
                               // The first run stores its file and then compares it with itself;
                               // the comparison has force from the second run on.
                               if (first.empty())
                                   first = file;
                               EXPECT_TRUE(file == first) << what << ": the same as the first run";
                           }}});
    }
}

// A resolution in dots a centimetre stays so in a JPEG, unit and value.
TEST(HostOddFiles, AResolutionInCentimetresStaysInCentimetres)
{
    const std::string folder = FreshFolder("centimetres");
    const std::string jpeg = Plain(folder, ".jpg", GradientImage(16, 12));
    const std::string png = Plain(folder, ".png", PatternImage(9, 7, 3));
    // The payload of an APP0 segment: five bytes of identifier, two of version, the unit at offset
    // 7, the two densities at 8 and 10, and an empty thumbnail. Unit 1 is dots an inch and 2 dots
    // a centimetre.
    const auto jfif = [](int units, int x, int y) {
        return JpegSegment{0xE0, Literal("JFIF\0\x01\x02") + char(units) + Be16(unsigned(x)) + Be16(unsigned(y)) +
                                     Literal("\0\0")};
    };
    const auto density = [&](int units, int x, int y) {
        return [=](const std::string& file, const std::string& what) {
            const std::vector<JpegSegment> segments = JpegSegments(file);
            ASSERT_FALSE(segments.empty()) << what;
            // JFIF requires its APP0 segment directly after the start of the image, so it is
            // looked for in first place only.
            ASSERT_EQ(segments[0].marker, 0xE0) << what;
            // Five bytes from offset 7 are the unit and both densities; the version and the
            // thumbnail size are left out of the comparison.
            EXPECT_EQ(segments[0].payload.substr(7, 5), jfif(units, x, y).payload.substr(7, 5)) << what;
        };
    };
    // PNG counts pixels a metre: 0x0AF0 is 2,800, which is 28 a centimetre. The first case has
    // different values across and down, 28 and 40, so exchanging them would fail.
    const std::vector<OddCase> cases = {
        {"jfif_cm", "cm.jpg", WithJpegSegments(jpeg, {jfif(2, 28, 40)}), ".jpg", {"--mode", "1"}, {},
         density(2, 28, 40)},
        {"png_cm", "cm.png", WithPngChunks(png, {{"pHYs", Literal("\0\0\x0A\xF0\0\0\x0A\xF0\x01")}}), ".jpg",
         {"--mode", "1"}, {}, density(2, 28, 28)},
        {"jfif_inch", "inch.jpg", WithJpegSegments(jpeg, {jfif(1, 300, 300)}), ".jpg", {"--mode", "1"}, {},
         density(1, 300, 300)},
    };
    RunCases(folder, cases);
}

// EXIF data in a PNG's raw text profile is EXIF data: carried as a JPEG's,
// as a PNG's eXIf, with a thumbnail of the filtered picture in place of its
// own, never as text.
TEST(HostOddFiles, ARawExifProfileIsExif)
{
    const std::string folder = FreshFolder("raw_exif");
    size_t linkAt = 0;
    // Fills linkAt, which the next line needs to make the thumbnail-free form that the outputs are
    // compared with, so these two lines must stay in this order.
    const std::string exif = CameraExif(6, "ZQ Camera", 300, &linkAt);
    const std::string cut = CameraExifWithoutThumbnail(exif, linkAt);
    const std::string png = WithPngChunks(
        Plain(folder, ".png", PatternImage(9, 7, 3)),
        {{"zTXt", Literal("Raw profile type exif\0\0") + StoredZlib(RawExifProfile(exif))}});
    // In the damaged case offset 40 of the text is past the short header and within the first line
    // of digits, so the two letters z spoil the data and not its length.
    const std::vector<OddCase> cases = {
        {"to_jpg", "raw.png", png, ".jpg", {"--mode", "3"}, {},
         [&](const std::string& file, const std::string& what) {
             std::string got;
             for (const JpegSegment& segment : JpegSegments(file))
                 if (segment.marker == 0xE1 && segment.payload.compare(0, 6, Literal("Exif\0\0")) == 0)
                     got = segment.payload.substr(6);
             // The thumbnail is taken out before comparing because the output has a new one; that
             // it is there at all is tested separately.
             EXPECT_TRUE(ExifWithoutThumbnail(got) == cut) << what << ": EXIF data of " << got.size() << " bytes";
             EXPECT_FALSE(ExifThumbnail(got).empty()) << what << ": no thumbnail of the filtered picture";
         }},
        {"to_png", "raw.png", png, ".png", {"--mode", "3"}, {},
         [&](const std::string& file, const std::string& what) {
             ASSERT_EQ(ChunksOf(file, "eXIf").size(), 1u) << what;
             // Nothing is cut off the front here, since an eXIf chunk holds the data without the
             // Exif header that a JPEG segment has.
             EXPECT_TRUE(ExifWithoutThumbnail(ChunksOf(file, "eXIf")[0].data) == cut) << what;
             EXPECT_TRUE(ChunksOf(file, "zTXt").empty()) << what << ": the raw profile is not kept as text";
         }},
        {"to_tif", "raw.png", png, ".tif", {"--mode", "3"},
         {"not kept in the TIFF file: the EXIF data (camera, date, place) beside the orientation"},
         nullptr},
        // Digits that cannot be read may hold a thumbnail all the same.
        {"damaged", "damaged.png",
         WithPngChunks(Plain(folder, ".png", PatternImage(9, 7, 3)),
                       {{"tEXt", Literal("Raw profile type exif\0") + RawExifProfile(exif).replace(40, 2, "zz")}}),
         ".png", {"--mode", "3"}, {"damaged.png: warning: the PNG's tEXt chunk at byte"},
         [&](const std::string& file, const std::string& what) {
             EXPECT_TRUE(ChunksOf(file, "tEXt").empty()) << what;
             EXPECT_TRUE(ChunksOf(file, "eXIf").empty()) << what;
         }},
    };
    RunCases(folder, cases);
}

// A bitmap can hold alpha: where the system's BMP encoder writes none, the
// warning says that, not that the format keeps none.
TEST(HostOddFiles, ABitmapsAlphaIsToldAsItIs)
{
    const std::string folder = FreshFolder("bitmap_alpha");
    const TestImage image = PatternImage(9, 7, 4);
    const std::string png = Plain(folder, ".png", image);
    // Run directly and not through RunCases, because the warnings to expect are not known until
    // the output has been read back.
    const HostRun run = RunHost({"--settings-dir", folder + "\\settings", "--accept", "--mode", "3",
                                 folder + "\\plain.png", folder + "\\out.bmp"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("this format keeps no alpha channel"), std::string::npos) << run.err;
    TestImage read;
    ASSERT_TRUE(ReadTestImage(folder + "\\out.bmp", 4, &read));
    const TestImage want = Transformed(image, 3, 0, 100);
    int alphaKept = 1;
    // Every fourth byte from the third is an alpha value, and one that differs clears the flag for
    // good. This tells the two outcomes apart only if the pattern's alpha is not opaque
    // throughout.
    for (size_t i = 3; i < read.pixels.size(); i += 4)
        alphaKept &= read.pixels[i] == want.pixels[i];
    // Either outcome passes, but it must agree with what was said: nothing at all where the alpha
    // came through, and the encoder's warning where it did not.
    if (alphaKept)
        EXPECT_EQ(run.err, "") << "alpha kept";
    else
        EXPECT_NE(run.err.find("out.bmp: warning: this system's BMP encoder writes no alpha channel; the image's "
                               "alpha is dropped"),
                  std::string::npos)
            << run.err;
}

}  // namespace
