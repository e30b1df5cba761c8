/*
 * Reads and writes numbers of up to four bytes in either byte order. The named readers go through
 * ReadNumber, which has SubSpan check the bounds first; the writers go through PutNumber, which
 * appends, or PatchNumber, which overwrites. A span only points at bytes owned elsewhere, while
 * CopyOf makes an owned copy.
 */
#include "host/containers/byte_order.h"

#include <cstring>

// The span holds only until the vector is resized or destroyed.
ByteSpan SpanOf(const Bytes& bytes)
{
    return ByteSpan{bytes.data(), bytes.size()};
}

int SubSpan(ByteSpan bytes, size_t at, size_t count, ByteSpan* part)
{
    // The subtraction cannot wrap, as at + count could: with size 10 and at 8, a count of 3 fails
    // against the 2 that are left. An empty part at the very end is allowed.
    if (at > bytes.size || count > bytes.size - at)
        return 0;
    *part = ByteSpan{bytes.data + at, count};
    return 1;
}

namespace {

// The `count` bytes at `at` as one number, most significant first unless
// `littleEndian`.
int ReadNumber(ByteSpan bytes, size_t at, size_t count, int littleEndian, uint32_t* value)
{
    ByteSpan part;
    if (!SubSpan(bytes, at, count, &part))
        return 0;
    // The bytes 12 34 (hex) give 0x1234, or 0x3412 with littleEndian.
    uint32_t number = 0;
    for (size_t i = 0; i < count; ++i)
        number = number << 8 | part.data[littleEndian ? count - 1 - i : i];
    *value = number;
    return 1;
}

// Bits that do not fit in count bytes are dropped: 0x12345 in two bytes leaves 0x2345.
void PutNumber(Bytes* bytes, uint32_t value, size_t count, int bigEndian)
{
    for (size_t i = 0; i < count; ++i)
        bytes->push_back(static_cast<uint8_t>(value >> (8 * (bigEndian ? count - 1 - i : i))));
}

void PatchNumber(Bytes* bytes, size_t at, uint32_t value, size_t count, int bigEndian)
{
    for (size_t i = 0; i < count; ++i)
        (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * (bigEndian ? count - 1 - i : i)));
}

}  // namespace

int ReadByte(ByteSpan bytes, size_t at, uint32_t* value)
{
    return ReadNumber(bytes, at, 1, 0, value);
}

int ReadBe16(ByteSpan bytes, size_t at, uint32_t* value)
{
    return ReadNumber(bytes, at, 2, 0, value);
}

int ReadBe32(ByteSpan bytes, size_t at, uint32_t* value)
{
    return ReadNumber(bytes, at, 4, 0, value);
}

int ReadLe16(ByteSpan bytes, size_t at, uint32_t* value)
{
    return ReadNumber(bytes, at, 2, 1, value);
}

int ReadLe32(ByteSpan bytes, size_t at, uint32_t* value)
{
    return ReadNumber(bytes, at, 4, 1, value);
}

int Read16(ByteSpan bytes, size_t at, int bigEndian, uint32_t* value)
{
    // ReadNumber's flag has the opposite sense, hence the negation.
    return ReadNumber(bytes, at, 2, !bigEndian, value);
}

int Read32(ByteSpan bytes, size_t at, int bigEndian, uint32_t* value)
{
    return ReadNumber(bytes, at, 4, !bigEndian, value);
}

int StartsWith(ByteSpan bytes, const char* text, size_t count)
{
    // The test for 0 keeps the null pointer of an empty span away from memcmp.
    return bytes.size >= count && (count == 0 || memcmp(bytes.data, text, count) == 0);
}

void PutBe16(Bytes* bytes, uint32_t value)
{
    PutNumber(bytes, value, 2, 1);
}

void PutBe32(Bytes* bytes, uint32_t value)
{
    PutNumber(bytes, value, 4, 1);
}

void PutLe16(Bytes* bytes, uint32_t value)
{
    PutNumber(bytes, value, 2, 0);
}

void PutLe32(Bytes* bytes, uint32_t value)
{
    PutNumber(bytes, value, 4, 0);
}

void Put16(Bytes* bytes, uint32_t value, int bigEndian)
{
    PutNumber(bytes, value, 2, bigEndian);
}

void Put32(Bytes* bytes, uint32_t value, int bigEndian)
{
    PutNumber(bytes, value, 4, bigEndian);
}

void Patch16(Bytes* bytes, size_t at, uint32_t value, int bigEndian)
{
    PatchNumber(bytes, at, value, 2, bigEndian);
}

void Patch32(Bytes* bytes, size_t at, uint32_t value, int bigEndian)
{
    PatchNumber(bytes, at, value, 4, bigEndian);
}

void Append(Bytes* bytes, ByteSpan part)
{
    // The part must not lie inside *bytes itself, since inserting may move them.
    if (part.size > 0)
        bytes->insert(bytes->end(), part.data, part.data + part.size);
}

Bytes CopyOf(ByteSpan part)
{
    return Bytes(part.data, part.data + part.size);
}
