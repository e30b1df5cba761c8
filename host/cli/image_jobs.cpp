/*
 * Turns the command line's paths into input and output names before an image is opened. BuildJobs
 * hands two paths to FolderJobs when the first is an existing folder, and otherwise reads them as
 * pairs. Both fill the caller's list and return 1, or return 0 with a message.
 */
#include "host/cli/image_jobs.h"

#include <windows.h>

#include <algorithm>

#include "host/platform/file_system.h"
#include "host/imaging/image_types.h"

namespace {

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
    // The check takes a file name, so a letter is put before the extension: ".png" is tested as
    // "x.png".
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
    // The search promises no order. Sorting fixes which image comes first, and the dialog is
    // answered for that one.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        *file = options.paths[0];
        *error = L"holds no image files";
        return 0;
    }
    *file = options.paths[1];
    if (!MakeFolder(options.paths[1], error))
        return 0;
    // Compared after MakeFolder, so that both folders exist by now. A name kept unchanged would
    // otherwise lead back to its own input.
    if (IsSameFile(options.paths[0], options.paths[1])) {
        *error = L"is the input folder: the inputs are never overwritten";
        return 0;
    }
    for (const std::wstring& name : names) {
        std::wstring outputName = name;
        // The cut is at the last dot: "a.b.jpg" with ".png" becomes "a.b.png".
        if (!options.format.empty())
            outputName = name.substr(0, name.find_last_of(L'.')) + options.format;
        jobs->push_back(ImageJob{inputFolder + name, outputFolder + outputName});
    }
    return 1;
}

}  // namespace

int BuildJobs(const HostOptions& options, std::vector<ImageJob>* jobs, std::wstring* file,
              std::wstring* error)
{
    jobs->clear();
    file->clear();
    if (options.paths.size() == 2 && IsFolder(options.paths[0]))
        return FolderJobs(options, jobs, file, error);
    if (options.paths.size() % 2 != 0) {
        *error = L"the image files come in pairs: INPUT OUTPUT (see monohost --help)";
        return 0;
    }
    // In a pair the output's own extension names the format, so the option would have nothing to
    // decide.
    if (!options.format.empty()) {
        *error = L"--format applies to an input and an output folder only";
        return 0;
    }
    for (size_t i = 0; i < options.paths.size(); i += 2) {
        // Pairs before a refused one are already in the list, so the list counts only when 1 is
        // returned.
        if (!IsImageName(options.paths[i + 1])) {
            *file = options.paths[i + 1];
            *error = std::wstring(L"unknown image type: the name must end in ") + ImageExtensions();
            return 0;
        }
        jobs->push_back(ImageJob{options.paths[i], options.paths[i + 1]});
    }
    return 1;
}
