#include "tests/host/support/read_back.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>

void ReadBackNatively(const std::string& path, const std::vector<std::string>& check)
{
    const char* folder = getenv("ZQ_READ_BACK_FOLDER");
    if (folder == nullptr || *folder == '\0')
        return;
    // Each file under a name of its own: the tests reuse their folders' names.
    static int count = 0;
    const std::string name = std::to_string(++count) + "_" + path.substr(path.find_last_of("\\/") + 1);
    const std::string copy = std::string(folder) + "\\" + name;
    std::ofstream manifest(std::string(folder) + "\\manifest.txt", std::ios::app);
    if (!CopyFileA(path.c_str(), copy.c_str(), FALSE)) {
        manifest << name << "\tmissing\t" << path << "\n";
        return;
    }
    manifest << name;
    for (const std::string& word : check)
        manifest << "\t" << word;
    manifest << "\n";
}
