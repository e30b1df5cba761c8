/*
 * Queues bits in an accumulator and appends each full byte, so fewer than 8 wait until PadToByte.
 */
#include "host/containers/strip_bits.h"

void StripBitWriter::Put(uint32_t code, int width)
{
    // At most 7 waiting bits plus 24 new ones fit in 32.
    pending_ = pending_ << width | (code & ((1u << width) - 1));
    pendingBits_ += width;
    while (pendingBits_ >= 8) {
        pendingBits_ -= 8;
        out_->push_back(uint8_t(pending_ >> pendingBits_));
    }
    pending_ &= (1u << pendingBits_) - 1;
}

void StripBitWriter::PadToByte()
{
    if (pendingBits_ > 0)
        Put(0, 8 - pendingBits_);
}
