/*
 * Builds and takes apart JPEG, PNG, TIFF/EXIF and GIF files as byte strings in memory. Number
 * writes the binary integers, and the Be and Le functions read them back. TIFF structures hold
 * absolute offsets, so their builders first work out where each part will lie and then write it;
 * DirectorySize and Directory must therefore agree on every byte. The thumbnail functions rest on
 * ReadTiffTestDirectory, which checks the bounds of each value it reads.
 */
#include "tests/host/support/metadata_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

// Past the end this gives 0, so the wider readers below need no bounds checks of their own.
unsigned Byte(const std::string& bytes, size_t at)
{
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
}

unsigned Be16(const std::string& bytes, size_t at)
{
    return Byte(bytes, at) << 8 | Byte(bytes, at + 1);
}

unsigned Be32(const std::string& bytes, size_t at)
{
    return Be16(bytes, at) << 16 | Be16(bytes, at + 2);
}

unsigned Le16(const std::string& bytes, size_t at)
{
    return Byte(bytes, at) | Byte(bytes, at + 1) << 8;
}

unsigned Le32(const std::string& bytes, size_t at)
{
    return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

// Writes the low `bytes` bytes of the value: 0x1234 in two bytes is 12 34 big-endian and 34 12
// little-endian. Higher bits are dropped.
std::string Number(unsigned value, int bytes, int bigEndian)
{
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += char(value >> (8 * (bigEndian ? bytes - 1 - i : i)));
    return text;
}

// The CRC that PNG uses, bit by bit, lowest bit first. For "IEND" it gives AE426082, the last four
// bytes of a usual PNG file.
unsigned Crc32(const std::string& bytes)
{
    unsigned crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// `count` is the number of values, not of bytes: a rational has count 1 and eight bytes. `value`
// is already encoded in the file's byte order.
struct IfdEntry {
    int tag, type, count;
    std::string value;
};

// A directory at `at` whose values of more than four bytes follow it; the
// link to the next directory is `next`.
std::string Directory(size_t at, std::vector<IfdEntry> entries, unsigned next, int bigEndian)
{
    std::string table = Number(unsigned(entries.size()), 2, bigEndian), values;
    // A directory is a two-byte count, twelve bytes an entry and a four-byte link. With 7 entries
    // at offset 8, the values start at 8 + 2 + 84 + 4 = 98.
    const size_t valuesAt = at + 2 + entries.size() * 12 + 4;
    for (const IfdEntry& entry : entries) {
        table += Number(entry.tag, 2, bigEndian) + Number(entry.type, 2, bigEndian) +
                 Number(entry.count, 4, bigEndian);
        // Up to four bytes sit in the entry itself, at its left end whatever the byte order; a
        // longer value leaves its offset there.
        if (entry.value.size() <= 4) {
            table += entry.value + std::string(4 - entry.value.size(), '\0');
        } else {
            table += Number(unsigned(valuesAt + values.size()), 4, bigEndian);
            values += entry.value;
            // TIFF wants values at even offsets, so an odd one is padded. The padding is not part
            // of the entry's count.
            if (values.size() % 2)
                values += '\0';
        }
    }
    return table + Number(next, 4, bigEndian) + values;
}

// Mirrors the layout of Directory, padding included; change both together. One entry with a
// 20-byte value takes 2 + 12 + 4 + 20 = 38 bytes.
size_t DirectorySize(const std::vector<IfdEntry>& entries)
{
    size_t size = 2 + entries.size() * 12 + 4;
    for (const IfdEntry& entry : entries)
        if (entry.value.size() > 4)
            size += entry.value.size() + entry.value.size() % 2;
    return size;
}

std::string Ascii(const std::string& text)
{
    // The closing zero is part of the value and is counted in the entry.
    return text + '\0';
}

// LZW data in which a clear code comes before every two pixels, so that the
// code size never grows: large, but any decoder reads it.
std::string LzwData(const std::vector<unsigned char>& indices, int minimumCodeSize)
{
    // The two codes after the pixel values are reserved: with a minimum size of 2, clear is 4, end
    // is 5 and each code takes 3 bits.
    const unsigned clear = 1u << minimumCodeSize, end = clear + 1;
    const int codeBits = minimumCodeSize + 1;
    std::string data;
    unsigned buffer = 0;
    int bits = 0;
    // Codes are packed from the lowest bit up, and fewer than eight bits are left over between
    // calls. Clear (4), 1 and 0 in 3 bits each make 4 | 1 << 3 = 0x0C, written as one byte with
    // one bit kept back.
    auto emit = [&](unsigned code) {
        buffer |= code << bits;
        bits += codeBits;
        while (bits >= 8) {
            data += char(buffer & 0xFF);
            buffer >>= 8;
            bits -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0)
            emit(clear);
        emit(indices[i]);
    }
    emit(end);
    // The last bits go out in a byte filled up with zeros.
    if (bits > 0)
        data += char(buffer & 0xFF);
    std::string blocks(1, char(minimumCodeSize));
    // GIF data travels in blocks of at most 255 bytes, each after its length; the zero added at
    // the end is the empty block that closes them.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t count = std::min<size_t>(255, data.size() - at);
        blocks += char(count) + data.substr(at, count);
    }
    return blocks + '\0';
}

}  // namespace

