// monohost keeps what an image file holds besides its pixels: orientation,
// resolution, colour profile, EXIF, XMP, comments, PNG text, TIFF fields,
// every TIFF page and every GIF frame with its timing, in the output where
// its format can hold them, and names on stderr what it cannot keep. Each
// input is made here with the metadata's bytes known; each output is read
// back (by WIC where it reads, by the tests' own container code otherwise)
// and every page's pixels compared with the module's transform.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_images.h"
#include "tests/host/support/wic_readback.h"

namespace {

const int mode = 3, hue = 200, saturation = 100;

// A test input and what was written into it, page by page.
struct Fixture {
    std::string path;
    std::vector<TestImage> pages;  // as WIC decodes them, four channels
    std::vector<int> orientations;
    std::vector<double> dpi;  // 0: none
    std::vector<std::string> profiles;
    std::string exif;                     // as it must come out: without the thumbnail or its directory
    std::vector<JpegSegment> jpegKept;    // the same in a JPEG output
    std::vector<PngChunk> pngKept;        // the same in a PNG output
    std::vector<std::string> makes;       // TIFF field Make
    std::vector<GifTestFrame> frames;     // GIF: each frame's place and timing
    int loopCount;
    std::string comment;
};

// A string literal's bytes, NULs and all, without the one that ends it.
template <size_t size>
std::string Literal(const char (&text)[size])
{
    return std::string(text, size - 1);
}

std::string Text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A picture of a few colours, some of them transparent when asked.
TestImage FewColours(int width, int height, int seed, int transparentEvery)
{
    TestImage image{width, height, 4, std::vector<unsigned char>(size_t(width) * height * 4)};
    static const unsigned colours[] = {0xD02010, 0x10A040, 0x2040F0, 0xF0F0F0, 0x000000, 0x808000, 0x6A5ACD};
    for (int i = 0; i < width * height; ++i) {
        const unsigned colour = colours[(i * 3 + i / width + seed) % 7];
        unsigned char* pixel = &image.pixels[size_t(i) * 4];
        pixel[0] = static_cast<unsigned char>(colour);
        pixel[1] = static_cast<unsigned char>(colour >> 8);
        pixel[2] = static_cast<unsigned char>(colour >> 16);
        pixel[3] = transparentEvery > 0 && i % transparentEvery == 0 ? 0 : 255;
    }
    return image;
}

std::string Exif(const std::string& body)
{
    return Literal("Exif\0\0") + body;
}

std::vector<JpegSegment> IccSegments(const std::string& profile)
{
    std::vector<JpegSegment> segments;
    const size_t piece = 65519, count = (profile.size() + piece - 1) / piece;
    for (size_t i = 0; i < count; ++i)
        segments.push_back(JpegSegment{0xE2, Literal("ICC_PROFILE\0") + char(i + 1) + char(count) +
                                                 profile.substr(i * piece, piece)});
    return segments;
}

void Decode(Fixture* fixture)
{
    std::vector<WicFrame> frames;
    ASSERT_TRUE(ReadWicFrames(fixture->path, &frames)) << fixture->path;
    for (const WicFrame& frame : frames)
        fixture->pages.push_back(frame.image);
}

void CameraJpeg(const std::string& folder, Fixture* made)
{
    Fixture& fixture = *made;
    fixture.path = folder + "\\camera.jpg";
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.jpg", GradientImage(40, 30)));
    size_t linkAt = 0;
    const std::string exif = CameraExif(6, "ZQ Camera", 300, &linkAt);
    fixture.exif = CameraExifWithoutThumbnail(exif, linkAt);
    const std::string profile = TestProfile(70000, 1);  // two APP2 segments
    fixture.jpegKept = {{0xE1, Literal("http://ns.adobe.com/xap/1.0/\0<?xpacket begin=\"\xEF\xBB\xBF\" "
                                       "id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                                       "camera</x:xmpmeta><?xpacket end=\"w\"?>")},
                        {0xFE, "a comment from the camera"}};
    std::vector<JpegSegment> segments = {{0xE1, Exif(exif)}, fixture.jpegKept[0]};
    for (const JpegSegment& segment : IccSegments(profile))
        segments.push_back(segment);
    segments.push_back(fixture.jpegKept[1]);
    // No JFIF header: the EXIF data's resolution counts.
    PutFileBytes(fixture.path, WithJpegSegments(Text(FileBytes(folder + "\\plain.jpg")), segments));
    fixture.orientations = {6};
    fixture.dpi = {300};
    fixture.profiles = {profile};
    Decode(&fixture);
}

// An APP1 segment whose length is ten bytes short, after a comment: the
// decoder skips to the next marker; the host keeps the comment only.
void DamagedJpeg(const std::string& folder, Fixture* made)
{
    Fixture& fixture = *made;
    fixture.path = folder + "\\damaged.jpg";
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.jpg", GradientImage(40, 30)));
    size_t linkAt = 0;
    fixture.jpegKept = {{0xFE, "a comment before the damage"}};
    std::string damaged = JpegSegmentBytes({0xE1, Exif(CameraExif(6, "ZQ Camera", 300, &linkAt).substr(0, 80))});
    damaged[3] = char(damaged[3] - 10);
    std::string file = WithJpegSegments(Text(FileBytes(folder + "\\plain.jpg")), fixture.jpegKept);
    const size_t after = 2 + JpegSegmentBytes(fixture.jpegKept[0]).size();
    file.insert(after, damaged + JpegSegmentBytes(IccSegments(TestProfile(500, 2))[0]));
    PutFileBytes(fixture.path, file);
    fixture.orientations = {0};
    fixture.dpi = {0};
    fixture.profiles = {""};
    Decode(&fixture);
}

void TextPng(const std::string& folder, Fixture* made)
{
    Fixture& fixture = *made;
    fixture.path = folder + "\\text.png";
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.png", GradientImage(37, 23)));
    const std::string profile = TestProfile(3000, 2);
    fixture.pngKept = {
        {"iCCP", Literal("test profile\0\0") + StoredZlib(profile)},
        {"tEXt", Literal("Author\0ZQ tests")},
        {"zTXt", Literal("Comment\0\0") + StoredZlib("a compressed comment")},
        {"iTXt", Literal("Description\0\0\0en\0Beschreibung\0\xC3\xBCnicode text")},
    };
    std::vector<PngChunk> chunks = {{"pHYs", Literal("\0\0\x2E\x23\0\0\x2E\x23\x01")}};
    chunks.insert(chunks.end(), fixture.pngKept.begin(), fixture.pngKept.end());
    chunks.push_back({"tIME", Literal("\x07\xE8\x05\x06\x07\x08\x09")});
    PutFileBytes(fixture.path, WithPngChunks(Text(FileBytes(folder + "\\plain.png")), chunks));
    fixture.orientations = {0};
    fixture.dpi = {11811 * 0.0254};
    fixture.profiles = {profile};
    Decode(&fixture);
}

// Three pages of other sizes, big-endian, each with its own fields.
void PagesTiff(const std::string& folder, Fixture* made)
{
    Fixture& fixture = *made;
    fixture.path = folder + "\\pages.tif";
    const int big = 1;
    const std::string profiles[] = {TestProfile(500, 3), TestProfile(600, 4), ""};
    const int orientations[] = {8, 3, 0}, dpi[] = {200, 150, 72}, sizes[][2] = {{13, 7}, {9, 11}, {6, 5}};
    const char* makes[] = {"ZQ Scanner", "ZQ Scanner", "Other"};
    std::vector<TiffTestPage> pages;
    for (int i = 0; i < 3; ++i) {
        TiffTestPage page = {GradientImage(sizes[i][0], sizes[i][1]), {}};
        const std::string make = std::string(makes[i]) + '\0';
        page.fields = {
            {282, 5, 1, TiffRationalValue(dpi[i], 1, big)},
            {283, 5, 1, TiffRationalValue(dpi[i], 1, big)},
            {296, 3, 1, TiffShortValue(2, big)},
            {271, 2, int(make.size()), make},
        };
        if (orientations[i] != 0)
            page.fields.push_back({274, 3, 1, TiffShortValue(orientations[i], big)});
        if (!profiles[i].empty())
            page.fields.push_back({34675, 7, int(profiles[i].size()), profiles[i]});
        if (i == 0) {
            page.fields.push_back({305, 2, 12, Literal("zq scan 1.0\0")});
            page.fields.push_back({50000, 1, 3, "abc"});
        }
        pages.push_back(page);
        fixture.orientations.push_back(orientations[i]);
        fixture.dpi.push_back(dpi[i]);
        fixture.profiles.push_back(profiles[i]);
        fixture.makes.push_back(makes[i]);
    }
    PutFileBytes(fixture.path, TiffFile(pages, big));
    Decode(&fixture);
}

void AnimatedGif(const std::string& folder, Fixture* made)
{
    Fixture& fixture = *made;
    fixture.path = folder + "\\anim.gif";
    fixture.frames = {
        {FewColours(20, 16, 0, 0), 0, 0, 10, 1},
        {FewColours(8, 6, 1, 5), 5, 4, 50, 2},
        {FewColours(4, 4, 2, 0), 16, 12, 120, 3},
    };
    fixture.loopCount = 3;
    fixture.comment = "made by the tests";
    PutFileBytes(fixture.path, GifFile(20, 16, fixture.frames, fixture.loopCount, fixture.comment));
    fixture.orientations.assign(3, 0);
    fixture.dpi.assign(3, 0);
    fixture.profiles.assign(3, "");
    Decode(&fixture);
}

void DeepPng(const std::string& folder, Fixture* made)
{
    Fixture& fixture = *made;
    fixture.path = folder + "\\deep.png";
    ASSERT_TRUE(WriteDeepPng(fixture.path, PatternImage(15, 9, 3), 77));
    fixture.orientations = {0};
    fixture.dpi = {0};
    fixture.profiles = {""};
    Decode(&fixture);
}

const std::map<std::string, Fixture>& Fixtures()
{
    static const std::map<std::string, Fixture> fixtures = [] {
        const std::string folder = FreshFolder("fixtures");
        std::map<std::string, Fixture> made;
        for (void (*make)(const std::string&, Fixture*) :
             {CameraJpeg, DamagedJpeg, TextPng, PagesTiff, AnimatedGif, DeepPng}) {
            Fixture fixture = {};
            make(folder, &fixture);
            made[fixture.path.substr(fixture.path.find_last_of('\\') + 1)] = fixture;
        }
        return made;
    }();
    return fixtures;
}

// What an output must hold of its input.
enum Carried {
    Orientation = 1,
    Resolution = 2,
    Profile = 4,
    ExifData = 8,
    KeptSegments = 16,  // the fixture's XMP and comment, byte for byte
    KeptChunks = 32,    // the fixture's chunks, byte for byte
    TiffFields = 64,
    AllPages = 128,
    Animation = 256,  // frame places, delays, disposal, loop count and comment
    Modified = 512,   // the PNG's tIME: the time of this write
};

struct CarryCase {
    const char* input;
    const char* output;  // extension
    int carried;
    int exact;  // else lossy (JPEG, or colours that a GIF palette cannot hold)
    std::vector<const char*> warnings;  // each on a line of its own, and no other lines
};

const CarryCase carryCases[] = {
    // The camera's thumbnail is made anew of the filtered picture where the
    // EXIF data goes; elsewhere it goes with the EXIF data.
    {"camera.jpg", ".jpg", Orientation | Resolution | Profile | ExifData | KeptSegments, 0, {}},
    {"camera.jpg", ".png", Orientation | Resolution | Profile | ExifData, 1,
     {"out_1.png: warning: not kept in the PNG file: the XMP metadata; the JPEG comment"}},
    {"camera.jpg", ".tif", Orientation | Resolution | Profile, 1,
     {"not kept in the TIFF file: the EXIF data (camera, date, place) beside the orientation; "
      "the XMP metadata; the JPEG comment"}},
    {"camera.jpg", ".gif", 0, 0,
     {"not kept in the GIF file: the resolution; the orientation; the colour profile; the EXIF "
      "data (camera, date, place); the XMP metadata; the JPEG comment"}},
    {"camera.jpg", ".bmp", Resolution, 1,
     {"not kept in the BMP file: the orientation; the colour profile; the EXIF data (camera, "
      "date, place); the XMP metadata; the JPEG comment"}},
    {"damaged.jpg", ".jpg", KeptSegments, 0,
     {"damaged.jpg: warning: the JPEG's segment APP1 \"Exif\" at byte 33 is damaged (its length leads to no next "
      "segment): it and what follows are not kept"}},
    {"text.png", ".png", Resolution | Profile | KeptChunks | Modified, 1, {}},
    {"text.png", ".jpg", Resolution | Profile, 0, {"not kept in the JPEG file: the PNG chunks tEXt, zTXt, iTXt"}},
    {"text.png", ".tif", Resolution | Profile, 1, {"not kept in the TIFF file: the PNG chunks tEXt, zTXt, iTXt"}},
    {"pages.tif", ".tif", AllPages | Orientation | Resolution | Profile | TiffFields, 1,
     {"pages.tif: warning: TIFF fields not kept: 50000"}},
    {"pages.tif", ".png", Orientation | Resolution | Profile, 1,
     {"fields not kept: 50000", "not kept in the PNG file: pages 2 to 3 of 3 (PNG holds one picture); the TIFF "
                                "fields Make, Software"}},
    {"pages.tif", ".jpg", Orientation | Resolution | Profile, 0,
     {"fields not kept: 50000", "not kept in the JPEG file: pages 2 to 3 of 3 (JPEG holds one picture); the TIFF "
                                "fields Make, Software"}},
    {"pages.tif", ".gif", AllPages, 0,
     {"fields not kept: 50000", "not kept in the GIF file: the resolution; the orientation; the colour profile; the "
                                "TIFF fields Make, Software"}},
    {"anim.gif", ".gif", AllPages | Animation, 1, {}},
    {"anim.gif", ".png", 0, 1,
     {"not kept in the PNG file: frames 2 to 3 of 3 (PNG holds one picture); the GIF's comments and application "
      "extensions"}},
    {"anim.gif", ".tif", AllPages, 1,
     {"not kept in the TIFF file: the frames' delays, disposal and places, and the loop count; the GIF's comments "
      "and application extensions"}},
    {"deep.png", ".png", 0, 1, {"deep.png: warning: 16 bits a channel are reduced to 8, which the module works on"}},
};

// Where the output's page first differs from the transform of the input's,
// or "". A transparent pixel's colour is not compared: a GIF keeps none.
std::string PixelDifference(const TestImage& got, const TestImage& want, int exact)
{
    if (got.width != want.width || got.height != want.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", want " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    double sum = 0;
    for (size_t i = 0; i < got.pixels.size(); i += 4) {
        const int transparent = want.pixels[i + 3] == 0;
        for (size_t c = transparent ? 3 : 0; c < 4; ++c) {
            const int difference = std::abs(int(got.pixels[i + c]) - int(want.pixels[i + c]));
            sum += difference;
            if (exact && difference != 0)
                return "pixel " + std::to_string(i / 4) + " byte " + std::to_string(c) + ": " +
                       std::to_string(got.pixels[i + c]) + ", want " + std::to_string(want.pixels[i + c]);
        }
    }
    const double mean = sum / double(got.pixels.size());
    return mean < 8.0 ? "" : "mean difference " + std::to_string(mean);
}

// This moment in UTC as a PNG's tIME chunk holds it, which sorts as time does.
std::string UtcNow()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    return std::string{char(now.wYear >> 8), char(now.wYear & 0xFF), char(now.wMonth), char(now.wDay),
                       char(now.wHour), char(now.wMinute), char(now.wSecond)};
}

std::string JpegProfile(const std::vector<JpegSegment>& segments)
{
    std::map<int, std::string> pieces;
    for (const JpegSegment& segment : segments)
        if (segment.marker == 0xE2 && segment.payload.compare(0, 12, Literal("ICC_PROFILE\0")) == 0)
            pieces[static_cast<unsigned char>(segment.payload[12])] = segment.payload.substr(14);
    std::string profile;
    for (const auto& piece : pieces)
        profile += piece.second;
    return profile;
}

std::string JpegExif(const std::vector<JpegSegment>& segments)
{
    for (const JpegSegment& segment : segments)
        if (segment.marker == 0xE1 && segment.payload.compare(0, 6, Literal("Exif\0\0")) == 0)
            return segment.payload.substr(6);
    return "";
}

std::string PngChunkData(const std::string& png, const char* type)
{
    for (const PngChunk& chunk : PngChunks(png))
        if (chunk.type == type)
            return chunk.data;
    return "";
}

// The mean of each of a picture's blue, green and red.
std::vector<double> MeanColour(const TestImage& image)
{
    std::vector<double> sums(3, 0.0);
    const size_t pixels = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c)
            sums[size_t(c)] += image.pixels[i * size_t(image.channels) + size_t(c)];
    for (double& sum : sums)
        sum /= double(pixels);
    return sums;
}

