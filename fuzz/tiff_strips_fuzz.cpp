// monohost's own TIFF strip compressors, each page's rows read back by an
// independent decoder: a one-page uncompressed TIFF made here (as the imaging
// component's encoder writes one) is rewritten by RecompressTiffPages with the
// compression the input names, and libtiff, opened over the result in memory,
// must find the compression, photometric and predictor asked for and, strip
// by strip, exactly the page's rows (a bilevel page's bits turned when its
// photometric is; for the CCITT codings, which keep only the row's pixels,
// the padding bits of each row's last byte as zero). A page with a row that
// Debian 12's libtiff refuses in one dimension (see LibtiffDecodesOneD) is
// compressed but not read back.
//
// Input:
//   1 byte    the compression: none, CCITT modified Huffman, Group 3 in one
//             dimension, Group 3 in two, Group 4, LZW, Deflate, PackBits
//             (modulo 8)
//   1 byte    bits 0-1 the samples: bilevel white is zero, bilevel black is
//             zero, 8-bit grey, 8-bit RGB (bilevel for the CCITT codings);
//             bit 2 horizontal differencing (LZW and Deflate of 8-bit
//             samples); bit 3 a bilevel page's photometric turned; bit 4 big
//             endian; bit 5 the input page in strips of the rows below
//   2 bytes   the width, 1 to 8192 (little endian, modulo 8192, plus 1)
//   1 byte    the height, 1 to 64 (modulo 64, plus 1)
//   1 byte    the input page's rows a strip (modulo the height, plus 1)
//   the rest  the page's packed rows, repeated to fill it (zero when none)
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_report.h"
#include "host/containers/tiff_ifd.h"
#include "host/containers/tiff_layout.h"
#include "host/containers/tiff_recompress.h"
#include "host/containers/tiff_strips.h"

