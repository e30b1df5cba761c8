/*
 * Parses TIFF directories into entry lists and writes new ones. Reading starts with the header,
 * which yields the byte order and first offset that the directory readers take; each directory's
 * `next` then leads to the following one. Entry values are views into the bytes parsed, so those
 * bytes must outlive the TiffIfd. A directory read through a callback is first packed into a small
 * buffer, so that one parser serves both cases. Writing computes the whole placement before it
 * appends a byte.
 */
#include "host/containers/tiff_ifd.h"

#include <algorithm>
#include <cstdint>

#include "host/containers/image_metadata.h"

namespace {

// Two bytes of tag, two of type, four of count and four of value or offset: the reads at +2, +4
// and +8 below rest on this layout.
const size_t entryBytes = 12;

// *file holds the file from byte `base` on.
void AlignToWord(Bytes* file, uint64_t base)
{
    // Parity is that of the position in the whole file: with a base of 101 and nothing in *file
    // yet, one byte of padding is due.
    if ((base + file->size()) % 2 != 0)
        file->push_back(0);
}

}  // namespace

int ReadTiffHeader(ByteSpan file, int* bigEndian, uint32_t* firstIfd)
{
    uint32_t magic = 0;
    if (StartsWith(file, "II", 2))
        *bigEndian = 0;
    else if (StartsWith(file, "MM", 2))
        *bigEndian = 1;
    else
        return 0;
    // The two letters of the mark are equal, so they read alike in either order; the 42 is the
    // first number that depends on it.
    return Read16(file, 2, *bigEndian, &magic) && magic == 42 && Read32(file, 4, *bigEndian, firstIfd);
}

size_t TiffTypeSize(uint32_t type)
{
    // Indexed by the type number: 5 gives 8 bytes, while 0 and whatever lies past the table's end
    // give 0.
    static const size_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < sizeof sizes / sizeof sizes[0] ? sizes[type] : 0;
}

int ReadTiffIfd(ByteSpan file, int bigEndian, uint32_t offset, TiffIfd* ifd)
{
    std::vector<uint32_t> outside;
    // The strict form: one value out of bounds fails the call, although *ifd has been filled by
    // then.
    return ReadTiffIfdEntries(file, bigEndian, offset, ifd, &outside) && outside.empty();
}

int ReadTiffIfdEntries(ByteSpan file, int bigEndian, uint32_t offset, TiffIfd* ifd, std::vector<uint32_t>* outside)
{
    uint32_t count = 0;
    if (!Read16(file, offset, bigEndian, &count))
        return 0;
    ByteSpan entries;
    // The count has 16 bits, so the table is at most 65535 * 12 = 786420 bytes and the product
    // cannot overflow.
    if (!SubSpan(file, size_t(offset) + 2, count * entryBytes, &entries))
        return 0;
    ifd->at = offset;
    ifd->entries.clear();
    ifd->nextAt = size_t(offset) + 2 + count * entryBytes;
    // The link's four bytes must be there too. *ifd has already been changed when this fails, so
    // its content means nothing after a 0.
    if (!Read32(file, ifd->nextAt, bigEndian, &ifd->next))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = i * entryBytes;
        TiffEntry entry = {0, 0, 0, ByteSpan{nullptr, 0}};
        Read16(entries, at, bigEndian, &entry.tag);
        Read16(entries, at + 2, bigEndian, &entry.type);
        Read32(entries, at + 4, bigEndian, &entry.count);
        // Taken in 64 bits, since a 32-bit count times 8 can pass 4 GiB; it is compared with the
        // file's size before it is narrowed to size_t.
        const uint64_t bytes = uint64_t(entry.count) * TiffTypeSize(entry.type);
        uint32_t valueAt = 0;
        Read32(entries, at + 8, bigEndian, &valueAt);
        if (bytes <= 4) {
            // A short value starts at the first of the four bytes in both byte orders: one SHORT
            // takes bytes 8 and 9 of its entry. An unknown type has 0 bytes, so its entry is kept
            // with an empty value.
            SubSpan(entries, at + 8, size_t(bytes), &entry.value);
        } else if (bytes > file.size || !SubSpan(file, valueAt, size_t(bytes), &entry.value)) {
            outside->push_back(entry.tag);
            continue;
        }
        ifd->entries.push_back(entry);
    }
    return 1;
}

