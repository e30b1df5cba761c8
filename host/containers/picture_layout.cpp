/*
 * Finds the size and pixel storage of each picture by walking a container's headers, without
 * decoding pixels. ReadPictureLayouts picks the walker for the container; PNG, JPEG and BMP give
 * one picture, GIF and TIFF a list. The walkers mostly check structure and pass on the sizes they
 * find, zero or huge ones included. Sound then judges every picture at the end, and one that fails
 * it refuses the whole file.
 */
#include "host/containers/picture_layout.h"

#include <algorithm>
#include <set>
#include <utility>

#include "host/containers/gif_metadata.h"
#include "host/containers/tiff_ifd.h"

namespace {

const uint32_t sideMost = 0x7FFFFFFF;  // a decoder's sizes are signed 32-bit numbers
const size_t pagesMost = 65535;

int Sound(const PictureLayout& picture)
{
    return picture.width >= 1 && picture.height >= 1 && picture.width <= sideMost && picture.height <= sideMost &&
           picture.bitsPerPixel >= 1;
}

PictureLayout Plain(uint32_t width, uint32_t height, uint32_t bitsPerPixel, int alpha)
{
    return PictureLayout{width, height, bitsPerPixel, alpha, 0, 0, 0};
}

// Whether a tRNS chunk comes before the image data.
int HasTransparencyChunk(ByteSpan file)
{
    // `at` is 64 bits wide so that adding a chunk's length, up to 4294967295, cannot wrap where
    // size_t has 32 bits. The 12 is the length, type and check sum around the data. Reaching IDAT
    // settles the answer, since tRNS has to come before it.
    uint32_t length = 0;
    ByteSpan type;
    for (uint64_t at = 8; at + 8 <= file.size && ReadBe32(file, size_t(at), &length) &&
                          SubSpan(file, size_t(at) + 4, 4, &type);
         at += 12 + uint64_t(length)) {
        if (StartsWith(type, "tRNS", 4))
            return 1;
        if (StartsWith(type, "IDAT", 4))
            return 0;
    }
    return 0;
}

int PngLayout(ByteSpan file, PictureLayout* picture)
{
    uint32_t length = 0, width = 0, height = 0, depth = 0, colourType = 0;
    ByteSpan type;
    if (!ReadBe32(file, 8, &length) || length != 13 || !SubSpan(file, 12, 4, &type) || !StartsWith(type, "IHDR", 4) ||
        !ReadBe32(file, 16, &width) || !ReadBe32(file, 20, &height) || !ReadByte(file, 24, &depth) ||
        !ReadByte(file, 25, &colourType))
        return 0;
    // Samples a pixel by colour type, 0 for the undefined types 1 and 5: RGB (2) at 16 bits gives
    // 48, a palette (3) at 8 bits gives 8. The test for types above 6 must come first, as it
    // guards the index.
    static const uint32_t channels[] = {1, 0, 3, 1, 2, 0, 4};
    if (colourType > 6 || channels[colourType] == 0 || depth == 0 || depth > 16)
        return 0;
    *picture = Plain(width, height, depth * channels[colourType],
                     colourType == 4 || colourType == 6 || HasTransparencyChunk(file));
    return 1;
}

int IsStartOfFrame(uint32_t marker)
{
    // C4, C8 and CC are the Huffman tables, a reserved marker and the arithmetic conditioning.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

int JpegLayout(ByteSpan file, PictureLayout* picture)
{
    // Starts past the two-byte start of image marker. At the head of each round `at` is on the
    // 0xFF of a marker.
    size_t at = 2;
    uint32_t byte = 0, marker = 0, length = 0;
    while (ReadByte(file, at, &byte) && byte == 0xFF) {
        // A marker may be preceded by any number of 0xFF fill bytes; this stops on the last of
        // them, so the code is at `at` + 1.
        while (ReadByte(file, at + 1, &marker) && marker == 0xFF)
            ++at;
        // Scan data (DA) or the end of the image (D9) before a frame header means there is no size
        // to be had.
        if (!ReadByte(file, at + 1, &marker) || marker == 0xDA || marker == 0xD9)
            return 0;
        // TEM and the restart markers stand alone: no length follows them, so reading one would
        // take the next marker for it.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        ByteSpan payload;
        // The length counts its own two bytes; below 2, length - 2 would wrap around.
        if (!ReadBe16(file, at + 2, &length) || length < 2 || !SubSpan(file, at + 4, length - 2, &payload))
            return 0;
        uint32_t precision = 0, height = 0, width = 0, components = 0;
        if (IsStartOfFrame(marker)) {
            // Height comes before width here. JPEG lets the height be 0 when it is given after the
            // first scan; Sound refuses such a file.
            if (!ReadByte(payload, 0, &precision) || !ReadBe16(payload, 1, &height) || !ReadBe16(payload, 3, &width) ||
                !ReadByte(payload, 5, &components))
                return 0;
            *picture = Plain(width, height, precision * components, 0);
            return 1;
        }
        at += 2 + length;
    }
    return 0;
}

int BmpLayout(ByteSpan file, PictureLayout* picture)
{
    uint32_t headerSize = 0, width = 0, height = 0, bits = 0;
    if (!ReadLe32(file, 14, &headerSize))
        return 0;
    // The 12-byte header has 16-bit sizes, those of 40 bytes and more 32-bit ones, which also
    // moves the bit count from byte 24 to 28.
    if (headerSize == 12) {
        if (!ReadLe16(file, 18, &width) || !ReadLe16(file, 20, &height) || !ReadLe16(file, 24, &bits))
            return 0;
    } else if (headerSize >= 40) {
        // The width is signed in the file; a negative one reads here as more than sideMost and is
        // refused by Sound.
        if (!ReadLe32(file, 18, &width) || !ReadLe32(file, 22, &height) || !ReadLe16(file, 28, &bits))
            return 0;
        // A negative height names rows stored top first.
        const int32_t signedHeight = int32_t(height);
        // 0xFFFFFF38 is -200 and gives 200 rows. INT32_MIN has no positive counterpart, so it
        // becomes 0, which Sound refuses.
        height = signedHeight == INT32_MIN ? 0 : uint32_t(signedHeight < 0 ? -signedHeight : signedHeight);
    } else {
        return 0;
    }
    *picture = Plain(width, height, bits, bits == 32);
    return 1;
}

// A SHORT or LONG entry's largest value.
int LargestNumber(const TiffEntry& entry, int bigEndian, uint64_t* largest)
{
    std::vector<uint32_t> values;
    if (!TiffEntryNumbers(entry, bigEndian, &values) || values.empty())
        return 0;
    *largest = *std::max_element(values.begin(), values.end());
    return 1;
}

int TiffNumber(const TiffIfd& ifd, int bigEndian, uint32_t tag, uint32_t fallback, uint32_t* value)
{
    // A missing entry succeeds with the fallback; one that is there but cannot be read fails the
    // page instead of passing for the default.
    const TiffEntry* entry = FindTiffEntry(ifd, tag);
    *value = fallback;
    return entry == nullptr || TiffEntryNumber(*entry, bigEndian, value);
}

int TiffPageLayout(const TiffIfd& ifd, int bigEndian, PictureLayout* picture)
{
    uint32_t width = 0, height = 0, samples = 0, compression = 0, rows = 0, tileWidth = 0, tileLength = 0;
    // Without tags 277 and 259 a page has one sample and no compression. Without rows per strip
    // (278) it is a single strip: UINT32_MAX is cut to the height below.
    if (!TiffNumber(ifd, bigEndian, 256, 0, &width) || !TiffNumber(ifd, bigEndian, 257, 0, &height) ||
        !TiffNumber(ifd, bigEndian, 277, 1, &samples) || !TiffNumber(ifd, bigEndian, 259, 1, &compression) ||
        !TiffNumber(ifd, bigEndian, 278, UINT32_MAX, &rows) || !TiffNumber(ifd, bigEndian, 322, 0, &tileWidth) ||
        !TiffNumber(ifd, bigEndian, 323, 0, &tileLength))
        return 0;
    // One bits a sample for every sample, or one for them all.
    uint64_t bits = 1;
    const TiffEntry* bitsEntry = FindTiffEntry(ifd, 258);
    if (bitsEntry != nullptr) {
        uint64_t largest = 0;
        if (!LargestNumber(*bitsEntry, bigEndian, &largest))
            return 0;
        // The largest stands for every sample: 5, 6 and 5 bits count as 3 x 6 = 18, so the
        // estimate is not below what is stored.
        bits = largest;
    }
    const int tiled = tileWidth != 0 && tileLength != 0;
    // Tiles list their byte counts in tag 325, strips in 279; without the list the page is
    // refused, as its largest stored piece is unknown.
    const TiffEntry* counts = FindTiffEntry(ifd, tiled ? 325 : 279);
    uint64_t largestStrip = 0;
    // Both factors are below 2^32, so the 64-bit product cannot overflow before it is compared.
    if (counts == nullptr || !LargestNumber(*counts, bigEndian, &largestStrip) || bits * samples > UINT32_MAX)
        return 0;
    // Two or four samples count as alpha even without the ExtraSamples tag (338), so a four-sample
    // CMYK page does too: the flag says that alpha is possible, not that it is there.
    const int extraSamples = FindTiffEntry(ifd, 338) != nullptr || samples == 2 || samples == 4;
    *picture = PictureLayout{width, height, uint32_t(bits * samples), extraSamples,
                             tiled ? tileLength : std::min(rows, height), largestStrip, compression != 1};
    return 1;
}

int TiffLayouts(ByteSpan file, std::vector<PictureLayout>* pictures)
{
    int bigEndian = 0;
    uint32_t offset = 0;
    if (!ReadTiffHeader(file, &bigEndian, &offset))
        return 0;
    std::set<uint32_t> seen;
    // Directories are linked by file offsets, which may lead back to an earlier one. A repeated
    // offset or the page limit ends the walk, and the pages found so far still count.
    while (offset != 0 && pictures->size() < pagesMost && seen.insert(offset).second) {
        TiffIfd ifd;
        PictureLayout picture;
        // One unreadable directory fails the whole file, not just its page.
        if (!ReadTiffIfd(file, bigEndian, offset, &ifd) || !TiffPageLayout(ifd, bigEndian, &picture))
            return 0;
        pictures->push_back(picture);
        offset = ifd.next;
    }
    return 1;
}

}  // namespace

int ReadPictureLayouts(ByteSpan file, ImageContainer container, std::vector<PictureLayout>* pictures)
{
    pictures->clear();
    PictureLayout picture;
    std::vector<std::pair<uint32_t, uint32_t>> frames;
    int read = 0;
    switch (container) {
    case ContainerPng:
        read = PngLayout(file, &picture);
        break;
    case ContainerJpeg:
        read = JpegLayout(file, &picture);
        break;
    case ContainerBmp:
        read = BmpLayout(file, &picture);
        break;
    case ContainerGif:
        read = GifFrameSizes(file, &frames);
        // GIF pixels are palette indexes, taken as 8 bits, and any frame may name a transparent
        // entry.
        for (const auto& frame : frames)
            pictures->push_back(Plain(frame.first, frame.second, 8, 1));
        break;
    case ContainerTiff:
        read = TiffLayouts(file, pictures);
        break;
    case ContainerUnknown:
        break;
    }
    // The single-picture walkers leave their result in `picture`, which is set only when `read`
    // is; GIF and TIFF have filled the list themselves.
    if (read && !HoldsPages(container))
        pictures->push_back(picture);
    // A failed walk may have left pages in the list, so it is cleared: a caller gets all the
    // pictures or none.
    if (!read || pictures->empty() || !std::all_of(pictures->begin(), pictures->end(), Sound)) {
        pictures->clear();
        return 0;
    }
    return 1;
}
