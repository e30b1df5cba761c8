#pragma once
// monohost's own baseline JPEG encoder, for the outputs where the system's
// encoder does not write the quality or the chroma subsampling it was asked
// for (jpeg_output.h): the standard quantization tables scaled to the quality
// (jpeg_quality.h), the standard Huffman tables, chroma at 4:4:4, 4:2:2,
// 4:2:0 or 4:4:0, or one grey component, and a JFIF header with the density
// the system's encoder writes. Plain C++ with no Windows header.
#include <memory>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"
#include "host/containers/jpeg_coding.h"

struct JpegEncoding {
    int quality;            // 1 to 100
    JpegSampling sampling;  // of a colour picture
    // The JFIF header's: in whole dots per inch when known, as the system's
    // encoder cuts them; otherwise square pixels of no unit.
    Resolution density;
};

// `pixels`: `height` rows `stride` bytes apart of `channels` bytes a pixel,
// 1 grey (written as one component) or 3 blue-green-red (as YCbCr), or 4
// with alpha, which JPEG does not hold and is left out. Appends the file to
// *file. 0 for channels it does not take, or a size that the common decoders
// do not take: 1 to 65500 pixels each way (the format itself holds 65535).
int EncodeJpeg(const uint8_t* pixels, int width, int height, int channels, size_t stride,
               const JpegEncoding& encoding, Bytes* file);

class ScanWriter;

// The same a strip of rows at a time, for a picture that is never held
// whole: what it has coded can be taken from the file as it goes.
class JpegStripEncoder {
public:
    JpegStripEncoder();
    ~JpegStripEncoder();
    // As EncodeJpeg; the file's bytes are appended to *file, which must
    // outlive the encoder.
    int Start(int width, int height, int channels, const JpegEncoding& encoding, Bytes* file);
    // The picture's next `count` rows, `stride` bytes apart.
    void AddRows(const uint8_t* pixels, int count, size_t stride);
    // The file's bytes coded so far, moved from *file to the end of *into.
    void TakeBytes(Bytes* into);
    void Finish();  // after the last row: the end of the file

    struct Strip;

private:
    void EncodeMcuRow();

    Bytes* file = nullptr;
    int width = 0, height = 0, channels = 0, colour = 0, horizontal = 1, vertical = 1, mcuHeight = 8;
    float divisors[2][64];
    std::unique_ptr<Strip> strip;
    std::vector<uint8_t> rows;  // an MCU row's rows of the picture, as they come
    int buffered = 0;
    std::unique_ptr<ScanWriter> scan;
    int previousDc[3] = {0, 0, 0};
};
