#include "host/imaging/frame_encoder.h"

#include <new>
#include <vector>

#include "host/containers/metadata_carry.h"
#include "host/containers/tiff_strips.h"
#include "host/imaging/com_ref.h"
#include "host/imaging/exact_palette.h"
#include "host/imaging/pixel_formats.h"
#include "host/imaging/rows_bitmap.h"

namespace {

// A buffer of one strip's pixels at `stride` bytes a row.
HRESULT StripBuffer(const PageRows& rows, size_t stride, std::vector<unsigned char>* buffer)
{
    try {
        buffer->assign(size_t(rows.StripRows()) * stride, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Whether `pixel` holds for every pixel of the page, a strip at a time; 0
// too when the page could not be read (*result).
template <class Test>
int EveryPixel(PageRows& rows, HRESULT* result, Test pixel)
{
    const size_t pixels = size_t(rows.Width());
    try {
        *result = ForEachStrip(rows, [&](const unsigned char* strip, int, int count) {
            return pixel(strip, pixels * size_t(count)) ? S_OK : S_FALSE;
        });
    } catch (const std::bad_alloc&) {
        *result = E_OUTOFMEMORY;
    }
    const int every = *result == S_OK;
    if (*result == S_FALSE)
        *result = S_OK;
    return every;
}

// Every colour of the picture in one palette, in the order they appear: 0
// when they do not fit one, or the page could not be read (*result).
int ExactColours(PageRows& rows, ExactPaletteBuilder* palette, HRESULT* result)
{
    return EveryPixel(rows, result, [&](const unsigned char* strip, size_t count) {
        return palette->Add(strip, count, rows.Channels());
    });
}

// A GIF frame whose colours fit one palette goes in exactly, its transparent
// pixels as one palette entry.
HRESULT WriteIndexed(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame, PageRows& rows,
                     const ExactPaletteBuilder& colours)
{
    GUID format = GUID_WICPixelFormat8bppIndexed;
    ComRef<IWICPalette> palette;
    std::vector<unsigned char> indices;
    HRESULT result = frame->SetPixelFormat(&format);
    if (SUCCEEDED(result) && format != GUID_WICPixelFormat8bppIndexed)
        result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(result))
        result = factory->CreatePalette(palette.Out());
    if (SUCCEEDED(result))
        result = palette->InitializeCustom(const_cast<WICColor*>(colours.Colours().data()),
                                           UINT(colours.Colours().size()));
    if (SUCCEEDED(result))
        result = frame->SetPalette(palette.object);
    if (SUCCEEDED(result))
        result = StripBuffer(rows, size_t(rows.Width()), &indices);
    if (FAILED(result))
        return result;
    const UINT width = UINT(rows.Width());
    return ForEachStrip(rows, [&](const unsigned char* strip, int, int count) {
        colours.Indices(strip, size_t(width) * size_t(count), rows.Channels(), indices.data());
        return frame->WritePixels(UINT(count), width, width * UINT(count), indices.data());
    });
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

// The picture as a source for the imaging component's palette and converter:
// in memory when it is held, read from its spool when it was streamed.
HRESULT SourceBitmap(IWICImagingFactory* factory, const ImagePage& page, PageRows* rows, IWICBitmapSource** source)
{
    if (page.spool)
        return MakeRowsBitmap(factory, rows, source);
    const GUID own = page.channels == 4 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    const UINT stride = UINT(rows->Stride());
    IWICBitmap* bitmap = nullptr;
    const HRESULT result =
        factory->CreateBitmapFromMemory(UINT(page.width), UINT(page.height), own, stride, stride * UINT(page.height),
                                        const_cast<BYTE*>(page.pixels.data()), &bitmap);
    *source = bitmap;  // its reference is the caller's now
    return result;
}

// A streamed page converted a strip at a time, each strip as it is read from
// the spool. Its first strip goes through WriteSource, which gives the frame
// the source's resolution when it has none of its own, as a held page's one
// call does; the rest as converted pixels, since a frame takes a resolution
// only before its first row.
HRESULT WriteConvertedStrips(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame, PageRows& rows,
                             IWICFormatConverter* converter, const GUID& format)
{
    const UINT bits = BitsPerPixel(factory, format);
    const UINT stride = (UINT(rows.Width()) * bits + 7) / 8;
    std::vector<unsigned char> converted;
    HRESULT result = bits == 0 ? WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT : StripBuffer(rows, stride, &converted);
    for (int first = 0; first < rows.Height() && SUCCEEDED(result); first += rows.StripRows()) {
        const int count = std::min(rows.StripRows(), rows.Height() - first);
        WICRect strip = {0, first, rows.Width(), count};
        if (first == 0) {
            result = frame->WriteSource(converter, &strip);
            continue;
        }
        result = converter->CopyPixels(&strip, stride, stride * UINT(count), converted.data());
        if (SUCCEEDED(result))
            result = frame->WritePixels(UINT(count), stride, stride * UINT(count), converted.data());
    }
    return result;
}

HRESULT WriteConverted(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame, ImageContainer output,
                       const ImagePage& page, PageRows& rows, int* channels, std::wstring* alphaWarning)
{
    const GUID own = page.channels == 4 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    GUID format = own;
    HRESULT result = frame->SetPixelFormat(&format);
    if (FAILED(result))
        return result;
    *channels = FormatChannels(factory, format);
    const UINT stride = UINT(rows.Stride());
    if (format == own)
        return ForEachStrip(rows, [&](const unsigned char* strip, int, int count) {
            return frame->WritePixels(UINT(count), stride, stride * UINT(count), const_cast<BYTE*>(strip));
        });
    // The format takes other pixels (a palette, or no alpha): let the
    // imaging component convert them. A bitmap can hold alpha, in its
    // version 5 header, where the system's encoder writes one.
    if (page.channels == 4 && !HasTransparency(factory, format))
        *alphaWarning = output == ContainerBmp
                            ? L"this system's BMP encoder writes no alpha channel; the image's alpha is dropped"
                            : alphaDropped;
    ComRef<IWICBitmapSource> source;
    ComRef<IWICPalette> palette;
    ComRef<IWICFormatConverter> converter;
    result = SourceBitmap(factory, page, &rows, source.Out());
    if (SUCCEEDED(result) && IsIndexed(format)) {
        result = factory->CreatePalette(palette.Out());
        if (SUCCEEDED(result))
            result = palette->InitializeFromBitmap(source.object, 256, page.channels == 4);
        if (SUCCEEDED(result))
            result = frame->SetPalette(palette.object);
    }
    if (SUCCEEDED(result))
        result = factory->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(result))
        result = converter->Initialize(source.object, format,
                                       palette.object ? WICBitmapDitherTypeErrorDiffusion : WICBitmapDitherTypeNone,
                                       palette.object, 0, WICBitmapPaletteTypeCustom);
    if (FAILED(result))
        return result;
    // A page held whole goes in at once.
    if (!page.spool)
        return frame->WriteSource(converter.object, nullptr);
    return WriteConvertedStrips(factory, frame, rows, converter.object, format);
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

// Rows given to the encoder in `format` exactly, `stride` bytes each, each
// strip made by `make(strip, count, rows)`. 0 in *written when the encoder
// takes other pixels, and nothing was written.
template <class Make>
HRESULT WriteExactly(IWICBitmapFrameEncode* frame, const GUID& format, PageRows& rows, UINT stride, Make make,
                     int* written)
{
    *written = 0;
    GUID taken = format;
    HRESULT result = frame->SetPixelFormat(&taken);
    if (FAILED(result) || taken != format)
        return S_OK;
    *written = 1;
    std::vector<unsigned char> exact;
    result = StripBuffer(rows, stride, &exact);
    if (FAILED(result))
        return result;
    return ForEachStrip(rows, [&](const unsigned char* strip, int, int count) {
        make(strip, count, exact.data());
        return frame->WritePixels(UINT(count), stride, stride * UINT(count), exact.data());
    });
}

// A picture whose every pixel is grey, written as 8-bit grey: it decodes to
// the same pixels, and deflate has a third of the bytes to compress (under
// Wine a 12-megapixel PNG took 3 to 4 times less time, and its file came out
// smaller); a JPEG encoder a third of the samples, and a decoder gets back
// what the three channels of the same greys decode to.
HRESULT WriteGrey(IWICBitmapFrameEncode* frame, PageRows& rows, int* written)
{
    const size_t width = size_t(rows.Width());
    return WriteExactly(
        frame, GUID_WICPixelFormat8bppGray, rows, UINT(width),
        [&](const unsigned char* strip, int count, unsigned char* grey) {
            GreyBytes(strip, width * size_t(count), grey);
        },
        written);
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

// A page of black and white pixels as 1 bit a pixel, white 1 (the imaging
// component's BlackWhite), each row from a byte boundary.
HRESULT WriteBilevel(IWICBitmapFrameEncode* frame, PageRows& rows, int* written)
{
    const size_t width = size_t(rows.Width()), stride = (width + 7) / 8;
    return WriteExactly(
        frame, GUID_WICPixelFormatBlackWhite, rows, UINT(stride),
        [&](const unsigned char* strip, int count, unsigned char* bits) {
            std::fill(bits, bits + stride * size_t(count), 0);
            for (size_t y = 0; y < size_t(count); ++y)
                for (size_t x = 0; x < width; ++x)
                    if (strip[(y * width + x) * 3] != 0)
                        bits[y * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        },
        written);
}

// A profile is of a colour space: a grey file could not carry an RGB one.
// Any other profile goes with a grey file or, describing neither, with none.
int FitsGrey(const Bytes& profile)
{
    return IccColourSpace(SpanOf(profile)) != "RGB ";
}

}  // namespace

const wchar_t alphaDropped[] = L"this format keeps no alpha channel; the image's alpha is dropped";

int GoesGrey(ImageContainer output, PageRows& rows, const Bytes& profile, HRESULT* result, int* greyPixels)
{
    *result = S_OK;
    const int fits = FitsGrey(profile);
    const int pixels = (output == ContainerPng || output == ContainerJpeg || output == ContainerTiff) &&
                       (fits || greyPixels != nullptr) && rows.EveryPixelIs(RowSpool::GreyRow, result);
    if (greyPixels != nullptr)
        *greyPixels = pixels;
    return pixels && fits;
}

HRESULT EncodePage(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, ImageContainer output,
                   const ImagePage& page, const PageMetadata& metadata, const JpegChoice* jpeg,
                   uint32_t tiffCompression, long long stripBytes, EncodedPage* written, TiffPageChoice* tiffChoice,
                   std::wstring* alphaWarning)
{
    PageRows rows(page, stripBytes);
    ExactPaletteBuilder colours;
    HRESULT result = S_OK;
    const int isGrey = GoesGrey(output, rows, metadata.profile, &result);
    if (FAILED(result))
        return result;
    int bilevel = 0;
    // A fax stays a fax: black and white pixels of a bilevel input page.
    if (output == ContainerTiff) {
        bilevel = isGrey && WantsBilevel(page, metadata.tiffLayout, tiffCompression) &&
                  rows.EveryPixelIs(RowSpool::BlackAndWhiteRow, &result);
        if (FAILED(result))
            return result;
        *tiffChoice = ChooseTiffCompression(metadata.tiffLayout,
                                            bilevel ? TiffBilevelPixels : isGrey ? TiffGreyPixels : TiffColourPixels,
                                            tiffCompression);
    }

    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    result = encoder->CreateNewFrame(frame.Out(), properties.Out());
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
    if (bilevel)
        result = WriteBilevel(frame.object, rows, &wroteGrey);
    if (isGrey && !wroteGrey && SUCCEEDED(result))
        result = WriteGrey(frame.object, rows, &wroteGrey);
    if (wroteGrey) {
        written->channels = 1;
    } else if (SUCCEEDED(result)) {
        if (output == ContainerGif && ExactColours(rows, &colours, &result)) {
            written->transparentIndex = colours.TransparentIndex();
            written->channels = written->transparentIndex >= 0 ? 4 : 3;
            result = WriteIndexed(factory, frame.object, rows, colours);
        } else if (SUCCEEDED(result)) {
            result = WriteConverted(factory, frame.object, output, page, rows, &written->channels, alphaWarning);
        }
    }
    if (SUCCEEDED(result))
        result = frame->Commit();
    return result;
}
