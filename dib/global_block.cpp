/*
 * Keeps each block locked from allocation to release, so callers hold just a pointer.
 */
#include "dib/global_block.h"

#include <windows.h>

#include <cstdint>

void* AllocGlobalBlock(long long bytes)
{
    if (bytes < 0 || bytes > UINT32_MAX)
        return nullptr;
    const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
    if (handle == nullptr)
        return nullptr;
    void* block = GlobalLock(handle);
    // With no pointer to find the handle by later, it must be freed here.
    if (block == nullptr)
        GlobalFree(handle);
    return block;
}

void FreeGlobalBlock(void* block)
{
    if (block == nullptr)
        return;
    GlobalUnlock(GlobalHandle(block));
    GlobalFree(GlobalHandle(block));
}
