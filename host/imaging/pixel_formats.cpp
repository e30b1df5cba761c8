/*
 * Asks the imaging component about a pixel format and turns the answers into plain facts, a
 * warning about lost depth and yes-or-no checks. DescribeFormat gathers the facts that
 * DepthWarning and HasTransparency go by, while BitsPerPixel makes a smaller query of its own.
 */
#include "host/imaging/pixel_formats.h"

#include "host/imaging/com_ref.h"

FormatFacts DescribeFormat(IWICImagingFactory* factory, const GUID& format)
{
    // Returned as it stands when the format cannot be looked up, so an unknown format reads as not
    // transparent and gives no depth warning.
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
    // A count of 0 channels must not reach the division. It rounds down: 64 bits in 4 channels
    // give 16, but 16 bits in 3 channels give 5.
    if (SUCCEEDED(formatInfo->GetBitsPerPixel(&bits)) && SUCCEEDED(formatInfo->GetChannelCount(&channels)) &&
        channels > 0) {
        facts.known = 1;
        facts.bitsPerChannel = int(bits / channels);
    }
    return facts;
}

std::wstring DepthWarning(const FormatFacts& facts)
{
    const std::wstring bits = std::to_wstring(facts.bitsPerChannel);
    // Tested before the depth, since these number formats are worth a warning at any number of
    // bits.
    if (facts.numeric == WICPixelFormatNumericRepresentationFloat ||
        facts.numeric == WICPixelFormatNumericRepresentationFixed)
        return std::wstring(facts.numeric == WICPixelFormatNumericRepresentationFloat ? L"floating-point"
                                                                                      : L"fixed-point") +
               L" channels of " + bits + L" bits are reduced to 8 bits a channel, which the module works on";
    if (facts.known && facts.bitsPerChannel > 8)
        return bits + L" bits a channel are reduced to 8, which the module works on";
    return L"";
}

UINT BitsPerPixel(IWICImagingFactory* factory, const GUID& format)
{
    ComRef<IWICComponentInfo> info;
    ComRef<IWICPixelFormatInfo> formatInfo;
    UINT bits = 0;
    if (FAILED(factory->CreateComponentInfo(format, info.Out())) ||
        FAILED(info->QueryInterface(IID_IWICPixelFormatInfo, reinterpret_cast<void**>(formatInfo.Out()))) ||
        FAILED(formatInfo->GetBitsPerPixel(&bits)))
        return 0;
    return bits;
}

int IsIndexed(const GUID& format)
{
    // Only formats with a palette count here; a grey format of 8 bits gives 0.
    return format == GUID_WICPixelFormat1bppIndexed || format == GUID_WICPixelFormat2bppIndexed ||
           format == GUID_WICPixelFormat4bppIndexed || format == GUID_WICPixelFormat8bppIndexed;
}

int HasTransparency(IWICImagingFactory* factory, const GUID& format)
{
    return DescribeFormat(factory, format).transparent;
}
