#pragma once
// PackBits (TIFF Compression 32773) of a strip: each row packed on its own,
// as TIFF requires, in runs of one byte repeated and runs of bytes as they
// are, 128 bytes at most each.
#include <cstddef>

#include "host/containers/byte_order.h"

// Appends the strip's packed rows of `rowBytes` bytes each to *out.
void CompressPackBits(ByteSpan data, size_t rowBytes, Bytes* out);
