#include "host/cli/console_stop.h"

#include <windows.h>

#include "host/platform/stop_request.h"

namespace {

HANDLE stopDone;  // set when the run has cleaned up

// The system ends the process when the handler returns from a close, logoff
// or shutdown event (and after about five seconds in any case): wait until
// the run has removed its temporary files, a little less than that.
const DWORD cleanUpMs = 4500;

BOOL WINAPI ConsoleStop(DWORD event)
{
    RequestStop();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(stopDone, cleanUpMs);
    return TRUE;
}

}  // namespace

void CatchConsoleStop()
{
    stopDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(ConsoleStop, TRUE);
}

void StopDone()
{
    if (stopDone != nullptr)
        SetEvent(stopDone);
}
