// The container code for images too large to hold, natively under the
// sanitizers: the pictures' sizes and storage that a file's headers name
// before any decoder is made, and the splices made of a file read piece by
// piece, each the same as what the code makes of the file held whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The tests' own container code first: its PngChunk is a type, which the
// host's function of that name hides once declared.
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"

#include "host/containers/metadata_carry.h"
#include "host/containers/picture_layout.h"
#include "host/containers/png_metadata.h"
#include "host/containers/tiff_ifd.h"
#include "host/containers/tiff_metadata.h"
#include "host/containers/tiff_recompress.h"
#include "host/containers/tiff_strips.h"

namespace {

// Puts the most significant byte first, the order of PNG fields and of big-endian TIFF. The braces
// make a string of exactly four characters, so zero bytes stay in it: 5 gives 00 00 00 05.
std::string Be32(uint32_t value)
{
    return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// The low byte comes first, as BMP and little-endian TIFF store numbers. Le(999, 4) gives E7 03 00
// 00. Bytes must be at most 4, since a shift by 32 or more is undefined for a 32-bit value, and a
// smaller count drops the high bytes.
std::string Le(uint32_t value, int bytes)
{
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += char(value >> (8 * i) & 0xFF);
    return text;
}

// The IDAT holds plain text and no compressed pixels, so this PNG serves only code that stops at
// the headers. That is what lets a case claim 100000 x 70000 pixels in a few bytes. Depth and
// colour type are written unchecked, so bad ones can be tried too.
std::string Png(uint32_t width, uint32_t height, int depth, int colourType)
{
    return Literal("\x89PNG\r\n\x1A\n") +
           PngChunkBytes({"IHDR", Be32(width) + Be32(height) + char(depth) + char(colourType) + Literal("\0\0\0")}) +
           PngChunkBytes({"IDAT", "pixels"}) + PngChunkBytes({"IEND", ""});
}

// Depth 8 and colour type 3 make it a palette image. The six PLTE bytes are two entries of three
// bytes each, and the single tRNS byte gives the first entry an alpha of 0. The second has no tRNS
// byte and so stays opaque.
std::string PngTransparent(uint32_t width, uint32_t height)
{
    return Literal("\x89PNG\r\n\x1A\n") +
           PngChunkBytes({"IHDR", Be32(width) + Be32(height) + Literal("\x08\x03\0\0\0")}) +
           PngChunkBytes({"PLTE", std::string(6, '\x40')}) + PngChunkBytes({"tRNS", Literal("\0")}) +
           PngChunkBytes({"IDAT", "pixels"}) + PngChunkBytes({"IEND", ""});
}

// The 12-byte header has 16-bit sizes and ends after the bit count, while the longer ones have
// 32-bit sizes. A negative height goes in as its two's complement, which marks rows stored top
// down.
std::string Bmp(uint32_t headerSize, int32_t width, int32_t height, int bits)
{
    if (headerSize == 12)
        return "BM" + std::string(12, '\0') + Le(12, 4) + Le(uint32_t(width), 2) + Le(uint32_t(height), 2) + Le(1, 2) +
               Le(uint32_t(bits), 2);
    // The fields from the header's size to the bit count take 4 + 4 + 4 + 2 + 2 = 16 bytes, and
    // zeros fill the rest. A headerSize below 16 would wrap the unsigned subtraction; the cases
    // use 40 and 124.
    return "BM" + std::string(12, '\0') + Le(headerSize, 4) + Le(uint32_t(width), 4) + Le(uint32_t(height), 4) + Le(1, 2) +
           Le(uint32_t(bits), 2) + std::string(headerSize - 16, '\0');
}

// A frame header gives the height before the width, both with the high byte first, after a sample
// precision of 8 bits. Each component then adds three bytes: its number from 1, sampling factors
// of 1 x 1 and quantization table 0.
std::string JpegFrame(int marker, int width, int height, int components)
{
    std::string frame = std::string(1, '\x08') + char(height >> 8) + char(height) + char(width >> 8) + char(width) +
                        char(components);
    for (int i = 0; i < components; ++i)
        frame += std::string{char(i + 1), '\x11', '\0'};
    return JpegSegmentBytes({marker, frame});
}

// The frame is passed as finished bytes, so an empty string makes a JPEG that reaches its scan
// without any frame header. The scan's own length of 2 covers just the length field, and the text
// after it stands for coded data.
std::string WithJpegFrame(const std::vector<JpegSegment>& before, const std::string& frame)
{
    std::string file = "\xFF\xD8";
    for (const JpegSegment& segment : before)
        file += JpegSegmentBytes(segment);
    return file + frame + Literal("\xFF\xDA\x00\x02 scan \xFF\xD9");
}

// A GIF frame of two colours.
TestImage TwoColours(int width, int height)
{
    // Every byte starts at 255. The loop then clears the first byte of every second pixel, as a
    // step of 8 is two pixels of four bytes. That leaves two colours, both with a fourth byte of
    // 255.
    TestImage image{width, height, 4, std::vector<unsigned char>(size_t(width) * size_t(height) * 4, 255)};
    for (size_t i = 0; i < image.pixels.size(); i += 8)
        image.pixels[i] = 0;
    return image;
}

// The three channels follow x, y and their product, so rows and columns differ and misplaced bytes
// would show. The casts keep the low byte: at x = 129 the first channel is 645 - 512 = 133.
TiffTestPage TiffPage(int width, int height, const std::vector<TiffTestField>& fields)
{
    TestImage image{width, height, 3, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(), {uint8_t(x * 5), uint8_t(y * 3), uint8_t(x * y)});
    return TiffTestPage{image, fields};
}

struct LayoutCase {
    const char* name;
    std::string file;
    ImageContainer container;
    // Each entry is in the order width, height, bits per pixel, alpha, rows per strip, largest
    // strip in bytes, compressed. The last three are 0 for containers other than TIFF.
    std::vector<PictureLayout> want;  // empty: no sound layout
};

std::vector<LayoutCase> LayoutCases()
{
    // The fields are tag, type, count and value. Tag 259 is the compression, where 5 means LZW,
    // and type 3 is a 16-bit number. The last argument of TiffShortValue is the byte order, which
    // must match the one given to TiffFile.
    const TiffTestField lzw = {259, 3, 1, TiffShortValue(5, 0)};
    // Tag 278 is the rows per strip. This value is big-endian, so it fits only the case whose file
    // is made with a byte order of 1.
    const TiffTestField strips = {278, 3, 1, TiffShortValue(4, 1)};
    // Tags 322 and 323 are a tile's width and length, here 16 x 8. The tiled case expects the
    // length, 8, as its rows per strip.
    const TiffTestField tiled[] = {{322, 3, 1, TiffShortValue(16, 0)}, {323, 3, 1, TiffShortValue(8, 0)}};
    // Used twice: whole, for the layouts of both pages, and without its last 20 bytes, where no
    // layout at all is expected, not even that of the first page.
    const std::string tiff = TiffFile({TiffPage(13, 7, {}), TiffPage(9, 11, {lzw})}, 0);
    // Bits per pixel are those stored: a palette of 4 bits counts 4, three JPEG components of 8
    // bits count 24. GIF frames keep their own sizes, not the screen's. The largest strip is the
    // byte count in the file, not one worked out from the rows: four rows of 6 pixels would be 72
    // bytes, yet 180 are expected, and the tiled case expects the 999 of its field 325.
    return {
        {"an RGB PNG", Png(100000, 70000, 8, 2), ContainerPng, {{100000, 70000, 24, 0, 0, 0, 0}}},
        {"a grey PNG of 16 bits", Png(3, 5, 16, 0), ContainerPng, {{3, 5, 16, 0, 0, 0, 0}}},
        {"a PNG of a palette of 4 bits", Png(3, 5, 4, 3), ContainerPng, {{3, 5, 4, 0, 0, 0, 0}}},
        {"an RGBA PNG", Png(3, 5, 8, 6), ContainerPng, {{3, 5, 32, 1, 0, 0, 0}}},
        {"a PNG of a palette with a transparent entry", PngTransparent(3, 5), ContainerPng, {{3, 5, 8, 1, 0, 0, 0}}},
        {"a PNG of no colour type", Png(3, 5, 8, 5), ContainerPng, {}},
        {"a PNG of no width", Png(0, 5, 8, 2), ContainerPng, {}},
        {"a PNG wider than a decoder's sizes", Png(0x80000000u, 5, 8, 2), ContainerPng, {}},
        {"a JPEG with segments before its frame",
         WithJpegFrame({{0xE0, Literal("JFIF\0\x01\x02\0\0\x01\0\x01\0\0")}, {0xFE, "a comment"}},
                       JpegFrame(0xC0, 60000, 40000, 3)),
         ContainerJpeg,
         {{60000, 40000, 24, 0, 0, 0, 0}}},
        {"a progressive grey JPEG", WithJpegFrame({}, JpegFrame(0xC2, 17, 9, 1)), ContainerJpeg, {{17, 9, 8, 0, 0, 0, 0}}},
        {"a JPEG whose Huffman tables come first",
         WithJpegFrame({{0xC4, std::string(20, '\x01')}}, JpegFrame(0xC1, 5, 4, 3)),
         ContainerJpeg,
         {{5, 4, 24, 0, 0, 0, 0}}},
        {"a JPEG of no frame", WithJpegFrame({{0xFE, "only a comment"}}, ""), ContainerJpeg, {}},
        {"a bitmap stored bottom up", Bmp(40, 30000, 20000, 24), ContainerBmp, {{30000, 20000, 24, 0, 0, 0, 0}}},
        {"a bitmap stored top down", Bmp(124, 30, -20, 32), ContainerBmp, {{30, 20, 32, 1, 0, 0, 0}}},
        {"a bitmap of the oldest header", Bmp(12, 7, 5, 8), ContainerBmp, {{7, 5, 8, 0, 0, 0, 0}}},
        {"a bitmap of no height", Bmp(40, 7, 0, 8), ContainerBmp, {}},
        {"a GIF of three frames", GifFile(20, 16, {{TwoColours(20, 16), 0, 0, 1, 0},
                                                   {TwoColours(8, 6), 5, 4, 1, 0},
                                                   {TwoColours(4, 4), 16, 12, 1, 0}},
                                          0, "c"),
         ContainerGif,
         {{20, 16, 8, 1, 0, 0, 0}, {8, 6, 8, 1, 0, 0, 0}, {4, 4, 8, 1, 0, 0, 0}}},
        {"a TIFF of an uncompressed and an LZW page", tiff, ContainerTiff,
         {{13, 7, 24, 0, 7, 13 * 7 * 3, 0}, {9, 11, 24, 0, 11, 9 * 11 * 3, 1}}},
        {"a TIFF in strips of 4 rows", TiffFile({TiffPage(6, 10, {strips})}, 1), ContainerTiff,
         {{6, 10, 24, 0, 4, 6 * 10 * 3, 0}}},
        {"a TIFF of RGB and alpha", TiffFile({TiffPage(6, 10, {{277, 3, 1, TiffShortValue(4, 0)},
                                                               {338, 3, 1, TiffShortValue(2, 0)}})}, 0),
         ContainerTiff,
         {{6, 10, 32, 1, 10, 6 * 10 * 3, 0}}},
        {"a tiled TIFF", TiffFile({TiffPage(6, 10, {tiled[0], tiled[1], {325, 4, 1, Le(999, 4)}})}, 0),
         ContainerTiff,
         {{6, 10, 24, 0, 8, 999, 0}}},
        {"a TIFF whose second directory is past its end", tiff.substr(0, tiff.size() - 20), ContainerTiff, {}},
    };
}

TEST(PictureLayouts, TheHeadersNameEachPicturesSizeAndStorage)
{
    for (const LayoutCase& c : LayoutCases()) {
        std::vector<PictureLayout> got;
        // An empty want stands for a file to be refused, so the call must return 0 and, by the
        // size check below, leave no layouts behind. That check is an ASSERT because the loop
        // indexes both lists by got's size.
        EXPECT_EQ(ReadPictureLayouts(Span(c.file), c.container, &got), c.want.empty() ? 0 : 1) << c.name;
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            const std::string what = std::string(c.name) + ", picture " + std::to_string(i + 1);
            EXPECT_EQ(got[i].width, c.want[i].width) << what;
            EXPECT_EQ(got[i].height, c.want[i].height) << what;
            EXPECT_EQ(got[i].bitsPerPixel, c.want[i].bitsPerPixel) << what;
            EXPECT_EQ(got[i].alpha, c.want[i].alpha) << what;
            EXPECT_EQ(got[i].rowsPerStrip, c.want[i].rowsPerStrip) << what;
            EXPECT_EQ(got[i].largestStrip, c.want[i].largestStrip) << what;
            EXPECT_EQ(got[i].compressed, c.want[i].compressed) << what;
        }
    }
}

// The notes are dropped here, since these tests compare the notes of writing, not those of
// reading.
ImageMetadata Read(const std::string& file, ImageContainer container, size_t pages)
{
    ImageMetadata metadata;
    std::vector<std::string> notes;
    ReadImageMetadata(Span(file), container, pages, &metadata, &notes);
    return metadata;
}

TEST(LargeFileSplices, APngsHeadSplicedAndItsRestCopiedIsTheWholeSplice)
{
    const ImageMetadata metadata = Read(
        PngWith({{"pHYs", Literal("\0\0\x2E\x23\0\0\x2E\x23\x01")},
                 {"iCCP", Literal("test profile\0\0") + StoredZlib(TestProfile(300, 1))},
                 {"tEXt", Literal("Author\0ZQ tests")},
                 {"bKGD", Literal("\0\x10\0\x20\0\x30")}}),
        ContainerPng, 1);
    // The encoder's PNG: its own colour chunk, which the profile replaces,
    // then image data in three chunks.
    const std::string encoded = Literal("\x89PNG\r\n\x1A\n") +
                                PngChunkBytes({"IHDR", Literal("\0\0\0\x04\0\0\0\x04\x08\x02\0\0\0")}) +
                                PngChunkBytes({"gAMA", Literal("\0\0\xB1\x8F")}) + PngChunkBytes({"IDAT", "first"}) +
                                PngChunkBytes({"IDAT", "second"}) + PngChunkBytes({"IDAT", "third"}) +
                                PngChunkBytes({"IEND", ""});
    // The splice of the PNG held whole is the reference, in bytes and in notes, for every head
    // length tried below.
    Bytes whole;
    std::vector<std::string> wholeNotes;
    ASSERT_TRUE(WritePngMetadata(metadata, Span(encoded), &whole, &wholeNotes));
    // A chunk's four length bytes stand before its type, so its start is 4 before the name. The
    // signature, IHDR and gAMA take 8 + 25 + 16 bytes, which puts the first IDAT at 49.
    const size_t idat = encoded.find("IDAT") - 4;
    // The shortest head that works ends just after the first IDAT's length and type, here at byte
    // 57. Trying each longer one up to the whole file covers heads that end inside a chunk,
    // between two of them or after the last.
    for (size_t head = idat + 8; head <= encoded.size(); ++head) {
        Bytes spliced;
        size_t restAt = 0;
        std::vector<std::string> notes;
        ASSERT_TRUE(SplicePngHead(metadata, ByteSpan{Span(encoded).data, head}, &spliced, &restAt, &notes))
            << head << " bytes";
        // The rest starts at the first IDAT however much image data the head held. A later
        // position would lose image data when the remainder is copied, and an earlier one would
        // repeat chunks already spliced.
        EXPECT_EQ(restAt, idat);
        EXPECT_EQ(Text(spliced) + encoded.substr(restAt), Text(whole)) << head << " bytes";
        EXPECT_EQ(notes, wholeNotes);
    }
    Bytes spliced;
    size_t restAt = 0;
    std::vector<std::string> notes;
    // With one byte less than the shortest head, the type of the fourth chunk is incomplete, so
    // the call cannot know that the image data begins there and must fail.
    EXPECT_FALSE(SplicePngHead(metadata, ByteSpan{Span(encoded).data, idat + 7}, &spliced, &restAt, &notes))
        << "a head that ends before the image data";
}

// A file's bytes read piece by piece, as from a file on disk.
TiffReadAt Reader(const std::string& file, int* reads)
{
    // The file is captured by reference, so the string must outlive the reader. The position is
    // checked before the subtraction, which then cannot wrap, and no sum of position and count is
    // formed that might overflow. A range partly past the end gives 0 and copies nothing.
    return [&file, reads](uint64_t at, size_t count, uint8_t* to) {
        ++*reads;
        if (at > file.size() || count > file.size() - at)
            return 0;
        std::copy(file.begin() + long(at), file.begin() + long(at + count), to);
        return 1;
    };
}

TEST(LargeFileSplices, ATiffsDirectoriesReadPieceByPieceAreThoseReadWhole)
{
    // With its final zero the text is 11 bytes. A TIFF entry holds at most four bytes itself, so
    // this value lies elsewhere in the file and takes a further read to fetch.
    const std::string make = Literal("ZQ Scanner\0");
    const std::string file = TiffFile({TiffPage(13, 7, {{271, 2, int(make.size()), make}}), TiffPage(9, 11, {})}, 1);
    int reads = 0;
    const TiffReadAt read = Reader(file, &reads);
    int bigEndian = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(ReadTiffHeader(Span(file), &bigEndian, &offset));
    // Follows the chain of directories, each giving the offset of the next, until an offset of 0
    // ends it. The offset is taken from the whole reading, so both readers start at the same place
    // on every page.
    for (int page = 0; offset != 0; ++page) {
        TiffIfd whole, pieces;
        // Lives as long as pieces does, because an entry's value is just a pointer and a size, and
        // the bytes read for it need a place to stay while they are compared.
        Bytes held;
        ASSERT_TRUE(ReadTiffIfd(Span(file), bigEndian, offset, &whole));
        ASSERT_TRUE(ReadTiffIfdAt(read, file.size(), bigEndian, offset, &pieces, &held));
        EXPECT_EQ(pieces.at, whole.at);
        EXPECT_EQ(pieces.next, whole.next);
        EXPECT_EQ(pieces.nextAt, whole.nextAt);
        ASSERT_EQ(pieces.entries.size(), whole.entries.size()) << "page " << page;
        for (size_t i = 0; i < whole.entries.size(); ++i) {
            EXPECT_EQ(pieces.entries[i].tag, whole.entries[i].tag);
            EXPECT_EQ(pieces.entries[i].count, whole.entries[i].count);
            // The two values lie at different addresses, so their bytes are copied into strings
            // and compared by content, zeros included.
            EXPECT_EQ(std::string(pieces.entries[i].value.data, pieces.entries[i].value.data + pieces.entries[i].value.size),
                      std::string(whole.entries[i].value.data, whole.entries[i].value.data + whole.entries[i].value.size))
                << "page " << page << ", tag " << whole.entries[i].tag;
        }
        offset = whole.next;
    }
    // A directory whose value lies past the file's end is refused, not read past it.
    TiffIfd ifd;
    Bytes held;
    const std::string cut = file.substr(0, file.size() - 40);
    int cutReads = 0;
    // The loop above left the offset at 0, so the first directory's place is read again, from the
    // shortened file's own header.
    ASSERT_TRUE(ReadTiffHeader(Span(cut), &bigEndian, &offset));
    // Compares the two outcomes with each other, so the piecewise reader must accept or refuse the
    // cut file just as the whole reader does.
    EXPECT_EQ(ReadTiffIfdAt(Reader(cut, &cutReads), cut.size(), bigEndian, offset, &ifd, &held),
              ReadTiffIfd(Span(cut), bigEndian, offset, &ifd));
}

TEST(LargeFileSplices, ATiffsDirectoriesAppendedToItsFileAreTheWholeSplice)
{
    const int big = 1;
    const std::string make = Literal("ZQ Scanner\0");
    // The fields cover both ways of storing a value: the 11-byte text lies outside its entry,
    // while the orientation and the four bytes of tag 305 fit inside theirs.
    const std::string input = TiffFile({TiffPage(13, 7, {{271, 2, int(make.size()), make},
                                                         {274, 3, 1, TiffShortValue(6, big)}}),
                                        TiffPage(9, 11, {{305, 2, 4, Literal("zq\0\0")}})},
                                       big);
    const ImageMetadata metadata = Read(input, ContainerTiff, 2);
    // The metadata came from a big-endian file, so the little-endian round shows that numbers such
    // as the orientation 6 are turned into the output's byte order.
    for (int bigEndian : {0, 1}) {
        const std::string encoded = TiffFile({TiffPage(13, 7, {}), TiffPage(9, 11, {})}, bigEndian);
        Bytes whole;
        std::vector<std::string> wholeNotes, notes;
        ASSERT_TRUE(WriteTiffMetadata(metadata, 2, Span(encoded), &whole, &wholeNotes));
        int reads = 0;
        const TiffReadAt read = Reader(encoded, &reads);
        std::vector<Bytes> held;
        // Each directory gets its own buffer, so reading the next does not overwrite bytes that an
        // earlier one may still point to. The reserve keeps the buffers in place as more are
        // added.
        held.reserve(8);
        const TiffIfdAt readIfd = [&](uint32_t offset, TiffIfd* ifd) {
            held.emplace_back();
            return ReadTiffIfdAt(read, encoded.size(), bigEndian, offset, ifd, &held.back());
        };
        int order = 0;
        uint32_t first = 0;
        ASSERT_TRUE(ReadTiffHeader(Span(encoded), &order, &first));
        Bytes tail;
        uint32_t newFirst = 0;
        // The tail is made for the place where the file now ends, since offsets inside a TIFF
        // count from the file's start. It can be appended only at exactly that size.
        ASSERT_TRUE(
            TiffMetadataTail(metadata, 2, readIfd, bigEndian, first, encoded.size(), &tail, &newFirst, &notes));
        EXPECT_EQ(notes, wholeNotes);
        ASSERT_NE(newFirst, 0u);
        std::string patched = encoded + Text(tail);
        // Bytes 4 to 7 of a TIFF header hold the first directory's offset. Pointing them at the
        // new directories is the one change to bytes already written; everything else is appended.
        patched.replace(4, 4, bigEndian ? Be32(newFirst) : Le(newFirst, 4));
        EXPECT_EQ(patched, Text(whole)) << (bigEndian ? "big-endian" : "little-endian");
    }
}

// The rewritten TIFF kept in memory as a file would be written: appended to,
// and patched where it was written.
class MemoryWrite : public TiffWrite {
public:
    uint64_t Size() const override { return bytes.size(); }
    // The leading :: calls the free function, which this member of the same name would otherwise
    // hide.
    int Append(ByteSpan more) override
    {
        ::Append(&bytes, more);
        return 1;
    }
    // A patch may change only bytes already appended and never lengthens the file. With 8 bytes
    // written, position 4 is accepted, while 5 returns 0 and changes nothing.
    int Patch32(uint64_t at, uint32_t value, int bigEndian) override
    {
        if (at + 4 > bytes.size())
            return 0;
        ::Patch32(&bytes, size_t(at), value, bigEndian);
        return 1;
    }
    Bytes bytes;
};

TEST(LargeFileSplices, ATiffRecompressedFromItsFileIsTheOneRecompressedWhole)
{
    const TiffPageTarget targets[] = {{TiffLzw, 2, 0, 0}, {TiffDeflate, 1, 0, 0}, {TiffPackBits, 1, 0, 0},
                                      {TiffUncompressed, 1, 0, 0}};
    const std::string encoded = TiffFile({TiffPage(130, 70, {}), TiffPage(90, 110, {}), TiffPage(5, 3, {})}, 0);
    for (const TiffPageTarget& target : targets) {
        // All three pages get the same target, so each round tries one compression on pages of
        // 27300, 29700 and 45 bytes.
        const std::vector<TiffPageTarget> pages(3, target);
        Bytes whole;
        std::vector<uint32_t> wholeStored, stored;
        ASSERT_TRUE(RecompressTiffPages(Span(encoded), pages, &whole, &wholeStored));
        int reads = 0, rewrote = 0;
        MemoryWrite written;
        ASSERT_TRUE(RecompressTiffFile(Reader(encoded, &reads), encoded.size(), pages, &written, &rewrote, &stored));
        // An empty whole means that no new file was made, and the piecewise call must then report
        // 0. The next check also requires that it wrote nothing.
        EXPECT_EQ(rewrote, whole.empty() ? 0 : 1) << target.compression;
        EXPECT_TRUE(written.bytes == whole) << target.compression;
        EXPECT_EQ(stored, wholeStored) << target.compression;
    }
    // An encoder's file without the pixels of a page is refused either way.
    std::string empty = encoded;
    // The first page's byte count, 130 * 70 * 3 = 27300, is stored as A4 6A 00 00.
    const std::string strip = Le(uint32_t(130 * 70 * 3), 4);
    // The search starts beyond the header and as many bytes as the first page's pixels take, so it
    // cannot match inside those pixels. If the count were not found, replace would throw instead
    // of leaving the file unchanged.
    empty.replace(empty.find(strip, 8 + 130 * 70 * 3), 4, Le(0, 4));
    Bytes whole;
    std::vector<uint32_t> stored;
    int reads = 0, rewrote = 0;
    MemoryWrite written;
    const std::vector<TiffPageTarget> lzw(3, targets[0]);
    EXPECT_FALSE(RecompressTiffPages(Span(empty), lzw, &whole, &stored));
    EXPECT_FALSE(RecompressTiffFile(Reader(empty, &reads), empty.size(), lzw, &written, &rewrote, &stored));
}

}  // namespace
