#include "core/reports/TagReader.h"

#include <algorithm>

namespace tav::reports {

namespace {

// Whether `line` holds both tags (the end tag searched from the start of the
// line, not after the start tag).
bool HoldsBoth(const std::string& line, std::string_view startTag, std::string_view endTag) {
    return line.find(startTag) != std::string::npos && line.find(endTag) != std::string::npos;
}

// The text between the tags of a line that holds both: positions counted
// from 1, the text from after the start tag to the end tag; nothing when the
// end tag stands before or inside the start tag.
std::string TextBetween(const std::string& line, std::string_view startTag,
                        std::string_view endTag) {
    const std::size_t start = line.find(startTag);
    const std::size_t end = line.find(endTag);
    const auto p = static_cast<std::int64_t>(start) + 1;
    const auto q = static_cast<std::int64_t>(end) + 1;
    const std::int64_t count = q - p - static_cast<std::int64_t>(startTag.size());
    if (count <= 0) {
        return {};
    }
    return line.substr(start + startTag.size(), static_cast<std::size_t>(count));
}

}  // namespace

std::string ExtractTaggedText(const std::vector<std::string>& lines, TagCursors& cursors,
                              std::string_view startTag, std::string_view endTag) {
    const auto lineCount = static_cast<std::int64_t>(lines.size());
    // The cursors only ever hold line indexes; a negative one reads from the top.
    cursors.TagCursor = std::max<std::int32_t>(cursors.TagCursor, 0);
    while (cursors.TagCursor < lineCount) {
        const std::string& line = lines[static_cast<std::size_t>(cursors.TagCursor)];
        if (HoldsBoth(line, startTag, endTag)) {
            cursors.PreviousTagCursor = cursors.TagCursor;
            ++cursors.TagCursor;
            return TextBetween(line, startTag, endTag);
        }
        ++cursors.TagCursor;
    }
    cursors.TagCursor = cursors.PreviousTagCursor;
    return {};
}

TagScanner::Pair& TagScanner::PairOf(std::string_view startTag, std::string_view endTag) {
    for (Pair& pair : pairs_) {
        if (pair.startTag == startTag && pair.endTag == endTag) {
            return pair;
        }
    }
    return pairs_.emplace_back(
        Pair{std::string(startTag), std::string(endTag), static_cast<std::int64_t>(lines_.size())});
}

std::string TagScanner::Extract(TagCursors& cursors, std::string_view startTag,
                                std::string_view endTag) {
    Pair& pair = PairOf(startTag, endTag);
    // The cursors only ever hold line indexes; a negative one reads from the top.
    cursors.TagCursor = std::max<std::int32_t>(cursors.TagCursor, 0);
    const std::int32_t from = cursors.TagCursor;
    while (cursors.TagCursor < pair.noneFrom) {
        const std::string& line = lines_[static_cast<std::size_t>(cursors.TagCursor)];
        ++work_;
        if (HoldsBoth(line, startTag, endTag)) {
            cursors.PreviousTagCursor = cursors.TagCursor;
            ++cursors.TagCursor;
            return TextBetween(line, startTag, endTag);
        }
        ++cursors.TagCursor;
    }
    pair.noneFrom = std::min<std::int64_t>(pair.noneFrom, from);
    cursors.TagCursor = cursors.PreviousTagCursor;
    return {};
}

}  // namespace tav::reports
