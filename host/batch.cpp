/*
 * Turns the paths of a command line into pairs of input and output images. BuildJobs takes either
 * an input and an output folder, which FolderJobs expands from a directory listing, or explicit
 * pairs used as given. A failure returns zero with the message in `error` and, where one path is
 * to blame, that path in `file`. The output folder is created on the way, but no image is
 * converted.
 */
#include "host/batch.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "host/console.h"
#include "host/wic_image.h"

namespace {

int IsFolder(const std::wstring& path)
{
    // A missing path yields INVALID_FILE_ATTRIBUTES, which has every bit set, so without the first
    // test it would pass for a folder.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FullPath(const std::wstring& path)
{
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    // A result no smaller than the buffer is the size needed, not a length written; the path is
    // then used as given.
    return length == 0 || length >= MAX_PATH * 4 ? path : std::wstring(full, length);
}

std::wstring WithSeparator(std::wstring folder)
{
    if (folder.empty() || (folder.back() != L'\\' && folder.back() != L'/'))
        folder += L'\\';
    return folder;
}

int FolderJobs(const HostOptions& options, std::vector<ImageJob>* jobs, std::wstring* file,
               std::wstring* error)
{
    const std::wstring inputFolder = WithSeparator(options.paths[0]);
    const std::wstring outputFolder = WithSeparator(options.paths[1]);
    if (!options.format.empty() && !IsImageName(L"x" + options.format)) {
        *error = L"--format " + options.format + L": use one of " + ImageExtensions();
        return 0;
    }
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((inputFolder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsImageName(found.cFileName))
                names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // The order of the listing depends on the file system; sorting fixes the order of the jobs.
    // Character codes are compared, so B.png precedes a.png.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        *file = options.paths[0];
        *error = L"holds no image files";
        return 0;
    }
    *file = options.paths[1];
    if (!MakeFolder(options.paths[1], error))
        return 0;
    // Comes after MakeFolder because IsSameFile can only match folders that exist. It also
    // recognises one folder under two spellings.
    if (IsSameFile(options.paths[0], options.paths[1])) {
        *error = L"is the input folder: the inputs are never overwritten";
        return 0;
    }
    for (const std::wstring& name : names) {
        std::wstring outputName = name;
        // The format replaces the name from its last dot on and so brings its own dot: a.b.tif
        // with .png becomes a.b.png.
        if (!options.format.empty())
            outputName = name.substr(0, name.find_last_of(L'.')) + options.format;
        jobs->push_back(ImageJob{inputFolder + name, outputFolder + outputName});
    }
    return 1;
}

}  // namespace

int MakeFolder(const std::wstring& folder, std::wstring* error)
{
    if (IsFolder(folder))
        return 1;
    const int result = SHCreateDirectoryExW(nullptr, FullPath(folder).c_str(), nullptr);
    // An error does not count if the folder is there after all, for instance made by another
    // process since the first test.
    if (result != ERROR_SUCCESS && !IsFolder(folder)) {
        *error = L"the folder cannot be created: " +
                 (result == ERROR_ALREADY_EXISTS || result == ERROR_FILE_EXISTS
                      ? std::wstring(L"a file has that name")
                      : DescribeResult(result));
        return 0;
    }
    return 1;
}

int IsSameFile(const std::wstring& first, const std::wstring& second)
{
    BY_HANDLE_FILE_INFORMATION information[2];
    const std::wstring* names[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        // Access 0 asks for no reading or writing, and FILE_FLAG_BACKUP_SEMANTICS is what lets a
        // folder be opened.
        const HANDLE file = CreateFileW(names[i]->c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // A path that cannot be opened, such as an output not yet written, counts as a different
        // file.
        if (file == INVALID_HANDLE_VALUE)
            return 0;
        const BOOL known = GetFileInformationByHandle(file, &information[i]);
        CloseHandle(file);
        if (!known)
            return 0;
    }
    return information[0].dwVolumeSerialNumber == information[1].dwVolumeSerialNumber &&
           information[0].nFileIndexHigh == information[1].nFileIndexHigh &&
           information[0].nFileIndexLow == information[1].nFileIndexLow;
}

int BuildJobs(const HostOptions& options, std::vector<ImageJob>* jobs, std::wstring* file,
              std::wstring* error)
{
    jobs->clear();
    file->clear();
    if (options.paths.size() == 2 && IsFolder(options.paths[0]))
        return FolderJobs(options, jobs, file, error);
    // No paths at all is an even count: it succeeds with an empty job list.
    if (options.paths.size() % 2 != 0) {
        *error = L"the image files come in pairs: INPUT OUTPUT (see monohost --help)";
        return 0;
    }
    if (!options.format.empty()) {
        *error = L"--format applies to an input and an output folder only";
        return 0;
    }
    for (size_t i = 0; i < options.paths.size(); i += 2) {
        if (!IsImageName(options.paths[i + 1])) {
            *file = options.paths[i + 1];
            *error = std::wstring(L"unknown image type: the name must end in ") + ImageExtensions();
            return 0;
        }
        jobs->push_back(ImageJob{options.paths[i], options.paths[i + 1]});
    }
    return 1;
}
