/*
 * Holds the 17 column headings of each language as UTF-8 literals. ColumnHeadings converts them to
 * Windows-1250 once, on first use, and keeps one row per heading variant. CutSlice cuts one column
 * out of a record line by its kRecordSlices position.
 */
#include "core/records/ColumnModel.h"

#include <cstddef>

#include "core/platform/Cp1250.h"

namespace tav::records {
namespace {

using Utf8Row = std::array<const char*, kColumnCount>;

// The texts exactly as the reports and the table show them, including the
// two blanks in "Operator  ID" and the trailing blank in "Nr zgrzewu ".
// clang-format off
constexpr Utf8Row kPolish = {
    "Lokalizacja",
    "Data zgrzewu",
    "Godzina zgrzewu",
    "Nr Operatora",
    "Nr zgrzewu ",
    "A/M",
    "Producent kształtki",
    "Typ kształtki",
    "U zgrz. zadane[V]",
    "U zgrz. wykonane[V]",
    "Czas zgrz. zadany[s]",
    "Czas zgrz. wykonany[s]",
    "Studzenie zadane[min]",
    "Studzenie wykonane[min]",
    "Temp. otoczenia[stC]",
    "Rezystancja kształtki[Ohm]",
    "Ocena zgrzewu",
};

// The English texts serve both variant 1 and variant 4.
constexpr Utf8Row kEnglish = {
    "Constr.Site ID",
    "Date",
    "Time",
    "Operator  ID",
    "Fusion nr",
    "A/M",
    "Fitting manuf.",
    "Fitting type",
    "Fus. volt. set[V]",
    "Fus. volt. average[V]",
    "Fus. time set[s]",
    "Fus. time elapsed[s]",
    "Cooling time set[min]",
    "Cooling time elapsed[min]",
    "Ambient temp.[C]",
    "Fitting resistance[Ohm]",
    "Fusion eval",
};

constexpr Utf8Row kCzech = {
    "Cislo stavby",
    "Data",
    "Hodina",
    "Cislo operatora",
    "Porad cislo svaru",
    "A/M",
    "Nazev vyrobce elektrospojky",
    "Tvarovka",
    "Napeti urcene obsluhou[V]",
    "Prumerna hodnota napeti[V]",
    "Delka doby svarovani[s]",
    "Skutecna doba svarovani[s]",
    "Delka doby chlazeni[min]",
    "Skutecna doba chlazeni[min]",
    "Teplota okoli[C]",
    "Rezist. elektrot.[Ohm]",
    "Hodnoceni svaru",
};

constexpr Utf8Row kRomanian = {
    "Numarul constructiei",
    "Data",
    "Timp",
    "Numarul operatorului",
    "Num. succes. a sudurii",
    "A/M",
    "Produc. de electrofiting",
    "Electrofiting",
    "Tensiunea selectata[V]",
    "Val. medie a tens.[V]",
    "Timpul sudurii selectat[s]",
    "Timpul real de sudare[s]",
    "Timpul de racire selectat[min]",
    "Timpul real de racire[min]",
    "Temperatura mediului[C]",
    "Valoarea rezistentei[Ohm]",
    "Evaluarea sudurii",
};

// clang-format on

HeadingRow ToCp1250Row(const Utf8Row& texts) {
    HeadingRow row;
    for (std::size_t col = 0; col < row.size(); ++col) {
        // Characters the code page lacks turn into '?', so a heading outside Windows-1250 would
        // not survive the conversion.
        row[col] = cp1250::FromUtf8(texts[col]);
    }
    return row;
}

}  // namespace

const std::array<HeadingRow, kHeadingVariantCount>& ColumnHeadings() {
    // A function-local static is initialised once, on the first call and thread-safely. The rows
    // follow the variant numbers, so index 4 repeats the English row.
    static const std::array<HeadingRow, kHeadingVariantCount> headings = {
        ToCp1250Row(kPolish),   ToCp1250Row(kEnglish), ToCp1250Row(kCzech),
        ToCp1250Row(kRomanian), ToCp1250Row(kEnglish),
    };
    return headings;
}

std::string CutSlice(std::string_view line, ColumnSlice slice) {
    const auto first = static_cast<std::size_t>(slice.first);
    // substr throws when the start lies past the end, so a line that ends before the slice returns
    // empty here. A start exactly at the end would also give an empty string.
    if (first >= line.size()) {
        return {};
    }
    // substr clamps the length, so slice {77, 2} on a 78-character line yields one character.
    return std::string(line.substr(first, static_cast<std::size_t>(slice.length)));
}

}  // namespace tav::records
