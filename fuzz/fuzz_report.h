#pragma once
// A broken property ends the run at once, with what came out and what was
// expected: libFuzzer keeps the input, the replay program fails its test.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFail(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fputs("fuzz check failed: ", stderr);
    vfprintf(stderr, format, arguments);
    fputc('\n', stderr);
    va_end(arguments);
    fflush(stderr);
    abort();
}
