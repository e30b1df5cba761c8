#pragma once
// An image as monohost holds it: every picture that the imaging component
// decodes of a file (each page of a TIFF, each frame of a GIF) as
// blue-green-red rows, with the alpha behind them when the picture has one,
// what the file held besides its pixels (image_metadata.h), and how a JPEG
// was coded (jpeg_coding.h). An image too large to hold whole is streamed
// (stream_limits.h): its pages are decoded from its file while the module
// filters them, into spools.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/containers/jpeg_coding.h"
#include "host/imaging/row_spool.h"

struct ImagePage {
    int width;
    int height;
    int channels;  // 3: blue, green, red; 4: blue, green, red, alpha
    std::vector<unsigned char> pixels;  // height rows of width * channels bytes, top row first
    int bilevel = 0;  // the decoder's pixels were one bit each, black or white
    std::shared_ptr<RowSpool> spool = nullptr;  // streamed: the filtered rows, once filtered; pixels stays empty
};

struct HostImage {
    std::vector<ImagePage> pages;  // at least one once read
    ImageMetadata metadata;        // its pages match these, one to one
    JpegCoding jpegCoding = {};    // a JPEG input's quality and sampling, for a JPEG output
    // Streamed: the file its pages are decoded from, what it holds at most
    // at once, and the bits of a sample its container names (0: none), for
    // the messages of its decoding.
    std::wstring streamedFrom;
    long long streamBytes = 0;
    uint32_t sampleBits = 0;
};

// An image held whole is in the host's 32-bit address space, and the module
// needs a row buffer of width * 6 + 100 bytes; both fit with room to spare
// below this bound on the bytes of all its pages, decoded at four a pixel
// (the bound of an image whose headers name no size; a larger one that names
// it is streamed).
const long long maxImageBytes = 256LL * 1024 * 1024;
// The file is held too while its pictures are decoded.
const long long maxFileBytes = 2 * maxImageBytes;
// Each picture is a call of the module, and its metadata a record.
const unsigned maxPages = 65535;

long long HostImageBytes(const HostImage& image);  // the pixel bytes of all its pages, or what it streams
int IsStreamed(const HostImage& image);
const wchar_t* PageNoun(const HostImage& image);   // "frame" for a GIF's pictures, else "page"
// Whether each of `count` blue-green-red pixels is grey, and their one byte each.
int AllGrey(const unsigned char* pixels, size_t count);
void GreyBytes(const unsigned char* pixels, size_t count, unsigned char* grey);
// A page whose every pixel is grey (as the black-and-white modes make them) as
// one byte a pixel in *grey: 1, or 0 when it has alpha or a coloured pixel.
int GreyPlane(const ImagePage& page, std::vector<unsigned char>* grey);
