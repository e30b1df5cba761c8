// The host's container code on damaged and unusual files, natively under the
// sanitizers: what it keeps, what it names, and that its splices read back as
// what went in. The files are made by the tests' own container code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/containers/exif.h"
#include "host/containers/image_metadata.h"
#include "host/containers/metadata_carry.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"

namespace {

// The array's size is taken by the compiler, so NULs inside the text stay in the string, where a
// plain std::string made from the pointer would stop at the first. The last byte, the NUL the
// compiler adds, is left off: Literal("Exif\0\0") is 6 bytes long.
template <size_t size>
std::string Literal(const char (&text)[size])
{
    return std::string(text, size - 1);
}

// Points into the string and copies nothing, so the string must outlive the span. A temporary, as
// in Span(Png({})) within a call, lasts until that whole call is done, which is enough there; a
// span stored from one would dangle.
ByteSpan Span(const std::string& bytes)
{
    return ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The notes are exactly one for each expected part, in that order.
void ExpectNotes(const std::vector<std::string>& notes, const std::vector<const char*>& parts, const char* name)
{
    // A failed ASSERT leaves this helper alone, not the test that called it, so a table goes on
    // with its next case. It must come before the loop, which indexes notes by the size of parts.
    ASSERT_EQ(notes.size(), parts.size()) << name << ":\n" << Joined(notes);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_NE(notes[i].find(parts[i]), std::string::npos) << name << ": " << notes[i];
}

// `pages` is the number of pictures the caller claims were decoded, not a number found in the
// file, so a case can claim more or fewer than the file holds. The notes vector is passed through
// as it stands: a test that checks the notes of a second read clears it first.
ImageMetadata Read(const std::string& file, ImageContainer container, size_t pages, std::vector<std::string>* notes)
{
    ImageMetadata metadata;
    ReadImageMetadata(Span(file), container, pages, &metadata, notes);
    return metadata;
}

// A JPEG's header: the container code reads no further than the first scan.
std::string Jpeg(const std::vector<std::string>& segments)
{
    std::string file = "\xFF\xD8";
    for (const std::string& segment : segments)
        file += segment;
    // Needs Literal for the NUL in the scan header's length. That length is 2, the length field
    // itself and nothing more; the bytes after it are no real scan.
    return file + Literal("\xFF\xDA\x00\x02 scan data \xFF\xD9");
}

std::string Segment(int marker, const std::string& payload)
{
    return JpegSegmentBytes(JpegSegment{marker, payload});
}

// Builds a JFIF payload: identifier, version 1.2, unit (0 aspect ratio, 1 per inch, 2 per
// centimetre), the density across and down, and a thumbnail of 0 by 0. Densities are big-endian,
// high byte first: 300 becomes 01 2C. Both axes get the same value, so the reader is expected to
// give equal x and y.
std::string Jfif(int units, int density)
{
    return Segment(0xE0, Literal("JFIF\0\x01\x02") + char(units) + char(density >> 8) + char(density) +
                             char(density >> 8) + char(density) + Literal("\0\0"));
}

// The payload opens with 14 bytes: the 12-byte identifier with its NUL, the piece's number counted
// from 1, and the count of pieces. A segment's length field reaches 65535 and counts its own 2
// bytes, so 65535 - 2 - 14 = 65519 bytes of profile fit in one piece. That is where the cases
// split their profiles.
std::string IccPiece(int number, int count, const std::string& data)
{
    return Segment(0xE2, Literal("ICC_PROFILE\0") + char(number) + char(count) + data);
}

// The 6 bytes put in front here are the ones that substr(6) takes off again before ExifOrientation
// is called.
std::string ExifSegment(const std::string& exif)
{
    return Segment(0xE1, Literal("Exif\0\0") + exif);
}

std::string Camera(int orientation, int dpi)
{
    // CameraExif requires somewhere to put this offset; the cases here have no use for it.
    size_t linkAt = 0;
    return CameraExif(orientation, "ZQ Camera", dpi, &linkAt);
}

// One JPEG and what reading it must give. An orientation of 0 means none was found. profileBytes
// is the length of the joined profile, and segmentsKept counts the segments held for copying,
// which leaves out the EXIF and profile segments since those are read into fields of their own.
// exifKept is 1 or 0 and is compared with whether EXIF bytes are held.
struct JpegReadCase {
    const char* name;
    std::string file;
    int orientation;
    double dpi;  // 0: none
    size_t profileBytes;
    size_t segmentsKept;
    int exifKept;
    std::vector<const char*> notes;
    int thumbnail = 0;  // a thumbnail left out of the EXIF data, to be made anew of the filtered picture
};

std::vector<JpegReadCase> JpegReadCases()
{
    // Too long for one segment on purpose: it splits into 65519 and 4481 bytes, so the pieces have
    // to be joined to get 70000 back.
    const std::string profile = TestProfile(70000, 1);
    const std::string xmp = Segment(0xE1, Literal("http://ns.adobe.com/xap/1.0/\0<x/>"));
    // 2 marker bytes, 2 length bytes and 9 of text make 13. After the 2 bytes that start the file,
    // the next segment begins at byte 15, the offset that two of the expected notes name.
    const std::string comment = Segment(0xFE, "a comment");
    // The payload is 6 + 80 = 86 bytes, so the length field says 88, and lowering its low byte by
    // 10 makes it 78. A reader that follows it lands 10 bytes before the true end, inside the EXIF
    // data, where no marker stands. The comment before it must be kept; the sound profile after it
    // must not be reached.
    std::string shortApp1 = ExifSegment(Camera(6, 300).substr(0, 80));
    shortApp1[3] = char(shortApp1[3] - 10);
    // Bytes 0 to 3 of an ICC profile are its own size, big-endian. Raising the lowest byte makes
    // it claim 501 bytes while 500 are there.
    std::string badProfile = TestProfile(500, 2);
    badProfile[3] = char(badProfile[3] + 1);
    // Bytes 4 to 7 of the EXIF data are the offset of the first directory, little-endian here, so
    // E8 03 00 00 is 1000. With no directory to be read, the whole EXIF block is dropped, but the
    // comment segment after it must still be kept.
    std::string exifOutside = Camera(6, 300);
    exifOutside[4] = char(0xE8);  // the first directory at 1000
    exifOutside[5] = 0x03;
    std::string subOutside = Camera(6, 300);
    // 8 bytes of header, 2 of entry count and six entries of 12 bytes put the seventh at 82. An
    // entry's value is its last 4 bytes, here at 90, and becomes 65535, past the end of the data.
    // Only that sub-directory is lost: orientation 6 and 300 dpi must still come through.
    const size_t exifEntry = 8 + 2 + 6 * 12;  // the seventh entry, 34665
    subOutside.replace(exifEntry + 8, 4, Literal("\xFF\xFF\x00\x00"));
    // Each row gives name, file, orientation, dpi, profile bytes, segments kept, EXIF kept, notes
    // and, where it is not 0, the thumbnail. JFIF's density wins over EXIF's, and 118 dots a
    // centimetre is 118 * 2.54 = 299.72 dpi. Of two EXIF segments the first is used, hence 3 and
    // no resolution. In "length past the end", EA 60 claims 60000 bytes where 4 follow; that
    // literal is split because \x60 would otherwise take the E of "Exif" as another hex digit.
    return {
        {"camera", Jpeg({ExifSegment(Camera(6, 300)), xmp, IccPiece(1, 2, profile.substr(0, 65519)),
                         IccPiece(2, 2, profile.substr(65519)), comment}),
         6, 300, 70000, 2, 1, {}, 1},
        {"JFIF density before EXIF's", Jpeg({Jfif(1, 72), ExifSegment(Camera(1, 300))}), 1, 72, 0, 0, 1, {}, 1},
        {"JFIF in dots a centimetre", Jpeg({Jfif(2, 118)}), 0, 118 * 2.54, 0, 0, 0, {}},
        {"JFIF aspect only", Jpeg({Jfif(0, 1)}), 0, 0, 0, 0, 0, {}},
        {"profile pieces out of order",
         Jpeg({IccPiece(2, 2, profile.substr(65519)), IccPiece(1, 2, profile.substr(0, 65519))}), 0, 0, 70000, 0, 0,
         {}},
        {"profile piece missing", Jpeg({IccPiece(1, 2, profile.substr(0, 65519))}), 0, 0, 0, 0, 0,
         {"APP2 segments are incomplete or out of order"}},
        {"profile counts disagree",
         Jpeg({IccPiece(1, 2, profile.substr(0, 65519)), IccPiece(2, 3, profile.substr(65519))}), 0, 0, 0, 0, 0,
         {"APP2 segments are incomplete or out of order"}},
        {"profile of the wrong size", Jpeg({IccPiece(1, 1, badProfile)}), 0, 0, 0, 0, 0,
         {"the colour profile is damaged"}},
        {"EXIF directory outside", Jpeg({ExifSegment(exifOutside), comment}), 0, 0, 0, 1, 0,
         {"the EXIF data is damaged"}},
        {"EXIF sub-directory outside", Jpeg({ExifSegment(subOutside)}), 6, 300, 0, 0, 1,
         {"the EXIF data's EXIF directory (camera settings and dates) is damaged and is not kept"}, 1},
        {"second EXIF segment", Jpeg({ExifSegment(Text(OrientationExif(3))), ExifSegment(Camera(6, 300))}), 3, 0, 0, 0,
         1, {"a second EXIF segment is not kept"}},
        {"length past the end", "\xFF\xD8" + comment + Literal("\xFF\xE1\xEA\x60" "Exif"), 0, 0, 0, 1, 0,
         {"segment at byte 15 is damaged (its length passes the end of the file)"}},
        {"length short", Jpeg({comment, shortApp1, IccPiece(1, 1, TestProfile(500, 2))}), 0, 0, 0, 1, 0,
         {"segment APP1 \"Exif\" at byte 15 is damaged (its length leads to no next segment)"}},
        {"segments of other kinds",
         Jpeg({Segment(0xE2, Literal("MPF\0II*\0")), Segment(0xE0, Literal("JFXX\0\x10")), Segment(0xEE, "Adobe"),
               Segment(0xEB, Literal("\x01\x02"))}),
         0, 0, 0, 0, 0,
         {"JPEG segment APP2 \"MPF\" is not kept", "JPEG segment APP0 \"JFXX\" is not kept",
          "JPEG segment APP11 is not kept"}},
        {"fill bytes before a marker", Jpeg({Literal("\xFF\xFF\xFF") + comment.substr(1)}), 0, 0, 0, 1, 0, {}},
        {"no segment after the start", Literal("\xFF\xD8\x00\x01"), 0, 0, 0, 0, 0, {"in bytes that are not a segment"}},
    };
}

TEST(HostContainers, JpegSegmentsAreReadOrNamed)
{
    for (const JpegReadCase& c : JpegReadCases()) {
        std::vector<std::string> notes;
        const ImageMetadata metadata = Read(c.file, ContainerJpeg, 1, &notes);
        const PageMetadata& page = metadata.pages[0];
        EXPECT_EQ(page.orientation, c.orientation) << c.name;
        // A dpi of 0 in the table means the resolution must be unknown, not known and zero; the
        // values are compared only when one is expected.
        EXPECT_EQ(page.resolution.known, c.dpi > 0) << c.name;
        if (c.dpi > 0) {
            EXPECT_DOUBLE_EQ(page.resolution.x, c.dpi) << c.name;
            EXPECT_DOUBLE_EQ(page.resolution.y, c.dpi) << c.name;
        }
        EXPECT_EQ(page.profile.size(), c.profileBytes) << c.name;
        EXPECT_EQ(metadata.jpegSegments.size(), c.segmentsKept) << c.name;
        EXPECT_EQ(!metadata.exif.empty(), c.exifKept) << c.name;
        EXPECT_EQ(metadata.exifThumbnail, c.thumbnail) << c.name;
        ExpectNotes(notes, c.notes, c.name);
    }
}

std::string Png(const std::vector<PngChunk>& chunks)
{
    // The signature is 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, check sum 4), so
    // the first chunk given by a case begins at byte 33, the offset its notes name. The header
    // describes 4 by 4 pixels of 8-bit RGB.
    std::string file = Literal("\x89PNG\r\n\x1A\n") +
                       PngChunkBytes({"IHDR", Literal("\0\0\0\x04\0\0\0\x04\x08\x02\0\0\0")});
    for (const PngChunk& chunk : chunks)
        file += PngChunkBytes(chunk);
    // "pixels" is no compressed stream. The container code has to find its way by chunk lengths
    // and check sums alone, without decoding the picture.
    return file + PngChunkBytes({"IDAT", "pixels"}) + PngChunkBytes({"IEND", ""});
}

// One PNG and what reading it must give. `kept` lists, in file order, the chunks held whole for
// copying; pHYs and eXIf are not among them, as they are read into the resolution and the EXIF
// data. profileInDecoder is expected to be 1 where a sound iCCP chunk is present.
struct PngReadCase {
    const char* name;
    std::string file;
    double dpi;
    std::vector<std::string> kept;  // chunk types
    int orientation;
    int profileInDecoder;
    std::vector<const char*> notes;
    int thumbnail = 0;  // a thumbnail left out of the EXIF data, to be made anew of the filtered picture
};

std::vector<PngReadCase> PngReadCases()
{
    // An iCCP chunk is a name, its NUL, a compression method (0 for zlib) and the compressed
    // profile, so the second NUL is the method and not a second terminator.
    const std::string iccp = Literal("a profile\0\0") + StoredZlib(TestProfile(400, 1));
    std::string badCrc = PngChunkBytes({"tEXt", Literal("Title\0a title")});
    // The last 4 bytes of a chunk are its check sum. One flipped bit there spoils the sum and
    // leaves length, type and text as they were, so the reader can still step over the chunk.
    badCrc.back() = char(badCrc.back() ^ 1);
    std::string tooLong = Png({});
    // 0x7F000000 is within the greatest length the PNG format allows, 2^31 - 1, so the chunk is
    // wrong only because the file is far shorter.
    tooLong.replace(33, 4, Literal("\x7F\0\0\0"));  // the IDAT's length
    // 0x2E23 is 11811 pixels a metre, or 299.9994 dpi. Damage inside a chunk costs that chunk; a
    // bad length or type ends the reading, since the next chunk can't be found. The two "EXIF
    // twice" rows expect no resolution though the EXIF data is made with 300 dpi: for a PNG it
    // comes from pHYs. tRNS is dropped without a note, and acTL and fcTL share one.
    return {
        {"all that is kept",
         Png({{"pHYs", Literal("\0\0\x2E\x23\0\0\x2E\x23\x01")}, {"iCCP", iccp}, {"gAMA", Literal("\0\0\xB1\x8F")},
              {"tEXt", Literal("Title\0a title")}, {"zTXt", Literal("Comment\0\0") + StoredZlib("text")},
              {"iTXt", Literal("Title\0\0\0en\0Titel\0text")}, {"eXIf", Camera(6, 300)}}),
         11811 * 0.0254, {"iCCP", "gAMA", "tEXt", "zTXt", "iTXt"}, 6, 1, {}, 1},
        {"check sum wrong", Png({}).substr(0, 33) + badCrc + Png({}).substr(33), 0, {}, 0, 0,
         {"the PNG's tEXt chunk at byte 33 is damaged"}},
        {"text without a keyword", Png({{"tEXt", Literal("\0a title")}}), 0, {}, 0, 0,
         {"tEXt chunk at byte 33 is damaged"}},
        {"international text without its NULs", Png({{"iTXt", Literal("Title\0\0\0en")}}), 0, {}, 0, 0,
         {"iTXt chunk at byte 33 is damaged"}},
        {"compressed text of an unknown method", Png({{"zTXt", Literal("Comment\0\x01xyz")}}), 0, {}, 0, 0,
         {"zTXt chunk at byte 33 is damaged"}},
        {"profile without data", Png({{"iCCP", Literal("a profile\0\0")}}), 0, {}, 0, 0,
         {"iCCP chunk at byte 33 is damaged"}},
        {"aspect ratio only", Png({{"pHYs", Literal("\0\0\0\x01\0\0\0\x02\0")}}), 0, {}, 0, 0, {}},
        {"animation", Png({{"acTL", Literal("\0\0\0\x02\0\0\0\0")}, {"fcTL", std::string(26, '\0')}}), 0, {}, 0, 0,
         {"the PNG's animation (APNG frames) is not kept"}},
        {"chunks not kept", Png({{"hIST", Literal("\0\x01\0\x02")}, {"sPLT", Literal("s\0\x08\0\0\0\0\0\0")},
                                 {"tRNS", Literal("\0\0\0\0\0\0")}}),
         0, {}, 0, 0, {"PNG chunk hIST is not kept", "PNG chunk sPLT is not kept"}},
        {"EXIF damaged", Png({{"eXIf", Literal("II*\0\xFF\0\0\0")}}), 0, {}, 0, 0, {"the EXIF data is damaged"}},
        // Some image tools write the chunk twice: a copy loses nothing, a
        // second chunk that says otherwise is named.
        {"EXIF twice, the same", Png({{"eXIf", Camera(6, 300)}, {"eXIf", Camera(6, 300)}}), 0, {}, 6, 0, {}, 1},
        {"EXIF twice, not the same", Png({{"eXIf", Camera(6, 300)}, {"eXIf", Camera(3, 300)}}), 0, {}, 6, 0,
         {"a second eXIf chunk is not kept"}, 1},
        {"length past the end", tooLong, 0, {}, 0, 0, {"chunk at byte 33 is damaged: it and what follows"}},
        {"type not letters", Png({{"t3Xt", "x"}}), 0, {}, 0, 0, {"chunk at byte 33 is damaged: it and what follows"}},
    };
}

TEST(HostContainers, PngChunksAreReadOrNamed)
{
    for (const PngReadCase& c : PngReadCases()) {
        std::vector<std::string> notes;
        const ImageMetadata metadata = Read(c.file, ContainerPng, 1, &notes);
        const PageMetadata& page = metadata.pages[0];
        EXPECT_EQ(page.resolution.known, c.dpi > 0) << c.name;
        if (c.dpi > 0) {
            EXPECT_DOUBLE_EQ(page.resolution.x, c.dpi) << c.name;
        }
        std::vector<std::string> kept;
        // A kept chunk is held with its framing, so the type is bytes 4 to 7, after the length.
        for (const Bytes& chunk : metadata.pngChunks)
            kept.push_back(Text(chunk).substr(4, 4));
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(page.orientation, c.orientation) << c.name;
        EXPECT_EQ(page.profileInDecoder, c.profileInDecoder) << c.name;
        EXPECT_EQ(metadata.exifThumbnail, c.thumbnail) << c.name;
        ExpectNotes(notes, c.notes, c.name);
    }
}

// The offset of the next-directory link of the `index`-th directory.
size_t TiffLinkAt(const std::string& tiff, int index, int bigEndian)
{
    // Reads an unsigned number of `bytes` bytes in the file's own order. For the bytes 01 12 the
    // first is shifted by 8 when big-endian, giving 274, and by 0 when little-endian. The cast to
    // unsigned char stops bytes from 80 up being sign-extended into the higher ones.
    auto number = [&](size_t at, int bytes) {
        unsigned value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= unsigned(static_cast<unsigned char>(tiff[at + size_t(i)]))
                     << (8 * (bigEndian ? bytes - 1 - i : i));
        return value;
    };
    // Follows the chain from the offset at byte 4 of the header. A directory is a 2-byte count, 12
    // bytes an entry and then the 4-byte link. The loop ends only at `index`, so the caller must
    // ask for a directory that exists; a link of 0, which closes the chain, is not looked for.
    size_t ifd = number(4, 4);
    for (int i = 0;; ++i) {
        const size_t link = ifd + 2 + number(ifd, 2) * 12;
        if (i == index)
            return link;
        ifd = number(link, 4);
    }
}

std::string TiffPages(int pages, std::vector<TiffTestField> fields, int bigEndian)
{
    // Page i is 3 + i pixels wide and 2 high in RGB, so it needs (3 + i) * 6 bytes: 18 for the
    // first, 24 for the second. Only the first page gets the fields, which lets a case see that
    // one page's values don't spill into the next.
    std::vector<TiffTestPage> list;
    for (int i = 0; i < pages; ++i)
        list.push_back({TestImage{3 + i, 2, 3, std::vector<unsigned char>(size_t(3 + i) * 6, uint8_t(i * 40))},
                        i == 0 ? fields : std::vector<TiffTestField>{}});
    return TiffFile(list, bigEndian);
}

TEST(HostContainers, TiffFieldsTakeTheirValuesInLittleEndianOrder)
{
    for (int big : {0, 1}) {
        // 8 bytes, so that they can be declared as two LONGs of 4. The letters are written as hex
        // since an A straight after \x04 would be read as part of that escape.
        const std::string iptc = Literal("\x1C\x02\x00\x04\x41\x42\x43\x44");
        // The same six fields are written in either byte order, and the results below are the same
        // for both. Resolution unit 3 is the centimetre. The unit and the two resolutions go into
        // page.resolution, which leaves three entries in tiffFields.
        const std::string tiff = TiffPages(
            1,
            {{297, 3, 2, TiffShortValue(1, big) + TiffShortValue(3, big)},
             {318, 5, 2, TiffRationalValue(313, 1000, big) + TiffRationalValue(329, 1000, big)},
             {33723, 4, 2, iptc},
             {296, 3, 1, TiffShortValue(3, big)},
             {282, 5, 1, TiffRationalValue(100, 1, big)},
             {283, 5, 1, TiffRationalValue(200, 1, big)}},
            big);
        std::vector<std::string> notes;
        const ImageMetadata metadata = Read(tiff, ContainerTiff, 1, &notes);
        const PageMetadata& page = metadata.pages[0];
        EXPECT_EQ(Joined(notes), "") << "big-endian " << big;
        // Must stop the test when it fails, as the entries are indexed next.
        ASSERT_EQ(page.tiffFields.size(), 3u) << big;
        EXPECT_EQ(Text(page.tiffFields[0].value), Literal("\x01\0\x03\0")) << "PageNumber, big-endian " << big;
        EXPECT_EQ(Text(page.tiffFields[1].value), TiffRationalValue(313, 1000, 0) + TiffRationalValue(329, 1000, 0))
            << "WhitePoint, big-endian " << big;
        // IPTC called LONG is a byte stream, never turned.
        EXPECT_EQ(page.tiffFields[2].type, 7u) << big;
        EXPECT_EQ(Text(page.tiffFields[2].value), iptc) << "IPTC, big-endian " << big;
        EXPECT_TRUE(page.resolution.known) << big;
        // 100 dots a centimetre * 2.54 = 254 an inch across, and 200 gives 508 down; the two
        // differ so that swapped axes would show.
        EXPECT_DOUBLE_EQ(page.resolution.x, 254.0) << "centimetres, big-endian " << big;
        EXPECT_DOUBLE_EQ(page.resolution.y, 508.0) << "centimetres, big-endian " << big;
    }
}

// `pages` is the count told to the reader and may exceed the directories in the file.
// `orientations` needs one entry for each of those pages, with 0 where none is found.
struct TiffReadCase {
    const char* name;
    std::string file;
    size_t pages;
    std::vector<int> orientations;
    std::vector<const char*> notes;
};

std::vector<TiffReadCase> TiffReadCases()
{
    // The second directory's link is overwritten with the header's offset of the first, so the
    // chain never ends. Asked for three pages, the reader must notice the return at the third: it
    // is named as damaged and gets 0, not the 5 of page 1 again.
    std::string loop = TiffPages(2, {{274, 3, 1, TiffShortValue(5, 0)}}, 0);
    const std::string first = loop.substr(4, 4);
    loop.replace(TiffLinkAt(loop, 1, 0), 4, first);
    std::string outside = TiffPages(1, {}, 1);
    // Big-endian 0x00100000 is 1048576, far past the end of this small file.
    outside.replace(4, 4, Literal("\x00\x10\x00\x00"));
    // An orientation of 9 is outside 1 to 8 and counts as none, without a note. A field of the
    // wrong type costs that field alone, while a value that passes the end of the file condemns
    // its directory. Fields not kept share one note in tag order, though the row gives 50000
    // first.
    return {
        {"orientation of each page", TiffPages(2, {{274, 3, 1, TiffShortValue(7, 1)}}, 1), 2, {7, 0}, {}},
        {"orientation out of range", TiffPages(1, {{274, 3, 1, TiffShortValue(9, 0)}}, 0), 1, {0}, {}},
        {"directories in a loop", loop, 3, {5, 0, 0}, {"the TIFF's directory of page 3 is damaged"}},
        {"directory outside the file", outside, 1, {0}, {"the TIFF's directory of page 1 is damaged"}},
        {"profile damaged", TiffPages(1, {{34675, 7, 4, "abcd"}}, 0), 1, {0},
         {"the colour profile of page 1 is damaged"}},
        {"field of the wrong type", TiffPages(1, {{271, 3, 1, TiffShortValue(1, 0)}}, 0), 1, {0},
         {"the TIFF field Make of page 1 is damaged"}},
        {"value outside the file", TiffPages(1, {{271, 2, 4000, "    "}}, 0), 1, {0},
         {"the TIFF's directory of page 1 is damaged"}},
        {"fields not kept", TiffPages(1, {{50000, 1, 1, "x"}, {34665, 4, 1, Literal("\0\0\0\0")}}, 0), 1, {0},
         {"TIFF fields not kept: 34665 (EXIF), 50000"}},
    };
}

TEST(HostContainers, TiffDirectoriesAreReadOrNamed)
{
    for (const TiffReadCase& c : TiffReadCases()) {
        std::vector<std::string> notes;
        const ImageMetadata metadata = Read(c.file, ContainerTiff, c.pages, &notes);
        for (size_t i = 0; i < c.pages; ++i)
            EXPECT_EQ(metadata.pages[i].orientation, c.orientations[i]) << c.name << ", page " << i + 1;
        ExpectNotes(notes, c.notes, c.name);
    }
}

std::vector<GifTestFrame> Frames()
{
    // Pixels are 4 bytes with alpha last, so index 3 is the first pixel's alpha. Setting it to 0
    // gives that frame a transparent pixel.
    auto picture = [](int width, int height, int transparent) {
        TestImage image{width, height, 4, std::vector<unsigned char>(size_t(width) * height * 4, 200)};
        if (transparent)
            image.pixels[3] = 0;
        return image;
    };
    // Each frame is picture, left, top, delay and disposal, all within a 6 by 5 screen: the first
    // fills it, the second reaches its bottom edge (3 + 2 = 5), the third is the single pixel in
    // the far corner. No delay or disposal is repeated, so values given to the wrong frame would
    // show.
    return {{picture(6, 5, 0), 0, 0, 10, 1}, {picture(3, 2, 1), 2, 3, 50, 2}, {picture(1, 1, 0), 5, 4, 7, 3}};
}

TEST(HostContainers, GifAnimationIsReadOrNamed)
{
    const std::string gif = GifFile(6, 5, Frames(), 2, "a comment");
    std::vector<std::string> notes;
    ImageMetadata metadata = Read(gif, ContainerGif, 3, &notes);
    EXPECT_EQ(Joined(notes), "");
    EXPECT_EQ(metadata.gif.screenWidth, 6);
    EXPECT_EQ(metadata.gif.screenHeight, 5);
    EXPECT_TRUE(metadata.gif.hasLoop);
    EXPECT_EQ(metadata.gif.loopCount, 2);
    ASSERT_EQ(metadata.gif.extensions.size(), 1u);
    // The extension is held as raw bytes: introducer 21, label FE, a block length of 9 for "a
    // comment", the text and the closing 0. The literal is split because \x09 would otherwise take
    // the a that follows as a hex digit.
    EXPECT_EQ(Text(metadata.gif.extensions[0]), Literal("\x21\xFE\x09" "a comment\0"));
    const std::vector<GifTestFrame> frames = Frames();
    for (size_t i = 0; i < 3; ++i) {
        const GifFrame& frame = metadata.pages[i].gifFrame;
        const GifTestFrame& want = frames[i];
        EXPECT_EQ(frame.left, want.left) << i;
        EXPECT_EQ(frame.top, want.top) << i;
        EXPECT_EQ(frame.delay, want.delay) << i;
        EXPECT_EQ(frame.disposal, want.disposal) << i;
        EXPECT_TRUE(frame.hasControl) << i;
    }

    struct Damage {
        const char* name;
        std::string file;
        size_t pages;
        std::vector<const char*> notes;
    };
    // The order matters: "no loop" must stay last, because the check after the loop looks at the
    // metadata left by the last case. In the first row the file is sound, and the fault is that 2
    // decoded pictures are claimed for its 3 frames.
    const Damage damages[] = {
        {"fewer pictures decoded", gif, 2, {"the GIF's frames do not match"}},
        {"cut short", gif.substr(0, gif.size() - 20), 3,
         {"the GIF is damaged at byte", "the GIF's frames do not match"}},
        {"no loop", GifFile(6, 5, Frames(), -1, "c"), 3, {}},
    };
    for (const Damage& damage : damages) {
        notes.clear();
        metadata = Read(damage.file, ContainerGif, damage.pages, &notes);
        ExpectNotes(notes, damage.notes, damage.name);
    }
    // Holds the result of the "no loop" file, made with a loop count of -1.
    EXPECT_FALSE(metadata.gif.hasLoop);
}

// A bitmap file's headers: the file header, then an information header of
// `headerSize` bytes with these pixels a metre, and, for a version 5 header,
// an embedded profile at `profileAt` (from the information header's start).
std::string Bitmap(int headerSize, int perMetre, const std::string& profile, unsigned profileAt)
{
    auto le32 = [](unsigned value) {
        return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    };
    // The header starts with its own size; fields not set below stay 0. Writing at 24 and 28 needs
    // a header of at least 28 bytes, so the 12-byte core header can't be made here and its case
    // spells the bytes out.
    std::string info = le32(unsigned(headerSize)) + std::string(size_t(headerSize) - 4, '\0');
    info.replace(24, 4, le32(unsigned(perMetre)));
    info.replace(28, 4, le32(unsigned(perMetre)));
    // Offsets 56, 112 and 116 are the colour space type, the profile's offset and its size in a
    // version 5 header, which is 124 bytes long. A shorter header does not have the profile
    // fields.
    if (headerSize >= 124 && !profile.empty()) {
        info.replace(56, 4, "DEBM");  // 'MBED', little-endian
        info.replace(112, 4, le32(profileAt));
        info.replace(116, 4, le32(unsigned(profile.size())));
    }
    // The file header is 14 bytes, and its size and pixel offset are left at 0. The profile comes
    // straight after the information header, so a true profileAt equals headerSize.
    return "BM" + std::string(12, '\0') + info + profile;
}

TEST(HostContainers, BitmapResolutionAndProfileAreRead)
{
    const std::string profile = TestProfile(200, 6);
    struct BitmapCase {
        const char* name;
        std::string file;
        double dpi;
        size_t profileBytes;
        std::vector<const char*> notes;
    };
    // 3780 pixels a metre is 96.012 dpi. Zero and negative values give no resolution and no note.
    // 0xFFFFFFF0 plus the profile's 200 bytes passes 2^32 and would wrap to 184 in 32 bits, so the
    // profile is seen to lie outside only if the sum is made wider. The core header has no
    // resolution fields at all.
    const BitmapCase cases[] = {
        {"information header", Bitmap(40, 11811, "", 0), 11811 * 0.0254, 0, {}},
        {"no resolution", Bitmap(40, 0, "", 0), 0, 0, {}},
        {"negative resolution", Bitmap(40, -5, "", 0), 0, 0, {}},
        {"version 5 with a profile", Bitmap(124, 3780, profile, 124), 3780 * 0.0254, 200, {}},
        {"profile outside the file", Bitmap(124, 3780, profile, 0xFFFFFFF0u), 3780 * 0.0254, 0,
         {"the bitmap's colour profile is damaged"}},
        {"core header", "BM" + std::string(12, '\0') + Literal("\x0C\0\0\0\x04\0\x04\0\x01\0\x18\0"), 0, 0, {}},
    };
    for (const BitmapCase& c : cases) {
        std::vector<std::string> notes;
        const ImageMetadata metadata = Read(c.file, ContainerBmp, 1, &notes);
        EXPECT_EQ(metadata.pages[0].resolution.known, c.dpi > 0) << c.name;
        if (c.dpi > 0) {
            EXPECT_DOUBLE_EQ(metadata.pages[0].resolution.x, c.dpi) << c.name;
        }
        EXPECT_EQ(metadata.pages[0].profile.size(), c.profileBytes) << c.name;
        ExpectNotes(notes, c.notes, c.name);
    }
}

// What a splice wrote, read again, is what went in.
TEST(HostContainers, SplicedJpegReadsBack)
{
    const std::string profile = TestProfile(70000, 3);
    const std::string source = Jpeg({ExifSegment(Camera(8, 300)), IccPiece(1, 2, profile.substr(0, 65519)),
                                     IccPiece(2, 2, profile.substr(65519)), Segment(0xFE, "a comment")});
    std::vector<std::string> notes, notKept;
    const ImageMetadata metadata = Read(source, ContainerJpeg, 1, &notes);
    // Stands in for an encoder's output: a JFIF segment and a table segment, with no metadata of
    // the source, so what is found later was put there by the splice.
    const std::string encoded = Jpeg({Jfif(1, 300), Segment(0xDB, "tables")});
    Bytes spliced;
    ASSERT_TRUE(CarryMetadata(metadata, ContainerJpeg, {EncodedPage{4, 4, -1, 3}}, Span(encoded), &spliced, &notKept));
    // The camera's thumbnail showed the picture before filtering; with none
    // made of the filtered one, it is named.
    EXPECT_EQ(Joined(notKept), "the EXIF thumbnail (a picture of the image before filtering)\n");
    const std::vector<JpegSegment> segments = JpegSegments(Text(spliced));
    std::vector<int> markers;
    for (const JpegSegment& segment : segments)
        markers.push_back(segment.marker);
    // The carried segments go in after the encoder's JFIF segment, which stays first, and before
    // its tables: EXIF, the two profile pieces, then the comment.
    EXPECT_EQ(markers, (std::vector<int>{0xE0, 0xE1, 0xE2, 0xE2, 0xFE, 0xDB}));
    notes.clear();
    const ImageMetadata again = Read(Text(spliced), ContainerJpeg, 1, &notes);
    EXPECT_EQ(again.pages[0].orientation, 8);
    EXPECT_EQ(Text(again.pages[0].profile), profile);
    // Equal byte for byte because the thumbnail was already left out at the first read, so the
    // second has nothing more to remove.
    EXPECT_EQ(again.exif, metadata.exif);
    EXPECT_EQ(again.jpegSegments, metadata.jpegSegments);
    EXPECT_DOUBLE_EQ(again.pages[0].resolution.x, 300);

    // EXIF data beyond a segment's 64 KiB: the orientation alone goes in.
    ImageMetadata large = metadata;
    // The bytes added at the end are zeros and the directories at the front stay as they were, so
    // the data is merely too long: 70000 against the 65535 a length field can state.
    large.exif.resize(70000);
    notKept.clear();
    ASSERT_TRUE(CarryMetadata(large, ContainerJpeg, {EncodedPage{4, 4, -1, 3}}, Span(encoded), &spliced, &notKept));
    EXPECT_EQ(Joined(notKept), "the EXIF data (too large for a JPEG segment)\n");
    // Index 1 is the segment right after JFIF. Its orientation of 8 has to come from a small EXIF
    // block made for the purpose.
    EXPECT_EQ(ExifOrientation(JpegSegments(Text(spliced))[1].payload.substr(6)), 8);
}

TEST(HostContainers, SplicedPngReadsBack)
{
    // From a JPEG: the profile as an iCCP chunk of stored blocks, the EXIF
    // data as eXIf, both before the image data; the encoder's own colour
    // chunk gives way.
    const std::string profile = TestProfile(70000, 4);
    // The source is a JPEG and the target a PNG, so the profile has to change its form from two
    // segments to one chunk.
    const std::string source = Jpeg({ExifSegment(Camera(5, 300)), IccPiece(1, 2, profile.substr(0, 65519)),
                                     IccPiece(2, 2, profile.substr(65519))});
    std::vector<std::string> notes, notKept;
    const ImageMetadata metadata = Read(source, ContainerJpeg, 1, &notes);
    Bytes spliced;
    ASSERT_TRUE(CarryMetadata(metadata, ContainerPng, {EncodedPage{4, 4, -1, 3}}, Span(Png({{"sRGB", Literal("\0")}})),
                              &spliced, &notKept));
    const std::vector<PngChunk> chunks = PngChunks(Text(spliced));
    std::vector<std::string> types;
    for (const PngChunk& chunk : chunks)
        types.push_back(chunk.type);
    // sRGB is gone because a PNG should not hold both it and iCCP, which would describe the
    // colours twice.
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "iCCP", "eXIf", "IDAT", "IEND"}));
    // Name, NUL, method 0 and the zlib stream. A stored block holds at most 65535 bytes, so a
    // profile of 70000 needs more than one.
    EXPECT_EQ(chunks[1].data, Literal("ICC profile\0\0") + StoredZlib(profile));
    EXPECT_EQ(chunks[2].data, Text(metadata.exif));
    notes.clear();
    const ImageMetadata again = Read(Text(spliced), ContainerPng, 1, &notes);
    EXPECT_EQ(Joined(notes), "") << "every check sum right";
    EXPECT_EQ(again.pages[0].orientation, 5);

    // From a TIFF: the orientation as EXIF data of its own.
    const ImageMetadata tiff = Read(TiffPages(1, {{274, 3, 1, TiffShortValue(6, 1)}}, 1), ContainerTiff, 1, &notes);
    ASSERT_TRUE(CarryMetadata(tiff, ContainerPng, {EncodedPage{3, 2, -1, 3}}, Span(Png({})), &spliced, &notKept));
    // Index 1 is the chunk right after IHDR. The TIFF had no EXIF data, only a big-endian
    // orientation field of 6, which is what must be found here.
    EXPECT_EQ(ExifOrientation(PngChunks(Text(spliced))[1].data), 6);
}