// The orientation, EXIF data and profile as the output's own container
// holds them, for a JPEG or a PNG.
void ExpectSingleContainer(const std::string& file, const std::string& extension, const Fixture& input, int carried,
                           const WicFrame& frame, const std::string& what)
{
    const std::vector<JpegSegment> segments = JpegSegments(file);
    const std::string exif = extension == ".jpg" ? JpegExif(segments) : PngChunkData(file, "eXIf");
    const std::string profile = extension == ".jpg" ? JpegProfile(segments) : frame.profile;
    if (carried & Orientation) {
        EXPECT_EQ(ExifOrientation(exif), input.orientations[0]) << what;
    }
    if (carried & ExifData) {
        // The input's data, and a thumbnail of the filtered picture in place
        // of the input's: its colours are the output's, shrunk.
        EXPECT_TRUE(ExifWithoutThumbnail(exif) == input.exif) << what << ": the EXIF data is not the input's";
        const std::string thumbnail = ExifThumbnail(exif);
        const std::string thumbnailPath = input.path + "_thumbnail.jpg";
        TestImage shrunk;
        ASSERT_TRUE(PutFileBytes(thumbnailPath, thumbnail) && ReadTestImage(thumbnailPath, 3, &shrunk))
            << what << ": no thumbnail that decodes";
        EXPECT_LE(shrunk.width, 160) << what;
        EXPECT_LE(shrunk.height, 120) << what;
        EXPECT_EQ(shrunk.width * frame.image.height / frame.image.width, shrunk.height) << what << ": not its shape";
        const std::vector<double> want = MeanColour(frame.image), got = MeanColour(shrunk);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 8) << what << ": channel " << c << " of the thumbnail";
    }
    if (carried & Profile) {
        EXPECT_TRUE(profile == input.profiles[0]) << what << ": a profile of " << profile.size() << " bytes";
    }
    if (extension == ".jpg" && (carried & KeptSegments)) {
        for (const JpegSegment& kept : input.jpegKept)
            EXPECT_TRUE(std::any_of(segments.begin(), segments.end(),
                                    [&](const JpegSegment& s) {
                                        return s.marker == kept.marker && s.payload == kept.payload;
                                    }))
                << what << ": no segment " << kept.marker << " \"" << kept.payload.substr(0, 20) << "\"";
    }
    if (extension == ".png" && (carried & KeptChunks)) {
        const std::vector<PngChunk> chunks = PngChunks(file);
        for (const PngChunk& kept : input.pngKept)
            EXPECT_TRUE(std::any_of(chunks.begin(), chunks.end(),
                                    [&](const PngChunk& c) { return c.type == kept.type && c.data == kept.data; }))
                << what << ": no chunk " << kept.type;
    }
}

