#pragma once
// A stream over a file that monohost opened itself (a scratch file that goes
// when it is closed, or an output's temporary file opened to be read back),
// for an encoder to write into and the metadata's splicing to read from.
#include <windows.h>
#include <objidl.h>

// A new stream (one reference) that owns `file` and closes it when released;
// 0 when there is no memory, and then the file is closed.
int MakeFileStream(HANDLE file, IStream** stream);
