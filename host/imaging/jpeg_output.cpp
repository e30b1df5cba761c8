/*
 * Takes a JPEG output from the chosen quality and sampling to the bytes written. ChooseJpeg
 * settles the choice, AskJpegOptions turns it into encoder options, and SystemWroteChoice reads
 * the finished file back to compare. EncodeOwnJpeg and WriteOwnJpeg share CodeOwnJpeg: one gathers
 * the whole file in memory, the other empties it into a stream after each strip. A JpegWritten
 * gathers the outcome along the way, and the text functions only read it, so they belong after the
 * encoding.
 */
#include "host/imaging/jpeg_output.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "host/imaging/host_image.h"
#include "host/imaging/jpeg_encoder.h"

namespace {

// The quality and the sampling the file's tables and frame tell, as text.
std::wstring Coded(int quality, const wchar_t* chroma)
{
    return L"quality " + std::to_wstring(quality) + L" and " + chroma;
}

// Each char becomes one wchar_t with no decoding, so this suits ASCII names only.
std::wstring Widened(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

std::wstring ChromaOf(const JpegCoding& coding)
{
    return coding.components == 1 ? L"one grey channel" : L"chroma " + Widened(SamplingName(coding.sampling));
}

std::wstring AskedChroma(const JpegChoice& choice)
{
    if (choice.grey)
        return L"one grey channel";
    // ChooseJpeg fills in a sampling even when none is kept, so keepsSampling has to be tested
    // before the value is named.
    return choice.keepsSampling ? L"chroma " + Widened(SamplingName(choice.sampling)) : L"the encoder's own chroma";
}

int WroteAsAsked(const JpegCoding& coding, const JpegChoice& choice)
{
    // A file whose coding could not be read counts as not as asked. With 90 asked, 88 to 92 pass
    // and 87 fails.
    return coding.known && coding.components == (choice.grey ? 1 : 3) && std::abs(coding.quality - choice.quality) <= 2 &&
           (choice.grey || !choice.keepsSampling || coding.sampling == choice.sampling);
}

// The sampling of monohost's encoder where the input named none: 4:2:0, as
// the system's encoders choose, which at quality 90 loses little to see.
JpegSampling SamplingToWrite(const JpegChoice& choice)
{
    return choice.keepsSampling ? choice.sampling : Sampling420;
}

// The same options asked of the encoder, with the same pixels' channels.
int SameAsk(const JpegChoice& a, const JpegChoice& b)
{
    // A sampling that was not kept was never asked for, so a difference in it does not matter.
    // Where the quality came from is left out for the same reason.
    return a.quality == b.quality && a.keepsSampling == b.keepsSampling && a.grey == b.grey &&
           (!a.keepsSampling || a.sampling == b.sampling);
}

}  // namespace

JpegChoice ChooseJpeg(const JpegCoding& input, int asked)
{
    JpegChoice choice = {};
    // With 80 asked and an input of 95 this gives 80; with 0 asked it gives 95, or 90 when the
    // input's coding is not known.
    choice.quality = asked > 0 ? asked : input.known ? input.quality : defaultJpegQuality;
    choice.qualitySource = asked > 0 ? QualityAsked : input.known ? QualityOfInput : QualityDefault;
    choice.inputTablesStandard = input.known && input.standardTables;
    // An input of one component has no chroma whose sampling could be kept.
    choice.keepsSampling = input.known && input.components >= 3;
    choice.sampling = choice.keepsSampling ? input.sampling : Sampling420;
    return choice;
}

void AskJpegOptions(IPropertyBag2* properties, const JpegChoice& choice)
{
    // Indexed by JpegSampling, so the order here has to follow that enum's values.
    static const BYTE subsampling[] = {WICJpegYCrCbSubsampling444, WICJpegYCrCbSubsampling422,
                                       WICJpegYCrCbSubsampling420, WICJpegYCrCbSubsampling440};
    PROPBAG2 options[2] = {};
    VARIANT values[2] = {};
    options[0].pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    values[0].vt = VT_R4;
    // The option is a fraction from 0 to 1: quality 90 goes in as 0.9.
    values[0].fltVal = float(choice.quality) / 100.0f;
    options[1].pstrName = const_cast<LPOLESTR>(L"JpegYCrCbSubsampling");
    values[1].vt = VT_UI1;
    values[1].bVal = subsampling[choice.sampling];
    // The sampling stands second so that a count of 1 leaves it out. Neither VARIANT owns memory,
    // so there is nothing to clear afterwards.
    properties->Write(choice.keepsSampling ? 2 : 1, options, values);
}

int SystemWroteChoice(ByteSpan encoded, JpegWritten* written)
{
    // Stored whether or not it matches; written->choice has to be set before this call.
    written->system = ReadJpegCoding(encoded);
    return WroteAsAsked(written->system, written->choice);
}

namespace {

// The page's rows, as one grey channel when the choice is grey, coded by
// monohost's encoder into *file a strip at a time; `drain()` after each
// strip. 0 in *started when the encoder does not take the page.
template <class Drain>
HRESULT CodeOwnJpeg(PageRows& rows, const Resolution& density, const JpegWritten& written, Bytes* file,
                    int* started, Drain drain)
{
    const JpegChoice& choice = written.choice;
    const JpegEncoding encoding = {choice.quality, SamplingToWrite(choice), density};
    const size_t width = size_t(rows.Width());
    JpegStripEncoder encoder;
    std::vector<unsigned char> grey;
    *started = encoder.Start(rows.Width(), rows.Height(), choice.grey ? 1 : rows.Channels(), encoding, file);
    // A page the encoder refuses is no error here: the result is S_OK with 0 in *started, so
    // callers have to test both.
    if (!*started)
        return S_OK;
    // One buffer of StripRows() rows serves each strip in turn.
    if (choice.grey)
        grey.resize(size_t(rows.StripRows()) * width);
    HRESULT result = ForEachStrip(rows, [&](const unsigned char* strip, int, int count) {
        if (choice.grey) {
            // The grey rows are packed, so their stride is the width; the page's own rows keep the
            // stride that PageRows gives.
            GreyBytes(strip, width * size_t(count), grey.data());
            encoder.AddRows(grey.data(), count, width);
        } else {
            encoder.AddRows(strip, count, rows.Stride());
        }
        // A failed write goes back through ForEachStrip, whose result decides below whether the
        // file is finished.
        return drain(&encoder);
    });
    // Finish appends to *file after the last drain, so those bytes are still there for the caller
    // to take.
    if (SUCCEEDED(result))
        encoder.Finish();
    return result;
}

}  // namespace

int EncodeOwnJpeg(PageRows& rows, const Resolution& density, JpegWritten* written, Bytes* encoded)
{
    // Coded into a vector of its own and swapped in on success, which leaves *encoded untouched by
    // a failure halfway.
    Bytes own;
    int started = 0;
    HRESULT result = S_OK;
    try {
        // The drain does nothing, so the whole file piles up in `own`.
        result = CodeOwnJpeg(rows, density, *written, &own, &started, [](JpegStripEncoder*) { return S_OK; });
    } catch (const std::bad_alloc&) {
        result = E_OUTOFMEMORY;
    }
    const int done = SUCCEEDED(result) && started;
    if (done) {
        encoded->swap(own);
        written->ownEncoder = 1;
    }
    return done;
}

HRESULT WriteOwnJpeg(PageRows& rows, const Resolution& density, JpegWritten* written, IStream* stream, int* done)
{
    // The encoder appends to `file`; `coded` holds the bytes on their way out and is reused from
    // strip to strip.
    Bytes file, coded;
    const auto drain = [&](JpegStripEncoder* encoder) {
        // TakeBytes appends, so without this the previous strip would be written again. A null
        // encoder marks the last call, made when CodeOwnJpeg has returned and its encoder is gone;
        // the rest is then swapped straight out of `file`.
        coded.clear();
        if (encoder != nullptr)
            encoder->TakeBytes(&coded);
        else
            coded.swap(file);
        ULONG wrote = 0;
        const HRESULT result = coded.empty() ? S_OK : stream->Write(coded.data(), ULONG(coded.size()), &wrote);
        // A stream may report success for a short write: 1000 of 4096 bytes taken becomes
        // STG_E_MEDIUMFULL. A strip that yielded no bytes yet passes, as 0 equals 0.
        return SUCCEEDED(result) && wrote != coded.size() ? STG_E_MEDIUMFULL : result;
    };
    HRESULT result = S_OK;
    try {
        result = CodeOwnJpeg(rows, density, *written, &file, done, drain);
        // What the encoder wrote at its end.
        if (SUCCEEDED(result) && *done)
            result = drain(nullptr);
    } catch (const std::bad_alloc&) {
        result = E_OUTOFMEMORY;
    }
    // *done is 1 from the moment the encoder takes the page, even if a later write fails, so the
    // result has to be looked at too.
    if (SUCCEEDED(result) && *done)
        written->ownEncoder = 1;
    return result;
}

std::wstring NotAsChosenWarning(const JpegWritten& written)
{
    const JpegCoding& system = written.system;
    return L"written with " +
           (system.known ? Coded(system.quality, ChromaOf(system).c_str())
                         : std::wstring(L"the system encoder's own quality")) +
           L", not " + Coded(written.choice.quality, AskedChroma(written.choice).c_str()) +
           L": the system's encoder wrote no other, and monohost's own could not encode the image";
}

int JpegEncoderRecord::Refused(const JpegChoice& choice, JpegCoding* wrote)
{
    std::lock_guard<std::mutex> hold(lock);
    // A choice that was honoured and one never tried both end in 0, which leaves *wrote alone.
    for (const Entry& entry : entries)
        if (SameAsk(entry.choice, choice) && !entry.honoured) {
            *wrote = entry.wrote;
            return 1;
        }
    return 0;
}

void JpegEncoderRecord::Note(const JpegChoice& choice, int honoured, const JpegCoding& wrote)
{
    std::lock_guard<std::mutex> hold(lock);
    // Workers may try the same choice before either has noted it; the first note stands and the
    // list keeps one entry per choice.
    for (const Entry& entry : entries)
        if (SameAsk(entry.choice, choice))
            return;
    entries.push_back(Entry{choice, honoured, wrote});
}

std::wstring DescribeJpegOutput(const JpegWritten& written)
{
    const JpegChoice& choice = written.choice;
    std::wstring line = L"JPEG quality " + std::to_wstring(choice.quality);
    if (choice.qualitySource == QualityAsked)
        line += L" (--quality)";
    else if (choice.qualitySource == QualityOfInput)
        line += choice.inputTablesStandard ? L" (the input's, from its quantization tables)"
                                           : L" (nearest the input's quantization tables, which are not the standard ones)";
    else
        line += L" (the default for an input that is no JPEG)";
    // Grey comes first because such a file has no chroma to name. Without a kept sampling, the
    // name is given only for monohost's encoder, since SamplingToWrite tells what that one used.
    if (choice.grey)
        line += L", one grey channel (every pixel is grey)";
    else if (choice.keepsSampling)
        line += L", chroma " + Widened(SamplingName(choice.sampling)) + L" (the input's)";
    else
        line += L", chroma " + std::wstring(written.ownEncoder ? Widened(SamplingName(SamplingToWrite(choice))) + L" "
                                                              : L"") + L"(the encoder's own choice)";
    if (choice.greyWithProfile)
        line += L"; three channels though every pixel is grey, for the colour profile that goes with it";
    return line + (written.ownEncoder ? L"; written by monohost's own encoder" : L"; written by the system's encoder");
}

std::wstring DescribeSystemJpegEncoder(const JpegWritten& written)
{
    if (!written.ownEncoder)
        return L"";
    const JpegCoding& system = written.system;
    return L"the system's JPEG encoder wrote " +
           (system.known ? Coded(system.quality, ChromaOf(system).c_str()) : std::wstring(L"a file of its own")) +
           L" when asked for " + Coded(written.choice.quality, AskedChroma(written.choice).c_str()) +
           L", so monohost's own encoder writes such JPEG outputs";
}
