// The host's container code over any file: the metadata read from it is
// sound (every profile a profile, every EXIF block readable and made anew as
// it stands, orientations in range, no more than the cap), and spliced into a
// plain encoder's file of any container it reads back as what went in, with
// nothing named damaged, into TIFF directories of ascending tags with the
// baseline's resolution. The input is also handed to the splicers as if an
// encoder had made it, and to the exact palette as pixels, whose palette must
// give every pixel back.
//
// The file may be grown from a block of it repeated, so that a small input
// reaches the scale of hostile files: thousands of entries, chunks, segments
// or pages (a TIFF's directories chained by an offset that grows with each
// copy), up to a few megabytes.
//
// Input, numbers little-endian:
//   1 byte    the container the file is read as (low 3 bits, 1 to 5; 0 and
//             6, 7: the exact palette instead, 3 or 4 channels by bit 0)
//   1 byte    the container of the output (modulo 5, plus 1)
//   2 bytes   the pictures the decoder found: 1 plus the low 14 bits modulo
//             4, 64, 2,048 or 16,384, as the top two bits say
//   2 bytes   copies of the block to put after it (0: the file as it is)
//   3 bytes   where the block begins in the file
//   2 bytes   its length
//   2 bytes   where in the block a 32-bit offset grows by the block's length
//             with each copy (none when it does not fit in the block)
//   1 byte    that offset's byte order: big-endian when odd
//   the rest  the file
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_report.h"
#include "host/imaging/exact_palette.h"
#include "host/containers/exif.h"
#include "host/containers/image_metadata.h"
#include "host/containers/metadata_cap.h"
#include "host/containers/metadata_carry.h"
#include "host/containers/png_metadata.h"
#include "host/containers/tiff_ifd.h"

namespace {

const size_t grownMost = size_t(4) << 20;
const size_t headerBytes = 14;

ImageContainer Container(uint32_t value)
{
    return static_cast<ImageContainer>(value % 5 + 1);
}

// The smallest file of each container that the splicers take, as an encoder
// would make it: a JFIF header, one PNG image data chunk, one TIFF
// directory a page, one GIF image a frame.
Bytes PlainFile(ImageContainer container, size_t pages)
{
    Bytes file;
    switch (container) {
    case ContainerJpeg:
        file = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0,
                0xFF, 0xDB, 0, 4, 0, 0, 0xFF, 0xDA, 0, 2, 0x12, 0x34, 0xFF, 0xD9};
        break;
    case ContainerPng: {
        const uint8_t header[] = {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0};
        const uint8_t data[] = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0, 1, 2, 3, 0, 0x0A, 0, 7};
        file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        for (const Bytes& chunk : {PngChunk("IHDR", ByteSpan{header, sizeof header}),
                                   PngChunk("IDAT", ByteSpan{data, sizeof data}), PngChunk("IEND", ByteSpan{data, 0})})
            Append(&file, SpanOf(chunk));
        break;
    }
    case ContainerTiff: {
        file = {'I', 'I', 42, 0, 0, 0, 0, 0, 1, 2, 3, 0};
        size_t link = 4;
        for (size_t page = 0; page < pages; ++page) {
            Bytes one, eight;
            PutLe16(&one, 1);
            PutLe32(&eight, 8);
            size_t next = 0;
            const uint32_t at = AppendTiffIfd(&file, 0,
                                              {{256, TiffShort, 1, one}, {257, TiffShort, 1, one},
                                               {273, TiffLong, 1, eight}, {279, TiffLong, 1, {3, 0, 0, 0}}},
                                              0, &next);
            Patch32(&file, link, at, 0);
            link = next;
        }
        break;
    }
    case ContainerGif:
        file = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
        for (size_t page = 0; page < pages; ++page) {
            const uint8_t frame[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
            Append(&file, ByteSpan{frame, sizeof frame});
        }
        file.push_back(0x3B);
        break;
    default:
        file = {'B', 'M'};
        break;
    }
    return file;
}