std::vector<JpegSegment> JpegSegments(const std::string& jpeg)
{
    std::vector<JpegSegment> segments;
    // The first two bytes are the start-of-image marker, which has no length.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && Byte(jpeg, at) == 0xFF) {
        const int marker = int(Byte(jpeg, at + 1));
        // After the start of scan (DA) comes coded data without segment lengths, so the walk can't
        // go on.
        if (marker == 0xDA || marker == 0xD9)
            break;
        // The length counts its own two bytes but not the marker: 16 means a payload of 14, with
        // the next marker 18 bytes on.
        const size_t length = Be16(jpeg, at + 2);
        segments.push_back(JpegSegment{marker, jpeg.substr(at + 4, length - 2)});
        at += 2 + length;
    }
    return segments;
}

// The payload may have at most 65533 bytes, since the two-byte length includes itself.
std::string JpegSegmentBytes(const JpegSegment& segment)
{
    return std::string("\xFF") + char(segment.marker) + Number(unsigned(segment.payload.size() + 2), 2, 1) +
           segment.payload;
}

// Puts the segments right after the start of image. The APP0 segments at the front of the file are
// skipped and not copied, so they are lost unless `segments` brings its own.
std::string WithJpegSegments(const std::string& jpeg, const std::vector<JpegSegment>& segments)
{
    size_t at = 2;
    while (Byte(jpeg, at) == 0xFF && Byte(jpeg, at + 1) == 0xE0)
        at += 2 + Be16(jpeg, at + 2);
    std::string file = jpeg.substr(0, 2);
    for (const JpegSegment& segment : segments)
        file += JpegSegmentBytes(segment);
    return file + jpeg.substr(at);
}

// Makes one segment for the main packet, then the extension in pieces, each with the guid, the
// full length and its own offset. 100 bytes in pieces of 40 give offsets 0, 40 and 80, the last
// with 20 bytes. `piece` must be above 0 or the loop would not advance. The lengths 29 and 35 take
// in the closing zero of each identifier.
std::vector<JpegSegment> ExtendedXmpSegments(const std::string& mainPacket, const std::string& guid,
                                             const std::string& extension, size_t piece)
{
    std::vector<JpegSegment> segments = {{0xE1, std::string("http://ns.adobe.com/xap/1.0/", 29) + mainPacket}};
    for (size_t at = 0; at < extension.size(); at += piece)
        segments.push_back({0xE1, std::string("http://ns.adobe.com/xmp/extension/", 35) + guid +
                                      Number(unsigned(extension.size()), 4, 1) + Number(unsigned(at), 4, 1) +
                                      extension.substr(at, piece)});
    return segments;
}

