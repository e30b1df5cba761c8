#include "host/imaging/image_reader.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

#include "host/containers/metadata_cap.h"
#include "host/containers/metadata_carry.h"
#include "host/imaging/com_ref.h"
#include "host/imaging/image_types.h"
#include "host/imaging/imaging.h"
#include "host/imaging/pixel_formats.h"
#include "host/platform/error_text.h"

namespace {

std::wstring MiB(long long bytes)
{
    return std::to_wstring((bytes + (1 << 20) - 1) >> 20) + L" MiB";
}

// The whole file, read once: the decoder and the container code share it.
int ReadFileBytes(const std::wstring& path, Bytes* bytes, std::wstring* error)
{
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
        try {
            bytes->assign(size_t(size.QuadPart), 0);
        } catch (const std::bad_alloc&) {
            *error = L"not enough memory to read the file (" + MiB(size.QuadPart) + L")";
            done = 0;
        }
    }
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
    wchar_t code[16];
    swprintf(code, 16, L" (0x%08lX)", static_cast<unsigned long>(result));
    uint32_t bits = 0;
    if (result == E_OUTOFMEMORY)
        return L"cannot be read: not enough memory";
    if (result == WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT)
        return L"cannot be read: unsupported pixel format" +
               (SampleBits(file, &bits) ? L" (" + std::to_wstring(bits) + L" bits a sample)" : std::wstring());
    if (ContainerBySignature(file) != ContainerUnknown)
        return std::wstring(L"cannot be read: the file is damaged or truncated") + code;
    if (result == WINCODEC_ERR_COMPONENTNOTFOUND || result == WINCODEC_ERR_UNKNOWNIMAGEFORMAT)
        return L"cannot be read: not an image format this system can read";
    return L"cannot be read: " + DescribeResult(result);
}

int AnyTransparent(const std::vector<unsigned char>& bgra)
{
    for (size_t i = 3; i < bgra.size(); i += 4)
        if (bgra[i] != 255)
            return 1;
    return 0;
}

int IndexBits(const GUID& format)
{
    return format == GUID_WICPixelFormat1bppIndexed   ? 1
           : format == GUID_WICPixelFormat2bppIndexed ? 2
           : format == GUID_WICPixelFormat4bppIndexed ? 4
           : format == GUID_WICPixelFormat8bppIndexed ? 8
                                                      : 0;
}

