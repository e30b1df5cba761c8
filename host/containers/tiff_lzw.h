#pragma once
// TIFF's LZW compression (Compression 5) of one strip: a Clear code first and
// End of Information last, codes of 9 to 12 bits most significant bit first,
// each width taken one code early, as TIFF's readers expect, and the table
// cleared when it is full.
#include "host/containers/byte_order.h"

// Appends the strip's compressed bytes to *out.
void CompressLzw(ByteSpan data, Bytes* out);
