#pragma once
// The row-by-row filter run over the host's image.
#include <windows.h>

#include "plugin/host_interface.h"

struct FilterContext {
    HWND host;
    int* size;  // the host's record: width, height; read at each use by the run
    int width;  // copies taken when the call starts, for the row buffer and preview
    int height;
    RowProc* putCell;
    RowProc* getCell;
    // width * 6 + 100 bytes: the image row being converted, then the preview's
    // staged row behind it.
    unsigned char* rowBuffer;
};

extern FilterContext filterContext;

unsigned char* AllocRowBuffer();
void FreeRowBuffer();
void RunFilter();
int ProgressPercent(int row, int height);  // row * 100 / height, for 0 <= row < height
