#include "host/containers/jpeg_metadata.h"

#include <algorithm>
#include <cmath>

#include "host/containers/exif.h"

namespace {

const uint32_t app0 = 0xE0, app1 = 0xE1, app2 = 0xE2, app13 = 0xED, app14 = 0xEE, comment = 0xFE;
const uint32_t startOfScan = 0xDA, endOfImage = 0xD9;
const size_t segmentMost = 65533;  // payload bytes: the length field counts itself too

const char exifId[] = "Exif\0";
const char xmpId[] = "http://ns.adobe.com/xap/1.0/";
const char extendedXmpId[] = "http://ns.adobe.com/xmp/extension/";
const char iccId[] = "ICC_PROFILE";
const char photoshopId[] = "Photoshop 3.0";
const size_t iccHeader = sizeof iccId + 2;  // the identifier, its NUL, the piece's number and the count
const size_t iccPieceMost = segmentMost - iccHeader;

struct IccPiece {
    uint32_t number;
    uint32_t count;
    ByteSpan data;
};

// A segment's identifier, its text up to the first NUL, for messages.
std::string Identifier(ByteSpan payload)
{
    std::string text;
    for (size_t i = 0; i < payload.size && i < 32 && payload.data[i] != 0; ++i) {
        if (payload.data[i] < 0x20 || payload.data[i] > 0x7E)
            return "";
        text += char(payload.data[i]);
    }
    return text;
}

// "segment APP3", or "segments APP3" for more than one.
std::string SegmentName(uint32_t marker, ByteSpan payload, int many = 0)
{
    const std::string id = Identifier(payload);
    const std::string name = marker == comment ? "COM" : "APP" + std::to_string(marker - app0);
    return (many ? "segments " : "segment ") + name + (id.empty() ? "" : " \"" + id + "\"");
}

Bytes Segment(uint32_t marker, ByteSpan payload)
{
    Bytes segment = {0xFF, uint8_t(marker)};
    PutBe16(&segment, uint32_t(payload.size + 2));
    Append(&segment, payload);
    return segment;
}

int IsStandalone(uint32_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

void ReadJfif(ByteSpan payload, PageMetadata* page)
{
    uint32_t units = 0, x = 0, y = 0;
    if (!ReadByte(payload, 7, &units) || !ReadBe16(payload, 8, &x) || !ReadBe16(payload, 10, &y) || x == 0 ||
        y == 0 || (units != 1 && units != 2))
        return;
    const double perInch = units == 2 ? 2.54 : 1.0;
    page->resolution = Resolution{1, x * perInch, y * perInch};
}

void ReadExifSegment(ByteSpan payload, ImageMetadata* metadata, Resolution* exifResolution, MetadataNotes* notes)
{
    ByteSpan body;
    SubSpan(payload, 6, payload.size - 6, &body);
    int orientation = 0;
    if (!metadata->exif.empty()) {
        notes->Add("a second EXIF segment is not kept", "EXIF segments after the first are not kept");
    } else if (!RebuildExif(body, &metadata->exif, &orientation, exifResolution, notes, &metadata->exifThumbnail)) {
        notes->Add("the EXIF data is damaged and is not kept");
    } else {
        metadata->pages[0].orientation = orientation;
    }
}

// The pieces in the order of their numbers, when they are all there.
void JoinIccPieces(std::vector<IccPiece> pieces, PageMetadata* page, MetadataNotes* notes)
{
    if (pieces.empty())
        return;
    std::sort(pieces.begin(), pieces.end(), [](const IccPiece& a, const IccPiece& b) { return a.number < b.number; });
    Bytes profile;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].number != i + 1 || pieces[i].count != pieces.size()) {
            notes->Add("the colour profile's APP2 segments are incomplete or out of order: the profile is not kept");
            return;
        }
        Append(&profile, pieces[i].data);
    }
    if (!IsIccProfile(SpanOf(profile))) {
        notes->Add("the colour profile is damaged and is not kept");
        return;
    }
    page->profile = profile;
}