void ExpectPageFields(const std::string& output, size_t page, const Fixture& input, int carried, const WicFrame& frame,
                      const std::string& what)
{
    const int orientation = input.orientations[page];
    if (carried & Orientation) {
        EXPECT_EQ(WicQuery(output, int(page), L"/ifd/{ushort=274}"), orientation ? std::to_string(orientation) : "")
            << what;
    }
    if (carried & Profile) {
        EXPECT_TRUE(frame.profile == input.profiles[page])
            << what << ": a profile of " << frame.profile.size() << " bytes";
    }
    if (carried & TiffFields) {
        EXPECT_EQ(WicQuery(output, int(page), L"/ifd/{ushort=271}"), input.makes[page]) << what;
    }
}

void ExpectAnimation(const std::string& output, const std::string& file, const Fixture& input, const std::string& what)
{
    EXPECT_EQ(WicQuery(output, -1, L"/logscrdesc/Width"), "20") << what;
    EXPECT_EQ(WicQuery(output, -1, L"/logscrdesc/Height"), "16") << what;
    EXPECT_EQ(WicQuery(output, -1, L"/appext/Data"), Literal("\x03\x01\x03\x00")) << what << ": the loop count";
    EXPECT_EQ(GifComments(file), std::vector<std::string>{input.comment}) << what;
    for (size_t i = 0; i < input.frames.size(); ++i) {
        const GifTestFrame& frame = input.frames[i];
        const std::string label = what + ", frame " + std::to_string(i + 1);
        EXPECT_EQ(WicQuery(output, int(i), L"/imgdesc/Left"), std::to_string(frame.left)) << label;
        EXPECT_EQ(WicQuery(output, int(i), L"/imgdesc/Top"), std::to_string(frame.top)) << label;
        EXPECT_EQ(WicQuery(output, int(i), L"/grctlext/Delay"), std::to_string(frame.delay)) << label;
        EXPECT_EQ(WicQuery(output, int(i), L"/grctlext/Disposal"), std::to_string(frame.disposal)) << label;
    }
}