size_t Pages(uint32_t value)
{
    static const size_t scales[] = {4, 64, 2048, 16384};
    return 1 + (value & 0x3FFF) % scales[value >> 14];
}

// The file with its block repeated, each copy's growing offset moved on by
// the block's length; exactly as large as it is, so that a read past it is caught.
Bytes Grown(ByteSpan file, FuzzInput* header)
{
    uint32_t copies = InputByte(header);
    copies |= uint32_t(InputByte(header)) << 8;
    size_t start = InputByte(header);
    start |= size_t(InputByte(header)) << 8;
    start |= size_t(InputByte(header)) << 16;
    size_t length = InputByte(header);
    length |= size_t(InputByte(header)) << 8;
    size_t offsetAt = InputByte(header);
    offsetAt |= size_t(InputByte(header)) << 8;
    const int bigEndian = InputByte(header) & 1;
    if (copies == 0 || length == 0 || start > file.size || length > file.size - start)
        return CopyOf(file);
    copies = uint32_t(std::min<size_t>(copies, (grownMost - std::min(grownMost, file.size)) / length));
    Bytes grown;
    grown.reserve(file.size + copies * length);
    Append(&grown, ByteSpan{file.data, start + length});
    for (uint32_t copy = 1; copy <= copies; ++copy) {
        const size_t at = grown.size();
        Append(&grown, ByteSpan{file.data + start, length});
        uint32_t offset = 0;
        if (offsetAt + 4 <= length && Read32(SpanOf(grown), at + offsetAt, bigEndian, &offset))
            Patch32(&grown, at + offsetAt, offset + copy * uint32_t(length), bigEndian);
    }
    Append(&grown, ByteSpan{file.data + start + length, file.size - start - length});
    return grown;
}

void CheckSound(const ImageMetadata& metadata, size_t pages)
{
    if (metadata.pages.size() != pages)
        FuzzFail("%zu pages of metadata for %zu pictures", metadata.pages.size(), pages);
    if (CarriedMetadataBytes(metadata) > carriedMetadataMost)
        FuzzFail("%zu bytes of metadata carried, past the cap", CarriedMetadataBytes(metadata));
    int orientation = 0;
    Resolution resolution;
    if (!metadata.exif.empty() && !ReadExif(SpanOf(metadata.exif), &orientation, &resolution))
        FuzzFail("EXIF data of %zu bytes kept that does not read", metadata.exif.size());
    // Made anew from what it became, it stays as it is, with nothing left out.
    Bytes again;
    MetadataNotes notes;
    const int rebuilt = !metadata.exif.empty() &&
                        RebuildExif(SpanOf(metadata.exif), &again, &orientation, &resolution, &notes);
    const std::vector<std::string> lines = notes.Lines();
    if (!metadata.exif.empty() && (!rebuilt || !lines.empty() || again != metadata.exif))
        FuzzFail("EXIF data of %zu bytes made anew came out as %zu bytes: %s", metadata.exif.size(), again.size(),
                 lines.empty() ? "" : lines[0].c_str());
    for (const PageMetadata& page : metadata.pages) {
        if (page.orientation < 0 || page.orientation > 8)
            FuzzFail("orientation %d", page.orientation);
        if (!page.profile.empty() && !IsIccProfile(SpanOf(page.profile)))
            FuzzFail("a profile of %zu bytes kept that is none", page.profile.size());
        if (page.resolution.known && !(page.resolution.x > 0 && page.resolution.y > 0))
            FuzzFail("resolution %g x %g", page.resolution.x, page.resolution.y);
    }
}

// The same fields in the order of their tags, as a directory must list them.
int SameFields(std::vector<TiffField> a, std::vector<TiffField> b)
{
    const auto byTag = [](const TiffField& x, const TiffField& y) { return x.tag < y.tag; };
    std::stable_sort(a.begin(), a.end(), byTag);
    std::stable_sort(b.begin(), b.end(), byTag);
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].tag != b[i].tag || a[i].type != b[i].type || a[i].count != b[i].count || a[i].value != b[i].value)
            return 0;
    return 1;
}

