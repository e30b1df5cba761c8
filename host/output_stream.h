#pragma once
// The stream through which an encoder writes an output's temporary file. The
// imaging component's encoders report a failed write as a bare E_FAIL; this
// stream keeps the file's own error, so that the message can name the cause.
#include <objidl.h>

#include <string>

// Faults made on purpose, for tests only: monohost's option --test-fault
// (left out of --help) sets them. Each only ever makes a write fail; with
// none set, output files are written as usual.
struct OutputFault {
    int readOnlyFolder;        // 1: creating the temporary file is denied, as in a read-only folder
    long long diskFullAfter;   // >= 0: the file cannot grow past this many bytes, as on a full disk
};
extern OutputFault outputFault;

// "read-only-folder" or "disk-full:BYTES"; 1 when `spec` is one of them.
int ParseOutputFault(const std::wstring& spec, OutputFault* fault);
// A new stream over `file` (one reference). 0 when there is no memory.
int MakeOutputStream(IStream* file, IStream** stream);
// The first failure of the file's writes through `stream`, or S_OK.
HRESULT OutputStreamError(IStream* stream);
