#pragma once
// The tests' own image files, made and read with WIC (apart from the host's
// code), and plain file helpers.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/host/support/test_image.h"

struct IWICImagingFactory;
// The tests' own imaging factory, on the calling thread (made once).
IWICImagingFactory* TestFactory();


// A varied picture: greys, saturated and dark colours, every channel order.
TestImage PatternImage(int width, int height, int channels);
// Smooth gradients, for the formats that compress with loss.
TestImage GradientImage(int width, int height);
// Container by extension (.bmp .png .tif .gif .jpg); 1 when written.
int WriteTestImage(const std::string& path, const TestImage& image);
// Decoded to 32-bit blue-green-red-alpha and kept with `channels` bytes a pixel.
int ReadTestImage(const std::string& path, int channels, TestImage* image);
// A picture too large for a test to hold, written a strip of rows at a time
// (`make(y, width, row)` gives row y, blue-green-red) and read back so
// (`take(first, rows, bgra)` is given each strip of `strip` rows decoded to
// blue-green-red-alpha; 0 from it ends the read). 1 when done.
using RowMaker = std::function<void(int y, int width, unsigned char* row)>;
using StripTaker = std::function<int(int first, int rows, const unsigned char* bgra)>;
int WriteStripedImage(const std::string& path, int width, int height, const RowMaker& make);
int ReadStripedImage(const std::string& path, int strip, int* width, int* height, const StripTaker& take);
// The pixels the module's transform makes of these, with these settings.
TestImage Transformed(const TestImage& image, int mode, int hue, int saturation);

// The 12 bytes of a settings file holding these values.
std::string SettingsBytes(int mode, int hue, int saturation);
std::vector<unsigned char> FileBytes(const std::string& path);  // empty when unreadable
std::string FileText(const std::string& path);                   // the same bytes as a string
int PutFileBytes(const std::string& path, const std::string& bytes);
int FileExists(const std::string& path);
std::vector<std::string> FolderEntries(const std::string& folder);  // sorted names
// A fresh empty folder of this name under the test's own temporary folder,
// which goes, with everything in it, when the test program ends.
std::string FreshFolder(const std::string& name);
void RemoveTree(const std::string& path);
