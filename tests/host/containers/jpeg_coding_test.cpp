// How a JPEG was coded, as the host reads it: the quality and sampling of the
// files that the reference encoder (cjpeg) makes at every quality and
// sampling, of tables that are not quite the standard ones, and nothing of
// headers that make no sense. Natively, beside the machine's cjpeg.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/containers/jpeg_coding.h"
#include "host/containers/jpeg_quality.h"
#include "tests/host/support/jpeg_tools.h"
#include "tests/host/support/test_bytes.h"

namespace {

// A picture with edges, ramps and a little noise, as photographs have.
TestImage Picture(int width, int height, int channels)
{
    // The noise comes from a fixed seed and unsigned arithmetic that wraps, so the picture is the
    // same on every run. Its top four bits add 0 to 15. The vertical ramp differs by channel,
    // which gives the chroma something to code, and sums past 255 wrap round, adding further hard
    // edges.
    TestImage image = {width, height, channels, {}};
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                noise = noise * 1103515245u + 12345u;
                const int edge = (x / 5 + y / 7) % 2 ? 60 : 0;
                image.pixels.push_back(uint8_t((x * 255 / width + y * (c + 1) * 40 / height + edge +
                                                int(noise >> 28)) % 256));
            }
    return image;
}

// A table segment of one table, entries given row by row, 8 or 16 bits.
JpegSegment TableSegment(int id, const std::vector<int>& natural, int precision)
{
    std::string payload(1, char((precision == 16 ? 0x10 : 0) | id));
    for (int k = 0; k < 64; ++k) {
        const int entry = natural[jpegZigzag[k]];
        if (precision == 16)
            payload += char(entry >> 8);
        payload += char(entry);
    }
    return JpegSegment{0xDB, payload};
}

// The standard table for a quality, with entries limited to 255 so that they fit an 8-bit segment.
// chroma picks the chrominance table when 1.
std::vector<int> Scaled(int quality, int chroma)
{
    uint16_t table[64];
    ScaledQuantTable(quality, chroma, 255, table);
    return std::vector<int>(table, table + 64);
}

// A frame header of 16 x 16 pixels: each component's factors (0xHV) and table.
JpegSegment Frame(const std::vector<std::pair<int, int>>& components, int marker = 0xC0)
{
    std::string payload = std::string("\x08\x00\x10\x00\x10", 5) + char(components.size());
    for (size_t i = 0; i < components.size(); ++i)
        payload += std::string{char(i + 1), char(components[i].first), char(components[i].second)};
    return JpegSegment{marker, payload};
}


struct SamplingCase {
    const char* option;
    JpegSampling sampling;
    std::vector<int> qualities;
};

TEST(JpegCoding, ReferenceEncoderFilesAtEveryQualityAndSampling)
{
    std::vector<int> every;
    for (int quality = 1; quality <= 100; ++quality)
        every.push_back(quality);
    const std::vector<int> some = {1, 10, 24, 25, 50, 75, 92, 100};
    // The full range of qualities runs with one sampling and the others take a selection, since
    // every pair starts the encoder once: 129 runs in all. An option with one pair of factors sets
    // the first component and leaves the chroma at 1x1, so 4x1 has a quarter of the width and full
    // height, which is reported as 4:2:2. With 2x2,1x1,2x2 one chroma component is at full size,
    // hence 4:4:4.
    const SamplingCase cases[] = {
        {"2x2", Sampling420, every},
        {"1x1", Sampling444, some},
        {"2x1", Sampling422, some},
        {"1x2", Sampling440, some},
        // Coarser or uneven chroma: the sampling that keeps all of it.
        {"4x1", Sampling422, {50, 90}},
        {"4x2", Sampling420, {50}},
        {"2x2,2x1,2x1", Sampling440, {50}},
        {"2x2,1x1,2x2", Sampling444, {50}},
    };
    const TestImage picture = Picture(40, 24, 3);
    for (const SamplingCase& test : cases)
        for (int quality : test.qualities) {
            const std::string option = std::string("-quality ") + std::to_string(quality) + " -sample " + test.option;
            const std::string jpeg = Cjpeg(picture, option);
            // An encoder that cannot be run shows up here, before its empty output could be taken
            // for a failure to read the coding.
            ASSERT_FALSE(jpeg.empty()) << "cjpeg " << option;
            const JpegCoding coding = ReadJpegCoding(Span(jpeg));
            ASSERT_TRUE(coding.known) << option;
            EXPECT_EQ(coding.quality, quality) << option;
            EXPECT_TRUE(coding.standardTables) << option;
            EXPECT_EQ(coding.components, 3) << option;
            EXPECT_STREQ(SamplingName(coding.sampling), SamplingName(test.sampling)) << option;
        }
}

