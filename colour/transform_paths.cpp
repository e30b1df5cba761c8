#include "colour/transform_paths.h"

#include "colour/row_kernels.h"

namespace {

struct PathChoice {
    int chosen;  // 0 until the first row asks for the kernels
    int path;
    const RowKernels* kernels;
};

PathChoice pathChoice;

const RowKernels* const pathKernels[transformPathCount] = {&baselineKernels, &ssse3Kernels,
                                                           &avx2Kernels};
const char* const pathNames[transformPathCount] = {"baseline", "ssse3", "avx2"};

}  // namespace

int TransformPathSupported(int path)
{
    // Reads the processor's features itself: the module may be asked before the
    // runtime's constructors have run.
    __builtin_cpu_init();
    switch (path) {
    case BaselinePath:
        return 1;
    case Ssse3Path:
        return __builtin_cpu_supports("ssse3") ? 1 : 0;
    case Avx2Path:
        // Also false where the operating system does not save the wide registers.
        return __builtin_cpu_supports("avx2") ? 1 : 0;
    default:
        return 0;
    }
}

int SelectTransformPath(int path)
{
    if (!TransformPathSupported(path))
        return 0;
    pathChoice = PathChoice{1, path, pathKernels[path]};
    return 1;
}

int SelectFastestTransformPath()
{
    int path = transformPathCount - 1;
    while (!TransformPathSupported(path))
        --path;
    SelectTransformPath(path);
    return path;
}

int CurrentTransformPath()
{
    if (!pathChoice.chosen)
        SelectFastestTransformPath();
    return pathChoice.path;
}

const char* TransformPathName(int path)
{
    return path >= 0 && path < transformPathCount ? pathNames[path] : nullptr;
}

const RowKernels& CurrentRowKernels()
{
    if (!pathChoice.chosen)
        SelectFastestTransformPath();
    return *pathChoice.kernels;
}
