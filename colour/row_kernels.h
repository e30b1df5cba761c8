#pragma once
// The conversions of whole rows, one set of kernels for each instruction set.
// Every kernel gives exactly what TransformPixel gives, pixel by pixel; width
// is at least 1. The tint kernels take the table of the settings in force.
#include "colour/tint_tables.h"

struct RowKernels {
    void (*weighted)(unsigned char* row, int width);
    void (*rgbBalanced)(unsigned char* row, int width);
    void (*brightness)(unsigned char* row, int width);
    void (*tintByMaxMin)(unsigned char* row, int width, const TintTable& hueTable);
    void (*tintByMax)(unsigned char* row, int width, const TintTable& hueSaturationTable);
};

extern const RowKernels baselineKernels;  // plain C++, any processor
extern const RowKernels ssse3Kernels;     // compiled for SSSE3: use only where it runs
extern const RowKernels avx2Kernels;      // compiled for AVX2: use only where it runs

// The plain kernels, which also finish the rows of the wider ones; the tint
// ones take the table's entries.
void BaselineWeighted(unsigned char* row, int width);
void BaselineRgbBalanced(unsigned char* row, int width);
void BaselineBrightness(unsigned char* row, int width);
void BaselineTintByMaxMin(unsigned char* row, int width, const uint32_t* hueTable);
void BaselineTintByMax(unsigned char* row, int width, const uint32_t* hueSaturationTable);