TEST(HostMetadata, WhatTheInputHoldsIsKeptOrNamed)
{
    const std::map<std::string, Fixture>& fixtures = Fixtures();
    const std::string folder = FreshFolder("carry");
    int index = 0;
    for (const CarryCase& c : carryCases) {
        const Fixture& input = fixtures.at(c.input);
        const std::string what = std::string(c.input) + " to " + c.output;
        const std::string output = folder + "\\out_" + std::to_string(index++) + c.output;
        const std::vector<unsigned char> inputBytes = FileBytes(input.path);
        const std::string started = UtcNow();
        const HostRun run = RunHost({"--settings-dir", folder + "\\settings", "--mode", std::to_string(mode), "--hue",
                                     std::to_string(hue), "--accept", input.path, output});
        const std::string ended = UtcNow();
        EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err;
        EXPECT_TRUE(FileBytes(input.path) == inputBytes) << what << ": the input was changed";
        const std::vector<std::string> lines = Lines(run.err);
        EXPECT_EQ(lines.size(), c.warnings.size()) << what << ":\n" << run.err;
        for (const char* warning : c.warnings)
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.find(warning) != std::string::npos; }),
                      1)
                << what << ": " << warning << "\n" << run.err;
        for (const std::string& line : lines)
            EXPECT_EQ(line.rfind("monohost: ", 0), 0u) << what << ": " << line;

        std::vector<WicFrame> frames;
        ASSERT_TRUE(ReadWicFrames(output, &frames)) << what;
        const size_t pages = c.carried & AllPages ? input.pages.size() : 1;
        ASSERT_EQ(frames.size(), pages) << what;
        const std::string file = Text(FileBytes(output));
        for (size_t page = 0; page < pages; ++page) {
            const std::string label = what + ", page " + std::to_string(page + 1);
            EXPECT_EQ(PixelDifference(frames[page].image, Transformed(input.pages[page], mode, hue, saturation),
                                      c.exact),
                      "")
                << label;
            if (c.carried & Resolution) {
                const double dpi = std::string(c.output) == ".jpg" ? std::round(input.dpi[page]) : input.dpi[page];
                EXPECT_NEAR(frames[page].dpiX, dpi, 0.01) << label;
                EXPECT_NEAR(frames[page].dpiY, dpi, 0.01) << label;
            }
            if (std::string(c.output) == ".tif")
                ExpectPageFields(output, page, input, c.carried, frames[page], label);
        }
        if (std::string(c.output) == ".jpg" || std::string(c.output) == ".png")
            ExpectSingleContainer(file, c.output, input, c.carried, frames[0], what);
        if (c.carried & Animation)
            ExpectAnimation(output, file, input, what);
        if (c.carried & Modified) {
            const std::string time = PngChunkData(file, "tIME");
            EXPECT_TRUE(time >= started && time <= ended) << what << ": the time of the last change";
        }
    }
}

