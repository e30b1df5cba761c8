#pragma once
// What WIC reads of the host's outputs, for the tests, and the one input
// that WIC alone writes for them.
#include <string>
#include <vector>

#include "tests/host/support/test_images.h"

// What WIC reads of a file, picture by picture (decoded to four channels).
struct WicFrame {
    TestImage image;
    double dpiX, dpiY;
    std::string profile;  // the first colour context's bytes, or ""
};
int ReadWicFrames(const std::string& path, std::vector<WicFrame>* frames);
// A metadata query of picture `frame` (-1: of the file) as text: numbers in
// decimal, byte vectors as bytes; "" when WIC finds nothing.
std::string WicQuery(const std::string& path, int frame, const wchar_t* query);
// A PNG of 16 bits a channel (48-bit RGB) holding these pixels, each channel
// widened to 16 bits as v * 257 + `low` % 257.
int WriteDeepPng(const std::string& path, const TestImage& image, int low);
