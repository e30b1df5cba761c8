/*
 * Puts error codes into words for messages. DescribeResult brings plain Windows codes and HRESULTs
 * to one form, looks in its own table first and asks the system for the rest; DescribeLastError
 * feeds it the calling thread's last error.
 */
#include "host/platform/error_text.h"

#include <windows.h>

#include <cwchar>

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

}  // namespace

std::wstring DescribeResult(long result)
{
    HRESULT code = result;
    // A plain code becomes the matching HRESULT, so 5 turns into 0x80070005 and finds the table's
    // access denied entry.
    if (result > 0 && result <= 0xFFFF)
        code = HRESULT_FROM_WIN32(result);
    for (const KnownResult& known : knownResults)
        if (known.result == code)
            return known.text;
    // The system allocates this buffer, hence the LocalFree below. If it has no text for the code,
    // the pointer stays null and the length 0.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text != nullptr ? text : L"", length);
    LocalFree(text);
    // System messages end in a full stop and a line break, which would split the one-line message
    // before the number.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'))
        words.pop_back();
    wchar_t number[16];
    swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(code));
    return words.empty() ? std::wstring(L"error ") + number : words + L" (" + number + L")";
}

// Call it straight after the failure, since a further system call may replace the last error.
std::wstring DescribeLastError()
{
    return DescribeResult(static_cast<long>(GetLastError()));
}