namespace {

struct Choice {
    uint32_t compression, t4Options;
};
const Choice choices[8] = {{TiffUncompressed, 0}, {TiffCcittRle, 0}, {TiffCcittGroup3, 0}, {TiffCcittGroup3, 1},
                           {TiffCcittGroup4, 0},  {TiffLzw, 0},      {TiffDeflate, 0},     {TiffPackBits, 0}};

struct Page {
    StripFormat format;
    uint32_t height, rowsPerStrip, photometric;
    int bigEndian;
    Bytes rows;
};

Bytes Shorts(const std::vector<uint32_t>& values, int bigEndian)
{
    Bytes bytes;
    for (uint32_t value : values)
        Put16(&bytes, value, bigEndian);
    return bytes;
}

Bytes Longs(const std::vector<uint32_t>& values, int bigEndian)
{
    Bytes bytes;
    for (uint32_t value : values)
        Put32(&bytes, value, bigEndian);
    return bytes;
}

Bytes UncompressedTiff(const Page& page)
{
    const int big = page.bigEndian;
    Bytes file = {uint8_t(big ? 'M' : 'I'), uint8_t(big ? 'M' : 'I')};
    Put16(&file, 42, big);
    Put32(&file, 0, big);
    const size_t stripBytes = StripRowBytes(page.format) * page.rowsPerStrip;
    std::vector<uint32_t> offsets, counts;
    for (size_t at = 0; at < page.rows.size(); at += stripBytes) {
        offsets.push_back(uint32_t(file.size() + at));
        counts.push_back(uint32_t(std::min(stripBytes, page.rows.size() - at)));
    }
    Append(&file, SpanOf(page.rows));
    const uint32_t samples = page.format.samplesPerPixel, strips = uint32_t(offsets.size());
    const std::vector<TiffWriteEntry> entries = {
        {TiffWidthTag, TiffLong, 1, Longs({page.format.width}, big)},
        {TiffHeightTag, TiffLong, 1, Longs({page.height}, big)},
        {TiffBitsPerSampleTag, TiffShort, samples,
         Shorts(std::vector<uint32_t>(samples, page.format.bitsPerSample), big)},
        {TiffCompressionTag, TiffShort, 1, Shorts({TiffUncompressed}, big)},
        {TiffPhotometricTag, TiffShort, 1, Shorts({page.photometric}, big)},
        {TiffStripOffsetsTag, TiffLong, strips, Longs(offsets, big)},
        {TiffSamplesPerPixelTag, TiffShort, 1, Shorts({samples}, big)},
        {TiffRowsPerStripTag, TiffLong, 1, Longs({page.rowsPerStrip}, big)},
        {TiffStripByteCountsTag, TiffLong, strips, Longs(counts, big)},
        {TiffPlanarConfigurationTag, TiffShort, 1, Shorts({1}, big)},
    };
    const uint32_t at = AppendTiffIfd(&file, big, entries, 0);
    if (at == 0)
        FuzzFail("the input page's directory not written");
    Patch32(&file, 4, at, big);
    return file;
}

// libtiff's reading of a file held in memory.
struct MemoryFile {
    ByteSpan bytes;
    uint64_t at;
};

tsize_t ReadMemory(thandle_t handle, tdata_t to, tsize_t size)
{
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    const uint64_t left = file->at < file->bytes.size ? file->bytes.size - file->at : 0;
    const size_t count = size_t(std::min<uint64_t>(left, uint64_t(size)));
    if (count > 0)
        memcpy(to, file->bytes.data + file->at, count);
    file->at += count;
    return tsize_t(count);
}

tsize_t WriteMemory(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    if (whence == SEEK_CUR)
        offset += file->at;
    else if (whence == SEEK_END)
        offset += file->bytes.size;
    file->at = offset;
    return offset;
}

int CloseMemory(thandle_t) { return 0; }
toff_t SizeOfMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size; }
int MapMemory(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapMemory(thandle_t, tdata_t, toff_t) {}

char tiffError[512];

void KeepError(const char* module, const char* format, va_list arguments)
{
    const int length = snprintf(tiffError, sizeof tiffError, "%s: ", module ? module : "libtiff");
    vsnprintf(tiffError + length, sizeof tiffError - size_t(length), format, arguments);
}

void IgnoreWarning(const char*, const char*, va_list) {}

uint32_t Field16(TIFF* tiff, uint32_t tag, uint32_t absent)
{
    uint16_t value = 0;
    return TIFFGetField(tiff, tag, &value) ? value : absent;
}

uint32_t Field32(TIFF* tiff, uint32_t tag, uint32_t absent)
{
    uint32_t value = 0;
    return TIFFGetField(tiff, tag, &value) ? value : absent;
}

// The rows as the result should hold them.
Bytes ExpectedRows(const Page& page, uint32_t compression, int invert)
{
    Bytes rows = page.rows;
    if (invert)
        for (uint8_t& byte : rows)
            byte = uint8_t(~byte);
    const uint32_t width = page.format.width;
    const int ccitt = compression == TiffCcittRle || compression == TiffCcittGroup3 || compression == TiffCcittGroup4;
    if (ccitt && width % 8 != 0) {
        const size_t rowBytes = StripRowBytes(page.format);
        for (size_t at = rowBytes - 1; at < rows.size(); at += rowBytes)
            rows[at] &= uint8_t(0xFF << (8 - width % 8));
    }
    return rows;
}

// Debian 12's libtiff (4.5.0) decodes a one-dimensional row into runs
// counted for its width rounded up to 32: a row of such a width that starts
// black and changes at every pixel, width + 1 runs from its white run of
// none, is refused though coded as it must be. `coded` holds the rows as
// they are coded, a bilevel page's bits turned.
int LibtiffDecodesOneD(const Page& page, const Bytes& coded)
{
    const uint32_t width = page.format.width, runsMost = (width + 31) / 32 * 32;
    const size_t rowBytes = StripRowBytes(page.format);
    for (size_t at = 0; at < coded.size(); at += rowBytes) {
        uint32_t runs = 1;
        int colour = 0;
        for (uint32_t x = 0; x < width; ++x) {
            const int pixel = coded[at + x / 8] >> (7 - x % 8) & 1;
            runs += pixel != colour;
            colour = pixel;
        }
        if (runs > runsMost)
            return 0;
    }
    return 1;
}

void CheckReadBack(const Page& page, ByteSpan file, uint32_t compression, uint32_t predictor, uint32_t photometric,
                   int invert)
{
    MemoryFile memory = {file, 0};
    tiffError[0] = 0;
    TIFF* tiff = TIFFClientOpen("strips", "rm", &memory, ReadMemory, WriteMemory, SeekMemory, CloseMemory,
                                SizeOfMemory, MapMemory, UnmapMemory);
    if (tiff == nullptr)
        FuzzFail("libtiff cannot open the result: %s", tiffError);
    const uint32_t readCompression = Field16(tiff, TIFFTAG_COMPRESSION, 0),
                   readPhotometric = Field16(tiff, TIFFTAG_PHOTOMETRIC, 99),
                   readPredictor = Field16(tiff, TIFFTAG_PREDICTOR, 1),
                   readWidth = Field32(tiff, TIFFTAG_IMAGEWIDTH, 0), readHeight = Field32(tiff, TIFFTAG_IMAGELENGTH, 0);
    if (readCompression != compression || readPhotometric != photometric || readPredictor != predictor ||
        readWidth != page.format.width || readHeight != page.height)
        FuzzFail("asked compression %u, photometric %u, predictor %u, %u x %u; read %u, %u, %u, %u x %u",
                 compression, photometric, predictor, page.format.width, page.height, readCompression,
                 readPhotometric, readPredictor, readWidth, readHeight);
    const Bytes expected = ExpectedRows(page, compression, invert);
    const size_t rowBytes = StripRowBytes(page.format);
    const uint32_t rowsPerStrip = std::min(Field32(tiff, TIFFTAG_ROWSPERSTRIP, page.height), page.height);
    const uint32_t strips = TIFFNumberOfStrips(tiff);
    if (rowsPerStrip == 0 || strips != (page.height + rowsPerStrip - 1) / rowsPerStrip)
        FuzzFail("%u strips of %u rows for a page %u rows high", strips, rowsPerStrip, page.height);
    Bytes decoded(rowBytes * rowsPerStrip + 1);
    for (uint32_t strip = 0; strip < strips; ++strip) {
        const uint32_t first = strip * rowsPerStrip, rows = std::min(rowsPerStrip, page.height - first);
        const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, decoded.data(), tmsize_t(decoded.size()));
        if (got != tmsize_t(rows * rowBytes))
            FuzzFail("strip %u of compression %u: %lld bytes decoded, %zu expected (%s)", strip, compression,
                     (long long)got, rows * rowBytes, tiffError);
        const uint8_t* want = expected.data() + first * rowBytes;
        const auto differ = std::mismatch(decoded.begin(), decoded.begin() + got, want);
        if (differ.first != decoded.begin() + got) {
            const size_t at = size_t(differ.first - decoded.begin());
            FuzzFail("strip %u of compression %u, width %u: row %zu byte %zu decoded 0x%02x, expected 0x%02x",
                     strip, compression, page.format.width, first + at / rowBytes, at % rowBytes, *differ.first,
                     *differ.second);
        }
    }
    TIFFClose(tiff);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int handlers = (TIFFSetErrorHandler(KeepError), TIFFSetWarningHandler(IgnoreWarning), 1);
    (void)handlers;
    FuzzInput input = {data, size, 0};
    const Choice choice = choices[InputByte(&input) % 8];
    const uint32_t flags = InputByte(&input);
    const int ccitt = choice.compression >= TiffCcittRle && choice.compression <= TiffCcittGroup4;
    const uint32_t kind = ccitt ? (flags & 1) : (flags & 3);
    Page page;
    page.format.compression = choice.compression;
    page.format.t4Options = choice.t4Options;
    page.format.samplesPerPixel = kind == 3 ? 3 : 1;
    page.format.bitsPerSample = kind < 2 ? 1 : 8;
    page.format.predictor =
        (flags & 4) && kind >= 2 && (choice.compression == TiffLzw || choice.compression == TiffDeflate) ? 2 : 1;
    page.photometric = kind < 2 ? kind : kind == 2 ? 1 : 2;
    page.bigEndian = (flags & 16) != 0;
    const uint32_t low = InputByte(&input);
    page.format.width = (low | uint32_t{InputByte(&input)} << 8) % 8192 + 1;
    page.height = InputByte(&input) % 64 + 1;
    const uint32_t perStrip = InputByte(&input) % page.height + 1;
    page.rowsPerStrip = flags & 32 ? perStrip : page.height;
    if (!CanCompressStrips(page.format))
        FuzzFail("compression %u, predictor %u of %u samples of %u bits not written", page.format.compression,
                 page.format.predictor, page.format.samplesPerPixel, page.format.bitsPerSample);

    const size_t left = InputLeft(&input);
    page.rows.resize(StripRowBytes(page.format) * page.height);
    for (size_t i = 0; i < page.rows.size(); ++i)
        page.rows[i] = left > 0 ? data[input.at + i % left] : 0;

    const int invert = kind < 2 && (flags & 8);
    const uint32_t photometric = invert ? 1 - page.photometric : page.photometric;
    const TiffPageTarget target = {page.format.compression, page.format.predictor, page.format.t4Options,
                                   photometric};
    const Bytes encoded = UncompressedTiff(page);
    Bytes rewritten;
    std::vector<uint32_t> stored;
    if (!RecompressTiffPages(SpanOf(encoded), {target}, &rewritten, &stored))
        FuzzFail("the page not rewritten with compression %u", target.compression);
    if (stored.size() != 1 || stored[0] != target.compression)
        FuzzFail("the page stored with compression %u, asked %u", stored.empty() ? 0 : stored[0],
                 target.compression);
    const int rewrote = target.compression != TiffUncompressed || invert;
    if (rewritten.empty() == bool(rewrote))
        FuzzFail("the page %s rewritten", rewrote ? "not" : "needlessly");
    const int oneD = target.compression == TiffCcittRle || (target.compression == TiffCcittGroup3 && !target.t4Options);
    if (oneD && !LibtiffDecodesOneD(page, ExpectedRows(page, target.compression, invert)))
        return 0;
    CheckReadBack(page, SpanOf(rewrote ? rewritten : encoded), target.compression, target.predictor, photometric,
                  invert);
    return 0;
}
