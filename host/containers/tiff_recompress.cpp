#include "host/containers/tiff_recompress.h"

#include <algorithm>

#include "host/containers/tiff_ifd.h"
#include "host/containers/tiff_layout.h"
#include "host/containers/tiff_strips.h"

namespace {

struct PagePlan {
    TiffIfd ifd;
    TiffPageData data;
    int rewrite;
    int invert;  // a bilevel page's bits turned, for the other PhotometricInterpretation
    StripFormat format;
};

int IsBilevel(const TiffLayout& layout)
{
    return layout.bitsPerSample == 1 && layout.samplesPerPixel == 1;
}

// Whether the page is stored uncompressed where its target asks otherwise,
// in strips of whole rows that monohost can take apart.
void Plan(const TiffPageTarget& target, PagePlan* plan)
{
    const TiffPageData& data = plan->data;
    const TiffLayout& layout = data.layout;
    const int bilevel = IsBilevel(layout);
    plan->invert = bilevel && layout.photometric != target.photometric &&
                   (target.photometric == 0 || target.photometric == 1) &&
                   (layout.photometric == 0 || layout.photometric == 1);
    plan->format = StripFormat{target.compression, target.predictor, target.t4Options, data.width,
                               layout.samplesPerPixel, layout.bitsPerSample};
    plan->rewrite = layout.compression == TiffUncompressed &&
                    (target.compression != TiffUncompressed || plan->invert) && !data.tiled &&
                    (data.planarConfiguration == 1 || layout.samplesPerPixel == 1) &&
                    CanCompressStrips(plan->format);
}

// Whether an uncompressed page's strips hold all its rows. An encoder that
// ran out of memory has been seen to report success with a file whose
// strips are empty.
int HoldsItsRows(const PagePlan& plan)
{
    const TiffPageData& data = plan.data;
    if (data.layout.compression != TiffUncompressed || data.tiled || data.planarConfiguration != 1)
        return 1;
    const uint32_t perStrip = std::min(data.rowsPerStrip, data.height);
    const uint64_t rowBytes = StripRowBytes(plan.format);
    for (uint64_t first = 0, strip = 0; first < data.height; first += perStrip, ++strip)
        if (strip >= data.byteCounts.size() ||
            data.byteCounts[strip] < std::min<uint64_t>(perStrip, data.height - first) * rowBytes)
            return 0;
    return 1;
}

// The rows `first` to `first + count` of the page's uncompressed strips, in
// place when they lie in one strip, else gathered into *scratch.
int PageRows(ByteSpan file, const PagePlan& plan, uint32_t first, uint32_t count, Bytes* scratch, ByteSpan* rows)
{
    const TiffPageData& data = plan.data;
    const size_t rowBytes = StripRowBytes(plan.format);
    const uint32_t perStrip = std::min(data.rowsPerStrip, data.height);
    auto rowsAt = [&](uint32_t row, uint32_t rowCount, ByteSpan* part) {
        const size_t strip = row / perStrip;
        ByteSpan stripBytes;
        return strip < data.offsets.size() &&
               SubSpan(file, data.offsets[strip], data.byteCounts[strip], &stripBytes) &&
               SubSpan(stripBytes, size_t(row % perStrip) * rowBytes, size_t(rowCount) * rowBytes, part);
    };
    if (first / perStrip == (first + count - 1) / perStrip) {
        if (!rowsAt(first, count, rows))
            return 0;
    } else {
        scratch->clear();
        for (uint32_t row = first; row < first + count; ++row) {
            ByteSpan part;
            if (!rowsAt(row, 1, &part))
                return 0;
            Append(scratch, part);
        }
        *rows = SpanOf(*scratch);
    }
    if (plan.invert) {
        if (rows->data != scratch->data())
            *scratch = CopyOf(*rows);
        for (uint8_t& byte : *scratch)
            byte = uint8_t(~byte);
        *rows = SpanOf(*scratch);
    }
    return 1;
}

Bytes Numbers(const std::vector<uint32_t>& values, int bigEndian)
{
    Bytes bytes;
    for (uint32_t value : values)
        Put32(&bytes, value, bigEndian);
    return bytes;
}

TiffWriteEntry ShortEntry(uint32_t tag, uint32_t value, int bigEndian)
{
    Bytes bytes;
    Put16(&bytes, value, bigEndian);
    return TiffWriteEntry{tag, TiffShort, 1, bytes};
}

TiffWriteEntry LongEntry(uint32_t tag, uint32_t value, int bigEndian)
{
    return TiffWriteEntry{tag, TiffLong, 1, Numbers({value}, bigEndian)};
}

// The page's image data appended to *out, compressed strip by strip or
// copied piece by piece; its pieces' offsets and sizes in *offsets, *counts.
int AppendImageData(ByteSpan file, const PagePlan& plan, Bytes* out, uint32_t* rowsPerStrip,
                    std::vector<uint32_t>* offsets, std::vector<uint32_t>* counts)
{
    const TiffPageData& data = plan.data;
    auto piece = [&](size_t start) {
        if (out->size() > UINT32_MAX)
            return 0;
        offsets->push_back(uint32_t(start));
        counts->push_back(uint32_t(out->size() - start));
        return 1;
    };
    if (!plan.rewrite) {
        for (size_t i = 0; i < data.offsets.size(); ++i) {
            const size_t start = out->size();
            ByteSpan bytes;
            SubSpan(file, data.offsets[i], data.byteCounts[i], &bytes);
            Append(out, bytes);
            if (!piece(start))
                return 0;
        }
        return 1;
    }
    *rowsPerStrip = RowsPerStrip(plan.format, data.height);
    Bytes scratch;
    for (uint32_t first = 0; first < data.height; first += *rowsPerStrip) {
        const uint32_t count = std::min(*rowsPerStrip, data.height - first);
        ByteSpan rows;
        const size_t start = out->size();
        if (!PageRows(file, plan, first, count, &scratch, &rows) || !CompressStrip(plan.format, rows, out) ||
            !piece(start))
            return 0;
    }
    return 1;
}

// The page's directory: the encoder's fields, but for those of the image
// data's place and, on a rewritten page, its compression. The encoder's
// directories hold values only, no links to other directories (monohost
// gives the encoder no metadata to write), so copying them is enough.
std::vector<TiffWriteEntry> PageEntries(const PagePlan& plan, const TiffPageTarget& target, int bigEndian,
                                        uint32_t rowsPerStrip, const std::vector<uint32_t>& offsets,
                                        const std::vector<uint32_t>& counts)
{
    static const uint32_t placeTags[] = {TiffStripOffsetsTag, TiffStripByteCountsTag, TiffTileOffsetsTag,
                                         TiffTileByteCountsTag};
    static const uint32_t codingTags[] = {TiffCompressionTag, TiffPhotometricTag, TiffFillOrderTag,
                                          TiffRowsPerStripTag, TiffT4OptionsTag,   TiffT6OptionsTag,
                                          TiffPredictorTag};
    std::vector<TiffWriteEntry> entries;
    for (const TiffEntry& entry : plan.ifd.entries) {
        const int place = std::find(std::begin(placeTags), std::end(placeTags), entry.tag) != std::end(placeTags);
        const int coding = std::find(std::begin(codingTags), std::end(codingTags), entry.tag) != std::end(codingTags);
        if (!place && !(coding && plan.rewrite))
            entries.push_back(TiffWriteEntry{entry.tag, entry.type, entry.count, CopyOf(entry.value)});
    }
    const uint32_t count = uint32_t(offsets.size());
    const int tiled = plan.data.tiled;
    entries.push_back(
        TiffWriteEntry{tiled ? TiffTileOffsetsTag : TiffStripOffsetsTag, TiffLong, count, Numbers(offsets, bigEndian)});
    entries.push_back(TiffWriteEntry{tiled ? TiffTileByteCountsTag : TiffStripByteCountsTag, TiffLong, count,
                                     Numbers(counts, bigEndian)});
    if (!plan.rewrite)
        return entries;
    const TiffLayout& layout = plan.data.layout;
    entries.push_back(ShortEntry(TiffCompressionTag, target.compression, bigEndian));
    entries.push_back(ShortEntry(TiffPhotometricTag, plan.invert ? target.photometric : layout.photometric, bigEndian));
    entries.push_back(LongEntry(TiffRowsPerStripTag, rowsPerStrip, bigEndian));
    if (target.predictor != 1)
        entries.push_back(ShortEntry(TiffPredictorTag, target.predictor, bigEndian));
    if (target.compression == TiffCcittGroup3)
        entries.push_back(LongEntry(TiffT4OptionsTag, target.t4Options, bigEndian));
    if (target.compression == TiffCcittGroup4)
        entries.push_back(LongEntry(TiffT6OptionsTag, 0, bigEndian));
    return entries;
}

}  // namespace

