/*
 * Words a list of tags for a note: repeats are dropped in order of first appearance, and the tags
 * past the first eight become a count, so ten distinct tags end in "and 2 others".
 */
#include "host/containers/note_text.h"

#include <set>

#include "host/containers/metadata_notes.h"

namespace {

const size_t tagsNamedMost = 8;

}  // namespace

std::string TagList(const std::vector<uint32_t>& tags)
{
    std::set<uint32_t> seen;
    std::vector<uint32_t> distinct;
    for (uint32_t tag : tags)
        if (seen.insert(tag).second)
            distinct.push_back(tag);
    std::string text = distinct.size() == 1 ? "tag " : "tags ";
    for (size_t i = 0; i < distinct.size() && i < tagsNamedMost; ++i)
        text += (i > 0 ? ", " : "") + std::to_string(distinct[i]);
    if (distinct.size() > tagsNamedMost)
        text += " and " + CountText(distinct.size() - tagsNamedMost) + " others";
    return text;
}
