/*
 * Turns percentages into a bar of 40 marks: Show drops those that bring nothing new, Draw puts out
 * the others, and End or the destructor closes the line.
 */
#include "host/cli/progress.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>


namespace {

const int barWidth = 40;

int OnConsole()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ? 1 : 0;
}

}  // namespace

ProgressBar::ProgressBar(const std::wstring& barLabel, ImageLines* imageLines)
    : label(barLabel), lines(imageLines), onConsole(OnConsole())
{
}

ProgressBar::~ProgressBar()
{
    if (showing)
        lines->Out(onConsole ? L"\n" : L"]\n");
}

void ProgressBar::Draw(int percent)
{
    // Rounds down: 99 % gives 39 marks, so the last one comes only at 100 %.
    const int filled = percent * barWidth / 100;
    if (!onConsole) {
        if (shownFilled < 0) {
            lines->Out(label + L" [");
            shownFilled = 0;
        }
        // Only the marks still lacking are appended, so filled must not shrink while a bar shows;
        // Show sees to that by dropping lower percentages.
        lines->Out(std::wstring(filled - shownFilled, L'#'));
        shownFilled = filled;
        return;
    }
    wchar_t number[8];
    swprintf(number, 8, L"%3d%%", percent);
    lines->Out(L"\r" + label + L" [" + std::wstring(filled, L'#') + std::wstring(barWidth - filled, L'.') + L"] " +
             number);
}

void ProgressBar::Show(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (showing && percent <= shownPercent)
        return;
    showing = 1;
    shownPercent = percent;
    Draw(percent);
}

void ProgressBar::End()
{
    if (!showing)
        return;
    Draw(100);
    lines->Out(onConsole ? L"\n" : L"] 100%\n");
    showing = 0;
}
