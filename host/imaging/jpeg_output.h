#pragma once
// A JPEG output's quality and chroma subsampling: chosen for the user (a JPEG
// input's own, estimated from its tables; 90 for other inputs; --quality over
// both), asked of the system's encoder through its documented options, and
// looked for in the file it wrote. The system's encoder comes first; where
// its file has not what was asked (Wine's encoder writes quality 75 and
// 4:2:0 whatever it is asked), monohost's own (jpeg_encoder.h) writes the
// page instead.
#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "host/containers/jpeg_coding.h"
#include "host/imaging/host_image.h"

enum JpegQualitySource { QualityOfInput, QualityDefault, QualityAsked };

struct JpegChoice {
    int quality;  // 1 to 100
    JpegQualitySource qualitySource;
    int inputTablesStandard;  // QualityOfInput: the input's tables are exactly the standard ones of it
    int keepsSampling;        // the input's sampling is asked; otherwise the encoder's own choice
    JpegSampling sampling;    // when keepsSampling
    int grey;                 // the page went to the encoder as one grey channel
    int greyWithProfile;      // its pixels are grey, but a colour profile not of grey goes with it
};

// What became of a JPEG output, for --verbose.
struct JpegWritten {
    JpegChoice choice;
    int ownEncoder;     // monohost's encoder wrote it
    JpegCoding system;  // what the system's encoder wrote, when it was not what was asked
};

// The default quality of a JPEG output whose input is no JPEG: above the
// usual 75, where the loss is hard to see.
const int defaultJpegQuality = 90;

// `asked`: --quality, or 0.
JpegChoice ChooseJpeg(const JpegCoding& input, int asked);
// Into the frame's options, before the frame is initialized: the quality and,
// when kept, the sampling. An encoder without them encodes as it would.
void AskJpegOptions(IPropertyBag2* properties, const JpegChoice& choice);
// Keeps the system encoder's file in *encoded when it holds what was asked
// (its quality within 2, its sampling when one was asked, one component
// when grey), or replaces it with monohost's own encoding of the page. 0,
// with *warning, when monohost's encoder could not write the page and the
// system's file stays.
int KeepOrReencodeJpeg(const ImagePage& page, const Resolution& density, JpegWritten* written, Bytes* encoded,
                       std::wstring* warning);
// The --verbose line of an output, and the one about the system's encoder
// that a run tells once, or "" when that encoder wrote what was asked.
std::wstring DescribeJpegOutput(const JpegWritten& written);
std::wstring DescribeSystemJpegEncoder(const JpegWritten& written);
