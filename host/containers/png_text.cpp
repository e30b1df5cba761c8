#include "host/containers/png_text.h"

#include <zlib.h>

#include <cstring>

namespace {

// Where the first NUL at or after `from` is, or 0 when there is none.
size_t NulAfter(ByteSpan data, size_t from)
{
    for (size_t i = from; i < data.size; ++i)
        if (data.data[i] == 0)
            return i;
    return 0;
}

// Inflates a whole zlib stream into *text, within *budget bytes.
PngTextRead Inflate(ByteSpan compressed, size_t* budget, Bytes* text, int keep)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return PngTextDamaged;
    stream.next_in = const_cast<Bytef*>(compressed.data);
    stream.avail_in = uInt(compressed.size);
    text->clear();
    uint8_t buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        const size_t made = sizeof buffer - stream.avail_out;
        if (made > *budget) {
            inflateEnd(&stream);
            return PngTextTooLarge;
        }
        *budget -= made;
        if (keep)
            text->insert(text->end(), buffer, buffer + made);
    }
    // The stream ends where the chunk does: nothing after it, nothing missing.
    const int whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? PngTextSound : PngTextDamaged;
}

int HexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int IsSpace(uint8_t c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

size_t PngKeywordEnd(ByteSpan data)
{
    const size_t end = NulAfter(data, 0);
    if (end < 1 || end > 79)
        return 0;
    for (size_t i = 0; i < end; ++i) {
        const uint8_t c = data.data[i];
        if (!((c >= 32 && c <= 126) || c >= 161))
            return 0;
        if (c == ' ' && (i == 0 || i + 1 == end || data.data[i - 1] == ' '))
            return 0;
    }
    return end;
}

PngTextRead ReadPngText(const char* type, ByteSpan data, size_t* budget, std::string* keyword, Bytes* text)
{
    const size_t end = PngKeywordEnd(data);
    if (end == 0)
        return PngTextDamaged;
    keyword->assign(reinterpret_cast<const char*>(data.data), end);
    const int keep = keyword->compare(0, 17, "Raw profile type ") == 0;
    text->clear();
    ByteSpan rest;
    uint32_t method = 1, flag = 2;
    if (strcmp(type, "tEXt") == 0) {
        SubSpan(data, end + 1, data.size - end - 1, &rest);
        if (keep)
            *text = CopyOf(rest);
        return PngTextSound;
    }
    if (strcmp(type, "zTXt") == 0) {
        if (!ReadByte(data, end + 1, &method) || method != 0 || !SubSpan(data, end + 2, data.size - end - 2, &rest))
            return PngTextDamaged;
        return Inflate(rest, budget, text, keep);
    }
    // iTXt: the compression's flag and method, then a language tag and a
    // translated keyword, each ended by a NUL, then the text.
    const size_t language = end + 3;
    const size_t translated = language <= data.size ? NulAfter(data, language) : 0;
    const size_t textAt = translated != 0 ? NulAfter(data, translated + 1) + 1 : 0;
    if (!ReadByte(data, end + 1, &flag) || !ReadByte(data, end + 2, &method) || flag > 1 ||
        (flag == 1 && method != 0) || translated == 0 || textAt == 1 ||
        !SubSpan(data, textAt, data.size - textAt, &rest))
        return PngTextDamaged;
    if (flag == 0) {
        if (keep)
            *text = CopyOf(rest);
        return PngTextSound;
    }
    return Inflate(rest, budget, text, keep);
}

RawExif RawProfileExif(const std::string& keyword, ByteSpan text, Bytes* exif)
{
    // The profile's name on a line of its own, its length in bytes on the
    // next, then its bytes as hexadecimal digits over lines. An APP1 profile
    // is EXIF data where it starts as an APP1 segment of EXIF does.
    const int app1 = keyword == "Raw profile type APP1";
    if (keyword != "Raw profile type exif" && !app1)
        return NoRawExif;
    const RawExif damaged = app1 ? NoRawExif : RawExifDamaged;
    size_t at = 0;
    while (at < text.size && IsSpace(text.data[at]))
        ++at;
    while (at < text.size && text.data[at] != '\n')
        ++at;
    uint64_t length = 0;
    while (at < text.size && IsSpace(text.data[at]))
        ++at;
    for (; at < text.size && text.data[at] >= '0' && text.data[at] <= '9'; ++at) {
        length = length * 10 + (text.data[at] - '0');
        if (length > text.size)
            return damaged;  // two digits a byte: more than the text holds
    }
    Bytes bytes;
    while (bytes.size() < length) {
        while (at < text.size && IsSpace(text.data[at]))
            ++at;
        if (at + 1 >= text.size)
            return damaged;
        const int high = HexDigit(text.data[at]), low = HexDigit(text.data[at + 1]);
        if (high < 0 || low < 0)
            return damaged;
        bytes.push_back(uint8_t(high << 4 | low));
        at += 2;
    }
    // Some tools keep the APP1 segment's identifier in front of the data.
    const ByteSpan all = SpanOf(bytes);
    const size_t skip = StartsWith(all, "Exif\0\0", 6) ? 6 : 0;
    if (app1 && skip == 0)
        return NoRawExif;
    *exif = Bytes(bytes.begin() + ptrdiff_t(skip), bytes.end());
    return exif->empty() ? damaged : RawExifRead;
}
