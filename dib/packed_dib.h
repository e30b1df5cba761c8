#pragma once
// Packed device-independent bitmaps: a 40-byte BITMAPINFOHEADER, the colour
// table and the bits in one locked block of global memory. Rows are stored
// bottom-up; the row arguments below count from the top of the image.

using PackedDib = unsigned char*;

PackedDib CreateDib(int width, int height, int bitCount);  // null on failure
void FreeDib(PackedDib dib);
void GetDibInfo(PackedDib dib, int* widthOut, int* heightOut, int* bitCountOut);
int DibColorTableSize(PackedDib dib);  // bytes
// 24-bit bitmaps only; columns clipped to the bitmap. 1 when pixels were copied.
int WriteDibRow(PackedDib dib, int row, int firstColumn, int lastColumn, const unsigned char* pixels);
int ReadDibRow(PackedDib dib, int row, int firstColumn, int lastColumn, unsigned char* pixels);
