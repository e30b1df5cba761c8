#pragma once
// Pixel rows (blue, green, red bytes) into the screen's own pixel formats: 15-
// and 16-bit words with an ordered dither chosen by the target row y and column
// x0 + i, or 24- and 32-bit pixels with each channel at its probed byte.

void PackRow555(int y, int x0, int n, const unsigned char* source, unsigned char* destination);
void PackRow565(int y, int x0, int n, const unsigned char* source, unsigned char* destination);
void PlaceRow24(int n, const unsigned char* source, unsigned char* destination, int redOffset,
                int greenOffset, int blueOffset);
void PlaceRow32(int n, const unsigned char* source, unsigned char* destination, int redOffset,
                int greenOffset, int blueOffset);
