#include "cli/Commands.h"

#include "core/link/WelderSearch.h"

namespace tav::cli {
namespace {

const CommandHelp kEraseHelp{
    R"(Usage: tavelin-cli erase [--port COMn] --yes

Erases every record in the welder's memory. Irreversible: without --yes
nothing is sent. Exit status 0 only when the welder acknowledges the erase.
)",
    R"(Użycie: tavelin-cli erase [--port COMn] --yes

Wymazuje wszystkie zgrzewy z pamięci zgrzewarki. Nieodwracalne: bez --yes nic
nie jest wysyłane. Kod wyjścia 0 tylko wtedy, gdy zgrzewarka potwierdzi.
)"};

int CmdErase(const Options& o, Reporter& r) {
    if (!o.yes) {
        r.Message(r.T(msg::kEraseRefused));
        return kExitUsage;
    }
    Link l;
    if (const int status = Connect(o, l, r); status != kExitOk) {
        return status;
    }
    link::EraseReply reply = link::EraseReply::NoAnswer;
    try {
        reply = link::EraseMemory(l.port, l.rx);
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
    r.Message(r.T(msg::kEraseNoAnswer));
    return kExitNoWelder;
}

}  // namespace

Command EraseCommand() {
    return {"erase", {"--port"}, {"--yes"}, kEraseHelp, CmdErase, nullptr};
}

}  // namespace tav::cli
