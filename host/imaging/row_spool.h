#pragma once
// The filtered rows of a streamed page, from the module's put-row calls until
// the writer has encoded them: the first rows in memory, up to a limit, the
// rest in a temporary file beside the output. The file is opened to be
// deleted when it is closed, so that nothing of it is left behind even when
// the process is ended. Rows go in and come out whole, in any order.
#include <windows.h>

#include <string>
#include <vector>

#include "host/imaging/output_stream.h"

class RowSpool {
public:
    // Rows of width * channels bytes; at most `memoryBytes` of them in
    // memory. Its file's writes fail as `fault` says (output_stream.h), for
    // tests: it is a file beside the output.
    RowSpool(int width, int height, int channels, long long memoryBytes, const std::wstring& folder,
             const OutputFault& fault = OutputFault{0, -1, -1});
    RowSpool(const RowSpool&) = delete;
    RowSpool& operator=(const RowSpool&) = delete;
    ~RowSpool();

    // 0 once a write or read has failed: Error() names the first failure.
    int Write(int row, const unsigned char* pixels);
    int Read(int first, int count, unsigned char* pixels);
    HRESULT Error() const { return error; }
    // Of the rows as last written, their blue, green and red (whatever the
    // alpha): whether every pixel is grey, and black or white.
    enum RowKind { GreyRow = 1, BlackAndWhiteRow = 2 };
    int EveryRowIs(int kind) const;
    long long MemoryBytes() const { return static_cast<long long>(memory.size()); }
    int Width() const { return width; }
    int Height() const { return height; }
    int Channels() const { return channels; }

private:
    int OpenFile();
    int Flush();
    int Fail(HRESULT result);
    int FileIo(int write, int firstRow, int rows, unsigned char* pixels);

    const int width, height, channels;
    const size_t stride;
    const std::wstring folder;
    const OutputFault fault;
    int memoryRows;
    std::vector<unsigned char> memory;
    std::vector<unsigned char> kinds;  // each row's RowKind bits
    HANDLE file = INVALID_HANDLE_VALUE;
    // Rows of the file's part gathered into larger writes: `pendingRows` of
    // them from `pendingFirst`.
    std::vector<unsigned char> pending;
    int pendingFirst = 0, pendingRows = 0, pendingMost = 1;
    HRESULT error = S_OK;
};
