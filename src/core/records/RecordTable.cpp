/*
 * Applies one classified welder line to the download bookkeeping and the grid. Any recognised kind
 * stamps LastLineTick. Header kinds only update the state or the effects. A record fills
 * NextRecordRow and then grows the table by one, so an empty row always trails the last record.
 * The end-of-data and no-data lines drop that row and write headings chosen by HeadingVariant.
 * ResetHeaderFlags clears the two flags that CheckHeaderLines later tests.
 */
#include "core/records/RecordTable.h"

#include <cstddef>
#include <utility>

#include "core/records/ColumnModel.h"

namespace tav::records {
namespace {

// The empty row that follows the last record while a download runs is
// removed once the data is complete; the table keeps at least one data row.
void DropTrailingEmptyRow(GridData& grid) {
    // A table of the heading row and one data row is kept, even when that data row is empty.
    if (grid.RowCount() > 2) {
        grid.SetRowCount(grid.RowCount() - 1);
    }
}

// Column 0 gets the current site ID. The other cells are moved out of `classified`, which is not
// used after this.
void ApplyRecord(RecordTableState& state, GridData& grid, ClassifiedLine& classified) {
    const int row = state.NextRecordRow;
    grid.SetCell(0, row, state.CurrentSiteId);
    for (int col = 1; col < kColumnCount; ++col) {
        grid.SetCell(col, row, std::move(classified.cells[static_cast<std::size_t>(col)]));
    }
    ++state.NextRecordRow;
    // The first record of a reception, at row 1 of a 2-row table, fills row 1 and leaves 3 rows,
    // with row 2 empty for the next record.
    grid.SetRowCount(grid.RowCount() + 1);
    ++state.RecordsParsed;
}

}  // namespace

std::uint8_t ApplyRecordLine(RecordTableState& state, GridData& grid, std::string_view line,
                             std::uint32_t now, LineEffects& effects) {
    ClassifiedLine classified = ClassifyRecordLine(line);
    // Unrecognised lines return before the tick is stored, so they do not hold off the silence
    // limit.
    if (classified.kind == LineKind::Other) {
        return kLineGoOn;
    }
    state.LastLineTick = now;

    switch (classified.kind) {
        case LineKind::TypeLine:
            // A type line with no language sets nothing, so TypeLineReceived stays false and
            // CheckHeaderLines will warn.
            if (classified.language != -1) {
                state.DocumentLanguage = classified.language;
                effects.typeLineStatus = TrimLeadingBlanks(line);
                state.TypeLineReceived = true;
            }
            return kLineGoOn;
        case LineKind::DownloadTime:
            effects.downloadTime = std::string(line);
            return kLineGoOn;
        case LineKind::PeriodStart:
            state.PeriodFrom = std::string(line);
            return kLineGoOn;
        case LineKind::PeriodEnd:
            state.PeriodTo = std::string(line);
            return kLineGoOn;
        case LineKind::Site:
            state.CurrentSiteId = std::move(classified.siteId);
            state.SiteLineReceived = true;
            return kLineGoOn;
        case LineKind::Record:
            ApplyRecord(state, grid, classified);
            return kLineGoOn;
        case LineKind::EndOfData:
            // The two stored lines are joined with one space; after a no-data line both are empty,
            // matching the " " set there.
            effects.periodDisplay = state.PeriodFrom + " " + state.PeriodTo;
            // The open row is dropped before row 0 is rewritten, and saving is offered only here,
            // not after a no-data line.
            DropTrailingEmptyRow(grid);
            effects.saveAvailable = true;
            SetGridHeaders(state, grid);
            effects.headingsWritten = true;
            return kLineEndOfData;
        case LineKind::NoData:
            state.PeriodFrom.clear();
            state.PeriodTo.clear();
            effects.periodDisplay = " ";
            DropTrailingEmptyRow(grid);
            effects.saveAvailable = false;
            SetGridHeaders(state, grid);
            effects.headingsWritten = true;
            return kLineNoData;
        case LineKind::Other:
            break;
    }
    return kLineGoOn;
}

// With DocumentLanguage -1, interface 0 gives variant 0 and interface 1 gives variant 1.
int HeadingVariant(const RecordTableState& state) {
    const int document = state.DocumentLanguage;
    if (document >= 0 && document < kHeadingVariantCount) {
        return document;
    }
    if (document == -1 && state.InterfaceLanguage == 0) {
        return 0;
    }
    // An interface language other than Polish, or a document language out of
    // range, shows the English headings rather than reading past the table.
    return 1;
}

void SetGridHeaders(const RecordTableState& state, GridData& grid) {
    const HeadingRow& headings = ColumnHeadings()[static_cast<std::size_t>(HeadingVariant(state))];
    for (int col = 0; col < kColumnCount; ++col) {
        grid.SetCell(col, 0, headings[static_cast<std::size_t>(col)]);
    }
}

// Cleared before each download, so the flags tell only about the lines of that download.
void ResetHeaderFlags(RecordTableState& state) {
    state.SiteLineReceived = false;
    state.TypeLineReceived = false;
}

std::optional<HeaderWarning> CheckHeaderLines(const RecordTableState& state) {
    if (state.SiteLineReceived && state.TypeLineReceived) {
        return std::nullopt;
    }
    // The Polish text names only the missing parts, while the English text is the same in every
    // case.
    HeaderWarning warning;
    warning.polish = "Nie udało się pobrać ";
    if (!state.SiteLineReceived) {
        warning.polish += "danych lokalizacji";
    }
    if (!state.TypeLineReceived) {
        warning.polish += state.SiteLineReceived ? "typu zgrzewarki." : " oraz typu zgrzewarki.";
    }
    warning.polish += "Spróbuj ponownie!";
    warning.english = "Not all fusion data have been downloaded. Try again!";
    return warning;
}

// Does the same grid steps as an end-of-data line, but reports no effects and returns nothing.
void FinishIncompleteTable(const RecordTableState& state, GridData& grid) {
    DropTrailingEmptyRow(grid);
    SetGridHeaders(state, grid);
}

}  // namespace tav::records