size_t TiffEntryAt(ByteSpan file, int bigEndian, uint32_t ifdAt, uint32_t tag)
{
    uint32_t count = 0, entryTag = 0;
    Read16(file, ifdAt, bigEndian, &count);
    for (uint32_t i = 0; i < count; ++i) {
        // At least 2 for any entry, so a result of 0 cannot be mistaken for a position.
        const size_t at = size_t(ifdAt) + 2 + i * entryBytes;
        if (Read16(file, at, bigEndian, &entryTag) && entryTag == tag && at + entryBytes <= file.size)
            return at;
    }
    return 0;
}

int ReadTiffIfdAt(const TiffReadAt& read, uint64_t fileSize, int bigEndian, uint32_t offset, TiffIfd* ifd,
                  Bytes* held)
{
    // The directory and its values gathered into *held, the values after
    // the directory and its entries pointed at them, then read as a file.
    uint8_t countBytes[2];
    uint32_t count = 0;
    if (uint64_t(offset) + 2 > fileSize || !read(offset, 2, countBytes) ||
        !Read16(ByteSpan{countBytes, 2}, 0, bigEndian, &count))
        return 0;
    // Count, entries and link: one entry makes 2 + 12 + 4 = 18 bytes.
    const size_t directoryBytes = 2 + count * entryBytes + 4;
    if (uint64_t(offset) + directoryBytes > fileSize)
        return 0;
    held->assign(directoryBytes, 0);
    if (!read(offset, directoryBytes, held->data()))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 2 + i * entryBytes;
        uint32_t type = 0, values = 0, valueAt = 0;
        Read16(SpanOf(*held), at + 2, bigEndian, &type);
        Read32(SpanOf(*held), at + 4, bigEndian, &values);
        const uint64_t bytes = uint64_t(values) * TiffTypeSize(type);
        if (bytes <= 4)
            continue;
        Read32(SpanOf(*held), at + 8, bigEndian, &valueAt);
        // The second limit keeps each new offset within the 32 bits that the entry has for it.
        if (valueAt + bytes > fileSize || held->size() + bytes > UINT32_MAX)
            return 0;
        const size_t movedTo = held->size();
        held->resize(movedTo + size_t(bytes));
        if (!read(valueAt, size_t(bytes), held->data() + movedTo))
            return 0;
        // The entry now names the value's place in *held: with one entry, a rational moves to
        // offset 18 and *held grows to 26 bytes.
        Patch32(held, at + 8, uint32_t(movedTo), bigEndian);
    }
    // Parsed only once *held has stopped growing, because a resize may move its bytes and leave
    // the entries' spans dangling.
    if (!ReadTiffIfd(SpanOf(*held), bigEndian, 0, ifd))
        return 0;
    // The parser saw the directory at 0, so its positions are put back to those of the real file;
    // `next` was never altered and needs no such step.
    ifd->at = offset;
    ifd->nextAt = size_t(offset) + 2 + count * entryBytes;
    return 1;
}

const TiffEntry* FindTiffEntry(const TiffIfd& ifd, uint32_t tag)
{
    // A scan in directory order, so it needs no sorted entries and a repeated tag gives its first.
    // The pointer is good only while ifd.entries stays unchanged.
    for (const TiffEntry& entry : ifd.entries)
        if (entry.tag == tag)
            return &entry;
    return nullptr;
}

int TiffEntryNumber(const TiffEntry& entry, int bigEndian, uint32_t* value)
{
    if (entry.count != 1)
        return 0;
    if (entry.type == TiffShort)
        return Read16(entry.value, 0, bigEndian, value);
    if (entry.type == TiffLong)
        return Read32(entry.value, 0, bigEndian, value);
    return 0;
}

int TiffEntryNumbers(const TiffEntry& entry, int bigEndian, std::vector<uint32_t>* values)
{
    if (entry.type != TiffShort && entry.type != TiffLong)
        return 0;
    const size_t size = TiffTypeSize(entry.type);
    // A count of 0 succeeds with an empty list, so callers must check before they take the first
    // value.
    values->assign(entry.count, 0);
    for (uint32_t i = 0; i < entry.count; ++i) {
        const int read = size == 2 ? Read16(entry.value, i * size, bigEndian, &(*values)[i])
                                   : Read32(entry.value, i * size, bigEndian, &(*values)[i]);
        if (!read)
            return 0;
    }
    return 1;
}

int TiffEntryRational(const TiffEntry& entry, int bigEndian, uint32_t index, double* value)
{
    uint32_t numerator = 0, denominator = 0;
    // Rational 1 is read from bytes 8 to 15. *value is set only when every check has passed.
    if (entry.type != TiffRational || index >= entry.count ||
        !Read32(entry.value, size_t(index) * 8, bigEndian, &numerator) ||
        !Read32(entry.value, size_t(index) * 8 + 4, bigEndian, &denominator) || denominator == 0)
        return 0;
    *value = double(numerator) / double(denominator);
    return 1;
}