std::vector<PngChunk> PngChunks(const std::string& png)
{
    std::vector<PngChunk> chunks;
    // Starts after the 8-byte signature. A chunk has twelve bytes besides its data: length, type
    // and CRC. The CRC is neither checked nor kept, as PngChunkBytes computes it afresh.
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = Be32(png, at);
        chunks.push_back(PngChunk{png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

// The CRC covers the type and the data, but not the length.
std::string PngChunkBytes(const PngChunk& chunk)
{
    return Number(unsigned(chunk.data.size()), 4, 1) + chunk.type + chunk.data +
           Number(Crc32(chunk.type + chunk.data), 4, 1);
}

// Inserts the chunks before the first IDAT; clearing `inserted` stops later IDATs from getting
// them again. A file without an IDAT comes back without them.
std::string WithPngChunks(const std::string& png, const std::vector<PngChunk>& chunks)
{
    std::string file = png.substr(0, 8), inserted;
    for (const PngChunk& chunk : chunks)
        inserted += PngChunkBytes(chunk);
    for (const PngChunk& chunk : PngChunks(png)) {
        if (chunk.type == "IDAT" && !inserted.empty()) {
            file += inserted;
            inserted.clear();
        }
        file += PngChunkBytes(chunk);
    }
    return file;
}

// Wraps the data in zlib form without compressing it, as stored blocks of up to 65535 bytes. 70000
// bytes become blocks of 65535 and 4465, the second marked as last.
std::string StoredZlib(const std::string& data)
{
    std::string stream = "\x78\x01";
    size_t at = 0;
    // The body runs at least once, so empty data still gets its one final block.
    do {
        const size_t count = std::min<size_t>(65535, data.size() - at);
        // A stored block begins with a byte whose lowest bit marks the last block, then the length
        // and its complement.
        stream += char(at + count == data.size()) + Number(unsigned(count), 2, 0) +
                  Number(unsigned(~count & 0xFFFF), 2, 0);
        stream += data.substr(at, count);
        at += count;
    } while (at < data.size());
    // Adler-32 of the uncompressed data, which zlib puts last and in big-endian order.
    unsigned a = 1, b = 0;
    for (char c : data) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return stream + Number(b << 16 | a, 4, 1);
}

// Palette entries are 0xRRGGBB, and `indices` must hold width * height bytes, row by row.
std::string PalettePng(int width, int height, const std::vector<unsigned>& palette,
                       const std::vector<unsigned char>& indices)
{
    std::string plte, rows;
    for (unsigned colour : palette)
        plte += std::string{char(colour >> 16), char(colour >> 8), char(colour)};
    // Each row is led by its filter type, 0 for none.
    for (int y = 0; y < height; ++y)
        rows += '\0' + std::string(indices.begin() + y * width, indices.begin() + (y + 1) * width);
    // Eight bits a pixel and colour type 3 (palette), then zeros for compression, filter and
    // interlace.
    const std::string header = Number(unsigned(width), 4, 1) + Number(unsigned(height), 4, 1) + "\x08\x03" +
                               std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1A\n") + PngChunkBytes({"IHDR", header}) + PngChunkBytes({"PLTE", plte}) +
           PngChunkBytes({"IDAT", StoredZlib(rows)}) + PngChunkBytes({"IEND", ""});
}

// `size` must be at least 152: the header takes 128 bytes, the tag count and its one entry run to
// 144, and the text tag's own head to 152. The rest is a pattern that `seed` shifts, with i / 251
// added to keep it from repeating every 256 bytes.
std::string TestProfile(size_t size, int seed)
{
    std::string profile(size, '\0');
    for (size_t i = 152; i < size; ++i)
        profile[i] = char(i * 7 + size_t(seed) * 13 + i / 251);
    const std::string header = Number(unsigned(size), 4, 1) + "ZQ  " + Number(0x02100000, 4, 1) + "mntrRGB XYZ ";
    profile.replace(0, header.size(), header);
    // ICC readers look for this signature at byte 36.
    profile.replace(36, 4, "acsp");
    // One tag, a copyright text holding the rest, so that readers that check
    // the tag table take it.
    profile.replace(128, 24, Number(1, 4, 1) + "cprt" + Number(144, 4, 1) + Number(unsigned(size - 144), 4, 1) +
                                 std::string("text\0\0\0\0", 8));
    return profile;
}

// Lays out, little-endian, a header, the main directory, the EXIF directory, the thumbnail's
// directory and the thumbnail. With a make of four letters they start at 0, 8, 128, 166 and 196.
// `linkAt` receives the position of the main directory's link to the thumbnail's, here 94.
std::string CameraExif(int orientation, const std::string& make, int dpi, size_t* linkAt)
{
    const std::string thumbnail = "\xFF\xD8 a stand-in for a thumbnail \xFF\xD9";
    const size_t ifd0At = 8;
    std::vector<IfdEntry> ifd0 = {
        {271, 2, int(make.size() + 1), Ascii(make)},
        {272, 2, 8, Ascii("ZQ-100")},
        {274, 3, 1, Number(unsigned(orientation), 2, 0)},
        {282, 5, 1, Number(unsigned(dpi), 4, 0) + Number(1, 4, 0)},
        {283, 5, 1, Number(unsigned(dpi), 4, 0) + Number(1, 4, 0)},
        {296, 3, 1, Number(2, 2, 0)},
        {34665, 4, 1, ""},  // the EXIF directory's offset, set below
    };
    const std::vector<IfdEntry> exifIfd = {{36867, 2, 20, Ascii("2024:05:06 07:08:09")}};
    const size_t exifAt = ifd0At + DirectorySize(ifd0);
    // Filling this in late doesn't move anything: four bytes fit in the entry, as the empty value
    // did when the size was taken.
    ifd0.back().value = Number(unsigned(exifAt), 4, 0);
    const size_t ifd1At = exifAt + DirectorySize(exifIfd);
    const size_t thumbnailAt = ifd1At + 2 + 2 * 12 + 4;
    const std::vector<IfdEntry> ifd1 = {{513, 4, 1, Number(unsigned(thumbnailAt), 4, 0)},
                                        {514, 4, 1, Number(unsigned(thumbnail.size()), 4, 0)}};
    *linkAt = ifd0At + 2 + ifd0.size() * 12;
    return std::string("II*\0", 4) + Number(unsigned(ifd0At), 4, 0) + Directory(ifd0At, ifd0, unsigned(ifd1At), 0) +
           Directory(exifAt, exifIfd, 0, 0) + Directory(ifd1At, ifd1, 0, 0) + thumbnail;
}

// Relies on the order CameraExif uses, where the thumbnail's directory and the thumbnail come
// last: it cuts where the link points, then sets the link to 0 for no next directory.
std::string CameraExifWithoutThumbnail(const std::string& exif, size_t linkAt)
{
    std::string kept = exif.substr(0, Le32(exif, linkAt));
    kept.replace(linkAt, 4, std::string(4, '\0'));
    return kept;
}

// Looks through the first directory for tag 274 stored as a short (type 3), and returns 0 when
// there is none.
int ExifOrientation(const std::string& exif)
{
    const int bigEndian = exif.compare(0, 2, "MM") == 0;
    auto read16 = [&](size_t at) { return bigEndian ? Be16(exif, at) : Le16(exif, at); };
    const size_t ifd = bigEndian ? Be32(exif, 4) : Le32(exif, 4);
    const unsigned count = read16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + i * 12;
        // A short lies in the first two bytes of the value field in both byte orders.
        if (read16(entry) == 274 && read16(entry + 2) == 3)
            return int(read16(entry + 8));
    }
    return 0;
}

std::string TiffShortValue(int value, int bigEndian)
{
    return Number(unsigned(value), 2, bigEndian);
}

// The count includes the closing zero that Ascii adds.
TiffTestField TiffAsciiField(int tag, const std::string& text)
{
    return TiffTestField{tag, 2, int(text.size() + 1), Ascii(text)};
}

std::string TiffLongValue(unsigned value, int bigEndian)
{
    return Number(value, 4, bigEndian);
}

std::string TiffRationalValue(int numerator, int denominator, int bigEndian)
{
    return Number(unsigned(numerator), 4, bigEndian) + Number(unsigned(denominator), 4, bigEndian);
}

// Writes each page's pixels first and its directory after them, then patches the previous link to
// point there. A 2 by 2 page has 12 bytes of pixels at 8 and its directory at 20; with the ten
// standard entries, its own link is at 20 + 2 + 120 = 142.
std::string TiffFile(const std::vector<TiffTestPage>& pages, int bigEndian)
{
    std::string file = std::string(bigEndian ? "MM\0*" : "II*\0", 4) + Number(8, 4, bigEndian);
    // Position 4 is the header's offset of the first directory, so the first page is linked in the
    // same way as the later ones.
    std::vector<size_t> links = {4};
    for (const TiffTestPage& page : pages) {
        const TestImage& image = page.image;
        std::string rgb;
        for (size_t i = 0; i + 2 < image.pixels.size(); i += 3)
            rgb += std::string{char(image.pixels[i + 2]), char(image.pixels[i + 1]), char(image.pixels[i])};
        const size_t pixelsAt = file.size();
        file += rgb;
        // Keeps the directory at an even offset.
        if (file.size() % 2)
            file += '\0';
        // Uncompressed RGB in a single strip, which is why rows per strip (278) equals the height.
        std::vector<IfdEntry> entries = {
            {256, 3, 1, TiffShortValue(image.width, bigEndian)},
            {257, 3, 1, TiffShortValue(image.height, bigEndian)},
            {258, 3, 3, TiffShortValue(8, bigEndian) + TiffShortValue(8, bigEndian) + TiffShortValue(8, bigEndian)},
            {259, 3, 1, TiffShortValue(1, bigEndian)},
            {262, 3, 1, TiffShortValue(2, bigEndian)},
            {273, 4, 1, Number(unsigned(pixelsAt), 4, bigEndian)},
            {277, 3, 1, TiffShortValue(3, bigEndian)},
            {278, 3, 1, TiffShortValue(image.height, bigEndian)},
            {279, 4, 1, Number(unsigned(rgb.size()), 4, bigEndian)},
            {284, 3, 1, TiffShortValue(1, bigEndian)},
        };
        for (const TiffTestField& field : page.fields)
            entries.push_back(IfdEntry{field.tag, field.type, field.count, field.value});
        // TIFF wants entries in ascending order of tag, which the map gives. The page's own fields
        // come later in the list, so one of them replaces a standard entry of the same tag.
        std::map<int, IfdEntry> sorted;
        for (const IfdEntry& entry : entries)
            sorted[entry.tag] = entry;
        entries.clear();
        for (const auto& entry : sorted)
            entries.push_back(entry.second);
        const size_t at = file.size();
        file.replace(links.back(), 4, Number(unsigned(at), 4, bigEndian));
        links.push_back(at + 2 + entries.size() * 12);
        // The link is written as 0 and stays so on the last page.
        file += Directory(at, entries, 0, bigEndian);
    }
    return file;
}

std::string TiffDirectoryBytes(size_t at, const std::vector<TiffTestField>& fields, unsigned next, int bigEndian)
{
    std::vector<IfdEntry> entries;
    for (const TiffTestField& field : fields)
        entries.push_back(IfdEntry{field.tag, field.type, field.count, field.value});
    return Directory(at, entries, next, bigEndian);
}

// Must be given the same fields as TiffDirectoryBytes, for a caller that places something behind
// the directory.
size_t TiffDirectorySize(const std::vector<TiffTestField>& fields)
{
    std::vector<IfdEntry> entries;
    for (const TiffTestField& field : fields)
        entries.push_back(IfdEntry{field.tag, field.type, field.count, field.value});
    return DirectorySize(entries);
}

// Works in two passes: the first gives each part its offset, the second writes the parts with the
// offsets known. A field value of "@name" becomes the four-byte offset of that part, so parts may
// refer to ones further on.
std::string LaidOutExif(const std::vector<ExifPart>& parts, int bigEndian)
{
    std::map<std::string, size_t> at;
    // An empty or unknown name gives 0, which as a link means no next directory.
    auto offset = [&](const std::string& name) { return name.empty() || !at.count(name) ? 0u : unsigned(at[name]); };
    auto resolved = [&](std::vector<TiffTestField> fields) {
        for (TiffTestField& field : fields)
            if (field.value.compare(0, 1, "@") == 0)
                field.value = Number(offset(field.value.substr(1)), 4, bigEndian);
        return fields;
    };
    size_t end = 8;
    for (const ExifPart& part : parts) {
        at[part.name] = end;
        // Fields are resolved even though later offsets still come out as 0: "@name" may be longer
        // than four bytes and would count as an outside value, while any offset takes exactly
        // four. A block is called again in the second pass with the same position and must return
        // the same size.
        end += part.block ? part.block(end).size() : TiffDirectorySize(resolved(part.fields));
        end += end % 2;
    }
    // The header points to 8, where the first part is put, so that part should be the main
    // directory.
    std::string exif = std::string(bigEndian ? "MM\0*" : "II*\0", 4) + Number(8, 4, bigEndian);
    for (const ExifPart& part : parts) {
        const std::vector<TiffTestField> fields = resolved(part.fields);
        exif += part.block ? part.block(at[part.name])
                           : TiffDirectoryBytes(at[part.name], fields, offset(part.next), bigEndian);
        // Repeats the rounding to even of the first pass; without it, later parts would drift from
        // their offsets.
        exif.resize(exif.size() + exif.size() % 2, '\0');
    }
    return exif;
}

int TiffTestBigEndian(const std::string& tiff)
{
    return tiff.compare(0, 2, "MM") == 0;
}

// Any size other than 2 is read as four bytes.
unsigned TiffTestNumber(const std::string& bytes, size_t at, int size, int bigEndian)
{
    if (size == 2)
        return bigEndian ? Be16(bytes, at) : Le16(bytes, at);
    return bigEndian ? Be32(bytes, at) : Le32(bytes, at);
}

// Fills `directory` and returns 1, or returns 0 when the table or a value reaches past the end of
// the data or a type is unknown. Entries read before such a failure stay in `directory`.
int ReadTiffTestDirectory(const std::string& tiff, size_t at, TiffTestDirectory* directory)
{
    // Bytes per value, indexed by TIFF type: a short (3) takes 2, a rational (5) takes 8.
    static const size_t unitBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    const int bigEndian = TiffTestBigEndian(tiff);
    directory->entries.clear();
    if (at + 2 > tiff.size())
        return 0;
    const unsigned count = TiffTestNumber(tiff, at, 2, bigEndian);
    if (at + 2 + size_t(count) * 12 + 4 > tiff.size())
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        const size_t entry = at + 2 + size_t(i) * 12;
        TiffTestEntry read = {{int(TiffTestNumber(tiff, entry, 2, bigEndian)),
                               int(TiffTestNumber(tiff, entry + 2, 2, bigEndian)),
                               int(TiffTestNumber(tiff, entry + 4, 4, bigEndian)), ""},
                              0};
        const size_t type = size_t(read.field.type);
        if (type == 0 || type >= sizeof unitBytes / sizeof unitBytes[0])
            return 0;
        const size_t bytes = unitBytes[type] * unsigned(read.field.count);
        size_t valueAt = entry + 8;
        // Two shorts fit in the entry, while three take 6 bytes and lie elsewhere. `valueAt` of
        // the entry stays 0 for a value held inside it.
        if (bytes > 4) {
            valueAt = read.valueAt = TiffTestNumber(tiff, entry + 8, 4, bigEndian);
            // The start is checked first, so the subtraction can't wrap below zero.
            if (valueAt > tiff.size() || bytes > tiff.size() - valueAt)
                return 0;
        }
        read.field.value = tiff.substr(valueAt, bytes);
        directory->entries.push_back(read);
    }
    directory->next = TiffTestNumber(tiff, at + 2 + size_t(count) * 12, 4, bigEndian);
    return 1;
}

namespace {

// Where EXIF data's second directory and its thumbnail lie, when it has them.
int FindExifThumbnail(const std::string& exif, size_t* linkAt, size_t* directoryAt, size_t* jpegAt, size_t* bytes)
{
    TiffTestDirectory first, second;
    const int bigEndian = TiffTestBigEndian(exif);
    if (exif.size() < 8)
        return 0;
    const size_t firstAt = TiffTestNumber(exif, 4, 4, bigEndian);
    if (!ReadTiffTestDirectory(exif, firstAt, &first) || first.next == 0 ||
        !ReadTiffTestDirectory(exif, first.next, &second))
        return 0;
    // Tags 513 and 514 hold the offset and the length of the JPEG thumbnail.
    const TiffTestEntry* at = FindTiffTestEntry(second, 513);
    const TiffTestEntry* length = FindTiffTestEntry(second, 514);
    if (at == nullptr || length == nullptr)
        return 0;
    *linkAt = firstAt + 2 + first.entries.size() * 12;
    *directoryAt = first.next;
    *jpegAt = TiffTestNumber(at->field.value, 0, 4, bigEndian);
    *bytes = TiffTestNumber(length->field.value, 0, 4, bigEndian);
    // The outputs are already set here, but count only when the thumbnail lies wholly within the
    // data.
    return *jpegAt <= exif.size() && *bytes <= exif.size() - *jpegAt;
}

}  // namespace

std::string ExifThumbnail(const std::string& exif)
{
    size_t linkAt = 0, directoryAt = 0, jpegAt = 0, bytes = 0;
    return FindExifThumbnail(exif, &linkAt, &directoryAt, &jpegAt, &bytes) ? exif.substr(jpegAt, bytes) : "";
}

std::string ExifWithoutThumbnail(const std::string& exif)
{
    size_t linkAt = 0, directoryAt = 0, jpegAt = 0, bytes = 0;
    if (!FindExifThumbnail(exif, &linkAt, &directoryAt, &jpegAt, &bytes))
        return "";
    // The second directory and the thumbnail may come in either order, so the cut is at the
    // earlier one. Whatever lies behind it goes too.
    std::string rest = exif.substr(0, std::min(directoryAt, jpegAt));
    // With the link itself behind the cut, the first directory wouldn't survive whole.
    if (linkAt + 4 > rest.size())
        return "";
    rest.replace(linkAt, 4, std::string(4, '\0'));
    return rest;
}

// Returns the first match. The pointer leads into `directory`, so it holds only while that object
// lives and its entries stay unchanged.
const TiffTestEntry* FindTiffTestEntry(const TiffTestDirectory& directory, int tag)
{
    for (const TiffTestEntry& entry : directory.entries)
        if (entry.field.tag == tag)
            return &entry;
    return nullptr;
}

// Frames have four bytes a pixel, blue-green-red-alpha, and each gets its own palette, so a frame
// may have at most 256 colours, counting transparency as one. The comment goes into a single block
// and must have 1 to 255 bytes.
std::string GifFile(int width, int height, const std::vector<GifTestFrame>& frames, int loopCount,
                    const std::string& comment)
{
    std::string file = "GIF89a" + Number(unsigned(width), 2, 0) + Number(unsigned(height), 2, 0) + "\x70" +
                       std::string(2, '\0');
    // A negative count leaves out the loop extension; a count of 0 in it means looping for ever.
    if (loopCount >= 0)
        file += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16) + Number(unsigned(loopCount), 2, 0) + '\0';
    file += "\x21\xFE" + std::string(1, char(comment.size())) + comment + '\0';
    for (const GifTestFrame& frame : frames) {
        std::map<unsigned, unsigned char> entries;
        std::vector<unsigned> palette;
        std::vector<unsigned char> indices;
        int transparent = -1;
        for (size_t i = 0; i < frame.image.pixels.size(); i += 4) {
            const unsigned char* pixel = &frame.image.pixels[i];
            // Fully transparent pixels share one key whatever their colour, and no 24-bit colour
            // can equal it. Other alpha values are treated as opaque.
            const unsigned colour = pixel[3] == 0 ? 0xFFFFFFFFu : unsigned(pixel[2]) << 16 | pixel[1] << 8 | pixel[0];
            if (entries.find(colour) == entries.end()) {
                entries[colour] = static_cast<unsigned char>(palette.size());
                if (pixel[3] == 0)
                    transparent = int(palette.size());
                palette.push_back(colour == 0xFFFFFFFFu ? 0x123456 : colour);  // any colour for the transparent entry
            }
            indices.push_back(entries[colour]);
        }
        // A GIF colour table has a power of two of entries, at least two: five colours need 3 bits
        // and a table of 8.
        int sizeBits = 1;
        while ((1u << sizeBits) < palette.size())
            ++sizeBits;
        const int flags = transparent >= 0 ? 1 : 0;
        // Disposal sits in bits 2 to 4 and the transparency flag in bit 0, so disposal 2 with
        // transparency gives 9.
        file += std::string("\x21\xF9\x04", 3) + char((frame.disposal & 7) << 2 | flags) +
                Number(unsigned(frame.delay), 2, 0) + char(transparent >= 0 ? transparent : 0) + '\0';
        // The flag 0x80 announces a local colour table; its size is stored as one less than the
        // number of bits.
        file += "\x2C" + Number(unsigned(frame.left), 2, 0) + Number(unsigned(frame.top), 2, 0) +
                Number(unsigned(frame.image.width), 2, 0) + Number(unsigned(frame.image.height), 2, 0) +
                char(0x80 | (sizeBits - 1));
        // Entries beyond the palette are written as black to fill the table.
        for (size_t i = 0; i < (size_t(1) << sizeBits); ++i) {
            const unsigned colour = i < palette.size() ? palette[i] : 0;
            file += std::string{char(colour >> 16), char(colour >> 8), char(colour)};
        }
        // GIF has no minimum code size below 2, even for two colours.
        file += LzwData(indices, std::max(2, sizeBits));
    }
    return file + "\x3B";
}

