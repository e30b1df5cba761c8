/*
 * Draws one bar at a time from a single shared state. StartProgress records the label and whether
 * output is a console but prints nothing; the first ShowProgress opens the line, and EndProgress
 * or CloseProgress ends it. StartProgress must come before each bar, because it resets the counts
 * that Draw appends from.
 */
#include "host/progress.h"

#include <windows.h>

#include <algorithm>

#include "host/console.h"

namespace {

const int barWidth = 40;

struct ProgressState {
    std::wstring label;
    int showing;
    int shownPercent;
    int shownFilled;  // the marks already appended, when not on a console
    int onConsole;
};

ProgressState progressState;

void Draw(int percent)
{
    // Rounds down, so 99 % gives 39 of 40 marks and only 100 % fills the bar.
    const int filled = percent * barWidth / 100;
    if (!progressState.onConsole) {
        if (progressState.shownFilled < 0) {
            PrintOut(progressState.label + L" [");
            progressState.shownFilled = 0;
        }
        // Appends only the new marks: going from 50 to 55 % adds 22 - 20 = 2. The difference must
        // not be negative.
        PrintOut(std::wstring(filled - progressState.shownFilled, L'#'));
        progressState.shownFilled = filled;
        return;
    }
    wchar_t number[8];
    swprintf(number, 8, L"%3d%%", percent);
    PrintOut(L"\r" + progressState.label + L" [" + std::wstring(filled, L'#') +
             std::wstring(barWidth - filled, L'.') + L"] " + number);
}

}  // namespace

void StartProgress(const std::wstring& label)
{
    DWORD mode = 0;
    // GetConsoleMode fails for a pipe or a file, which selects appending.
    const int onConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ? 1 : 0;
    progressState = ProgressState{label, 0, -1, -1, onConsole};
}

void ShowProgress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    // Drops repeats and steps back, so an appended bar never has to shrink.
    if (progressState.showing && percent <= progressState.shownPercent)
        return;
    progressState.showing = 1;
    progressState.shownPercent = percent;
    Draw(percent);
}

void EndProgress()
{
    if (!progressState.showing)
        return;
    Draw(100);
    PrintOut(progressState.onConsole ? L"\n" : L"] 100%\n");
    progressState.showing = 0;
}

void CloseProgress()
{
    if (!progressState.showing)
        return;
    PrintOut(progressState.onConsole ? L"\n" : L"]\n");
    progressState.showing = 0;
}
