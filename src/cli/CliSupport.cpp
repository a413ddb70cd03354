/*
 * Shared helpers for the tavelin-cli commands: they pick the message language, turn an output file
 * name into a report kind and final path, refuse or write output files, render table data through
 * the report writers, find the welder, and hold SIGINT and SIGTERM handlers while a download runs.
 * A command usually calls ResolveOutput and CheckOverwrite first, then Connect, then Render and
 * WriteOutput. WriteOutput repeats the overwrite check itself. The handlers saved by
 * SignalsEndDownload live in one file-level array that its constructor fills and its destructor
 * reads back.
 */
#include "cli/CliSupport.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cli/Export.h"
#include "core/link/WelderSearch.h"
#include "core/platform/Cp1250.h"
#include "core/platform/StopRequest.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportFile.h"
#include "core/reports/TextReport.h"
#include "core/reports/XlsxReport.h"
#include "core/settings/Settings.h"

namespace tav::cli {
namespace {

// Compares two strings with only ASCII A–Z folded to lower case, so ".CSV" matches ".csv" but
// bytes above 0x7F are compared as they are. Strings of different lengths are unequal at once.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Why `name` does not open, for the message of a search on one port.
std::string OpenFailure(const std::string& name, std::uint8_t lang) {
    // Opens a separate port only to learn why it fails. If the open succeeds, the port is closed
    // again and the reason becomes "the port opens, but no welder answers". Connect calls this
    // only when the search opened no port at all.
    TCommPort probe;
    try {
        probe.SetPortName(name);
        probe.Open();
    } catch (const ECommError& e) {
        return PortErrorText(e, lang);
    }
    CloseQuietly(probe);
    return Tr(msg::kNoWelderAnswered, lang);
}

}  // namespace

// Language 1 picks the English half of the pair; any other value picks the Polish half.
std::string Tr(const Pair& pair, std::uint8_t lang) {
    return std::string(lang == 1 ? pair.en : pair.pl);
}

std::string Tr(Id id, std::uint8_t lang) {
    return std::string(text::For(id, lang));
}

// The text has the form "<serial port error text><Code>: <strerror of LastError>", so a failed
// open shows both the port layer's code and the system's reason.
std::string PortErrorText(const ECommError& e, std::uint8_t lang) {
    return Tr(Id::SerialPortError, lang) + std::to_string(e.Code) + ": " +
           std::strerror(static_cast<int>(e.LastError));
}

// The four extensions that name a format are matched first, case-insensitively, and keep the name
// unchanged. Any other name goes to the window's Save-as rules, which allow only HTML or text and
// may append an extension, so "report" is written as a text file with ".txt" added.
OutFile ResolveOutput(const std::string& name) {
    const std::string_view ext = reports::FileExtension(name);
    if (EqualsIgnoringCase(ext, ".csv")) {
        return {OutKind::Csv, name};
    }
    if (EqualsIgnoringCase(ext, ".json")) {
        return {OutKind::Json, name};
    }
    if (EqualsIgnoringCase(ext, ".pdf")) {
        return {OutKind::Pdf, name};
    }
    if (EqualsIgnoringCase(ext, ".xlsx")) {
        return {OutKind::Xlsx, name};
    }
    const reports::ReportKind kind = reports::ReportKindOf(name);
    return {kind == reports::ReportKind::Html ? OutKind::Html : OutKind::Text,
            reports::FinalReportFileName(name, kind)};
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link whose target is missing still counts as an
    // existing file and is refused without --force.
    return lstat(path.c_str(), &st) == 0;
}

// Refuses an existing file unless --force; kExitOk when the name may be used.
int CheckOverwrite(const OutFile& out, const Options& o, Reporter& r) {
    // With --force the file is not looked up at all.
    if (!o.force && Exists(out.path)) {
        r.Message(r.T(msg::kExists1) + out.path + r.T(msg::kExists2));
        return kExitCannotWrite;
    }
    return kExitOk;
}

// Writes through a temporary file renamed into place.
namespace {

// The signals handled while a download runs. gBeforeDownload keeps the previous action for each of
// them in the same index order.
constexpr int kStopSignals[] = {SIGINT, SIGTERM};
struct sigaction gBeforeDownload[std::size(kStopSignals)];

// The handler only records the signal. The download's receive loop checks for the request and ends
// on its own, so nothing else happens inside the signal context.
void NoteStop(int signal) {
    RequestStop(signal);
}

}  // namespace

SignalsEndDownload::SignalsEndDownload() {
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls the signal interrupts instead of letting them fail with
    // EINTR, so a port read is not mistaken for a link failure; the stop is seen through the noted
    // request instead.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        // Installs the new handler and stores the old action in the matching slot, which the
        // destructor restores.
        sigaction(kStopSignals[i], &action, &gBeforeDownload[i]);
    }
}

SignalsEndDownload::~SignalsEndDownload() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        // Puts back each saved action; nullptr because the handler being replaced is not needed.
        sigaction(kStopSignals[i], &gBeforeDownload[i], nullptr);
    }
}

// StopSignal supplies the number the handler noted, which SignalName turns into the name placed in
// the message.
std::string InterruptedMessage(Reporter& r) {
    return text::Filled(Id::DownloadInterrupted, r.Lang(), SignalName(StopSignal()));
}

