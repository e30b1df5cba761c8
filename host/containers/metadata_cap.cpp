/*
 * Holds one image's carried metadata to a budget of bytes. CapCarriedMetadata offers each part's
 * size to a single MetadataAllowance in a fixed order, so the kinds offered first have first claim
 * on the room. The allowance only counts; its caller clears or leaves out what was refused, and
 * one note at the end reports it. CarriedMetadataBytes sums the same parts and changes nothing.
 */
#include "host/containers/metadata_cap.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

size_t FieldBytes(const std::vector<TiffField>& fields)
{
    size_t bytes = 0;
    for (const TiffField& field : fields)
        bytes += field.value.size();
    return bytes;
}

size_t PartsBytes(const std::vector<Bytes>& parts)
{
    size_t bytes = 0;
    for (const Bytes& part : parts)
        bytes += part.size();
    return bytes;
}

// Keeps the parts that fit, in their order.
template <typename Part, typename Size>
void CapParts(MetadataAllowance* allowance, std::vector<Part>* parts, Size size)
{
    std::vector<Part> kept;
    // A refused part does not end the loop, since a smaller one may still fit: with 10 MiB left,
    // parts of 12, 6 and 5 MiB leave just the 6.
    for (Part& part : *parts)
        if (allowance->Take(size(part)))
            kept.push_back(std::move(part));
    parts->swap(kept);
}

size_t PartSize(const Bytes& part)
{
    return part.size();
}

size_t FieldSize(const TiffField& field)
{
    return field.value.size();
}

int IsProfileChunk(const Bytes& chunk)
{
    // A stored chunk begins with its four length bytes, so the type is at bytes 4 to 7; the size
    // test must come first.
    return chunk.size() >= 8 && memcmp(&chunk[4], "iCCP", 4) == 0;
}

}  // namespace

int MetadataAllowance::Take(size_t bytes)
{
    // `used` never passes the cap, so this subtraction cannot wrap, as used + bytes could for a
    // huge size.
    if (bytes > carriedMetadataMost - used) {
        ++dropped;
        return 0;
    }
    used += bytes;
    return 1;
}

void MetadataAllowance::Name(MetadataNotes* notes) const
{
    if (dropped > 0)
        notes->Add("metadata past " + std::to_string(carriedMetadataMost >> 20) + " MiB for one image is not kept");
}

size_t CarriedMetadataBytes(const ImageMetadata& metadata)
{
    size_t bytes = metadata.exif.size() + PartsBytes(metadata.jpegSegments) + PartsBytes(metadata.pngChunks) +
                   PartsBytes(metadata.gif.extensions);
    for (const PageMetadata& page : metadata.pages)
        bytes += page.profile.size() + FieldBytes(page.tiffResolution) + FieldBytes(page.tiffFields);
    return bytes;
}

void CapCarriedMetadata(ImageMetadata* metadata, MetadataNotes* notes)
{
    MetadataAllowance allowance;
    if (!allowance.Take(metadata->exif.size()))
        metadata->exif.clear();
    for (PageMetadata& page : metadata->pages) {
        if (!allowance.Take(page.profile.size()))
            page.profile.clear();
        CapParts(&allowance, &page.tiffResolution, FieldSize);
        CapParts(&allowance, &page.tiffFields, FieldSize);
    }
    CapParts(&allowance, &metadata->jpegSegments, PartSize);
    // Asked before the chunks are capped, since afterwards a dropped profile chunk looks like one
    // that never was.
    const int hadProfileChunk =
        std::any_of(metadata->pngChunks.begin(), metadata->pngChunks.end(), IsProfileChunk);
    CapParts(&allowance, &metadata->pngChunks, PartSize);
    // The decoder's copy of a profile whose chunk is dropped is not taken either.
    if (hadProfileChunk && !metadata->pages.empty() &&
        std::none_of(metadata->pngChunks.begin(), metadata->pngChunks.end(), IsProfileChunk))
        metadata->pages[0].profileInDecoder = 0;
    CapParts(&allowance, &metadata->gif.extensions, PartSize);
    allowance.Name(notes);
}
