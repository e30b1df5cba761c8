#include "host/containers/tiff_metadata.h"

#include <algorithm>
#include <set>

#include "host/containers/metadata_cap.h"
#include "host/containers/note_text.h"
#include "host/containers/tiff_ifd.h"
#include "host/containers/tiff_layout.h"

namespace {

const uint32_t orientationTag = 274, profileTag = 34675, iptcTag = 33723;
const uint32_t imageLengthTag = 257, stripOffsetsTag = 273, rowsPerStripTag = 278;
const uint32_t xResolutionTag = 282, yResolutionTag = 283, resolutionUnitTag = 296;
// What readers take a TIFF that names no resolution to have (the imaging
// component reads 96 dots per inch), written where none is known.
const uint32_t assumedDpi = 96, inches = 2;
const size_t pagesMost = 65535;

struct CarriedField {
    uint32_t tag;
    const char* name;
    uint32_t type;   // the type it must have; 0: any of BYTE and UNDEFINED
    uint32_t count;  // 0: any
};

const CarriedField carriedFields[] = {
    {269, "DocumentName", TiffAscii, 0},  {270, "ImageDescription", TiffAscii, 0},
    {271, "Make", TiffAscii, 0},          {272, "Model", TiffAscii, 0},
    {285, "PageName", TiffAscii, 0},      {297, "PageNumber", TiffShort, 2},
    {305, "Software", TiffAscii, 0},      {306, "DateTime", TiffAscii, 0},
    {315, "Artist", TiffAscii, 0},        {316, "HostComputer", TiffAscii, 0},
    {318, "WhitePoint", TiffRational, 2}, {319, "PrimaryChromaticities", TiffRational, 6},
    {700, "XMP", 0, 0},                   {33432, "Copyright", TiffAscii, 0},
    {iptcTag, "IPTC", 0, 0},
};

// The fields of the pixels' encoding, which the encoder writes anew.
const uint32_t encodingTags[] = {254, 255, 256, 257, 258, 259, 262, 263, 264, 265, 266, 273, 277, 278, 279, 280,
                                 281, 282, 283, 284, 292, 293, 296, 317, 320, 322, 323, 324, 325, 338, 339, 340,
                                 341, 347, 529, 530, 531, 532};

const CarriedField* Carried(uint32_t tag)
{
    for (const CarriedField& field : carriedFields)
        if (field.tag == tag)
            return &field;
    return nullptr;
}

int IsEncodingTag(uint32_t tag)
{
    return std::find(std::begin(encodingTags), std::end(encodingTags), tag) != std::end(encodingTags);
}

std::string TagName(uint32_t tag)
{
    switch (tag) {
    case 34665:
        return "34665 (EXIF)";
    case 34853:
        return "34853 (GPS)";
    case 34377:
        return "34377 (Photoshop)";
    case 330:
        return "330 (SubIFDs)";
    default:
        return std::to_string(tag);
    }
}

// What the reading of the pages counts, to be named once for them all.
struct PagesRead {
    std::set<uint32_t> unknown;
    size_t repeated = 0;
    MetadataAllowance allowance;
};

// The entry has the type and count that the field must have.
int TypeRight(const TiffEntry& entry, const CarriedField& carried)
{
    if (carried.tag == iptcTag && entry.type == TiffLong)
        return 1;
    const int typeRight = carried.type == 0 ? entry.type == TiffByte || entry.type == TiffUndefined
                                            : entry.type == carried.type;
    return typeRight && (carried.count == 0 || entry.count == carried.count);
}

// The field as this page carries it, in little-endian order.
TiffField TakeField(const TiffEntry& entry, int bigEndian)
{
    // IPTC data is a byte stream that some writers call LONG: its bytes are
    // kept as they are, never turned.
    if (entry.tag == iptcTag && entry.type == TiffLong)
        return TiffField{entry.tag, TiffUndefined, uint32_t(entry.value.size), CopyOf(entry.value)};
    return TiffField{entry.tag, entry.type, entry.count,
                     bigEndian ? SwapTiffValue(entry.value, entry.type) : CopyOf(entry.value)};
}

int PositiveRational(const TiffEntry* entry, int bigEndian)
{
    uint32_t numerator = 0, denominator = 0;
    return entry != nullptr && entry->type == TiffRational && Read32(entry->value, 0, bigEndian, &numerator) &&
           Read32(entry->value, 4, bigEndian, &denominator) && numerator != 0 && denominator != 0;
}

// The page's resolution fields as they stand, in inches, centimetres or no
// unit at all (then only the proportion of the pixels is known); without a
// unit field TIFF means inches.
void TakeResolution(const TiffIfd& ifd, int bigEndian, PageMetadata* page, PagesRead* read)
{
    const TiffEntry* x = FindTiffEntry(ifd, xResolutionTag);
    const TiffEntry* y = FindTiffEntry(ifd, yResolutionTag);
    const TiffEntry* unitEntry = FindTiffEntry(ifd, resolutionUnitTag);
    uint32_t unit = 2;
    if (!PositiveRational(x, bigEndian) || !PositiveRational(y, bigEndian) ||
        (unitEntry != nullptr && !TiffEntryNumber(*unitEntry, bigEndian, &unit)) || unit < 1 || unit > 3 ||
        !read->allowance.Take(2 * 8 + 2))
        return;
    for (const TiffEntry* entry : {x, y}) {
        const ByteSpan first = {entry->value.data, 8};
        page->tiffResolution.push_back(
            TiffField{entry->tag, TiffRational, 1, bigEndian ? SwapTiffValue(first, TiffRational) : CopyOf(first)});
    }
    if (unitEntry != nullptr) {
        Bytes value;
        PutLe16(&value, unit);
        page->tiffResolution.push_back(TiffField{resolutionUnitTag, TiffShort, 1, value});
    }
}

void ReadPage(const TiffIfd& ifd, int bigEndian, PageMetadata* page, size_t number, PagesRead* read,
              MetadataNotes* notes)
{
    ReadTiffResolution(ifd, bigEndian, &page->resolution);
    // An output page keeps the compression of its input page where it can.
    ReadTiffLayout(ifd, bigEndian, &page->tiffLayout);
    TakeResolution(ifd, bigEndian, page, read);
    std::set<uint32_t> tags;
    for (const TiffEntry& entry : ifd.entries) {
        const CarriedField* carried = Carried(entry.tag);
        uint32_t value = 0;
        if (!tags.insert(entry.tag).second) {
            ++read->repeated;  // the first of a tag is the one readers use
        } else if (entry.tag == orientationTag) {
            if (TiffEntryNumber(entry, bigEndian, &value) && value >= 1 && value <= 8)
                page->orientation = int(value);
        } else if (entry.tag == profileTag) {
            if (!(entry.type == TiffUndefined || entry.type == TiffByte) || !IsIccProfile(entry.value))
                notes->AddToGroup("more pages' colour profiles are damaged and are not kept",
                                  "the colour profile of page " + std::to_string(number) +
                                      " is damaged and is not kept");
            else if (read->allowance.Take(entry.value.size))
                page->profile = CopyOf(entry.value);
        } else if (carried != nullptr) {
            if (!TypeRight(entry, *carried))
                notes->AddToGroup("more damaged TIFF fields are not kept",
                                  std::string("the TIFF field ") + carried->name + " of page " +
                                      std::to_string(number) + " is damaged and is not kept");
            else if (read->allowance.Take(entry.value.size))
                page->tiffFields.push_back(TakeField(entry, bigEndian));
        } else if (!IsEncodingTag(entry.tag)) {
            read->unknown.insert(entry.tag);
        }
    }
}

void NamePagesRead(const PagesRead& read, MetadataNotes* notes)
{
    if (read.repeated > 0)
        notes->Add(CountText(read.repeated) + " repeated TIFF " + (read.repeated == 1 ? "field is" : "fields are") +
                   " not kept, only the first of each tag on a page");
    read.allowance.Name(notes);
    if (read.unknown.empty())
        return;
    // A file may name thousands of tags: the first few stand for the rest.
    const size_t named = 8;
    std::string names;
    size_t count = 0;
    for (uint32_t tag : read.unknown)
        if (count++ < named)
            names += (names.empty() ? "" : ", ") + TagName(tag);
    if (count > named)
        names += " and " + CountText(count - named) + " more";
    notes->Add("TIFF fields not kept: " + names);
}

TiffWriteEntry Written(const TiffField& field, int bigEndian)
{
    return TiffWriteEntry{field.tag, field.type, field.count,
                          bigEndian ? SwapTiffValue(SpanOf(field.value), field.type) : field.value};
}

int Holds(const std::vector<TiffWriteEntry>& entries, uint32_t tag)
{
    return std::any_of(entries.begin(), entries.end(), [&](const TiffWriteEntry& entry) { return entry.tag == tag; });
}

int HoldsField(const std::vector<TiffField>& fields, uint32_t tag)
{
    return std::any_of(fields.begin(), fields.end(), [&](const TiffField& field) { return field.tag == tag; });
}

// A page's new directory: the encoder's entries (their values copied, so
// that what they point to stays where it is) but those the source's take the
// place of, the source's, and what baseline TIFF requires that the encoder
// left out. *changed when that differs from the encoder's directory.
std::vector<TiffWriteEntry> PageEntries(const TiffIfd& ifd, int bigEndian, const PageMetadata& source,
                                        std::vector<uint32_t>* unknownTypes, int* changed)
{
    const int resolution = !source.tiffResolution.empty();
    std::vector<TiffWriteEntry> entries;
    for (const TiffEntry& entry : ifd.entries) {
        const int replaced = entry.tag == orientationTag || entry.tag == profileTag ||
                             HoldsField(source.tiffFields, entry.tag) || HoldsField(source.tiffResolution, entry.tag);
        // A value of a type this code does not know cannot be copied.
        if (TiffTypeSize(entry.type) == 0)
            unknownTypes->push_back(entry.tag);
        else if (!replaced)
            entries.push_back(TiffWriteEntry{entry.tag, entry.type, entry.count, CopyOf(entry.value)});
    }
    *changed |= entries.size() != ifd.entries.size();
    if (source.orientation != 0) {
        Bytes value;
        Put16(&value, uint32_t(source.orientation), bigEndian);
        entries.push_back(TiffWriteEntry{orientationTag, TiffShort, 1, value});
    }
    if (!source.profile.empty())
        entries.push_back(TiffWriteEntry{profileTag, TiffUndefined, uint32_t(source.profile.size()), source.profile});
    for (const TiffField& field : source.tiffFields)
        entries.push_back(Written(field, bigEndian));
    for (const TiffField& field : source.tiffResolution)
        entries.push_back(Written(field, bigEndian));
    *changed |= source.orientation != 0 || !source.profile.empty() || !source.tiffFields.empty() || resolution;

    // Baseline TIFF requires a resolution: where none is known, the one a
    // reader would take the page to have without it, so that it reads the same.
    if (!Holds(entries, xResolutionTag) || !Holds(entries, yResolutionTag)) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const TiffWriteEntry& entry) {
                                         return entry.tag == xResolutionTag || entry.tag == yResolutionTag ||
                                                entry.tag == resolutionUnitTag;
                                     }),
                      entries.end());
        Bytes dpi, unit;
        Put32(&dpi, assumedDpi, bigEndian);
        Put32(&dpi, 1, bigEndian);
        Put16(&unit, inches, bigEndian);
        entries.push_back(TiffWriteEntry{xResolutionTag, TiffRational, 1, dpi});
        entries.push_back(TiffWriteEntry{yResolutionTag, TiffRational, 1, dpi});
        entries.push_back(TiffWriteEntry{resolutionUnitTag, TiffShort, 1, unit});
        *changed = 1;
    }
    // And the rows of a strip, which for a single strip are all of them.
    const TiffEntry* strips = FindTiffEntry(ifd, stripOffsetsTag);
    const TiffEntry* length = FindTiffEntry(ifd, imageLengthTag);
    if (!Holds(entries, rowsPerStripTag) && strips != nullptr && strips->count == 1 && length != nullptr &&
        TiffTypeSize(length->type) != 0) {
        entries.push_back(TiffWriteEntry{rowsPerStripTag, length->type, length->count, CopyOf(length->value)});
        *changed = 1;
    }
    return entries;
}

}  // namespace

void ReadTiffMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes)
{
    int bigEndian = 0;
    uint32_t offset = 0;
    if (!ReadTiffHeader(file, &bigEndian, &offset))
        return;
    std::set<uint32_t> seen;
    PagesRead read;
    for (size_t page = 0; offset != 0 && page < metadata->pages.size() && page < pagesMost; ++page) {
        TiffIfd ifd;
        if (!seen.insert(offset).second || !ReadTiffIfd(file, bigEndian, offset, &ifd)) {
            notes->Add("the TIFF's directory of page " + std::to_string(page + 1) +
                       " is damaged: the metadata of that page and those after it is not kept");
            break;
        }
        ReadPage(ifd, bigEndian, &metadata->pages[page], page + 1, &read, notes);
        offset = ifd.next;
    }
    NamePagesRead(read, notes);
}

int TiffMetadataTail(const ImageMetadata& metadata, size_t pages, const TiffIfdAt& readIfd, int bigEndian,
                     uint32_t firstIfd, uint64_t fileSize, Bytes* tail, uint32_t* newFirstIfd,
                     std::vector<std::string>* notKept)
{
    tail->clear();
    *newFirstIfd = 0;
    pages = std::min(pages, metadata.pages.size());

    // Each page gets a new directory at the end of the file; the old ones
    // are left unlinked.
    std::vector<uint32_t> directories;
    std::vector<size_t> nextAt;
    std::vector<uint32_t> unknownTypes;
    int changed = 0;
    uint32_t offset = firstIfd;
    for (size_t page = 0; page < pages; ++page) {
        TiffIfd ifd;
        if (offset == 0 || !readIfd(offset, &ifd))
            return 0;
        offset = ifd.next;
        size_t linkAt = 0;
        const uint32_t at = AppendTiffIfd(
            tail, bigEndian, PageEntries(ifd, bigEndian, metadata.pages[page], &unknownTypes, &changed), 0, &linkAt,
            fileSize);
        if (at == 0)
            return 0;
        directories.push_back(at);
        nextAt.push_back(size_t(linkAt - fileSize));
    }
    if (!changed) {
        tail->clear();
        return 1;
    }
    if (!unknownTypes.empty())
        notKept->push_back("the encoder's TIFF fields of types this program does not know (" + TagList(unknownTypes) +
                           ")");
    // The rest of the encoder's pages, if any, follow the last new one.
    for (size_t page = 0; page < pages; ++page)
        Patch32(tail, nextAt[page], page + 1 < pages ? directories[page + 1] : offset, bigEndian);
    *newFirstIfd = directories.empty() ? 0 : directories[0];
    return 1;
}