TEST(HostContainers, SplicedTiffKeepsItsPixelsAndReadsBack)
{
    const std::string profile = TestProfile(300, 5);
    std::vector<TiffTestPage> pages = {
        {TestImage{3, 2, 3, std::vector<unsigned char>(18, 7)},
         {{274, 3, 1, TiffShortValue(6, 1)}, {34675, 7, int(profile.size()), profile}, {271, 2, 3, Literal("ZQ\0")}}},
        {TestImage{2, 2, 3, std::vector<unsigned char>(12, 9)}, {{274, 3, 1, TiffShortValue(2, 1)}}},
    };
    std::vector<std::string> notes, notKept;
    // Read once, from a big-endian file, and spliced below into targets of either byte order, so
    // the values have to be written in the target's order and not the source's.
    const ImageMetadata metadata = Read(TiffFile(pages, 1), ContainerTiff, 2, &notes);
    for (int big : {0, 1}) {
        // The fields go before the target is built: it then has the same pictures and none of the
        // metadata, and whatever is read back came from the splice.
        pages[0].fields.clear();
        pages[1].fields.clear();
        const std::string encoded = TiffFile(pages, big);
        Bytes spliced;
        ASSERT_TRUE(CarryMetadata(metadata, ContainerTiff, {EncodedPage{3, 2, -1, 3}, EncodedPage{2, 2, -1, 3}},
                                  Span(encoded), &spliced, &notKept));
        // The 8-byte header is left out of the comparison because its offset to the first
        // directory may change. The rest must stay where it was, since a TIFF finds its pixels by
        // offsets from the start of the file.
        EXPECT_EQ(Text(spliced).substr(8, encoded.size() - 8), encoded.substr(8)) << "the encoder's bytes stay";
        notes.clear();
        const ImageMetadata again = Read(Text(spliced), ContainerTiff, 2, &notes);
        EXPECT_EQ(Joined(notes), "") << big;
        EXPECT_EQ(again.pages[0].orientation, 6) << big;
        EXPECT_EQ(again.pages[1].orientation, 2) << big;
        EXPECT_EQ(Text(again.pages[0].profile), profile) << big;
        // One field, Make: the orientation and the profile are held apart from tiffFields.
        ASSERT_EQ(again.pages[0].tiffFields.size(), 1u) << big;
        EXPECT_EQ(Text(again.pages[0].tiffFields[0].value), Literal("ZQ\0")) << big;
    }
}

