#pragma once
// The image files that a run of monohost writes, checked by validators of
// their formats that owe nothing to the host or to WIC: tiffinfo, pngcheck,
// jpeginfo, gifsicle and exiftool, the machine's own programs, started from
// under Wine. A file a run wrote is one that its command line names as an
// output (an OUTPUT, or a file of an OUTPUT folder) and that is new or has
// changed since before the run.
#include <string>
#include <vector>

// The outputs that a command line of monohost names, as they are before it runs.
struct OutputFiles {
    struct File {
        std::string path;
        unsigned long long size, writeTime;  // both 0: there was none
    };
    std::vector<File> files;
    std::vector<std::string> folders;  // OUTPUT folders, whose files were listed in `files`
};

OutputFiles OutputsBefore(const std::vector<std::string>& args);
// Each validator's complaint about a file written since, as "FILE: PROGRAM:
// its words". When the validators cannot be run (not under Wine, or not
// installed), one note says so on stderr, once, and nothing is checked.
std::vector<std::string> ValidateOutputs(const OutputFiles& before);
// The complaints about one file, by the validators of its extension.
std::vector<std::string> ValidateImageFile(const std::string& path);
