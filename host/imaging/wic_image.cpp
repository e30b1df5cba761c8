/*
 * Reads image files into packed BGR or BGRA pages and writes such pages back, with Windows Imaging
 * Component doing the decoding and encoding. A read loads the file into memory, opens a decoder
 * over those bytes, collects the metadata and then decodes the frames, which consult that
 * metadata. A write encodes into a memory stream, splices the metadata into the resulting bytes
 * and puts them in a temporary file that then replaces the target. Failures come back as 0 with
 * the reason in *error, while losses that do not stop the work are added to the warnings. Both
 * directions need COM started on the calling thread, which StartImaging does.
 */
#include "host/imaging/wic_image.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

#include "host/imaging/com_ref.h"
#include "host/containers/metadata_carry.h"
#include "host/platform/error_text.h"
#include "host/platform/file_system.h"
#include "host/imaging/exact_palette.h"
#include "host/imaging/memory_stream.h"
#include "host/imaging/output_stream.h"

namespace {

// One row serves both directions: a write looks up the container by the name's extension, a read
// looks up the kind by the container the decoder reports.
struct ImageType {
    const wchar_t* extension;
    const GUID* container;
    ImageContainer kind;
};

// JPEG and TIFF have two rows each, one per spelling. KindOf stops at the first row with the
// container, so rows that share a container must name the same kind.
const ImageType imageTypes[] = {
    {L".bmp", &GUID_ContainerFormatBmp, ContainerBmp},    {L".png", &GUID_ContainerFormatPng, ContainerPng},
    {L".jpg", &GUID_ContainerFormatJpeg, ContainerJpeg},  {L".jpeg", &GUID_ContainerFormatJpeg, ContainerJpeg},
    {L".tif", &GUID_ContainerFormatTiff, ContainerTiff},  {L".tiff", &GUID_ContainerFormatTiff, ContainerTiff},
    {L".gif", &GUID_ContainerFormatGif, ContainerGif},
};

const ImageType* TypeOf(const std::wstring& path)
{
    // Searching for separators along with the dot keeps a folder's dot from passing for an
    // extension: in "a.b\photo" the last match is the backslash, so the name has no type.
    const size_t dot = path.find_last_of(L".\\/");
    if (dot == std::wstring::npos || path[dot] != L'.')
        return nullptr;
    for (const ImageType& type : imageTypes)
        if (_wcsicmp(path.c_str() + dot, type.extension) == 0)
            return &type;
    return nullptr;
}

// A container that the system can decode but the table lacks gives ContainerUnknown, and the read
// goes on with that kind.
ImageContainer KindOf(const GUID& container)
{
    for (const ImageType& type : imageTypes)
        if (*type.container == container)
            return type.kind;
    return ContainerUnknown;
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());  // the container code's notes are ASCII
}

// Fails unless COM has been initialised on this thread.
HRESULT MakeFactory(IWICImagingFactory** factory)
{
    return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<void**>(factory));
}

struct FormatFacts {
    // Set once both the bit and channel counts were obtained; until then bitsPerChannel is 0 and
    // means nothing. The other two fields can be filled even when this stays 0.
    int known;
    int bitsPerChannel;
    int transparent;  // the format has an alpha channel, or a transparent palette entry
    WICPixelFormatNumericRepresentation numeric;
};

// Failure is not reported: a format that cannot be described comes back with zeros, which means no
// depth warning and no alpha by format, and leaves DecodePage to judge alpha from the pixels.
FormatFacts DescribeFormat(IWICImagingFactory* factory, const GUID& format)
{
    FormatFacts facts = {0, 0, 0, WICPixelFormatNumericRepresentationUnspecified};
    ComRef<IWICComponentInfo> info;
    ComRef<IWICPixelFormatInfo2> formatInfo;
    UINT bits = 0, channels = 0;
    BOOL transparent = FALSE;
    if (FAILED(factory->CreateComponentInfo(format, info.Out())) ||
        FAILED(info->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(formatInfo.Out()))))
        return facts;
    if (SUCCEEDED(formatInfo->SupportsTransparency(&transparent)))
        facts.transparent = transparent ? 1 : 0;
    formatInfo->GetNumericRepresentation(&facts.numeric);
    if (SUCCEEDED(formatInfo->GetBitsPerPixel(&bits)) && SUCCEEDED(formatInfo->GetChannelCount(&channels)) &&
        channels > 0) {
        facts.known = 1;
        // An average, rounded down: 48 bits over 3 channels give 16, and a 5-6-5 format of 16 bits
        // gives 5.
        facts.bitsPerChannel = int(bits / channels);
    }
    return facts;
}

