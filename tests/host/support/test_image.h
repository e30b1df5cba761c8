#pragma once
// A picture as the host tests hold it.
#include <vector>

struct TestImage {
    int width;
    int height;
    int channels;  // 3: blue, green, red; 4: with alpha
    std::vector<unsigned char> pixels;  // rows top first, width * channels bytes each
};
