#pragma once
// The stream through which an encoder writes an output's temporary file. It
// keeps the first failure of the file's writes, counting a write that the
// file took only in part (a full disk) as one: the imaging component's
// encoders report such a failure as a bare E_FAIL, and some not at all.
// Once a stop of the run is requested, every write fails with E_ABORT.
#include <objidl.h>

#include <string>

// Faults made on purpose, for tests only: monohost's option --test-fault
// (left out of --help) sets them for the writes of its run, and nothing else
// does. Each only ever makes output writes fail, through the same paths as
// the real fault; with none set, {0, -1, -1}, output files are written as usual.
struct OutputFault {
    int readOnlyFolder;        // 1: creating the temporary file is denied, as in a read-only folder
    long long diskFullAfter;   // >= 0: the file cannot grow past this many bytes, as on a full disk
    long long stopAfter;       // >= 0: a write past this many bytes of a file stops the run, as Ctrl+C
};

// "read-only-folder", "disk-full:BYTES" or "stop:BYTES"; 1 when `text` is one of them.
int ParseOutputFault(const std::wstring& text, OutputFault* fault);
// A new stream over `file` (one reference), failing as `fault` says. 0 when
// there is no memory.
int MakeOutputStream(IStream* file, const OutputFault& fault, IStream** stream);
// The first failure of the file's writes through `stream`, or S_OK.
HRESULT OutputStreamError(IStream* stream);
