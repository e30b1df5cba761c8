#include "host/containers/png_metadata.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "host/containers/exif.h"
#include "host/containers/png_text.h"

namespace {

const char signature[] = "\x89PNG\r\n\x1A\n";
const uint32_t chunkMost = 0x7FFFFFFF;

constexpr std::array<uint32_t, 256> CrcTable()
{
    std::array<uint32_t, 256> table = {};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> crcTable = CrcTable();

uint32_t Crc(ByteSpan bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < bytes.size; ++i)
        c = crcTable[(c ^ bytes.data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

struct Chunk {
    size_t at;      // of its length field
    char type[5];
    ByteSpan data;
    ByteSpan whole;  // length, type, data and check sum
    int crcRight;
};

// The chunk at `at`, when its length and type are sound and it fits.
int ReadChunk(ByteSpan file, size_t at, Chunk* chunk)
{
    uint32_t length = 0;
    ByteSpan type, checked;
    if (!ReadBe32(file, at, &length) || length > chunkMost || !SubSpan(file, at + 4, 4, &type) ||
        !SubSpan(file, at + 8, length, &chunk->data) || !SubSpan(file, at, size_t(length) + 12, &chunk->whole) ||
        !SubSpan(file, at + 4, size_t(length) + 4, &checked))
        return 0;
    for (size_t i = 0; i < 4; ++i) {
        const char letter = char(type.data[i]);
        if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
            return 0;
        chunk->type[i] = letter;
    }
    chunk->type[4] = '\0';
    chunk->at = at;
    uint32_t crc = 0;
    ReadBe32(file, at + 8 + length, &crc);
    chunk->crcRight = Crc(checked) == crc;
    return 1;
}

int Is(const Chunk& chunk, const char* type)
{
    return memcmp(chunk.type, type, 4) == 0;
}

int IsAnyOf(const Chunk& chunk, const std::vector<const char*>& types)
{
    for (const char* type : types)
        if (Is(chunk, type))
            return 1;
    return 0;
}

// At most one of each in a PNG; iCCP and sRGB never together.
const std::vector<const char*> colourTypes = {"iCCP", "sRGB", "gAMA", "cHRM", "cICP"};
const std::vector<const char*> textTypes = {"tEXt", "zTXt", "iTXt"};
// Parts of the image data's own encoding, which the encoder makes anew.
const std::vector<const char*> encodingTypes = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "sBIT"};
const std::vector<const char*> animationTypes = {"acTL", "fcTL", "fdAT"};
// The text that one file's compressed chunks may inflate to, all together:
// a few megabytes of deflate can stand for gigabytes of text.
const size_t textInflatedMost = 64u << 20;

uint32_t Byte(ByteSpan data, size_t at)
{
    uint32_t value = 0;
    ReadByte(data, at, &value);
    return value;
}

// The chunk's layout is that of its type, as far as PNG's rules say
// without its text: for the colour chunks their sizes and the values that
// readers refuse.
int LayoutSound(const Chunk& chunk)
{
    const ByteSpan data = chunk.data;
    if (Is(chunk, "iCCP")) {
        const size_t keyword = PngKeywordEnd(data);
        return keyword != 0 && Byte(data, keyword + 1) == 0 && data.size > keyword + 2;
    }
    if (Is(chunk, "gAMA")) {
        uint32_t gamma = 0;
        return data.size == 4 && ReadBe32(data, 0, &gamma) && gamma != 0;
    }
    if (Is(chunk, "sRGB"))
        return data.size == 1 && Byte(data, 0) <= 3;
    if (Is(chunk, "cHRM"))
        return data.size == 32;
    if (Is(chunk, "cICP"))  // RGB: no matrix; a range that is full or not
        return data.size == 4 && Byte(data, 2) == 0 && Byte(data, 3) <= 1;
    return 1;
}

void ReadResolution(const Chunk& chunk, PageMetadata* page)
{
    uint32_t x = 0, y = 0, unit = 0;
    if (chunk.data.size == 9 && ReadBe32(chunk.data, 0, &x) && ReadBe32(chunk.data, 4, &y) &&
        ReadByte(chunk.data, 8, &unit) && unit == 1 && x > 0 && y > 0)
        page->resolution = Resolution{1, x * 0.0254, y * 0.0254};
}

// What the image header says of the pixels, for the background colour.
struct PixelLayout {
    uint32_t colourType, bitDepth;
    uint32_t paletteEntries;
    ByteSpan palette;
};

// One sample of `bits` bits to 8, as the decoder makes it.
uint8_t EightBits(uint32_t sample, uint32_t bits)
{
    if (bits == 16)
        return uint8_t(sample >> 8);
    if (bits == 8)
        return uint8_t(sample);
    return uint8_t((sample * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

// The bKGD chunk's colour in 8 bits a channel; 0 when it does not fit the
// image's layout.
int ReadBackground(const Chunk& chunk, const PixelLayout& layout, BackgroundColour* colour)
{
    const uint32_t most = layout.bitDepth >= 16 ? 0xFFFF : (1u << layout.bitDepth) - 1;
    uint32_t grey = 0, red = 0, green = 0, blue = 0, index = 0;
    switch (layout.colourType) {
    case 0:
    case 4:
        if (chunk.data.size != 2 || !ReadBe16(chunk.data, 0, &grey) || grey > most)
            return 0;
        red = green = blue = EightBits(grey, layout.bitDepth);
        break;
    case 2:
    case 6:
        if (chunk.data.size != 6 || !ReadBe16(chunk.data, 0, &red) || !ReadBe16(chunk.data, 2, &green) ||
            !ReadBe16(chunk.data, 4, &blue) || red > most || green > most || blue > most)
            return 0;
        red = EightBits(red, layout.bitDepth);
        green = EightBits(green, layout.bitDepth);
        blue = EightBits(blue, layout.bitDepth);
        break;
    case 3:
        if (chunk.data.size != 1 || !ReadByte(chunk.data, 0, &index) || index >= layout.paletteEntries)
            return 0;
        red = Byte(layout.palette, index * 3);
        green = Byte(layout.palette, index * 3 + 1);
        blue = Byte(layout.palette, index * 3 + 2);
        break;
    default:
        return 0;
    }
    *colour = BackgroundColour{1, 0, uint8_t(red), uint8_t(green), uint8_t(blue)};
    return 1;
}

// The EXIF data of an eXIf chunk, or of a raw profile in the text chunk
// that `text` names: the first that is sound is the file's, its thumbnail cut.
void TakeExif(ByteSpan exif, const std::string& text, ImageMetadata* metadata, MetadataNotes* notes)
{
    int orientation = 0;
    Resolution ignored;
    const std::string in = text.empty() ? "" : " in the PNG's " + text;
    if (!metadata->exif.empty()) {
        // A copy that says what the first says loses nothing (some image
        // tools write the chunk twice): it goes without a word.
        Bytes again;
        MetadataNotes unsaid;
        if (RebuildExif(exif, &again, &orientation, &ignored, &unsaid) && again == metadata->exif)
            return;
        if (text.empty())
            notes->Add("a second eXIf chunk is not kept", "eXIf chunks after the first are not kept");
        else
            notes->Add("the EXIF data" + in + ", a second copy, is not kept");
    } else if (!RebuildExif(exif, &metadata->exif, &orientation, &ignored, notes, &metadata->exifThumbnail)) {
        notes->Add("the EXIF data" + in + " is damaged and is not kept");
    } else {
        metadata->pages[0].orientation = orientation;
    }
}

int IsType(const Bytes& chunk, const char* type)
{
    return chunk.size() >= 8 && memcmp(&chunk[4], type, 4) == 0;
}

// The time of this moment, in UTC, as a tIME chunk's data.
int TimeNow(Bytes* data)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc = {};
#ifdef _WIN32
    if (gmtime_s(&utc, &now) != 0)
        return 0;
#else
    if (gmtime_r(&now, &utc) == nullptr)
        return 0;
#endif
    data->clear();
    PutBe16(data, uint32_t(utc.tm_year + 1900));
    for (int part : {utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, std::min(utc.tm_sec, 60)})
        data->push_back(uint8_t(part));
    return 1;
}

// The filtered background colour as a bKGD chunk's data for an image of this
// layout, or why it cannot be one.
std::string BackgroundData(const BackgroundColour& colour, const PixelLayout& layout, Bytes* data)
{
    if (!colour.filtered)
        return "whose colour after filtering is not known";
    const uint32_t bits = layout.bitDepth;
    const auto sample = [bits](uint8_t value) {
        return bits == 16 ? uint32_t(value) * 257 : (uint32_t(value) * ((1u << bits) - 1) + 127) / 255;
    };
    data->clear();
    switch (layout.colourType) {
    case 0:
    case 4:
        if (colour.red != colour.green || colour.red != colour.blue)
            return "a colour, which a grey picture cannot hold";
        PutBe16(data, sample(colour.red));
        return "";
    case 2:
    case 6:
        for (uint8_t value : {colour.red, colour.green, colour.blue})
            PutBe16(data, sample(value));
        return "";
    case 3:
        for (uint32_t entry = 0; entry < layout.paletteEntries; ++entry) {
            if (Byte(layout.palette, entry * 3) == colour.red && Byte(layout.palette, entry * 3 + 1) == colour.green &&
                Byte(layout.palette, entry * 3 + 2) == colour.blue) {
                data->push_back(uint8_t(entry));
                return "";
            }
        }
        return "a colour that the palette does not hold";
    default:
        return "which this image's pixels cannot hold";
    }
}

// A zlib stream of stored blocks: it needs no compressor, and any reader
// takes it.
Bytes StoredZlib(ByteSpan data)
{
    Bytes stream = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t count = std::min<size_t>(65535, data.size - at);
        stream.push_back(at + count == data.size ? 1 : 0);
        PutLe16(&stream, uint32_t(count));
        PutLe16(&stream, uint32_t(~count & 0xFFFF));
        Append(&stream, ByteSpan{data.data + at, count});
        at += count;
    } while (at < data.size);
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < data.size; ++i) {
        a = (a + data.data[i]) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(&stream, b << 16 | a);
    return stream;
}

}  // namespace

Bytes PngChunk(const char* type, ByteSpan data)
{
    Bytes chunk;
    PutBe32(&chunk, uint32_t(data.size));
    chunk.insert(chunk.end(), type, type + 4);
    Append(&chunk, data);
    PutBe32(&chunk, Crc(ByteSpan{chunk.data() + 4, chunk.size() - 4}));
    return chunk;
}

void ReadPngMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes)
{
    PageMetadata& page = metadata->pages[0];
    PixelLayout layout = {0, 8, 0, ByteSpan{nullptr, 0}};
    std::vector<std::string> colourSeen;
    int resolutionSeen = 0;
    size_t inflateBudget = textInflatedMost;
    size_t at = sizeof signature - 1;
    Chunk chunk;
    while (at < file.size) {
        if (!ReadChunk(file, at, &chunk)) {
            notes->Add("the PNG's chunk at byte " + std::to_string(at) +
                       " is damaged: it and what follows are not kept");
            return;
        }
        at += chunk.whole.size;
        if (Is(chunk, "IEND"))
            return;
        const std::string type = chunk.type;
        const std::string damaged = "the PNG's " + type + " chunk at byte " + std::to_string(chunk.at) + " is damaged";
        if (Is(chunk, "IHDR") && chunk.data.size == 13) {
            layout.bitDepth = Byte(chunk.data, 8);
            layout.colourType = Byte(chunk.data, 9);
        } else if (Is(chunk, "PLTE") && chunk.crcRight) {
            layout.palette = chunk.data;
            layout.paletteEntries = uint32_t(chunk.data.size / 3);
        }
        if (IsAnyOf(chunk, encodingTypes))
            continue;
        std::string keyword;
        Bytes text;
        const PngTextRead textRead = !chunk.crcRight || !IsAnyOf(chunk, textTypes)
                                         ? PngTextSound
                                         : ReadPngText(chunk.type, chunk.data, &inflateBudget, &keyword, &text);
        Bytes rawExif;
        const RawExif raw = textRead == PngTextSound ? RawProfileExif(keyword, SpanOf(text), &rawExif) : NoRawExif;
        if (!chunk.crcRight || !LayoutSound(chunk) || textRead == PngTextDamaged || raw == RawExifDamaged) {
            notes->AddToGroup("more damaged PNG chunks are not kept", damaged + " and is not kept");
        } else if (textRead == PngTextTooLarge) {
            notes->Add("the PNG's " + type + " chunk at byte " + std::to_string(chunk.at) +
                           " is not kept: the file's compressed text inflates to more than " +
                           CountText(textInflatedMost >> 20) + " MiB, which is not checked",
                       "more PNG text chunks are not kept: the file's compressed text inflates to more than " +
                           CountText(textInflatedMost >> 20) + " MiB, which is not checked");
        } else if (Is(chunk, "pHYs")) {
            if (!resolutionSeen)
                ReadResolution(chunk, &page);
            resolutionSeen = 1;
        } else if (Is(chunk, "eXIf")) {
            TakeExif(chunk.data, "", metadata, notes);
        } else if (raw == RawExifRead) {
            // Kept as EXIF data, never as text: it may hold a thumbnail.
            TakeExif(SpanOf(rawExif), type + " chunk \"" + keyword + "\"", metadata, notes);
        } else if (IsAnyOf(chunk, colourTypes)) {
            if (std::find(colourSeen.begin(), colourSeen.end(), type) != colourSeen.end()) {
                notes->Add("a second " + type + " chunk is not kept", type + " chunks after the first are not kept");
                continue;
            }
            colourSeen.push_back(type);
            if (Is(chunk, "iCCP"))
                page.profileInDecoder = 1;
            metadata->pngChunks.push_back(CopyOf(chunk.whole));
        } else if (IsAnyOf(chunk, textTypes)) {
            metadata->pngChunks.push_back(CopyOf(chunk.whole));
        } else if (Is(chunk, "bKGD")) {
            if (metadata->background.known)
                notes->Add("a second bKGD chunk is not kept", "bKGD chunks after the first are not kept");
            else if (!ReadBackground(chunk, layout, &metadata->background))
                notes->AddToGroup("more damaged PNG chunks are not kept",
                                  damaged + " (its colour does not fit the image) and is not kept");
        } else if (Is(chunk, "tIME")) {
            metadata->modified = 1;
        } else if (IsAnyOf(chunk, animationTypes)) {
            notes->Add("the PNG's animation (APNG frames) is not kept, only its still picture");
        } else {
            notes->AddToGroup("more PNG chunks of other types are not kept", "PNG chunk " + type + " is not kept",
                              "PNG chunks " + type + " are not kept");
        }
    }
}

void DropPngProfileChunk(ImageMetadata* metadata)
{
    std::vector<Bytes>& chunks = metadata->pngChunks;
    const auto isProfile = [](const Bytes& chunk) { return chunk.size() >= 8 && memcmp(&chunk[4], "iCCP", 4) == 0; };
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(), isProfile), chunks.end());
}