// The person answers the first page's dialog; monohost answers the further
// pages' with OK, and every page gets the settings of that answer.
TEST(HostMetadata, APersonAnswersOnceForEveryPage)
{
    const Fixture& input = Fixtures().at("pages.tif");
    const std::string folder = FreshFolder("person");
    const std::string output = folder + "\\out.tif";
    const HostRun run = RunHost({"--settings-dir", folder + "\\settings", "--mode", "4", "--hue", "30", "--saturation",
                                 "45", input.path, output},
                                IDOK);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.dialogsAnswered, 1);
    std::vector<WicFrame> frames;
    ASSERT_TRUE(ReadWicFrames(output, &frames));
    ASSERT_EQ(frames.size(), input.pages.size());
    for (size_t page = 0; page < frames.size(); ++page) {
        EXPECT_EQ(PixelDifference(frames[page].image, Transformed(input.pages[page], 4, 30, 45), 1), "")
            << "page " << page + 1;
    }
    EXPECT_NE(run.out.find("pages.tif page 3/3 [" + std::string(40, '#') + "] 100%"), std::string::npos) << run.out;
}

// A grey result goes into a PNG as 8-bit grey, but not with an RGB colour
// profile, which a grey file cannot carry: then it stays RGB, profile and all.
TEST(HostMetadata, AGreyResultWithAProfileStaysRgb)
{
    const Fixture& input = Fixtures().at("text.png");
    const std::string folder = FreshFolder("grey");
    const std::string output = folder + "\\out.png";
    const HostRun run =
        RunHost({"--settings-dir", folder + "\\settings", "--mode", "0", "--accept", input.path, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string file = Text(FileBytes(output));
    ASSERT_GT(file.size(), 25u);
    EXPECT_EQ(int(file[25]), 2) << "colour type";
    std::vector<WicFrame> frames;
    ASSERT_TRUE(ReadWicFrames(output, &frames));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].profile == input.profiles[0]) << "a profile of " << frames[0].profile.size() << " bytes";
    EXPECT_EQ(PixelDifference(frames[0].image, Transformed(input.pages[0], 0, 0, 100), 0), "");
}

