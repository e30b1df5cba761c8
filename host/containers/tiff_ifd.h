#pragma once
// The directory structure that TIFF files and EXIF data share: a header naming
// the byte order and the first directory (IFD), and directories of 12-byte
// entries, each a tag, a type, a count and the value itself when it fits in
// four bytes, else the offset of the value. Read over hostile bytes: an entry
// whose value lies outside the file makes its directory unreadable, unless
// the reader asks for such entries to be left out and listed instead.
#include <cstdint>
#include <functional>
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
    // Where the caller has put a value of more than four bytes in the file
    // itself, to stay there; 0: it goes after the directory.
    uint32_t valueAt = 0;
};

enum TiffType {
    TiffByte = 1,
    TiffAscii = 2,
    TiffShort = 3,
    TiffLong = 4,
    TiffRational = 5,
    TiffUndefined = 7,
    TiffIfdOffset = 13,  // a LONG that is the offset of a directory
};

// The 16-bit count that begins a directory.
const size_t tiffIfdEntriesMost = 65535;

int ReadTiffHeader(ByteSpan file, int* bigEndian, uint32_t* firstIfd);
size_t TiffTypeSize(uint32_t type);  // bytes of one value; 0 for an unknown type
int ReadTiffIfd(ByteSpan file, int bigEndian, uint32_t offset, TiffIfd* ifd);
// The same, but an entry whose value lies outside the file is left out and
// its tag added to *outside; 0 only when the table itself does not fit.
int ReadTiffIfdEntries(ByteSpan file, int bigEndian, uint32_t offset, TiffIfd* ifd, std::vector<uint32_t>* outside);
// Where the entry of `tag` in the directory at `ifdAt` begins, or 0.
size_t TiffEntryAt(ByteSpan file, int bigEndian, uint32_t ifdAt, uint32_t tag);
// Bytes of a file too large to hold: `count` of them from `at` into `to`; 0
// when they cannot be read.
typedef std::function<int(uint64_t at, size_t count, uint8_t* to)> TiffReadAt;
// The same directory, of a file of `fileSize` bytes read through `read`: its
// entries' values are held in *held, which must outlive *ifd.
int ReadTiffIfdAt(const TiffReadAt& read, uint64_t fileSize, int bigEndian, uint32_t offset, TiffIfd* ifd,
                  Bytes* held);
const TiffEntry* FindTiffEntry(const TiffIfd& ifd, uint32_t tag);
// A SHORT or LONG entry of one value.
int TiffEntryNumber(const TiffEntry& entry, int bigEndian, uint32_t* value);
// Every value of a SHORT or LONG entry.
int TiffEntryNumbers(const TiffEntry& entry, int bigEndian, std::vector<uint32_t>* values);
// The `index`-th rational of a RATIONAL entry, when its denominator is not 0.
int TiffEntryRational(const TiffEntry& entry, int bigEndian, uint32_t index, double* value);
// A value's bytes turned between the two byte orders, unit by unit of its type.
Bytes SwapTiffValue(ByteSpan value, uint32_t type);
// Appends the entries as a new directory whose next directory is `next`:
// sorted by tag, the first entry of a tag only, values of more than four bytes
// after it. Returns the directory's offset and sets *nextAt to where that link
// is; 0, with the file as it was, when more than tiffIfdEntriesMost entries
// are left or the file would pass 4 GiB. *file holds the file from byte
// `base` on (0: all of it); the offsets are the whole file's.
uint32_t AppendTiffIfd(Bytes* file, int bigEndian, std::vector<TiffWriteEntry> entries, uint32_t next,
                       size_t* nextAt = nullptr, uint64_t base = 0);

struct Resolution;
// The directory's XResolution, YResolution and ResolutionUnit as dots per
// inch; 0 when it names none, or none in inches or centimetres.
int ReadTiffResolution(const TiffIfd& ifd, int bigEndian, Resolution* resolution);
