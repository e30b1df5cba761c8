// monohost's own JPEG encoder, natively under the sanitizers, against the
// machine's reference programs: its files decode (by djpeg and by Pillow) as
// close to the picture as the reference encoder's of the same quality and
// sampling, at every sampling and at sizes that fill no whole block; their
// tables are those of their quality, their JFIF header holds the density.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/containers/jpeg_coding.h"
#include "host/imaging/jpeg_encoder.h"
#include "tests/host/support/jpeg_facts.h"
#include "tests/host/support/jpeg_tools.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"

namespace {

// Ramps, edges, saturated patches and a little noise, as photographs have.
TestImage Picture(int width, int height, int channels)
{
    // The noise seed is fixed, so the same size and channel count give the same picture on each
    // call, and two encodings made from separate calls can be compared.
    TestImage image = {width, height, channels, {}};
    unsigned noise = 2024;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The unsigned product wraps by design. Its top three bits, 0 to 7, become a grain of
            // -4 to 3.
            noise = noise * 1103515245u + 12345u;
            const int grain = int(noise >> 29) - 4;
            // Cells 6 wide and 5 high are raised by 70 where their column and row numbers add up
            // to a multiple of 3, so the edges fall inside 8 by 8 blocks as well as on their
            // borders.
            const int edge = (x / 6 + y / 5) % 3 == 0 ? 70 : 0;
            const int values[3] = {x * 255 / width, y * 255 / height, (x + y) % 23 < 8 ? 230 : 30};
            for (int c = 0; c < channels; ++c) {
                // Grey takes the mean of the two ramps. The clamp matters at both ends: a stripe
                // of 230 on a raised cell with grain 3 makes 303 and is stored as 255, and a
                // ramp's 0 with grain -4 is stored as 0.
                const int value = (channels == 1 ? (values[0] + values[1]) / 2 : values[c]) + edge + grain;
                image.pixels.push_back(uint8_t(value < 0 ? 0 : value > 255 ? 255 : value));
            }
        }
    return image;
}

// Rows are passed without padding, so the stride is width times channels. A refused picture comes
// back as an empty string. The default density has unit 0, which means no resolution is given.
std::string Encoded(const TestImage& image, int quality, JpegSampling sampling,
                    Resolution density = Resolution{0, 0, 0})
{
    Bytes file;
    const JpegEncoding encoding = {quality, sampling, density};
    if (!EncodeJpeg(image.pixels.data(), image.width, image.height, image.channels,
                    size_t(image.width) * size_t(image.channels), encoding, &file))
        return "";
    return std::string(file.begin(), file.end());
}

// The loop runs over a and reads b at the same index, so b needs at least as many bytes. Empty
// pictures would divide zero by zero.
double RootMeanSquare(const TestImage& a, const TestImage& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        sum += (double(a.pixels[i]) - b.pixels[i]) * (double(a.pixels[i]) - b.pixels[i]);
    return std::sqrt(sum / double(a.pixels.size()));
}

// The mean of the decode's differences from the picture: a colour
// conversion or a rounding that leans one way shows here.
double MeanDifference(const TestImage& decoded, const TestImage& picture)
{
    // The differences keep their sign: errors of +1 and -1 cancel to 0, while a decode one level
    // too bright throughout gives 1.
    double sum = 0;
    for (size_t i = 0; i < decoded.pixels.size(); ++i)
        sum += double(decoded.pixels[i]) - picture.pixels[i];
    return sum / double(decoded.pixels.size());
}

// The worst single byte, which shows one broken block that an average over a large picture would
// hide.
int LargestDifference(const TestImage& a, const TestImage& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return largest;
}

// nth counts from 0 among the segments with this marker. The && lets it count down on a matching
// marker and on no other. Too few matches give an empty string, the same as an empty payload.
std::string SegmentPayload(const std::string& jpeg, int marker, int nth = 0)
{
    for (const JpegSegment& segment : JpegSegments(jpeg))
        if (segment.marker == marker && nth-- == 0)
            return segment.payload;
    return "";
}

