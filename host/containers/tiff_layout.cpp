/*
 * Turns a parsed TIFF directory into the facts needed to find and decode a page's pixels. Each
 * field goes through one lookup that tells a missing tag, which gets a default, from a malformed
 * one, which fails the read. The page reader takes the layout first, then the dimensions, then the
 * strips or tiles, and checks these against the file's size. Results are built in a local and
 * handed over only on success.
 */
#include "host/containers/tiff_layout.h"

namespace {

// The entry's first value, or `absent` when the directory has none.
int NumberOr(const TiffIfd& ifd, int bigEndian, uint32_t tag, uint32_t absent, uint32_t* value)
{
    const TiffEntry* entry = FindTiffEntry(ifd, tag);
    std::vector<uint32_t> values;
    if (entry == nullptr) {
        *value = absent;
        return 1;
    }
    // An entry that is there but holds no value fails instead of taking the default. Of several
    // values the first stands for all: 8, 8, 8 gives 8.
    if (!TiffEntryNumbers(*entry, bigEndian, &values) || values.empty())
        return 0;
    *value = values[0];
    return 1;
}

}  // namespace

int ReadTiffLayout(const TiffIfd& ifd, int bigEndian, TiffLayout* layout)
{
    TiffLayout read = {1, 1, 1, 0, 1, 1, 0};
    // A page that names no PhotometricInterpretation is read as white is
    // zero for one sample (as fax readers do) and as RGB for three.
    const int named = FindTiffEntry(ifd, TiffPhotometricTag) != nullptr;
    if (!NumberOr(ifd, bigEndian, TiffCompressionTag, 1, &read.compression) ||
        !NumberOr(ifd, bigEndian, TiffPredictorTag, 1, &read.predictor) ||
        !NumberOr(ifd, bigEndian, TiffT4OptionsTag, 0, &read.t4Options) ||
        !NumberOr(ifd, bigEndian, TiffBitsPerSampleTag, 1, &read.bitsPerSample) ||
        !NumberOr(ifd, bigEndian, TiffSamplesPerPixelTag, 1, &read.samplesPerPixel) ||
        !NumberOr(ifd, bigEndian, TiffPhotometricTag, 0, &read.photometric))
        return 0;
    // Only a missing tag is overridden; a page that names 0 itself keeps it, whatever its sample
    // count.
    if (!named && read.samplesPerPixel >= 3)
        read.photometric = 2;
    *layout = read;
    return 1;
}

int ReadTiffPageData(ByteSpan file, const TiffIfd& ifd, int bigEndian, TiffPageData* page)
{
    // The size is enough, since the pieces are only checked against it and their bytes are not
    // read here.
    return ReadTiffPageData(uint64_t(file.size), ifd, bigEndian, page);
}

int ReadTiffPageData(uint64_t fileSize, const TiffIfd& ifd, int bigEndian, TiffPageData* page)
{
    TiffPageData read;
    // Width and height default to 0, which the test below rejects, so both are in effect required.
    // Without RowsPerStrip the maximum stands for one strip holding all rows.
    if (!ReadTiffLayout(ifd, bigEndian, &read.layout) ||
        !NumberOr(ifd, bigEndian, TiffWidthTag, 0, &read.width) ||
        !NumberOr(ifd, bigEndian, TiffHeightTag, 0, &read.height) ||
        !NumberOr(ifd, bigEndian, TiffRowsPerStripTag, UINT32_MAX, &read.rowsPerStrip) ||
        !NumberOr(ifd, bigEndian, TiffPlanarConfigurationTag, 1, &read.planarConfiguration) ||
        read.width == 0 || read.height == 0 || read.rowsPerStrip == 0)
        return 0;
    const TiffEntry* offsets = FindTiffEntry(ifd, TiffStripOffsetsTag);
    const TiffEntry* counts = FindTiffEntry(ifd, TiffStripByteCountsTag);
    // Strips win when both kinds are named; tile tags are looked at only without StripOffsets.
    read.tiled = offsets == nullptr;
    if (read.tiled) {
        offsets = FindTiffEntry(ifd, TiffTileOffsetsTag);
        counts = FindTiffEntry(ifd, TiffTileByteCountsTag);
    }
    if (offsets == nullptr || counts == nullptr || !TiffEntryNumbers(*offsets, bigEndian, &read.offsets) ||
        !TiffEntryNumbers(*counts, bigEndian, &read.byteCounts) || read.offsets.size() != read.byteCounts.size() ||
        read.offsets.empty())
        return 0;
    for (size_t i = 0; i < read.offsets.size(); ++i)
        if (uint64_t(read.offsets[i]) + read.byteCounts[i] > fileSize)
            return 0;
    *page = std::move(read);
    return 1;
}
