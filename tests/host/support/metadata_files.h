#pragma once
// Image files with metadata for the host's tests, and their reading back: the
// tests' own small container code, written apart from the host's, byte by
// byte where WIC cannot write what a test needs, and free of Windows so that
// the host's container tests use it natively too. Bytes are std::string here.
#include <functional>
#include <string>
#include <vector>

#include "tests/host/support/test_image.h"

struct JpegSegment {
    int marker;
    std::string payload;  // after the length field
};
// The segments between the start of the image and the first scan.
std::vector<JpegSegment> JpegSegments(const std::string& jpeg);
// The JPEG with these segments in place of its APP0 segments.
std::string WithJpegSegments(const std::string& jpeg, const std::vector<JpegSegment>& segments);
std::string JpegSegmentBytes(const JpegSegment& segment);  // marker, length and payload

// An XMP packet past 64 KB: the main packet, which names its extension by
// `guid` (32 hex digits), in an APP1 segment of its own, then the extension
// in pieces of `piece` bytes, each in an APP1 segment with that identifier,
// the extension's full length and the piece's offset.
std::vector<JpegSegment> ExtendedXmpSegments(const std::string& mainPacket, const std::string& guid,
                                             const std::string& extension, size_t piece);

struct PngChunk {
    std::string type;
    std::string data;
};
std::vector<PngChunk> PngChunks(const std::string& png);
// The PNG with these chunks put in just before its first IDAT chunk.
std::string WithPngChunks(const std::string& png, const std::vector<PngChunk>& chunks);
std::string PngChunkBytes(const PngChunk& chunk);  // with its length and check sum
std::string StoredZlib(const std::string& data);   // a zlib stream of stored blocks
// A PNG of 8-bit palette indices, row by row, with this palette (red, green,
// blue a colour), whatever the indices name.
std::string PalettePng(int width, int height, const std::vector<unsigned>& palette,
                       const std::vector<unsigned char>& indices);

// An ICC profile of `size` bytes (152 at least): a header that says so, a
// table of one tag, then bytes that differ with `seed`.
std::string TestProfile(size_t size, int seed);

// EXIF data (little-endian TIFF structure): the first directory with Make,
// Model, Orientation and a resolution, an EXIF directory with the date, and
// a second directory holding a small thumbnail. *linkAt: where the first
// directory's link to the second one is.
std::string CameraExif(int orientation, const std::string& make, int dpi, size_t* linkAt);
// CameraExif's data as EXIF data made anew carries it: ending where the
// thumbnail's directory began, the first directory linking to none.
std::string CameraExifWithoutThumbnail(const std::string& exif, size_t linkAt);
// The orientation named by EXIF data, or 0.
int ExifOrientation(const std::string& exif);

struct TiffTestField {
    int tag;
    int type;
    int count;
    std::string value;  // in the file's byte order
};
struct TiffTestPage {
    TestImage image;  // three channels
    std::vector<TiffTestField> fields;
};
// An uncompressed RGB TIFF, one directory a page, big-endian when asked. A
// page's field takes the place of the baseline field of its tag.
std::string TiffFile(const std::vector<TiffTestPage>& pages, int bigEndian);
// A TIFF directory to be placed at `at`, its entries in the order given (so
// that a test can repeat or misorder them), the values of more than four
// bytes after it; and how many bytes it takes.
std::string TiffDirectoryBytes(size_t at, const std::vector<TiffTestField>& fields, unsigned next, int bigEndian);
size_t TiffDirectorySize(const std::vector<TiffTestField>& fields);

// One part of EXIF data laid out by a test: a directory, or a block of bytes.
struct ExifPart {
    std::string name;
    std::vector<TiffTestField> fields;  // a value "@NAME" is the offset of the part so named
    std::string next;                   // the part the directory links to, or none
    std::function<std::string(size_t at)> block;  // instead of a directory: bytes that may name their own offset
};
// The header, then the parts one after another, each at an even offset.
std::string LaidOutExif(const std::vector<ExifPart>& parts, int bigEndian);

// A directory read back from TIFF-structured bytes (a TIFF file, EXIF data).
struct TiffTestEntry {
    TiffTestField field;  // the value read from where the entry says
    size_t valueAt;       // where that is, when not in the entry itself; else 0
};
struct TiffTestDirectory {
    std::vector<TiffTestEntry> entries;
    unsigned next;
};
// 0 when the directory or a value does not fit, or a type is unknown.
int ReadTiffTestDirectory(const std::string& tiff, size_t at, TiffTestDirectory* directory);
// The thumbnail of EXIF data (the JPEG stream its second directory names),
// and the data without it: the first directory linking to none and ending
// where the thumbnail's bytes or directory begin. "" for either when there
// is none.
std::string ExifThumbnail(const std::string& exif);
std::string ExifWithoutThumbnail(const std::string& exif);
const TiffTestEntry* FindTiffTestEntry(const TiffTestDirectory& directory, int tag);  // the first, or none
// The byte order and first directory of TIFF-structured bytes.
int TiffTestBigEndian(const std::string& tiff);
unsigned TiffTestNumber(const std::string& bytes, size_t at, int size, int bigEndian);
std::string TiffShortValue(int value, int bigEndian);
TiffTestField TiffAsciiField(int tag, const std::string& text);  // the text and its NUL
std::string TiffLongValue(unsigned value, int bigEndian);
std::string TiffRationalValue(int numerator, int denominator, int bigEndian);

struct GifTestFrame {
    TestImage image;  // 4 channels, alpha 0 or 255; 256 colours at most, transparent ones counted as one
    int left, top;
    int delay;  // hundredths of a second
    int disposal;
};
// A GIF89a of these frames, each with its own palette and a graphic control
// extension (its transparent entry, when it has one), looping `loopCount`
// times (0: for ever; -1: no loop extension), with one comment extension.
std::string GifFile(int width, int height, const std::vector<GifTestFrame>& frames, int loopCount,
                    const std::string& comment);
// The comment extensions' texts of a GIF.
std::vector<std::string> GifComments(const std::string& gif);

