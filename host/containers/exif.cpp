#include "host/containers/exif.h"

#include "host/containers/tiff_ifd.h"

namespace {

const uint32_t exifIfdTag = 34665, gpsIfdTag = 34853, interoperabilityIfdTag = 40965;

// The directory that `tag` in `ifd` points to, when there is one, is sound.
int SubIfdSound(ByteSpan exif, int bigEndian, const TiffIfd& ifd, uint32_t tag, TiffIfd* sub)
{
    const TiffEntry* entry = FindTiffEntry(ifd, tag);
    uint32_t offset = 0;
    sub->entries.clear();
    if (entry == nullptr)
        return 1;
    return TiffEntryNumber(*entry, bigEndian, &offset) && ReadTiffIfd(exif, bigEndian, offset, sub);
}

}  // namespace

int ReadExif(ByteSpan exif, int* orientation, Resolution* resolution)
{
    int bigEndian = 0;
    uint32_t first = 0;
    TiffIfd ifd0, exifIfd, gpsIfd, interoperabilityIfd;
    if (!ReadTiffHeader(exif, &bigEndian, &first) || !ReadTiffIfd(exif, bigEndian, first, &ifd0) ||
        !SubIfdSound(exif, bigEndian, ifd0, exifIfdTag, &exifIfd) ||
        !SubIfdSound(exif, bigEndian, ifd0, gpsIfdTag, &gpsIfd) ||
        !SubIfdSound(exif, bigEndian, exifIfd, interoperabilityIfdTag, &interoperabilityIfd))
        return 0;
    *orientation = 0;
    const TiffEntry* entry = FindTiffEntry(ifd0, 274);
    uint32_t value = 0;
    if (entry != nullptr && TiffEntryNumber(*entry, bigEndian, &value) && value >= 1 && value <= 8)
        *orientation = int(value);
    *resolution = Resolution{0, 0, 0};
    ReadTiffResolution(ifd0, bigEndian, resolution);
    return 1;
}

int DropExifThumbnail(Bytes* exif)
{
    int bigEndian = 0;
    uint32_t first = 0;
    TiffIfd ifd0;
    if (!ReadTiffHeader(SpanOf(*exif), &bigEndian, &first) || !ReadTiffIfd(SpanOf(*exif), bigEndian, first, &ifd0) ||
        ifd0.next == 0)
        return 0;
    Patch32(exif, ifd0.nextAt, 0, bigEndian);
    return 1;
}

Bytes OrientationExif(int orientation)
{
    Bytes exif = {'I', 'I', 42, 0, 8, 0, 0, 0};
    Bytes value;
    PutLe16(&value, uint32_t(orientation));
    AppendTiffIfd(&exif, 0, {TiffWriteEntry{274, TiffShort, 1, value}}, 0);
    return exif;
}