int SameFrame(const GifFrame& a, const GifFrame& b)
{
    return a.left == b.left && a.top == b.top && a.hasControl == b.hasControl && a.delay == b.delay &&
           a.disposal == b.disposal && a.userInput == b.userInput;
}

// A PNG's chunks as a PNG holds them again: a profile or sRGB, not both.
std::vector<Bytes> PngChunksWritten(const ImageMetadata& source)
{
    const auto isType = [](const Bytes& chunk, const char* type) {
        return chunk.size() >= 8 && std::equal(type, type + 4, chunk.begin() + 4);
    };
    std::vector<Bytes> chunks = source.pngChunks;
    if (std::any_of(chunks.begin(), chunks.end(), [&](const Bytes& chunk) { return isType(chunk, "iCCP"); }))
        chunks.erase(std::remove_if(chunks.begin(), chunks.end(), [&](const Bytes& chunk) { return isType(chunk, "sRGB"); }),
                     chunks.end());
    return chunks;
}

// What each output holds of the source, read again.
void CheckCarried(const ImageMetadata& source, ImageContainer output, const ImageMetadata& again, size_t written)
{
    const PageMetadata& first = source.pages[0];
    const PageMetadata& read = again.pages[0];
    if ((output == ContainerJpeg || output == ContainerPng) && read.orientation != first.orientation)
        FuzzFail("orientation %d came back as %d", first.orientation, read.orientation);
    if (output == ContainerJpeg) {
        if (read.profile != first.profile)
            FuzzFail("a JPEG profile of %zu bytes came back as %zu", first.profile.size(), read.profile.size());
        if (source.container == ContainerJpeg && again.jpegSegments != source.jpegSegments)
            FuzzFail("%zu JPEG segments came back as %zu", source.jpegSegments.size(), again.jpegSegments.size());
    }
    if (output == ContainerPng && source.container == ContainerPng && again.pngChunks != PngChunksWritten(source))
        FuzzFail("%zu PNG chunks came back as %zu", source.pngChunks.size(), again.pngChunks.size());
    for (size_t page = 0; output == ContainerTiff && page < written; ++page) {
        const PageMetadata& want = source.pages[page];
        const PageMetadata& got = again.pages[page];
        const int resolutionKept = want.tiffResolution.empty() || SameFields(got.tiffResolution, want.tiffResolution);
        if (got.orientation != want.orientation || got.profile != want.profile || !resolutionKept ||
            (source.container == ContainerTiff && !SameFields(got.tiffFields, want.tiffFields)))
            FuzzFail("TIFF page %zu: orientation %d, profile %zu bytes, %zu fields came back as %d, %zu, %zu", page,
                     want.orientation, want.profile.size(), want.tiffFields.size(), got.orientation, got.profile.size(),
                     got.tiffFields.size());
    }
    if (output == ContainerGif && source.container == ContainerGif) {
        const GifAnimation& want = source.gif;
        const GifAnimation& got = again.gif;
        if (got.screenWidth != want.screenWidth || got.screenHeight != want.screenHeight || got.aspect != want.aspect ||
            got.hasLoop != want.hasLoop || (want.hasLoop && got.loopCount != want.loopCount) ||
            got.extensions != want.extensions)
            FuzzFail("the GIF's screen, loop or %zu extensions did not come back", want.extensions.size());
        for (size_t page = 0; page < written; ++page)
            if (!SameFrame(again.pages[page].gifFrame, source.pages[page].gifFrame))
                FuzzFail("GIF frame %zu's place or timing did not come back", page);
    }
}

