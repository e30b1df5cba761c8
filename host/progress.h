#pragma once
// The progress bar on the console, one line an image, driven by the module's
// progress messages. On a console the bar is redrawn in place; into a pipe or
// a file it grows by appending, so a log gets one clean line.
#include <string>

void StartProgress(const std::wstring& label);
void ShowProgress(int percent);
void EndProgress();    // completes the bar at 100 %; nothing when none is showing
void CloseProgress();  // ends the line of a bar that was left incomplete
