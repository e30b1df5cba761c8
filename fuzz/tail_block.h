#pragma once
// Blocks whose last byte is the last one the process may touch: natively the
// address sanitizer's red zone follows them, on Windows an inaccessible page.
// A read or write just past the end then stops the program where it happens.
#include <cstddef>

struct TailBlock {
    unsigned char* data;  // `bytes` bytes, ending where access ends
    size_t bytes;
    void* base;
};

// Zero on failure (too large for this process).
int AllocTailBlock(size_t bytes, TailBlock* block);
void FreeTailBlock(TailBlock* block);