// Walks the file block by block and collects the text of each comment extension.
std::vector<std::string> GifComments(const std::string& gif)
{
    std::vector<std::string> comments;
    // Thirteen bytes of signature and screen descriptor, then the global colour table if flagged:
    // a size field of 1 means 4 colours, 3 << 2 = 12 bytes.
    size_t at = 13 + (Byte(gif, 10) & 0x80 ? 3u << ((Byte(gif, 10) & 7) + 1) : 0);
    // Passes over a chain of length-led blocks, joining their contents into `text` when one is
    // given, and returns the position after the closing zero.
    auto skipBlocks = [&](size_t from, std::string* text) {
        while (from < gif.size() && Byte(gif, from) != 0) {
            if (text != nullptr)
                *text += gif.substr(from + 1, Byte(gif, from));
            from += 1 + Byte(gif, from);
        }
        return from + 1;
    };
    while (at < gif.size() && Byte(gif, at) != 0x3B) {
        if (Byte(gif, at) == 0x21) {
            std::string text;
            const int label = int(Byte(gif, at + 1));
            // Every extension has this shape after its two leading bytes, so those of other kinds
            // are skipped without knowing them.
            at = skipBlocks(at + 2, label == 0xFE ? &text : nullptr);
            if (label == 0xFE)
                comments.push_back(text);
        } else if (Byte(gif, at) == 0x2C) {
            const unsigned flags = Byte(gif, at + 9);
            // Ten bytes of image descriptor, the local colour table if any, and the byte with the
            // minimum code size.
            at += 10 + (flags & 0x80 ? 3u << ((flags & 7) + 1) : 0) + 1;
            at = skipBlocks(at, nullptr);
        } else {
            // An unknown byte ends the walk; the comments found so far are returned.
            break;
        }
    }
    return comments;
}
