#pragma once
// The settings dialog ZQ_MONODLG: mode list, bars, labels and live preview.
#include <windows.h>

INT_PTR CALLBACK MonoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void CenterWindow(HWND window);
void RefreshWindow(HWND window);  // repaint at once, without erasing first
