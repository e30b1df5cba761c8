/*
 * Encodes 8-bit grey or blue-green-red pixels as a baseline JPEG, one MCU row at a time, so that a
 * picture need not be in memory as a whole. Start writes every header up to the scan and sizes the
 * buffers, AddRows gathers rows and encodes whenever an MCU row is full, and Finish encodes the
 * remainder and ends the file. Each MCU row passes through colour conversion, chroma subsampling,
 * transform and quantization to the scan writer, while the DC predictions carry over from one row
 * to the next.
 */
#include "host/imaging/jpeg_encoder.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/containers/jpeg_quality.h"
#include "host/imaging/jpeg_huffman.h"

namespace {

// The length field counts its own two bytes but not the marker, so a payload of 14 is written as
// 16. The caller has to append exactly `payload` bytes next, or a reader loses its place.
void PutSegmentHead(Bytes* file, uint8_t marker, size_t payload)
{
    file->push_back(0xFF);
    file->push_back(marker);
    PutBe16(file, uint32_t(payload + 2));
}

void PutJfif(Bytes* file, const Resolution& density)
{
    // A density that is unknown or does not fit the 16-bit fields is written as 1 by 1 with unit
    // 0, which states only square pixels; otherwise the unit is 1, dots per inch.
    const int known = density.known && density.x >= 1 && density.y >= 1 && density.x <= 65535 && density.y <= 65535;
    PutSegmentHead(file, 0xE0, 14);
    const uint8_t head[] = {'J', 'F', 'I', 'F', 0, 1, 1, uint8_t(known ? 1 : 0)};
    Append(file, ByteSpan{head, sizeof head});
    PutBe16(file, known ? uint32_t(density.x) : 1);
    PutBe16(file, known ? uint32_t(density.y) : 1);
    file->push_back(0);  // no thumbnail
    file->push_back(0);
}

void PutTable(Bytes* file, int id, const uint16_t table[64])
{
    PutSegmentHead(file, 0xDB, 65);
    // The high four bits stay 0, which declares one-byte entries; Start caps the table at 255 so
    // that each fits.
    file->push_back(uint8_t(id));
    // The file wants the entries in zigzag order, while the table in memory runs row by row as the
    // coefficients do.
    for (int k = 0; k < 64; ++k)
        file->push_back(uint8_t(table[jpegZigzag[k]]));
}

void PutHuffman(Bytes* file, int chroma, int ac)
{
    const HuffmanTable& table = StandardHuffman(chroma, ac);
    PutSegmentHead(file, 0xC4, 17 + size_t(table.symbolCount));
    // Table class in the high four bits, number in the low: the chroma AC table is 0x11, the
    // luminance DC table 0x00.
    file->push_back(uint8_t(ac << 4 | chroma));
    Append(file, ByteSpan{table.counts, 16});
    Append(file, ByteSpan{table.symbols, size_t(table.symbolCount)});
}

// The frame: component 1 luminance (or grey) with the frame's sampling
// factors, 2 and 3 the chroma at 1 by 1; then the scan of them all.
void PutFrameAndScan(Bytes* file, int width, int height, int components, int horizontal, int vertical)
{
    PutSegmentHead(file, 0xC0, 6 + 3 * size_t(components));
    file->push_back(8);
    // Height comes before width in a frame header.
    PutBe16(file, uint32_t(height));
    PutBe16(file, uint32_t(width));
    file->push_back(uint8_t(components));
    for (int i = 0; i < components; ++i) {
        file->push_back(uint8_t(i + 1));
        // Sampling of 2 across and 1 down, for example, gives 0x21.
        file->push_back(uint8_t(i == 0 ? horizontal << 4 | vertical : 0x11));
        file->push_back(uint8_t(i == 0 ? 0 : 1));
    }
    // A grey picture gets only the two luminance tables, since its single component refers to no
    // others.
    for (int chroma = 0; chroma < (components > 1 ? 2 : 1); ++chroma)
        for (int ac = 0; ac < 2; ++ac)
            PutHuffman(file, chroma, ac);
    PutSegmentHead(file, 0xDA, 4 + 2 * size_t(components));
    file->push_back(uint8_t(components));
    for (int i = 0; i < components; ++i) {
        file->push_back(uint8_t(i + 1));
        file->push_back(uint8_t(i == 0 ? 0x00 : 0x11));
    }
    // Coefficients 0 to 63 at full precision: one sequential scan carries everything.
    const uint8_t spectrum[] = {0, 63, 0};
    Append(file, ByteSpan{spectrum, sizeof spectrum});
}

// The divisors of the separable float DCT below, whose outputs are scaled by
// these factors along each direction (and by 8 in all), folded into the
// quantization, row by row.
void Divisors(const uint16_t table[64], float divisors[64])
{
    static const double scales[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                     1.0, 0.785694958, 0.541196100, 0.275899379};
    // Reciprocals, so that quantizing is one multiplication per coefficient. For a first table
    // entry of 16 the divisor is 1 / (16 * 8) = 1/128; a block of samples all 138 sums to 64 * 10
    // = 640 after the level shift, and 640 / 128 gives a DC of 5.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            divisors[row * 8 + column] = float(1.0 / (table[row * 8 + column] * scales[row] * scales[column] * 8.0));
}

// One pass of the scaled DCT of Arai, Agui and Nakajima over 8 values `step` apart.
inline void Transform8(float* d, int step)
{
    // All eight inputs are read here before any output is stored, which lets the transform work in
    // place.
    const float tmp0 = d[0] + d[7 * step], tmp7 = d[0] - d[7 * step];
    const float tmp1 = d[step] + d[6 * step], tmp6 = d[step] - d[6 * step];
    const float tmp2 = d[2 * step] + d[5 * step], tmp5 = d[2 * step] - d[5 * step];
    const float tmp3 = d[3 * step] + d[4 * step], tmp4 = d[3 * step] - d[4 * step];

    const float even0 = tmp0 + tmp3, even3 = tmp0 - tmp3;
    const float even1 = tmp1 + tmp2, even2 = tmp1 - tmp2;
    d[0] = even0 + even1;
    d[4 * step] = even0 - even1;
    const float z1 = (even2 + even3) * 0.707106781f;
    d[2 * step] = even3 + z1;
    d[6 * step] = even3 - z1;

    const float odd0 = tmp4 + tmp5, odd1 = tmp5 + tmp6, odd2 = tmp6 + tmp7;
    const float z5 = (odd0 - odd2) * 0.382683433f;
    const float z2 = 0.541196100f * odd0 + z5;
    const float z4 = 1.306562965f * odd2 + z5;
    const float z3 = odd1 * 0.707106781f;
    const float z11 = tmp7 + z3, z13 = tmp7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[1 * step] = z11 + z4;
    d[7 * step] = z11 - z4;
}

// The 8 x 8 samples at `samples` (rows `stride` apart) transformed and
// quantized into `coefficients`, row by row.
void QuantizeBlock(const uint8_t* samples, size_t stride, const float divisors[64], int coefficients[64])
{
    float block[64];
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            block[row * 8 + column] = float(samples[row * stride + column]) - 128.0f;
    // Rows first, then columns over their results; both passes leave their outputs unnormalised,
    // which the divisors make good.
    for (int row = 0; row < 8; ++row)
        Transform8(block + row * 8, 1);
    for (int column = 0; column < 8; ++column)
        Transform8(block + column, 8);
    // The offset makes the value positive before the cast, which truncates towards zero; without
    // it negative values would round differently from positive ones. -2.6 becomes 16381.9, then
    // 16381, then -3.
    for (int i = 0; i < 64; ++i)
        coefficients[i] = int(block[i] * divisors[i] + 16384.5f) - 16384;  // rounded to nearest
}

}  // namespace

