#pragma once
// Codes of a few bits each packed into bytes most significant bit first, the
// order of TIFF's LZW and CCITT strips (FillOrder 1).
#include <cstdint>

#include "host/containers/byte_order.h"

class StripBitWriter {
public:
    explicit StripBitWriter(Bytes* out) : out_(out) {}
    // The low `width` bits of `code`, 1 to 24 of them.
    void Put(uint32_t code, int width);
    // Fills the last byte with 0 bits.
    void PadToByte();

private:
    Bytes* out_;
    uint32_t pending_ = 0;
    int pendingBits_ = 0;
};
