// The thumbnail made of the filtered picture, in place of the input's (a
// picture of the image before filtering), natively: its size and colours as
// djpeg decodes it, and its place in the EXIF data that a JPEG or a PNG
// output carries, read back by the container code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/containers/exif.h"
#include "host/containers/metadata_carry.h"
#include "host/containers/tiff_ifd.h"
#include "host/imaging/exif_thumbnail.h"
#include "tests/host/support/jpeg_tools.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"

namespace {

// Left half red, right half blue; grey ramps where asked.
TestImage Halves(int width, int height, int channels, int grey)
{
    TestImage image = {width, height, channels, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int left = x < width / 2 || width == 1;
            const unsigned char value = static_cast<unsigned char>(x * 255 / std::max(1, width - 1));
            const unsigned char zero = 0;
            const unsigned char bgr[3] = {grey ? value : static_cast<unsigned char>(left ? 0 : 255), grey ? value : zero,
                                          grey ? value : static_cast<unsigned char>(left ? 255 : 0)};
            image.pixels.insert(image.pixels.end(), bgr, bgr + 3);
            if (channels == 4)
                image.pixels.push_back(128);
        }
    return image;
}

std::string Thumbnail(const TestImage& image)
{
    Bytes jpeg;
    if (!MakeExifThumbnail(image.pixels.data(), image.width, image.height, image.channels, &jpeg))
        return "";
    return Text(jpeg);
}

int Near(int got, int want)
{
    return std::abs(got - want) <= 24;
}

TEST(ExifThumbnail, TheFilteredPictureAtMost160By120InItsOwnShape)
{
    const struct {
        int width, height, channels;
        int wantWidth, wantHeight;
    } cases[] = {
        {1600, 1200, 3, 160, 120}, {600, 800, 3, 90, 120}, {640, 480, 4, 160, 120}, {1200, 800, 3, 160, 107},
        {100, 50, 3, 100, 50},     {1, 1, 3, 1, 1},        {5000, 10, 3, 160, 1},   {7, 9, 4, 7, 9},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
        const std::string jpeg = Thumbnail(Halves(c.width, c.height, c.channels, 0));
        ASSERT_FALSE(jpeg.empty()) << name;
        // A stream alone: the start of the image, then no JFIF header.
        EXPECT_EQ(jpeg.substr(0, 2), Literal("\xFF\xD8")) << name;
        EXPECT_NE(jpeg.substr(2, 2), Literal("\xFF\xE0")) << name;
        TestImage decoded;
        ASSERT_TRUE(Djpeg(jpeg, &decoded)) << name;
        EXPECT_EQ(decoded.width, c.wantWidth) << name;
        EXPECT_EQ(decoded.height, c.wantHeight) << name;
        ASSERT_EQ(decoded.channels, 3) << name;
        const unsigned char* first = &decoded.pixels[0];
        EXPECT_TRUE(Near(first[2], 255) && Near(first[1], 0) && Near(first[0], 0))
            << name << ": the left is red, not " << int(first[2]) << " " << int(first[1]) << " " << int(first[0]);
        if (c.wantWidth >= 4) {
            const unsigned char* last = &decoded.pixels[size_t(decoded.width - 1) * 3];
            EXPECT_TRUE(Near(last[2], 0) && Near(last[1], 0) && Near(last[0], 255)) << name << ": the right is blue";
        }
    }
}

TEST(ExifThumbnail, AGreyPictureHasOneComponent)
{
    const std::string jpeg = Thumbnail(Halves(800, 600, 3, 1));
    TestImage decoded;
    ASSERT_TRUE(Djpeg(jpeg, &decoded));
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_EQ(decoded.width, 160);
    EXPECT_TRUE(Near(decoded.pixels[0], 0) && Near(decoded.pixels[159], 255)) << "the ramp's ends";
}

// A picture too large to hold gives its rows a strip at a time, in the order
// its spool hands them out: the thumbnail is the one of the whole picture.
TEST(ExifThumbnail, ThePictureInStripsInAnyOrderGivesTheSameThumbnail)
{
    const struct {
        int width, height, channels, strip;
    } cases[] = {{1600, 1201, 3, 7}, {333, 999, 4, 64}, {5000, 10, 3, 3}, {7, 9, 3, 1}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
        TestImage image = Halves(c.width, c.height, c.channels, 0);
        // Rows that differ, so that a row summed into the wrong place shows.
        for (size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = static_cast<unsigned char>(image.pixels[i] ^ (i / (size_t(c.width) * c.channels) * 37));
        const size_t stride = size_t(c.width) * size_t(c.channels);
        ExifThumbnailSums sums(c.width, c.height, c.channels);
        for (int first = (c.height - 1) / c.strip * c.strip; first >= 0; first -= c.strip)
            sums.AddRows(first, std::min(c.strip, c.height - first), image.pixels.data() + size_t(first) * stride);
        Bytes jpeg;
        ASSERT_TRUE(sums.Encode(&jpeg)) << name;
        EXPECT_EQ(Text(jpeg), Thumbnail(image)) << name;
    }
}

// The second directory of EXIF data, read by the container code.
struct SecondDirectory {
    int found;
    uint32_t compression, at, length;
};

SecondDirectory ReadSecondDirectory(const Bytes& exif)
{
    SecondDirectory read = {0, 0, 0, 0};
    int bigEndian = 0;
    uint32_t first = 0;
    TiffIfd ifd0, ifd1;
    if (!ReadTiffHeader(SpanOf(exif), &bigEndian, &first) || !ReadTiffIfd(SpanOf(exif), bigEndian, first, &ifd0) ||
        ifd0.next == 0 || !ReadTiffIfd(SpanOf(exif), bigEndian, ifd0.next, &ifd1))
        return read;
    read.found = 1;
    const uint32_t tags[3] = {259, 513, 514};
    uint32_t* values[3] = {&read.compression, &read.at, &read.length};
    for (int i = 0; i < 3; ++i)
        if (const TiffEntry* entry = FindTiffEntry(ifd1, tags[i]))
            TiffEntryNumber(*entry, bigEndian, values[i]);
    return read;
}

// A camera's EXIF data (with a thumbnail) as the container code reads it
// from an input; *notes gets what it named.
ImageMetadata CameraMetadata(int orientation, std::vector<std::string>* notes)
{
    size_t linkAt = 0;
    const std::string camera = CameraExif(orientation, "ZQ Camera", 300, &linkAt);
    ImageMetadata metadata = {};
    metadata.pages.resize(1);
    int read = 0;
    Resolution resolution;
    MetadataNotes named;
    if (!RebuildExif(Span(camera), &metadata.exif, &read, &resolution, &named, &metadata.exifThumbnail))
        metadata.exif.clear();
    *notes = named.Lines();
    return metadata;
}

TEST(ExifThumbnail, ItTakesThePlaceOfTheInputsThumbnail)
{
    const std::string jpeg = Thumbnail(Halves(400, 300, 3, 0));
    ASSERT_FALSE(jpeg.empty());
    std::vector<std::string> notes;
    ImageMetadata metadata = CameraMetadata(6, &notes);
    ASSERT_FALSE(metadata.exif.empty());
    EXPECT_EQ(metadata.exifThumbnail, 1);
    EXPECT_TRUE(notes.empty()) << notes.front();
    int orientation = 0;
    Resolution resolution;
    const Bytes plain = metadata.exif;
    metadata.thumbnail = Bytes(jpeg.begin(), jpeg.end());

    std::vector<std::string> notKept;
    const Bytes carried = CarriedExif(metadata, SIZE_MAX, &notKept);
    EXPECT_TRUE(notKept.empty());
    int orientationAgain = 0;
    Resolution resolutionAgain;
    ASSERT_TRUE(ReadExif(SpanOf(carried), &orientationAgain, &resolutionAgain));
    EXPECT_EQ(orientationAgain, 6);
    const SecondDirectory second = ReadSecondDirectory(carried);
    ASSERT_TRUE(second.found);
    EXPECT_EQ(second.compression, 6u);
    ASSERT_LE(size_t(second.at) + second.length, carried.size());
    EXPECT_EQ(std::string(carried.begin() + second.at, carried.begin() + second.at + second.length), jpeg);
    // Read again, the new thumbnail goes as the old one did, and the rest is what it was.
    Bytes again;
    int thumbnail = 0;
    MetadataNotes none;
    ASSERT_TRUE(RebuildExif(SpanOf(carried), &again, &orientation, &resolution, &none, &thumbnail));
    EXPECT_EQ(thumbnail, 1);
    EXPECT_TRUE(again == plain);

    // No room for it in a JPEG's segment: the EXIF data goes without, and says so.
    notKept.clear();
    EXPECT_TRUE(CarriedExif(metadata, plain.size() + 10, &notKept) == plain);
    ASSERT_EQ(notKept.size(), 1u);
    EXPECT_NE(notKept[0].find("the EXIF thumbnail"), std::string::npos);
    // None made (an image written without its pixels at hand): said too.
    metadata.thumbnail.clear();
    notKept.clear();
    EXPECT_TRUE(CarriedExif(metadata, SIZE_MAX, &notKept) == plain);
    EXPECT_EQ(notKept.size(), 1u);
}

TEST(ExifThumbnail, JpegAndPngOutputsCarryIt)
{
    const std::string jpeg = Thumbnail(Halves(400, 300, 3, 0));
    std::vector<std::string> notes;
    ImageMetadata metadata = CameraMetadata(1, &notes);
    ASSERT_FALSE(metadata.exif.empty());
    metadata.thumbnail = Bytes(jpeg.begin(), jpeg.end());
    const struct {
        ImageContainer output;
        std::string encoded;
    } outputs[] = {
        {ContainerJpeg, JpegHeader({})},
        {ContainerPng, PngWith({})},
    };
    for (const auto& output : outputs) {
        Bytes spliced;
        std::vector<std::string> notKept;
        ASSERT_TRUE(CarryMetadata(metadata, output.output, {EncodedPage{4, 4, -1, 3}}, Span(output.encoded), &spliced,
                                  &notKept))
            << ContainerName(output.output);
        EXPECT_TRUE(notKept.empty()) << ContainerName(output.output) << ": " << notKept.front();
        const std::string file = Text(spliced);
        EXPECT_NE(file.find(jpeg), std::string::npos) << ContainerName(output.output) << ": no new thumbnail";
        EXPECT_EQ(file.find("a stand-in for a thumbnail"), std::string::npos)
            << ContainerName(output.output) << ": the input's thumbnail is there";
    }
}

}  // namespace