// A PNG's tIME chunk, the time of the run that wrote it, made the same in
// every run: the one part of two runs' files that may differ.
std::string WithoutTime(std::string file)
{
    if (file.compare(0, 8, Literal("\x89PNG\r\n\x1A\n")) != 0)
        return file;
    std::string time;
    for (const PngChunk& chunk : PngChunks(file))
        if (chunk.type == "tIME")
            time = PngChunkBytes(chunk);
    return time.empty() ? file : Replaced(file, time, PngChunkBytes({"tIME", std::string(7, '\0')}));
}

// An image streamed (decoded in strips, spooled, encoded in strips, its
// metadata spliced into the encoder's file on disk) comes out as the same
// image held whole does: every input into every format, the same bytes and
// the same lines. Strips and spool of a few hundred bytes cut even these
// small pictures into many strips, most of them through the spool's file.
TEST(HostMetadata, AStreamedImageIsWrittenAsTheHeldOne)
{
    const std::map<std::string, Fixture>& fixtures = Fixtures();
    const std::string folder = FreshFolder("stream_or_hold");
    const char* outputs[] = {".jpg", ".png", ".tif", ".gif", ".bmp"};
    for (int grey = 0; grey < 2; ++grey) {
        std::vector<std::string> held = {"--settings-dir", folder + "\\settings", "--mode", grey ? "1" : "3",
                                         "--hue", std::to_string(hue), "--accept"};
        std::vector<std::string> streamed = held;
        streamed.insert(streamed.begin(), {"--test-stream", "300"});
        std::vector<std::string> names;
        for (const auto& fixture : fixtures) {
            for (const char* output : outputs) {
                const std::string name = fixture.first.substr(0, fixture.first.find('.')) + "_" + (output + 1) +
                                         output;
                names.push_back(name);
                held.insert(held.end(), {fixture.second.path, folder + "\\held\\" + name});
                streamed.insert(streamed.end(), {fixture.second.path, folder + "\\streamed\\" + name});
            }
        }
        CreateDirectoryA((folder + "\\held").c_str(), nullptr);
        CreateDirectoryA((folder + "\\streamed").c_str(), nullptr);
        const HostRun heldRun = RunHost(held);
        const HostRun streamedRun = RunHost(streamed);
        const std::string what = grey ? "grey" : "tinted";
        EXPECT_EQ(heldRun.exitCode, 0) << what << "\n" << heldRun.err;
        EXPECT_EQ(streamedRun.exitCode, 0) << what << "\n" << streamedRun.err;
        EXPECT_EQ(Replaced(streamedRun.out, "\\streamed\\", "\\held\\"), heldRun.out) << what;
        EXPECT_EQ(Replaced(streamedRun.err, "\\streamed\\", "\\held\\"), heldRun.err) << what;
        EXPECT_EQ(FolderEntries(folder + "\\streamed"), FolderEntries(folder + "\\held"))
            << what << ": only the outputs, no spool or scratch file left behind";
        for (const std::string& name : names) {
            const std::string want = WithoutTime(Text(FileBytes(folder + "\\held\\" + name)));
            EXPECT_FALSE(want.empty()) << what << " " << name;
            EXPECT_TRUE(WithoutTime(Text(FileBytes(folder + "\\streamed\\" + name))) == want) << what << " " << name;
        }
        RemoveTree(folder + "\\held");
        RemoveTree(folder + "\\streamed");
    }
}

}  // namespace
