#pragma once
// The assertion leak tests make once the module's work is done.
#include <gtest/gtest.h>

#include "tests/support/tally.h"

inline void ExpectNothingHeld(const char* what)
{
    const TallyCounts now = TallyNow();
    EXPECT_EQ(now.globalBlocks, 0) << what;
    EXPECT_EQ(now.deviceContexts, 0) << what;
    EXPECT_EQ(now.gdiObjects, 0) << what;
    EXPECT_EQ(now.strayReleases, 0) << what;
    EXPECT_EQ(now.strandedSelections, 0) << what << ": objects left selected in a DC given back";
}
