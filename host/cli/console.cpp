/*
 * Turns messages into lines and sends them to stdout or stderr through WriteText, which chooses
 * between console and byte output at each call. The free functions write at once, while ImageLines
 * passes the same line formats through its own Write, which queues them with their stream until
 * WriteHeld empties the queue.
 */
#include "host/cli/console.h"

#include <windows.h>

#include <cstdio>

namespace {

void WriteText(FILE* stream, const std::wstring& text)
{
    // A console takes wide text as it is; a pipe or a file gets UTF-8.
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    // GetConsoleMode fails for a pipe or a file, so its success is the test for a console; the
    // mode itself is not needed.
    DWORD mode = 0;
    // WriteConsoleW bypasses the stream's buffer, so text still waiting there has to go out first
    // to keep the order.
    fflush(stream);
    if (GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, text.data(), DWORD(text.size()), &written, nullptr);
        return;
    }
    // This first call only measures. The length is passed explicitly, so no terminating zero is
    // counted or written.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &utf8[0], bytes, nullptr, nullptr);
    fwrite(utf8.data(), 1, utf8.size(), stream);
    fflush(stream);
}

std::wstring ErrorLine(const std::wstring& file, const std::wstring& cause)
{
    return L"monohost: " + (file.empty() ? L"" : file + L": ") + cause + L"\n";
}

std::wstring WarningLine(const std::wstring& file, const std::wstring& cause)
{
    return L"monohost: " + (file.empty() ? L"" : file + L": ") + L"warning: " + cause + L"\n";
}

}  // namespace

void ReportError(const std::wstring& file, const std::wstring& cause)
{
    WriteText(stderr, ErrorLine(file, cause));
}

void ReportWarning(const std::wstring& file, const std::wstring& cause)
{
    WriteText(stderr, WarningLine(file, cause));
}

void PrintOut(const std::wstring& text)
{
    WriteText(stdout, text);
}

void ImageLines::Write(int toError, const std::wstring& text)
{
    if (holding)
        held.push_back(Line{toError, text});
    else
        WriteText(toError ? stderr : stdout, text);
}

void ImageLines::Error(const std::wstring& file, const std::wstring& cause)
{
    Write(1, ErrorLine(file, cause));
}

void ImageLines::Warning(const std::wstring& file, const std::wstring& cause)
{
    Write(1, WarningLine(file, cause));
}

void ImageLines::Out(const std::wstring& text)
{
    Write(0, text);
}

void ImageLines::WriteHeld()
{
    for (const Line& line : held)
        WriteText(line.toError ? stderr : stdout, line.text);
    // Swapping with an empty vector also gives the memory back, which clear() need not do.
    std::vector<Line>().swap(held);
    holding = 0;
}
