/*
 * Works out how a JPEG was coded from the segments before its first scan, without decoding pixels.
 * ReadJpegCoding walks the markers, gathering quantisation tables by slot and the frame header,
 * and only at the scan joins the two, since a frame names its tables by slot number. From these
 * come the estimated quality and the chroma sampling. `known` is set last, so any early return
 * leaves it 0.
 */
#include "host/containers/jpeg_coding.h"

#include <algorithm>

#include "host/containers/jpeg_quality.h"

namespace {

const uint32_t defineTables = 0xDB, startOfScan = 0xDA, endOfImage = 0xD9;

// The frame headers of every coding process; C4, C8 and CC, among them, are not.
int IsFrameHeader(uint32_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// These markers carry no length field, so the walk must step over just their two bytes.
int IsStandalone(uint32_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

struct Tables {
    QuantTable table[4];
    int defined[4];
};

int ReadTables(ByteSpan payload, Tables* tables)
{
    size_t at = 0;
    while (at < payload.size) {
        uint32_t kind = 0, entry = 0;
        ReadByte(payload, at, &kind);
        // One segment may hold several tables. A kind of 0x11 means 16-bit entries for slot 1,
        // taking 1 + 64 * 2 = 129 bytes; a slot defined again takes the later table.
        const uint32_t precision = kind >> 4, id = kind & 15;
        if (precision > 1 || id > 3)
            return 0;
        QuantTable& table = tables->table[id];
        table.precision = precision ? 16 : 8;
        for (int k = 0; k < 64; ++k) {
            const size_t from = at + 1 + size_t(k) * (precision + 1);
            if (!(precision ? ReadBe16(payload, from, &entry) : ReadByte(payload, from, &entry)))
                return 0;
            // Entries are stored in zigzag order in the file, and each is put at its place in the
            // 8x8 block.
            table.entries[jpegZigzag[k]] = uint16_t(entry);
        }
        tables->defined[id] = 1;
        at += 1 + 64 * (precision + 1);
    }
    return 1;
}

struct Frame {
    int seen;
    int components;
    int horizontal[4], vertical[4], table[4];
};

int ReadFrame(ByteSpan payload, Frame* frame)
{
    uint32_t count = 0, factors = 0, table = 0;
    // Each component takes three bytes from offset 6, so three components need exactly 15. This
    // check is what lets the loop read without testing each result, and the limit of 4 keeps it
    // within Frame's arrays. A second frame header is refused.
    if (frame->seen || !ReadByte(payload, 5, &count) || count < 1 || count > 4 || payload.size != 6 + 3 * count)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        ReadByte(payload, 6 + 3 * i + 1, &factors);
        ReadByte(payload, 6 + 3 * i + 2, &table);
        // The high half is horizontal: 0x21 gives 2 across and 1 down.
        frame->horizontal[i] = int(factors >> 4);
        frame->vertical[i] = int(factors & 15);
        frame->table[i] = int(table);
        if (frame->horizontal[i] < 1 || frame->horizontal[i] > 4 || frame->vertical[i] < 1 ||
            frame->vertical[i] > 4 || table > 3)
            return 0;
    }
    frame->seen = 1;
    frame->components = int(count);
    return 1;
}

// Whether the finer of the chroma components has at most half the
// luminance's resolution along one direction.
int Halved(const int* factors, int components)
{
    // Factors 2, 1, 1 count as halved, since 1 * 2 <= 2; 2, 2, 1 do not, because the finer chroma
    // decides. A fourth component is ignored. The caller must have at least three.
    int chroma = factors[1];
    for (int i = 2; i < std::min(components, 3); ++i)
        chroma = std::max(chroma, factors[i]);
    return chroma * 2 <= factors[0];
}

}  // namespace

JpegCoding ReadJpegCoding(ByteSpan file)
{
    JpegCoding coding = {};
    Tables tables = {};
    Frame frame = {};
    if (!StartsWith(file, "\xFF\xD8", 2))
        return coding;
    size_t at = 2;
    for (;;) {
        uint32_t byte = 0, marker = 0, length = 0;
        if (!ReadByte(file, at, &byte) || byte != 0xFF)
            return coding;
        // Leaves `at` on the last 0xFF, so that the marker is at `at` + 1 and the length at `at` +
        // 2.
        while (ReadByte(file, at + 1, &marker) && marker == 0xFF)
            ++at;  // fill bytes
        if (!ReadByte(file, at + 1, &marker) || marker == endOfImage)
            return coding;
        if (marker == startOfScan)
            break;
        if (IsStandalone(marker)) {
            at += 2;
            continue;
        }
        ByteSpan payload;
        // The length counts its own two bytes; one below 2 would wrap around in the subtraction.
        // With a marker at 2 and a length of 67, the payload is 65 bytes from 6 and the next
        // marker is at 71.
        if (!ReadBe16(file, at + 2, &length) || length < 2 || !SubSpan(file, at + 4, length - 2, &payload))
            return coding;
        if ((marker == defineTables && !ReadTables(payload, &tables)) ||
            (IsFrameHeader(marker) && !ReadFrame(payload, &frame)))
            return coding;
        at += 2 + length;
    }
    if (!frame.seen)
        return coding;
    // An undefined slot holds only zeros, which must not reach the quality estimate.
    for (int i = 0; i < frame.components; ++i)
        if (!tables.defined[frame.table[i]])
            return coding;
    const QuantTable& luminance = tables.table[frame.table[0]];
    // Chroma that shares the luminance's table says nothing more about quality, so null is passed
    // for it.
    const int ownChroma = frame.components >= 3 && frame.table[1] != frame.table[0];
    coding.quality = EstimateQuality(luminance, ownChroma ? &tables.table[frame.table[1]] : nullptr,
                                     &coding.standardTables);
    coding.components = frame.components;
    std::copy(frame.horizontal, frame.horizontal + 4, coding.horizontal);
    std::copy(frame.vertical, frame.vertical + 4, coding.vertical);
    // Horizontal factors 2, 1, 1 with vertical 1, 1, 1 give 4:2:2; both 2, 1, 1 give 4:2:0. With
    // fewer than three components the result is 4:4:4.
    const int across = frame.components >= 3 && Halved(frame.horizontal, frame.components);
    const int down = frame.components >= 3 && Halved(frame.vertical, frame.components);
    coding.sampling = across ? (down ? Sampling420 : Sampling422) : (down ? Sampling440 : Sampling444);
    coding.known = 1;
    return coding;
}

const char* SamplingName(JpegSampling sampling)
{
    // Indexed by the enum's value, so the order must follow JpegSampling.
    static const char* const names[] = {"4:4:4", "4:2:2", "4:2:0", "4:4:0"};
    return names[sampling];
}

void LuminanceFactors(JpegSampling sampling, int* horizontal, int* vertical)
{
    *horizontal = sampling == Sampling422 || sampling == Sampling420 ? 2 : 1;
    *vertical = sampling == Sampling420 || sampling == Sampling440 ? 2 : 1;
}