// The rows of a palette picture whose palette is shorter than its indices
// reach, as blue-green-red-alpha into `bgra`: the converter reads an entry
// past the palette's end from whatever memory lies there, so that such a
// pixel came out different from run to run. Here the palette is made as
// long as the indices reach, every further entry opaque black, and the
// picture goes through the converter a band of rows at a time. *pastEnd
// counts the pixels whose entry is past the palette's end.
HRESULT ConvertShortPalette(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const GUID& format,
                            UINT width, UINT height, const std::vector<WICColor>& colours, unsigned char* bgra,
                            unsigned long long* pastEnd)
{
    const int bits = IndexBits(format);
    std::vector<WICColor> whole(colours);
    whole.resize(size_t(1) << bits, 0xFF000000);
    ComRef<IWICPalette> palette;
    HRESULT result = factory->CreatePalette(palette.Out());
    if (SUCCEEDED(result))
        result = palette->InitializeCustom(whole.data(), UINT(whole.size()));
    const UINT stride = (width * UINT(bits) + 7) / 8;
    const UINT band = std::max<UINT>(1, (1u << 20) / stride);
    std::vector<BYTE> indices;
    try {
        indices.resize(size_t(stride) * std::min(band, height));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (UINT top = 0; top < height && SUCCEEDED(result); top += band) {
        const UINT rows = std::min(band, height - top);
        const WICRect rect = {0, INT(top), INT(width), INT(rows)};
        result = frame->CopyPixels(&rect, stride, stride * rows, indices.data());
        for (UINT y = 0; y < rows && SUCCEEDED(result); ++y)
            for (UINT x = 0; x < width; ++x) {
                const UINT bit = x * UINT(bits);
                const UINT entry = indices[size_t(y) * stride + bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
                *pastEnd += entry >= colours.size();
            }
        ComRef<IWICBitmap> bitmap;
        ComRef<IWICFormatConverter> converter;
        if (SUCCEEDED(result))
            result = factory->CreateBitmapFromMemory(width, rows, format, stride, stride * rows, indices.data(),
                                                     bitmap.Out());
        if (SUCCEEDED(result))
            result = bitmap->SetPalette(palette.object);
        if (SUCCEEDED(result))
            result = factory->CreateFormatConverter(converter.Out());
        if (SUCCEEDED(result))
            result = converter->Initialize(bitmap.object, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                           nullptr, 0, WICBitmapPaletteTypeCustom);
        if (SUCCEEDED(result))
            result = converter->CopyPixels(nullptr, width * 4, width * 4 * rows, bgra + size_t(top) * width * 4);
    }
    return result;
}

// The palette of a palette picture into *colours, when it is shorter than
// its indices can reach: 1, else 0.
int ShortPalette(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const GUID& format,
                 std::vector<WICColor>* colours)
{
    ComRef<IWICPalette> palette;
    UINT count = 0;
    const int bits = IndexBits(format);
    if (bits == 0 || FAILED(factory->CreatePalette(palette.Out())) || FAILED(frame->CopyPalette(palette.object)) ||
        FAILED(palette->GetColorCount(&count)) || count >= (1u << bits))
        return 0;
    colours->assign(count, 0);
    if (count > 0 && FAILED(palette->GetColors(count, colours->data(), &count)))
        count = 0;
    colours->resize(count);
    return 1;
}

// Decodes one picture into *page: four bytes a pixel, packed to three when
// nothing in it is transparent and its format has no alpha.
// Pixels that the decoder gives as blue-green-red already (most photographs,
// PNG and JPEG alike) are copied as they come: the same bytes as through the
// converter to four channels and back, without that pass over the picture.
int CopyBgrPage(IWICBitmapFrameDecode* frame, UINT width, UINT height, ByteSpan file, ImagePage* page,
                std::wstring* error)
{
    const size_t count = size_t(width) * height;
    try {
        page->pixels.assign(count * 3, 0);
    } catch (const std::bad_alloc&) {
        *error = L"not enough memory for " + std::to_wstring(width) + L" x " + std::to_wstring(height) + L" pixels";
        return 0;
    }
    const HRESULT result = frame->CopyPixels(nullptr, width * 3, UINT(count * 3), page->pixels.data());
    if (FAILED(result)) {
        page->pixels.clear();
        *error = ReadFailure(result, file);
        return 0;
    }
    page->width = int(width);
    page->height = int(height);
    page->channels = 3;
    return 1;
}

int DecodePage(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const GUID& format,
               const FormatFacts& facts, UINT width, UINT height, ByteSpan file, ImagePage* page,
               std::wstring* error, std::vector<std::wstring>* warnings)
{
    if (format == GUID_WICPixelFormat24bppBGR)
        return CopyBgrPage(frame, width, height, file, page, error);
    const size_t count = size_t(width) * height;
    try {
        page->pixels.assign(count * 4, 0);
    } catch (const std::bad_alloc&) {
        *error = L"not enough memory for " + std::to_wstring(width) + L" x " + std::to_wstring(height) + L" pixels";
        return 0;
    }
    std::vector<WICColor> shortPalette;
    unsigned long long pastEnd = 0;
    ComRef<IWICFormatConverter> converter;
    HRESULT result = S_OK;
    if (!ShortPalette(factory, frame, format, &shortPalette)) {
        result = factory->CreateFormatConverter(converter.Out());
        if (SUCCEEDED(result))
            result = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                           WICBitmapPaletteTypeCustom);
        if (FAILED(result) && result != E_OUTOFMEMORY) {
            page->pixels.clear();
            *error = L"cannot be read: unsupported pixel format" +
                     (facts.known ? L" (" + std::to_wstring(facts.bitsPerChannel) + L" bits a sample)" : L"");
            return 0;
        }
        if (SUCCEEDED(result))
            result = converter->CopyPixels(nullptr, width * 4, UINT(count * 4), page->pixels.data());
    } else {
        result = ConvertShortPalette(factory, frame, format, width, height, shortPalette, page->pixels.data(),
                                     &pastEnd);
    }
    if (SUCCEEDED(result) && pastEnd > 0)
        warnings->push_back(std::to_wstring(pastEnd) +
                            (pastEnd == 1 ? L" pixel names a colour" : L" pixels name colours") +
                            L" past the end of the palette (" + std::to_wstring(shortPalette.size()) +
                            (pastEnd == 1 ? L" entries): it is opaque black" : L" entries): they are opaque black"));
    if (FAILED(result)) {
        page->pixels.clear();
        *error = ReadFailure(result, file);
        return 0;
    }
    page->width = int(width);
    page->height = int(height);
    page->channels = facts.transparent || AnyTransparent(page->pixels) ? 4 : 3;
    if (page->channels == 3) {
        unsigned char* pixels = page->pixels.data();
        for (size_t i = 0; i < count; ++i)
            memmove(pixels + i * 3, pixels + i * 4, 3);
        page->pixels.resize(count * 3);
    }
    return 1;
}

// The decoder's copy of a page's colour profile, or nothing.
Bytes DecodedProfile(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame)
{
    ComRef<IWICColorContext> context;
    UINT count = 0, size = 0;
    Bytes profile;
    if (FAILED(factory->CreateColorContext(context.Out())) ||
        FAILED(frame->GetColorContexts(1, &context.object, &count)) || count == 0 ||
        FAILED(context->GetProfileBytes(0, nullptr, &size)) || size == 0 || size > maxFileBytes)
        return profile;
    profile.resize(size);
    if (FAILED(context->GetProfileBytes(size, profile.data(), &size)))
        profile.clear();
    return profile;
}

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
        if (widths[i] > INT_MAX || heights[i] > INT_MAX || bytes > maxImageBytes) {
            *error = frames == 1 ? std::to_wstring(widths[0]) + L" x " + std::to_wstring(heights[0]) +
                                       L" pixels is too large for this host (at most " + MiB(maxImageBytes) +
                                       L" of pixels)"
                                 : L"its " + std::to_wstring(frames) + L" pictures are too large for this host "
                                   L"together (at most " + MiB(maxImageBytes) + L" of pixels)";
            return 0;
        }
    }
    // The metadata carried counts as pixels do: both are held until the write.
    if (reserve && !reserve(bytes + static_cast<long long>(CarriedMetadataBytes(image->metadata)))) {
        *error = L"not read: the run was stopped";
        return 0;
    }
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
        if (!DecodePage(factory, frame.object, format, facts, widths[i], heights[i], file, &image->pages[i], error,
                        warnings))
            return 0;
        // A TIFF output keeps a bilevel picture bilevel.
        image->pages[i].bilevel = format == GUID_WICPixelFormatBlackWhite;
        if (image->metadata.pages[i].profileInDecoder) {
            std::vector<std::string> notes;
            const Bytes profile = DecodedProfile(factory, frame.object);
            TakeDecoderProfile(&image->metadata, i, SpanOf(profile), &notes);
            for (const std::string& note : notes)
                warnings->push_back(WidenNote(note));
        }
    }
    if (!depth.empty())
        warnings->push_back(depth);
    return 1;
}

}  // namespace