// The option is passed to cjpeg as it stands, and its first and third characters are also read as
// the expected luma factors, so it has to stay one digit, an x and one digit.
struct Sampling {
    JpegSampling sampling;
    const char* option;  // cjpeg's
};
const Sampling samplings[] = {
    {Sampling444, "1x1"}, {Sampling422, "2x1"}, {Sampling420, "2x2"}, {Sampling440, "1x2"}};

struct Size {
    int width, height;
};
// Sizes at and around the block borders: 7x9 is one short and one over, 8x8 is exactly one block,
// and 17x16 at 2x2 sampling needs a second MCU across for a single column.
const Size sizes[] = {{1, 1}, {7, 9}, {8, 8}, {17, 16}, {33, 17}, {100, 75}};

std::string Name(const Size& size, int channels, const char* sampling, int quality)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
           (channels == 1 ? "grey" : sampling) + " q" + std::to_string(quality);
}

// The decodes of ours and the reference encoder's file of the same picture.
void ExpectAsGoodAsReference(const TestImage& picture, const std::string& ours, const std::string& reference,
                             const std::string& name)
{
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
    // next checks. The size and channel checks come before the comparisons because those index
    // both pictures alike.
    TestImage decoded, referenceDecoded;
    ASSERT_TRUE(Djpeg(ours, &decoded)) << name;
    ASSERT_TRUE(Djpeg(reference, &referenceDecoded)) << name;
    ASSERT_EQ(decoded.width, picture.width) << name;
    ASSERT_EQ(decoded.height, picture.height) << name;
    ASSERT_EQ(decoded.channels, picture.channels) << name;
    // With a reference error of 4.0 ours may reach 4.9; with a reference error of 0 it may still
    // reach 0.5.
    const double error = RootMeanSquare(decoded, picture), referenceError = RootMeanSquare(referenceDecoded, picture);
    // A little more than the reference's error where that is almost none
    // (the DC of a lone pixel), and never a block gone wrong.
    EXPECT_LE(error, referenceError * 1.1 + 0.5) << name;
    EXPECT_LE(LargestDifference(decoded, picture), LargestDifference(referenceDecoded, picture) + 16) << name;
    // Below one block's worth of pixels the mean rests on too few samples. Of the sizes here, 1x1
    // and 7x9 (63 pixels) are skipped and 8x8 is the smallest checked.
    if (picture.width * picture.height >= 64) {
        EXPECT_LE(std::fabs(MeanDifference(decoded, picture)),
                  std::fabs(MeanDifference(referenceDecoded, picture)) + 0.3)
            << name;
    }
    // Closeness must not be bought with a larger file: against a reference of 1000 bytes ours may
    // have 1116.
    EXPECT_LE(ours.size(), reference.size() * 11 / 10 + 16) << name;
}

TEST(JpegEncoder, DecodesAsCloseAsTheReferenceEncodersFilesAtEverySamplingAndSize)
{
    for (const Size& size : sizes)
        for (int quality : {50, 90}) {
            for (const Sampling& sampling : samplings) {
                const TestImage picture = Picture(size.width, size.height, 3);
                const std::string name = Name(size, 3, sampling.option, quality);
                const std::string ours = Encoded(picture, quality, sampling.sampling);
                ExpectAsGoodAsReference(
                    picture, ours,
                    Cjpeg(picture, "-quality " + std::to_string(quality) + " -sample " + sampling.option), name);
                const JpegFacts facts = ReadJpegFacts(ours);
                EXPECT_EQ(facts.components, 3) << name;
                // Both factors are packed into one two-digit number, so "2x1" is expected as 21.
                // The chroma components below must read 11, as the subsampling is expressed by
                // luma's larger factors.
                EXPECT_EQ(facts.horizontal[0] * 10 + facts.vertical[0],
                          (sampling.option[0] - '0') * 10 + (sampling.option[2] - '0'))
                    << name;
                EXPECT_EQ(facts.horizontal[1] * 10 + facts.vertical[1], 11) << name;
                EXPECT_EQ(facts.horizontal[2] * 10 + facts.vertical[2], 11) << name;
            }
            const TestImage grey = Picture(size.width, size.height, 1);
            const std::string name = Name(size, 1, "", quality);
            // A grey picture has one component and so no chroma to subsample. The sampling is
            // still passed, and the file must come out with a single component.
            const std::string ours = Encoded(grey, quality, Sampling420);
            ExpectAsGoodAsReference(grey, ours, Cjpeg(grey, "-quality " + std::to_string(quality)), name);
            EXPECT_EQ(ReadJpegFacts(ours).components, 1) << name;
        }
}

