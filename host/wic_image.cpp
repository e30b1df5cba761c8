/*
 * Reads and writes image files with the calling thread's own imaging factory, so StartImaging must
 * have succeeded on that thread before ReadImage or WriteImage runs, and StopImaging ends its use.
 * ReadImage checks the file, its size and the caller's reservation before it allocates, decodes to
 * four bytes a pixel and packs opaque images to three. WriteImage picks the format from the name,
 * lets Encode fill a temporary file and then moves that over the target. Failures come back as 0
 * with a message in *error.
 */
#include "host/wic_image.h"

#include <windows.h>
#include <wincodec.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

#include "host/com_ref.h"
#include "host/console.h"
#include "host/output_stream.h"

namespace {

// One factory a thread: the batch's workers read and write images side by side.
thread_local IWICImagingFactory* factory;

struct ImageType {
    const wchar_t* extension;
    const GUID* container;
};

const ImageType imageTypes[] = {
    {L".bmp", &GUID_ContainerFormatBmp},  {L".png", &GUID_ContainerFormatPng},
    {L".jpg", &GUID_ContainerFormatJpeg}, {L".jpeg", &GUID_ContainerFormatJpeg},
    {L".tif", &GUID_ContainerFormatTiff}, {L".tiff", &GUID_ContainerFormatTiff},
    {L".gif", &GUID_ContainerFormatGif},
};

// Null means that the name has no extension or one that is not in the table. Letter case does not
// matter.
const GUID* ContainerOf(const std::wstring& path)
{
    // Looking for dots and separators together keeps a dot in a folder's name from passing as an
    // extension: in "a.png\scan" the last match is the backslash, so there is none.
    const size_t dot = path.find_last_of(L".\\/");
    if (dot == std::wstring::npos || path[dot] != L'.')
        return nullptr;
    for (const ImageType& type : imageTypes)
        if (_wcsicmp(path.c_str() + dot, type.extension) == 0)
            return type.container;
    return nullptr;
}

// Whether pixels of this format carry an alpha (or a transparent palette entry).
int HasTransparency(const GUID& format)
{
    // Any failure to learn about the format counts as no transparency; ReadImage then keeps three
    // channels, and Encode warns when the image has four.
    ComRef<IWICComponentInfo> info;
    ComRef<IWICPixelFormatInfo2> formatInfo;
    BOOL transparent = FALSE;
    if (FAILED(factory->CreateComponentInfo(format, info.Out())) ||
        FAILED(info->QueryInterface(IID_IWICPixelFormatInfo2,
                                    reinterpret_cast<void**>(formatInfo.Out()))) ||
        FAILED(formatInfo->SupportsTransparency(&transparent)))
        return 0;
    return transparent ? 1 : 0;
}

int IsIndexed(const GUID& format)
{
    return format == GUID_WICPixelFormat1bppIndexed || format == GUID_WICPixelFormat2bppIndexed ||
           format == GUID_WICPixelFormat4bppIndexed || format == GUID_WICPixelFormat8bppIndexed;
}

std::wstring FolderOf(const std::wstring& path)
{
    wchar_t full[MAX_PATH * 4];
    wchar_t* name = nullptr;
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, &name);
    // When the buffer is too small the call returns the length it needs, so a result at or above
    // the buffer's size means that the buffer holds no usable path.
    if (length == 0 || length >= MAX_PATH * 4)
        return L".";
    // The name pointer points into the buffer at the last path component, so ending the string
    // there leaves the folder with its separator. It is null when the path has no file part.
    if (name != nullptr)
        *name = L'\0';
    return full;
}

// A failed write of the file fails the encoding, whatever the encoder said,
// and names the cause better than the encoder's own failure.
HRESULT WriteError(HRESULT result, IStream* stream)
{
    if (stream != nullptr && FAILED(OutputStreamError(stream)))
        return OutputStreamError(stream);
    return result;
}

// Rows unfiltered: the encoder's own choice, trying every filter on each row,
// took twice as long or longer for the tints' colours under Wine, and no less
// for the greys; the files come out about a tenth larger for greys, a quarter
// for the hue tint, and smaller for the hue and saturation tint. An encoder
// without the option encodes as it would.
void ChoosePngFilter(IPropertyBag2* properties)
{
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(L"FilterOption");
    VARIANT value = {};
    value.vt = VT_UI1;
    value.bVal = WICPngFilterNone;
    properties->Write(1, &option, &value);
}