// What the reduction to 8 bits a channel loses, or "" when it loses nothing.
std::wstring DepthWarning(const FormatFacts& facts)
{
    // The number type is tested before the depth, so a 16-bit floating-point format is reported as
    // floating-point and not merely as deeper than 8 bits.
    const std::wstring bits = std::to_wstring(facts.bitsPerChannel);
    if (facts.numeric == WICPixelFormatNumericRepresentationFloat ||
        facts.numeric == WICPixelFormatNumericRepresentationFixed)
        return std::wstring(facts.numeric == WICPixelFormatNumericRepresentationFloat ? L"floating-point"
                                                                                      : L"fixed-point") +
               L" channels of " + bits + L" bits are reduced to 8 bits a channel, which the module works on";
    if (facts.known && facts.bitsPerChannel > 8)
        return bits + L" bits a channel are reduced to 8, which the module works on";
    return L"";
}

int IsIndexed(const GUID& format)
{
    return format == GUID_WICPixelFormat1bppIndexed || format == GUID_WICPixelFormat2bppIndexed ||
           format == GUID_WICPixelFormat4bppIndexed || format == GUID_WICPixelFormat8bppIndexed;
}

std::wstring MiB(long long bytes)
{
    // Rounds up, so a size just over a limit does not read as equal to it: 67108864 bytes give 64
    // MiB, one byte more gives 65 MiB.
    return std::to_wstring((bytes + (1 << 20) - 1) >> 20) + L" MiB";
}

// The whole file, read once: the decoder and the container code share it.
int ReadFileBytes(const std::wstring& path, Bytes* bytes, std::wstring* error)
{
    // Sharing for reading alone keeps others from opening the file for writing meanwhile, so the
    // size taken below holds for the whole read. A file that someone already has open for writing
    // fails here.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = L"cannot be read: " + DescribeLastError();
        return 0;
    }
    LARGE_INTEGER size = {};
    int done = GetFileSizeEx(file, &size);
    if (!done) {
        *error = L"cannot be read: " + DescribeLastError();
    } else if (size.QuadPart > maxFileBytes) {
        *error = L"the file is too large for this host (" + MiB(size.QuadPart) + L"; at most " + MiB(maxFileBytes) +
                 L")";
        done = 0;
    } else {
        // The buffer is one contiguous block, which may be unobtainable even below the size limit;
        // that becomes an ordinary error, and the handle is still closed below.
        try {
            bytes->assign(size_t(size.QuadPart), 0);
        } catch (const std::bad_alloc&) {
            *error = L"not enough memory to read the file (" + MiB(size.QuadPart) + L")";
            done = 0;
        }
    }
    // Reads in pieces of at most 16 MiB: a 40 MiB file takes 16, 16 and 8. A read of 0 bytes must
    // end the loop as a failure, since `at` would no longer advance.
    for (size_t at = 0; done && at < bytes->size();) {
        DWORD read = 0;
        const DWORD count = DWORD(std::min<size_t>(bytes->size() - at, 1 << 24));
        if (!ReadFile(file, bytes->data() + at, count, &read, nullptr) || read == 0) {
            *error = L"cannot be read: " + DescribeLastError();
            done = 0;
        }
        at += read;
    }
    CloseHandle(file);
    return done;
}

// A decoder's failure in words: a file that begins as an image format but
// cannot be decoded is damaged, whatever code the decoder gave.
std::wstring ReadFailure(HRESULT result, ByteSpan file)
{
    // The longest text is 13 characters, a space and "(0x", eight digits and ")", plus the
    // terminator, so 16 are enough.
    wchar_t code[16];
    swprintf(code, 16, L" (0x%08lX)", static_cast<unsigned long>(result));
    uint32_t bits = 0;
    if (result == E_OUTOFMEMORY)
        return L"cannot be read: not enough memory";
    if (result == WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT)
        return L"cannot be read: unsupported pixel format" +
               (SampleBits(file, &bits) ? L" (" + std::to_wstring(bits) + L" bits a sample)" : std::wstring());
    // The order matters: lack of memory and an unsupported pixel format say nothing about damage,
    // so they are settled above. The signature goes before the "not an image format" codes so that
    // a broken file of a recognised format is called damaged even when no decoder accepted it.
    if (ContainerBySignature(file) != ContainerUnknown)
        return std::wstring(L"cannot be read: the file is damaged or truncated") + code;
    if (result == WINCODEC_ERR_COMPONENTNOTFOUND || result == WINCODEC_ERR_UNKNOWNIMAGEFORMAT)
        return L"cannot be read: not an image format this system can read";
    return L"cannot be read: " + DescribeResult(result);
}

int AnyTransparent(const std::vector<unsigned char>& bgra)
{
    // Starts at the first alpha byte and steps a pixel at a time, stopping at the first that is
    // not fully opaque.
    for (size_t i = 3; i < bgra.size(); i += 4)
        if (bgra[i] != 255)
            return 1;
    return 0;
}

