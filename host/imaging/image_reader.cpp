/*
 * Turns a file into a HostImage in one of two ways. ReadImage maps the file and reads its headers;
 * an image whose pixels would pass the caller's heldBytes goes to ReadStreamed, which takes the
 * metadata and page sizes and leaves the pixels for later. Otherwise ReadHeld reads the file into
 * memory and has ReadPages decode each picture through DecodePage. Both ways ask reserve for the
 * bytes once the sizes are known and before pixels are taken. A failure returns 0 with its cause
 * in *error, while notes on what was lost gather in *warnings.
 */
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
#include "host/containers/picture_layout.h"
#include "host/imaging/com_ref.h"
#include "host/imaging/file_view.h"
#include "host/imaging/frame_decoding.h"
#include "host/imaging/frame_rows.h"
#include "host/imaging/image_types.h"
#include "host/imaging/imaging.h"
#include "host/imaging/pixel_formats.h"
#include "host/imaging/stream_limits.h"
#include "host/platform/error_text.h"

namespace {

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
        *error = L"the file is too large for this host (" + MiBText(size.QuadPart) + L"; at most " + MiBText(maxFileBytes) +
                 L")";
        done = 0;
    } else {
        try {
            bytes->assign(size_t(size.QuadPart), 0);
        } catch (const std::bad_alloc&) {
            *error = L"not enough memory to read the file (" + MiBText(size.QuadPart) + L")";
            done = 0;
        }
    }
    // Pieces of at most 16 MiB: a file of 40 MiB takes three reads, of 16, 16 and 8. A read that
    // succeeds with no bytes means the file ended early, and has to stop the loop, which would
    // otherwise never advance. An empty file passes without a read; ReadHeld refuses it.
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

// Fills in what the shared ReadFailure needs from the file's own bytes: the container by its
// signature, and the bits of a sample, given as 0 where SampleBits does not find them.
std::wstring ReadFailure(HRESULT result, ByteSpan file)
{
    uint32_t bits = 0;
    return ReadFailure(result, ContainerBySignature(file), SampleBits(file, &bits) ? bits : 0);
}

// Looks at the fourth byte of each pixel, its alpha, and stops at the first that is not 255. An
// empty buffer counts as opaque.
int AnyTransparent(const std::vector<unsigned char>& bgra)
{
    for (size_t i = 3; i < bgra.size(); i += 4)
        if (bgra[i] != 255)
            return 1;
    return 0;
}

// Decodes one picture into *page: four bytes a pixel, packed to three when
// nothing in it is transparent and its format has no alpha.
// Pixels that the decoder gives as blue-green-red already (most photographs,
// PNG and JPEG alike) are copied as they come: the same bytes as through the
// converter to four channels and back, without that pass over the picture.
int CopyBgrPage(IWICBitmapFrameDecode* frame, UINT width, UINT height, ByteSpan file, ImagePage* page,
                std::wstring* error)
{
    // ReadPages has bounded the picture to 256 MiB at four bytes a pixel, so this product fits
    // size_t and the three bytes a pixel below fit the UINT that CopyPixels takes.
    const size_t count = size_t(width) * height;
    try {
        page->pixels.assign(count * 3, 0);
    } catch (const std::bad_alloc&) {
        *error = L"not enough memory for " + std::to_wstring(width) + L" x " + std::to_wstring(height) + L" pixels";
        return 0;
    }
    // Rows are packed with no padding, as ImagePage wants them: a width of 5 gives a stride of 15
    // bytes.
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
    FrameRows rows;
    std::wstring pastEnd;
    if (!rows.Open(factory, frame, format, facts, width, error)) {
        page->pixels.clear();
        return 0;
    }
    // Asked before the rows are copied, but told only when the copy succeeds too, so a failed copy
    // gives its error without this warning.
    HRESULT result = rows.PastEndWarning(height, &pastEnd);
    if (SUCCEEDED(result))
        result = rows.Copy(0, height, page->pixels.data());
    if (SUCCEEDED(result) && !pastEnd.empty())
        warnings->push_back(pastEnd);
    if (FAILED(result)) {
        page->pixels.clear();
        *error = ReadFailure(result, file);
        return 0;
    }
    page->width = int(width);
    page->height = int(height);
    // A format with alpha stays at four channels even when each pixel is opaque. Another format
    // stays at four only when a decoded pixel has an alpha below 255.
    page->channels = facts.transparent || AnyTransparent(page->pixels) ? 4 : 3;
    if (page->channels == 3) {
        unsigned char* pixels = page->pixels.data();
        // Packing in place has to run from the first pixel up: pixel 1 moves from bytes 4 to 6
        // down to bytes 3 to 5, and a write never reaches a pixel not yet moved. Source and target
        // overlap there, which memmove allows and memcpy does not.
        for (size_t i = 0; i < count; ++i)
            memmove(pixels + i * 3, pixels + i * 4, 3);
        page->pixels.resize(count * 3);
    }
    return 1;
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
        // Counted at four bytes a pixel, the most that DecodePage allocates. Pictures of 4000 x
        // 3000 take 48,000,000 bytes each, so five fit below the limit of 268,435,456 and a sixth,
        // making 288,000,000, is refused. Saturating keeps a huge size from wrapping round to a
        // small one.
        bytes = SaturatedSum(bytes, SaturatedProduct(SaturatedProduct(widths[i], heights[i]), 4));
        if (widths[i] > INT_MAX || heights[i] > INT_MAX || bytes > maxImageBytes) {
            *error = frames == 1 ? std::to_wstring(widths[0]) + L" x " + std::to_wstring(heights[0]) +
                                       L" pixels is too large for this host (at most " + MiBText(maxImageBytes) +
                                       L" of pixels)"
                                 : L"its " + std::to_wstring(frames) + L" pictures are too large for this host "
                                   L"together (at most " + MiBText(maxImageBytes) + L" of pixels)";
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
        TakeFrameProfile(factory, frame.object, i, &image->metadata, warnings);
    }
    if (!depth.empty())
        warnings->push_back(depth);
    return 1;
}

