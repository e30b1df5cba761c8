#pragma once
// Settings come from a file anyone can edit, so the colour formulas can meet any
// 32-bit value. These helpers give exactly what 32-bit two's-complement
// arithmetic gives, without the undefined behaviour of signed overflow.
#include <cstdint>

inline int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
inline int32_t Add32(int32_t a, int32_t b) { return Wrap32(int64_t{a} + b); }
inline int32_t Sub32(int32_t a, int32_t b) { return Wrap32(int64_t{a} - b); }
inline int32_t Mul32(int32_t a, int32_t b) { return Wrap32(int64_t{a} * b); }
