/*
 * Rewrites the encoder's TIFF in two passes over its pages, so that pages stored uncompressed come
 * out compressed as their targets ask. The first pass reads every target page's directory and
 * settles a PagePlan for it; when no plan asks for rewriting, it ends there with nothing written.
 * The second appends each page's image data and then its directory, and patches the link before it
 * to point there, so that the output only grows except for those four-byte links. Both public
 * functions run this through a TiffInput and a TiffWrite, in memory or piece by piece. The input
 * must outlive the plans, whose directory values may point into bytes it holds.
 */
#include "host/containers/tiff_recompress.h"

#include <algorithm>
#include <deque>

#include "host/containers/tiff_ifd.h"
#include "host/containers/tiff_layout.h"
#include "host/containers/tiff_strips.h"

namespace {

const size_t copyPiece = 1 << 20;  // of a page kept as it is, copied from a file in pieces

// The encoder's TIFF as the rewriting reads it: in memory, or piece by piece
// from a file too large to hold.
class TiffInput {
public:
    virtual ~TiffInput() = default;
    virtual uint64_t Size() const = 0;
    // The `count` bytes at `at`, in place or read into *scratch.
    virtual int Bytes(uint64_t at, size_t count, ByteSpan* bytes, ::Bytes* scratch) = 0;
    // The values in *ifd may be views of bytes that this object holds or refers to, so they are to
    // be used only while it lives.
    virtual int Directory(int bigEndian, uint32_t offset, TiffIfd* ifd) = 0;
};

class MemoryInput : public TiffInput {
public:
    explicit MemoryInput(ByteSpan bytes) : file(bytes) {}
    uint64_t Size() const override { return file.size; }
    int Bytes(uint64_t at, size_t count, ByteSpan* bytes, ::Bytes*) override
    {
        // The offset is compared while still 64 bits wide: where size_t has 32 bits, the cast
        // alone would turn an offset past 4 GiB into a small one that seems to lie inside the
        // file.
        return at <= file.size && SubSpan(file, size_t(at), count, bytes);
    }
    int Directory(int bigEndian, uint32_t offset, TiffIfd* ifd) override
    {
        return ReadTiffIfd(file, bigEndian, offset, ifd);
    }

private:
    ByteSpan file;
};

class FileInput : public TiffInput {
public:
    FileInput(const TiffReadAt& readAt, uint64_t fileSize) : read(readAt), size(fileSize) {}
    uint64_t Size() const override { return size; }
    int Bytes(uint64_t at, size_t count, ByteSpan* bytes, ::Bytes* scratch) override
    {
        // Compared by subtraction, since at + count could wrap around; the first test keeps size -
        // at from doing so.
        if (at > size || count > size - at)
            return 0;
        // The span handed back points into *scratch, so the next read into the same buffer
        // replaces its bytes. A caller uses or copies them before reading again.
        scratch->resize(count);
        if (count > 0 && !read(at, count, scratch->data()))
            return 0;
        *bytes = SpanOf(*scratch);
        return 1;
    }
    int Directory(int bigEndian, uint32_t offset, TiffIfd* ifd) override
    {
        // Each directory gets a buffer of its own, kept until the input goes. Adding to the end of
        // a deque leaves its other elements in place, so the directories read earlier stay valid.
        held.emplace_back();
        return ReadTiffIfdAt(read, size, bigEndian, offset, ifd, &held.back());
    }

private:
    // Held by reference: the caller's function must outlive this object.
    const TiffReadAt& read;
    uint64_t size;
    std::deque<::Bytes> held;  // what the directories read point into
};

// The rewritten TIFF as it is made: in memory, or written to a file.
class MemoryOutput : public TiffWrite {
public:
    explicit MemoryOutput(Bytes* bytes) : out(bytes) {}
    uint64_t Size() const override { return out->size(); }
    int Append(ByteSpan bytes) override
    {
        ::Append(out, bytes);
        return 1;
    }
    int Patch32(uint64_t at, uint32_t value, int bigEndian) override
    {
        ::Patch32(out, size_t(at), value, bigEndian);
        return 1;
    }

private:
    Bytes* out;
};

// What the first pass finds out and decides about a page, for the second to carry out. `format`
// joins the target's coding to the page's own dimensions and is filled for pages that are not
// rewritten too, since HoldsItsRows takes the row size from it.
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
    // A page of photometric 1 with a target of 0 has its bits turned; with a target of 1, or when
    // either value is neither 0 nor 1, they stay. The flag may be set on a page that is not
    // rewritten, where nothing reads it.
    plan->invert = bilevel && layout.photometric != target.photometric &&
                   (target.photometric == 0 || target.photometric == 1) &&
                   (layout.photometric == 0 || layout.photometric == 1);
    plan->format = StripFormat{target.compression, target.predictor, target.t4Options, data.width,
                               layout.samplesPerPixel, layout.bitsPerSample};
    // Turning the bits is reason enough to rewrite a page that stays uncompressed. Separate planes
    // are taken only with one sample per pixel, where the single plane is the whole page. A page
    // that fails a condition is not an error: it is copied in the coding it has.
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
    // RowsPerStrip may exceed the page's height, so it is capped, or a single short strip would be
    // asked for more rows than the page has.
    const uint32_t perStrip = std::min(data.rowsPerStrip, data.height);
    const uint64_t rowBytes = StripRowBytes(plan.format);
    // With 10 rows at 4 per strip, the strips must hold 4, 4 and 2 rows; longer ones pass. `first`
    // has 64 bits so that adding to it cannot wrap for a very high page. If perStrip is 0, `first`
    // stands still and the page is refused once the strips run out.
    for (uint64_t first = 0, strip = 0; first < data.height; first += perStrip, ++strip)
        if (strip >= data.byteCounts.size() ||
            data.byteCounts[strip] < std::min<uint64_t>(perStrip, data.height - first) * rowBytes)
            return 0;
    return 1;
}