// A strip of one MCU row, each component's plane of whole blocks.
struct JpegStripEncoder::Strip {
    int width, height;  // of the luminance plane, whole MCUs
    std::vector<uint8_t> luminance, blue, red;  // chroma at full resolution until subsampled
    std::vector<uint8_t> chromaBlue, chromaRed;  // subsampled: width / horizontal by 8
};

namespace {

using Strip = JpegStripEncoder::Strip;

// The strip's rows from the picture, the last row and column repeated to
// fill whole MCUs, in the colour space of the JFIF: full-range YCbCr with
// the coefficients of ITU-R BT.601, in 16-bit fixed point.
void FillStrip(const uint8_t* pixels, int width, int height, int channels, size_t stride, int top, int colour,
               Strip* strip)
{
    for (int row = 0; row < strip->height; ++row) {
        // Past the last row the index stays at height - 1: with 5 rows in a strip of 16, rows 5 to
        // 15 repeat row 4.
        const uint8_t* source = pixels + size_t(std::min(top + row, height - 1)) * stride;
        uint8_t* y = &strip->luminance[size_t(row) * size_t(strip->width)];
        if (!colour) {
            std::copy(source, source + width, y);
            std::fill(y + width, y + strip->width, source[width - 1]);
            // The chroma planes of a grey strip are empty and must not be indexed.
            continue;
        }
        uint8_t* cb = &strip->blue[size_t(row) * size_t(strip->width)];
        uint8_t* cr = &strip->red[size_t(row) * size_t(strip->width)];
        for (int x = 0; x < width; ++x) {
            // Blue comes first in memory; a fourth channel is skipped over by the step and
            // otherwise ignored.
            const int32_t b = source[x * channels], g = source[x * channels + 1], r = source[x * channels + 2];
            // The weights add up to 65536, so white stays exactly 255.
            y[x] = uint8_t((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
            // The chroma weights add up to 0, so greys give 128. Rounding adds 32767 rather than
            // 32768 because pure blue would otherwise reach 256 and wrap to 0 in the byte; so
            // would pure red in the next line.
            cb[x] = uint8_t((-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32767) >> 16);
            cr[x] = uint8_t((32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32767) >> 16);
        }
        std::fill(y + width, y + strip->width, y[width - 1]);
        std::fill(cb + width, cb + strip->width, cb[width - 1]);
        std::fill(cr + width, cr + strip->width, cr[width - 1]);
    }
}

// Each chroma sample the mean of the `horizontal` by `vertical` full ones it
// stands for; the rounding alternates, so that it does not lean one way.
void Subsample(const std::vector<uint8_t>& full, int width, int horizontal, int vertical, std::vector<uint8_t>* part)
{
    const int partWidth = width / horizontal;
    const int count = horizontal * vertical;
    for (int row = 0; row < 8; ++row) {
        const uint8_t* top = &full[size_t(row * vertical) * size_t(width)];
        // With no vertical subsampling `bottom` is just `top` and is not added to the sum.
        const uint8_t* bottom = top + (vertical == 2 ? width : 0);
        uint8_t* target = &(*part)[size_t(row) * size_t(partWidth)];
        for (int x = 0; x < partWidth; ++x) {
            const int left = x * horizontal, right = left + horizontal - 1;
            int sum = top[left] + (horizontal == 2 ? top[right] : 0);
            if (vertical == 2)
                sum += bottom[left] + (horizontal == 2 ? bottom[right] : 0);
            // For four samples the bias alternates between 1 and 2, for two between 0 and 1. A sum
            // of 10 over four gives 11 / 4 = 2 in an even column and 12 / 4 = 3 in an odd one.
            const int bias = count == 4 ? 1 + (x & 1) : count == 2 ? x & 1 : 0;
            target[x] = uint8_t((sum + bias) / count);
        }
    }
}

}  // namespace

// Returns 0 before anything is written when the size or channel count is refused. Otherwise the
// headers are appended to `into`, whose pointer is kept, so it has to outlive the encoding.
int JpegStripEncoder::Start(int pictureWidth, int pictureHeight, int pixelChannels, const JpegEncoding& encoding,
                            Bytes* into)
{
    const int largest = 65500;
    if (pictureWidth < 1 || pictureHeight < 1 || pictureWidth > largest || pictureHeight > largest ||
        (pixelChannels != 1 && pixelChannels != 3 && pixelChannels != 4))
        return 0;
    file = into;
    width = pictureWidth;
    height = pictureHeight;
    channels = pixelChannels;
    colour = channels != 1;
    // Grey keeps factors of 1 by 1, so its MCU is a single block.
    horizontal = 1;
    vertical = 1;
    if (colour)
        LuminanceFactors(encoding.sampling, &horizontal, &vertical);
    // Out-of-range qualities are clamped, not refused: 0 encodes as 1.
    const int quality = std::min(100, std::max(1, encoding.quality));
    uint16_t tables[2][64];
    for (int chroma = 0; chroma < 2; ++chroma) {
        ScaledQuantTable(quality, chroma, 255, tables[chroma]);
        Divisors(tables[chroma], divisors[chroma]);
    }

    file->push_back(0xFF);
    file->push_back(0xD8);
    PutJfif(file, encoding.density);
    PutTable(file, 0, tables[0]);
    if (colour)
        PutTable(file, 1, tables[1]);
    PutFrameAndScan(file, width, height, colour ? 3 : 1, horizontal, vertical);

    mcuHeight = 8 * vertical;
    strip = std::make_unique<Strip>();
    const int mcuWidth = 8 * horizontal;
    // Rounded up to whole MCUs: a width of 17 with MCUs 16 wide gives 32.
    strip->width = (width + mcuWidth - 1) / mcuWidth * mcuWidth;
    strip->height = mcuHeight;
    const size_t planeBytes = size_t(strip->width) * size_t(strip->height);
    strip->luminance.resize(planeBytes);
    if (colour) {
        strip->blue.resize(planeBytes);
        strip->red.resize(planeBytes);
        // One block of 64 samples per MCU, whatever the sampling.
        strip->chromaBlue.resize(size_t(strip->width / mcuWidth) * 64);
        strip->chromaRed.resize(size_t(strip->width / mcuWidth) * 64);
    }
    rows.assign(size_t(mcuHeight) * size_t(width) * size_t(channels), 0);
    buffered = 0;
    // Made only after the headers are in `file`, since the scan's data has to follow them.
    scan = std::make_unique<ScanWriter>(file);
    previousDc[0] = previousDc[1] = previousDc[2] = 0;
    return 1;
}

// Defined here, where Strip is a complete type, because destroying the owned strip needs its
// definition.
JpegStripEncoder::~JpegStripEncoder() = default;
JpegStripEncoder::JpegStripEncoder() = default;

// One MCU row from the rows gathered; the last rows of a picture whose
// height is no whole number of MCUs are repeated to fill it.
void JpegStripEncoder::EncodeMcuRow()
{
    const size_t stride = size_t(width) * size_t(channels);
    // Passing `buffered` as the height is what repeats the last gathered row in a short final
    // strip.
    FillStrip(rows.data(), width, buffered, channels, stride, 0, colour, strip.get());
    if (colour) {
        Subsample(strip->blue, strip->width, horizontal, vertical, &strip->chromaBlue);
        Subsample(strip->red, strip->width, horizontal, vertical, &strip->chromaRed);
    }
    const int mcuWidth = 8 * horizontal, mcusAcross = strip->width / mcuWidth;
    const size_t chromaStride = size_t(mcusAcross) * 8;
    int coefficients[64];
    for (int mcu = 0; mcu < mcusAcross; ++mcu) {
        // The order within an MCU is fixed by the format: luminance blocks left to right and top
        // to bottom, then blue, then red. With 2 by 2 sampling that makes six blocks.
        for (int down = 0; down < vertical; ++down)
            for (int across = 0; across < horizontal; ++across) {
                const uint8_t* at = &strip->luminance[size_t(down * 8) * size_t(strip->width) +
                                                      size_t(mcu * mcuWidth + across * 8)];
                QuantizeBlock(at, size_t(strip->width), divisors[0], coefficients);
                scan->WriteBlock(coefficients, 0, &previousDc[0]);
            }
        if (!colour)
            continue;
        QuantizeBlock(&strip->chromaBlue[size_t(mcu) * 8], chromaStride, divisors[1], coefficients);
        scan->WriteBlock(coefficients, 1, &previousDc[1]);
        // Red shares blue's tables but has its own DC prediction, as each component is predicted
        // from its own previous block.
        QuantizeBlock(&strip->chromaRed[size_t(mcu) * 8], chromaStride, divisors[1], coefficients);
        scan->WriteBlock(coefficients, 1, &previousDc[2]);
    }
    buffered = 0;
}

// Rows may come in portions of any size, as the buffer carries a part-filled MCU row over to the
// next call. Over all calls they have to add up to the height given to Start, which the header
// already states.
void JpegStripEncoder::AddRows(const uint8_t* pixels, int count, size_t stride)
{
    const size_t rowBytes = size_t(width) * size_t(channels);
    for (int row = 0; row < count; ++row) {
        // Only the pixels are copied, so padding within `stride` is dropped and `rows` stays
        // tightly packed.
        std::copy(pixels + size_t(row) * stride, pixels + size_t(row) * stride + rowBytes,
                  &rows[size_t(buffered) * rowBytes]);
        if (++buffered == mcuHeight)
            EncodeMcuRow();
    }
}

void JpegStripEncoder::TakeBytes(Bytes* into)
{
    // Needs the scan writer that Start creates.
    scan->Take(into);
}

// To be called once, after the last row: it pads a part-filled MCU row, and closes the scan before
// the end marker, which must follow the last coded byte.
void JpegStripEncoder::Finish()
{
    if (buffered > 0)
        EncodeMcuRow();
    scan->Finish();
    file->push_back(0xFF);
    file->push_back(0xD9);
}

// Appends to `file` without clearing it, and returns 0 with nothing added when Start refuses the
// picture.
int EncodeJpeg(const uint8_t* pixels, int width, int height, int channels, size_t stride,
               const JpegEncoding& encoding, Bytes* file)
{
    JpegStripEncoder encoder;
    if (!encoder.Start(width, height, channels, encoding, file))
        return 0;
    encoder.AddRows(pixels, height, stride);
    encoder.Finish();
    return 1;
}