// Both tables as the reference encoder scales them (it writes 8-bit tables
// from quality 25 on), the quality read back from them, and the decode as
// close as the reference's, at every quality.
TEST(JpegEncoder, TablesAreThoseOfTheQualityAtEveryQuality)
{
    const TestImage picture = Picture(24, 16, 3);
    for (int quality = 1; quality <= 100; ++quality) {
        const std::string ours = Encoded(picture, quality, Sampling444);
        const JpegFacts facts = ReadJpegFacts(ours);
        EXPECT_EQ(facts.quality, quality);
        EXPECT_TRUE(facts.exact) << quality;
        // The host's own reader has to find the same quality in the file as the test's reader did.
        const JpegCoding coding = ReadJpegCoding(Span(ours));
        EXPECT_EQ(coding.quality, quality);
        const std::string reference = Cjpeg(picture, "-quality " + std::to_string(quality) + " -sample 1x1");
        if (quality >= 25) {
            // Whole payloads are compared, table number and order of values included, and the two
            // tables must lie in separate segments as the reference writes them.
            EXPECT_EQ(SegmentPayload(ours, 0xDB, 0), SegmentPayload(reference, 0xDB, 0)) << quality;
            EXPECT_EQ(SegmentPayload(ours, 0xDB, 1), SegmentPayload(reference, 0xDB, 1)) << quality;
        }
        TestImage decoded, referenceDecoded;
        ASSERT_TRUE(Djpeg(ours, &decoded)) << quality;
        ASSERT_TRUE(Djpeg(reference, &referenceDecoded)) << quality;
        const double error = RootMeanSquare(decoded, picture);
        EXPECT_LE(error, RootMeanSquare(referenceDecoded, picture) * 1.1 + 0.5) << quality;
        // At quality 100 the standard scaling brings every table entry down to 1, leaving little
        // but rounding loss, so this limit is absolute and not relative to the reference.
        if (quality == 100) {
            EXPECT_LT(error, 1.5);
        }
    }
}

TEST(JpegEncoder, PillowDecodesEverySamplingAsDjpegDoes)
{
    for (const Sampling& sampling : samplings)
        for (int channels : {3, 1}) {
            const TestImage picture = Picture(33, 17, channels);
            const std::string ours = Encoded(picture, 85, sampling.sampling);
            TestImage pillow, djpeg;
            std::string mode;
            ASSERT_TRUE(PillowDecode(ours, &pillow, &mode)) << sampling.option << " " << channels;
            ASSERT_TRUE(Djpeg(ours, &djpeg));
            EXPECT_EQ(mode, channels == 1 ? "L" : "RGB");
            // The sizes must agree before LargestDifference indexes both pictures. One level of
            // difference is allowed for the decoders' own rounding.
            ASSERT_EQ(pillow.pixels.size(), djpeg.pixels.size()) << sampling.option;
            EXPECT_LE(LargestDifference(pillow, djpeg), 1) << sampling.option << " " << channels;
        }
}