// A whole number of dots a centimetre that `dpi` stands for, and not one of
// dots an inch (which the encoder writes itself); 0 when it is none.
uint32_t WholePerCentimetre(double dpi)
{
    const double perCentimetre = dpi / 2.54;
    const double whole = std::round(perCentimetre);
    if (std::fabs(dpi - std::round(dpi)) < 1e-6 || std::fabs(perCentimetre - whole) >= 1e-6 || whole < 1 ||
        whole > 65535)
        return 0;
    return uint32_t(whole);
}

// The density in dots a centimetre where the resolution is a whole number of
// them (a JFIF header in centimetres, or a PNG's pixels a metre): the encoder
// writes dots an inch, whole, which would change the unit and the value.
void KeepCentimetres(const Resolution& resolution, Bytes* spliced)
{
    const uint32_t x = resolution.known ? WholePerCentimetre(resolution.x) : 0;
    const uint32_t y = resolution.known ? WholePerCentimetre(resolution.y) : 0;
    uint32_t marker = 0, length = 0;
    const ByteSpan file = SpanOf(*spliced);
    // The encoder's JFIF header right after the start of the image.
    if (x == 0 || y == 0 || !ReadByte(file, 3, &marker) || marker != app0 || !ReadBe16(file, 4, &length) ||
        length < 16 || !StartsWith(ByteSpan{file.data + 6, file.size - 6}, "JFIF\0", 5))
        return;
    (*spliced)[13] = 2;
    Patch16(spliced, 14, x, 1);
    Patch16(spliced, 16, y, 1);
}

// Where the encoder's segments after its JFIF header begin, or 0.
size_t InsertionPoint(ByteSpan encoded)
{
    if (!StartsWith(encoded, "\xFF\xD8", 2))
        return 0;
    size_t at = 2;
    uint32_t byte = 0, marker = 0, length = 0;
    ByteSpan payload;
    while (ReadByte(encoded, at, &byte) && byte == 0xFF && ReadByte(encoded, at + 1, &marker) && marker == app0 &&
           ReadBe16(encoded, at + 2, &length) && length >= 2 && SubSpan(encoded, at + 4, length - 2, &payload))
        at += 2 + length;
    return at;
}

}  // namespace

void ReadJpegMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes)
{
    PageMetadata& page = metadata->pages[0];
    Resolution exifResolution = {0, 0, 0};
    std::vector<IccPiece> iccPieces;
    int jfifSeen = 0;
    size_t at = 2;
    for (;;) {
        uint32_t byte = 0, marker = 0, length = 0;
        if (!ReadByte(file, at, &byte) || byte != 0xFF) {
            notes->Add("the JPEG's metadata ends at byte " + std::to_string(at) +
                       " in bytes that are not a segment: what follows is not kept");
            break;
        }
        while (ReadByte(file, at + 1, &marker) && marker == 0xFF)
            ++at;  // fill bytes
        if (!ReadByte(file, at + 1, &marker) || marker == startOfScan || marker == endOfImage)
            break;
        if (IsStandalone(marker)) {
            at += 2;
            continue;
        }
        ByteSpan payload;
        if (!ReadBe16(file, at + 2, &length) || length < 2 || !SubSpan(file, at + 4, length - 2, &payload)) {
            notes->Add("the JPEG's segment at byte " + std::to_string(at) +
                       " is damaged (its length passes the end of the file): it and what follows are not kept");
            break;
        }
        // A length that is wrong but inside the file leads to bytes that are
        // no marker: the segment is not what it says and is not kept.
        uint32_t next = 0;
        if (!ReadByte(file, at + 2 + length, &next) || next != 0xFF) {
            notes->Add("the JPEG's " + SegmentName(marker, payload) + " at byte " + std::to_string(at) +
                       " is damaged (its length leads to no next segment): it and what follows are not kept");
            break;
        }
        at += 2 + length;
        if (marker == app0 && StartsWith(payload, "JFIF\0", 5)) {
            if (!jfifSeen)
                ReadJfif(payload, &page);
            jfifSeen = 1;
        } else if (marker == app1 && StartsWith(payload, exifId, 5) && payload.size >= 6) {
            ReadExifSegment(payload, metadata, &exifResolution, notes);
        } else if ((marker == app1 && (StartsWith(payload, xmpId, sizeof xmpId) ||
                                       StartsWith(payload, extendedXmpId, sizeof extendedXmpId))) ||
                   (marker == app13 && StartsWith(payload, photoshopId, sizeof photoshopId)) || marker == comment) {
            metadata->jpegSegments.push_back(Segment(marker, payload));
        } else if (marker == app2 && StartsWith(payload, iccId, sizeof iccId) && payload.size >= iccHeader) {
            IccPiece piece;
            ReadByte(payload, sizeof iccId, &piece.number);
            ReadByte(payload, sizeof iccId + 1, &piece.count);
            SubSpan(payload, iccHeader, payload.size - iccHeader, &piece.data);
            iccPieces.push_back(piece);
        } else if (marker >= app0 && marker <= 0xEF && marker != app14) {
            // The encoder writes its own JFIF header and colour transform
            // (APP14); anything else of this kind is named.
            notes->AddToGroup("more JPEG segments of other kinds are not kept",
                              "JPEG " + SegmentName(marker, payload) + " is not kept",
                              "JPEG " + SegmentName(marker, payload, 1) + " are not kept");
        }
    }
    JoinIccPieces(iccPieces, &page, notes);
    // EXIF's resolution counts only where no JFIF header names one.
    if (!page.resolution.known && exifResolution.known)
        page.resolution = exifResolution;
}

int WriteJpegMetadata(const ImageMetadata& metadata, ByteSpan encoded, Bytes* spliced,
                      std::vector<std::string>* notKept)
{
    const size_t insertAt = InsertionPoint(encoded);
    if (insertAt == 0)
        return 0;
    const PageMetadata& page = metadata.pages[0];
    std::vector<Bytes> segments;
    Bytes exif = CarriedExif(metadata, segmentMost - 6, notKept);
    if (exif.size() + 6 > segmentMost) {
        notKept->push_back("the EXIF data (too large for a JPEG segment)");
        exif.clear();
    }
    if (exif.empty() && page.orientation != 0)
        exif = OrientationExif(page.orientation);
    if (!exif.empty()) {
        Bytes payload(exifId, exifId + 6);
        Append(&payload, SpanOf(exif));
        segments.push_back(Segment(app1, SpanOf(payload)));
    }
    const size_t pieces = (page.profile.size() + iccPieceMost - 1) / iccPieceMost;
    if (pieces > 255)
        notKept->push_back("the colour profile (too large for 255 JPEG segments)");
    for (size_t i = 0; pieces <= 255 && i < pieces; ++i) {
        Bytes payload(iccId, iccId + sizeof iccId);
        payload.push_back(uint8_t(i + 1));
        payload.push_back(uint8_t(pieces));
        const size_t from = i * iccPieceMost;
        Append(&payload, ByteSpan{page.profile.data() + from, std::min(iccPieceMost, page.profile.size() - from)});
        segments.push_back(Segment(app2, SpanOf(payload)));
    }
    segments.insert(segments.end(), metadata.jpegSegments.begin(), metadata.jpegSegments.end());

    spliced->assign(encoded.data, encoded.data + insertAt);
    KeepCentimetres(page.resolution, spliced);
    for (const Bytes& segment : segments)
        Append(spliced, SpanOf(segment));
    Append(spliced, ByteSpan{encoded.data + insertAt, encoded.size - insertAt});
    return 1;
}