namespace {

// The splice of WritePngMetadata; with `restAt`, of SplicePngHead: it ends
// at the header of the first IDAT chunk, where the rest of the file starts.
int SplicePng(const ImageMetadata& metadata, ByteSpan encoded, Bytes* spliced, std::vector<std::string>* notKept,
              size_t* restAt)
{
    if (!StartsWith(encoded, signature, sizeof signature - 1))
        return 0;
    const PageMetadata& page = metadata.pages[0];
    std::vector<Bytes> chunks;
    if (metadata.container == ContainerPng)
        chunks = metadata.pngChunks;
    int profileChunk = 0, srgbLeft = 0;
    for (const Bytes& chunk : chunks)
        profileChunk |= IsType(chunk, "iCCP");
    if (!profileChunk && !page.profile.empty()) {
        Bytes data = {'I', 'C', 'C', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
        Append(&data, SpanOf(StoredZlib(SpanOf(page.profile))));
        chunks.push_back(PngChunk("iCCP", SpanOf(data)));
        profileChunk = 1;
    }
    // A PNG names its colour space by a profile or as sRGB, not both.
    for (size_t i = chunks.size(); profileChunk && i-- > 0;) {
        if (IsType(chunks[i], "sRGB")) {
            chunks.erase(chunks.begin() + ptrdiff_t(i));
            srgbLeft = 1;
        }
    }
    if (srgbLeft)
        notKept->push_back("the PNG's sRGB chunk (the colour profile names the colour space, and a PNG holds one "
                           "of the two)");
    const Bytes exif = !metadata.exif.empty() || page.orientation == 0 ? CarriedExif(metadata, SIZE_MAX, notKept)
                                                                       : OrientationExif(page.orientation);
    if (!exif.empty())
        chunks.push_back(PngChunk("eXIf", SpanOf(exif)));
    if (metadata.modified) {
        Bytes now;
        if (TimeNow(&now))
            chunks.push_back(PngChunk("tIME", SpanOf(now)));
    }
    int colourInserted = 0;
    for (const Bytes& chunk : chunks)
        for (const char* type : colourTypes)
            colourInserted |= IsType(chunk, type);

    // Everything goes in before the palette and the image data, where the
    // colour chunks must be, and the background colour, which names an
    // entry of the palette or a colour of the image data, after the palette;
    // the encoder's own chunks of these types, if it wrote any, give way to
    // the source's.
    spliced->assign(encoded.data, encoded.data + sizeof signature - 1);
    size_t at = sizeof signature - 1;
    int inserted = 0, backgroundDone = !metadata.background.known;
    PixelLayout layout = {0, 8, 0, ByteSpan{nullptr, 0}};
    const auto insertBefore = [&](int imageData) {
        if (!inserted) {
            for (const Bytes& extra : chunks)
                Append(spliced, SpanOf(extra));
            inserted = 1;
        }
        if (!backgroundDone && imageData) {
            Bytes data;
            const std::string lost = BackgroundData(metadata.background, layout, &data);
            if (lost.empty())
                Append(spliced, SpanOf(PngChunk("bKGD", SpanOf(data))));
            else
                notKept->push_back("the background colour (bKGD), " + lost);
            backgroundDone = 1;
        }
    };
    Chunk chunk;
    ByteSpan type;
    while (at < encoded.size) {
        if (restAt != nullptr && SubSpan(encoded, at + 4, 4, &type) && StartsWith(type, "IDAT", 4)) {
            insertBefore(1);
            *restAt = at;
            return 1;
        }
        if (!ReadChunk(encoded, at, &chunk))
            return 0;
        at += chunk.whole.size;
        if (Is(chunk, "IHDR") && chunk.data.size == 13) {
            layout.bitDepth = Byte(chunk.data, 8);
            layout.colourType = Byte(chunk.data, 9);
        } else if (Is(chunk, "PLTE")) {
            layout.palette = chunk.data;
            layout.paletteEntries = uint32_t(chunk.data.size / 3);
        }
        if (Is(chunk, "PLTE") || Is(chunk, "IDAT"))
            insertBefore(Is(chunk, "IDAT"));
        const int replaced = (colourInserted && IsAnyOf(chunk, colourTypes)) || (Is(chunk, "eXIf") && !exif.empty()) ||
                             (Is(chunk, "tIME") && metadata.modified) ||
                             (Is(chunk, "bKGD") && metadata.background.known);
        if (!replaced)
            Append(spliced, chunk.whole);
    }
    // A head that ends before the image data does not reach the insertion point.
    return restAt == nullptr && inserted;
}

}  // namespace

int WritePngMetadata(const ImageMetadata& metadata, ByteSpan encoded, Bytes* spliced,
                     std::vector<std::string>* notKept)
{
    return SplicePng(metadata, encoded, spliced, notKept, nullptr);
}

int SplicePngHead(const ImageMetadata& metadata, ByteSpan head, Bytes* splicedHead, size_t* restAt,
                  std::vector<std::string>* notKept)
{
    return SplicePng(metadata, head, splicedHead, notKept, restAt);
}
