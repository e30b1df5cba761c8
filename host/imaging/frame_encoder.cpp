#include "host/imaging/frame_encoder.h"

#include <new>
#include <vector>

#include "host/containers/metadata_carry.h"
#include "host/imaging/com_ref.h"
#include "host/imaging/exact_palette.h"
#include "host/imaging/pixel_formats.h"

namespace {

// A GIF frame whose colours fit one palette goes in exactly, its transparent
// pixels as one palette entry.
HRESULT WriteIndexed(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame, const ImagePage& page,
                     const std::vector<uint32_t>& colours, std::vector<unsigned char>& indices)
{
    GUID format = GUID_WICPixelFormat8bppIndexed;
    ComRef<IWICPalette> palette;
    HRESULT result = frame->SetPixelFormat(&format);
    if (SUCCEEDED(result) && format != GUID_WICPixelFormat8bppIndexed)
        result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(result))
        result = factory->CreatePalette(palette.Out());
    if (SUCCEEDED(result))
        result = palette->InitializeCustom(const_cast<WICColor*>(colours.data()), UINT(colours.size()));
    if (SUCCEEDED(result))
        result = frame->SetPalette(palette.object);
    if (SUCCEEDED(result))
        result = frame->WritePixels(UINT(page.height), UINT(page.width), UINT(indices.size()), indices.data());
    return result;
}

// The channels of a pixel format that an encoder took, as EncodedPage counts them.
int FormatChannels(IWICImagingFactory* factory, const GUID& format)
{
    const int alpha = HasTransparency(factory, format);
    if (format == GUID_WICPixelFormatBlackWhite || format == GUID_WICPixelFormat2bppGray ||
        format == GUID_WICPixelFormat4bppGray || format == GUID_WICPixelFormat8bppGray ||
        format == GUID_WICPixelFormat16bppGray)
        return 1 + alpha;
    return 3 + alpha;
}

HRESULT WriteConverted(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame, ImageContainer output,
                       const ImagePage& page, int* channels, std::wstring* alphaWarning)
{
    const GUID own = page.channels == 4 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    GUID format = own;
    HRESULT result = frame->SetPixelFormat(&format);
    if (FAILED(result))
        return result;
    *channels = FormatChannels(factory, format);
    const UINT stride = UINT(page.width) * UINT(page.channels);
    const UINT bytes = stride * UINT(page.height);
    BYTE* pixels = const_cast<BYTE*>(page.pixels.data());
    if (format == own)
        return frame->WritePixels(UINT(page.height), stride, bytes, pixels);
    // The format takes other pixels (a palette, or no alpha): let the
    // imaging component convert them. A bitmap can hold alpha, in its
    // version 5 header, where the system's encoder writes one.
    if (page.channels == 4 && !HasTransparency(factory, format))
        *alphaWarning = output == ContainerBmp
                            ? L"this system's BMP encoder writes no alpha channel; the image's alpha is dropped"
                            : alphaDropped;
    ComRef<IWICBitmap> bitmap;
    ComRef<IWICPalette> palette;
    ComRef<IWICFormatConverter> converter;
    result = factory->CreateBitmapFromMemory(UINT(page.width), UINT(page.height), own, stride, bytes, pixels,
                                             bitmap.Out());
    if (SUCCEEDED(result) && IsIndexed(format)) {
        result = factory->CreatePalette(palette.Out());
        if (SUCCEEDED(result))
            result = palette->InitializeFromBitmap(bitmap.object, 256, page.channels == 4);
        if (SUCCEEDED(result))
            result = frame->SetPalette(palette.object);
    }
    if (SUCCEEDED(result))
        result = factory->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(result))
        result = converter->Initialize(bitmap.object, format,
                                       palette.object ? WICBitmapDitherTypeErrorDiffusion : WICBitmapDitherTypeNone,
                                       palette.object, 0, WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(result))
        result = frame->WriteSource(converter.object, nullptr);
    return result;
}

// An encoder option; an encoder without it encodes as it would.
void SetOption(IPropertyBag2* properties, const wchar_t* name, VARIANT value)
{
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(name);
    properties->Write(1, &option, &value);
}

// Rows unfiltered: the encoder's own choice, trying every filter on each row,
// took twice as long or longer for the tints' colours under Wine, and three
// times as long for 8-bit greys; the files come out about two fifths larger
// for greys, a quarter for the hue tint, and smaller for the hue and
// saturation tint.
void ChoosePngFilter(IPropertyBag2* properties)
{
    VARIANT value = {};
    value.vt = VT_UI1;
    value.bVal = WICPngFilterNone;
    SetOption(properties, L"FilterOption", value);
}

