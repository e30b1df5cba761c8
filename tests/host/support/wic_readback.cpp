/*
 * Turns what WIC finds in a file into plain values that tests can compare, and writes a PNG of 16
 * bits a channel as input. Each of the three public functions works through the factory from
 * TestFactory and keeps its other COM objects in local ComRefs. The two readers open the path
 * afresh on each call, so they see the file as it is at that moment. Failures of WIC calls come
 * back as 0 or an empty string, not as an assertion.
 */
#include "tests/host/support/wic_readback.h"

#include <wincodec.h>

#include "host/imaging/com_ref.h"

namespace {

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

}  // namespace

int ReadWicFrames(const std::string& path, std::vector<WicFrame>* frames)
{
    IWICImagingFactory* factory = TestFactory();
    ComRef<IWICBitmapDecoder> decoder;
    UINT count = 0;
    if (FAILED(factory->CreateDecoderFromFilename(Wide(path).c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder.object)) ||
        FAILED(decoder.object->GetFrameCount(&count)))
        return 0;
    // Cleared only once the file has opened, so an unreadable file leaves the caller's list alone.
    // If a later picture fails, the result is 0 but the pictures before it stay in the list.
    frames->clear();
    for (UINT i = 0; i < count; ++i) {
        ComRef<IWICBitmapFrameDecode> frame;
        ComRef<IWICFormatConverter> converter;
        ComRef<IWICColorContext> context;
        WicFrame read = {};
        UINT width = 0, height = 0, contexts = 0, size = 0;
        if (FAILED(decoder.object->GetFrame(i, &frame.object)) || FAILED(frame.object->GetSize(&width, &height)) ||
            FAILED(frame.object->GetResolution(&read.dpiX, &read.dpiY)) ||
            FAILED(factory->CreateFormatConverter(&converter.object)) ||
            FAILED(converter.object->Initialize(frame.object, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                                nullptr, 0, WICBitmapPaletteTypeCustom)))
            return 0;
        read.image = TestImage{int(width), int(height), 4, std::vector<unsigned char>(size_t(width) * height * 4)};
        if (FAILED(converter.object->CopyPixels(nullptr, width * 4, UINT(read.image.pixels.size()),
                                                read.image.pixels.data())))
            return 0;
        // A colour profile is optional: a failure in this chain leaves `profile` empty and the
        // picture still counts as read. The first GetProfileBytes call, with no buffer, only asks
        // for the size; the second fills the string.
        if (SUCCEEDED(factory->CreateColorContext(&context.object)) &&
            SUCCEEDED(frame.object->GetColorContexts(1, &context.object, &contexts)) && contexts > 0 &&
            SUCCEEDED(context.object->GetProfileBytes(0, nullptr, &size)) && size > 0) {
            read.profile.assign(size, '\0');
            context.object->GetProfileBytes(size, reinterpret_cast<BYTE*>(&read.profile[0]), &size);
        }
        frames->push_back(read);
    }
    return 1;
}

std::string WicQuery(const std::string& path, int frame, const wchar_t* query)
{
    IWICImagingFactory* factory = TestFactory();
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> picture;
    ComRef<IWICMetadataQueryReader> reader;
    if (FAILED(factory->CreateDecoderFromFilename(Wide(path).c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder.object)))
        return "";
    // File-wide metadata comes from the decoder, a picture's from its frame. A picture that cannot
    // be opened gives E_FAIL, and the test of `found` below then stops before the unset reader is
    // used.
    const HRESULT found = frame < 0 ? decoder.object->GetMetadataQueryReader(&reader.object)
                                    : SUCCEEDED(decoder.object->GetFrame(UINT(frame), &picture.object))
                                          ? picture.object->GetMetadataQueryReader(&reader.object)
                                          : E_FAIL;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (FAILED(found) || FAILED(reader.object->GetMetadataByName(query, &value)))
        return "";
    std::string text;
    switch (value.vt) {
    case VT_UI1: text = std::to_string(value.bVal); break;
    case VT_UI2: text = std::to_string(value.uiVal); break;
    case VT_UI4: text = std::to_string(value.ulVal); break;
    case VT_BOOL: text = value.boolVal ? "1" : "0"; break;
    case VT_LPSTR: text = value.pszVal; break;
    // The length comes with the vector, so zero bytes inside it are kept.
    case VT_VECTOR | VT_UI1: text.assign(reinterpret_cast<const char*>(value.caub.pElems), value.caub.cElems); break;
    // A type without a case is named by its number, so VT_I4 gives "(type 3)": the query found
    // something, which "" would hide.
    default: text = "(type " + std::to_string(value.vt) + ")"; break;
    }
    // Frees the string or vector the value points to, so it must follow the copy into `text`.
    PropVariantClear(&value);
    return text;
}

int WriteDeepPng(const std::string& path, const TestImage& image, int low)
{
    IWICImagingFactory* factory = TestFactory();
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    std::vector<unsigned short> rgb;
    // Expects three channels a pixel, and {2, 1, 0} turns blue-green-red into the red-green-blue
    // of the 48-bit format. `i` is a byte offset, so the added low part is the same for a pixel's
    // three channels and grows by 3 with the next pixel: with `low` 0, a value of 1 becomes 257 in
    // the first pixel and 260 in the second.
    for (size_t i = 0; i + 2 < image.pixels.size(); i += 3)
        for (int channel : {2, 1, 0})
            rgb.push_back(static_cast<unsigned short>(image.pixels[i + channel] * 257 + (low + int(i)) % 257));
    GUID format = GUID_WICPixelFormat48bppRGB;
    HRESULT result = factory->CreateStream(&stream.object);
    if (SUCCEEDED(result))
        result = stream.object->InitializeFromFilename(Wide(path).c_str(), GENERIC_WRITE);
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.object);
    if (SUCCEEDED(result))
        result = encoder.object->Initialize(stream.object, WICBitmapEncoderNoCache);
    if (SUCCEEDED(result))
        result = encoder.object->CreateNewFrame(&frame.object, &properties.object);
    if (SUCCEEDED(result))
        result = frame.object->Initialize(properties.object);
    if (SUCCEEDED(result))
        result = frame.object->SetSize(UINT(image.width), UINT(image.height));
    if (SUCCEEDED(result))
        result = frame.object->SetPixelFormat(&format);
    // The encoder may put another format in `format`; the samples are laid out for 48 bits, so a
    // substitute counts as a failure.
    if (SUCCEEDED(result) && format != GUID_WICPixelFormat48bppRGB)
        result = E_FAIL;
    // A pixel is three samples of two bytes, hence 6 bytes a pixel to the row and twice the sample
    // count in all.
    if (SUCCEEDED(result))
        result = frame.object->WritePixels(UINT(image.height), UINT(image.width) * 6, UINT(rgb.size() * 2),
                                           reinterpret_cast<BYTE*>(rgb.data()));
    if (SUCCEEDED(result))
        result = frame.object->Commit();
    if (SUCCEEDED(result))
        result = encoder.object->Commit();
    return SUCCEEDED(result);
}
