#pragma once
// A command line's images read, filtered by the module and written, with the
// lines that tell of each: one image at a time, or read ahead and written
// behind by a pipeline while the module filters them here, in input order.
// The module is only ever called on this, the main, thread.
#include <vector>

#include "host/cli/image_jobs.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/image_writer.h"
#include "host/module/dialog_answer.h"
#include "host/module/filter_module.h"
#include "host/module/settings_folder.h"

enum ExitStatus { Done = 0, Failed = 1, Cancelled = 2 };

// What every image of a run shares.
struct ImageRun {
    const FilterModule* module;
    const SettingsFolder* folder;
    DialogAnswer answer;  // for the first image's dialog; OK answers the rest
    WriteSettings writeSettings;
    int verbose;  // --verbose: each output's line of what its write chose
    ReadSettings readSettings;  // which images are streamed, and what the address space has for them
};

// Each image read, filtered and written before the next (--jobs 1).
ExitStatus FilterImages(const ImageRun& run, const std::vector<ImageJob>& jobs);
// `workers` threads read images ahead and write them behind within `budget`
// bytes of pixels; each image's lines are held until it is done, so that they
// come out as with one image at a time. `showCounts` ends with a line of what
// the budget held.
ExitStatus FilterSideBySide(const ImageRun& run, const std::vector<ImageJob>& jobs, int workers, long long budget,
                            int showCounts);
