#pragma once
// The compression of each page of a TIFF output: the one its input page had
// (or the one asked for), where the page's result can be written so, else
// the best lossless one; never none for a compressed input. And the line
// that names what could not be kept.
#include <cstdint>
#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/containers/tiff_recompress.h"

enum TiffPagePixels { TiffColourPixels, TiffGreyPixels, TiffBilevelPixels };

struct TiffPageChoice {
    TiffPageTarget target;
    uint32_t wanted;     // the input page's compression, or the one asked for; 0 for neither
    std::string reason;  // why `wanted` is not the target's, or ""
};

// For a page of these pixels whose input page's layout is `input` (not known
// for another container); `asked` is the compression the command line asks
// for, 0 for none.
TiffPageChoice ChooseTiffCompression(const TiffLayout& input, TiffPagePixels pixels, uint32_t asked);
// One line naming the pages not stored with the compression they wanted,
// and why, given what each page's result holds; "" when every page is.
std::string TiffCompressionWarning(const std::vector<TiffPageChoice>& choices, const std::vector<uint32_t>& stored);
std::string TiffCompressionName(uint32_t compression);
// The command line's names: none, lzw, deflate, packbits, g3, g4.
int TiffCompressionByName(const std::string& name, uint32_t* compression);
