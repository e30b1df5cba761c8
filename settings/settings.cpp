#include "settings/settings.h"

#include <windows.h>

#include <cstring>

#include "colour/monotone.h"

namespace {

const char fileName[] = "zq_mono.dat";
const int pathBufferSize = 256;

// The path is the host's string followed directly by the file name. A string
// too long for the buffer names no file at all, rather than a truncated one
// that could be some other file.
int BuildPath(const char* directory, char* path)
{
    if (directory == nullptr)
        return 0;
    const size_t length = strnlen(directory, pathBufferSize);
    if (length + sizeof fileName > pathBufferSize)
        return 0;
    memcpy(path, directory, length);
    memcpy(path + length, fileName, sizeof fileName);
    return 1;
}

}  // namespace

int LoadSettings(const char* directory)
{
    char path[pathBufferSize];
    HFILE file = HFILE_ERROR;
    if (BuildPath(directory, path))
        file = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR) {
        monoSettings = MonoSettings{Weighted, 0, 100};
        return 1;
    }
    // A short file replaces only the leading bytes it holds.
    _lread(file, &monoSettings, sizeof monoSettings);
    _lclose(file);
    return 1;
}

int SaveSettings(const char* directory)
{
    char path[pathBufferSize];
    if (!BuildPath(directory, path))
        return 0;
    const HFILE file = _lcreat(path, 0);
    if (file == HFILE_ERROR)
        return 0;
    _lwrite(file, reinterpret_cast<LPCCH>(&monoSettings), sizeof monoSettings);
    _lclose(file);
    return 1;
}