// The rows `first` to `first + count` of the page's uncompressed strips, in
// place when they lie in one strip, else gathered into *scratch.
int PageRows(TiffInput* file, const PagePlan& plan, uint32_t first, uint32_t count, Bytes* scratch, ByteSpan* rows)
{
    const TiffPageData& data = plan.data;
    const size_t rowBytes = StripRowBytes(plan.format);
    const uint32_t perStrip = std::min(data.rowsPerStrip, data.height);
    Bytes read;
    // Reads rows that all lie in one strip, and fails when they would run past that strip's byte
    // count, even if the file goes on after it.
    auto rowsAt = [&](uint32_t row, uint32_t rowCount, ByteSpan* part, Bytes* into) {
        const size_t strip = row / perStrip;
        const uint64_t at = uint64_t(row % perStrip) * rowBytes, bytes = uint64_t(rowCount) * rowBytes;
        return strip < data.offsets.size() && at + bytes <= data.byteCounts[strip] &&
               file->Bytes(uint64_t(data.offsets[strip]) + at, size_t(bytes), part, into);
    };
    // With 10 rows per strip, rows 5 to 9 are read at once from strip 0, while rows 5 to 12 cross
    // into strip 1 and are gathered row by row. `count` must be at least 1, or the last row's
    // number would be wrong.
    if (first / perStrip == (first + count - 1) / perStrip) {
        if (!rowsAt(first, count, rows, scratch))
            return 0;
    } else {
        Bytes gathered;
        for (uint32_t row = first; row < first + count; ++row) {
            ByteSpan part;
            if (!rowsAt(row, 1, &part, &read))
                return 0;
            Append(&gathered, part);
        }
        scratch->swap(gathered);
        *rows = SpanOf(*scratch);
    }
    if (plan.invert) {
        // Rows in place may be the encoder's own bytes, which are not to be changed, so they are
        // copied before their bits are turned. Rows already in *scratch are turned where they are.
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

// The value must fit 16 bits unsigned, as the largest compression number, 32946, does.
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
int AppendImageData(TiffInput* file, const PagePlan& plan, TiffWrite* out, uint32_t* rowsPerStrip,
                    std::vector<uint32_t>* offsets, std::vector<uint32_t>* counts)
{
    const TiffPageData& data = plan.data;
    auto piece = [&](uint64_t start) {
        // Tested after the piece is written: when its end is at most 2^32 - 1, its start and its
        // length both fit the directory's 32-bit fields.
        if (out->Size() > UINT32_MAX)
            return 0;
        offsets->push_back(uint32_t(start));
        counts->push_back(uint32_t(out->Size() - start));
        return 1;
    };
    Bytes scratch;
    if (!plan.rewrite) {
        // A page kept as it is has its strips or tiles copied one for one, so its own RowsPerStrip
        // still holds and *rowsPerStrip is left alone. An empty piece is recorded with a size of
        // 0, which keeps the later ones at their index.
        for (size_t i = 0; i < data.offsets.size(); ++i) {
            const uint64_t start = out->Size();
            for (uint64_t done = 0; done < data.byteCounts[i];) {
                const size_t count = size_t(std::min<uint64_t>(copyPiece, data.byteCounts[i] - done));
                ByteSpan bytes;
                if (!file->Bytes(uint64_t(data.offsets[i]) + done, count, &bytes, &scratch) || !out->Append(bytes))
                    return 0;
                done += count;
            }
            if (!piece(start))
                return 0;
        }
        return 1;
    }
    *rowsPerStrip = RowsPerStrip(plan.format, data.height);
    Bytes compressed;
    // A bilevel page of 2480 by 3508 pixels has rows of 310 bytes, hence 211 rows per strip: 16
    // full strips and a last one of 132 rows.
    for (uint32_t first = 0; first < data.height; first += *rowsPerStrip) {
        const uint32_t count = std::min(*rowsPerStrip, data.height - first);
        ByteSpan rows;
        const uint64_t start = out->Size();
        // CompressStrip appends, so the strip before must be cleared away first.
        compressed.clear();
        if (!PageRows(file, plan, first, count, &scratch, &rows) || !CompressStrip(plan.format, rows, &compressed) ||
            !out->Append(SpanOf(compressed)) || !piece(start))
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
        // The offsets and sizes are dropped for every page, since the data has moved. The coding
        // fields are dropped only on a rewritten page, where they would contradict the new data or
        // stand beside the ones added below.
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
    // The target's value is written only when the bits were turned to match it; otherwise the page
    // keeps its own, whatever the target names.
    entries.push_back(ShortEntry(TiffPhotometricTag, plan.invert ? target.photometric : layout.photometric, bigEndian));
    entries.push_back(LongEntry(TiffRowsPerStripTag, rowsPerStrip, bigEndian));
    // 1 is the value a reader assumes when the field is absent.
    if (target.predictor != 1)
        entries.push_back(ShortEntry(TiffPredictorTag, target.predictor, bigEndian));
    if (target.compression == TiffCcittGroup3)
        entries.push_back(LongEntry(TiffT4OptionsTag, target.t4Options, bigEndian));
    if (target.compression == TiffCcittGroup4)
        entries.push_back(LongEntry(TiffT6OptionsTag, 0, bigEndian));
    return entries;
}

// The rewriting of RecompressTiffPages, from `file` into `out`; 0 in
// *rewrote when no page needed it, and nothing was written.
int Recompress(TiffInput* file, const std::vector<TiffPageTarget>& targets, TiffWrite* out, int* rewrote,
               std::vector<uint32_t>* stored)
{
    *rewrote = 0;
    stored->clear();
    int bigEndian = 0;
    uint32_t offset = 0;
    Bytes scratch;
    ByteSpan header;
    if (!file->Bytes(0, 8, &header, &scratch) || !ReadTiffHeader(header, &bigEndian, &offset))
        return 0;
    // Keeping the encoder's byte order is what lets PageEntries copy field values as they are,
    // without swapping them.
    const Bytes head(header.data, header.data + 4);  // the byte order and the magic number
    std::vector<PagePlan> plans(targets.size());
    int anyRewrite = 0;
    // A chain that ends before the last target fails. The loop is bounded by the targets, so
    // directories linked in a circle cannot keep it going.
    for (size_t page = 0; page < targets.size(); ++page) {
        PagePlan& plan = plans[page];
        if (offset == 0 || !file->Directory(bigEndian, offset, &plan.ifd) ||
            !ReadTiffPageData(file->Size(), plan.ifd, bigEndian, &plan.data))
            return 0;
        offset = plan.ifd.next;
        Plan(targets[page], &plan);
        if (!HoldsItsRows(plan))
            return 0;
        anyRewrite |= plan.rewrite;
        // The target's compression is reported only where it is really applied: a tiled page, for
        // one, reports the compression it already had.
        stored->push_back(plan.rewrite ? targets[page].compression : plan.data.layout.compression);
    }
    if (!anyRewrite)
        return 1;

    // The first directory's offset is not known yet, so the header starts with 0 in its place, at
    // byte 4, where linkAt first points.
    Bytes start = head;
    Put32(&start, 0, bigEndian);
    if (!out->Append(SpanOf(start)))
        return 0;
    uint64_t linkAt = 4;
    for (size_t page = 0; page < plans.size(); ++page) {
        uint32_t rowsPerStrip = 0;
        std::vector<uint32_t> offsets, counts;
        if (!AppendImageData(file, plans[page], out, &rowsPerStrip, &offsets, &counts))
            return 0;
        const std::vector<TiffWriteEntry> entries =
            PageEntries(plans[page], targets[page], bigEndian, rowsPerStrip, offsets, counts);
        Bytes directory;
        size_t nextAt = 0;
        const uint32_t at = AppendTiffIfd(&directory, bigEndian, entries, 0, &nextAt, out->Size());
        // The directory is appended before the link to it is patched. linkAt then moves to this
        // directory's own link, which the next page fills in; the last page's is not patched.
        if (at == 0 || !out->Append(SpanOf(directory)) || !out->Patch32(linkAt, at, bigEndian))
            return 0;
        linkAt = nextAt;
    }
    *rewrote = 1;
    return 1;
}

}  // namespace

int RecompressTiffPages(ByteSpan encoded, const std::vector<TiffPageTarget>& targets, Bytes* rewritten,
                        std::vector<uint32_t>* stored)
{
    // Cleared before `encoded` is read, so the two must not share memory. The result is built
    // apart and swapped in at the end, which leaves *rewritten empty on failure.
    rewritten->clear();
    MemoryInput input(encoded);
    Bytes out;
    MemoryOutput output(&out);
    int rewrote = 0;
    if (!Recompress(&input, targets, &output, &rewrote, stored))
        return 0;
    if (rewrote)
        rewritten->swap(out);
    return 1;
}

// After a failure `out` may hold part of a file while *rewrote is still 0, so the return value has
// to be looked at before *rewrote is taken to mean that nothing was written.
int RecompressTiffFile(const TiffReadAt& read, uint64_t size, const std::vector<TiffPageTarget>& targets,
                       TiffWrite* out, int* rewrote, std::vector<uint32_t>* stored)
{
    FileInput input(read, size);
    return Recompress(&input, targets, out, rewrote, stored);
}
