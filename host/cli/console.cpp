#include "host/cli/console.h"

#include <windows.h>

#include <cstdio>

namespace {

HeldMessages* heldMessages;

void WriteText(FILE* stream, const std::wstring& text)
{
    if (heldMessages != nullptr) {
        heldMessages->push_back(HeldMessage{stream == stderr ? 1 : 0, text});
        return;
    }
    // A console takes wide text as it is; a pipe or a file gets UTF-8.
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    fflush(stream);
    if (GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, text.data(), DWORD(text.size()), &written, nullptr);
        return;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &utf8[0], bytes, nullptr, nullptr);
    fwrite(utf8.data(), 1, utf8.size(), stream);
    fflush(stream);
}

}  // namespace

void HoldMessages(HeldMessages* held)
{
    heldMessages = held;
}

void WriteHeldMessages(const HeldMessages& held)
{
    for (const HeldMessage& message : held)
        WriteText(message.toError ? stderr : stdout, message.text);
}

void ReportError(const std::wstring& file, const std::wstring& cause)
{
    WriteText(stderr, L"monohost: " + (file.empty() ? L"" : file + L": ") + cause + L"\n");
}

void ReportWarning(const std::wstring& file, const std::wstring& cause)
{
    WriteText(stderr, L"monohost: " + (file.empty() ? L"" : file + L": ") + L"warning: " + cause + L"\n");
}

void PrintOut(const std::wstring& text)
{
    WriteText(stdout, text);
}