TEST(JpegCoding, ReferenceEncoderGreyFiles)
{
    // 17 x 9 is no multiple of the 8 x 8 block in either direction, so blocks at the edges are
    // partly filled.
    const TestImage picture = Picture(17, 9, 1);
    for (int quality : {3, 40, 85, 99}) {
        const std::string jpeg = Cjpeg(picture, "-quality " + std::to_string(quality));
        const JpegCoding coding = ReadJpegCoding(Span(jpeg));
        ASSERT_TRUE(coding.known) << quality;
        EXPECT_EQ(coding.components, 1) << quality;
        EXPECT_EQ(coding.quality, quality);
        EXPECT_TRUE(coding.standardTables) << quality;
        // Checks both factors at once: 1 and 1 give 11, and no other pair within the 1 to 4 that
        // JPEG allows does.
        EXPECT_EQ(coding.horizontal[0] * 10 + coding.vertical[0], 11) << quality;
    }
}

TEST(JpegCoding, TablesNotQuiteStandardGetTheNearestQuality)
{
    struct Case {
        const char* name;
        std::vector<JpegSegment> tables;
        std::vector<std::pair<int, int>> components;
        int quality;
        int exact;
    };
    std::vector<int> luminance80 = Scaled(80, 0), chrominance80 = Scaled(80, 1);
    // Entries 0 and 30 go down by one, 9 and 63 up by one. The quality must still come out as 80,
    // but standardTables has to be 0, since that flag allows no difference.
    for (int i : {0, 9, 30, 63})
        luminance80[size_t(i)] += i % 2 ? 1 : -1;
    chrominance80[0] -= 1;  // as one encoder rounds its first entry
    std::vector<int> wide = Scaled(10, 0);
    uint16_t unclamped[64];
    // With the limit at 32767 the entries are not cut off at 255: at quality 10 the standard
    // luminance entry 121 becomes 605. Such a table needs 16-bit entries and must still count as
    // an exact standard one.
    ScaledQuantTable(10, 0, 32767, unclamped);
    wide.assign(unclamped, unclamped + 64);
    // exact is what standardTables must say. It depends on the entries and not on how they are
    // stored or shared: 16-bit storage of small entries and one luminance table for all three
    // components both remain exact. When a table number is defined twice, 30 and then 60, the
    // quality is that of the later one.
    const Case cases[] = {
        {"a few entries off by one", {TableSegment(0, luminance80, 8), TableSegment(1, chrominance80, 8)},
         {{0x22, 0}, {0x11, 1}, {0x11, 1}}, 80, 0},
        {"chroma sharing the luminance's table", {TableSegment(0, Scaled(85, 0), 8)},
         {{0x22, 0}, {0x11, 0}, {0x11, 0}}, 85, 1},
        {"16-bit entries beyond a baseline table's", {TableSegment(0, wide, 16)}, {{0x11, 0}}, 10, 1},
        {"16-bit table of a high quality", {TableSegment(0, Scaled(95, 0), 16), TableSegment(1, Scaled(95, 1), 16)},
         {{0x21, 0}, {0x11, 1}, {0x11, 1}}, 95, 1},
        {"every entry 1", {TableSegment(0, std::vector<int>(64, 1), 8)}, {{0x11, 0}}, 100, 1},
        {"tables defined again: the last counts",
         {TableSegment(0, Scaled(30, 0), 8), TableSegment(0, Scaled(60, 0), 8)}, {{0x11, 0}}, 60, 1},
    };
    for (const Case& test : cases) {
        std::vector<JpegSegment> segments = test.tables;
        segments.push_back(Frame(test.components));
        const JpegCoding coding = ReadJpegCoding(Span(JpegHeader(segments)));
        ASSERT_TRUE(coding.known) << test.name;
        EXPECT_EQ(coding.quality, test.quality) << test.name;
        EXPECT_EQ(coding.standardTables, test.exact) << test.name;
    }
}

