#include "host/containers/tiff_packbits.h"

#include <algorithm>

namespace {

const size_t runMost = 128;

size_t RepeatsAt(const uint8_t* row, size_t at, size_t end)
{
    size_t run = 1;
    while (at + run < end && run < runMost && row[at + run] == row[at])
        ++run;
    return run;
}

void PackRow(const uint8_t* row, size_t size, Bytes* out)
{
    size_t at = 0;
    while (at < size) {
        const size_t repeats = RepeatsAt(row, at, size);
        // Two equal bytes cost as much repeated as written out, and three
        // less: shorter runs stay among the bytes written as they are.
        if (repeats >= 3) {
            out->push_back(uint8_t(257 - repeats));
            out->push_back(row[at]);
            at += repeats;
            continue;
        }
        size_t literal = at;
        while (literal < size && literal - at < runMost && RepeatsAt(row, literal, size) < 3)
            ++literal;
        out->push_back(uint8_t(literal - at - 1));
        out->insert(out->end(), row + at, row + literal);
        at = literal;
    }
}

}  // namespace

void CompressPackBits(ByteSpan data, size_t rowBytes, Bytes* out)
{
    for (size_t at = 0; rowBytes > 0 && at < data.size; at += rowBytes)
        PackRow(data.data + at, std::min(rowBytes, data.size - at), out);
}
