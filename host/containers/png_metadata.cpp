#include "host/containers/png_metadata.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/containers/exif.h"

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

const std::vector<const char*> colourTypes = {"iCCP", "sRGB", "gAMA", "cHRM", "cICP"};
const std::vector<const char*> textTypes = {"tEXt", "zTXt", "iTXt"};
// Parts of the image data's own encoding, which the encoder makes anew.
const std::vector<const char*> encodingTypes = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "sBIT"};
const std::vector<const char*> animationTypes = {"acTL", "fcTL", "fdAT"};

// Where the first NUL at or after `from` is, or 0 when there is none.
size_t NulAfter(ByteSpan data, size_t from)
{
    for (size_t i = from; i < data.size; ++i)
        if (data.data[i] == 0)
            return i;
    return 0;
}

// A keyword of 1 to 79 bytes and its NUL, as text and profile chunks begin:
// where the NUL is, or 0.
size_t KeywordEnd(ByteSpan data)
{
    const size_t end = NulAfter(data, 0);
    return end >= 1 && end <= 79 ? end : 0;
}

// The chunk's layout is that of its type: a keyword, and for the compressed
// ones the method 0 (deflate) and its flags.
int LayoutSound(const Chunk& chunk)
{
    const size_t keyword = KeywordEnd(chunk.data);
    uint32_t method = 1, flag = 2;
    if (Is(chunk, "tEXt"))
        return keyword != 0;
    if (Is(chunk, "zTXt") || Is(chunk, "iCCP"))
        return keyword != 0 && ReadByte(chunk.data, keyword + 1, &method) && method == 0 &&
               chunk.data.size > keyword + 2;
    if (Is(chunk, "iTXt")) {
        // Then a language tag and a translated keyword, each ended by a NUL.
        const size_t language = keyword + 3;
        const size_t translated = NulAfter(chunk.data, language);
        return keyword != 0 && ReadByte(chunk.data, keyword + 1, &flag) && ReadByte(chunk.data, keyword + 2, &method) &&
               flag <= 1 && (flag == 0 || method == 0) && translated != 0 && NulAfter(chunk.data, translated + 1) != 0;
    }
    return 1;
}

void ReadResolution(const Chunk& chunk, PageMetadata* page)
{
    uint32_t x = 0, y = 0, unit = 0;
    if (chunk.data.size == 9 && ReadBe32(chunk.data, 0, &x) && ReadBe32(chunk.data, 4, &y) &&
        ReadByte(chunk.data, 8, &unit) && unit == 1 && x > 0 && y > 0)
        page->resolution = Resolution{1, x * 0.0254, y * 0.0254};
}

void AddNote(std::vector<std::string>* notes, const std::string& note)
{
    if (std::find(notes->begin(), notes->end(), note) == notes->end())
        notes->push_back(note);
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

void ReadPngMetadata(ByteSpan file, ImageMetadata* metadata, std::vector<std::string>* notes)
{
    PageMetadata& page = metadata->pages[0];
    size_t at = sizeof signature - 1;
    Chunk chunk;
    while (at < file.size) {
        if (!ReadChunk(file, at, &chunk)) {
            notes->push_back("the PNG's chunk at byte " + std::to_string(at) +
                             " is damaged: it and what follows are not kept");
            return;
        }
        at += chunk.whole.size;
        if (Is(chunk, "IEND"))
            return;
        if (IsAnyOf(chunk, encodingTypes))
            continue;
        const std::string type = chunk.type;
        if (!chunk.crcRight || !LayoutSound(chunk)) {
            notes->push_back("the PNG's " + type + " chunk at byte " + std::to_string(chunk.at) +
                             " is damaged and is not kept");
        } else if (Is(chunk, "pHYs")) {
            ReadResolution(chunk, &page);
        } else if (Is(chunk, "eXIf")) {
            int orientation = 0;
            Resolution ignored;
            if (!metadata->exif.empty()) {
                AddNote(notes, "a second eXIf chunk is not kept");
            } else if (!ReadExif(chunk.data, &orientation, &ignored)) {
                notes->push_back("the EXIF data is damaged and is not kept");
            } else {
                metadata->exif = CopyOf(chunk.data);
                page.orientation = orientation;
                if (DropExifThumbnail(&metadata->exif))
                    notes->push_back("the EXIF thumbnail, a picture of the image before filtering, is not kept");
            }
        } else if (IsAnyOf(chunk, colourTypes) || IsAnyOf(chunk, textTypes)) {
            if (Is(chunk, "iCCP"))
                page.profileInDecoder = 1;
            metadata->pngChunks.push_back(CopyOf(chunk.whole));
        } else if (IsAnyOf(chunk, animationTypes)) {
            AddNote(notes, "the PNG's animation (APNG frames) is not kept, only its still picture");
        } else {
            AddNote(notes, "PNG chunk " + type + " is not kept");
        }
    }
}

void DropPngProfileChunk(ImageMetadata* metadata)
{
    std::vector<Bytes>& chunks = metadata->pngChunks;
    const auto isProfile = [](const Bytes& chunk) { return chunk.size() >= 8 && memcmp(&chunk[4], "iCCP", 4) == 0; };
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(), isProfile), chunks.end());
}

int WritePngMetadata(const ImageMetadata& metadata, ByteSpan encoded, Bytes* spliced)
{
    if (!StartsWith(encoded, signature, sizeof signature - 1))
        return 0;
    const PageMetadata& page = metadata.pages[0];
    std::vector<Bytes> chunks;
    if (metadata.container == ContainerPng) {
        chunks = metadata.pngChunks;
    } else if (!page.profile.empty()) {
        Bytes data = {'I', 'C', 'C', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
        Append(&data, SpanOf(StoredZlib(SpanOf(page.profile))));
        chunks.push_back(PngChunk("iCCP", SpanOf(data)));
    }
    const Bytes exif =
        !metadata.exif.empty() || page.orientation == 0 ? metadata.exif : OrientationExif(page.orientation);
    if (!exif.empty())
        chunks.push_back(PngChunk("eXIf", SpanOf(exif)));
    int colourInserted = 0;
    for (const Bytes& chunk : chunks) {
        Chunk inserted;
        if (ReadChunk(SpanOf(chunk), 0, &inserted) && IsAnyOf(inserted, colourTypes))
            colourInserted = 1;
    }

    // Everything goes in before the palette and the image data, where the
    // colour chunks must be; the encoder's own colour chunks, if it wrote
    // any, give way to the source's.
    spliced->assign(encoded.data, encoded.data + sizeof signature - 1);
    size_t at = sizeof signature - 1;
    int inserted = 0;
    Chunk chunk;
    while (at < encoded.size) {
        if (!ReadChunk(encoded, at, &chunk))
            return 0;
        at += chunk.whole.size;
        if (!inserted && (Is(chunk, "PLTE") || Is(chunk, "IDAT"))) {
            for (const Bytes& extra : chunks)
                Append(spliced, SpanOf(extra));
            inserted = 1;
        }
        if (!(colourInserted && IsAnyOf(chunk, colourTypes)) && !(Is(chunk, "eXIf") && !exif.empty()))
            Append(spliced, chunk.whole);
    }
    return inserted;
}
