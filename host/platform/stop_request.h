#pragma once
// The request to stop a run early (Ctrl+C, Ctrl+Break, or the console closing;
// see the command line's console_stop.h). One flag for the process, as the
// console's handler that sets it is one: the run then starts no further image,
// output writes in progress give up and remove their temporary files, and the
// module's dialog, if one is open, is cancelled. Any thread may look at it.

void RequestStop();
int StopRequested();
