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

#include <mutex>
#include <string>
#include <vector>

#include "host/containers/jpeg_coding.h"
#include "host/imaging/host_image.h"
#include "host/imaging/page_rows.h"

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

// `asked`: --quality, or 0. Grey or not is the page's (frame_encoder.h).
JpegChoice ChooseJpeg(const JpegCoding& input, int asked);
// Into the frame's options, before the frame is initialized: the quality and,
// when kept, the sampling. An encoder without them encodes as it would.
void AskJpegOptions(IPropertyBag2* properties, const JpegChoice& choice);
// Whether the system encoder's file holds what was asked: its quality within
// 2, its sampling when one was asked, one component when grey. What it holds
// goes into written->system.
int SystemWroteChoice(ByteSpan encoded, JpegWritten* written);
// monohost's own encoding of the page's rows as chosen (one grey channel
// when the choice is grey), into *encoded. 0 when it cannot (a size beyond
// its limit, or no memory), and *encoded is left as it was.
int EncodeOwnJpeg(PageRows& rows, const Resolution& density, JpegWritten* written, Bytes* encoded);
// The same written into `stream` as it is coded, a strip of rows at a time,
// for a streamed page; 0 in *done when the encoder does not take the page,
// and nothing was written.
HRESULT WriteOwnJpeg(PageRows& rows, const Resolution& density, JpegWritten* written, IStream* stream, int* done);
// The warning when neither encoder could write what was chosen, and the
// system's file is written as it came.
std::wstring NotAsChosenWarning(const JpegWritten& written);

// What the system's encoder did with each choice asked of it in a run, so
// that a choice it did not write is not asked of it again: under Wine every
// JPEG output would otherwise be encoded twice. The run owns it; the writes
// of its workers share it.
class JpegEncoderRecord {
public:
    // 1 when the system's encoder did not write this choice before, with
    // what it wrote instead in *wrote.
    int Refused(const JpegChoice& choice, JpegCoding* wrote);
    void Note(const JpegChoice& choice, int honoured, const JpegCoding& wrote);

private:
    struct Entry {
        JpegChoice choice;
        int honoured;
        JpegCoding wrote;
    };
    std::mutex lock;
    std::vector<Entry> entries;
};

// The --verbose line of an output, and the one about the system's encoder
// that a run tells once, or "" when that encoder wrote what was asked.
std::wstring DescribeJpegOutput(const JpegWritten& written);
std::wstring DescribeSystemJpegEncoder(const JpegWritten& written);
