#include "host/containers/tiff_compression.h"

#include "host/containers/tiff_strips.h"

namespace {

// For pages of no compression of their own, and those whose compression
// cannot be kept: LZW with horizontal differencing, which every TIFF reader
// takes (README: LZW against Deflate on a 12-megapixel photograph).
const uint32_t fallback = TiffLzw;

int IsCcitt(uint32_t compression)
{
    return compression == TiffCcittRle || compression == TiffCcittGroup3 || compression == TiffCcittGroup4;
}

uint32_t Written(uint32_t compression)
{
    return compression == TiffOldDeflate ? uint32_t(TiffDeflate) : compression;
}

// Whether monohost (or the encoder) writes it at all, for some pixels.
int Writable(uint32_t compression)
{
    switch (Written(compression)) {
    case TiffUncompressed:
    case TiffCcittRle:
    case TiffCcittGroup3:
    case TiffCcittGroup4:
    case TiffLzw:
    case TiffDeflate:
    case TiffPackBits:
        return 1;
    default:
        return 0;
    }
}

std::string Reason(uint32_t wanted)
{
    const std::string name = TiffCompressionName(wanted);
    if (IsCcitt(wanted))
        return name + " holds only black and white pixels";
    if (wanted == TiffJpeg || wanted == 6)
        return name + " is lossy, and monohost writes TIFF pages losslessly";
    return name + " is not one that monohost writes";
}

}  // namespace

TiffPageChoice ChooseTiffCompression(const TiffLayout& input, TiffPagePixels pixels, uint32_t asked)
{
    const int bilevel = pixels == TiffBilevelPixels;
    TiffPageChoice choice = {{fallback, 1, 0, 0}, 0, ""};
    choice.wanted = asked != 0 ? asked : input.known ? input.compression : 0;
    // A bilevel page is one of a bilevel input: it keeps its photometric, so
    // that a fax stays white on zero.
    if (bilevel)
        choice.target.photometric = input.known && input.photometric == 1 ? 1 : 0;
    const uint32_t wanted = Written(choice.wanted);
    if (choice.wanted != 0 && Writable(wanted) && (bilevel || !IsCcitt(wanted)))
        choice.target.compression = wanted;
    else if (choice.wanted != 0)
        choice.reason = Reason(choice.wanted);
    const uint32_t compression = choice.target.compression;
    // Differencing helps 8-bit samples only. An input page's own LZW or
    // Deflate keeps its choice; the fallback and the compression asked for
    // take it.
    const int differences = compression == TiffLzw || compression == TiffDeflate;
    const int ownChoice = asked == 0 && input.known && Written(input.compression) == compression;
    if (differences && !bilevel)
        choice.target.predictor = ownChoice ? (input.predictor == 1 ? 1 : 2) : 2;
    if (compression == TiffCcittGroup3)
        choice.target.t4Options = ownChoice ? input.t4Options & 1 : 0;
    return choice;
}

std::string TiffCompressionWarning(const std::vector<TiffPageChoice>& choices, const std::vector<uint32_t>& stored)
{
    std::string line;
    for (size_t page = 0; page < choices.size() && page < stored.size(); ++page) {
        const TiffPageChoice& choice = choices[page];
        const uint32_t written = Written(stored[page]);
        std::string item;
        if (!choice.reason.empty())
            item = choice.reason + ": written with " + TiffCompressionName(written);
        else if (written != choice.target.compression)
            item = "the encoder wrote " + TiffCompressionName(written) + " where " +
                   TiffCompressionName(choice.target.compression) + " was asked of it";
        else
            continue;
        const std::string label = choices.size() > 1 ? "page " + std::to_string(page + 1) + ": " : "";
        line += (line.empty() ? "" : "; ") + label + item;
    }
    return line.empty() ? line : "TIFF compression not kept: " + line;
}

std::string TiffCompressionName(uint32_t compression)
{
    switch (compression) {
    case TiffUncompressed:
        return "no compression";
    case TiffCcittRle:
        return "CCITT modified Huffman";
    case TiffCcittGroup3:
        return "CCITT Group 3";
    case TiffCcittGroup4:
        return "CCITT Group 4";
    case TiffLzw:
        return "LZW";
    case 6:
    case TiffJpeg:
        return "JPEG";
    case TiffDeflate:
    case TiffOldDeflate:
        return "Deflate";
    case TiffPackBits:
        return "PackBits";
    default:
        return "compression " + std::to_string(compression);
    }
}

int TiffCompressionByName(const std::string& name, uint32_t* compression)
{
    static const struct {
        const char* name;
        uint32_t compression;
    } names[] = {{"none", TiffUncompressed}, {"lzw", TiffLzw},           {"deflate", TiffDeflate},
                 {"packbits", TiffPackBits}, {"g3", TiffCcittGroup3}, {"g4", TiffCcittGroup4}};
    for (const auto& entry : names)
        if (name == entry.name) {
            *compression = entry.compression;
            return 1;
        }
    return 0;
}
