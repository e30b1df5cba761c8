/*
 * Stores a page's rows, the first ones in memory and the others in a file that is opened at its
 * first use. Write notes whether each row is grey or black and white, then copies it to memory or
 * gathers it with its neighbours until Flush passes them to FileIo. Read takes what it can from
 * memory and flushes before it turns to the file. The first error is kept, and every later Write
 * or Read fails with it.
 */
#include "host/imaging/row_spool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/platform/file_system.h"
#include "host/platform/stop_request.h"

namespace {

const size_t pendingBytes = 1 << 20;

}  // namespace

RowSpool::RowSpool(int spoolWidth, int spoolHeight, int spoolChannels, long long memoryBytes,
                   const std::wstring& spoolFolder, const OutputFault& spoolFault)
    : width(spoolWidth), height(spoolHeight), channels(spoolChannels),
      stride(size_t(spoolWidth) * size_t(spoolChannels)), folder(spoolFolder), fault(spoolFault)
{
    // Whole rows only: 1000 bytes of memory and a stride of 300 give 3 rows. The inner max keeps a
    // stride of 0 out of the division.
    memoryRows = int(std::clamp<long long>(memoryBytes / static_cast<long long>(std::max<size_t>(stride, 1)), 0,
                                           height));
    pendingMost = int(std::clamp<size_t>(pendingBytes / std::max<size_t>(stride, 1), 1, size_t(height)));
    try {
        memory.assign(size_t(memoryRows) * stride, 0);
    } catch (const std::bad_alloc&) {
        // Not an error: with no rows in memory, all of them go to the file.
        memoryRows = 0;
    }
    try {
        kinds.assign(size_t(height), 0);
    } catch (const std::bad_alloc&) {
        Fail(E_OUTOFMEMORY);
    }
}

int RowSpool::EveryRowIs(int kind) const
{
    // A row not yet written has no bits set and so fails the test for either kind.
    return SUCCEEDED(error) && std::all_of(kinds.begin(), kinds.end(), [kind](unsigned char row) {
               return (row & kind) == kind;
           });
}

RowSpool::~RowSpool()
{
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

int RowSpool::Fail(HRESULT result)
{
    // Later errors are often only a consequence of the first, so they do not replace it. The 0
    // lets callers fail and return in one statement.
    if (SUCCEEDED(error))
        error = result;
    return 0;
}

int RowSpool::OpenFile()
{
    if (fault.readOnlyFolder)
        return Fail(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    file = CreateScratchFile(folder, L"mhs");
    if (file == INVALID_HANDLE_VALUE)
        return Fail(HRESULT_FROM_WIN32(GetLastError()));
    return 1;
}

int RowSpool::FileIo(int write, int firstRow, int rows, unsigned char* pixels)
{
    if (file == INVALID_HANDLE_VALUE && !OpenFile())
        return 0;
    // The file starts at row `memoryRows`, not at row 0: with 10 rows in memory, row 12 lies 2
    // strides in.
    ULONGLONG at = ULONGLONG(firstRow - memoryRows) * stride;
    ULONGLONG left = ULONGLONG(rows) * stride;
    // The limit is on where a write would end, checked before any of it is written; a negative
    // value turns it off.
    if (write && fault.stopAfter >= 0 && at + left > ULONGLONG(fault.stopAfter)) {
        RequestStop();
        return Fail(E_ABORT);
    }
    if (write && fault.diskFullAfter >= 0 && at + left > ULONGLONG(fault.diskFullAfter))
        return Fail(STG_E_MEDIUMFULL);
    while (left > 0) {
        const DWORD count = DWORD(std::min<ULONGLONG>(left, 1u << 30));
        // Carries the 64-bit position with each call, so that reads and writes can jump about
        // without a separate seek.
        OVERLAPPED place = {};
        place.Offset = DWORD(at);
        place.OffsetHigh = DWORD(at >> 32);
        DWORD done = 0;
        const BOOL result = write ? WriteFile(file, pixels, count, &done, &place)
                                  : ReadFile(file, pixels, count, &done, &place);
        if (!result)
            return Fail(HRESULT_FROM_WIN32(GetLastError()));
        // A read past what was written, or a write the disk took only in part.
        if (done != count)
            return Fail(write ? STG_E_MEDIUMFULL : HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
        at += count;
        left -= count;
        pixels += count;
    }
    return 1;
}

int RowSpool::Flush()
{
    if (pendingRows == 0)
        return 1;
    const int rows = pendingRows;
    // Cleared before the write, so rows whose write fails are not tried again; the error kept by
    // Fail stops further use.
    pendingRows = 0;
    return FileIo(1, pendingFirst, rows, pending.data());
}

int RowSpool::Write(int row, const unsigned char* pixels)
{
    if (FAILED(error) || row < 0 || row >= height)
        return Fail(FAILED(error) ? error : E_INVALIDARG);
    // What the writer decides from the whole page, noted as it goes by.
    int grey = 1, blackAndWhite = 1;
    // Stops at the first pixel that is not grey. `blackAndWhite` is then unfinished, which is why
    // it counts below only together with `grey`.
    for (size_t at = 0; at < stride && grey; at += size_t(channels)) {
        grey = pixels[at] == pixels[at + 1] && pixels[at] == pixels[at + 2];
        blackAndWhite = blackAndWhite && (pixels[at] == 0 || pixels[at] == 255);
    }
    kinds[size_t(row)] = static_cast<unsigned char>((grey ? GreyRow : 0) | (grey && blackAndWhite ? BlackAndWhiteRow : 0));
    if (row < memoryRows) {
        memcpy(memory.data() + size_t(row) * stride, pixels, stride);
        return 1;
    }
    // A row still waiting is replaced in place. With rows 10 to 14 pending, row 12 overwrites its
    // slot, row 15 is appended, and row 20 makes the others go to the file first.
    if (pendingRows > 0 && row >= pendingFirst && row < pendingFirst + pendingRows) {
        memcpy(pending.data() + size_t(row - pendingFirst) * stride, pixels, stride);
        return 1;
    }
    if (pendingRows == pendingMost || (pendingRows > 0 && row != pendingFirst + pendingRows)) {
        if (!Flush())
            return 0;
    }
    if (pending.empty()) {
        try {
            pending.resize(size_t(pendingMost) * stride);
        } catch (const std::bad_alloc&) {
            return Fail(E_OUTOFMEMORY);
        }
    }
    if (pendingRows == 0)
        pendingFirst = row;
    memcpy(pending.data() + size_t(pendingRows) * stride, pixels, stride);
    ++pendingRows;
    return 1;
}

int RowSpool::Read(int first, int count, unsigned char* pixels)
{
    if (FAILED(error) || first < 0 || count < 0 || first + count > height)
        return Fail(FAILED(error) ? error : E_INVALIDARG);
    // With 10 rows in memory, 5 rows from row 8 are 2 from memory and 3 from the file; from row 12
    // on, the clamp gives 0.
    const int fromMemory = std::clamp(memoryRows - first, 0, count);
    if (fromMemory > 0)
        memcpy(pixels, memory.data() + size_t(first) * stride, size_t(fromMemory) * stride);
    if (fromMemory == count)
        return 1;
    // Pending rows must reach the file first, or the read would miss them.
    return Flush() && FileIo(0, first + fromMemory, count - fromMemory, pixels + size_t(fromMemory) * stride);
}