// Factors the reference encoder does not make: the chroma's finer component
// counts, and a direction loses resolution only where it has at most half.
TEST(JpegCoding, UnevenFactorsGiveTheSamplingThatKeepsAllOfTheChroma)
{
    const JpegSegment luminance = TableSegment(0, Scaled(75, 0), 8), chrominance = TableSegment(1, Scaled(75, 1), 8);
    // For 0x32 with chroma 0x21, the width keeps 2 of 3, more than half, and counts as full, while
    // the height keeps 1 of 2 and counts as halved: 4:4:0. For 0x22 with 0x11 and 0x12, the finer
    // height is 2 of 2 and the width 1 of 2: 4:2:2. Chroma finer than the luminance, 0x11 with
    // 0x22, is 4:4:4.
    const struct {
        int luminance, blue, red;
        JpegSampling sampling;
    } cases[] = {
        {0x32, 0x21, 0x21, Sampling440}, {0x41, 0x11, 0x11, Sampling422}, {0x22, 0x21, 0x11, Sampling440},
        {0x22, 0x11, 0x12, Sampling422}, {0x12, 0x11, 0x11, Sampling440}, {0x44, 0x22, 0x22, Sampling420},
        {0x11, 0x22, 0x22, Sampling444},
    };
    for (const auto& test : cases) {
        const JpegCoding coding = ReadJpegCoding(Span(
            JpegHeader({luminance, chrominance, Frame({{test.luminance, 0}, {test.blue, 1}, {test.red, 1}})})));
        ASSERT_TRUE(coding.known) << std::hex << test.luminance << " " << test.blue << " " << test.red;
        EXPECT_STREQ(SamplingName(coding.sampling), SamplingName(test.sampling))
            << std::hex << test.luminance << " " << test.blue << " " << test.red;
    }
}

TEST(JpegCoding, HeadersThatMakeNoSenseLeaveTheCodingUnknown)
{
    const JpegSegment luminance = TableSegment(0, Scaled(75, 0), 8), chrominance = TableSegment(1, Scaled(75, 1), 8);
    const JpegSegment frame = Frame({{0x22, 0}, {0x11, 1}, {0x11, 1}});
    const std::string tables = JpegSegmentBytes(luminance) + JpegSegmentBytes(chrominance);
    std::string truncatedTable = JpegSegmentBytes(luminance);
    // Index 3 is the low byte of the length, after the two marker bytes and the high byte. A whole
    // 8-bit table has length 67; with 40 the segment ends after the table's first byte and 37 of
    // its 64 entries.
    truncatedTable[3] = char(40);  // its length ends inside the entries
    struct Case {
        const char* name;
        std::string file;
        int known;
    };
    // Tables may come after the frame header, but a table that a component names has to be defined
    // before the scan. One bad part makes the whole coding unknown: the cut-off table comes after
    // two sound ones, and the second frame header is refused although it equals the first. A frame
    // header behind the start of scan no longer counts.
    const Case cases[] = {
        {"sound", JpegHeader({luminance, chrominance, frame}), 1},
        {"tables after the frame header", JpegHeader({frame, luminance, chrominance}), 1},
        {"progressive", JpegHeader({luminance, chrominance, Frame({{0x22, 0}, {0x11, 1}, {0x11, 1}}, 0xC2)}), 1},
        {"not a JPEG", "GIF89a" + tables + JpegSegmentBytes(frame), 0},
        {"no frame header", JpegHeader({luminance, chrominance}), 0},
        {"a table no frame uses is missing", JpegHeader({luminance, frame}), 0},
        {"no components", JpegHeader({luminance, chrominance, Frame({})}), 0},
        {"five components",
         JpegHeader({luminance, chrominance, Frame({{0x11, 0}, {0x11, 1}, {0x11, 1}, {0x11, 1}, {0x11, 1}})}), 0},
        {"a sampling factor of 0", JpegHeader({luminance, chrominance, Frame({{0x20, 0}, {0x11, 1}, {0x11, 1}})}), 0},
        {"a sampling factor of 5", JpegHeader({luminance, chrominance, Frame({{0x51, 0}, {0x11, 1}, {0x11, 1}})}), 0},
        {"a table number of 4", JpegHeader({luminance, chrominance, Frame({{0x11, 4}})}), 0},
        {"two frame headers", JpegHeader({luminance, chrominance, frame, frame}), 0},
        {"a table whose segment ends inside it", "\xFF\xD8" + tables + truncatedTable + JpegSegmentBytes(frame), 0},
        {"a table of precision 2", JpegHeader({{0xDB, std::string(1, '\x20') + std::string(128, '\x01')}, frame}), 0},
        {"a length past the end", "\xFF\xD8" + tables + Literal("\xFF\xC0\x01\x00\x08"), 0},
        {"bytes that are no marker", "\xFF\xD8" + tables + "junk" + JpegSegmentBytes(frame), 0},
        {"the scan before the frame", "\xFF\xD8" + tables + Literal("\xFF\xDA\x00\x02") + JpegSegmentBytes(frame), 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ReadJpegCoding(Span(test.file)).known, test.known) << test.name;
}

}  // namespace
