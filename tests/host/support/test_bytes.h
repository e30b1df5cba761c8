#pragma once
// Bytes as the host's tests hold them (std::string) and as the host's
// container code takes them (ByteSpan, Bytes), and the few plain files that
// the container tests wrap their metadata in.
#include <string>
#include <vector>

#include "host/containers/byte_order.h"
#include "tests/host/support/metadata_files.h"

// A string literal's bytes, NULs and all, without the one that ends it.
template <size_t size>
std::string Literal(const char (&text)[size])
{
    return std::string(text, size - 1);
}

inline ByteSpan Span(const std::string& bytes)
{
    return ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

inline std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The container code's notes, a line each, for a message or a search.
inline std::string Joined(const std::vector<std::string>& notes)
{
    std::string text;
    for (const std::string& note : notes)
        text += note + "\n";
    return text;
}

// A JPEG's header with these segments (whole, marker on): the container code
// reads no further than the first scan.
inline std::string JpegHeader(const std::vector<JpegSegment>& segments)
{
    std::string file = "\xFF\xD8";
    for (const JpegSegment& segment : segments)
        file += JpegSegmentBytes(segment);
    return file + Literal("\xFF\xDA\x00\x02 scan data \xFF\xD9");
}

// A PNG of a 4 x 4 RGB picture with these chunks before its image data.
inline std::string PngWith(const std::vector<PngChunk>& chunks)
{
    std::string file = Literal("\x89PNG\r\n\x1A\n") +
                       PngChunkBytes({"IHDR", Literal("\0\0\0\x04\0\0\0\x04\x08\x02\0\0\0")});
    for (const PngChunk& chunk : chunks)
        file += PngChunkBytes(chunk);
    return file + PngChunkBytes({"IDAT", "pixels"}) + PngChunkBytes({"IEND", ""});
}
