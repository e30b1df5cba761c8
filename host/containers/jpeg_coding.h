#pragma once
// How a JPEG file was coded, read from its header up to its first scan: the
// frame's components with their sampling factors and the quantization tables
// they use, and from those the quality (jpeg_quality.h) and the chroma's
// subsampling. It reads hostile input: a header it cannot make sense of
// leaves the coding unknown.
#include "host/containers/byte_order.h"

// The chroma's resolution beside the luminance's: whole (4:4:4), half across
// (4:2:2), half both ways (4:2:0), half down (4:4:0).
enum JpegSampling { Sampling444, Sampling422, Sampling420, Sampling440 };

struct JpegCoding {
    int known;       // 1 when a frame header and the tables its components use were read
    int components;  // 1 grey, 3 colour, 4 CMYK
    int horizontal[4], vertical[4];  // each component's sampling factors, 1 to 4
    int quality;         // 1 to 100: the scaled standard tables nearest the file's
    int standardTables;  // the file's tables are exactly those of `quality`
    // Of colour: the one of the four that keeps all of the chroma's
    // resolution in each direction (4:1:1 has half of 4:2:2's across, so
    // gives 4:2:2).
    JpegSampling sampling;
};

JpegCoding ReadJpegCoding(ByteSpan file);
const char* SamplingName(JpegSampling sampling);  // "4:2:0"
// The luminance's sampling factors in a frame of this sampling, whose chroma
// has factors 1 and 1.
void LuminanceFactors(JpegSampling sampling, int* horizontal, int* vertical);
