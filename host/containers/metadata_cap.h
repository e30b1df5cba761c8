#pragma once
// The cap on what one image carries besides its pixels. A small hostile file
// can name one large value many times over (every page of a TIFF, every
// entry of a directory pointing at the same bytes), and whatever is kept is
// held in memory and written out again: past the cap, parts are dropped, and
// named once.
#include <cstddef>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/containers/metadata_notes.h"

const size_t carriedMetadataMost = size_t(32) << 20;

// What the parts taken so far hold of the cap, as a file is read.
class MetadataAllowance {
public:
    // 1 when `bytes` more fit, and counts them; else 0, the part dropped.
    int Take(size_t bytes);
    // The one note that says parts were dropped, when any were.
    void Name(MetadataNotes* notes) const;

private:
    size_t used = 0;
    size_t dropped = 0;
};

// The bytes an image's metadata carries: EXIF data, profiles, TIFF fields,
// JPEG segments, PNG chunks and GIF extensions.
size_t CarriedMetadataBytes(const ImageMetadata& metadata);
// Drops the parts past the cap, in that order, page by page.
void CapCarriedMetadata(ImageMetadata* metadata, MetadataNotes* notes);
