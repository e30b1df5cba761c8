#pragma once
// Image files through the Windows Imaging Component: every picture it decodes
// (each page of a TIFF, each frame of a GIF) is read into blue-green-red rows
// (with the alpha behind them when the picture has one), and written back in
// the format that the file name's extension names, with what the file held
// besides its pixels wherever that format can hold it (image_metadata.h).
// Each call makes its own imaging factory: any thread that has initialised
// COM (StartImaging) may read and write images at the same time as another.
#include <functional>
#include <string>
#include <vector>

#include "host/containers/image_metadata.h"

struct ImagePage {
    int width;
    int height;
    int channels;  // 3: blue, green, red; 4: blue, green, red, alpha
    std::vector<unsigned char> pixels;  // height rows of width * channels bytes, top row first
};

struct HostImage {
    std::vector<ImagePage> pages;  // at least one once read
    ImageMetadata metadata;        // its pages match these, one to one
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

int StartImaging();  // 1 when COM is initialised on this thread and the imaging component works
void StopImaging();
// Each names the cause in *error when it fails, and adds what it could not
// keep of the file or had to change to *warnings, one line each. `reserve`,
// when given, is called once the sizes of the image's pictures are known, with
// the bytes that will hold their pixels, before those are taken; it may wait,
// and 0 gives up the read.
int ReadImage(const std::wstring& path, HostImage* image, std::wstring* error, std::vector<std::wstring>* warnings,
              const std::function<int(long long bytes)>& reserve = nullptr);
int WriteImage(const std::wstring& path, const HostImage& image, std::wstring* error,
               std::vector<std::wstring>* warnings);
int IsImageName(const std::wstring& path);  // an extension that WriteImage knows
const wchar_t* ImageExtensions();           // the list of them, for messages
