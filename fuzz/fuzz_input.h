#pragma once
// A fuzzer's input read front to back. Past its end every read gives zero
// bytes, so that every input, however short, is a valid one.
#include <cstddef>
#include <cstdint>

struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at;
};

inline size_t InputLeft(const FuzzInput* input) { return input->size - input->at; }

inline uint8_t InputByte(FuzzInput* input)
{
    return input->at < input->size ? input->data[input->at++] : 0;
}

inline uint32_t InputLe32(FuzzInput* input)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t{InputByte(input)} << (8 * i);
    return value;
}

inline int32_t InputInt32(FuzzInput* input) { return static_cast<int32_t>(InputLe32(input)); }

inline int16_t InputInt16(FuzzInput* input)
{
    const unsigned low = InputByte(input);
    return static_cast<int16_t>(low | unsigned{InputByte(input)} << 8);
}
