#pragma once
// Bounds-checked reads of big- and little-endian numbers from bytes that came
// from outside, and the matching writes. A read that would pass the end gives
// 0 and leaves *value as it was.
#include <cstddef>
#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Bytes;

struct ByteSpan {
    const uint8_t* data;
    size_t size;
};

ByteSpan SpanOf(const Bytes& bytes);
// The `count` bytes at `at`, when they lie inside `bytes`.
int SubSpan(ByteSpan bytes, size_t at, size_t count, ByteSpan* part);
int ReadByte(ByteSpan bytes, size_t at, uint32_t* value);
int ReadBe16(ByteSpan bytes, size_t at, uint32_t* value);
int ReadBe32(ByteSpan bytes, size_t at, uint32_t* value);
int ReadLe16(ByteSpan bytes, size_t at, uint32_t* value);
int ReadLe32(ByteSpan bytes, size_t at, uint32_t* value);
// In the byte order a TIFF structure names: big-endian when `bigEndian`.
int Read16(ByteSpan bytes, size_t at, int bigEndian, uint32_t* value);
int Read32(ByteSpan bytes, size_t at, int bigEndian, uint32_t* value);
// Whether `bytes` starts with the `count` bytes of `text` (which may hold NULs).
int StartsWith(ByteSpan bytes, const char* text, size_t count);

void PutBe16(Bytes* bytes, uint32_t value);
void PutBe32(Bytes* bytes, uint32_t value);
void Put16(Bytes* bytes, uint32_t value, int bigEndian);
void Put32(Bytes* bytes, uint32_t value, int bigEndian);
void PutLe16(Bytes* bytes, uint32_t value);
void PutLe32(Bytes* bytes, uint32_t value);
// Overwrites the bytes at `at`, which the caller has made sure exist.
void Patch16(Bytes* bytes, size_t at, uint32_t value, int bigEndian);
void Patch32(Bytes* bytes, size_t at, uint32_t value, int bigEndian);
void Append(Bytes* bytes, ByteSpan part);
Bytes CopyOf(ByteSpan part);
