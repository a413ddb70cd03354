// The evaluation of a fusion (column 16 of the record table) as the
// supervisor reads it: accepted ("+"), not accepted ("-"), or an error (the
// codes 1, 2 and 3 of the legend, and any other code). Every fusion that is
// not accepted is marked in the table and on the printed pages, and the
// totals of a table are counted here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/records/GridData.h"

namespace tav::records {

// The evaluation code's column of the record table.
inline constexpr int kEvaluationColumn = 16;

enum class Evaluation {
    None,         // no fusion: a row whose data columns are all blank
    Accepted,     // "+"
    NotAccepted,  // "-"
    Error,        // 1, 2, 3, or any other code (an empty one too)
};

// The evaluation of a code, blanks around it ignored.
Evaluation EvaluationOfCode(std::string_view code);

// The evaluation of a row of the table (site ID, then the 16 data columns):
// None when none of the data columns holds anything but blanks.
Evaluation EvaluationOfRow(const GridRow& row);

// The same for the 16 data columns of a row given one by one (`cell(c)` for
// c = 1..16, as UTF-8 or Windows-1250: only ASCII counts).
template <typename CellOf>
Evaluation EvaluationOfCells(CellOf cell);

// A fusion that must be looked at: not accepted, or with an error.
constexpr bool IsFailed(Evaluation e) {
    return e == Evaluation::NotAccepted || e == Evaluation::Error;
}

struct EvaluationTotals {
    int fusions = 0;
    int accepted = 0;
    int notAccepted = 0;
    int errors = 0;

    void Add(Evaluation e, int sign = 1);
    bool operator==(const EvaluationTotals&) const = default;
};

EvaluationTotals CountEvaluations(const GridData& grid);

// The totals in words, UTF-8, English when `language` is 1 and Polish
// otherwise: "40 fusions: 35 accepted, 2 not accepted, 3 with errors".
std::string TotalsText(const EvaluationTotals& totals, std::uint8_t language);

// ------------------------------------------------------------ inline

namespace detail {
bool IsBlank(std::string_view text);
}

template <typename CellOf>
Evaluation EvaluationOfCells(CellOf cell) {
    bool anything = false;
    for (int c = 1; c < kColumnCount && !anything; ++c) {
        anything = !detail::IsBlank(cell(c));
    }
    return anything ? EvaluationOfCode(cell(kEvaluationColumn)) : Evaluation::None;
}

}  // namespace tav::records