// Decodes one picture into *page: four bytes a pixel, packed to three when
// nothing in it is transparent and its format has no alpha.
int DecodePage(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const FormatFacts& facts, UINT width,
               UINT height, ByteSpan file, ImagePage* page, std::wstring* error)
{
    // ReadPages has already held width x height x 4 to maxImageBytes; the byte counts passed below
    // as UINT rest on that check.
    const size_t count = size_t(width) * height;
    try {
        page->pixels.assign(count * 4, 0);
    } catch (const std::bad_alloc&) {
        *error = L"not enough memory for " + std::to_wstring(width) + L" x " + std::to_wstring(height) + L" pixels";
        return 0;
    }
    ComRef<IWICFormatConverter> converter;
    // The converter works lazily: Initialize only settles whether the conversion is possible, and
    // the frame is decoded when CopyPixels pulls the rows. That is why a failure of the first is
    // worded as an unsupported format and one of the second as a read failure.
    HRESULT result = factory->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(result))
        result = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                       WICBitmapPaletteTypeCustom);
    if (FAILED(result) && result != E_OUTOFMEMORY) {
        // The buffer was already filled with zeros, so it is emptied lest a failed page look like
        // a black one.
        page->pixels.clear();
        *error = L"cannot be read: unsupported pixel format" +
                 (facts.known ? L" (" + std::to_wstring(facts.bitsPerChannel) + L" bits a sample)" : L"");
        return 0;
    }
    if (SUCCEEDED(result))
        result = converter->CopyPixels(nullptr, width * 4, UINT(count * 4), page->pixels.data());
    if (FAILED(result)) {
        page->pixels.clear();
        *error = ReadFailure(result, file);
        return 0;
    }
    page->width = int(width);
    page->height = int(height);
    // A format with alpha keeps four channels even if the whole picture is opaque. The scan of the
    // pixels decides for the others, among them formats that could not be described.
    page->channels = facts.transparent || AnyTransparent(page->pixels) ? 4 : 3;
    if (page->channels == 3) {
        unsigned char* pixels = page->pixels.data();
        // Packs in place, front to back, which works because a pixel's new position never lies
        // past its old one. The ranges overlap at first, hence memmove: pixel 1 moves from bytes
        // 4-6 to 3-5, pixel 2 from 8-10 to 6-8.
        for (size_t i = 0; i < count; ++i)
            memmove(pixels + i * 3, pixels + i * 4, 3);
        page->pixels.resize(count * 3);
    }
    return 1;
}

// The decoder's copy of a page's colour profile, or nothing.
Bytes DecodedProfile(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame)
{
    // Asks for one colour context, then calls GetProfileBytes twice: with no buffer to learn the
    // size, then to fill it. A failure at any step gives an empty result, not an error, so a bad
    // profile does not cost the user the picture. The size is checked before it is allocated.
    ComRef<IWICColorContext> context;
    UINT count = 0, size = 0;
    Bytes profile;
    if (FAILED(factory->CreateColorContext(context.Out())) ||
        FAILED(frame->GetColorContexts(1, &context.object, &count)) || count == 0 ||
        FAILED(context->GetProfileBytes(0, nullptr, &size)) || size == 0 || size > maxFileBytes)
        return profile;
    profile.resize(size);
    // The vector already has its full size here, so without this a failed call would return zeros
    // as a profile.
    if (FAILED(context->GetProfileBytes(size, profile.data(), &size)))
        profile.clear();
    return profile;
}

