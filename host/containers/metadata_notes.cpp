/*
 * Collects notes as counted lines. lineOf maps a note's text to its index in lines, which only
 * grows, so the indexes held there and in a group's restLine stay good. Adding merely counts;
 * Lines chooses the wording at the end.
 */
#include "host/containers/metadata_notes.h"

namespace {

const size_t namedInGroup = 4;  // a group's notes with lines of their own

}  // namespace

std::string CountText(size_t count)
{
    std::string digits = std::to_string(count);
    // Goes from the right, so an insertion leaves the places still to come unmoved: 1234567
    // becomes 1234,567, then 1,234,567.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

size_t MetadataNotes::Count(const std::string& note, const std::string& many)
{
    const auto found = lineOf.find(note);
    if (found != lineOf.end()) {
        ++lines[found->second].count;
        return found->second;
    }
    lineOf.emplace(note, lines.size());
    lines.push_back(Line{note, many, 1});
    return lines.size() - 1;
}

void MetadataNotes::Add(const std::string& note, const std::string& many)
{
    Count(note, many);
}

void MetadataNotes::AddToGroup(const std::string& group, const std::string& note, const std::string& many)
{
    // emplace leaves a group that is already known as it is, counts included.
    Group& known = groups.emplace(group, Group{0, std::string::npos}).first->second;
    if (lineOf.count(note) != 0 || known.notes < namedInGroup) {
        if (lineOf.count(note) == 0)
            ++known.notes;
        Count(note, many);
        return;
    }
    // The rest: the first of them as it is while it is alone.
    if (known.restLine == std::string::npos) {
        // This note is not entered in lineOf, so the same text coming again to the group raises
        // this line's count too.
        known.restLine = lines.size();
        lines.push_back(Line{note, group, 1});
    } else {
        ++lines[known.restLine].count;
    }
}

std::vector<std::string> MetadataNotes::Lines() const
{
    std::vector<std::string> text;
    for (const Line& line : lines) {
        if (line.count > 1 && !line.many.empty())
            text.push_back(CountText(line.count) + " " + line.many);
        else
            text.push_back(line.note);
    }
    return text;
}