TEST(JpegEncoder, JfifHeaderHoldsTheDensityAsTheSystemsEncoderWritesIt)
{
    const struct {
        const char* name;
        // The unit comes first, 1 for dots per inch, then the x and y densities, which may be
        // fractions.
        Resolution density;
        // The strings are built with their length because they contain zero bytes. Densities are
        // big-endian: 300 is 01 2C and 200 is 00 C8. 72.9 is cut to 72, which is 48 in hex. 70000
        // does not fit in 16 bits, so the whole density falls back to unit 0 and 1 by 1, even
        // though its y value of 300 would fit.
        std::string header;  // version, unit, x and y density, no thumbnail
    } cases[] = {
        {"none", {0, 0, 0}, std::string("\x01\x01\x00\x00\x01\x00\x01\x00\x00", 9)},
        {"300 by 200 dpi", {1, 300, 200}, std::string("\x01\x01\x01\x01\x2C\x00\xC8\x00\x00", 9)},
        {"fractions cut", {1, 72.9, 96.2}, std::string("\x01\x01\x01\x00\x48\x00\x60\x00\x00", 9)},
        {"too fine for the field", {1, 70000, 300}, std::string("\x01\x01\x00\x00\x01\x00\x01\x00\x00", 9)},
    };
    const TestImage picture = Picture(9, 9, 3);
    for (const auto& test : cases) {
        const std::string jpeg = Encoded(picture, 75, Sampling420, test.density);
        const std::vector<JpegSegment> segments = JpegSegments(jpeg);
        ASSERT_FALSE(segments.empty()) << test.name;
        // JFIF requires its APP0 segment directly after the start of the image, so it has to be
        // the first one listed.
        EXPECT_EQ(segments[0].marker, 0xE0) << test.name;
        EXPECT_EQ(segments[0].payload, std::string("JFIF\0", 5) + test.header) << test.name;
    }
}

TEST(JpegEncoder, AlphaIsLeftOut)
{
    const TestImage colour = Picture(20, 11, 3);
    TestImage withAlpha = {20, 11, 4, {}};
    // Three colour bytes are read for each four written. The alpha runs 0, 21, 42 and so on,
    // wrapping at 256, so an alpha that leaked into the coding would change the file.
    for (size_t i = 0; i < colour.pixels.size(); i += 3)
        withAlpha.pixels.insert(withAlpha.pixels.end(),
                                {colour.pixels[i], colour.pixels[i + 1], colour.pixels[i + 2], uint8_t(i * 7)});
    for (const Sampling& sampling : samplings)
        EXPECT_EQ(Encoded(withAlpha, 80, sampling.sampling), Encoded(colour, 80, sampling.sampling))
            << sampling.option;
}

TEST(JpegEncoder, RefusesWhatJpegCannotHold)
{
    // Large enough for the widest picture accepted below, 65500 pixels of 3 bytes.
    const std::vector<uint8_t> pixels(4 * 70000, 128);
    const struct {
        int width, height, channels;
    } cases[] = {{0, 5, 3}, {5, 0, 3}, {65501, 1, 3}, {1, 65501, 1}, {-1, 5, 3}, {4, 4, 2}, {4, 4, 0}};
    for (const auto& test : cases) {
        // The bytes put in beforehand show that a refused call leaves the output untouched. The
        // refusal also has to come before the pixels are read: 65501 rows at a stride of 16 would
        // run far past the buffer.
        Bytes file = {1, 2, 3};
        EXPECT_EQ(EncodeJpeg(pixels.data(), test.width, test.height, test.channels, 4 * 4, JpegEncoding{75, Sampling420, {0, 0, 0}},
                             &file),
                  0)
            << test.width << "x" << test.height << " " << test.channels;
        EXPECT_EQ(file, (Bytes{1, 2, 3}));
    }
    // 65500 is the largest width accepted, one less than the refused 65501 above.
    Bytes widest;
    EXPECT_EQ(EncodeJpeg(pixels.data(), 65500, 1, 3, 3 * 65500, JpegEncoding{75, Sampling420, {0, 0, 0}}, &widest), 1);
    TestImage decoded;
    ASSERT_TRUE(Djpeg(std::string(widest.begin(), widest.end()), &decoded));
    EXPECT_EQ(decoded.width, 65500);
}