// Goes over the frames twice, first for sizes and then for pixels. Between the two, `reserve`, if
// given, is called once with the total at four bytes a pixel, and a 0 from it ends the read.
// image->metadata must already hold an entry for each frame, as the second pass indexes it by
// frame number.
int ReadPages(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, UINT frames, ByteSpan file, HostImage* image,
              std::wstring* error, std::vector<std::wstring>* warnings,
              const std::function<int(long long bytes)>& reserve)
{
    // All the pictures' sizes first, so that an image too large for the host
    // is refused before any of it is decoded.
    long long bytes = 0;
    std::vector<UINT> widths(frames), heights(frames);
    for (UINT i = 0; i < frames; ++i) {
        ComRef<IWICBitmapFrameDecode> frame;
        HRESULT result = decoder->GetFrame(i, frame.Out());
        if (SUCCEEDED(result))
            result = frame->GetSize(&widths[i], &heights[i]);
        if (FAILED(result)) {
            *error = ReadFailure(result, file);
            return 0;
        }
        if (widths[i] == 0 || heights[i] == 0) {
            *error = L"the image has no pixels";
            return 0;
        }
        bytes += static_cast<long long>(widths[i]) * heights[i] * 4;
        // Page sizes are stored as int, hence the limit on each side. The running total is tested
        // after every frame, so the loop ends at the first one that takes the pictures over the
        // limit together.
        if (widths[i] > INT_MAX || heights[i] > INT_MAX || bytes > maxImageBytes) {
            *error = frames == 1 ? std::to_wstring(widths[0]) + L" x " + std::to_wstring(heights[0]) +
                                       L" pixels is too large for this host (at most " + MiB(maxImageBytes) +
                                       L" of pixels)"
                                 : L"its " + std::to_wstring(frames) + L" pictures are too large for this host "
                                   L"together (at most " + MiB(maxImageBytes) + L" of pixels)";
            return 0;
        }
    }
    if (reserve && !reserve(bytes)) {
        *error = L"not read: the run was stopped";
        return 0;
    }
    // Keeps the first depth warning, so a TIFF of twenty 16-bit pages gives one line, not twenty.
    // It is added after the last page, and so is absent when a page fails.
    std::wstring depth;
    image->pages.assign(frames, ImagePage{});
    for (UINT i = 0; i < frames; ++i) {
        ComRef<IWICBitmapFrameDecode> frame;
        GUID format;
        HRESULT result = decoder->GetFrame(i, frame.Out());
        if (SUCCEEDED(result))
            result = frame->GetPixelFormat(&format);
        if (FAILED(result)) {
            *error = ReadFailure(result, file);
            return 0;
        }
        const FormatFacts facts = DescribeFormat(factory, format);
        if (depth.empty())
            depth = DepthWarning(facts);
        if (!DecodePage(factory, frame.object, facts, widths[i], heights[i], file, &image->pages[i], error))
            return 0;
        // Done while the frame is at hand, since the profile comes from the decoder and not from
        // the file's bytes.
        if (image->metadata.pages[i].profileInDecoder) {
            std::vector<std::string> notes;
            const Bytes profile = DecodedProfile(factory, frame.object);
            TakeDecoderProfile(&image->metadata, i, SpanOf(profile), &notes);
            for (const std::string& note : notes)
                warnings->push_back(Widen(note));
        }
    }
    if (!depth.empty())
        warnings->push_back(depth);
    return 1;
}

// Whether the pixels' alpha survives in this encoder's format.
int HasTransparency(IWICImagingFactory* factory, const GUID& format)
{
    // A format that cannot be described counts as having no alpha, so the user gets a warning
    // rather than a silent loss.
    return DescribeFormat(factory, format).transparent;
}

// A GIF frame whose colours fit one palette goes in exactly, its transparent
// pixels as one palette entry.
HRESULT WriteIndexed(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame, const ImagePage& page,
                     const std::vector<uint32_t>& colours, std::vector<unsigned char>& indices)
{
    // SetPixelFormat writes back the format the encoder will really use, and succeeds even if that
    // differs from the one asked for. The indices mean nothing in another format, so a changed
    // answer is made a failure.
    GUID format = GUID_WICPixelFormat8bppIndexed;
    ComRef<IWICPalette> palette;
    HRESULT result = frame->SetPixelFormat(&format);
    if (SUCCEEDED(result) && format != GUID_WICPixelFormat8bppIndexed)
        result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(result))
        result = factory->CreatePalette(palette.Out());
    if (SUCCEEDED(result))
        result = palette->InitializeCustom(const_cast<WICColor*>(colours.data()), UINT(colours.size()));
    // The frame needs its palette before the pixels that refer to it.
    if (SUCCEEDED(result))
        result = frame->SetPalette(palette.object);
    // An index is one byte and rows have no padding, so the stride equals the width.
    if (SUCCEEDED(result))
        result = frame->WritePixels(UINT(page.height), UINT(page.width), UINT(indices.size()), indices.data());
    return result;
}

