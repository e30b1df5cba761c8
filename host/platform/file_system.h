#pragma once
// Folders and file names as the program uses them: full names, the folder a
// file is in, whether two names lead to one file, folders made on demand,
// and scratch files that go when they are closed.
#include <windows.h>

#include <string>

int IsFolder(const std::wstring& path);
// The full name of `path`, or `path` itself when the system cannot make one.
std::wstring FullPath(const std::wstring& path);
// The folder holding `path`, in full and ending with a separator; "." when unknown.
std::wstring FolderOf(const std::wstring& path);
// Whether both names lead to one existing file.
int IsSameFile(const std::wstring& first, const std::wstring& second);
// Creates the folder and its parents when missing; 1 when it exists then.
int MakeFolder(const std::wstring& folder, std::wstring* error);
// A new file of its own in `folder` (named PREFIXxxxx.tmp, xxxx hex digits),
// open for reading and writing and deleted when its handle is closed,
// however the process ends; INVALID_HANDLE_VALUE, with the last error set,
// when none can be made. A prefix of "mh" and a letter that is no hex digit
// keeps its names apart from the temporary outputs' "mh" and four digits.
HANDLE CreateScratchFile(const std::wstring& folder, const wchar_t* prefix);
