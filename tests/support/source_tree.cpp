/*
 * Reads a file of the source tree whole and returns the first capture group of a pattern found in
 * it.
 */
#include "tests/support/source_tree.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// The tests run under Wine, whose prefix maps the Unix root to drive Z:.
std::string SourceText(const char* name)
{
    // A file that cannot be opened yields empty text, so the search then finds nothing.
    std::ifstream file(std::string("Z:") + ZQ_SOURCE_DIR + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string FirstMatch(const std::string& text, const char* pattern)
{
    std::smatch match;
    const std::regex expression(pattern);
    // Each pattern needs one capture group, since match[1] is the result.
    return std::regex_search(text, match, expression) ? match[1].str() : "";
}

}  // namespace

std::string ProjectVersion()
{
    return FirstMatch(SourceText("CMakeLists.txt"), R"(project\(\s*zq_mono\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)\b)");
}

std::string LicenseCopyright()
{
    return FirstMatch(SourceText("LICENSE"), R"((?:^|\n)(Copyright [^\r\n]*))");
}
