#pragma once
// For tests linked with the module's code: points its filter context at the
// fake host, as FilterProc does.
#include "plugin/filter_run.h"
#include "tests/support/fake_host.h"

inline void AttachFakeHost()
{
    filterContext.host = fakeHost.window;
    filterContext.size = fakeHost.size;
    filterContext.width = fakeHost.size[0];
    filterContext.height = fakeHost.size[1];
    filterContext.putCell = &fakeHost.putCell;
    filterContext.getCell = &fakeHost.getCell;
}
