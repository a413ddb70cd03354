// verify: a fusion report compared with the archived fusions, the result
// grouped (values changed, site IDs renamed, fusions moved, rows unknown,
// fusions of the report's download missing), as text or JSON.
#include <cstring>

#include "cli/ArchiveHelp.h"
#include "cli/ArchiveSupport.h"
#include "cli/Commands.h"
#include "cli/ServerSupport.h"
#include "core/archive/ArchiveLogic.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/ReportFile.h"

namespace tav::cli {
namespace {

constexpr Pair kVerifyArgs{"verify wymaga jednego pliku raportu", "verify needs one report file"};

// Refuses zero or several report files; CmdVerify takes positional[0] as the one report.
void CheckVerifyArguments(const Options& o) {
    if (o.positional.size() != 1) {
        throw UsageError(Tr(kVerifyArgs, o.lang));
    }
}

int CmdVerify(const Options& o, Reporter& r) {
    const std::string& path = o.positional[0];
    std::vector<std::string> lines;
    int error = 0;
    if (!reports::LoadFileLines(path, lines, &error)) {
        // error holds the system error code LoadFileLines gives back.
        r.Message(r.T(msg::kCannotRead) + path + "': " + std::strerror(error));
        return kExitUnexpected;
    }
    // The report is read as HTML when its file kind is Html, otherwise as text.
    const std::optional<archive::ReportToVerify> report = archive::ReadReportToVerify(
        lines, reports::ReportKindOf(path) == reports::ReportKind::Html, r.Lang());
    if (!report) {
        r.Message(r.T(Id::NotAReport));
        return kExitNotAReport;
    }
    archive::VerifyResult result;
    try {
        // Opening the archive sits inside the try, so an unreachable server is handled by
        // ArchiveFailure like any other archive error; the archive is released after verifying,
        // before the result is printed.
        auto a = OpenAnsweringArchive(o, r);
        result = archive::VerifyReport(*a, *report);
    } catch (const archive::ArchiveError& e) {
        return ArchiveFailure(e, o, r);
    }
    r.Raw(o.Has("--json") ? archive::VerifyJson(result, r.Lang())
                          : archive::VerifyText(result, r.Lang()));
    // The result is printed in either case; a mismatch changes only the exit status.
    return result.Matches() ? kExitOk : kExitVerifyMismatch;
}

}  // namespace

Command VerifyCommand() {
    return {"verify",
            {"--archive", kServerOption, kSyncTimeoutOption},
            {"--json", kLocalOption},
            kVerifyHelp,
            CmdVerify,
            CheckVerifyArguments};
}

}  // namespace tav::cli
