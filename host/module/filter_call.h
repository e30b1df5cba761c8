#pragma once
// One call of a module's FilterProc or FilterOption the way an image editor
// makes it: a hidden window of the host on this thread receives the progress
// messages and parents the dialog, and the two row callbacks serve the image.
// The row callbacks carry no context, so the picture being served during a
// call is held by this file for the call's time: one call at a time, on the
// thread that made the host window.
#include <string>

#include "host/module/dialog_answer.h"
#include "host/module/filter_module.h"

// The picture a FilterProc call filters: rows of blue-green-red pixels, three
// bytes each, fetched and handed back by the row callbacks. The call checks
// that every range it passes on lies inside width x height.
struct FilterPicture {
    int width, height;

    virtual ~FilterPicture() = default;
    // `count` pixels of `row` from column `first`, into or out of `pixels`.
    virtual void GetPixels(int row, int first, int count, unsigned char* pixels) = 0;
    virtual void PutPixels(int row, int first, int count, const unsigned char* pixels) = 0;
};

// Where the module's progress messages go during a FilterProc call.
struct FilterProgress {
    virtual ~FilterProgress() = default;
    virtual void Show(int percent) = 0;  // the percent done so far
    virtual void End() = 0;              // the final message: every row is done
};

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
FilterOutcome CallFilterProc(const FilterModule& module, FilterPicture* picture, FilterProgress* progress,
                             const std::string& directory, DialogAnswer answer);
int CallFilterOption(const FilterModule& module, const std::string& directory, DialogAnswer answer,
                     int* dialogsSeen);
