#include "plugin/filter_run.h"

#include <algorithm>

#include "colour/monotone.h"
#include "dib/global_block.h"

FilterContext filterContext;

unsigned char* AllocRowBuffer()
{
    // Computed in 64 bits: a huge or negative width must fail here, not wrap to
    // a few bytes that the host's callbacks would then overrun.
    const long long bytes = static_cast<long long>(filterContext.width) * 6 + 100;
    filterContext.rowBuffer = static_cast<unsigned char*>(AllocGlobalBlock(bytes));
    return filterContext.rowBuffer;
}

void FreeRowBuffer()
{
    FreeGlobalBlock(filterContext.rowBuffer);
    filterContext.rowBuffer = nullptr;
}

int ProgressPercent(int row, int height)
{
    // 64 bits: row * 100 overflows 32 bits for heights above 21,474,836.
    return static_cast<int>(row * 100LL / height);
}

void RunFilter()
{
    // The record is read afresh for every row. The height is read once per row,
    // so that a host changing it from a callback cannot turn the percentage's
    // divisor into zero.
    for (int row = 0;; ++row) {
        const int height = filterContext.size[1];
        if (row >= height)
            break;
        // The buffer was sized for the width the call started with; a host that
        // widens its record meanwhile gets rows of that width, never more.
        const int width = std::clamp(filterContext.size[0], 0, std::max(filterContext.width, 0));
        (*filterContext.getCell)(row, 0, width - 1, filterContext.rowBuffer, rowCallReserved);
        if (row % progressRowInterval == 0)
            SendMessageA(filterContext.host, progressMessage, progressUpdate,
                         ProgressPercent(row, height));
        TransformRow(filterContext.rowBuffer, width);
        (*filterContext.putCell)(row, 0, width - 1, filterContext.rowBuffer, rowCallReserved);
    }
    FreeRowBuffer();
    SendMessageA(filterContext.host, progressMessage, progressDone, 0);
}
