#pragma once
// Blocks of movable, zero-initialised global memory, locked for life. The
// handle is found again from the pointer when the block is freed.

// Null when the size is negative or does not fit in 32 bits, or when the
// allocation or the lock fails.
void* AllocGlobalBlock(long long bytes);
void FreeGlobalBlock(void* block);
