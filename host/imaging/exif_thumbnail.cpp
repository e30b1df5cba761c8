#include "host/imaging/exif_thumbnail.h"

#include <algorithm>
#include <vector>

#include "host/imaging/jpeg_encoder.h"

namespace {

const int thumbnailWidthMost = 160, thumbnailHeightMost = 120;
const int thumbnailQuality = 75;

// The columns (or rows) of the picture that thumbnail column `index` of
// `count` covers: from *first to before *last, at least one.
void Covered(int index, int count, int size, int* first, int* last)
{
    *first = int(int64_t(index) * size / count);
    *last = std::max(*first + 1, int(int64_t(index + 1) * size / count));
}

}  // namespace

int MakeExifThumbnail(const uint8_t* pixels, int width, int height, int channels, Bytes* jpeg)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || channels < 3)
        return 0;
    // The picture's shape, in whole pixels of at least one.
    const double scale = std::min({1.0, double(thumbnailWidthMost) / width, double(thumbnailHeightMost) / height});
    const int thumbWidth = std::clamp(int(width * scale + 0.5), 1, thumbnailWidthMost);
    const int thumbHeight = std::clamp(int(height * scale + 0.5), 1, thumbnailHeightMost);
    const size_t stride = size_t(width) * size_t(channels);
    std::vector<uint8_t> thumb(size_t(thumbWidth) * size_t(thumbHeight) * 3);
    int grey = 1;
    for (int y = 0; y < thumbHeight; ++y) {
        int top = 0, bottom = 0;
        Covered(y, thumbHeight, height, &top, &bottom);
        for (int x = 0; x < thumbWidth; ++x) {
            int left = 0, right = 0;
            Covered(x, thumbWidth, width, &left, &right);
            uint64_t sums[3] = {0, 0, 0};
            for (int row = top; row < bottom; ++row) {
                const uint8_t* pixel = pixels + size_t(row) * stride + size_t(left) * size_t(channels);
                for (int column = left; column < right; ++column, pixel += channels)
                    for (int c = 0; c < 3; ++c)
                        sums[c] += pixel[c];
            }
            const uint64_t count = uint64_t(bottom - top) * uint64_t(right - left);
            uint8_t* out = &thumb[(size_t(y) * size_t(thumbWidth) + size_t(x)) * 3];
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t((sums[c] + count / 2) / count);
            grey &= out[0] == out[1] && out[1] == out[2];
        }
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
