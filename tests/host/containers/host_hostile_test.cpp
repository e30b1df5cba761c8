// Hostile and odd containers through monohost under Wine: a picture of the
// image before filtering never leaves in the output, wherever the EXIF data
// held it; a small TIFF that names one large value thousands of times comes
// out small, with one warning; every TIFF written has the fields baseline
// TIFF requires, its resolution as it stood. The inputs are made by the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"
#include "tests/host/support/test_images.h"
#include "tests/host/support/wic_readback.h"

namespace {

// The result starts at the TIFF header for either container: a JPEG's six-byte prefix is cut off,
// and a PNG's eXIf chunk has none. Offsets inside the data can so be used as they stand. Any
// extension but ".jpg" is read as a PNG, and "" means no EXIF data was found.
std::string ExifOf(const std::string& file, const std::string& extension)
{
    if (extension == ".jpg") {
        for (const JpegSegment& segment : JpegSegments(file))
            if (segment.marker == 0xE1 && segment.payload.compare(0, 6, Literal("Exif\0\0")) == 0)
                return segment.payload.substr(6);
        return "";
    }
    for (const PngChunk& chunk : PngChunks(file))
        if (chunk.type == "eXIf")
            return chunk.data;
    return "";
}

// The quantization segment states a length of 0x43, 67 bytes: two for the length, one for the
// table's number and the 64 that follow. There is no frame or scan, so this only looks like the
// start of a JPEG.
const std::string thumbnail = Literal("\xFF\xD8\xFF\xDB\x00\x43\x00") + std::string(64, '\x11') + "\xFF\xD9";
// The head is 11 bytes long, so bytes 11 to 210 are all 0x22. The test searches for a slice of
// that run.
const std::string preview = Literal("\xFF\xD8\xFF\xE0\x00\x10JFIF\0") + std::string(200, '\x22') + "\xFF\xD9";

// A camera's EXIF data with a thumbnail, and a maker note that holds a
// preview of the same picture, as some cameras write it.
std::string CameraExifWithPreview()
{
    // Text on both sides puts the preview at byte 14 of the note, so it is found only by looking
    // inside the value, not at its start.
    const std::string makerNote = "ZQ maker note " + preview + " settings";
    // A value such as "@exif" refers to the block of that name in this list, so the two must be
    // renamed together. Tags ascend within each directory, as TIFF wants them.
    return LaidOutExif(
        {
            {"first",
             {TiffAsciiField(271, "ZQ Camera"), {274, 3, 1, TiffShortValue(6, 0)}, {34665, 4, 1, "@exif"},
              {34853, 4, 1, "@gps"}},
             "second",
             nullptr},
            {"exif",
             {TiffAsciiField(36867, "2024:05:06 07:08:09"), {37500, 7, int(makerNote.size()), "@makernote"}},
             "",
             nullptr},
            {"makernote", {}, "", [=](size_t) { return makerNote; }},
            {"gps", {TiffAsciiField(1, "N")}, "", nullptr},
            {"second", {{513, 4, 1, "@thumbnail"}, {514, 4, 1, TiffLongValue(unsigned(thumbnail.size()), 0)}}, "",
             nullptr},
            {"thumbnail", {}, "", [](size_t) { return thumbnail; }},
        },
        0);
}

TEST(HostHostile, NoPictureOfTheUnfilteredImageIsLeft)
{
    const std::string folder = FreshFolder("previews");
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.jpg", GradientImage(40, 30)));
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.png", GradientImage(40, 30)));
    const std::string exif = CameraExifWithPreview();
    const std::string inputs[] = {
        folder + "\\camera.jpg",
        folder + "\\camera.png",
    };
    // The same EXIF bytes go into both inputs, but only the JPEG segment takes the "Exif" prefix.
    ASSERT_TRUE(PutFileBytes(inputs[0], WithJpegSegments(Text(FileBytes(folder + "\\plain.jpg")),
                                                         {{0xE1, Literal("Exif\0\0") + exif}})));
    ASSERT_TRUE(PutFileBytes(inputs[1], WithPngChunks(Text(FileBytes(folder + "\\plain.png")), {{"eXIf", exif}})));
    int index = 0;
    for (const std::string& input : inputs) {
        for (const char* extension : {".jpg", ".png"}) {
            const std::string output = folder + "\\out_" + std::to_string(index++) + extension;
            const std::string what = input + " to " + extension;
            const HostRun run = RunHost({"--settings-dir", folder + "\\settings", "--accept", input, output});
            EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err;
            // The thumbnail is made anew of the filtered picture, without a
            // word; the maker note's preview cannot be, and is named.
            EXPECT_EQ(Lines(run.err),
                      (std::vector<std::string>{
                          "monohost: " + input +
                              ": warning: the EXIF maker note holds a picture of the image before filtering and is "
                              "not kept"}))
                << what;
            const std::string file = Text(FileBytes(output));
            // The search covers the whole file, not just the EXIF data. It works on raw bytes
            // because neither a JPEG segment nor an eXIf chunk compresses what it holds.
            EXPECT_EQ(file.find(thumbnail), std::string::npos) << what << ": the thumbnail is in the output";
            // Bytes 20 to 119 of the preview lie wholly within its filler, so a copy that lost or
            // changed its head is still found.
            EXPECT_EQ(file.find(preview.substr(20, 100)), std::string::npos) << what << ": the preview is in the output";

            // What else the camera said comes through.
            const std::string carried = ExifOf(file, extension);
            // The reads below take offsets from this string, so an empty one has to end the test
            // here.
            ASSERT_FALSE(carried.empty()) << what;
            TiffTestDirectory first, gps;
            // Bytes 4 to 7 of a TIFF header hold the offset of the first directory. The 0 reads
            // them as little-endian, the order the input was made in.
            ASSERT_TRUE(ReadTiffTestDirectory(carried, TiffTestNumber(carried, 4, 4, 0), &first)) << what;
            const std::string made = ExifThumbnail(carried);
            // An empty thumbnail fails this comparison instead of throwing, since position 0 is
            // valid even in an empty string.
            EXPECT_EQ(made.compare(0, 2, Literal("\xFF\xD8")), 0) << what << ": no thumbnail of the filtered picture";
            EXPECT_NE(made, thumbnail) << what;
            ASSERT_NE(FindTiffTestEntry(first, 271), nullptr) << what;
            // A TIFF text value counts its closing NUL, so ten bytes are expected for nine letters
            // and spaces.
            EXPECT_EQ(FindTiffTestEntry(first, 271)->field.value, Literal("ZQ Camera\0")) << what;
            ASSERT_NE(FindTiffTestEntry(first, 34853), nullptr) << what;
            // The GPS entry's value is itself an offset from the start of the EXIF data, so it is
            // read as a number first and then followed.
            ASSERT_TRUE(ReadTiffTestDirectory(carried, TiffTestNumber(FindTiffTestEntry(first, 34853)->field.value, 0, 4, 0), &gps))
                << what;
            ASSERT_EQ(gps.entries.size(), 1u) << what;
            EXPECT_EQ(gps.entries[0].field.value, Literal("N\0")) << what;
        }
    }
}

// A TIFF of one-pixel pages, each naming the same value with `tag`, and a
// one-page TIFF naming it `times` times over.
std::string TiffNaming(const std::string& value, int tag, int type, int times, int pages)
{
    const TestImage pixel = {1, 1, 3, {10, 20, 30}};
    // The entry states the value's full length but holds four placeholder bytes, overwritten below
    // by the offset. The length in bytes serves as the count, which fits only types of one byte an
    // item, such as the text type 2 used here.
    std::vector<TiffTestPage> list(size_t(pages), TiffTestPage{pixel, {{tag, type, int(value.size()), "@@@@"}}});
    std::string tiff = TiffFile(list, 0);
    // Taken before the value is appended, this is where its single copy begins; every entry is
    // pointed at it.
    const size_t valueAt = tiff.size();
    tiff += value;
    // Every page's entry, and the repeats of it inserted after it.
    for (unsigned at = TiffTestNumber(tiff, 4, 4, 0); at != 0;) {
        const unsigned count = TiffTestNumber(tiff, at, 2, 0);
        for (unsigned i = 0; i < count; ++i) {
            // A directory is a two-byte count, entries of 12 bytes each, then the four-byte offset
            // of the next directory. Within an entry the value or its offset starts at byte 8.
            const size_t entry = at + 2 + size_t(i) * 12;
            if (int(TiffTestNumber(tiff, entry, 2, 0)) != tag)
                continue;
            // Four bytes replace four, so no other offset in the file shifts. This comes before
            // the entry is copied below, so the repeats carry the real offset too.
            tiff.replace(entry + 8, 4, TiffLongValue(unsigned(valueAt), 0));
            if (times > 1) {
                // The directory moves to the end, with the entry repeated.
                std::string table = TiffShortValue(count + unsigned(times) - 1, 0);
                for (unsigned e = 0; e < count; ++e) {
                    const std::string one = tiff.substr(at + 2 + size_t(e) * 12, 12);
                    // The repeats stand next to each other, which keeps the tags in ascending
                    // order.
                    for (int r = 0; r < (e == i ? times : 1); ++r)
                        table += one;
                }
                // Directories must start at an even offset: a file of 101 bytes is padded to 102.
                const size_t moved = tiff.size() + tiff.size() % 2;
                const unsigned next = TiffTestNumber(tiff, at + 2 + size_t(count) * 12, 4, 0);
                tiff.resize(moved, '\0');
                tiff += table + TiffLongValue(next, 0);
                // The header is pointed at the moved directory, which suits only the first page.
                // Repeating an entry therefore goes with a TIFF of one page.
                tiff.replace(4, 4, TiffLongValue(unsigned(moved), 0));
            }
            break;
        }
        // The old directory's bytes are still in place after a move, so its link to the next page
        // can be read from there.
        at = TiffTestNumber(tiff, at + 2 + size_t(count) * 12, 4, 0);
    }
    return tiff;
}

TEST(HostHostile, ASmallTiffNamingOneValueOftenComesOutSmall)
{
    const std::string folder = FreshFolder("named_often");
    // With its NUL the description is 102,400 bytes. Written out for each naming, 4,000 of them
    // would take about 390 MiB, and 340 about 33.2 MiB, just past the 32 MiB limit.
    const std::string description = std::string(100 * 1024 - 1, 'd') + '\0';
    struct {
        const char* name;
        std::string tiff;
        size_t pages;
        const char* warning;
        size_t outputMost;
    } cases[] = {
        {"4,000 descriptions in one directory", TiffNaming(description, 270, 2, 4000, 1), 1,
         "warning: 3,999 repeated TIFF fields are not kept, only the first of each tag on a page", 300 * 1024},
        {"340 pages with one description", TiffNaming(description, 270, 2, 1, 340), 340,
         "warning: metadata past 32 MiB for one image is not kept", (size_t(33) << 20)},
    };
    int index = 0;
    for (const auto& c : cases) {
        // The case means something only if the input is small, so its size is checked before the
        // run.
        ASSERT_LT(c.tiff.size(), size_t(256) * 1024) << c.name;
        const std::string input = folder + "\\in_" + std::to_string(index) + ".tif";
        const std::string output = folder + "\\out_" + std::to_string(index++) + ".tif";
        ASSERT_TRUE(PutFileBytes(input, c.tiff));
        const HostRun run = RunHost({"--settings-dir", folder + "\\settings", "--accept", input, output});
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{"monohost: " + input + ": " + c.warning}) << c.name;
        const size_t written = FileBytes(output).size();
        EXPECT_GT(written, description.size()) << c.name << ": the description is kept";
        // The 300 KiB bound leaves no room for three descriptions. The 33 MiB bound is below the
        // 34,816,000 bytes that all 340 would need.
        EXPECT_LT(written, c.outputMost) << c.name;
        EXPECT_EQ(WicQuery(output, 0, L"/ifd/{ushort=270}").size(), description.size() - 1) << c.name;
        // At most 327 descriptions fit into 32 MiB, so page 340 has none left. With a single page,
        // the last page is the first and keeps its description.
        EXPECT_EQ(WicQuery(output, int(c.pages) - 1, L"/ifd/{ushort=270}").size(),
                  c.pages > 1 ? 0 : description.size() - 1)
            << c.name << ": the last page";
    }
}