int RecompressTiffPages(ByteSpan encoded, const std::vector<TiffPageTarget>& targets, Bytes* rewritten,
                        std::vector<uint32_t>* stored)
{
    rewritten->clear();
    stored->clear();
    int bigEndian = 0;
    uint32_t offset = 0;
    if (!ReadTiffHeader(encoded, &bigEndian, &offset))
        return 0;
    std::vector<PagePlan> plans(targets.size());
    int anyRewrite = 0;
    for (size_t page = 0; page < targets.size(); ++page) {
        PagePlan& plan = plans[page];
        if (offset == 0 || !ReadTiffIfd(encoded, bigEndian, offset, &plan.ifd) ||
            !ReadTiffPageData(encoded, plan.ifd, bigEndian, &plan.data))
            return 0;
        offset = plan.ifd.next;
        Plan(targets[page], &plan);
        if (!HoldsItsRows(plan))
            return 0;
        anyRewrite |= plan.rewrite;
        stored->push_back(plan.rewrite ? targets[page].compression : plan.data.layout.compression);
    }
    if (!anyRewrite)
        return 1;

    Bytes out(encoded.data, encoded.data + 4);  // the byte order and the magic number
    Put32(&out, 0, bigEndian);
    size_t linkAt = 4;
    for (size_t page = 0; page < plans.size(); ++page) {
        uint32_t rowsPerStrip = 0;
        std::vector<uint32_t> offsets, counts;
        if (!AppendImageData(encoded, plans[page], &out, &rowsPerStrip, &offsets, &counts))
            return 0;
        const std::vector<TiffWriteEntry> entries =
            PageEntries(plans[page], targets[page], bigEndian, rowsPerStrip, offsets, counts);
        size_t nextAt = 0;
        const uint32_t at = AppendTiffIfd(&out, bigEndian, entries, 0, &nextAt);
        if (at == 0)
            return 0;
        Patch32(&out, linkAt, at, bigEndian);
        linkAt = nextAt;
    }
    rewritten->swap(out);
    return 1;
}
