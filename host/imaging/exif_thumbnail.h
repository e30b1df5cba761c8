#pragma once
// The thumbnail of a filtered picture for its EXIF data, in place of the one
// the input had (a picture of the image before filtering, never carried): at
// most 160 x 120 pixels as the EXIF standard's thumbnails are, the picture's
// own shape, each pixel the mean of those it covers; a baseline JPEG stream
// without a JFIF header, as a thumbnail is stored. Plain C++.
#include <cstddef>
#include <cstdint>

#include "host/containers/byte_order.h"

#include <vector>

// `pixels`: `height` rows of `width` pixels of `channels` bytes (blue, green,
// red, then alpha, which is left out), top row first. One grey component
// where every pixel of the thumbnail is grey. 0 when nothing could be made.
int MakeExifThumbnail(const uint8_t* pixels, int width, int height, int channels, Bytes* jpeg);

// The same thumbnail of a picture given a few rows at a time, in any order,
// each row once, for a picture too large to hold: the sums of the pixels
// each thumbnail pixel covers.
class ExifThumbnailSums {
public:
    ExifThumbnailSums(int width, int height, int channels);
    void AddRows(int first, int count, const uint8_t* pixels);
    int Encode(Bytes* jpeg) const;

private:
    int width, height, channels, thumbWidth, thumbHeight;
    std::vector<int> columnOf, rowOf;  // the thumbnail column or row of each picture column or row
    std::vector<uint64_t> sums;        // thumbWidth * thumbHeight * 3
};