struct BaselineCase {
    const char* name;
    std::string input;  // file name
    // An empty list skips the comparison of values; the X and Y fields must still be present.
    std::vector<unsigned> resolution;  // X and Y as numerator, denominator, and the unit; 0: no unit field
};

TEST(HostHostile, EveryTiffWrittenHasTheBaselineFields)
{
    const std::string folder = FreshFolder("baseline");
    const TestImage image = PatternImage(6, 4, 3);
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.png", image));
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.bmp", image));
    // A TIFF rational, type 5, is one item of eight bytes: the numerator, then the denominator,
    // both in the file's byte order.
    auto rational = [](int tag, unsigned numerator, unsigned denominator, int big) {
        return TiffTestField{tag, 5, 1, TiffLongValue(numerator, big) + TiffLongValue(denominator, big)};
    };
    // X and Y differ, 3 and 2, so swapped axes would show. Unit 1 means the numbers give only a
    // ratio.
    ASSERT_TRUE(PutFileBytes(folder + "\\unitless.tif",
                             TiffFile({{image, {rational(282, 3, 1, 0), rational(283, 2, 1, 0), {296, 3, 1, TiffShortValue(1, 0)}}}}, 0)));
    // 11811/100 dots per centimetre is about 300 dpi. The expected row has the same fraction and
    // unit 3, so a conversion to inches would fail.
    ASSERT_TRUE(PutFileBytes(folder + "\\centimetres.tif",
                             TiffFile({{image, {rational(282, 11811, 100, 1), rational(283, 11811, 100, 1),
                                                {296, 3, 1, TiffShortValue(3, 1)}}}},
                                      1)));
    ASSERT_TRUE(PutFileBytes(folder + "\\none.tif", TiffFile({{image, {}}, {PatternImage(3, 5, 3), {}}}, 1)));
    const BaselineCase cases[] = {
        {"a PNG without a resolution", "plain.png", {96, 1, 96, 1, 2}},
        {"a bitmap", "plain.bmp", {}},
        {"a TIFF's resolution without a unit", "unitless.tif", {3, 1, 2, 1, 1}},
        {"a TIFF's resolution in centimetres", "centimetres.tif", {11811, 100, 11811, 100, 3}},
        {"a TIFF of two pages without a resolution", "none.tif", {96, 1, 96, 1, 2}},
    };
    int index = 0;
    for (const BaselineCase& c : cases) {
        const std::string output = folder + "\\out_" + std::to_string(index++) + ".tif";
        const HostRun run = RunHost({"--settings-dir", folder + "\\settings", "--accept", folder + "\\" + c.input, output});
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(run.err, "") << c.name;
        const std::string file = Text(FileBytes(output));
        // The byte order is taken from the output itself, so the checks hold for either one.
        const int big = TiffTestBigEndian(file);
        int pages = 0;
        // The walk ends at a next offset of 0; the limit of ten pages stops it if the directories
        // link in a circle.
        for (unsigned at = TiffTestNumber(file, 4, 4, big); at != 0 && pages < 10; ++pages) {
            TiffTestDirectory directory;
            ASSERT_TRUE(ReadTiffTestDirectory(file, at, &directory)) << c.name << ", page " << pages + 1;
            for (int tag : {256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283})
                EXPECT_NE(FindTiffTestEntry(directory, tag), nullptr) << c.name << ", page " << pages + 1 << ": tag " << tag;
            // Strictly less, so a repeated tag fails as well as one out of order.
            for (size_t i = 1; i < directory.entries.size(); ++i)
                EXPECT_LT(directory.entries[i - 1].field.tag, directory.entries[i].field.tag) << c.name;
            const TiffTestEntry* x = FindTiffTestEntry(directory, 282);
            const TiffTestEntry* y = FindTiffTestEntry(directory, 283);
            const TiffTestEntry* unit = FindTiffTestEntry(directory, 296);
            // A missing tag above is recorded without ending the test, so the pointers can still
            // be null here.
            if (!c.resolution.empty() && x != nullptr && y != nullptr) {
                const std::vector<unsigned> got = {
                    TiffTestNumber(x->field.value, 0, 4, big), TiffTestNumber(x->field.value, 4, 4, big),
                    TiffTestNumber(y->field.value, 0, 4, big), TiffTestNumber(y->field.value, 4, 4, big),
                    unit == nullptr ? 0 : TiffTestNumber(unit->field.value, 0, 2, big)};
                EXPECT_EQ(got, c.resolution) << c.name << ", page " << pages + 1;
            }
            at = directory.next;
        }
        EXPECT_EQ(pages, c.input == std::string("none.tif") ? 2 : 1) << c.name;
    }
}

}  // namespace