// A bitmap with alpha in a version 5 header, where the encoder has the
// option (Windows 8 on); one without it writes its own formats.
void AskBmpAlpha(IPropertyBag2* properties)
{
    VARIANT value = {};
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    SetOption(properties, L"EnableV5Header32bppBGRA", value);
}

// A picture whose every pixel is grey, written as 8-bit grey: it decodes to
// the same pixels, and deflate has a third of the bytes to compress (under
// Wine a 12-megapixel PNG took 3 to 4 times less time, and its file came out
// smaller); a JPEG encoder a third of the samples, and a decoder gets back
// what the three channels of the same greys decode to. 0 in *written when
// the encoder takes no grey pixels, and nothing was written.
HRESULT WriteGrey(IWICBitmapFrameEncode* frame, const ImagePage& page, const std::vector<unsigned char>& grey,
                  int* written)
{
    *written = 0;
    GUID format = GUID_WICPixelFormat8bppGray;
    HRESULT result = frame->SetPixelFormat(&format);
    if (FAILED(result) || format != GUID_WICPixelFormat8bppGray)
        return S_OK;
    *written = 1;
    return frame->WritePixels(UINT(page.height), UINT(page.width), UINT(grey.size()),
                              const_cast<BYTE*>(grey.data()));
}

// A profile is of a colour space: a grey file could not carry an RGB one.
// Any other profile goes with a grey file or, describing neither, with none.
int FitsGrey(const Bytes& profile)
{
    return IccColourSpace(SpanOf(profile)) != "RGB ";
}

}  // namespace

const wchar_t alphaDropped[] = L"this format keeps no alpha channel; the image's alpha is dropped";

int GoesGrey(ImageContainer output, const ImagePage& page, const Bytes& profile, std::vector<unsigned char>* grey,
             int* greyPixels)
{
    const int fits = FitsGrey(profile);
    const int pixels = (output == ContainerPng || output == ContainerJpeg) && (fits || greyPixels != nullptr) &&
                       GreyPlane(page, grey);
    if (greyPixels != nullptr)
        *greyPixels = pixels;
    return pixels && fits;
}

HRESULT EncodePage(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, ImageContainer output,
                   const ImagePage& page, const PageMetadata& metadata, const JpegChoice* jpeg,
                   EncodedPage* written, std::wstring* alphaWarning)
{
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    HRESULT result = encoder->CreateNewFrame(frame.Out(), properties.Out());
    if (SUCCEEDED(result) && output == ContainerPng)
        ChoosePngFilter(properties.object);
    if (SUCCEEDED(result) && jpeg != nullptr)
        AskJpegOptions(properties.object, *jpeg);
    if (SUCCEEDED(result) && output == ContainerBmp && page.channels == 4)
        AskBmpAlpha(properties.object);
    if (SUCCEEDED(result))
        result = frame->Initialize(properties.object);
    if (SUCCEEDED(result))
        result = frame->SetSize(UINT(page.width), UINT(page.height));
    // The resolution is the one part of the metadata that the encoders write
    // themselves, here and on Windows alike.
    const Resolution resolution = EncoderResolution(output, metadata);
    if (SUCCEEDED(result) && resolution.known)
        result = frame->SetResolution(resolution.x, resolution.y);
    if (FAILED(result))
        return result;
    *written = EncodedPage{page.width, page.height, -1, 0};
    std::vector<uint32_t> colours;
    std::vector<unsigned char> indices;
    std::vector<unsigned char> grey;
    int wroteGrey = 0;
    try {
        if (GoesGrey(output, page, metadata.profile, &grey))
            result = WriteGrey(frame.object, page, grey, &wroteGrey);
    } catch (const std::bad_alloc&) {
        result = E_OUTOFMEMORY;
    }
    if (wroteGrey) {
        written->channels = 1;
    } else if (SUCCEEDED(result)) {
        if (output == ContainerGif && ExactPalette(page.pixels.data(), size_t(page.width) * size_t(page.height),
                                                   page.channels, &colours, &indices, &written->transparentIndex)) {
            written->channels = written->transparentIndex >= 0 ? 4 : 3;
            result = WriteIndexed(factory, frame.object, page, colours, indices);
        } else {
            result = WriteConverted(factory, frame.object, output, page, &written->channels, alphaWarning);
        }
    }
    if (SUCCEEDED(result))
        result = frame->Commit();
    return result;
}