TEST(HostContainers, SplicedGifReadsBack)
{
    std::vector<std::string> notes, notKept;
    const ImageMetadata metadata = Read(GifFile(6, 5, Frames(), 0, "kept"), ContainerGif, 3, &notes);
    std::vector<GifTestFrame> plain = Frames();
    // Placement, delay and disposal are zeroed, and the file below is made with a 1 by 1 screen
    // and no loop. Each value read back as it was in Frames() must therefore have come from the
    // metadata.
    for (GifTestFrame& frame : plain)
        frame.left = frame.top = frame.delay = frame.disposal = 0;
    const std::string encoded = GifFile(1, 1, plain, -1, "the encoder's");
    Bytes spliced;
    // The third number is the colour index the encoder used for transparency, -1 where there is
    // none. The second frame's 4 is looked for in the output below.
    const std::vector<EncodedPage> written = {{6, 5, -1, 3}, {3, 2, 4, 3}, {1, 1, -1, 3}};
    ASSERT_TRUE(CarryMetadata(metadata, ContainerGif, written, Span(encoded), &spliced, &notKept));
    EXPECT_EQ(Joined(notKept), "");
    // The carried comment comes before the encoder's own, and both stay.
    EXPECT_EQ(GifComments(Text(spliced)), (std::vector<std::string>{"kept", "the encoder's"}));
    const ImageMetadata again = Read(Text(spliced), ContainerGif, 3, &notes);
    EXPECT_EQ(again.gif.screenWidth, 6);
    EXPECT_EQ(again.gif.screenHeight, 5);
    EXPECT_TRUE(again.gif.hasLoop);
    // 0 means repeat for ever, which is why hasLoop is needed to tell it from a file without a
    // loop.
    EXPECT_EQ(again.gif.loopCount, 0);
    const std::vector<GifTestFrame> frames = Frames();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again.pages[i].gifFrame.left, frames[i].left) << i;
        EXPECT_EQ(again.pages[i].gifFrame.delay, frames[i].delay) << i;
        EXPECT_EQ(again.pages[i].gifFrame.disposal, frames[i].disposal) << i;
    }
    // The second frame's transparent entry is the one the encoder used.
    const std::string text = Text(spliced);
    // 21 F9 04 opens a frame's graphic control extension. The inner search finds the first
    // frame's, and starting one byte later finds the second's.
    const size_t control = text.find(Literal("\x21\xF9\x04"), text.find(Literal("\x21\xF9\x04")) + 1);
    ASSERT_NE(control, std::string::npos);
    // After the 3 opening bytes come the flags at 3, the delay at 4 and 5, and the transparent
    // index at 6. Bit 0 of the flags says the index is in use; without it the 4 would mean
    // nothing.
    EXPECT_EQ(text[control + 3] & 1, 1);
    EXPECT_EQ(text[control + 6], 4);
}

}  // namespace
