#pragma once
// What an image takes of the 32-bit process's address space, and whether it
// fits, decided before any of it is decoded. An image whose pixels fit
// heldImageBytes is held whole as it is read; a larger one is streamed: its
// rows go from the decoder through the module into a spool and from there to
// the encoder, a few strips at a time, so that what it takes is what the
// imaging component's decoder and encoder hold by themselves (measured under
// Wine 8: stream_limits.cpp) and a few strips of monohost's own.
#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/containers/picture_layout.h"

// Four bytes a pixel, all pages together: an image held whole is decoded,
// filtered and encoded as one block, quickly, side by side with others.
const long long heldImageBytes = 64LL << 20;

// The sizes of what a streamed image holds of its own: the spool of its
// filtered rows keeps `spoolMemory` in memory and the rest in a temporary
// file; its pages are decoded in strips of `sourceStrip` bytes and encoded in
// strips of `writerStrip` (larger: the TIFF encoder holds a little more for
// every strip it is given).
struct StreamSizes {
    long long spoolMemory = 16LL << 20;
    long long sourceStrip = 4LL << 20;
    long long writerStrip = 8LL << 20;
};
// A streamed picture's rows are at most this many pixels wide: every buffer of
// monohost's, the module's and the codecs' holds whole rows, a few
// megabytes each at this width.
const long long streamedWidthMost = 1LL << 20;

// The sizes that headers name multiplied out and added up, or LLONG_MAX where
// that would pass it: a picture of 2^31 x 2^31 pixels, or rows of 2^32 bits a
// pixel, name more bytes than a long long holds. Of numbers from 0 up.
long long SaturatedProduct(long long a, long long b);
long long SaturatedSum(long long a, long long b);

// Each at most `bytes`, so that a test streams a small image in many strips.
StreamSizes SmallStreamSizes(long long bytes);

// The rows of at most `bytes` (at least one) of a picture `width` pixels wide
// at `bytesPerPixel`, and no more than its height.
int StripRows(int width, int height, int bytesPerPixel, long long bytes);

struct AddressSpace {
    long long free;     // all the free address space
    long long largest;  // its largest free block: the most one allocation can have
};
AddressSpace MeasureAddressSpace();

struct StreamCost {
    long long decoder;  // the decoder's own copy, one block, from its making until the page is read
    long long encoder;  // the encoder's, one block, while the image is written
    long long working;  // monohost's strips, the spool's memory and the module's row buffer
};

StreamCost EstimateStreamCost(ImageContainer input, const std::vector<PictureLayout>& pictures,
                              ImageContainer output, const StreamSizes& sizes);
// A size in words, rounded up to whole mebibytes: "257 MiB".
std::wstring MiBText(long long bytes);
// The most the image holds at once: its budget in a batch.
long long StreamHolds(const StreamCost& cost);
// Empty when the image fits the address space; else why not, with the figures.
std::wstring StreamRefusal(const StreamCost& cost, const AddressSpace& space, ImageContainer input,
                           ImageContainer output, const std::vector<PictureLayout>& pictures);
