#pragma once
// The progress bar on the console, one line an image (or a page or frame),
// driven by the module's progress messages. On a console the bar is redrawn
// in place; into a pipe or a file it grows by appending, so a log gets one
// clean line.
#include <string>

#include "host/cli/console.h"
#include "host/module/filter_call.h"

class ProgressBar : public FilterProgress {
public:
    // Drawn into the image's `lines`.
    ProgressBar(const std::wstring& label, ImageLines* lines);
    ~ProgressBar() override;  // ends the line of a bar that was left incomplete

    void Show(int percent) override;
    void End() override;  // completes the bar at 100 %; nothing when none is showing

private:
    void Draw(int percent);

    std::wstring label;
    ImageLines* lines;
    int onConsole;
    int showing = 0;
    int shownPercent = -1;
    int shownFilled = -1;  // the marks already appended, when not on a console
};
