/*
 * Holds the stop flag as an atomic int that starts at zero; nothing here sets it back.
 */
#include "host/platform/stop_request.h"

#include <atomic>

namespace {

std::atomic<int> stopRequested;

}  // namespace

void RequestStop()
{
    stopRequested = 1;
}

int StopRequested()
{
    return stopRequested.load();
}
