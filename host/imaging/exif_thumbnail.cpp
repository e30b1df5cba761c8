#include "host/imaging/exif_thumbnail.h"

#include <algorithm>

#include "host/imaging/jpeg_encoder.h"

namespace {

const int thumbnailWidthMost = 160, thumbnailHeightMost = 120;
const int thumbnailQuality = 75;

// The thumbnail column (or row) of each of `size` picture columns, of
// `count`: each covers from index * size / count to before the next one's
// start, at least one; where the picture is smaller than the thumbnail
// could be, the thumbnail is the picture's own size.
std::vector<int> Cover(int count, int size)
{
    std::vector<int> of(size_t(size), 0);
    for (int index = 0; index < count; ++index) {
        const int first = int(int64_t(index) * size / count);
        const int last = std::max(first + 1, int(int64_t(index + 1) * size / count));
        for (int i = first; i < last && i < size; ++i)
            of[size_t(i)] = index;
    }
    return of;
}

}  // namespace

ExifThumbnailSums::ExifThumbnailSums(int width, int height, int channels)
    : width(width), height(height), channels(channels), thumbWidth(0), thumbHeight(0)
{
    if (width <= 0 || height <= 0 || channels < 3)
        return;
    // The picture's shape, in whole pixels of at least one.
    const double scale = std::min({1.0, double(thumbnailWidthMost) / width, double(thumbnailHeightMost) / height});
    thumbWidth = std::clamp(int(width * scale + 0.5), 1, thumbnailWidthMost);
    thumbHeight = std::clamp(int(height * scale + 0.5), 1, thumbnailHeightMost);
    columnOf = Cover(thumbWidth, width);
    rowOf = Cover(thumbHeight, height);
    sums.assign(size_t(thumbWidth) * size_t(thumbHeight) * 3, 0);
}

void ExifThumbnailSums::AddRows(int first, int count, const uint8_t* pixels)
{
    if (sums.empty() || pixels == nullptr)
        return;
    const size_t stride = size_t(width) * size_t(channels);
    for (int row = std::max(first, 0); row < first + count && row < height; ++row) {
        const uint8_t* pixel = pixels + size_t(row - first) * stride;
        uint64_t* line = &sums[size_t(rowOf[size_t(row)]) * size_t(thumbWidth) * 3];
        for (int column = 0; column < width; ++column, pixel += channels) {
            uint64_t* sum = line + size_t(columnOf[size_t(column)]) * 3;
            sum[0] += pixel[0];
            sum[1] += pixel[1];
            sum[2] += pixel[2];
        }
    }
}

int ExifThumbnailSums::Encode(Bytes* jpeg) const
{
    if (sums.empty())
        return 0;
    // Each thumbnail pixel's count: the picture's columns and rows it covers.
    std::vector<uint64_t> columns(size_t(thumbWidth), 0), rows(size_t(thumbHeight), 0);
    for (int of : columnOf)
        ++columns[size_t(of)];
    for (int of : rowOf)
        ++rows[size_t(of)];
    std::vector<uint8_t> thumb(sums.size());
    int grey = 1;
    for (int y = 0; y < thumbHeight; ++y)
        for (int x = 0; x < thumbWidth; ++x) {
            const size_t at = (size_t(y) * size_t(thumbWidth) + size_t(x)) * 3;
            const uint64_t count = rows[size_t(y)] * columns[size_t(x)];
            for (int c = 0; c < 3; ++c)
                thumb[at + size_t(c)] = uint8_t((sums[at + size_t(c)] + count / 2) / count);
            grey &= thumb[at] == thumb[at + 1] && thumb[at + 1] == thumb[at + 2];
        }
    std::vector<uint8_t> plane;
    if (grey) {
        plane.resize(size_t(thumbWidth) * size_t(thumbHeight));
        for (size_t i = 0; i < plane.size(); ++i)
            plane[i] = thumb[3 * i];
    }
    const JpegEncoding encoding = {thumbnailQuality, Sampling420, Resolution{0, 0, 0}};
    Bytes file;
    const int channelsOut = grey ? 1 : 3;
    if (!EncodeJpeg(grey ? plane.data() : thumb.data(), thumbWidth, thumbHeight, channelsOut,
                    size_t(thumbWidth) * size_t(channelsOut), encoding, &file))
        return 0;
    // A thumbnail holds the stream alone: the JFIF header after the start of
    // the image goes.
    uint32_t length = 0;
    if (file.size() > 6 && file[2] == 0xFF && file[3] == 0xE0 && ReadBe16(SpanOf(file), 4, &length) &&
        length + 4 <= file.size())
        file.erase(file.begin() + 2, file.begin() + 4 + length);
    jpeg->swap(file);
    return 1;
}

int MakeExifThumbnail(const uint8_t* pixels, int width, int height, int channels, Bytes* jpeg)
{
    if (pixels == nullptr)
        return 0;
    ExifThumbnailSums sums(width, height, channels);
    sums.AddRows(0, height, pixels);
    return sums.Encode(jpeg);
}
