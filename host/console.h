#pragma once
// The program's messages: errors and warnings, one line each on stderr, and
// the report of its work on stdout. File names may hold any character, so the
// text is wide until it reaches the stream.
#include <string>

void ReportError(const std::wstring& file, const std::wstring& cause);
void ReportWarning(const std::wstring& file, const std::wstring& cause);
void PrintOut(const std::wstring& text);  // as it is, no newline added
std::wstring DescribeResult(long result);  // an HRESULT or Windows error code as words
std::wstring DescribeLastError();