// A picture given a strip of rows at a time, its bytes taken out as they are
// coded, makes the file the whole picture at once makes: at every sampling,
// with strips shorter and longer than an MCU row and none a whole number of
// them, at sizes that fill no whole block.
TEST(JpegEncoder, StripsMakeTheFileTheWholePictureMakes)
{
    struct Shape {
        int width, height, channels;
    };
    // 64x48 fills whole MCUs at every sampling. The other shapes end in partial ones, so the last
    // strip must also be padded as the whole picture is.
    const Shape shapes[] = {{1, 1, 3}, {37, 29, 3}, {64, 48, 3}, {53, 41, 4}, {45, 33, 1}};
    const JpegSampling samplings[] = {Sampling444, Sampling422, Sampling420, Sampling440};
    // A strip of 1 row makes the encoder hold rows until an MCU row is full; 23 rows complete one
    // of 16 and leave 7 over; 1000 is more than any height here and gives the picture in one call.
    const int stripRows[] = {1, 7, 16, 23, 1000};
    for (const Shape& shape : shapes) {
        // Picture has values for three channels at most, so the fourth is added afterwards.
        TestImage image = Picture(shape.width, shape.height, std::min(shape.channels, 3));
        if (shape.channels == 4) {
            // An alpha, which the encoder leaves out, between the colours.
            std::vector<uint8_t> withAlpha;
            for (size_t i = 0; i < image.pixels.size(); i += 3)
                withAlpha.insert(withAlpha.end(), {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2],
                                                   uint8_t(i * 7)});
            image = TestImage{shape.width, shape.height, 4, withAlpha};
        }
        const size_t stride = size_t(shape.width) * size_t(shape.channels);
        for (JpegSampling sampling : samplings) {
            // The quality, sampling and density must match those given to Start below, because the
            // comparison covers the headers as well.
            const std::string whole = Encoded(image, 83, sampling, Resolution{1, 300, 300});
            ASSERT_FALSE(whole.empty());
            for (int rows : stripRows) {
                const std::string what = std::to_string(shape.width) + " x " + std::to_string(shape.height) + " x " +
                                         std::to_string(shape.channels) + ", " + SamplingName(sampling) + ", " +
                                         std::to_string(rows) + " rows a strip";
                // The order is Start, then the rows from top to bottom, then Finish. The encoder
                // goes on writing to the file given to Start, so that buffer has to stay in place
                // until Finish.
                JpegStripEncoder encoder;
                Bytes file, taken;
                ASSERT_TRUE(encoder.Start(shape.width, shape.height, shape.channels,
                                          JpegEncoding{83, sampling, Resolution{1, 300, 300}}, &file))
                    << what;
                for (int first = 0; first < shape.height; first += rows) {
                    // The last strip is cut to the rows that remain: 29 rows in strips of 23 are
                    // given as 23 and 6.
                    encoder.AddRows(image.pixels.data() + size_t(first) * stride,
                                    std::min(rows, shape.height - first), stride);
                    // Bytes are taken after each strip, even when it completed no MCU row, and
                    // gather in taken across the calls.
                    encoder.TakeBytes(&taken);
                }
                encoder.Finish();
                // What Finish wrote is still in file, and without it the gathered bytes would lack
                // their end.
                Append(&taken, SpanOf(file));
                // Compared inside EXPECT_TRUE so that a failure prints the case and not two binary
                // files.
                EXPECT_TRUE(Text(taken) == whole) << what;
            }
        }
    }
}

}  // namespace
