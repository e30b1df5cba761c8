#pragma once
// The command line of monohost.
#include <cstdint>
#include <string>
#include <vector>

#include "host/module/dialog_answer.h"
#include "host/imaging/output_stream.h"

struct HostOptions {
    std::wstring modulePath;   // empty: ZQ_MONO.dll beside the program
    std::wstring settingsDir;  // empty: the per-user folder
    int hasMode, mode;
    int hasHue, hue;
    int hasSaturation, saturation;
    DialogAnswer answer;
    int optionOnly;
    int titleOnly;
    int version;  // --version: monohost's and the module's version
    int help;
    std::wstring format;  // folder to folder: the outputs' extension, e.g. ".png"; empty keeps each input's
    int jobs;             // --jobs: worker threads for a batch; 0: one a logical processor
    uint32_t tiffCompression;  // --compression: of every TIFF output page (tiff_strips.h); 0 each input page's
    int quality;          // --quality: of every JPEG output, 1 to 100; 0: the input's, or 90
    int verbose;          // --verbose: what each write chose for the user
    std::vector<std::wstring> paths;  // INPUT OUTPUT pairs, or an input and an output folder
    // --test-fault FAULT, for tests only and not in the usage text: every
    // output write of the run fails as FAULT says (see output_stream.h).
    OutputFault fault = {0, -1, -1};
    // --test-budget BYTES, for tests only and not in the usage text either:
    // the batch's budget of pixels in flight, and a last line that tells what
    // it held (see image_pipeline.h).
    long long testBudget;
    // --test-stream BYTES, for tests only and not in the usage text either:
    // images whose pixels pass BYTES (at four bytes each) are streamed, with
    // at most BYTES of a spool in memory and strips of at most BYTES (see
    // stream_limits.h).
    long long testStream;
};

const int maxJobs = 64;

int ParseOptions(int argc, wchar_t** argv, HostOptions* options, std::wstring* error);
const wchar_t* UsageText();