// Offers the encoder the page's own layout and writes the pixels straight if it agrees; otherwise
// it converts them to the format the encoder chose. *alphaWarning is set but not cleared here, so
// Encode can pass one string for all the pages and report the loss once.
HRESULT WriteConverted(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame, const ImagePage& page,
                       std::wstring* alphaWarning)
{
    const GUID own = page.channels == 4 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    GUID format = own;
    HRESULT result = frame->SetPixelFormat(&format);
    if (FAILED(result))
        return result;
    // Rows are packed without padding: 5 pixels of 3 channels make a stride of 15, not 16.
    const UINT stride = UINT(page.width) * UINT(page.channels);
    const UINT bytes = stride * UINT(page.height);
    BYTE* pixels = const_cast<BYTE*>(page.pixels.data());
    if (format == own)
        return frame->WritePixels(UINT(page.height), stride, bytes, pixels);
    // The format takes other pixels (a palette, or no alpha): let the
    // imaging component convert them.
    if (page.channels == 4 && !HasTransparency(factory, format))
        *alphaWarning = L"this format keeps no alpha channel; the image's alpha is dropped";
    ComRef<IWICBitmap> bitmap;
    ComRef<IWICPalette> palette;
    ComRef<IWICFormatConverter> converter;
    // The bitmap gets its own copy of the pixels, so this path needs memory for the page a second
    // time.
    result = factory->CreateBitmapFromMemory(UINT(page.width), UINT(page.height), own, stride, bytes, pixels,
                                             bitmap.Out());
    // An indexed format needs a palette, drawn from the picture itself, with a transparent entry
    // if the page has alpha. The frame and the converter must be given the same one, or the
    // indices would name other colours in the file.
    if (SUCCEEDED(result) && IsIndexed(format)) {
        result = factory->CreatePalette(palette.Out());
        if (SUCCEEDED(result))
            result = palette->InitializeFromBitmap(bitmap.object, 256, page.channels == 4);
        if (SUCCEEDED(result))
            result = frame->SetPalette(palette.object);
    }
    if (SUCCEEDED(result))
        result = factory->CreateFormatConverter(converter.Out());
    // Without a palette the pointer is null and nothing is dithered; with one, error diffusion
    // spreads the difference between a colour and its nearest entry over the neighbouring pixels.
    if (SUCCEEDED(result))
        result = converter->Initialize(bitmap.object, format,
                                       palette.object ? WICBitmapDitherTypeErrorDiffusion : WICBitmapDitherTypeNone,
                                       palette.object, 0, WICBitmapPaletteTypeCustom);
    // The conversion runs during this call, as the encoder pulls rows through the converter, so
    // its errors surface here too.
    if (SUCCEEDED(result))
        result = frame->WriteSource(converter.object, nullptr);
    return result;
}

// Rows unfiltered: the encoder's own choice, trying every filter on each row,
// took twice as long or longer for the tints' colours under Wine, and three
// times as long for 8-bit greys; the files come out about two fifths larger
// for greys, a quarter for the hue tint, and smaller for the hue and
// saturation tint. An encoder without the option encodes as it would.
void ChoosePngFilter(IPropertyBag2* properties)
{
    // The option is matched by name and its value is a single byte. The result of Write is not
    // looked at, so a refusal leaves the encoder's default in force.
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(L"FilterOption");
    VARIANT value = {};
    value.vt = VT_UI1;
    value.bVal = WICPngFilterNone;
    properties->Write(1, &option, &value);
}

// A picture whose every pixel is grey, written as 8-bit grey: it decodes to
// the same pixels, and deflate has a third of the bytes to compress (under
// Wine a 12-megapixel PNG took 3 to 4 times less time, and its file came out
// smaller). 0 in *written when the encoder takes no grey pixels, and nothing
// was written.
HRESULT WriteGrey(IWICBitmapFrameEncode* frame, const ImagePage& page, const std::vector<unsigned char>& grey,
                  int* written)
{
    *written = 0;
    // A refusal returns S_OK with *written at 0, and EncodePage then sets a format again through
    // WriteConverted; if the frame itself is at fault, that second call reports it. Once *written
    // is 1, a failure is final.
    GUID format = GUID_WICPixelFormat8bppGray;
    HRESULT result = frame->SetPixelFormat(&format);
    if (FAILED(result) || format != GUID_WICPixelFormat8bppGray)
        return S_OK;
    *written = 1;
    return frame->WritePixels(UINT(page.height), UINT(page.width), UINT(grey.size()),
                              const_cast<BYTE*>(grey.data()));
}

// The encoder requires this order: create the frame, set its options, Initialize, size and
// resolution, pixel format, pixels, Commit. Options set after Initialize would have no effect.
HRESULT EncodePage(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, ImageContainer output,
                   const ImagePage& page, const PageMetadata& metadata, EncodedPage* written,
                   std::wstring* alphaWarning)
{
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    HRESULT result = encoder->CreateNewFrame(frame.Out(), properties.Out());
    if (SUCCEEDED(result) && output == ContainerPng)
        ChoosePngFilter(properties.object);
    if (SUCCEEDED(result))
        result = frame->Initialize(properties.object);
    if (SUCCEEDED(result))
        result = frame->SetSize(UINT(page.width), UINT(page.height));
    // The resolution is the one part of the metadata that the encoders write
    // themselves, here and on Windows alike.
    const Resolution resolution = EncoderResolution(output, metadata);
    // The values are dots per inch. When none is known the call is left out and the encoder's
    // default stands.
    if (SUCCEEDED(result) && resolution.known)
        result = frame->SetResolution(resolution.x, resolution.y);
    if (FAILED(result))
        return result;
    *written = EncodedPage{page.width, page.height, -1};
    std::vector<uint32_t> colours;
    std::vector<unsigned char> indices;
    std::vector<unsigned char> grey;
    int wroteGrey = 0;
    // A profile is of a colour space: a grey file could not carry an RGB one.
    try {
        if (output == ContainerPng && metadata.profile.empty() && GreyPlane(page, &grey))
            result = WriteGrey(frame.object, page, grey, &wroteGrey);
    } catch (const std::bad_alloc&) {
        // With wroteGrey still 0, it is this failed result that keeps the block below from writing
        // the page another way.
        result = E_OUTOFMEMORY;
    }
    // wroteGrey stays 1 even if the grey write failed, so the frame does not get pixels twice. A
    // GIF page whose colours do not fit an exact palette falls through to WriteConverted, which
    // reduces and dithers them.
    if (!wroteGrey && SUCCEEDED(result)) {
        if (output == ContainerGif && ExactPalette(page.pixels.data(), size_t(page.width) * size_t(page.height),
                                                   page.channels, &colours, &indices, &written->transparentIndex))
            result = WriteIndexed(factory, frame.object, page, colours, indices);
        else
            result = WriteConverted(factory, frame.object, page, alphaWarning);
    }
    if (SUCCEEDED(result))
        result = frame->Commit();
    return result;
}

