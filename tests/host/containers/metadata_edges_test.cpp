// The container code at the edges of what it carries, natively under the
// sanitizers: GIF delays of one and two bytes, TIFF and EXIF resolutions with
// and without their unit, non-square ones, a JPEG's XMP with its extension
// segments, the layouts of a PNG's international text, and which orientations
// count as a turn that an output without orientation loses. Each is read,
// carried into a plain file as the encoder would make it, and read again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/containers/metadata_carry.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"

namespace {

// The caller passes the notes in, since several tests check that reading a sound file reports
// nothing or names exactly one damaged chunk.
ImageMetadata Read(const std::string& file, ImageContainer container, size_t pages, std::vector<std::string>* notes)
{
    ImageMetadata metadata;
    ReadImageMetadata(Span(file), container, pages, &metadata, notes);
    return metadata;
}

// Splices the metadata into an encoder's plain file and returns the result as text to be read
// again. It uses EXPECT and not ASSERT, because an ASSERT may stand only in a function that
// returns void; after a failure the text is whatever was spliced so far.
std::string Carried(const ImageMetadata& metadata, ImageContainer output, const std::vector<EncodedPage>& written,
                    const std::string& encoded, std::vector<std::string>* notKept)
{
    Bytes spliced;
    EXPECT_TRUE(CarryMetadata(metadata, output, written, Span(encoded), &spliced, notKept))
        << "into " << ContainerName(output);
    return Text(spliced);
}

TestImage Flat(int width, int height, unsigned char value)
{
    // Three bytes per pixel, all of one value. The width is widened first, so the product is
    // computed as size_t.
    return TestImage{width, height, 3, std::vector<unsigned char>(size_t(width) * height * 3, value)};
}

// One TIFF page with these fields besides those of its pixels.
std::string TiffPage(const std::vector<TiffTestField>& fields, int bigEndian)
{
    return TiffFile({TiffTestPage{Flat(3, 2, 90), fields}}, bigEndian);
}

TEST(MetadataEdges, GifDelaysKeepBothTheirBytes)
{
    // 255 and 256 lie on either side of the step to two bytes, and 65535 is the largest delay two
    // bytes hold. If the high byte were lost, 256 would come back as 0 and 300 as 44.
    const int delays[] = {0, 7, 255, 256, 300, 65535};
    std::vector<GifTestFrame> frames, plain;
    for (int delay : delays) {
        TestImage image{2, 2, 4, std::vector<unsigned char>(16, 255)};
        // The low byte of the delay colours one pixel, so that neighbouring frames differ: the
        // values run 0, 7, 255, 0, 44, 255.
        image.pixels[0] = static_cast<unsigned char>(delay);
        frames.push_back(GifTestFrame{image, 0, 0, delay, 1});
        // The encoder's frames have the same pixels but a delay and disposal of 0, so the values
        // found after the splice can only have come from the metadata.
        plain.push_back(GifTestFrame{image, 0, 0, 0, 0});
    }
    std::vector<std::string> notes, notKept;
    const ImageMetadata metadata = Read(GifFile(2, 2, frames, 0, "c"), ContainerGif, frames.size(), &notes);
    EXPECT_EQ(Joined(notes), "");
    const std::vector<EncodedPage> written(frames.size(), EncodedPage{2, 2, -1});
    const std::string spliced = Carried(metadata, ContainerGif, written, GifFile(2, 2, plain, -1, "e"), &notKept);
    EXPECT_EQ(Joined(notKept), "");
    const ImageMetadata again = Read(spliced, ContainerGif, frames.size(), &notes);
    EXPECT_EQ(Joined(notes), "");
    for (size_t i = 0; i < frames.size(); ++i) {
        // Checking the first reading as well as the second tells a delay misread from the input
        // apart from one miswritten to the output.
        EXPECT_EQ(metadata.pages[i].gifFrame.delay, delays[i]) << "read, frame " << i + 1;
        EXPECT_EQ(again.pages[i].gifFrame.delay, delays[i]) << "written, frame " << i + 1;
        EXPECT_EQ(again.pages[i].gifFrame.disposal, 1) << "frame " << i + 1;
    }
}

struct ResolutionCase {
    const char* name;
    int unit;  // the ResolutionUnit field's value; 0: no such field
    int x[2], y[2];  // numerator and denominator
    // With 0 here the two dpi values are not compared, so their zeros are only fillers.
    int known;
    double dpiX, dpiY;
};

// A value is numerator over denominator, times 2.54 when the unit is the centimetre: 7200/24 is
// 300 and 80 per centimetre is 203.2. Unit 1 gives only a ratio, so nothing is known even though
// the numbers are there. In the last case a zero denominator on one axis makes the whole
// resolution unknown.
const ResolutionCase resolutionCases[] = {
    {"no unit: inches, as the baseline says", 0, {300, 1}, {300, 1}, 1, 300, 300},
    {"no unit, a fax's two axes", 0, {204, 1}, {196, 1}, 1, 204, 196},
    {"no unit, fractions", 0, {7200, 24}, {3, 2}, 1, 300, 1.5},
    {"inches", 2, {204, 1}, {196, 1}, 1, 204, 196},
    {"centimetres", 3, {80, 1}, {77, 1}, 1, 80 * 2.54, 77 * 2.54},
    {"no absolute unit", 1, {300, 1}, {300, 1}, 0, 0, 0},
    {"a denominator of 0", 0, {300, 0}, {300, 1}, 0, 0, 0},
};

// Tags 282 and 283 are the two axes as fractions and 296 is their unit. The unit is added last
// because a TIFF directory lists its tags in rising order, and it is left out altogether for 0,
// which differs from a field that holds 1.
std::vector<TiffTestField> ResolutionFields(const ResolutionCase& c, int big)
{
    std::vector<TiffTestField> fields = {{282, 5, 1, TiffRationalValue(c.x[0], c.x[1], big)},
                                         {283, 5, 1, TiffRationalValue(c.y[0], c.y[1], big)}};
    if (c.unit != 0)
        fields.push_back({296, 3, 1, TiffShortValue(c.unit, big)});
    return fields;
}

void ExpectResolution(const Resolution& got, const ResolutionCase& c, const std::string& what)
{
    EXPECT_EQ(got.known, c.known) << what;
    // The numbers are compared only when both sides know a resolution, so a wrong known flag is
    // reported once, without two more failures about the values.
    if (c.known && got.known) {
        EXPECT_DOUBLE_EQ(got.x, c.dpiX) << what;
        EXPECT_DOUBLE_EQ(got.y, c.dpiY) << what;
    }
}

// The same directory fields name the resolution of a TIFF page and of EXIF
// data, which counts in a JPEG without a JFIF header.
TEST(MetadataEdges, ResolutionIsReadInItsUnitAxisByAxis)
{
    for (const ResolutionCase& c : resolutionCases) {
        // Both byte orders are tried because a fraction is two 32-bit numbers, each stored in the
        // file's order.
        for (int big : {0, 1}) {
            const std::string what = std::string(c.name) + (big ? ", big-endian" : ", little-endian");
            std::vector<std::string> notes;
            const std::string tiff = TiffPage(ResolutionFields(c, big), big);
            ExpectResolution(Read(tiff, ContainerTiff, 1, &notes).pages[0].resolution, c, "TIFF, " + what);
            // EXIF data is a TIFF structure after the six bytes Exif and two zeros, so the whole
            // test file can serve as the segment's payload. Offsets inside it count from the
            // TIFF's first byte, not from the JPEG's.
            const std::string jpeg = JpegHeader({{0xE1, Literal("Exif\0\0") + tiff}});
            ExpectResolution(Read(jpeg, ContainerJpeg, 1, &notes).pages[0].resolution, c, "EXIF, " + what);
            // Cases without a usable resolution must stay silent too: an unknown unit or a zero
            // denominator adds no note.
            EXPECT_EQ(Joined(notes), "") << what;
        }
    }
}

TEST(MetadataEdges, TheEncodersGetBothAxes)
{
    struct EncoderCase {
        ImageContainer output;
        double x, y;
        int known;
        double wantX, wantY;
    };
    // 204 by 196 and its reverse would show axes that are swapped, or one axis used for both. The
    // PNG case keeps the half of 300.5, while the JPEG case rounds to the nearest: 299.9994
    // becomes 300 and 195.58 becomes 196. GIF must report no resolution even though the page has
    // one.
    const EncoderCase cases[] = {
        {ContainerTiff, 204, 196, 1, 204, 196}, {ContainerPng, 204, 196, 1, 204, 196},
        {ContainerBmp, 204, 196, 1, 204, 196},  {ContainerJpeg, 204, 196, 1, 204, 196},
        {ContainerTiff, 196, 204, 1, 196, 204}, {ContainerPng, 72, 300.5, 1, 72, 300.5},
        // JFIF holds whole dots per inch.
        {ContainerJpeg, 299.9994, 195.58, 1, 300, 196},
        {ContainerGif, 204, 196, 0, 0, 0},
    };
    for (const EncoderCase& c : cases) {
        // The page starts zeroed and only its resolution is set, so the result can depend on
        // nothing else in it.
        PageMetadata page = {};
        page.resolution = Resolution{1, c.x, c.y};
        const Resolution got = EncoderResolution(c.output, page);
        const std::string what = std::string(ContainerName(c.output)) + " of " + std::to_string(c.x) + " x " +
                                 std::to_string(c.y);
        EXPECT_EQ(got.known, c.known) << what;
        if (c.known) {
            EXPECT_DOUBLE_EQ(got.x, c.wantX) << what;
            EXPECT_DOUBLE_EQ(got.y, c.wantY) << what;
        }
    }
}

TEST(MetadataEdges, ExtendedXmpIsCarriedWholeAndInOrder)
{
    // The text is 11 + 100000 + 12 = 100023 bytes. In pieces of 65000 that makes two, of 65000 and
    // 35023 bytes, which with the main XMP segment gives the three segments asserted below.
    const std::string extension = "<x:xmpmeta>" + std::string(100000, 'e') + "</x:xmpmeta>";
    const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
    const std::vector<JpegSegment> xmp = ExtendedXmpSegments(
        "<x:xmpmeta><rdf:Description xmpNote:HasExtendedXMP=\"" + guid + "\"/></x:xmpmeta>", guid, extension, 65000);
    ASSERT_EQ(xmp.size(), 3u);
    const JpegSegment comment = {0xFE, "between the pieces"};
    // The pieces in the order a writer put them, a comment among them.
    const std::vector<JpegSegment> kept = {xmp[0], xmp[2], comment, xmp[1]};
    std::vector<JpegSegment> segments = {{0xE0, Literal("JFIF\0\x01\x02\x01\0\x48\0\x48\0\0")}};
    segments.insert(segments.end(), kept.begin(), kept.end());
    std::vector<std::string> notes, notKept;
    const ImageMetadata metadata = Read(JpegHeader(segments), ContainerJpeg, 1, &notes);
    EXPECT_EQ(Joined(notes), "") << "every piece is XMP";
    // Only the four kept segments may be held. The JFIF header at the front of the input is not
    // one of them, as the encoder writes its own.
    ASSERT_EQ(metadata.jpegSegments.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(Text(metadata.jpegSegments[i]), JpegSegmentBytes(kept[i])) << "segment " << i + 1;

    const std::string encoded = JpegHeader({{0xE0, Literal("JFIF\0\x01\x02\x01\0\x48\0\x48\0\0")}, {0xDB, "q"}});
    const std::string spliced = Carried(metadata, ContainerJpeg, {EncodedPage{4, 4, -1}}, encoded, &notKept);
    EXPECT_EQ(Joined(notKept), "");
    std::vector<JpegSegment> written;
    // Picks out the APP1 and comment segments. The encoder's header was given only a JFIF and a
    // 0xDB segment, so those found here came from the metadata, and they are compared in the order
    // in which they were written.
    for (const JpegSegment& segment : JpegSegments(spliced))
        if (segment.marker == 0xE1 || segment.marker == 0xFE)
            written.push_back(segment);
    ASSERT_EQ(written.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(written[i].marker == kept[i].marker && written[i].payload == kept[i].payload)
            << "written segment " << i + 1;

    // Elsewhere the pieces are one thing not kept, named once.
    notKept.clear();
    // Three XMP segments and one comment must give two lines, not four. The returned PNG is not
    // needed, only the list of what was lost.
    Carried(metadata, ContainerPng, {EncodedPage{4, 4, -1}}, PngWith({}), &notKept);
    EXPECT_EQ(Joined(notKept), "the XMP metadata\nthe JPEG comment\n");
}

struct TextCase {
    const char* name;
    std::string data;
    // 1 when the chunk must be carried unchanged, 0 when it must be dropped with a note.
    int sound;
};

// The layout is a keyword and a zero, a compression flag, a method, a language tag and a zero, a
// translated keyword and a zero, then the text. In the first case these are Title, 0, 0, en, Titel
// and a title. The tag, the translation and the text may be empty, but their zeros may not be
// missing; the text itself has none. A keyword has 1 to 79 bytes, so none and 80 are both refused.
std::vector<TextCase> TextCases()
{
    return {
        {"uncompressed", Literal("Title\0\0\0en\0Titel\0a title"), 1},
        {"compressed", Literal("Comment\0\x01\0de\0Kommentar\0") + StoredZlib("a comment"), 1},
        {"no language tag nor translated keyword", Literal("Author\0\0\0\0\0ZQ"), 1},
        {"empty text", Literal("Note\0\0\0en-GB\0\0"), 1},
        {"translated keyword not ended", Literal("Title\0\0\0en\0Titel and text"), 0},
        {"language tag not ended", Literal("Title\0\0\0en"), 0},
        {"language tag not ended, text after it", Literal("Title\0\0\0en-GB text"), 0},
        {"compression flag 2", Literal("Title\0\x02\0en\0Titel\0text"), 0},
        {"compressed by an unknown method", Literal("Title\0\x01\x01en\0Titel\0text"), 0},
        {"ends after its keyword", Literal("Title\0"), 0},
        {"ends after its flag", Literal("Title\0\0"), 0},
        {"no keyword", Literal("\0\0\0en\0Titel\0text"), 0},
        {"a keyword of 80 bytes", std::string(80, 'k') + Literal("\0\0\0en\0k\0text"), 0},
    };
}

TEST(MetadataEdges, InternationalTextIsKeptOnlyWhenItsLayoutIsSound)
{
    // A sound chunk on each side shows that dropping a damaged one neither loses its neighbours
    // nor ends the reading early.
    const PngChunk before = {"tEXt", Literal("Software\0ZQ")}, after = {"zTXt", Literal("Legal\0\0") + StoredZlib("x")};
    for (const TextCase& c : TextCases()) {
        const PngChunk text = {"iTXt", c.data};
        const std::string file = PngWith({before, text, after});
        // The position of the chunk's first length byte, not of its type, which is the place that
        // the note must name.
        const size_t at = file.find(PngChunkBytes(text));
        std::vector<std::string> notes, notKept;
        const ImageMetadata metadata = Read(file, ContainerPng, 1, &notes);
        EXPECT_EQ(Joined(notes), c.sound ? "" : "the PNG's iTXt chunk at byte " + std::to_string(at) +
                                                   " is damaged and is not kept\n")
            << c.name;

        const std::string spliced = Carried(metadata, ContainerPng, {EncodedPage{4, 4, -1}}, PngWith({}), &notKept);
        std::vector<std::string> chunks;
        // Leaves out the chunks that a plain PNG has anyway, so that the list holds just what was
        // carried, as whole chunks and in order.
        for (const PngChunk& chunk : PngChunks(spliced))
            if (chunk.type != "IHDR" && chunk.type != "IDAT" && chunk.type != "IEND")
                chunks.push_back(PngChunkBytes(chunk));
        std::vector<std::string> want = {PngChunkBytes(before), PngChunkBytes(after)};
        // A sound chunk must come back in its old place between the two others, not at the end.
        if (c.sound)
            want.insert(want.begin() + 1, PngChunkBytes(text));
        EXPECT_EQ(chunks, want) << c.name;
    }
}

// A page with this orientation, as a TIFF names it.
ImageMetadata Oriented(int orientation)
{
    std::vector<TiffTestField> fields;
    // 0 makes a page without the field at all, while 1 to 8 are stored as its value. Both 0 and 1
    // mean an unturned picture, but the test below keeps them apart.
    if (orientation != 0)
        fields.push_back({274, 3, 1, TiffShortValue(orientation, 0)});
    std::vector<std::string> notes;
    return Read(TiffPage(fields, 0), ContainerTiff, 1, &notes);
}

// 1 is the pixels as they are stored: only 2 to 8 turn or mirror the
// picture, and only those are lost in an output that holds no orientation.
TEST(MetadataEdges, OnlyATurnIsNamedWhereNoOrientationIsHeld)
{
    const std::vector<GifTestFrame> frame = {{TestImage{3, 2, 4, std::vector<unsigned char>(24, 255)}, 0, 0, 0, 0}};
    for (int orientation = 0; orientation <= 8; ++orientation) {
        const ImageMetadata metadata = Oriented(orientation);
        // Stops the test if the orientation was not read as given, since the checks of each output
        // would then say nothing about carrying it.
        ASSERT_EQ(metadata.pages[0].orientation, orientation);
        for (ImageContainer output : {ContainerGif, ContainerBmp}) {
            // Two bytes are enough for the bitmap, because here only the list of what was not kept
            // is looked at and the result is not read again.
            const std::string encoded = output == ContainerGif ? GifFile(3, 2, frame, -1, "encoder") : std::string("BM");
            std::vector<std::string> notKept;
            Carried(metadata, output, {EncodedPage{3, 2, -1}}, encoded, &notKept);
            EXPECT_EQ(Joined(notKept), orientation >= 2 ? "the orientation\n" : "")
                << "orientation " << orientation << " into " << ContainerName(output);
        }
        struct Held {
            ImageContainer output;
            std::string encoded;
        };
        // These outputs hold an orientation. The TIFF is big-endian while the page read was
        // little-endian, so the value must also change its byte order. None of the three is given
        // an orientation of its own.
        const Held held[] = {{ContainerTiff, TiffPage({}, 1)},
                             {ContainerPng, PngWith({})},
                             {ContainerJpeg, JpegHeader({{0xDB, "q"}})}};
        for (const Held& h : held) {
            std::vector<std::string> notKept, notes;
            const std::string spliced = Carried(metadata, h.output, {EncodedPage{3, 2, -1}}, h.encoded, &notKept);
            EXPECT_EQ(Joined(notKept), "") << "orientation " << orientation << " into " << ContainerName(h.output);
            // The value must come back exactly, and that includes 0: a picture without an
            // orientation must not gain one, not even a 1.
            EXPECT_EQ(Read(spliced, h.output, 1, &notes).pages[0].orientation, orientation)
                << "orientation " << orientation << " into " << ContainerName(h.output);
        }
    }
}

}  // namespace
