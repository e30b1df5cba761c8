#pragma once
// The directory structure that TIFF files and EXIF data share: a header naming
// the byte order and the first directory (IFD), and directories of 12-byte
// entries, each a tag, a type, a count and the value itself when it fits in
// four bytes, else the offset of the value. Read over hostile bytes: an entry
// whose value lies outside the file makes its directory unreadable.
#include <cstdint>
#include <vector>

#include "host/containers/byte_order.h"

struct TiffEntry {
    uint32_t tag;
    uint32_t type;
    uint32_t count;
    ByteSpan value;  // inside the file; empty for a type this reader does not know
};

struct TiffIfd {
    size_t at;
    std::vector<TiffEntry> entries;
    uint32_t next;  // the next directory's offset, 0 for none
    size_t nextAt;  // where that offset is stored
};

// A field to write: its value already in the byte order of the file it goes to.
struct TiffWriteEntry {
    uint32_t tag;
    uint32_t type;
    uint32_t count;
    Bytes value;
};

enum TiffType { TiffByte = 1, TiffAscii = 2, TiffShort = 3, TiffLong = 4, TiffRational = 5, TiffUndefined = 7 };

int ReadTiffHeader(ByteSpan file, int* bigEndian, uint32_t* firstIfd);
size_t TiffTypeSize(uint32_t type);  // bytes of one value; 0 for an unknown type
int ReadTiffIfd(ByteSpan file, int bigEndian, uint32_t offset, TiffIfd* ifd);
const TiffEntry* FindTiffEntry(const TiffIfd& ifd, uint32_t tag);
// A SHORT or LONG entry of one value.
int TiffEntryNumber(const TiffEntry& entry, int bigEndian, uint32_t* value);
// Every value of a SHORT or LONG entry.
int TiffEntryNumbers(const TiffEntry& entry, int bigEndian, std::vector<uint32_t>* values);
// The `index`-th rational of a RATIONAL entry, when its denominator is not 0.
int TiffEntryRational(const TiffEntry& entry, int bigEndian, uint32_t index, double* value);
// A value's bytes turned between the two byte orders, unit by unit of its type.
Bytes SwapTiffValue(ByteSpan value, uint32_t type);
// Appends the entries (sorted by tag here) as a new directory whose next
// directory is `next`, values of more than four bytes before it; returns the
// directory's offset, or 0 when the file would pass 4 GiB.
uint32_t AppendTiffIfd(Bytes* file, int bigEndian, std::vector<TiffWriteEntry> entries, uint32_t next);

struct Resolution;
// The directory's XResolution, YResolution and ResolutionUnit as dots per
// inch; 0 when it names none, or none in inches or centimetres.
int ReadTiffResolution(const TiffIfd& ifd, int bigEndian, Resolution* resolution);
