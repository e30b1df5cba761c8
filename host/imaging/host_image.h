#pragma once
// An image as monohost holds it: every picture that the imaging component
// decodes of a file (each page of a TIFF, each frame of a GIF) as
// blue-green-red rows, with the alpha behind them when the picture has one,
// what the file held besides its pixels (image_metadata.h), and how a JPEG
// was coded (jpeg_coding.h).
#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/containers/jpeg_coding.h"

struct ImagePage {
    int width;
    int height;
    int channels;  // 3: blue, green, red; 4: blue, green, red, alpha
    std::vector<unsigned char> pixels;  // height rows of width * channels bytes, top row first
    int bilevel = 0;  // the decoder's pixels were one bit each, black or white
};

struct HostImage {
    std::vector<ImagePage> pages;  // at least one once read
    ImageMetadata metadata;        // its pages match these, one to one
    JpegCoding jpegCoding = {};    // a JPEG input's quality and sampling, for a JPEG output
};

// The host holds the whole image in its 32-bit address space, and the module
// needs a row buffer of width * 6 + 100 bytes; both fit with room to spare
// below this bound on the bytes of all its pages, decoded at four a pixel.
const long long maxImageBytes = 256LL * 1024 * 1024;
// The file is held too while its pictures are decoded.
const long long maxFileBytes = 2 * maxImageBytes;
// Each picture is a call of the module, and its metadata a record.
const unsigned maxPages = 65535;

long long HostImageBytes(const HostImage& image);  // the pixel bytes of all its pages
const wchar_t* PageNoun(const HostImage& image);   // "frame" for a GIF's pictures, else "page"
// A page whose every pixel is grey (as the black-and-white modes make them) as
// one byte a pixel in *grey: 1, or 0 when it has alpha or a coloured pixel.
int GreyPlane(const ImagePage& page, std::vector<unsigned char>* grey);
