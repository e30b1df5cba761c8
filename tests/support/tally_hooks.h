#pragma once
// Forced into every Windows source of the module's test build: the resource
// calls below go to the counters of tally.h instead of straight to the system.
#include <windows.h>

#include "tests/support/tally.h"

#define GlobalAlloc TallyGlobalAlloc
#define GlobalFree TallyGlobalFree
#define GetDC TallyGetDC
#define ReleaseDC TallyReleaseDC
#define CreateCompatibleDC TallyCreateCompatibleDC
#define DeleteDC TallyDeleteDC
#define BeginPaint TallyBeginPaint
#define EndPaint TallyEndPaint
#define CreateDIBSection TallyCreateDIBSection
#define CreatePen TallyCreatePen
#define CreateSolidBrush TallyCreateSolidBrush
#define DeleteObject TallyDeleteObject
#define SelectObject TallySelectObject
