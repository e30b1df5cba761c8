#pragma once
// Folders and file names as the program uses them: full names, the folder a
// file is in, whether two names lead to one file, and folders made on demand.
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
