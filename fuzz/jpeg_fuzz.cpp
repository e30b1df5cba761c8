// How a JPEG was coded, read from any bytes: what it keeps is sound (a
// quality of 1 to 100, factors of 1 to 4, a sampling that keeps the chroma).
// And monohost's own JPEG encoder on any small picture: its file reads back
// as exactly the quality, sampling and components it was asked for, and takes
// the metadata splice after its JFIF header.
//
// Input:
//   1 byte    the picture's width, 1 to 48 (modulo 48, plus 1)
//   1 byte    its height, the same
//   1 byte    bits 0-1 the sampling, bits 2-3 the channels (1, 3, 4, 3)
//   1 byte    the quality (modulo 100, plus 1)
//   the rest  read as a JPEG file, and the picture's bytes (repeated)
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_report.h"
#include "host/containers/jpeg_coding.h"
#include "host/containers/metadata_carry.h"
#include "host/imaging/jpeg_encoder.h"

namespace {

void CheckSound(const JpegCoding& coding)
{
    if (!coding.known)
        return;
    if (coding.quality < 1 || coding.quality > 100)
        FuzzFail("quality %d", coding.quality);
    if (coding.components < 1 || coding.components > 4)
        FuzzFail("%d components", coding.components);
    for (int i = 0; i < coding.components; ++i)
        if (coding.horizontal[i] < 1 || coding.horizontal[i] > 4 || coding.vertical[i] < 1 || coding.vertical[i] > 4)
            FuzzFail("component %d sampled %d x %d", i, coding.horizontal[i], coding.vertical[i]);
    int horizontal = 1, vertical = 1;
    LuminanceFactors(coding.sampling, &horizontal, &vertical);
    for (int i = 1; i < coding.components && i < 3; ++i)
        if ((horizontal == 2 && coding.horizontal[i] * 2 > coding.horizontal[0]) ||
            (vertical == 2 && coding.vertical[i] * 2 > coding.vertical[0]))
            FuzzFail("sampling %s loses chroma that component %d has", SamplingName(coding.sampling), i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const ByteSpan file = {data + 4, size - 4};
    CheckSound(ReadJpegCoding(file));

    const int width = data[0] % 48 + 1, height = data[1] % 48 + 1;
    const JpegSampling sampling = static_cast<JpegSampling>(data[2] & 3);
    static const int channelChoices[4] = {1, 3, 4, 3};
    const int channels = channelChoices[(data[2] >> 2) & 3];
    const int quality = data[3] % 100 + 1;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(channels));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = file.size > 0 ? file.data[i % file.size] : uint8_t(i);
    Bytes encoded;
    if (!EncodeJpeg(pixels.data(), width, height, channels, size_t(width) * size_t(channels),
                    JpegEncoding{quality, sampling, {1, 300, 300}}, &encoded))
        FuzzFail("%d x %d of %d channels not encoded", width, height, channels);
    const JpegCoding coding = ReadJpegCoding(SpanOf(encoded));
    if (!coding.known || coding.quality != quality || !coding.standardTables)
        FuzzFail("asked quality %d, read %d (known %d, standard %d)", quality, coding.quality, coding.known,
                 coding.standardTables);
    if (coding.components != (channels == 1 ? 1 : 3) || (channels != 1 && coding.sampling != sampling))
        FuzzFail("asked %s of %d channels, read %s of %d components", SamplingName(sampling), channels,
                 SamplingName(coding.sampling), coding.components);
    if (encoded[encoded.size() - 2] != 0xFF || encoded[encoded.size() - 1] != 0xD9)
        FuzzFail("the file does not end with its end-of-image marker");

    ImageMetadata metadata = {};
    metadata.container = ContainerJpeg;
    metadata.pages.assign(1, PageMetadata{});
    metadata.pages[0].orientation = 6;
    Bytes spliced;
    std::vector<std::string> notKept;
    if (!CarryMetadata(metadata, ContainerJpeg, {EncodedPage{width, height, -1}}, SpanOf(encoded), &spliced,
                       &notKept))
        FuzzFail("the metadata splice refuses the encoder's file");
    ImageMetadata back;
    std::vector<std::string> notes;
    ReadImageMetadata(SpanOf(spliced), ContainerJpeg, 1, &back, &notes);
    if (back.pages[0].orientation != 6 || !back.pages[0].resolution.known || back.pages[0].resolution.x != 300 ||
        !notes.empty())
        FuzzFail("the spliced file reads back with orientation %d, resolution %g, %zu notes",
                 back.pages[0].orientation, back.pages[0].resolution.x, notes.size());
    return 0;
}
