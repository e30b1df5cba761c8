#pragma once
// A page's rows as TIFF strips compressed one by one, each from its own
// uncompressed rows, so that a page is never held compressed and whole at
// once: LZW and Deflate (with or without horizontal differencing), PackBits,
// and the CCITT codings of bilevel rows.
#include <cstddef>
#include <cstdint>

#include "host/containers/byte_order.h"

enum TiffCompression : uint32_t {
    TiffUncompressed = 1,
    TiffCcittRle = 2,
    TiffCcittGroup3 = 3,
    TiffCcittGroup4 = 4,
    TiffLzw = 5,
    TiffJpeg = 7,
    TiffDeflate = 8,
    TiffPackBits = 32773,
    TiffOldDeflate = 32946,
};

struct StripFormat {
    uint32_t compression;  // a TiffCompression
    uint32_t predictor;    // 1 none, 2 horizontal differencing (8-bit samples, LZW and Deflate)
    uint32_t t4Options;    // Group 3: 1 when rows may be coded against the row above
    uint32_t width;
    uint32_t samplesPerPixel;
    uint32_t bitsPerSample;  // 1 (bilevel, one sample) or 8
};

// Whether CompressStrip writes this format.
int CanCompressStrips(const StripFormat& format);
size_t StripRowBytes(const StripFormat& format);
// Rows a strip of a page `height` rows high: about 64 KiB uncompressed, at
// least one row, at most the page.
uint32_t RowsPerStrip(const StripFormat& format, uint32_t height);
// Appends the compressed strip of `rows` (whole rows) to *out; 0 when the
// format is not one CompressStrip writes or the compressor fails.
int CompressStrip(const StripFormat& format, ByteSpan rows, Bytes* out);
