/*
 * Reads the resolution and the embedded profile from fixed places in a bitmap's header; a header
 * too short for them is passed over quietly, and only a damaged profile gets a note.
 */
#include "host/containers/bmp_metadata.h"

namespace {

const size_t fileHeaderBytes = 14;
const uint32_t infoHeaderBytes = 40, v5HeaderBytes = 124;
const uint32_t embeddedProfile = 0x4D424544;  // 'MBED'

}  // namespace

void ReadBmpMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes)
{
    // The first page must exist already. Its resolution is set in dots per inch: 2835 pixels per
    // metre times 0.0254 make about 72.
    PageMetadata& page = metadata->pages[0];
    uint32_t headerSize = 0, x = 0, y = 0;
    if (!ReadLe32(file, fileHeaderBytes, &headerSize) || headerSize < infoHeaderBytes)
        return;
    // The counts are signed; a negative one names no resolution.
    if (ReadLe32(file, fileHeaderBytes + 24, &x) && ReadLe32(file, fileHeaderBytes + 28, &y) && x > 0 && y > 0 &&
        x <= 0x7FFFFFFF && y <= 0x7FFFFFFF)
        page.resolution = Resolution{1, x * 0.0254, y * 0.0254};
    uint32_t type = 0, profileAt = 0, profileSize = 0;
    if (headerSize < v5HeaderBytes || !ReadLe32(file, fileHeaderBytes + 56, &type) || type != embeddedProfile)
        return;
    // Testing profileAt against the file's size first keeps its sum with the 14 header bytes from
    // wrapping where size_t has 32 bits.
    ByteSpan profile;
    // The profile's offset counts from the start of the header.
    if (ReadLe32(file, fileHeaderBytes + 112, &profileAt) && ReadLe32(file, fileHeaderBytes + 116, &profileSize) &&
        profileAt <= file.size && SubSpan(file, fileHeaderBytes + size_t(profileAt), profileSize, &profile) &&
        IsIccProfile(profile))
        page.profile = CopyOf(profile);
    else
        notes->Add("the bitmap's colour profile is damaged and is not kept");
}
