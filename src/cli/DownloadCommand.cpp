/*
 * Runs the download command. It checks the options, opens the archive for --new, finds the welder,
 * asks how many records it holds and receives the table. TableCollector feeds each line into
 * RecordTableState and the grid. The way the reception ended then sets the exit status and whether
 * a report is written. StoreDownloads, SendToServer and SignalsEndDownload are constructed before
 * the welder is searched and stay alive until the command returns. With --new, the rows received
 * are compared with the archive, using the last download id held before this one.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "cli/PdfOutput.h"

#include "cli/ArchiveSupport.h"
#include "cli/ServerSupport.h"
#include "core/archive/ArchiveLogic.h"
#include "core/link/TextReception.h"
#include "core/platform/Cp1250.h"
#include "core/platform/StopRequest.h"
#include "core/platform/Tick.h"
#include "core/records/RecordTable.h"
#include "core/records/TableDownload.h"
#include "core/records/TableReception.h"

namespace tav::cli {
namespace {

const CommandHelp kDownloadHelp{
    R"(Usage: tavelin-cli download [--port COMn] [--from YYYY-MM-DD --to YYYY-MM-DD | --new]
                            [--company NAME] [--force] [--keep-partial]
                            [--paper a4|letter] [--portrait] -o FILE

Downloads all records, or the records of a period, into a report. The kind
follows the file name: .htm/.html an HTML report, .csv CSV (UTF-8 with a
byte-order mark), .json JSON, .xlsx a spreadsheet, .pdf the printed pages
as PDF, anything else
the text report (".txt" is appended when the name lacks it, ".htm" when an
HTML name lacks it).

  --port COMn      use this port instead of searching COM1..COM20
  --from, --to     the period, both dates included
  --new            only the new records: the period from the date of the
                   newest fusion the archive holds from a welder of the same
                   type (today when it holds none) to today; says how many
                   fusions were not in the archive before
  --company NAME   company name in the report (default: from config.cfg in
                   the current directory, if there is one)
  -o, --output FILE  the report file
  --force          replace an existing file
  --keep-partial   write the records received when the link fails
  --archive FILE   the archive the download is stored in (default: the
                   TAVELIN_ARCHIVE file, else ~/.local/share/tavelin/
                   archive.sqlite; TAVELIN_ARCHIVE=off stores nothing)
  --paper a4|letter  the PDF's paper (default a4)
  --portrait       a PDF in portrait instead of landscape
  --server URI     also send it to the company archive on this PostgreSQL
                   server (default TAVELIN_SERVER)
  --sync-timeout SECONDS  wait at most this long for the sending (10)

Exit status 4 when fewer or more records arrived than the welder announced,
or header lines are missing (the report is written); 7 when the link fails
during the download, or the welder sends more than a download takes (more
records than it announced, a line without an end, too much, too long): the
report is written only with --keep-partial. SIGINT (Ctrl+C) or SIGTERM stops
the download, which is stored as interrupted; exit status 128 + the signal
(130, 143), the report only with --keep-partial.
)",
    R"(Użycie: tavelin-cli download [--port COMn] [--from RRRR-MM-DD --to RRRR-MM-DD | --new]
                            [--company NAZWA] [--force] [--keep-partial]
                            [--paper a4|letter] [--portrait] -o PLIK

Pobiera wszystkie zgrzewy albo zgrzewy z okresu do raportu. Rodzaj raportu
wynika z nazwy pliku: .htm/.html raport HTML, .csv CSV (UTF-8 ze znacznikiem
BOM), .json JSON, .xlsx arkusz kalkulacyjny, .pdf strony wydruku jako PDF,
inne raport tekstowy (do
nazwy bez ".txt" dopisywane jest ".txt", do nazwy HTML bez ".htm" - ".htm").

  --port COMn      ten port zamiast szukania po COM1..COM20
  --from, --to     okres, obie daty włącznie
  --new            tylko nowe zgrzewy: okres od daty najnowszego zgrzewu
                   zgrzewarki tego samego typu w archiwum (od dziś, gdy
                   archiwum go nie ma) do dziś; podaje, ilu zgrzewów nie
                   było wcześniej w archiwum
  --company NAZWA  nazwa firmy w raporcie (domyślnie z config.cfg w bieżącym
                   katalogu, jeśli jest)
  -o, --output PLIK  plik raportu
  --force          zastępuje istniejący plik
  --keep-partial   zapisuje odebrane zgrzewy, gdy łącze zawiedzie
  --archive PLIK   archiwum, w którym zapisywane jest pobranie (domyślnie
                   plik TAVELIN_ARCHIVE, inaczej ~/.local/share/tavelin/
                   archive.sqlite; TAVELIN_ARCHIVE=off nic nie zapisuje)
  --paper a4|letter  format papieru PDF (domyślnie a4)
  --portrait       PDF w orientacji pionowej zamiast poziomej
  --server URI     wysyła je też do archiwum firmowego na tym serwerze
                   PostgreSQL (domyślnie TAVELIN_SERVER)
  --sync-timeout SEKUNDY  najdłuższe czekanie na wysłanie (10)

Kod wyjścia 4, gdy dotarło mniej lub więcej zgrzewów, niż podała zgrzewarka,
albo brak linii nagłówka (raport jest zapisany); 7 przy awarii łącza w
trakcie pobierania albo gdy zgrzewarka wysyła więcej, niż mieści pobieranie
(więcej zgrzewów, niż zapowiedziała, linię bez końca, za dużo, za długo):
raport tylko z --keep-partial. SIGINT (Ctrl+C) lub SIGTERM zatrzymuje
pobieranie, zapisywane jako przerwane; kod wyjścia 128 + numer sygnału
(130, 143), raport tylko z --keep-partial.
)"};

// the window applies it to its grid.
class TableCollector final : public records::TableLineSink {
  public:
    // The line sink RunTableDownload drives. It applies each line to the shared state and grid,
    // copies the type line and download time when a line carries them, and remembers which limit
    // an overrun hit.
    TableCollector(TableData& data, records::RecordTableState& state, Reporter& r)
        : data_(data), state_(state), r_(r) {}

    std::uint8_t ParseRecordLine(std::string_view line) override {
        records::LineEffects effects;
        const std::uint8_t result =
            records::ApplyRecordLine(state_, data_.grid, line, GetTickCount(), effects);
        if (effects.typeLineStatus) {
            data_.typeLine = *effects.typeLineStatus;
        }
        if (effects.downloadTime) {
            data_.downloadTime = *effects.downloadTime;
        }
        return result;
    }
    std::uint32_t LastLineTick() const override { return state_.LastLineTick; }
    void Pump() override {
        // shown_ starts at -1, so the first Pump shows the count even when it is still 0. Later
        // calls redraw only when the count has changed.
        if (state_.RecordsParsed != shown_) {
            shown_ = state_.RecordsParsed;
            r_.Progress(r_.T(msg::kRecordsReceived) + std::to_string(shown_));
        }
    }
    void BoundReached(link::Overrun what) override { bound = what; }

    link::Overrun bound = link::Overrun::None;

  private:
    TableData& data_;
    records::RecordTableState& state_;
    Reporter& r_;
    std::int32_t shown_ = -1;
};

constexpr Pair kNewWithPeriod{"--new wyklucza --from i --to", "--new excludes --from and --to"};
constexpr Pair kNewFromToday{
    "Archiwum nie zawiera zgrzewów z tej zgrzewarki, więc nowe zgrzewy liczone są od dziś "
    "(wszystkie zgrzewy: download bez --new).",
    "The archive holds no fusion from this welder, so new records are counted from today "
    "(all records: download without --new)."};
constexpr Pair kNewPeriod{"Nowe zgrzewy z okresu ", "New records of the period "};

// Today's local date, "YYYY-MM-DD".
std::string TodayIso() {
    // localtime_r gives the local calendar date, not UTC, so "today" follows the machine's time
    // zone.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    return buffer;
}

int CmdDownload(const Options& o, Reporter& r) {
    if (!o.output) {
        throw UsageError(r.T(msg::kNeedOutput));
    }
    // --new has no field in Options and is read from the set of options given.
    const bool onlyNew = o.Has("--new");
    if (onlyNew && (o.from || o.to)) {
        throw UsageError(r.T(kNewWithPeriod));
    }
    // The archive the new records are told from, opened before the welder
    // is asked anything.
    // (None yet: every fusion is new.)
    std::unique_ptr<archive::SqliteArchive> known = onlyNew ? OpenArchiveToCompare(o, r) : nullptr;
    // --new counts as a period download, so the count check against the announced total is skipped
    // for it too.
    const bool period = onlyNew || o.from.has_value() || o.to.has_value();
    if (o.from.has_value() != o.to.has_value()) {
        throw UsageError(r.T(msg::kPeriodBoth));
    }
    std::optional<link::Frame> periodFrame;
    if (o.from && o.to) {
        if (!IsIsoDate(*o.from) || !IsIsoDate(*o.to)) {
            // The message names the first invalid date: if --from is valid, --to must be the bad
            // one.
            throw UsageError(r.T(Id::InvalidDate) + " " + (IsIsoDate(*o.from) ? *o.to : *o.from));
        }
        // Comparing the strings works because both dates are fixed-width and zero-padded, so
        // "YYYY-01-09" sorts before "YYYY-01-10".
        if (*o.from > *o.to) {
            throw UsageError(r.T(Id::FromAfterTo));
        }
        periodFrame = link::MakePeriodFrame(*o.from, *o.to);
    }
    const OutFile out = ResolveOutput(*o.output);
    // An existing file is refused before any port is opened, so the welder is never contacted for
    // a report that cannot be written.
    if (const int refused = CheckOverwrite(out, o, r); refused != kExitOk) {
        return refused;
    }

    TableData data;
    // A --company value arrives as UTF-8 and is converted to Windows-1250, the encoding
    // TableData.company holds.
    data.company = o.company ? cp1250::FromUtf8(*o.company) : CompanyFromSettings();
    records::RecordTableState state;
    state.InterfaceLanguage = r.Lang();

    const StoreDownloads storing(o, r);
    const SendToServer sending(o, r);
    const SignalsEndDownload signals;
    Link l;
    if (const int status = Connect(o, l, r); status != kExitOk) {
        return status;
    }
    std::int64_t before = 0;
    std::string newFrom;
    // The period starts at the newest archived fusion date for this type line when that date is
    // earlier than today; otherwise it starts today. For example, newest "YYYY-03-02" with today
    // "YYYY-03-05" asks for 03-02 to 03-05, and a newest date after today falls back to today.
    if (onlyNew) {
        const std::string today = TodayIso();
        const std::optional<std::string> newest =
            known ? archive::NewestFusionDate(*known, l.typeLine) : std::nullopt;
        if (!newest) {
            r.Message(r.T(kNewFromToday));
        }
        newFrom = newest && *newest < today ? *newest : today;
        r.Message(r.T(kNewPeriod) + newFrom + " - " + today);
        periodFrame = link::MakePeriodFrame(newFrom, today);
        // The latest download id before this one. NewFusionRows later uses it to tell rows already
        // stored from rows first stored by this download; it is 0 without an archive.
        before = known ? archive::LatestDownloadId(*known) : 0;
    }

    TableCollector collector(data, state, r);
    records::ReceptionEnd end = records::ReceptionEnd::Silence;
    int announced = 0;
    try {
        // 0 means an empty memory and -1 no answer. Any other value is the announced count, which
        // also bounds the reception through TableLimits. -2 is never returned here; it is set by
        // the catch below.
        announced = link::QueryRecordCount(true, l.port, l.rx);
        if (announced == 0) {
            r.Message(r.T(Id::NoDataInMemory));
            return kExitOk;
        }
        if (announced == -1) {
            r.Message(r.T(Id::WelderNotResponding));
            return kExitNoWelder;
        }
        // The period's records are some of those the welder holds.
        end = records::RunTableDownload(
            l.port, l.rx, periodFrame ? *periodFrame : link::MakeFrame(link::kAllRecordsTemplate),
            period ? records::TableDownloadKind::Period : records::TableDownloadKind::AllRecords,
            state, data.grid, collector, {}, link::TableLimits(announced));
    } catch (const ECommError& e) {
        // A port error is treated like a silent welder. announced = -2 suppresses the "fell
        // silent" line, because the link failure was just reported.
        r.Message(r.T(msg::kLinkFailed) + PortErrorText(e, r.Lang()));
        end = records::ReceptionEnd::Silence;
        announced = -2;  // marks the port failure below
    }

    // Period and language are taken from the state only after reception ends, and rendering waits
    // until a file is actually written.
    const auto finish = [&]() {
        data.periodFrom = state.PeriodFrom;
        data.periodTo = state.PeriodTo;
        data.language =
            state.DocumentLanguage == -1 ? state.InterfaceLanguage : state.DocumentLanguage;
        return RenderTableOutput(data, out, o, r);
    };
    const std::string received = r.T(msg::kRecordsReceived) + std::to_string(state.RecordsParsed);

    // These three ends leave the download unfinished. An interrupt exits with 128 plus the signal
    // (SIGINT 2 gives 130); silence and overrun exit with 7. Without --keep-partial nothing is
    // written.
    if (end == records::ReceptionEnd::Silence || end == records::ReceptionEnd::Overrun ||
        end == records::ReceptionEnd::Interrupted) {
        const int status = end == records::ReceptionEnd::Interrupted
                               ? kExitSignalBase + StopSignal()
                               : kExitLinkFailed;
        if (end == records::ReceptionEnd::Interrupted) {
            r.Message(InterruptedMessage(r));
        } else if (end == records::ReceptionEnd::Overrun) {
            r.Message(link::OverrunMessage(collector.bound, true, state.RecordsParsed, r.Lang()));
        } else if (announced != -2) {
            r.Message(r.T(Id::WelderNotResponding) + " (" + r.T(msg::kWelderFellSilent) + ")");
        }
        r.Message(received);
        if (!o.keepPartial) {
            r.Message(r.T(msg::kPartialNotWritten));
            return status;
        }
        DropOpenRow(data.grid);
        // The failing status is returned even when the partial report is written; a failed write
        // reports its own message.
        if (WriteOutput(out, o, finish(), r) == kExitOk) {
            r.Message(r.T(msg::kPartialWritten) + out.path);
        }
        return status;
    }
    // With a period, NoData ends successfully without a file. Without a period, the message is
    // shown and the report is still written, and the count check below then flags the missing
    // records.
    if (end == records::ReceptionEnd::NoData) {
        if (period) {
            r.Message(r.T(Id::NoFusionsInPeriod));
            if (onlyNew) {
                r.Message(text::NewFusions(0, r.Lang()));
            }
            return kExitOk;
        }
        r.Message(r.T(Id::NoFusionsInMemory));
    }

    int status = kExitOk;
    // The count is compared only for a full download, since a period returns just part of the
    // memory. 118 parsed of 120 announced gives exit 4, but the report is still written.
    if (!period && state.RecordsParsed != announced) {
        r.Message(r.T(Id::CountMismatch1) + std::to_string(state.RecordsParsed) +
                  r.T(Id::CountMismatch2) + std::to_string(announced) + r.T(Id::CountMismatch3));
        status = kExitIncomplete;
    } else if (const auto warning = records::CheckHeaderLines(state)) {
        r.Message(r.Lang() == 1 ? warning->english : warning->polish);
        status = kExitIncomplete;
    }
    // A failed write returns kExitCannotWrite in place of kExitIncomplete.
    if (const int written = WriteOutput(out, o, finish(), r); written != kExitOk) {
        return written;
    }
    if (status == kExitIncomplete) {
        r.Message(r.T(msg::kIncompleteWritten) + out.path);
    } else {
        r.Message(r.T(msg::kSaved1) + std::to_string(state.RecordsParsed) +
                  r.T(msg::kSavedRecords) + out.path);
    }
    // known is null when no archive existed at the start. before stayed 0 in that case, so every
    // row this download stored can count as new.
    if (onlyNew && !known) {
        // The download just stored made the archive.
        known = OpenArchiveToCompare(o, r);
    }
    if (onlyNew && known) {
        const std::vector<bool> fresh =
            archive::NewFusionRows(*known, l.typeLine, data.grid, before, newFrom);
        // The number of grid rows NewFusionRows marks true is the number of fusions new to the
        // archive.
        r.Message(text::NewFusions(static_cast<int>(std::count(fresh.begin(), fresh.end(), true)),
                                   r.Lang()));
    }
    return status;
}

// No positional arguments; a valid --paper.
void CheckDownloadArguments(const Options& o) {
    // A download takes no positional argument; the first stray one is named in the error.
    if (!o.positional.empty()) {
        throw UsageError(Tr(msg::kExtraArgument, o.lang) + o.positional.front());
    }
    CheckPdfOptions(o);
}

}  // namespace

Command DownloadCommand() {
    // kServerOption and kSyncTimeoutOption take values like the other value options; --new is a
    // flag read through Options::Has.
    return {"download",
            {"--port", "--from", "--to", "--company", "--output", "--archive", "--paper",
             kServerOption, kSyncTimeoutOption},
            {"--force", "--keep-partial", "--portrait", "--new"},
            kDownloadHelp,
            CmdDownload,
            CheckDownloadArguments};
}

}  // namespace tav::cli
