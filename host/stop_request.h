#pragma once
// Stopping a run early: Ctrl+C, Ctrl+Break, or the console window closing (or
// the session ending) asks for it. The run then starts no further image,
// output writes in progress give up and remove their temporary files, and the
// dialog of the module, if one is open, is cancelled: no partial file is left.

void CatchConsoleStop();  // from now on the console's stop events ask for a stop
void RequestStop();
int StopRequested();
// The run has stopped and removed what it made: a closing console, which
// ends the process as soon as its handler returns, may now do so.
void StopDone();
