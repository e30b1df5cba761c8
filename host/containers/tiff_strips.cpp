/*
 * Compresses whole rows into one TIFF strip per call and works out how many rows a strip takes.
 * CanCompressStrips decides which formats are possible, and CompressStrip asks it first, so the
 * coders and the differencing rely on its limits. Nothing is kept between calls, so each strip can
 * be decoded without the others.
 */
#include "host/containers/tiff_strips.h"

#include <zlib.h>

#include <algorithm>

#include "host/containers/tiff_ccitt.h"
#include "host/containers/tiff_lzw.h"
#include "host/containers/tiff_packbits.h"

namespace {

// Large enough for Deflate's 32 KiB window and LZW's full table to pay off,
// small enough that a reader holds little of a page at a time.
const size_t stripBytesAbout = 64 * 1024;

int IsBilevel(const StripFormat& format)
{
    return format.bitsPerSample == 1 && format.samplesPerPixel == 1;
}

int IsCcitt(uint32_t compression)
{
    return compression == TiffCcittRle || compression == TiffCcittGroup3 || compression == TiffCcittGroup4;
}

// Horizontal differencing: each sample minus the one of the pixel before it
// in the row, from the row's end, so that the sample subtracted is still
// the original.
void Difference(const StripFormat& format, Bytes* rows)
{
    // An RGB row of 10 20 30, 13 25 30 becomes 10 20 30, 3 5 0; results wrap modulo 256. This
    // relies on CanCompressStrips: a sample is one byte, and neither the width nor the samples are
    // 0, without which the loops would not end properly.
    const size_t rowBytes = StripRowBytes(format), samples = format.samplesPerPixel;
    for (size_t row = 0; row + rowBytes <= rows->size(); row += rowBytes)
        for (size_t at = row + rowBytes - 1; at >= row + samples; --at)
            (*rows)[at] = uint8_t((*rows)[at] - (*rows)[at - samples]);
}

int CompressDeflate(ByteSpan data, Bytes* out)
{
    // compressBound gives the most that compress2 can need, so *out is enlarged by that much and
    // then cut to the size really written, or back to its old length on failure.
    uLongf size = compressBound(uLong(data.size));
    const size_t start = out->size();
    out->resize(start + size);
    const int result = compress2(out->data() + start, &size, data.data, uLong(data.size), Z_DEFAULT_COMPRESSION);
    out->resize(result == Z_OK ? start + size : start);
    return result == Z_OK;
}

}  // namespace

int CanCompressStrips(const StripFormat& format)
{
    if (format.width == 0 || format.samplesPerPixel == 0)
        return 0;
    // Tested before the sample size, because the CCITT codings take bilevel rows only, and no
    // predictor.
    if (IsCcitt(format.compression))
        return IsBilevel(format) && format.predictor == 1;
    if (format.bitsPerSample != 8 && !IsBilevel(format))
        return 0;
    switch (format.compression) {
    case TiffUncompressed:
    case TiffPackBits:
        return format.predictor == 1;
    case TiffLzw:
    case TiffDeflate:
        return format.predictor == 1 || (format.predictor == 2 && format.bitsPerSample == 8);
    default:
        return 0;
    }
}

size_t StripRowBytes(const StripFormat& format)
{
    // Rounded up to whole bytes: 2481 bilevel pixels take 311.
    return (size_t(format.width) * format.samplesPerPixel * format.bitsPerSample + 7) / 8;
}

uint32_t RowsPerStrip(const StripFormat& format, uint32_t height)
{
    // At least 1, so that a width of 0 does not divide by zero. 1000 RGB pixels make 3000 bytes,
    // hence 21 rows; a row longer than 64 KiB gets a strip to itself.
    const size_t rowBytes = std::max<size_t>(StripRowBytes(format), 1);
    return uint32_t(std::min<size_t>(std::max<size_t>(stripBytesAbout / rowBytes, 1), height));
}

int CompressStrip(const StripFormat& format, ByteSpan rows, Bytes* out)
{
    if (!CanCompressStrips(format))
        return 0;
    const size_t rowBytes = StripRowBytes(format);
    Bytes differenced;
    if (format.predictor == 2) {
        // Differenced in a copy, since `rows` may be a view of the caller's page.
        differenced = CopyOf(rows);
        Difference(format, &differenced);
        rows = SpanOf(differenced);
    }
    switch (format.compression) {
    case TiffUncompressed:
        Append(out, rows);
        return 1;
    case TiffCcittRle:
        CompressCcitt(rows, format.width, rowBytes, CcittModifiedHuffman, out);
        return 1;
    case TiffCcittGroup3:
        CompressCcitt(rows, format.width, rowBytes, format.t4Options & 1 ? CcittGroup3TwoD : CcittGroup3OneD, out);
        return 1;
    case TiffCcittGroup4:
        CompressCcitt(rows, format.width, rowBytes, CcittGroup4, out);
        return 1;
    case TiffLzw:
        CompressLzw(rows, out);
        return 1;
    case TiffDeflate:
        return CompressDeflate(rows, out);
    case TiffPackBits:
        CompressPackBits(rows, rowBytes, out);
        return 1;
    default:
        return 0;
    }
}
