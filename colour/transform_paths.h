#pragma once
// The instruction sets TransformRow can convert rows with. All give the same
// bytes; the widest one the processor has is chosen on first use. Tests and the
// benchmark force each in turn.

enum TransformPath : int {
    BaselinePath = 0,  // plain C++: any processor the module runs on
    Ssse3Path = 1,
    Avx2Path = 2,
    transformPathCount = 3,
};

struct RowKernels;

int TransformPathSupported(int path);  // 1 when this processor can run the path
int SelectTransformPath(int path);     // 1 when selected; 0, and no change, when unsupported
int SelectFastestTransformPath();      // returns the path chosen
int CurrentTransformPath();
const char* TransformPathName(int path);  // "baseline", "ssse3", "avx2"; null when out of range
const RowKernels& CurrentRowKernels();
