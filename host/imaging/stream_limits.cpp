#include "host/imaging/stream_limits.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "host/imaging/imaging.h"

namespace {

const long long mebibyte = 1LL << 20;
// What else the process holds beside an image's: the program, the module,
// the imaging component's own tables.
const long long processMargin = 16 * mebibyte;

long long RowBytes(uint32_t width, uint32_t bitsPerPixel)
{
    return (static_cast<long long>(width) * bitsPerPixel + 7) / 8;
}

long long Pixels(const PictureLayout& picture)
{
    return static_cast<long long>(picture.width) * picture.height;
}

// Measured under Wine 8, reading 16-row strips through a converter: the
// PNG, JPEG and GIF decoders decode the whole image (every frame of a GIF)
// as they are made and keep it as stored; the BMP decoder copies the whole
// image at the first read; the TIFF decoder reads uncompressed strips as
// asked and decodes a compressed one whole, holding it beside its
// compressed bytes.
long long DecoderCopy(ImageContainer input, const std::vector<PictureLayout>& pictures)
{
    long long bytes = 0;
    for (const PictureLayout& picture : pictures) {
        switch (input) {
        case ContainerPng:
        case ContainerJpeg:
            bytes = std::max(bytes, SaturatedProduct(RowBytes(picture.width, picture.bitsPerPixel), picture.height));
            break;
        case ContainerGif:
            bytes += Pixels(picture);
            break;
        case ContainerBmp:
            bytes = std::max(bytes, SaturatedProduct((RowBytes(picture.width, picture.bitsPerPixel) + 3) / 4 * 4,
                                                     picture.height));
            break;
        case ContainerTiff:
            if (picture.compressed)
                bytes = std::max(bytes, SaturatedSum(static_cast<long long>(picture.largestStrip),
                                                     SaturatedProduct(RowBytes(picture.width, picture.bitsPerPixel),
                                                                      picture.rowsPerStrip)));
            break;
        case ContainerUnknown:
            break;
        }
    }
    return bytes;
}

// Measured likewise: the PNG and JPEG encoders stream, the TIFF encoder holds
// about 1.1 times the image until it is committed, the BMP encoder the whole
// image and the GIF encoder every frame from its size on; a GIF frame made
// from another format has its palette made from a whole copy first.
long long EncoderCopy(ImageContainer input, const std::vector<PictureLayout>& pictures, ImageContainer output)
{
    // Three bytes a pixel, four where a picture may have alpha.
    const auto bytesPerPixel = [](const PictureLayout& picture) { return picture.alpha ? 4LL : 3LL; };
    long long bytes = 0;
    switch (output) {
    case ContainerPng:
    case ContainerJpeg:
        return mebibyte;
    case ContainerTiff:
        for (const PictureLayout& picture : pictures)
            bytes = SaturatedSum(bytes, SaturatedProduct(Pixels(picture), bytesPerPixel(picture) * 11) / 10);
        return bytes;
    case ContainerBmp:
        return SaturatedProduct(Pixels(pictures[0]), bytesPerPixel(pictures[0]));
    case ContainerGif:
        for (const PictureLayout& picture : pictures)
            bytes = SaturatedSum(bytes, SaturatedProduct(Pixels(picture), input == ContainerGif ? 1 : 5));
        return bytes;
    case ContainerUnknown:
        break;
    }
    return 0;
}

std::wstring Subject(const std::vector<PictureLayout>& pictures)
{
    if (pictures.size() == 1)
        return std::to_wstring(pictures[0].width) + L" x " + std::to_wstring(pictures[0].height) + L" pixels is";
    return L"its " + std::to_wstring(pictures.size()) + L" pictures are";
}

// The largest block that can be reserved now, to `granularity`.
long long LargestReservable(long long granularity)
{
    long long low = 0, high = 1LL << 32;
    while (high - low > granularity) {
        const long long size = (low + high) / 2 / granularity * granularity;
        void* block = size > 0 ? VirtualAlloc(nullptr, SIZE_T(size), MEM_RESERVE, PAGE_NOACCESS) : nullptr;
        if (block != nullptr) {
            VirtualFree(block, 0, MEM_RELEASE);
            low = size;
        } else {
            high = size;
        }
    }
    return low;
}

}  // namespace