// Every directory of the first `pages` is one a TIFF reader takes: tags
// once each and ascending, with the resolution baseline TIFF requires.
void CheckTiffDirectories(ByteSpan tiff, size_t pages)
{
    int bigEndian = 0;
    uint32_t offset = 0;
    if (!ReadTiffHeader(tiff, &bigEndian, &offset))
        FuzzFail("a spliced TIFF without its header");
    for (size_t page = 0; page < pages; ++page) {
        TiffIfd ifd;
        if (offset == 0 || !ReadTiffIfd(tiff, bigEndian, offset, &ifd))
            FuzzFail("the spliced TIFF's directory of page %zu does not read", page + 1);
        for (size_t i = 1; i < ifd.entries.size(); ++i)
            if (ifd.entries[i].tag <= ifd.entries[i - 1].tag)
                FuzzFail("page %zu: tag %u after %u", page + 1, ifd.entries[i].tag, ifd.entries[i - 1].tag);
        if (FindTiffEntry(ifd, 282) == nullptr || FindTiffEntry(ifd, 283) == nullptr)
            FuzzFail("page %zu has no resolution", page + 1);
        offset = ifd.next;
    }
}

void CheckPalette(const uint8_t* data, size_t size, int channels)
{
    const size_t count = size / size_t(channels);
    std::vector<uint32_t> colours;
    std::vector<unsigned char> indices;
    int transparent = -2;
    if (!ExactPalette(data, count, channels, &colours, &indices, &transparent)) {
        if (transparent != -2)
            FuzzFail("a palette that failed named a transparent entry");
        return;
    }
    if (colours.size() > 256 || indices.size() != count)
        FuzzFail("%zu colours, %zu indices for %zu pixels", colours.size(), indices.size(), count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* pixel = data + i * size_t(channels);
        const int clear = channels == 4 && pixel[3] == 0;
        const uint32_t want = clear ? 0 : 0xFF000000u | uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
        if (indices[i] >= colours.size() || colours[indices[i]] != want || (clear && indices[i] != transparent))
            FuzzFail("pixel %zu: entry %u does not give 0x%08X", i, indices[i], want);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < headerBytes)
        return 0;
    const uint32_t kind = data[0] & 7;
    if (kind == 0 || kind > 5) {
        CheckPalette(data + headerBytes, size - headerBytes, 3 + (data[0] & 1));
        return 0;
    }
    FuzzInput header = {data + 4, headerBytes - 4, 0};
    const Bytes grown = Grown(ByteSpan{data + headerBytes, size - headerBytes}, &header);
    const ByteSpan file = SpanOf(grown);
    const ImageContainer source = static_cast<ImageContainer>(kind);
    const ImageContainer output = Container(data[1]);
    const size_t pages = Pages(uint32_t(data[2]) | uint32_t(data[3]) << 8);
    ImageMetadata metadata;
    std::vector<std::string> notes, notKept;
    ReadImageMetadata(file, source, pages, &metadata, &notes);
    CheckSound(metadata, pages);

    const size_t written = HoldsPages(output) ? pages : 1;
    const std::vector<EncodedPage> encoded(written, EncodedPage{1, 1, -1});
    Bytes spliced;
    if (!CarryMetadata(metadata, output, encoded, SpanOf(PlainFile(output, written)), &spliced, &notKept))
        FuzzFail("the plain %s file did not take the metadata", ContainerName(output));
    if (output == ContainerTiff)
        CheckTiffDirectories(SpanOf(spliced), written);
    ImageMetadata again;
    notes.clear();
    ReadImageMetadata(SpanOf(spliced), output, written, &again, &notes);
    if (!notes.empty())
        FuzzFail("the spliced %s file reads as damaged: %s", ContainerName(output), notes[0].c_str());
    CheckCarried(metadata, output, again, written);

    // The input as an encoder's file: whatever happens, nothing is read
    // outside it.
    CarryMetadata(metadata, source, std::vector<EncodedPage>(pages, EncodedPage{1, 1, 0}), file, &spliced, &notKept);
    return 0;
}
