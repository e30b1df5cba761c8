#pragma once
// Image files through the Windows Imaging Component: whatever it decodes is
// read into blue-green-red rows (with the alpha behind them when the image has
// one), and written back in the format that the file name's extension names.
#include <functional>
#include <string>
#include <vector>

struct HostImage {
    int width;
    int height;
    int channels;  // 3: blue, green, red; 4: blue, green, red, alpha
    std::vector<unsigned char> pixels;  // height rows of width * channels bytes, top row first
};

// The host holds the whole image in its 32-bit address space, and the module
// needs a row buffer of width * 6 + 100 bytes; both fit with room to spare
// below this bound on the image's bytes.
const long long maxImageBytes = 256LL * 1024 * 1024;

// Each thread that reads or writes images starts the imaging component first.
int StartImaging();  // 1 when the imaging component can be used on this thread
void StopImaging();
// Each names the cause in *error when it fails. `reserve`, when given, is
// called once the image's size is known, with the bytes of the block that will
// hold its pixels, before that is taken; it may wait, and 0 gives up the read.
int ReadImage(const std::wstring& path, HostImage* image, std::wstring* error,
              const std::function<int(long long bytes)>& reserve = nullptr);
int WriteImage(const std::wstring& path, const HostImage& image, std::wstring* error,
               std::wstring* warning);
int IsImageName(const std::wstring& path);  // an extension that WriteImage knows
const wchar_t* ImageExtensions();           // the list of them, for messages
