#pragma once
// The CCITT codings of bilevel strips that TIFF names: Modified Huffman rows
// (Compression 2), Group 3 (T.4, Compression 3) in one dimension or two, and
// Group 4 (T.6, Compression 4). The rows come packed, most significant bit
// first; a 0 bit is coded as white and a 1 bit as black, so that the page's
// PhotometricInterpretation says what they look like.
#include <cstddef>
#include <cstdint>

#include "host/containers/byte_order.h"

enum CcittCoding {
    CcittModifiedHuffman,  // each row in runs, from a byte boundary, no end of line
    CcittGroup3OneD,       // each row after an end of line (T4Options 0)
    CcittGroup3TwoD,       // each row after an end of line and a bit that tells its coding (T4Options 1)
    CcittGroup4,           // each row against the one above it (T6Options 0)
};

// Appends the coded strip of rows of `width` pixels, `rowBytes` bytes each,
// to *out.
void CompressCcitt(ByteSpan rows, uint32_t width, size_t rowBytes, CcittCoding coding, Bytes* out);