int WriteTiffMetadata(const ImageMetadata& metadata, size_t pages, ByteSpan encoded, Bytes* spliced,
                      std::vector<std::string>* notKept)
{
    int bigEndian = 0;
    uint32_t offset = 0;
    if (!ReadTiffHeader(encoded, &bigEndian, &offset))
        return 0;
    const auto readIfd = [&](uint32_t at, TiffIfd* ifd) { return ReadTiffIfd(encoded, bigEndian, at, ifd); };
    Bytes tail;
    uint32_t first = 0;
    if (!TiffMetadataTail(metadata, pages, readIfd, bigEndian, offset, encoded.size, &tail, &first, notKept))
        return 0;
    spliced->assign(encoded.data, encoded.data + encoded.size);
    Append(spliced, SpanOf(tail));
    if (first != 0)
        Patch32(spliced, 4, first, bigEndian);
    return 1;
}

int TiffSampleBits(ByteSpan file, uint32_t* bits)
{
    int bigEndian = 0;
    uint32_t offset = 0;
    TiffIfd ifd;
    if (!ReadTiffHeader(file, &bigEndian, &offset) || !ReadTiffIfd(file, bigEndian, offset, &ifd))
        return 0;
    const TiffEntry* entry = FindTiffEntry(ifd, 258);
    return entry != nullptr && entry->type == TiffShort && entry->count > 0 && Read16(entry->value, 0, bigEndian, bits);
}

std::string TiffFieldNames(const ImageMetadata& metadata, size_t pages)
{
    std::set<std::string> names;
    for (size_t page = 0; page < pages && page < metadata.pages.size(); ++page)
        for (const TiffField& field : metadata.pages[page].tiffFields)
            names.insert(Carried(field.tag) ? Carried(field.tag)->name : std::to_string(field.tag));
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}