// The metadata of an image too large to hold, read from the file's mapping,
// and its pages' sizes as its headers name them; its pixels are decoded
// later, on the thread that filters them (image_source.h).
int ReadStreamed(const std::wstring& path, const FileView& view, ImageContainer container,
                 const std::vector<PictureLayout>& pictures, const ReadSettings& settings, HostImage* image,
                 std::wstring* error, std::vector<std::wstring>* warnings,
                 const std::function<int(long long bytes)>& reserve)
{
    if (pictures.size() > maxPages) {
        *error = L"its " + std::to_wstring(pictures.size()) + L" pictures are more than this host takes (at most " +
                 std::to_wstring(maxPages) + L")";
        return 0;
    }
    // The cost is judged from the headers alone, so an image that cannot be streamed in the space
    // given is refused before its metadata is read.
    const StreamCost cost = EstimateStreamCost(container, pictures, settings.output, settings.sizes);
    const std::wstring refusal = StreamRefusal(cost, settings.space, container, settings.output, pictures);
    if (!refusal.empty()) {
        *error = refusal;
        return 0;
    }
    // This span points into the caller's mapping and is good only while the view stays open, so
    // nothing kept in the image may point into it.
    const ByteSpan file = view.Bytes();
    std::vector<std::string> notes;
    try {
        ReadImageMetadata(file, container, pictures.size(), &image->metadata, &notes);
    } catch (const std::bad_alloc&) {
        *error = L"not enough memory for the file's metadata";
        return 0;
    }
    for (const std::string& note : notes)
        warnings->push_back(WidenNote(note));
    if (container == ContainerJpeg)
        image->jpegCoding = ReadJpegCoding(file);
    uint32_t bits = 0;
    image->sampleBits = SampleBits(file, &bits) ? bits : 0;
    image->pages.clear();
    // Channels stay 0 and pixels empty here: the number of channels depends on the decoder's
    // format, which ImageSource::Open finds later.
    for (const PictureLayout& picture : pictures)
        image->pages.push_back(ImagePage{int(picture.width), int(picture.height), 0, {}});
    // A path set here is what makes IsStreamed true for the image.
    image->streamedFrom = path;
    image->streamBytes = StreamHolds(cost);
    if (reserve && !reserve(image->streamBytes + static_cast<long long>(CarriedMetadataBytes(image->metadata)))) {
        *error = L"not read: the run was stopped";
        return 0;
    }
    return 1;
}

// The whole file held, its pictures decoded into the image.
int ReadHeld(const std::wstring& path, HostImage* image, std::wstring* error, std::vector<std::wstring>* warnings,
             const std::function<int(long long bytes)>& reserve)
{
    // Must outlive the stream and the decoder, because InitializeFromMemory keeps a pointer to
    // these bytes and makes no copy. Declared first, they are destroyed last.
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
    // A decoder that succeeds with no frames is turned into a failure, so that one branch below
    // handles both and ReadPages has at least one picture.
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
        // Comes before the pixels, since ReadPages counts the metadata in what it reserves.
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
        // Pages decoded before the failing one go too, so the caller is not left with part of an
        // image.
        image->pages.clear();
        return 0;
    }
    return 1;
}

long long LayoutPixelBytes(const std::vector<PictureLayout>& pictures)
{
    long long bytes = 0;
    for (const PictureLayout& picture : pictures)
        bytes = SaturatedSum(bytes, SaturatedProduct(static_cast<long long>(picture.width) * picture.height, 4));
    return bytes;
}

}  // namespace

// Tries the cheap checks first, then the headers, and takes just one of the two ways to read: a
// refusal from ReadStreamed is final and does not fall back to holding the image.
int ReadImage(const std::wstring& path, HostImage* image, std::wstring* error, std::vector<std::wstring>* warnings,
              const std::function<int(long long bytes)>& reserve, const ReadSettings& settings,
              const std::function<void(long long bytes)>& sized)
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
    // The headers first: what they name decides whether the image is held
    // whole or streamed. A file they cannot be read from is held, as its
    // decoder alone can tell what it holds.
    FileView view;
    std::wstring viewError;
    std::vector<PictureLayout> pictures;
    int named = 0;
    // A failure to map the file is not reported: viewError is dropped, and ReadHeld opens the file
    // afresh and gives its own error.
    if (view.Open(path, &viewError)) {
        const ImageContainer container = ContainerBySignature(view.Bytes());
        named = ReadPictureLayouts(view.Bytes(), container, &pictures);
        // With the default heldBytes of LLONG_MAX this is never true, so such a caller gets its
        // pixels held.
        if (named && LayoutPixelBytes(pictures) > settings.heldBytes) {
            if (ReadStreamed(path, view, container, pictures, settings, image, error, warnings, reserve))
                return 1;
            *image = HostImage{};
            // The image has been emptied by now, as its metadata, pages and streamedFrom may
            // already be set when reserve gives up the read.
            return 0;
        }
    }
    // The mapping goes before ReadHeld allocates a buffer for the same file, so the two do not
    // take up address space together.
    view.Close();
    if (named && sized)
        sized(LayoutPixelBytes(pictures));
    return ReadHeld(path, image, error, warnings, reserve);
}
