#pragma once
// The console's stop events: Ctrl+C, Ctrl+Break, or the console window closing
// (or the session ending) request a stop of the run (stop_request.h).

void CatchConsoleStop();  // from now on the console's stop events ask for a stop
// The run has stopped and removed what it made: a closing console, which
// ends the process as soon as its handler returns, may now do so.
void StopDone();
