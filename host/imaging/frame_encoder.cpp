#include "host/imaging/frame_encoder.h"

#include <new>
#include <vector>

#include "host/containers/metadata_carry.h"
#include "host/containers/tiff_strips.h"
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

void WriteByteOption(IPropertyBag2* properties, const wchar_t* name, BYTE byte)
{
    VARIANT value = {};
    value.vt = VT_UI1;
    value.bVal = byte;
    SetOption(properties, name, value);
}

// Rows unfiltered: the encoder's own choice, trying every filter on each row,
// took twice as long or longer for the tints' colours under Wine, and three
// times as long for 8-bit greys; the files come out about two fifths larger
// for greys, a quarter for the hue tint, and smaller for the hue and
// saturation tint.
void ChoosePngFilter(IPropertyBag2* properties)
{
    WriteByteOption(properties, L"FilterOption", WICPngFilterNone);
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

// Rows given to the encoder in `format` exactly. 0 in *written when the
// encoder takes other pixels, and nothing was written.
HRESULT WriteExactly(IWICBitmapFrameEncode* frame, const GUID& format, UINT height, UINT stride,
                     const std::vector<unsigned char>& rows, int* written)
{
    *written = 0;
    GUID taken = format;
    HRESULT result = frame->SetPixelFormat(&taken);
    if (FAILED(result) || taken != format)
        return S_OK;
    *written = 1;
    return frame->WritePixels(height, stride, UINT(rows.size()), const_cast<BYTE*>(rows.data()));
}

// A picture whose every pixel is grey, written as 8-bit grey: it decodes to
// the same pixels, and deflate has a third of the bytes to compress (under
// Wine a 12-megapixel PNG took 3 to 4 times less time, and its file came out
// smaller); a JPEG encoder a third of the samples, and a decoder gets back
// what the three channels of the same greys decode to.
HRESULT WriteGrey(IWICBitmapFrameEncode* frame, const ImagePage& page, const std::vector<unsigned char>& grey,
                  int* written)
{
    return WriteExactly(frame, GUID_WICPixelFormat8bppGray, UINT(page.height), UINT(page.width), grey, written);
}

// A TIFF page's compression asked of the encoder, as the imaging component
// documents it. What the encoder really wrote is looked at afterwards, and
// monohost compresses the strips itself where it wrote them uncompressed
// (tiff_recompress.h): Wine's encoder does so whatever it is asked.
void AskTiffCompression(IPropertyBag2* properties, const TiffPageTarget& target)
{
    BYTE option = WICTiffCompressionNone;
    switch (target.compression) {
    case TiffCcittGroup3:
        option = WICTiffCompressionCCITT3;
        break;
    case TiffCcittGroup4:
        option = WICTiffCompressionCCITT4;
        break;
    case TiffLzw:
        option = target.predictor == 2 ? WICTiffCompressionLZWHDifferencing : WICTiffCompressionLZW;
        break;
    case TiffDeflate:
        option = WICTiffCompressionZIP;
        break;
    case TiffPackBits:
        option = WICTiffCompressionRLE;
        break;
    default:  // none, and the modified Huffman rows that the option cannot name
        break;
    }
    WriteByteOption(properties, L"TiffCompressionMethod", option);
}

// A bilevel input page (a TIFF's of one bit a sample, or what the decoder
// gave as black and white), or a CCITT coding asked for, which needs a
// bilevel page.
int WantsBilevel(const ImagePage& page, const TiffLayout& input, uint32_t asked)
{
    const int bilevelTiff = input.known && input.bitsPerSample == 1 && input.samplesPerPixel == 1 &&
                            (input.photometric == 0 || input.photometric == 1);
    return bilevelTiff || page.bilevel || asked == TiffCcittRle || asked == TiffCcittGroup3 ||
           asked == TiffCcittGroup4;
}

int OnlyBlackAndWhite(const std::vector<unsigned char>& grey)
{
    for (unsigned char value : grey)
        if (value != 0 && value != 255)
            return 0;
    return 1;
}

// A page of black and white pixels as 1 bit a pixel, white 1 (the imaging
// component's BlackWhite), each row from a byte boundary.
HRESULT WriteBilevel(IWICBitmapFrameEncode* frame, const ImagePage& page, const std::vector<unsigned char>& grey,
                     int* written)
{
    const size_t width = size_t(page.width), stride = (width + 7) / 8;
    std::vector<unsigned char> bits(stride * size_t(page.height), 0);
    for (size_t y = 0; y < size_t(page.height); ++y)
        for (size_t x = 0; x < width; ++x)
            if (grey[y * width + x] != 0)
                bits[y * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    return WriteExactly(frame, GUID_WICPixelFormatBlackWhite, UINT(page.height), UINT(stride), bits, written);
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
    const int pixels = (output == ContainerPng || output == ContainerJpeg || output == ContainerTiff) &&
                       (fits || greyPixels != nullptr) && GreyPlane(page, grey);
    if (greyPixels != nullptr)
        *greyPixels = pixels;
    return pixels && fits;
}

HRESULT EncodePage(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, ImageContainer output,
                   const ImagePage& page, const PageMetadata& metadata, const JpegChoice* jpeg,
                   uint32_t tiffCompression, EncodedPage* written, TiffPageChoice* tiffChoice,
                   std::wstring* alphaWarning)
{
    std::vector<uint32_t> colours;
    std::vector<unsigned char> indices;
    std::vector<unsigned char> grey;
    int isGrey = 0, bilevel = 0;
    try {
        isGrey = GoesGrey(output, page, metadata.profile, &grey);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A fax stays a fax: black and white pixels of a bilevel input page.
    if (output == ContainerTiff) {
        bilevel = isGrey && WantsBilevel(page, metadata.tiffLayout, tiffCompression) && OnlyBlackAndWhite(grey);
        *tiffChoice = ChooseTiffCompression(metadata.tiffLayout,
                                            bilevel ? TiffBilevelPixels : isGrey ? TiffGreyPixels : TiffColourPixels,
                                            tiffCompression);
    }

    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    HRESULT result = encoder->CreateNewFrame(frame.Out(), properties.Out());
    if (SUCCEEDED(result) && output == ContainerPng)
        ChoosePngFilter(properties.object);
    if (SUCCEEDED(result) && jpeg != nullptr)
        AskJpegOptions(properties.object, *jpeg);
    if (SUCCEEDED(result) && output == ContainerTiff)
        AskTiffCompression(properties.object, tiffChoice->target);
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
    int wroteGrey = 0;
    try {
        if (bilevel)
            result = WriteBilevel(frame.object, page, grey, &wroteGrey);
        if (isGrey && !wroteGrey && SUCCEEDED(result))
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