// Encodes the image into the file at `path`, which exists and is empty.
HRESULT Encode(const std::wstring& path, const GUID& container, const HostImage& image,
               std::wstring* warning)
{
    ComRef<IWICStream> file;
    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    // From here each step runs only if those before it succeeded, so result keeps the first
    // failure. The order matters: the stream before the encoder, the encoder before its frame, and
    // the frame's size and pixel format before its pixels.
    HRESULT result = factory->CreateStream(file.Out());
    if (SUCCEEDED(result))
        result = file->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(result) && !MakeOutputStream(file.object, stream.Out()))
        result = E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(container, nullptr, encoder.Out());
    if (SUCCEEDED(result))
        result = encoder->Initialize(stream.object, WICBitmapEncoderNoCache);
    if (SUCCEEDED(result))
        result = encoder->CreateNewFrame(frame.Out(), properties.Out());
    // The option has to be in the property bag before the frame's Initialize takes the bag.
    if (SUCCEEDED(result) && container == GUID_ContainerFormatPng)
        ChoosePngFilter(properties.object);
    if (SUCCEEDED(result))
        result = frame->Initialize(properties.object);
    if (SUCCEEDED(result))
        result = frame->SetSize(image.width, image.height);
    const GUID own = image.channels == 4 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    GUID format = own;
    // SetPixelFormat replaces the format with the one the encoder will really take, so the image's
    // own format is kept apart for comparison. A JPEG asked for 32-bit pixels with alpha answers
    // with one that has none.
    if (SUCCEEDED(result))
        result = frame->SetPixelFormat(&format);
    if (FAILED(result))
        return WriteError(result, stream.object);

    // Rows lie end to end without padding: 101 pixels of three channels make a stride of 303
    // bytes. Both products fit in 32 bits for an image within maxImageBytes.
    const UINT stride = UINT(image.width) * UINT(image.channels);
    const UINT bytes = stride * UINT(image.height);
    // WritePixels and CreateBitmapFromMemory take a non-const pointer but only read the pixels.
    BYTE* pixels = const_cast<BYTE*>(image.pixels.data());
    if (format == own) {
        result = frame->WritePixels(image.height, stride, bytes, pixels);
    } else {
        // The format takes other pixels (a palette, or no alpha): let the
        // imaging component convert them.
        if (image.channels == 4 && !HasTransparency(format))
            *warning = L"this format keeps no alpha channel; the image's alpha is dropped";
        ComRef<IWICBitmap> bitmap;
        ComRef<IWICPalette> palette;
        ComRef<IWICFormatConverter> converter;
        result = factory->CreateBitmapFromMemory(image.width, image.height, own, stride, bytes,
                                                 pixels, bitmap.Out());
        // An indexed format needs a palette made from this image's colours, with a transparent
        // entry when there is an alpha channel. The frame must have it before any pixels are
        // written, and the converter uses the same one so that the indices agree.
        if (SUCCEEDED(result) && IsIndexed(format)) {
            result = factory->CreatePalette(palette.Out());
            if (SUCCEEDED(result))
                result = palette->InitializeFromBitmap(bitmap.object, 256, image.channels == 4);
            if (SUCCEEDED(result))
                result = frame->SetPalette(palette.object);
        }
        if (SUCCEEDED(result))
            result = factory->CreateFormatConverter(converter.Out());
        // Error diffusion hides the banding of a small palette. Without a palette the pointer is
        // still null and no dithering is asked for.
        if (SUCCEEDED(result))
            result = converter->Initialize(bitmap.object, format,
                                           palette.object ? WICBitmapDitherTypeErrorDiffusion
                                                          : WICBitmapDitherTypeNone,
                                           palette.object, 0, WICBitmapPaletteTypeCustom);
        if (SUCCEEDED(result))
            result = frame->WriteSource(converter.object, nullptr);
    }
    // The frame must be committed before the encoder, which then completes the file.
    if (SUCCEEDED(result))
        result = frame->Commit();
    if (SUCCEEDED(result))
        result = encoder->Commit();
    return WriteError(result, stream.object);
}

}  // namespace

int StartImaging()
{
    // This fails when the thread already belongs to the multithreaded apartment. A success has to
    // be balanced by the CoUninitialize in StopImaging, on the same thread.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 0;
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)));
}

void StopImaging()
{
    // The factory must be released while COM is still initialised on the thread. It is null when
    // its creation failed.
    if (factory != nullptr)
        factory->Release();
    factory = nullptr;
    CoUninitialize();
}

int IsImageName(const std::wstring& path)
{
    return ContainerOf(path) != nullptr;
}

const wchar_t* ImageExtensions()
{
    // Keep this text in step with imageTypes, which decides what is accepted.
    return L".bmp, .png, .jpg, .jpeg, .tif, .tiff or .gif";
}

