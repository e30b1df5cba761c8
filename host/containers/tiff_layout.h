#pragma once
// How a TIFF page's pixels are stored, read from its directory: the
// compression and the samples (TiffLayout, which an input page's metadata
// carries), and where the pieces of its image data lie in the file.
#include <cstdint>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"
#include "host/containers/tiff_ifd.h"

enum TiffLayoutTag : uint32_t {
    TiffWidthTag = 256,
    TiffHeightTag = 257,
    TiffBitsPerSampleTag = 258,
    TiffCompressionTag = 259,
    TiffPhotometricTag = 262,
    TiffFillOrderTag = 266,
    TiffStripOffsetsTag = 273,
    TiffSamplesPerPixelTag = 277,
    TiffRowsPerStripTag = 278,
    TiffStripByteCountsTag = 279,
    TiffPlanarConfigurationTag = 284,
    TiffT4OptionsTag = 292,
    TiffT6OptionsTag = 293,
    TiffPredictorTag = 317,
    TiffTileOffsetsTag = 324,
    TiffTileByteCountsTag = 325,
};

// The page's layout, with TIFF's defaults for what its directory leaves out;
// 0 when a field it names is not a number.
int ReadTiffLayout(const TiffIfd& ifd, int bigEndian, TiffLayout* layout);

// A page's image data: its pieces (strips, or tiles) as they lie in the file.
struct TiffPageData {
    TiffLayout layout;
    uint32_t width, height;
    uint32_t rowsPerStrip;
    uint32_t planarConfiguration;
    int tiled;
    std::vector<uint32_t> offsets, byteCounts;
};

// 1 when the directory names the page's size and pieces, and every piece lies
// inside the file.
int ReadTiffPageData(ByteSpan file, const TiffIfd& ifd, int bigEndian, TiffPageData* page);
// The same for a file of `fileSize` bytes that is not held.
int ReadTiffPageData(uint64_t fileSize, const TiffIfd& ifd, int bigEndian, TiffPageData* page);
