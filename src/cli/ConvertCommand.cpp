/*
 * Runs the convert command. It loads the input file's lines, sends PDF requests to ConvertToPdf,
 * copies a non-HTML input as text, and imports an HTML input as a fusion report whose table data
 * is rendered in the output's kind. CheckConvertArguments requires exactly two positional
 * arguments, which CmdConvert indexes directly, and validates the PDF options.
 */
#include "cli/Commands.h"
#include "cli/PdfOutput.h"

#include <cstring>

#include "core/reports/HtmlImport.h"
#include "core/reports/ReportFile.h"
#include "core/reports/TextReport.h"

namespace tav::cli {
namespace {

const CommandHelp kConvertHelp{
    R"(Usage: tavelin-cli convert [--force] [--paper a4|letter] [--portrait] IN OUT

Reads a report as the window's Open command does (a name whose extension
contains "htm" as an HTML fusion report, anything else as plain text) and
writes it in the kind OUT asks for: HTML, text report, CSV, JSON, a
spreadsheet (.xlsx) or PDF (the printed pages: landscape A4 unless --paper letter or --portrait). A
text file can only be written as text or PDF. Exit status 6 for an HTML
file that is not a fusion report.
)",
    R"(Użycie: tavelin-cli convert [--force] [--paper a4|letter] [--portrait] WEJŚCIE WYJŚCIE

Czyta raport tak jak polecenie Otwórz w oknie (plik z rozszerzeniem
zawierającym "htm" jako raport HTML, inne jako zwykły tekst) i zapisuje go w
rodzaju, którego żąda WYJŚCIE: HTML, raport tekstowy, CSV, JSON, arkusz
kalkulacyjny (.xlsx) albo PDF (strony wydruku: poziomo na A4, chyba że --paper letter lub --portrait).
Tekst można zapisać tylko jako tekst lub PDF. Kod wyjścia 6 dla pliku HTML,
który nie jest raportem zgrzewania.
)"};

int CmdConvert(const Options& o, Reporter& r) {
    const std::string& in = o.positional[0];
    // The output name may gain an extension here, and the final path is the one that is checked
    // and written.
    const OutFile out = ResolveOutput(o.positional[1]);
    std::vector<std::string> lines;
    int error = 0;
    // An input that cannot be read ends with kExitUnexpected and the system's reason.
    if (!reports::LoadFileLines(in, lines, &error)) {
        r.Message(r.T(msg::kCannotRead) + in + "': " + std::strerror(error));
        return kExitUnexpected;
    }
    // PDF is tested before the input kind, so a text input can still become a PDF, as the help
    // says.
    if (out.kind == OutKind::Pdf) {
        return ConvertToPdf(in, lines, out, o, r);
    }
    if (reports::ReportKindOf(in) != reports::ReportKind::Html) {
        // Any other file is text, as the window's Open loads it into its
        // text view; only text can be written from it.
        RefuseTableKindForText(out.kind, r);
        // Only reached for OutKind::Text, because RefuseTableKindForText throws UsageError for
        // every other kind.
        return WriteOutput(out, o, reports::WriteTextViewCopy(lines), r);
    }
    reports::TagCursors cursors{};
    const reports::HtmlImportResult imported = reports::ImportHtmlReport(lines, cursors, r.Lang());
    // An HTML file without the report marker ends with exit status 6 and writes nothing.
    if (!imported.IsReport) {
        r.Message(r.T(Id::NotAReport));
        return kExitNotAReport;
    }
    TableData data;
    reports::LoadRowsIntoGrid(imported.Rows, data.grid);
    data.company = imported.CompanyName;
    data.typeLine = imported.TypeLine;
    data.downloadTime = imported.DownloadTime;
    data.periodFrom = imported.PeriodFrom;
    data.periodTo = imported.PeriodTo;
    // A document language of -1 means the file did not state one, so the interface language is
    // used.
    data.language = imported.DocumentLanguage == -1 ? r.Lang() : imported.DocumentLanguage;
    return WriteOutput(out, o, Render(data, out.kind), r);
}

void CheckConvertArguments(const Options& o) {
    if (o.positional.size() != 2) {
        throw UsageError(Tr(msg::kConvertArgs, o.lang));
    }
    CheckPdfOptions(o);
}

}  // namespace

// --paper takes a value; --force and --portrait are flags.
Command ConvertCommand() {
    return {"convert",    {"--paper"}, {"--force", "--portrait"},
            kConvertHelp, CmdConvert,  CheckConvertArguments};
}

}  // namespace tav::cli
