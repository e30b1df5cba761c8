#pragma once
// The encoder's TIFF with each page compressed as asked where the encoder
// stored it uncompressed: the page's rows are taken from its strips and
// written again as strips of about 64 KiB of rows each, one strip compressed
// at a time, in a new file that holds every page's image data and directory
// once. The imaging component is asked for the compression first; this is
// for an encoder that does not write it (Wine's writes every page
// uncompressed, in one strip).
#include <cstdint>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/tiff_ifd.h"

// What a page is to become: a compression CompressStrip writes
// (tiff_strips.h), its predictor and Group 3 options, and for a bilevel page
// its PhotometricInterpretation (0 white is zero, 1 black is zero).
struct TiffPageTarget {
    uint32_t compression;
    uint32_t predictor;
    uint32_t t4Options;
    uint32_t photometric;
};

// *stored gets the compression of each page as the result holds it. The
// result is *rewritten, which stays empty when no page needed rewriting (the
// encoder's file is then the result). 0 when `encoded` is not a TIFF of
// targets.size() pages whose image data lies inside it (an uncompressed
// page's strips holding all its rows), or the result would pass 4 GiB.
int RecompressTiffPages(ByteSpan encoded, const std::vector<TiffPageTarget>& targets, Bytes* rewritten,
                        std::vector<uint32_t>* stored);

// Where the rewritten TIFF goes as it is made, for one too large to hold.
class TiffWrite {
public:
    virtual ~TiffWrite() = default;
    virtual uint64_t Size() const = 0;  // written so far
    virtual int Append(ByteSpan bytes) = 0;
    // Overwrites the four bytes written at `at` (a link to a directory).
    virtual int Patch32(uint64_t at, uint32_t value, int bigEndian) = 0;
};
// The same for an encoder's TIFF of `size` bytes read through `read`, written
// into `out`; 0 in *rewrote when no page needed rewriting, and nothing was
// written (the encoder's file is then the result).
int RecompressTiffFile(const TiffReadAt& read, uint64_t size, const std::vector<TiffPageTarget>& targets,
                       TiffWrite* out, int* rewrote, std::vector<uint32_t>* stored);