HRESULT StreamBytes(IStream* stream, Bytes* bytes)
{
    // Stat gives the length to allocate, and the seek is needed because the encoder leaves the
    // position where it last wrote. Lengths past UINT_MAX are refused, as Read takes a 32-bit
    // count.
    STATSTG status = {};
    LARGE_INTEGER start = {};
    HRESULT result = stream->Stat(&status, STATFLAG_NONAME);
    if (SUCCEEDED(result) && status.cbSize.QuadPart > ULONGLONG(UINT_MAX))
        result = E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        result = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(result))
        return result;
    try {
        bytes->assign(size_t(status.cbSize.QuadPart), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    ULONG read = 0;
    result = stream->Read(bytes->data(), ULONG(bytes->size()), &read);
    // A read can succeed and still return fewer bytes than asked; the buffer would then end in
    // zeros, so that counts as a failure.
    return SUCCEEDED(result) && read != bytes->size() ? E_FAIL : result;
}

// The encoder's file, made in memory so that the metadata can go in before a
// byte of it reaches the disk.
HRESULT Encode(IWICImagingFactory* factory, const ImageType& type, const std::vector<ImagePage>& pages,
               const ImageMetadata& metadata, Bytes* encoded, std::vector<EncodedPage>* written,
               std::vector<std::wstring>* warnings)
{
    ComRef<IStream> memory;
    ComRef<IWICBitmapEncoder> encoder;
    HRESULT result = MakeMemoryStream(memory.Out()) ? S_OK : E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(*type.container, nullptr, encoder.Out());
    if (SUCCEEDED(result))
        result = encoder->Initialize(memory.object, WICBitmapEncoderNoCache);
    // A container that holds one picture gets the first page and the rest are left out. `pages`
    // must therefore not be empty, and the metadata must have an entry for each page written.
    const size_t count = HoldsPages(type.kind) ? pages.size() : 1;
    std::wstring alphaWarning;
    written->assign(count, EncodedPage{});
    // Stops at the first page that fails. (*written)[i] records how page i was encoded, which
    // CarryMetadata later needs to match the metadata to the file.
    for (size_t i = 0; i < count && SUCCEEDED(result); ++i)
        result = EncodePage(factory, encoder.object, type.kind, pages[i], metadata.pages[i], &(*written)[i],
                            &alphaWarning);
    // The encoder finishes the file here, after the last frame's own Commit; the stream's bytes
    // are not a complete image before that.
    if (SUCCEEDED(result))
        result = encoder->Commit();
    if (SUCCEEDED(result))
        result = StreamBytes(memory.object, encoded);
    if (!alphaWarning.empty())
        warnings->push_back(alphaWarning);
    return result;
}

// Writes the bytes into the file at `path`, which exists and is empty.
HRESULT WriteFileBytes(IWICImagingFactory* factory, const std::wstring& path, ByteSpan bytes)
{
    ComRef<IWICStream> file;
    ComRef<IStream> stream;
    HRESULT result = factory->CreateStream(file.Out());
    if (SUCCEEDED(result))
        result = file->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(result) && !MakeOutputStream(file.object, stream.Out()))
        result = E_OUTOFMEMORY;
    ULONG done = 0;
    if (SUCCEEDED(result))
        result = stream->Write(bytes.data, ULONG(bytes.size), &done);
    if (SUCCEEDED(result))
        result = stream->Commit(STGC_DEFAULT);
    // A failed write names the cause better than what came after it.
    if (stream.object != nullptr && FAILED(OutputStreamError(stream.object)))
        return OutputStreamError(stream.object);
    return result;
}

