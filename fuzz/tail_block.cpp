/*
 * Places a buffer so that its end meets memory the process may not touch: on Windows through page
 * protection, elsewhere as a heap array of exactly the requested size. `base` keeps the
 * allocator's own pointer, which the release needs, while `data` is where the caller works.
 */
#include "fuzz/tail_block.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <new>

#ifdef _WIN32

namespace {

const size_t pageBytes = 4096;

}  // namespace

int AllocTailBlock(size_t bytes, TailBlock* block)
{
    if (bytes > SIZE_MAX / 2)
        return 0;
    // The added page is there even for zero bytes or a multiple of 4096. For 5000 bytes there are
    // two data pages: the guard lies at base + 8192 and data at base + 3192.
    const size_t dataPages = bytes / pageBytes + 1;
    const size_t total = (dataPages + 1) * pageBytes;
    unsigned char* base =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base == nullptr)
        return 0;
    unsigned char* guard = base + dataPages * pageBytes;
    DWORD previous;
    if (!VirtualProtect(guard, pageBytes, PAGE_NOACCESS, &previous)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return 0;
    }
    block->base = base;
    block->bytes = bytes;
    block->data = guard - bytes;
    return 1;
}

void FreeTailBlock(TailBlock* block)
{
    if (block->base != nullptr)
        VirtualFree(block->base, 0, MEM_RELEASE);
    block->base = nullptr;
    block->data = nullptr;
}

#else

int AllocTailBlock(size_t bytes, TailBlock* block)
{
    unsigned char* data = new (std::nothrow) unsigned char[bytes];
    if (data == nullptr)
        return 0;
    block->base = data;
    block->bytes = bytes;
    block->data = data;
    return 1;
}

void FreeTailBlock(TailBlock* block)
{
    delete[] static_cast<unsigned char*>(block->base);
    block->base = nullptr;
    block->data = nullptr;
}

#endif
