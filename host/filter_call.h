#pragma once
// One call of a module's FilterProc or FilterOption the way an image editor
// makes it: a hidden window of the host on this thread receives the progress
// messages and parents the dialog, and the two row callbacks serve the image.
#include <string>

#include "host/dialog_answer.h"
#include "host/filter_module.h"
#include "host/imaging/host_image.h"

struct FilterOutcome {
    int result;       // what FilterProc returned
    int finished;     // the final progress message arrived, or rows came back
    int dialogsSeen;  // dialogs of the module that appeared during the call
    int strayCalls;   // row calls outside the image, which were ignored
    // The call's time before its first progress message (the module's dialog,
    // which it shows before it filters) and from then until it returned.
    double dialogSeconds, filterSeconds;
};

int StartHostWindow();  // 1 when the window exists
void StopHostWindow();
// `directory` is the settings folder's name as the module takes it.
FilterOutcome CallFilterProc(const FilterModule& module, ImagePage* image, const std::string& directory,
                             DialogAnswer answer, const std::wstring& label);
int CallFilterOption(const FilterModule& module, const std::string& directory, DialogAnswer answer,
                     int* dialogsSeen);
