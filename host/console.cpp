/*
 * Sends the program's messages to stdout or stderr and turns error codes into words. Reports and
 * plain output pass through WriteText, which either appends them to the list set by HoldMessages
 * or writes them at once. WriteHeldMessages later writes such a list in the order it was filled,
 * each message to the stream it was meant for. DescribeResult looks in its own table before it
 * asks the system.
 */
#include "host/console.h"

#include <windows.h>

#include <cstdio>

namespace {

struct KnownResult {
    HRESULT result;
    const wchar_t* text;
};

// Imaging errors have no text in the system's message table.
const KnownResult knownResults[] = {
    {WINCODEC_ERR_COMPONENTNOTFOUND, L"not an image format this system can read"},
    {WINCODEC_ERR_UNKNOWNIMAGEFORMAT, L"not an image format this system can read"},
    {WINCODEC_ERR_BADHEADER, L"damaged image: its header cannot be read"},
    {WINCODEC_ERR_BADIMAGE, L"damaged image"},
    {WINCODEC_ERR_BADSTREAMDATA, L"damaged image data"},
    {WINCODEC_ERR_STREAMREAD, L"the image data cannot be read"},
    {WINCODEC_ERR_STREAMWRITE, L"the image data cannot be written"},
    {WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT, L"pixel format not supported"},
    {WINCODEC_ERR_FRAMEMISSING, L"the image holds no picture"},
    {E_OUTOFMEMORY, L"not enough memory"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"no such file"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), L"no such folder"},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), L"access denied"},
    {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), L"the file is in use by another program"},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), L"the disk is full"},
    {STG_E_MEDIUMFULL, L"the disk is full"},
    {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), L"not a 32-bit Windows DLL"},
};

// Null, as at the start, means write at once. The list belongs to the caller and must outlive the
// holding.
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
    // Text still in the C stream's buffer goes out first: WriteConsoleW bypasses that buffer and
    // would overtake it.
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

// End the holding with HoldMessages(nullptr) first; otherwise WriteText appends these messages to
// the list in force instead of writing them.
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

std::wstring DescribeResult(long result)
{
    HRESULT code = result;
    // A plain Windows code is made an HRESULT, so one table serves both: 5 becomes 0x80070005 and
    // is found as "access denied".
    if (result > 0 && result <= 0xFFFF)
        code = HRESULT_FROM_WIN32(result);
    for (const KnownResult& known : knownResults)
        if (known.result == code)
            return known.text;
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Copied before the system's buffer is freed. When the system has no text, length is 0 and
    // words stays empty, which leaves just the number.
    std::wstring words(text != nullptr ? text : L"", length);
    LocalFree(text);
    // A line break at the end would split a message that is to stay on one line.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'))
        words.pop_back();
    wchar_t number[16];
    swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(code));
    return words.empty() ? std::wstring(L"error ") + number : words + L" (" + number + L")";
}

// Call it right after the failure, before another system call replaces the error code.
std::wstring DescribeLastError()
{
    return DescribeResult(static_cast<long>(GetLastError()));
}