long long SaturatedProduct(long long a, long long b)
{
    return a != 0 && b > LLONG_MAX / a ? LLONG_MAX : a * b;
}

long long SaturatedSum(long long a, long long b)
{
    return a > LLONG_MAX - b ? LLONG_MAX : a + b;
}

std::wstring MiBText(long long bytes)
{
    return std::to_wstring(bytes / mebibyte + (bytes % mebibyte != 0)) + L" MiB";
}

int StripRows(int width, int height, int bytesPerPixel, long long bytes)
{
    const long long row = std::max(1LL, static_cast<long long>(width) * bytesPerPixel);
    return int(std::clamp<long long>(bytes / row, 1, std::max(height, 1)));
}

// Measured by reserving, not by VirtualQuery: Wine reports the upper half of
// a large address aware process's space as reserved, and hands it out all
// the same (under Wine 8, 987 MiB "free" in one piece beside 2015 MiB
// "reserved", of which a 1.8 GiB block could be had). Only blocks of 64 MiB
// and more are counted, and taken while they are counted: the smaller ones
// stay free for whatever else runs meanwhile.
AddressSpace MeasureAddressSpace()
{
    const long long granularity = 16 * mebibyte, smallest = 64 * mebibyte;
    AddressSpace space = {0, 0};
    std::vector<void*> taken;
    for (;;) {
        const long long size = LargestReservable(granularity);
        void* block = size >= smallest ? VirtualAlloc(nullptr, SIZE_T(size), MEM_RESERVE, PAGE_NOACCESS) : nullptr;
        if (block == nullptr)
            break;
        taken.push_back(block);
        space.free += size;
        space.largest = std::max(space.largest, size);
    }
    for (void* block : taken)
        VirtualFree(block, 0, MEM_RELEASE);
    return space;
}

StreamSizes SmallStreamSizes(long long bytes)
{
    StreamSizes sizes;
    sizes.spoolMemory = std::min(sizes.spoolMemory, bytes);
    sizes.sourceStrip = std::min(sizes.sourceStrip, bytes);
    sizes.writerStrip = std::min(sizes.writerStrip, bytes);
    return sizes;
}

StreamCost EstimateStreamCost(ImageContainer input, const std::vector<PictureLayout>& pictures,
                              ImageContainer output, const StreamSizes& sizes)
{
    long long widest = 0;
    for (const PictureLayout& picture : pictures)
        widest = std::max<long long>(widest, picture.width);
    // Two strips each way (the strip and what it is made into), and the module's row buffer.
    const long long strips =
        2 * std::max(sizes.sourceStrip, widest * 4) + 2 * std::max(sizes.writerStrip, widest * 4);
    return StreamCost{DecoderCopy(input, pictures), EncoderCopy(input, pictures, output),
                      sizes.spoolMemory + strips + widest * 6 + 100};
}

long long StreamHolds(const StreamCost& cost)
{
    return SaturatedSum(std::max(cost.decoder, cost.encoder), cost.working);
}

std::wstring StreamRefusal(const StreamCost& cost, const AddressSpace& space, ImageContainer input,
                           ImageContainer output, const std::vector<PictureLayout>& pictures)
{
    const int decoderLarger = cost.decoder >= cost.encoder;
    const long long block = decoderLarger ? cost.decoder : cost.encoder;
    const std::wstring holder = L"the " + WidenNote(ContainerName(decoderLarger ? input : output)) +
                                (decoderLarger ? L" decoder" : L" encoder");
    const std::wstring ofThem = pictures.size() == 1 ? L" of it" : L" of them";
    for (const PictureLayout& picture : pictures)
        if (picture.width > streamedWidthMost)
            return Subject(pictures) + L" too large for this host: rows of " + std::to_wstring(picture.width) +
                   L" pixels are wider than the " + std::to_wstring(streamedWidthMost) + L" it streams";
    if (block > space.largest)
        return Subject(pictures) + L" too large for this host: " + holder + L" holds " + MiBText(block) + ofThem +
               L" in one block, and the largest free block of the address space is " + MiBText(space.largest);
    if (SaturatedSum(StreamHolds(cost), processMargin) > space.free)
        return Subject(pictures) + L" too large for this host: " + holder + L" holds " + MiBText(block) + ofThem +
               L", monohost " + MiBText(cost.working) + L" more, and the address space has " + MiBText(space.free) +
               L" free";
    return L"";
}
