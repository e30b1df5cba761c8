#pragma once
// What the source tree itself declares, read at run time, so that tests
// compare the built files with the sources rather than with the build's
// own copy of them.
#include <string>

// The version of the project() line of the top CMakeLists.txt, "1.0.0"; empty
// when the line cannot be found.
std::string ProjectVersion();
// The "Copyright ..." line of LICENSE; empty when there is none.
std::string LicenseCopyright();
