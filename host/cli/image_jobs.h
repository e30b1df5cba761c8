#pragma once
// The list of images to filter: the command line's INPUT OUTPUT pairs, or
// every image file of an input folder written into an output folder.
#include <string>
#include <vector>

#include "host/cli/options.h"

struct ImageJob {
    std::wstring input;
    std::wstring output;
};

// On failure names the file in *file (maybe empty) and the cause in *error.
int BuildJobs(const HostOptions& options, std::vector<ImageJob>* jobs, std::wstring* file,
              std::wstring* error);
