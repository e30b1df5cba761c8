#pragma once
// The pictures of a streamed image decoded on the thread that filters them:
// its decoder is made there, from the file (the imaging component's objects
// stay on the thread that made them), and a page's rows come from it a strip
// at a time, through the converter to blue-green-red-alpha, so that monohost
// holds a strip of the page and the decoder what it holds by itself.
#include <windows.h>
#include <wincodec.h>

#include <memory>
#include <string>
#include <vector>

#include "host/imaging/com_ref.h"
#include "host/imaging/frame_rows.h"
#include "host/imaging/host_image.h"
#include "host/imaging/pixel_formats.h"

class ImageSource {
public:
    // Makes the decoder of the image's file and checks each of its pictures
    // against the page the read found (its size), and that its pixels can be
    // converted; sets each page's channels (4 where its format has alpha or
    // may give some: see KeepsAlphaIfAny).
    // The decoder's colour profiles go into the image's metadata, what was
    // not kept and what the conversion loses into *warnings, as a whole read
    // names them. *error says why not, as a whole read would.
    int Open(HostImage* image, std::wstring* error, std::vector<std::wstring>* warnings);
    // The page whose rows Row gives from now on, read in strips of about `stripBytes`.
    int SelectPage(size_t page, long long stripBytes, std::wstring* error);
    // Row `row` of the page: width * RowChannels() bytes of blue, green, red
    // and, of four, alpha, valid until the next call. Null when it cannot be
    // decoded: Error() says why.
    const unsigned char* Row(int row);
    // 3 for a page whose own pixels are blue-green-red, read as they are
    // (40 % faster under Wine than through the converter); else 4.
    int RowChannels() const { return rowChannels; }
    const std::wstring& Error() const { return error; }
    // Whether the page's alpha is kept only where a pixel has some (its
    // format has a palette): else it is 3 channels, whatever it was spooled as.
    int KeepsAlphaIfAny(size_t page) const { return alphaIfAny[page]; }

private:
    const HostImage* image = nullptr;
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICBitmapDecoder> decoder;
    std::vector<GUID> formats;
    std::vector<FormatFacts> facts;
    ComRef<IWICBitmapFrameDecode> frame;
    std::unique_ptr<FrameRows> rows;  // of the page selected
    int width = 0, height = 0, rowChannels = 4;
    std::vector<int> alphaIfAny;
    std::vector<unsigned char> strip;
    int stripRows = 0, stripFirst = -1, stripCount = 0;
    std::wstring error;
};