std::wstring NotKeptWarning(ImageContainer output, const std::vector<std::string>& notKept)
{
    // Joins the items with "; ", so "a" and "b" end the sentence as "a; b". WriteImage calls this
    // for a list with at least one item.
    std::wstring list;
    for (const std::string& item : notKept)
        list += (list.empty() ? L"" : L"; ") + Widen(item);
    return L"not kept in the " + Widen(ContainerName(output)) + L" file: " + list;
}

}  // namespace

long long HostImageBytes(const HostImage& image)
{
    // Counts pixels as stored, so it can be less than the figure given to `reserve`: a page of
    // 1000 opaque pixels was announced as 4000 bytes and counts as 3000 once packed.
    long long bytes = 0;
    for (const ImagePage& page : image.pages)
        bytes += static_cast<long long>(page.pixels.size());
    return bytes;
}

const wchar_t* PageNoun(const HostImage& image)
{
    // Goes by the container the image was read from, not the one it is written to.
    return image.metadata.container == ContainerGif ? L"frame" : L"page";
}

// Gives one byte a pixel if the three channels agree throughout: 7,7,7,9,9,9 becomes 7,9. Pages
// with alpha are refused, since grey would lose it. The test is a pass of its own before the
// allocation, so a coloured picture costs no memory and usually ends the scan early. On 0 the
// plane is left empty.
int GreyPlane(const ImagePage& page, std::vector<unsigned char>* grey)
{
    grey->clear();
    if (page.channels != 3)
        return 0;
    const std::vector<unsigned char>& pixels = page.pixels;
    for (size_t i = 0; i < pixels.size(); i += 3)
        if (pixels[i] != pixels[i + 1] || pixels[i] != pixels[i + 2])
            return 0;
    grey->resize(pixels.size() / 3);
    for (size_t i = 0; i < grey->size(); ++i)
        (*grey)[i] = pixels[3 * i];
    return 1;
}

int StartImaging()
{
    // The apartment belongs to the calling thread, so each thread that reads or writes images
    // needs its own call. A thread already initialised in this mode passes as well.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 0;
    // Made just to learn whether the imaging component can be used at all, so that this shows at
    // the start and not at the first image.
    ComRef<IWICImagingFactory> factory;
    return SUCCEEDED(MakeFactory(factory.Out()));
}

void StopImaging()
{
    // Undoes one successful StartImaging and must run on the same thread, after the imaging
    // objects made there are released.
    CoUninitialize();
}

int IsImageName(const std::wstring& path)
{
    // Judges the name alone, ignoring case; the file need not exist or be an image.
    return TypeOf(path) != nullptr;
}

const wchar_t* ImageExtensions()
{
    // Must be kept in step with imageTypes, since WriteImage shows this text when TypeOf finds no
    // match.
    return L".bmp, .png, .jpg, .jpeg, .tif, .tiff or .gif";
}

int ReadImage(const std::wstring& path, HostImage* image, std::wstring* error, std::vector<std::wstring>* warnings,
              const std::function<int(long long bytes)>& reserve)
{
    // Looked at before opening, because opening a folder as a file fails with an "access denied"
    // that would mislead the user.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = DescribeLastError();
        return 0;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = L"is a folder, not an image file";
        return 0;
    }
    // The memory stream below does not copy these bytes, so they must outlive it and the decoder.
    // Being declared first, the buffer is destroyed last.
    Bytes bytes;
    if (!ReadFileBytes(path, &bytes, error))
        return 0;
    if (bytes.empty()) {
        *error = L"cannot be read: the file is empty";
        return 0;
    }
    const ByteSpan file = SpanOf(bytes);
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    GUID container = GUID_NULL;
    UINT frames = 0;
    HRESULT result = MakeFactory(factory.Out());
    if (SUCCEEDED(result))
        result = factory->CreateStream(stream.Out());
    if (SUCCEEDED(result))
        result = stream->InitializeFromMemory(bytes.data(), DWORD(bytes.size()));
    if (SUCCEEDED(result))
        result = factory->CreateDecoderFromStream(stream.object, nullptr, WICDecodeMetadataCacheOnDemand,
                                                  decoder.Out());
    // The kind comes from what the decoder recognised, not from the extension: a PNG named
    // photo.jpg is read as a PNG.
    if (SUCCEEDED(result))
        result = decoder->GetContainerFormat(&container);
    if (SUCCEEDED(result))
        result = decoder->GetFrameCount(&frames);
    // Turned into an error code so that a file without frames shares one exit with the other
    // failures, yet gets its own wording there.
    if (SUCCEEDED(result) && frames == 0)
        result = WINCODEC_ERR_FRAMEMISSING;
    if (FAILED(result)) {
        *error = result == WINCODEC_ERR_FRAMEMISSING ? L"the image holds no picture" : ReadFailure(result, file);
        return 0;
    }
    // Checked before anything is sized by the frame count, which comes from the file.
    if (frames > maxPages) {
        *error = L"its " + std::to_wstring(frames) + L" pictures are more than this host takes (at most " +
                 std::to_wstring(maxPages) + L")";
        return 0;
    }
    std::vector<std::string> notes;
    try {
        // Has to come before ReadPages, which looks in this metadata to see which profiles must be
        // fetched from the decoder.
        ReadImageMetadata(file, KindOf(container), frames, &image->metadata, &notes);
    } catch (const std::bad_alloc&) {
        *error = L"not enough memory for the file's metadata";
        return 0;
    }
    for (const std::string& note : notes)
        warnings->push_back(Widen(note));
    if (!ReadPages(factory.object, decoder.object, frames, file, image, error, warnings, reserve)) {
        // Pages decoded before the failure are dropped, so the caller is not left with part of an
        // image. Metadata and warnings gathered so far stay.
        image->pages.clear();
        return 0;
    }
    return 1;
}

