/*
 * Builds the fixed-width text report and the plain copy of the text view as one string in memory.
 * WriteTextReport chooses a text set, a column header box and a legend from the snapshot's
 * language variant. It writes the header lines, then walks the grid rows in order, opening a new
 * headed section whenever the site ID in column 0 changes. It ends with the legend. The helpers
 * below only append to the output string, each line ending in CR LF; nothing here touches a file.
 */
#include "core/reports/TextReport.h"

#include <string_view>

namespace tav::reports {
namespace {

// Every line written here ends with these two bytes, the legend's last line included, whatever the
// platform.
constexpr std::string_view kLineEnd = "\r\n";
// Length of the filled rule lines; the row lines reach it only through TextColumnWidths (63 box
// characters plus 17 bars), and the capacity estimate counts it plus the two line-end bytes per
// row.
constexpr std::size_t kReportWidth = 80;

// The texts that differ between the languages: Polish, English, Czech,
// Romanian (variant 4 uses the English ones).
struct LanguageTexts {
    // Written as the first line; the leading blanks are part of the text, so it is written
    // indented as it stands.
    std::string_view title;
    // Followed directly by the company name with no blank added: "Firma:" and "ACME" give
    // "Firma:ACME" unless the value itself starts with a blank.
    std::string_view companyLabel;
    // Starts each group's heading line and is likewise followed directly by the site ID.
    std::string_view siteLabel;
};

// Indexed by the text set 0..3 that WriteTextReport derives; variant 4 reads entry 1, so there is
// no fifth entry.
constexpr std::array<LanguageTexts, 4> kTexts = {{
    {"                         WYKAZ ZGRZEWOW", "Firma:", "Numer budowy:"},
    {"                         FUSION REPORT", "Company name:", "Construction site ID:"},
    {"                         SEZNAM SVARU", "Firma:", "Cislo stavby:"},
    {"                   SPECIFICATIA SUDURILOR", "Compania:", "Numarul constructiei:"},
}};

// The middle three lines of the column header box; the box opens with a line
// of underscores and closes with a line of hyphens.
constexpr std::array<std::string_view, 3> kPolishBox = {
    "|   DATA   |GODZ.|NR| NR |A|PROD|   TYP    |Uzad|Uwyk|Czz|Czw|Sz|Sw|To |REZ |OC|",
    "| ZGRZEWU  |ZGRZ.|OP|ZGRZ|M|KSZT|KSZTALTKI |[V] |[V] |sek|sek|mi|mi|stC|omy |EN|",
    "|          |     |  |    | |    |          |    |    |   |   |  |  |   |    |  |",
};
// Used by the English, Czech and Romanian reports alike.
constexpr std::array<std::string_view, 3> kEnglishBox = {
    "| FUSION   |FUSIO|OP|FUS.|A|PROD|ELECTROFIT|Uset|Uavr|Ts |Te |Cs|Ce|Ta | RES|EV|",
    "|  DATE    |TIME |ER|NR  |M|UCER|-TING TYPE|[V] |[V] |sec|sec|mi|mi|o^C|ohm |AL|",
    "|          |     |  |    | |    |          |    |    |   |   |  |  |   |    |  |",
};

// The legend boxes, between the box rules that open and close them.
constexpr std::string_view kBoxRule =
    "|------------------------------------------------------------------------------|";

// Twenty-one lines, one more than the other legends because of the blank line after the error
// numbers; Legend takes the length from the array type, so the counts need not match.
constexpr std::array<std::string_view, 21> kPolishLegend = {
    "|LEGENDA                                                                       |",
    kBoxRule,
    "|  +  - zgrzew prawidlowy zaakceptowany klawiszem TAK.                         |",
    "|  -  - brak akceptacji zgrzewu klawiszem.                                     |",
    "|Nr 1 - brak zasilania lub wylaczenie zgrzewarki                               |",
    "|Nr 2 - brak styku w obwodzie grzania.                                         |",
    "|Nr 3 - przerwanie grzania kl. STOP.                                           |",
    "|                                                                              |",
    "|NR/OP - Numer operatora                                                       |",
    "|NR/ZGRZ. - Numer kolejny zgrzewu                                              |",
    "|A/R - Rodzaj nastawy: A-automatyczna(skaner), R-reczna                        |",
    "|PROD/KSZT - Nazwa producenta elektrozlaczki.                                  |",
    "|Uzad - Napiecie zadane przez operatora lub za pomoca skanera.                 |",
    "|Uwyk - Wartosc srednia napiecia podczas zgrzewania.                           |",
    "|Czz  - Wartosc czasu zgrzewania zadanego podczas nastawy.                     |",
    "|Czw  - Rzeczywisty czas (w sekundach) zgrzewania.                             |",
    "|Sz - Wartosc czasu studzenia zadanego podczas nastawy.  [min]                 |",
    "|Sw   - Rzeczywisty czas (w minutach) studzenia.                               |",
    "|To/stC - Temperatura otoczenia w momencie nastawy zgrzewania.                 |",
    "|REZ/omy - Wartosc rezystancji elektrozlaczki. [W Ohmach]                      |",
    "|OC/EN - Ocena zgrzewu przez operatora lub numer bledu.                        |",
};

// Also the fallback of WriteTextReport's switch, so both English variants (1 and 4) end with this
// legend.
constexpr std::array<std::string_view, 20> kEnglishLegend = {
    "|LEGEND                                                                        |",
    kBoxRule,
    "|  +  - Fusion correct,  accepted by pressing the OK key.                      |",
    "|  -  - Fusion  not accepted by the user.                                      |",
    "|Nr 1 - No power supply  or device turned off                                  |",
    "|Nr 2 - Output  circuit broken (no fitting)                                    |",
    "|Nr 3 - Fusion  interruped with the STOP key.                                  |",
    "|OPER - Unique operator ID number                                              |",
    "|FUS./NR  - Weld number                                                        |",
    "|A/M - AUTOMATIC/MANUAL fusion parameters setting.                             |",
    "|PRODUCER - Name of the fitting producer.                                      |",
    "|Uset - Voltage set by the operator or by using the scanner.                   |",
    "|Uavr - Average fitting voltage during fusion.                                 |",
    "|Ts   - fusion  time set by the operator or by the scanner.                    |",
    "|Te   - Fusion  time (in seconds) elapsed during fusion.                       |",
    "|Cs - Cooling time set by the operator or by the scanner.[min                  |",
    "|Ce   - Cooling time (in minutes) elapsed during fusion.                       |",
    "|Ta/o^C - Ambient temperature at the time of fusion  setup.[C                  |",
    "|RES/ohm - Resistance of the electrofitting. [Ohm].                            |",
    "|EVAL - Fusion  result evaluation or fusion  error if occured.                 |",
};

// Chosen for variant 2; the Czech report pairs it with the English column box.
constexpr std::array<std::string_view, 20> kCzechLegend = {
    "|LEGENDA                                                                       |",
    kBoxRule,
    "|  +  - spravny svar potvrzeny klavesou OK.                                    |",
    "|  -  - Chybi potvrzeni svaru klavesou.                                        |",
    "|Nr 1 - Chybi proud nebo je svarecka vypnuta                                   |",
    "|Nr 2 - Neni kontakt v topnem obvodu.                                          |",
    "|Nr 3 - Preruseni ohrevu klav. STOP.                                           |",
    "|OPER - Cislo operatora.                                                       |",
    "|FUS./NR  - Porad cislo svaru.                                                 |",
    "|A/M - Druh nastaveni. A-automaticke (skaner), M-rucni.                        |",
    "|PRODUCER - Nazev vyrobce elektrospojky.                                       |",
    "|Uset - Napeti urcene obsluhou nebo s pouzitim ctecky                          |",
    "|Uavr - Prumerna hodnota napeti pri svarovani.                                 |",
    "|Ts  - Delka doby svarovani urcena pri nastaveni.                              |",
    "|Te  - Skutecna doba (v sekundach) svarovani.                                  |",
    "|Cs - Delka doby chlazeni urcena pri nastaveni  [min]                          |",
    "|Ce   - Skutecna doba (v minutach) chlazeni.                                   |",
    "|Ta/o^C - Teplota okoli ve chvili nastaveni svarovani                          |",
    "|RES/ohm - Hodnota rezistence elektrotvarovky [v Ohm].                         |",
    "|EVAL - Hodnoceni svaru obsluhou nebo cislem chyby.                            |",
};

// Chosen for variant 3, again under the English column box.
constexpr std::array<std::string_view, 20> kRomanianLegend = {
    "|EXPLICATIE                                                                    |",
    kBoxRule,
    "|  +  - sudura corecta confirmata cu tasta DA.                                 |",
    "|  -  - sudura nu sa confirmat cu tasta                                        |",
    "|Nr 1 - lipsa de alimentare sau deconectarea aparatului de sudura              |",
    "|Nr 2 - lipsa contactului in circuitul de incalzire.                           |",
    "|Nr 3 - intreruperea incalzirii cu tasta STOP.                                 |",
    "|OPER - Numarul operatorului                                                   |",
    "|FUS./NR  - Numarul succesiv a sudurii                                         |",
    "|A/M - Optiune de selectare: A-automatica(scaner), M-manuala                   |",
    "|PRODUCER - Denumirea producatorului de electrofiting.                         |",
    "|Uset - Tensiunea selectata de operator sau cu ajutorul scanerului             |",
    "|Uavr - Valoarea medie a tensiunii in timpul sudurii.                          |",
    "|Ts   - Timpul sudurii selectat de operator sau cu ajutorul scanerului.        |",
    "|Te   - Timpul real (in secunde) de sudare.                                    |",
    "|Cs - Timpul de racire selectat de operator sau cu ajutorul scanerului [min]   |",
    "|Ce   - Timpul real (in minute) de racire.                                     |",
    "|Ta/o^C - Temperatura mediului inconjurator in momentul selectarii sudurii.    |",
    "|RES/ohm - Valoarea rezistentei ohmice a electrofitingului. [In Ohm]           |",
    "|EVAL - Evaluarea sudurii de operator sau numarul erorii.                      |",
};

// An empty text gives an empty line; this is how the blank header lines are made, and why an empty
// header field still takes a line of its own.
void Line(std::string& out, std::string_view text) {
    out += text;
    out += kLineEnd;
}

// Label and value are joined with nothing between them; an empty value leaves the label alone on
// its line, with no trailing blank.
void Line(std::string& out, std::string_view label, std::string_view value) {
    out += label;
    out += value;
    out += kLineEnd;
}

// A rule of 80 copies of `c`: '_' opens a column header box, '-' closes it and separates groups.
void FilledLine(std::string& out, char c) {
    out.append(kReportWidth, c);
    out += kLineEnd;
}

// Every legend array holds a box rule as its second line, so the framed legend comes out as rule,
// title, rule, entries, rule.
template <std::size_t N>
void Legend(std::string& out, const std::array<std::string_view, N>& lines) {
    Line(out, kBoxRule);
    for (const std::string_view line : lines) {
        Line(out, line);
    }
    Line(out, kBoxRule);
}

}  // namespace

// With RowCount() of 1 or less the row loop writes nothing, and the report is the header lines
// followed directly by the legend.
std::string WriteTextReport(const ReportSnapshot& report) {
    const int variant = ReportVariant(report.Language);
    // Variant 4 is a second English variant and takes the English texts at index 1; variants 0..3
    // index kTexts directly.
    const int texts = variant == 4 ? 1 : variant;
    const LanguageTexts& t = kTexts[static_cast<std::size_t>(texts)];
    // Only the Polish report has its own column box; the Czech and Romanian reports use the
    // English one.
    const auto& box = texts == 0 ? kPolishBox : kEnglishBox;
    const records::GridData& grid = report.Rows;
    const int rowCount = grid.RowCount();

    std::string out;
    // Only a capacity hint: 82 bytes per row line (80 plus CR LF) and a fixed allowance for
    // header, group boxes and legend. Longer cells or many groups just make the string grow.
    out.reserve(4096 + static_cast<std::size_t>(rowCount) * (kReportWidth + 2));

    // Header block: title, blank line, company, type line, download time, the two period lines and
    // a closing blank line, each field written as given.
    Line(out, t.title);
    Line(out, "");
    Line(out, t.companyLabel, report.CompanyName);
    Line(out, report.TypeLine);
    Line(out, report.DownloadTime);
    Line(out, report.PeriodFrom);
    Line(out, report.PeriodTo);
    Line(out, "");

    // Rows before the first site ID belong to no group and get no heading;
    // every group but one opening at the first row is set off by a separator.
    std::string group;
    // Row 0 of the grid is not a record and is skipped.
    for (int r = 1; r < rowCount; ++r) {
        const std::string& site = grid.Cell(0, r);
        // Compared as exact bytes, so "A" and "A " open separate groups. Example: sites "", "",
        // "K1", "K1", "K2" give no heading for rows 1 and 2, a hyphen rule and the K1 heading
        // before row 3, and another rule and the K2 heading before row 5.
        if (site != group) {
            if (r != 1) {
                FilledLine(out, '-');
            }
            group = site;
            // Group heading: site label and ID, then the underscore rule, the three box lines and
            // the hyphen rule under which the rows follow.
            Line(out, t.siteLabel, group);
            FilledLine(out, '_');
            for (const std::string_view line : box) {
                Line(out, line);
            }
            FilledLine(out, '-');
        }
        // Column 0, the site ID, appears only in the group heading, so the row line starts at
        // column 1.
        for (int c = 1; c < records::kColumnCount; ++c) {
            const std::string& cell = grid.Cell(c, r);
            // Example: column 10 has width 3, so "45" becomes "| 45"; column 5 has width 1, so an
            // empty cell becomes "| ".
            const std::size_t width = TextColumnWidths[static_cast<std::size_t>(c)];
            out += '|';
            // Padding is added only when the cell is shorter: a cell of exactly the width fills
            // its box, and a longer one is written whole and shifts the following bars right.
            if (cell.size() < width) {
                out.append(width - cell.size(), ' ');
            }
            out += cell;
        }
        // The closing bar after the last box makes every row line end with '|' and never with a
        // blank.
        out += '|';
        out += kLineEnd;
    }

    // texts is never 4 here, so the default case covers the English variants 1 and 4.
    switch (texts) {
        case 0:
            Legend(out, kPolishLegend);
            break;
        case 2:
            Legend(out, kCzechLegend);
            break;
        case 3:
            Legend(out, kRomanianLegend);
            break;
        default:
            Legend(out, kEnglishLegend);
            break;
    }
    return out;
}

// The string is sized exactly first: each line adds its own bytes plus three for the blank, CR and
// LF.
std::string WriteTextViewCopy(const std::vector<std::string>& lines) {
    std::string out;
    std::size_t size = 0;
    for (const std::string& line : lines) {
        size += line.size() + 3;
    }
    out.reserve(size);
    for (const std::string& line : lines) {
        out += line;
        // The blank before CR LF goes on every line, empty ones included, so an empty view line
        // becomes " \r\n".
        out += " \r\n";
    }
    return out;
}

}  // namespace tav::reports
