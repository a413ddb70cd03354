#include "cli/Commands.h"

#include <cstring>

#include "reports/HtmlImport.h"
#include "reports/ReportFile.h"
#include "reports/TextReport.h"

namespace tav::cli {
namespace {

const CommandHelp kConvertHelp{
    R"(Usage: tavelin-cli convert [--force] IN OUT

Reads a report as the window's Open command does (a name whose extension
contains "htm" as an HTML fusion report, anything else as plain text) and
writes it in the kind OUT asks for: HTML, text report, CSV or JSON. A text
file can only be written as text. Exit status 6 for an HTML file that is not
a fusion report.
)",
    R"(Użycie: tavelin-cli convert [--force] WEJŚCIE WYJŚCIE

Czyta raport tak jak polecenie Otwórz w oknie (plik z rozszerzeniem
zawierającym "htm" jako raport HTML, inne jako zwykły tekst) i zapisuje go w
rodzaju, którego żąda WYJŚCIE: HTML, raport tekstowy, CSV albo JSON. Tekst
można zapisać tylko jako tekst. Kod wyjścia 6 dla pliku HTML, który nie jest
raportem zgrzewania.
)"};

int CmdConvert(const Options& o, Reporter& r) {
    const std::string& in = o.positional[0];
    const OutFile out = ResolveOutput(o.positional[1]);
    std::vector<std::string> lines;
    int error = 0;
    if (!reports::LoadFileLines(in, lines, &error)) {
        r.Message(r.T(msg::kCannotRead) + in + "': " + std::strerror(error));
        return kExitUnexpected;
    }
    if (reports::ReportKindOf(in) != reports::ReportKind::Html) {
        // Any other file is text, as the window's Open loads it into its
        // text view; only text can be written from it.
        RefuseTableKindForText(out.kind, r);
        return WriteOutput(out, o, reports::WriteTextViewCopy(lines), r);
    }
    reports::TagCursors cursors{};
    const reports::HtmlImportResult imported = reports::ImportHtmlReport(lines, cursors, r.Lang());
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
    data.language = imported.DocumentLanguage == -1 ? r.Lang() : imported.DocumentLanguage;
    return WriteOutput(out, o, Render(data, out.kind), r);
}

void CheckConvertArguments(const Options& o) {
    if (o.positional.size() != 2) {
        throw UsageError(Tr(msg::kConvertArgs, o.lang));
    }
}

}  // namespace

Command ConvertCommand() {
    return {"convert", {}, {"--force"}, kConvertHelp, CmdConvert, CheckConvertArguments};
}

}  // namespace tav::cli
