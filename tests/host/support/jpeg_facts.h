#pragma once
// What a JPEG file's header says of its coding, read by the tests' own code
// (apart from the host's, and free of Windows): the frame's components and
// their sampling factors, and the quality its luminance and chrominance tables
// are nearest, among the standard tables scaled as the common encoders scale
// them.
#include <string>

struct JpegFacts {
    int components;  // 0: no frame header found
    int horizontal[4], vertical[4];
    int quality;  // 0: the tables of the components were not found
    int exact;    // the tables are those of `quality`, entry for entry
};
JpegFacts ReadJpegFacts(const std::string& jpeg);
// "4:4:4", "4:2:2", "4:2:0", "4:4:0" for three components whose chroma is
// sampled 1 by 1, "grey" for one, "" otherwise.
std::string SamplingOf(const JpegFacts& facts);