int ReadImage(const std::wstring& path, HostImage* image, std::wstring* error, std::vector<std::wstring>* warnings,
              const std::function<int(long long bytes)>& reserve)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = DescribeLastError();
        return 0;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = L"is a folder, not an image file";
        return 0;
    }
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
    HRESULT result = MakeImagingFactory(factory.Out());
    if (SUCCEEDED(result))
        result = factory->CreateStream(stream.Out());
    if (SUCCEEDED(result))
        result = stream->InitializeFromMemory(bytes.data(), DWORD(bytes.size()));
    if (SUCCEEDED(result))
        result = factory->CreateDecoderFromStream(stream.object, nullptr, WICDecodeMetadataCacheOnDemand,
                                                  decoder.Out());
    if (SUCCEEDED(result))
        result = decoder->GetContainerFormat(&container);
    if (SUCCEEDED(result))
        result = decoder->GetFrameCount(&frames);
    if (SUCCEEDED(result) && frames == 0)
        result = WINCODEC_ERR_FRAMEMISSING;
    if (FAILED(result)) {
        *error = result == WINCODEC_ERR_FRAMEMISSING ? L"the image holds no picture" : ReadFailure(result, file);
        return 0;
    }
    if (frames > maxPages) {
        *error = L"its " + std::to_wstring(frames) + L" pictures are more than this host takes (at most " +
                 std::to_wstring(maxPages) + L")";
        return 0;
    }
    std::vector<std::string> notes;
    try {
        ReadImageMetadata(file, KindOf(container), frames, &image->metadata, &notes);
    } catch (const std::bad_alloc&) {
        *error = L"not enough memory for the file's metadata";
        return 0;
    }
    for (const std::string& note : notes)
        warnings->push_back(WidenNote(note));
    if (image->metadata.container == ContainerJpeg)
        image->jpegCoding = ReadJpegCoding(file);
    if (!ReadPages(factory.object, decoder.object, frames, file, image, error, warnings, reserve)) {
        image->pages.clear();
        return 0;
    }
    return 1;
}
