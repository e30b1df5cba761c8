/*
 * Copies test outputs into the folder an environment variable names, and appends one tab-separated
 * manifest line for a file with a check; with that variable unset or empty, neither function
 * writes anything.
 */
#include "tests/host/support/read_back.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>

namespace {

std::string Folder()
{
    const char* folder = getenv("ZQ_READ_BACK_FOLDER");
    return folder == nullptr ? "" : folder;
}

}  // namespace

std::string KeepForReadBack(const std::string& path)
{
    const std::string folder = Folder();
    if (folder.empty())
        return "";
    // Each file under a name of its own: the tests reuse their folders' names.
    static int count = 0;
    // A path without a separator gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    const std::string name = std::to_string(++count) + "_" + path.substr(path.find_last_of("\\/") + 1);
    return CopyFileA(path.c_str(), (folder + "\\" + name).c_str(), FALSE) ? name : "(not kept) " + path;
}

void ReadBackNatively(const std::string& path, const std::vector<std::string>& check)
{
    const std::string folder = Folder();
    if (folder.empty())
        return;
    std::ofstream manifest(folder + "\\manifest.txt", std::ios::app);
    manifest << KeepForReadBack(path);
    for (const std::string& word : check)
        manifest << "\t" << word;
    manifest << "\n";
}
