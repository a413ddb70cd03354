// Reading tagged values back out of a report file's lines: each value stands
// between a start tag and an end tag on one line, and the search walks
// forward through the lines from a cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav::reports {

struct TagCursors {
    // Line at which the next search starts; an import sets it to 0.
    std::int32_t TagCursor = 0;
    // Line of the last successful search; never reset by an import.
    std::int32_t PreviousTagCursor = 0;
};

// The text between `startTag` and `endTag` on the first line at or after
// the tag cursor that holds both (the end tag searched from the start of
// that line); empty when the end tag stands before or inside the start tag.
// Found: PreviousTagCursor = the line, TagCursor = the line + 1.
// Not found: empty, and TagCursor goes back to PreviousTagCursor.
std::string ExtractTaggedText(const std::vector<std::string>& lines, TagCursors& cursors,
                              std::string_view startTag, std::string_view endTag);

// The same search for reading a whole report, remembering where each pair
// of tags is no more: a search that found nothing from line n on says that
// no line from n on holds that pair, so a later search from there fails at
// once and one from before stops at n. A report whose rows lack a cell tag
// made every search for that tag run on to the end of the file (the time of
// a reading grew with the square of the file); now each line is looked at a
// bounded number of times. The text and the cursors come out exactly as
// ExtractTaggedText gives them.
class TagScanner {
  public:
    // `lines` must outlive the scanner and stay as they are.
    explicit TagScanner(const std::vector<std::string>& lines) : lines_(lines) {}

    std::string Extract(TagCursors& cursors, std::string_view startTag, std::string_view endTag);

    // Lines looked at so far.
    std::size_t Work() const { return work_; }

  private:
    struct Pair {
        std::string startTag;
        std::string endTag;
        std::int64_t noneFrom = 0;  // no line from here on holds both tags
    };
    Pair& PairOf(std::string_view startTag, std::string_view endTag);

    const std::vector<std::string>& lines_;
    std::vector<Pair> pairs_;
    std::size_t work_ = 0;
};

}  // namespace tav::reports