Bytes SwapTiffValue(ByteSpan value, uint32_t type)
{
    // A rational is two LONGs, each turned on its own.
    const size_t unit = type == TiffRational || type == 10 ? 4 : TiffTypeSize(type);
    Bytes swapped = CopyOf(value);
    if (unit > 1)
        for (size_t at = 0; at + unit <= swapped.size(); at += unit)
            std::reverse(swapped.begin() + at, swapped.begin() + at + unit);
    return swapped;
}

uint32_t AppendTiffIfd(Bytes* file, int bigEndian, std::vector<TiffWriteEntry> entries, uint32_t next,
                       size_t* nextAt, uint64_t base)
{
    const auto byTag = [](const TiffWriteEntry& a, const TiffWriteEntry& b) { return a.tag < b.tag; };
    // Stable, so that among equal tags the one the caller gave first stays in front and is the one
    // that unique keeps.
    std::stable_sort(entries.begin(), entries.end(), byTag);
    const auto sameTag = [](const TiffWriteEntry& a, const TiffWriteEntry& b) { return a.tag == b.tag; };
    entries.erase(std::unique(entries.begin(), entries.end(), sameTag), entries.end());
    // Rounded up to an even offset: 101 bytes so far put the directory at 102, and two entries
    // then end the table at 102 + 2 + 24 + 4 = 132.
    const uint64_t ifdAt = base + file->size() + (base + file->size()) % 2;
    const uint64_t tableEnd = ifdAt + 2 + entries.size() * entryBytes + 4;
    uint64_t end = tableEnd;
    for (const TiffWriteEntry& entry : entries)
        if (entry.value.size() > 4 && entry.valueAt == 0)
            end += end % 2 + entry.value.size();
    if (entries.size() > tiffIfdEntriesMost || end > UINT32_MAX)
        return 0;

    AlignToWord(file, base);
    Put16(file, uint32_t(entries.size()), bigEndian);
    uint64_t valueAt = tableEnd;
    for (const TiffWriteEntry& entry : entries) {
        Put16(file, entry.tag, bigEndian);
        Put16(file, entry.type, bigEndian);
        Put32(file, entry.count, bigEndian);
        if (entry.value.size() <= 4) {
            Append(file, SpanOf(entry.value));
            file->insert(file->end(), 4 - entry.value.size(), 0);
        } else if (entry.valueAt != 0) {
            Put32(file, entry.valueAt, bigEndian);
        } else {
            // Must follow the same rounding as the sum above and the appending below, or offsets
            // miss their values: after a table ending at 132, a value of 5 bytes goes to 132 and
            // the next to 138.
            valueAt += valueAt % 2;
            Put32(file, uint32_t(valueAt), bigEndian);
            valueAt += entry.value.size();
        }
    }
    Put32(file, next, bigEndian);
    if (nextAt != nullptr)
        *nextAt = size_t(tableEnd - 4);
    for (const TiffWriteEntry& entry : entries) {
        if (entry.value.size() <= 4 || entry.valueAt != 0)
            continue;
        AlignToWord(file, base);
        Append(file, SpanOf(entry.value));
    }
    return uint32_t(ifdAt);
}

int ReadTiffResolution(const TiffIfd& ifd, int bigEndian, Resolution* resolution)
{
    const TiffEntry* x = FindTiffEntry(ifd, 282);
    const TiffEntry* y = FindTiffEntry(ifd, 283);
    const TiffEntry* unitEntry = FindTiffEntry(ifd, 296);
    uint32_t unit = 2;  // inches, when the directory does not say
    if (unitEntry != nullptr && !TiffEntryNumber(*unitEntry, bigEndian, &unit))
        return 0;
    double dotsX = 0, dotsY = 0;
    if (x == nullptr || y == nullptr || !TiffEntryRational(*x, bigEndian, 0, &dotsX) ||
        !TiffEntryRational(*y, bigEndian, 0, &dotsY) || dotsX <= 0 || dotsY <= 0 || (unit != 2 && unit != 3))
        return 0;
    // Dots per centimetre become dots per inch: 100 gives 254.
    const double perInch = unit == 3 ? 2.54 : 1.0;
    *resolution = Resolution{1, dotsX * perInch, dotsY * perInch};
    return 1;
}
