#include "host/containers/tiff_metadata.h"

#include <algorithm>
#include <set>

#include "host/containers/tiff_ifd.h"
#include "host/containers/tiff_layout.h"

namespace {

const uint32_t orientationTag = 274, profileTag = 34675, iptcTag = 33723;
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

// The field as this page carries it, in little-endian order; 0 when its type
// or count is not the one it must have.
int TakeField(const TiffEntry& entry, const CarriedField& carried, int bigEndian, TiffField* field)
{
    // IPTC data is a byte stream that some writers call LONG: its bytes are
    // kept as they are, never turned.
    if (carried.tag == iptcTag && entry.type == TiffLong) {
        *field = TiffField{entry.tag, TiffUndefined, uint32_t(entry.value.size), CopyOf(entry.value)};
        return 1;
    }
    const int typeRight = carried.type == 0 ? entry.type == TiffByte || entry.type == TiffUndefined
                                            : entry.type == carried.type;
    if (!typeRight || (carried.count != 0 && entry.count != carried.count))
        return 0;
    *field = TiffField{entry.tag, entry.type, entry.count,
                       bigEndian ? SwapTiffValue(entry.value, entry.type) : CopyOf(entry.value)};
    return 1;
}

void ReadPage(const TiffIfd& ifd, int bigEndian, PageMetadata* page, size_t number, std::set<uint32_t>* unknown,
              MetadataNotes* notes)
{
    ReadTiffResolution(ifd, bigEndian, &page->resolution);
    // An output page keeps the compression of its input page where it can.
    ReadTiffLayout(ifd, bigEndian, &page->tiffLayout);
    for (const TiffEntry& entry : ifd.entries) {
        const CarriedField* carried = Carried(entry.tag);
        TiffField field;
        uint32_t value = 0;
        if (entry.tag == orientationTag) {
            if (TiffEntryNumber(entry, bigEndian, &value) && value >= 1 && value <= 8)
                page->orientation = int(value);
        } else if (entry.tag == profileTag) {
            if ((entry.type == TiffUndefined || entry.type == TiffByte) && IsIccProfile(entry.value))
                page->profile = CopyOf(entry.value);
            else
                notes->AddToGroup("more pages' colour profiles are damaged and are not kept",
                                  "the colour profile of page " + std::to_string(number) +
                                      " is damaged and is not kept");
        } else if (carried != nullptr) {
            if (TakeField(entry, *carried, bigEndian, &field))
                page->tiffFields.push_back(field);
            else
                notes->AddToGroup("more damaged TIFF fields are not kept",
                                  std::string("the TIFF field ") + carried->name + " of page " +
                                      std::to_string(number) + " is damaged and is not kept");
        } else if (!IsEncodingTag(entry.tag)) {
            unknown->insert(entry.tag);
        }
    }
}

// The existing entry as one to write again, its value copied as it is.
TiffWriteEntry Rewritten(const TiffEntry& entry)
{
    return TiffWriteEntry{entry.tag, entry.type, entry.count, CopyOf(entry.value)};
}

int HasFields(const PageMetadata& page)
{
    return page.orientation != 0 || !page.profile.empty() || !page.tiffFields.empty();
}

}  // namespace

void ReadTiffMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes)
{
    int bigEndian = 0;
    uint32_t offset = 0;
    if (!ReadTiffHeader(file, &bigEndian, &offset))
        return;
    std::set<uint32_t> seen, unknown;
    for (size_t page = 0; offset != 0 && page < metadata->pages.size() && page < pagesMost; ++page) {
        TiffIfd ifd;
        if (!seen.insert(offset).second || !ReadTiffIfd(file, bigEndian, offset, &ifd)) {
            notes->Add("the TIFF's directory of page " + std::to_string(page + 1) +
                       " is damaged: the metadata of that page and those after it is not kept");
            break;
        }
        ReadPage(ifd, bigEndian, &metadata->pages[page], page + 1, &unknown, notes);
        offset = ifd.next;
    }
    if (unknown.empty())
        return;
    // A file may name thousands of tags: the first few stand for the rest.
    const size_t named = 8;
    std::string names;
    size_t count = 0;
    for (uint32_t tag : unknown)
        if (count++ < named)
            names += (names.empty() ? "" : ", ") + TagName(tag);
    if (count > named)
        names += " and " + CountText(count - named) + " more";
    notes->Add("TIFF fields not kept: " + names);
}

int WriteTiffMetadata(const ImageMetadata& metadata, size_t pages, ByteSpan encoded, Bytes* spliced)
{
    int bigEndian = 0;
    uint32_t offset = 0;
    if (!ReadTiffHeader(encoded, &bigEndian, &offset))
        return 0;
    pages = std::min(pages, metadata.pages.size());
    int anything = 0;
    for (size_t page = 0; page < pages; ++page)
        anything |= HasFields(metadata.pages[page]);
    spliced->assign(encoded.data, encoded.data + encoded.size);
    if (!anything)
        return 1;

    // Each page gets a new directory at the end of the file, with its old
    // entries (their values copied, so that what they point to stays where
    // it is) and the new ones; the old directories are left unlinked.
    std::vector<uint32_t> directories;
    std::vector<size_t> nextAt;
    for (size_t page = 0; page < pages; ++page) {
        TiffIfd ifd;
        if (offset == 0 || !ReadTiffIfd(encoded, bigEndian, offset, &ifd))
            return 0;
        offset = ifd.next;
        const PageMetadata& source = metadata.pages[page];
        std::vector<TiffWriteEntry> entries;
        for (const TiffEntry& entry : ifd.entries) {
            const int replaced = entry.tag == orientationTag || entry.tag == profileTag ||
                                 std::any_of(source.tiffFields.begin(), source.tiffFields.end(),
                                             [&](const TiffField& field) { return field.tag == entry.tag; });
            if (!replaced)
                entries.push_back(Rewritten(entry));
        }
        if (source.orientation != 0) {
            Bytes value;
            Put16(&value, uint32_t(source.orientation), bigEndian);
            entries.push_back(TiffWriteEntry{orientationTag, TiffShort, 1, value});
        }
        if (!source.profile.empty())
            entries.push_back(
                TiffWriteEntry{profileTag, TiffUndefined, uint32_t(source.profile.size()), source.profile});
        for (const TiffField& field : source.tiffFields)
            entries.push_back(TiffWriteEntry{field.tag, field.type, field.count,
                                             bigEndian ? SwapTiffValue(SpanOf(field.value), field.type) : field.value});
        const uint32_t at = AppendTiffIfd(spliced, bigEndian, entries, 0);
        if (at == 0)
            return 0;
        directories.push_back(at);
        nextAt.push_back(size_t(at) + 2 + entries.size() * 12);
    }
    // The rest of the encoder's pages, if any, follow the last new one.
    Patch32(spliced, 4, directories[0], bigEndian);
    for (size_t page = 0; page < pages; ++page)
        Patch32(spliced, nextAt[page], page + 1 < pages ? directories[page + 1] : offset, bigEndian);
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
