/*
 * Runs the text command: it checks the output file, sets up local storing, sending to the server
 * and signal handling, connects, and collects the welder's text lines through TextCollector until
 * RunTextDownload ends. A complete reception is written as the window's text view. A link failure,
 * signal or overrun ends in the partial lambda, which reports the line count and writes the lines
 * only with --keep-partial. The guards are destroyed in reverse order at every return, so the link
 * closes before the sending is waited for.
 */
#include "cli/Commands.h"

#include "cli/ArchiveSupport.h"
#include "cli/ServerSupport.h"
#include "core/link/TextReception.h"
#include "core/platform/StopRequest.h"
#include "core/reports/TextReport.h"

namespace tav::cli {
namespace {

// CommandHelp takes the English help first and the Polish second, the reverse of a Pair.
const CommandHelp kTextHelp{
    R"(Usage: tavelin-cli text [--port COMn] [--memory] [--force] [--keep-partial] -o FILE

Downloads the welder's own text report of all fusions (with --memory: the
whole memory; this waits 10 seconds after the last byte) and writes it as the
window writes its text view (".txt" is appended when the name lacks it).
The download is stored in the archive as every download is (--archive FILE
chooses the archive; see 'download --help'). Exit status 7 when the link
fails, or the welder sends more than a download takes (a line without an
end, too many lines, too much, too long): the file is written only with
--keep-partial. SIGINT (Ctrl+C) or SIGTERM stops the download, which is
stored as interrupted; exit status 128 + the signal (130, 143), the file only
with --keep-partial.
)",
    R"(Użycie: tavelin-cli text [--port COMn] [--memory] [--force] [--keep-partial] -o PLIK

Pobiera raport tekstowy zgrzewarki ze wszystkimi zgrzewami (z --memory: całą
zawartość pamięci; czeka 10 sekund po ostatnim bajcie) i zapisuje go tak, jak
okno zapisuje widok tekstu (do nazwy bez ".txt" dopisywane jest ".txt").
Pobranie jest zapisywane w archiwum jak każde pobranie (--archive PLIK
wybiera archiwum; zob. 'download --help'). Kod wyjścia 7 przy awarii łącza
albo gdy zgrzewarka wysyła więcej, niż mieści pobieranie (linię bez końca,
za dużo linii, za dużo danych, za długo): plik tylko z --keep-partial.
SIGINT (Ctrl+C) lub SIGTERM zatrzymuje pobieranie, zapisywane jako
przerwane; kod wyjścia 128 + numer sygnału (130, 143), plik tylko z
--keep-partial.
)"};

// Collects the lines of a text download.
class TextCollector final : public link::TextLineSink {
  public:
    explicit TextCollector(Reporter& r) : r_(r) {}
    void AddLine(std::string_view line) override {
        lines.emplace_back(line);
        r_.Progress(r_.T(msg::kLinesReceived) + std::to_string(lines.size()));
    }
    // Records which limit the welder overran; CmdText passes it to OverrunMessage.
    void BoundReached(link::Overrun what) override { bound = what; }
    std::vector<std::string> lines;
    link::Overrun bound = link::Overrun::None;

  private:
    Reporter& r_;
};

int CmdText(const Options& o, Reporter& r) {
    if (!o.output) {
        throw UsageError(r.T(msg::kNeedOutput));
    }
    // The output is resolved and checked before anything touches the link, so a refused overwrite
    // or table kind ends the command without a download.
    const OutFile out = ResolveOutput(*o.output);
    RefuseTableKindForText(out.kind, r);
    if (const int refused = CheckOverwrite(out, o, r); refused != kExitOk) {
        return refused;
    }
    // StoreDownloads is built before SendToServer so its observer stores each download before the
    // sender is kicked to send it.
    const StoreDownloads storing(o, r);
    const SendToServer sending(o, r);
    const SignalsEndDownload signals;
    Link l;
    if (const int status = Connect(o, l, r); status != kExitOk) {
        return status;
    }
    const auto kind =
        o.memory ? link::TextDownloadKind::WholeMemory : link::TextDownloadKind::AllFusions;
    TextCollector collector(r);
    std::string accumulator;
    // What was received, as far as it goes: written only with --keep-partial.
    const auto partial = [&](int status) {
        r.Message(r.T(msg::kLinesReceived) + std::to_string(collector.lines.size()));
        if (!o.keepPartial) {
            r.Message(r.T(msg::kPartialNotWritten));
            return status;
        }
        if (WriteOutput(out, o, reports::WriteTextViewCopy(collector.lines), r) == kExitOk) {
            r.Message(r.T(msg::kPartialWritten) + out.path);
        }
        return status;
    };
    link::TextReceptionEnd end = link::TextReceptionEnd::Silence;
    try {
        end = link::RunTextDownload(l.port, l.rx, kind, accumulator, collector);
    } catch (const ECommError& e) {
        r.Message(r.T(msg::kLinkFailed) + PortErrorText(e, r.Lang()));
        return partial(kExitLinkFailed);
    }
    if (end == link::TextReceptionEnd::Interrupted) {
        r.Message(InterruptedMessage(r));
        // The exit status is 128 plus the stopping signal: SIGINT 2 gives 130, SIGTERM 15 gives
        // 143.
        return partial(kExitSignalBase + StopSignal());
    }
    if (end == link::TextReceptionEnd::Overrun) {
        r.Message(link::OverrunMessage(
            collector.bound, false, static_cast<std::int32_t>(collector.lines.size()), r.Lang()));
        return partial(kExitLinkFailed);
    }
    // A reception that ended with no line at all means the welder did not answer; nothing is
    // written.
    if (collector.lines.empty()) {
        r.Message(r.T(Id::WelderNotResponding));
        return kExitNoWelder;
    }
    if (const int written = WriteOutput(out, o, reports::WriteTextViewCopy(collector.lines), r);
        written != kExitOk) {
        return written;
    }
    r.Message(r.T(msg::kSaved1) + std::to_string(collector.lines.size()) + r.T(msg::kSavedLines) +
              out.path);
    return kExitOk;
}

}  // namespace

// The name, the options taking values, the flags, help, handler and no argument check; --local is
// not accepted here.
Command TextCommand() {
    return {"text",
            {"--port", "--output", "--archive", kServerOption, kSyncTimeoutOption},
            {"--memory", "--force", "--keep-partial"},
            kTextHelp,
            CmdText,
            nullptr};
}

}  // namespace tav::cli
