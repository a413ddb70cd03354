/*
 * Implements the erase command. It needs --yes; then it connects to the welder. When an archive is
 * in use and the welder holds records, it erases only if the archive covers them all or --force is
 * given. Reading the record count, comparing with the archive and erasing all sit inside one link
 * error handler, so a port failure at any of these steps ends with kExitLinkFailed. The welder's
 * reply then picks the message and exit status, and only an acknowledged erase returns kExitOk.
 */
#include "cli/Commands.h"

#include "cli/ArchiveSupport.h"
#include "core/archive/ArchiveLogic.h"
#include "core/link/DownloadWatch.h"
#include "core/link/WelderSearch.h"

namespace tav::cli {
namespace {

// Help text in two languages, English first and Polish second.
const CommandHelp kEraseHelp{
    R"(Usage: tavelin-cli erase [--port COMn] [--archive FILE] [--force] --yes

Erases every record in the welder's memory. Irreversible: without --yes
nothing is sent. Exit status 0 only when the welder acknowledges the erase.

The erase never destroys the only copy: unless the archive's newest complete
all-records (or whole-memory) download of this welder holds as many records
as the welder does, nothing is erased (exit status 11); download them first
(tavelin-cli download -o FILE), or give --force to erase anyway. With the
archive off (TAVELIN_ARCHIVE=off) there is nothing to compare with and the
erase goes on. Every erase is stored in the archive as an entry of the kind
"erase" (archive list).
)",
    R"(Użycie: tavelin-cli erase [--port COMn] [--archive PLIK] [--force] --yes

Wymazuje wszystkie zgrzewy z pamięci zgrzewarki. Nieodwracalne: bez --yes nic
nie jest wysyłane. Kod wyjścia 0 tylko wtedy, gdy zgrzewarka potwierdzi.

Kasowanie nigdy nie niszczy jedynej kopii: jeśli najnowsze pełne pobranie
wszystkich zgrzewów (lub całej pamięci) tej zgrzewarki w archiwum nie ma tylu
zgrzewów, ile zgrzewarka, nic nie jest kasowane (kod wyjścia 11); najpierw je
pobierz (tavelin-cli download -o PLIK) albo podaj --force, aby mimo to
skasować. Przy wyłączonym archiwum (TAVELIN_ARCHIVE=off) nie ma z czym
porównać i kasowanie się odbywa. Każde kasowanie jest zapisywane w archiwum
jako wpis rodzaju "erase" (archive list).
)"};

// Polish first, English second, as in the other Pair texts; r.T picks the one for the output
// language.
constexpr Pair kNotArchived{"; użyj --force, aby mimo to skasować.",
                            "; use --force to erase anyway."};

int CmdErase(const Options& o, Reporter& r) {
    // Without --yes nothing is done: the refusal comes before the archive path is looked up or the
    // port is opened.
    if (!o.yes) {
        r.Message(r.T(msg::kEraseRefused));
        return kExitUsage;
    }
    const StoreDownloads storing(o, r);
    // With no path the archive is off, as the help describes, and the whole comparison below is
    // skipped.
    const std::optional<std::string> path = archive::DefaultArchivePath(o.Value("--archive"));
    Link l;
    if (const int status = Connect(o, l, r); status != kExitOk) {
        return status;
    }
    link::EraseReply reply = link::EraseReply::NoAnswer;
    try {
        if (path) {
            const int held = link::QueryRecordCount(true, l.port, l.rx);
            // A count of zero or less skips the comparison, so an empty welder is erased without
            // any archive check.
            if (held > 0) {
                bool holds = false;
                try {
                    // No archive yet holds none of them.
                    const auto known = archive::OpenToCompare(*path);
                    holds = known && archive::ArchiveHoldsAll(*known, l.typeLine, held);
                } catch (const archive::ArchiveError& e) {
                    r.Message(r.T(msg::kArchiveError) + e.what());
                }
                if (!holds && !o.force) {
                    const std::string question = r.T(Id::EraseNotArchived1) + std::to_string(held) +
                                                 r.T(Id::EraseNotArchived2);
                    // The question without its last words, and how to go on.
                    r.Message(question.substr(0, question.find('.')) + r.T(kNotArchived));
                    return kExitNotArchived;
                }
                // Reached only when the archive check passed or --force was given, right before
                // the erase is sent.
                link::NoteRecordCount(l.port, held);
            }
        }
        reply = link::EraseMemoryWatched(l.port, l.rx);
    } catch (const ECommError& e) {
        r.Message(r.T(msg::kLinkFailed) + PortErrorText(e, r.Lang()));
        return kExitLinkFailed;
    }
    switch (reply) {
        case link::EraseReply::Erased:
            r.Result(r.T(Id::MemoryErased));
            return kExitOk;
        case link::EraseReply::Refused:
            r.Message(r.T(Id::EraseFailed));
            return kExitNoWelder;
        case link::EraseReply::NoAnswer:
            break;
    }
    // NoAnswer ends here, and so does any reply value the switch does not list.
    r.Message(r.T(msg::kEraseNoAnswer));
    return kExitNoWelder;
}

}  // namespace

Command EraseCommand() {
    return {"erase", {"--port", "--archive"}, {"--yes", "--force"}, kEraseHelp, CmdErase, nullptr};
}

}  // namespace tav::cli
