// A change of the mode list's selection, by a click on an entry or by the
// arrow keys, converts the preview anew and repaints the bars for the mode.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "colour/monotone.h"
#include "tests/dialog/dialog_view.h"
#include "tests/support/dialog_script.h"

namespace {

enum class Input { Click, Down, Up };

// One change of selection. An arrow key moves by one entry, so its `entry` must be next to the one
// the previous step left: 4 then up gives 3, 0 then down gives 1.
struct ListStep {
    Input input;
    int entry;  // clicked, or where the key moves the selection
};

// The item's rectangle is in the list's client coordinates, hence the conversion to screen ones.
// The button events carry no position and act where the cursor stands. The click is only queued on
// return; the caller has to pump messages.
void ClickEntry(HWND dialog, int entry)
{
    const HWND list = GetDlgItem(dialog, 120);
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, WPARAM(entry), reinterpret_cast<LPARAM>(&item));
    POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(list, &centre);
    SetCursorPos(centre.x, centre.y);
    INPUT buttons[2] = {};
    buttons[0].type = buttons[1].type = INPUT_MOUSE;
    buttons[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    buttons[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, buttons, sizeof buttons[0]);
}

// Injected keys go to the window with the focus, so the list must have it first. An existing focus
// is left alone.
void PressKey(HWND dialog, WORD key)
{
    const HWND list = GetDlgItem(dialog, 120);
    if (GetFocus() != list) {
        SetForegroundWindow(dialog);
        SetFocus(list);
    }
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = key;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof keys[0]);
}

LRESULT Selection(HWND dialog) { return SendDlgItemMessageA(dialog, 120, LB_GETCURSEL, 0, 0); }

const char* Name(Input input)
{
    return input == Input::Click ? "click on" : input == Input::Down ? "down arrow to" : "up arrow to";
}

TEST_F(LinkedDialog, ASelectionChangeConvertsThePreviewInTheNewMode)
{
    // Each step leaves a mode whose preview differs from the next one's.
    const ListStep steps[] = {{Input::Click, 4}, {Input::Up, 3},    {Input::Click, 0}, {Input::Down, 1},
                              {Input::Down, 2},  {Input::Click, 3}, {Input::Down, 4},  {Input::Click, 1},
                              {Input::Up, 0}};
    const MonoSettings opened = {Brightness, 200, 60};
    WriteSettings(opened);
    ASSERT_TRUE(Filter([&](HWND dialog) {
        PumpFor(100);
        ExpectPreviewShows(dialog, opened, "as opened");
        MonoSettings shown = opened;
        for (const ListStep& step : steps) {
            const std::string what = std::string(Name(step.input)) + " entry " + std::to_string(step.entry) +
                                     " from " + std::to_string(shown.mode);
            const MonoSettings next = {step.entry, opened.hue, opened.saturation};
            // If both modes converted the image alike, a preview that was never refreshed would
            // pass unnoticed.
            ASSERT_NE(ConvertedImage(next), ConvertedImage(shown)) << what << ": the test would show nothing";
            if (step.input == Input::Click)
                ClickEntry(dialog, step.entry);
            else
                PressKey(dialog, step.input == Input::Down ? VK_DOWN : VK_UP);
            // Injected input arrives asynchronously, so messages are pumped until the selection
            // has moved, for at most two seconds. The unsigned difference stays right when the
            // tick count wraps.
            for (DWORD start = GetTickCount(); Selection(dialog) != step.entry && GetTickCount() - start < 2000;)
                PumpFor(20);
            // The list can show the new selection before the button's release and the repaints
            // have been handled.
            PumpFor(100);
            ASSERT_EQ(Selection(dialog), step.entry) << what;
            EXPECT_EQ(monoSettings.mode, step.entry) << what;
            ExpectPreviewShows(dialog, next, what);
            ExpectBarsShow(dialog, next, what);
            shown = next;
        }
        PressButton(dialog, IDCANCEL);
    }));
}

}  // namespace
