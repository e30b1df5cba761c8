#pragma once
// Windows error codes and HRESULTs in words, for the one-line messages that
// name what went wrong: the imaging component's own codes (which have no text
// in the system's message table) as the program puts them, the rest as the
// system does, with the code behind.
#include <string>

std::wstring DescribeResult(long result);  // an HRESULT or a Windows error code
std::wstring DescribeLastError();
