/*
 * Turns evaluation codes into Evaluation values and decides whether a row holds a fusion at all.
 * It also adds the evaluations of a table into totals and writes those totals as text in the
 * chosen language.
 */
#include "core/records/Evaluation.h"

#include "core/texts/Texts.h"

namespace tav::records {

namespace detail {

// Only spaces and tabs count as blank; an empty text is blank.
bool IsBlank(std::string_view text) {
    for (const char c : text) {
        if (c != ' ' && c != '\t') {
            return false;
        }
    }
    return true;
}

}  // namespace detail

Evaluation EvaluationOfCode(std::string_view code) {
    while (!code.empty() && (code.front() == ' ' || code.front() == '\t')) {
        code.remove_prefix(1);
    }
    while (!code.empty() && (code.back() == ' ' || code.back() == '\t')) {
        code.remove_suffix(1);
    }
    // After trimming, " + " is Accepted; "1", "x" or an empty code is Error.
    if (code == "+") {
        return Evaluation::Accepted;
    }
    if (code == "-") {
        return Evaluation::NotAccepted;
    }
    return Evaluation::Error;
}

Evaluation EvaluationOfRow(const GridRow& row) {
    // Column 0, the site ID, is never read: EvaluationOfCells starts at column 1.
    return EvaluationOfCells(
        [&row](int c) -> std::string_view { return row[static_cast<std::size_t>(c)]; });
}

void EvaluationTotals::Add(Evaluation e, int sign) {
    switch (e) {
        // None changes no counter, the fusion count included.
        case Evaluation::None:
            return;
        case Evaluation::Accepted:
            accepted += sign;
            break;
        case Evaluation::NotAccepted:
            notAccepted += sign;
            break;
        case Evaluation::Error:
            errors += sign;
            break;
    }
    // A sign of -1 takes a fusion back out, so fusions stays the sum of the other three.
    fusions += sign;
}

EvaluationTotals CountEvaluations(const GridData& grid) {
    EvaluationTotals totals;
    // The count starts at row 1, so row 0 is never counted.
    for (int row = 1; row < grid.RowCount(); ++row) {
        totals.Add(EvaluationOfRow(grid.Row(row)));
    }
    return totals;
}

std::string TotalsText(const EvaluationTotals& totals, std::uint8_t language) {
    // The singular text is used only for exactly one fusion; the four numbers are filled in as
    // fusions, accepted, not accepted, errors.
    const text::Id id =
        totals.fusions == 1 ? text::Id::EvaluationTotalsOne : text::Id::EvaluationTotals;
    return text::Fill(text::For(id, language),
                      {std::to_string(totals.fusions), std::to_string(totals.accepted),
                       std::to_string(totals.notAccepted), std::to_string(totals.errors)});
}

}  // namespace tav::records