int ReadImage(const std::wstring& path, HostImage* image, std::wstring* error,
              const std::function<int(long long bytes)>& reserve)
{
    // Asking for the attributes first gives a missing file or a folder its own message instead of
    // a decoder's error.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = DescribeLastError();
        return 0;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = L"is a folder, not an image file";
        return 0;
    }
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    GUID format;
    HRESULT result = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                        WICDecodeMetadataCacheOnDemand, decoder.Out());
    // Only the first frame is read: later pages of a TIFF or frames of a GIF are ignored.
    if (SUCCEEDED(result))
        result = decoder->GetFrame(0, frame.Out());
    if (SUCCEEDED(result))
        result = frame->GetSize(&width, &height);
    if (SUCCEEDED(result))
        result = frame->GetPixelFormat(&format);
    if (FAILED(result)) {
        *error = L"cannot be read: " + DescribeResult(result);
        return 0;
    }
    // Every source format converts to 32-bit blue-green-red-alpha; an image
    // without alpha is then packed to three bytes a pixel in place.
    const int channels = HasTransparency(format) ? 4 : 3;
    // Four bytes a pixel even if three are kept, since decoding fills four first. An image of 8192
    // x 8192 needs 268,435,456 bytes, exactly maxImageBytes, and is still accepted.
    const long long bytes = static_cast<long long>(width) * height * 4;
    if (width == 0 || height == 0) {
        *error = L"the image has no pixels";
        return 0;
    }
    if (width > INT_MAX || height > INT_MAX || bytes > maxImageBytes) {
        *error = std::to_wstring(width) + L" x " + std::to_wstring(height) +
                 L" pixels is too large for this host (at most " +
                 std::to_wstring(maxImageBytes >> 20) + L" MiB of pixels)";
        return 0;
    }
    // Nothing here hands a reservation back, so a caller that counts the bytes must do so itself,
    // also when the read fails further on.
    if (reserve && !reserve(bytes)) {
        *error = L"not read: the run was stopped";
        return 0;
    }
    try {
        image->pixels.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        *error = L"not enough memory for " + std::to_wstring(width) + L" x " +
                 std::to_wstring(height) + L" pixels";
        return 0;
    }
    ComRef<IWICFormatConverter> converter;
    result = factory->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(result))
        result = converter->Initialize(frame.object, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                       nullptr, 0, WICBitmapPaletteTypeCustom);
    // The null rectangle means the whole image.
    if (SUCCEEDED(result))
        result = converter->CopyPixels(nullptr, width * 4, UINT(bytes), image->pixels.data());
    if (FAILED(result)) {
        // Width, height and channels are not yet set at this point, so after a failure the image
        // must not be used.
        image->pixels.clear();
        *error = L"cannot be decoded: " + DescribeResult(result);
        return 0;
    }
    image->width = int(width);
    image->height = int(height);
    image->channels = channels;
    if (channels == 3) {
        unsigned char* pixels = image->pixels.data();
        const size_t count = size_t(width) * height;
        // Packing has to run from the first pixel up: pixel i is written to bytes 3i to 3i + 2,
        // below the next pixel's source at 4i + 4. Pixel 1 moves from bytes 4-6 to 3-5, an overlap
        // that memmove allows and memcpy does not.
        for (size_t i = 0; i < count; ++i)
            memmove(pixels + i * 3, pixels + i * 4, 3);
        image->pixels.resize(count * 3);
    }
    return 1;
}

int WriteImage(const std::wstring& path, const HostImage& image, std::wstring* error,
               std::wstring* warning)
{
    const GUID* container = ContainerOf(path);
    if (container == nullptr) {
        *error = std::wstring(L"unknown image type: the name must end in ") + ImageExtensions();
        return 0;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A target that does not exist yet reports INVALID_FILE_ATTRIBUTES, which has every bit set,
    // so it must be ruled out before the flags are tested. Refusing a read-only file here saves
    // encoding an image that could not replace it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = L"cannot be written: the file is read-only";
        return 0;
    }
    // The image goes to a new file beside the target and replaces it only
    // when complete, so that a failure never leaves a partial image behind or
    // spoils an existing one.
    wchar_t temporary[MAX_PATH * 4];
    // The simulated fault sets the error code itself, because GetTempFileNameW is then skipped and
    // DescribeLastError would have nothing fitting to report.
    if (outputFault.readOnlyFolder)
        SetLastError(ERROR_ACCESS_DENIED);
    // With 0 as its number the call picks an unused name and creates the empty file that Encode
    // expects. Using the target's folder lets the later move be a rename instead of a copy.
    if (outputFault.readOnlyFolder || !GetTempFileNameW(FolderOf(path).c_str(), L"mh", 0, temporary)) {
        *error = L"cannot be written: " + DescribeLastError();
        return 0;
    }
    HRESULT result = Encode(temporary, *container, image, warning);
    if (SUCCEEDED(result) &&
        !MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        result = HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(result)) {
        // Covers a failed encoding as well as a failed move; the target has not been replaced in
        // either case.
        DeleteFileW(temporary);
        *error = L"cannot be written: " + DescribeResult(result);
        return 0;
    }
    return 1;
}
