#pragma once
// The pictures of an image file as its headers name them, read before any
// decoder is made: their sizes, and how their pixels are stored, which is
// what tells how much a decoder will hold of them. A header that names a
// picture of 100,000 x 100,000 pixels is found here, not by a decoder that
// tries to hold it.
#include <cstdint>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"

struct PictureLayout {
    uint32_t width, height;
    uint32_t bitsPerPixel;   // as stored: 24 for 8-bit RGB, 8 for grey or a palette of 256
    int alpha;               // it may hold an alpha channel, or a transparent palette entry
    // TIFF only (0 elsewhere): the rows of a strip or tile, its height when
    // it is stored in one; the bytes of its largest stored strip or tile;
    // whether those are compressed.
    uint32_t rowsPerStrip;
    uint64_t largestStrip;
    int compressed;
};

// The pictures the file's headers name, in the order a decoder gives them.
// 0 when the container names none, or one without a sound size.
int ReadPictureLayouts(ByteSpan file, ImageContainer container, std::vector<PictureLayout>* pictures);
