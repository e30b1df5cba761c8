#pragma once
// An image written into a file in the format that its name's extension names,
// with what its input held besides its pixels wherever that format can hold
// it: encoded in memory, its metadata spliced in, then written to a temporary
// file beside the output and renamed over it only when complete, so that a
// failure never leaves a partial image behind or spoils an existing one. A
// streamed image is encoded from its spool into a scratch file, from which
// the temporary file is made (file_splice.h).
#include <cstdint>
#include <string>
#include <vector>

#include "host/imaging/host_image.h"
#include "host/imaging/jpeg_output.h"
#include "host/imaging/output_stream.h"
#include "host/imaging/stream_limits.h"

struct WriteSettings {
    // A TIFF compression (tiff_strips.h) for every page of a TIFF output; 0
    // keeps each input page's where it can.
    uint32_t tiffCompression = 0;
    OutputFault fault = {0, -1, -1};  // for tests only
    int jpegQuality = 0;              // 1 to 100 for every JPEG output; 0: the input's, or 90
    // The run's record of what the system's JPEG encoder writes; none: it is
    // tried for every JPEG output.
    JpegEncoderRecord* jpegRecord = nullptr;
    long long stripBytes = StreamSizes{}.writerStrip;  // a streamed page is encoded in strips of this size
};

// What was chosen for the user where the output's format leaves a choice (a
// JPEG's quality and chroma), for --verbose: a line about this output, and
// one about the system's encoder that a run tells once ("" for none).
struct WriteNotes {
    std::vector<std::wstring> choices;
    std::wstring platform;
};

// Names the cause in *error when it fails, and adds what it could not keep of
// the input or had to change to *warnings, one line each; what it chose to
// *notes, when given.
int WriteImage(const std::wstring& path, const HostImage& image, const WriteSettings& settings,
               std::wstring* error, std::vector<std::wstring>* warnings, WriteNotes* notes = nullptr);
