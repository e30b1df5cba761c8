#pragma once
// What the imaging component tells of a pixel format: the bits of a channel,
// whether it holds an alpha channel or a transparent palette entry, and how
// its numbers are held.
#include <windows.h>
#include <wincodec.h>

#include <string>

struct FormatFacts {
    int known;
    int bitsPerChannel;
    int transparent;  // the format has an alpha channel, or a transparent palette entry
    WICPixelFormatNumericRepresentation numeric;
};

FormatFacts DescribeFormat(IWICImagingFactory* factory, const GUID& format);
// What the reduction to 8 bits a channel loses, or "" when it loses nothing.
std::wstring DepthWarning(const FormatFacts& facts);
int IsIndexed(const GUID& format);
// The bits of one pixel of the format; 0 when the imaging component does not know it.
UINT BitsPerPixel(IWICImagingFactory* factory, const GUID& format);
// Whether the pixels' alpha survives in this encoder's format.
int HasTransparency(IWICImagingFactory* factory, const GUID& format);