// The overwrite check runs again here because a download can take long after the first check and a
// file may appear meanwhile. A write that succeeds returns kExitOk; a failed open and any other
// failed save both end with kExitCannotWrite, with the system's reason taken from `error`.
int WriteOutput(const OutFile& out, const Options& o, std::string_view bytes, Reporter& r) {
    if (const int refused = CheckOverwrite(out, o, r); refused != kExitOk) {
        return refused;
    }
    int error = 0;
    const std::uint8_t result = reports::SaveFileSafely(out.path, bytes, &error);
    if (result == reports::kSaveWritten) {
        return kExitOk;
    }
    const Id id = result == reports::kSaveOpenError ? Id::FileOpenError : Id::WriteError;
    r.Message(r.T(id) + " " + out.path + ": " + std::strerror(error));
    return kExitCannotWrite;
}

// This helper reports a refusal by throwing UsageError, never by its return value. It returns
// kExitOk only for OutKind::Text.
int RefuseTableKindForText(OutKind kind, Reporter& r) {
    if (kind == OutKind::Html) {
        throw UsageError(r.T(Id::HtmlNotForText));
    }
    if (kind != OutKind::Text) {
        throw UsageError(r.T(msg::kOnlyText));
    }
    return kExitOk;
}

// The snapshot is built by position, so the field order must follow reports::ReportSnapshot. A PDF
// gets the HTML report here, because the PDF is made from that HTML elsewhere.
std::string Render(const TableData& data, OutKind kind) {
    const reports::ReportSnapshot snapshot{data.grid,         data.company,    data.typeLine,
                                           data.downloadTime, data.periodFrom, data.periodTo,
                                           data.language};
    switch (kind) {
        case OutKind::Html:
        case OutKind::Pdf:
            return reports::WriteHtmlReport(snapshot);
        case OutKind::Text:
            return reports::WriteTextReport(snapshot);
        case OutKind::Csv:
            return WriteCsvReport(snapshot);
        case OutKind::Json:
            return WriteJsonReport(snapshot);
        case OutKind::Xlsx:
            return reports::WriteXlsxReport(snapshot);
    }
    // This is reached only for a value outside the listed enumerators, and yields an empty report.
    return {};
}

// The company name of config.cfg in the current directory, as the window
// starts with it; empty without a readable file.
std::string CompanyFromSettings() {
    SettingsRecordBytes record{};
    // Any nonzero result from ReadSettingsFile counts as "no readable file" and leaves the company
    // empty.
    if (ReadSettingsFile("config.cfg", record) != 0) {
        return {};
    }
    return SettingsCompany(record);
}

// Checks only the shape and the ranges of month and day, not the days of each month, so
// "YYYY-02-31" passes.
bool IsIsoDate(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        return false;
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date[i] < '0' || date[i] > '9') {
            return false;
        }
    }
    const int month = (date[5] - '0') * 10 + (date[6] - '0');
    const int day = (date[8] - '0') * 10 + (date[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Any ECommError from Close is swallowed, so cleanup after a failure cannot throw over the error
// already being reported.
void CloseQuietly(TCommPort& port) {
    try {
        port.Close();
    } catch (const ECommError&) {
        // The descriptor is released even when close() fails.
    }
}

// With --port only that port is tried; otherwise one search pass runs over the ports. Each port
// tried rewrites the progress line, which is cleared before any message. Every failure ends with
// the "welder not responding" message and kExitNoWelder. With --port, a line saying why comes
// before it.
int Connect(const Options& o, Link& l, Reporter& r) {
    link::SearchCallbacks callbacks;
    callbacks.tryingPort = [&r](int, const std::string& name) {
        r.Progress(r.T(msg::kSearching) + name + "?");
    };
    const link::SearchResult result = o.port ? link::SearchPort(l.port, l.rx, *o.port, callbacks)
                                             : link::SearchPass(l.port, l.rx, callbacks);
    r.EndProgress();
    if (result.welder) {
        l.typeLine = result.welder->typeLine;
        return kExitOk;
    }
    if (o.port) {
        // portsOpened of 0 means the named port never opened, so OpenFailure asks the system why;
        // otherwise it opened and stayed silent.
        const std::string reason =
            result.portsOpened == 0 ? OpenFailure(*o.port, r.Lang()) : r.T(msg::kNoWelderAnswered);
        r.Message(r.T(msg::kNoWelderOnPort) + *o.port + ": " + reason);
    }
    r.Message(r.T(Id::WelderNotResponding));
    return kExitNoWelder;
}

// Each byte is mapped to its Unicode code point first, so the test sees characters, not raw bytes.
// C0 controls, DEL and the C1 range 0x80–0x9F become blanks; an ESC byte (0x1B) becomes a space.
// The result is then converted to UTF-8, one character per input byte.
std::string PrintableText(std::string_view cp1250Bytes) {
    std::string clean(cp1250Bytes);
    for (char& c : clean) {
        const char16_t code = cp1250::ToUnicode(static_cast<std::uint8_t>(c));
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            c = ' ';
        }
    }
    return cp1250::ToUtf8(clean);
}

}  // namespace tav::cli