int WriteImage(const std::wstring& path, const HostImage& image, std::wstring* error,
               std::vector<std::wstring>* warnings)
{
    const ImageType* type = TypeOf(path);
    if (type == nullptr) {
        *error = std::wstring(L"unknown image type: the name must end in ") + ImageExtensions();
        return 0;
    }
    // Tested before the costly encoding, and gives a plainer reason than the failed replacement at
    // the end would. A target that does not exist yet passes.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = L"cannot be written: the file is read-only";
        return 0;
    }
    // An image made by the program itself, not read, has no metadata.
    ImageMetadata made;
    const ImageMetadata* metadata = &image.metadata;
    // Encode indexes the metadata by page, so a count that differs from the pages is replaced by
    // blank entries, one for each page. `made` is declared outside this block because the pointer
    // is used to the end of the function.
    if (image.metadata.pages.size() != image.pages.size()) {
        made.pages.resize(image.pages.size());
        metadata = &made;
    }
    ComRef<IWICImagingFactory> factory;
    Bytes encoded, spliced;
    std::vector<EncodedPage> written;
    HRESULT result = MakeFactory(factory.Out());
    if (SUCCEEDED(result))
        result = Encode(factory.object, *type, image.pages, *metadata, &encoded, &written, warnings);
    if (FAILED(result)) {
        *error = L"cannot be written: " + DescribeResult(result);
        return 0;
    }
    // Everything but the resolution is spliced into the encoder's file at the
    // level of its container, on every platform, even where an imaging
    // component could write some of it itself: the code that users run is
    // then the code that the tests run here.
    std::vector<std::string> notKept;
    int carried = 0;
    try {
        carried = CarryMetadata(*metadata, type->kind, written, SpanOf(encoded), &spliced, &notKept);
    } catch (const std::bad_alloc&) {
        *error = L"cannot be written: not enough memory for the metadata";
        return 0;
    }
    // The picture matters more than its metadata, so the plain encoded file is used. Swapping it
    // into `spliced` lets the code below write the same buffer in both cases.
    if (!carried) {
        spliced.swap(encoded);
        warnings->push_back(L"the encoder's file is not as expected, so it is written without the metadata");
    }
    // Swapping with an empty temporary frees the memory at once, where clear() would keep it
    // allocated during the write.
    Bytes().swap(encoded);
    if (!notKept.empty())
        warnings->push_back(NotKeptWarning(type->kind, notKept));

    // The image goes to a new file beside the target and replaces it only
    // when complete, so that a failure never leaves a partial image behind or
    // spoils an existing one.
    wchar_t temporary[MAX_PATH * 4];
    // A simulated fault: setting the error code first makes the message below read as it would for
    // a folder that really refuses new files.
    if (outputFault.readOnlyFolder)
        SetLastError(ERROR_ACCESS_DENIED);
    // With 0 as its number, GetTempFileNameW picks an unused name and creates the empty file that
    // WriteFileBytes expects. Being in the target's folder puts it on the same volume, so the
    // final move is a rename and not a copy.
    if (outputFault.readOnlyFolder || !GetTempFileNameW(FolderOf(path).c_str(), L"mh", 0, temporary)) {
        *error = L"cannot be written: " + DescribeLastError();
        return 0;
    }
    result = WriteFileBytes(factory.object, temporary, SpanOf(spliced));
    // Runs only after a complete write, and returns once the move has reached the disk. The error
    // code is taken at once, before another call can change it.
    if (SUCCEEDED(result) &&
        !MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        result = HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(result)) {
        // Covers a failed write and a failed move alike. The message is built from `result`, so
        // whatever DeleteFileW does to the last error does not alter it.
        DeleteFileW(temporary);
        *error = L"cannot be written: " + DescribeResult(result);
        return 0;
    }
    return 1;
}
