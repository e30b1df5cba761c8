#pragma once
// The Windows benchmarks' clock: the performance counter in seconds, and the
// median of repeated runs.
#include <windows.h>

#include <algorithm>
#include <vector>

inline double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
