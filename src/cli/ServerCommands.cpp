// Setting up the company archive (tavelin-cli server init|add-pc|add-reader|
// pcs), run by the server's administrator, and the two explicit repairs of
// a PC's local archive against it (tavelin-cli archive reattach|new-pc).
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "cli/ArchiveSupport.h"
#include "cli/Commands.h"
#include "cli/ServerSupport.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/PgAdmin.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/archive/postgres/ServerSync.h"

namespace tav::cli {
namespace {

// Help for the server commands, English first and Polish second. Its command list matches what
// CheckServerArguments accepts.
const CommandHelp kServerHelp{
    R"(Usage: tavelin-cli server COMMAND --server ADMIN-URI [options]

Sets up the company archive on a PostgreSQL server. Run by the server's
administrator, with an address naming a role that may create roles and owns
the database (for example the postgres superuser over the server's own
socket: sudo -u postgres tavelin-cli server init --server postgresql:///tavelin).
No other command creates or changes anything on the server.

Commands:
  init           creates the schema, the group roles and what each may do,
                 or migrates the schema of an older program (the fusions of
                 every download derived again from its own bytes); run again,
                 it renews the rights
  add-pc NAME [--generate-password] [--pc-id ID]
                 a login role NAME for one PC, which may only append its own
                 downloads; the password is read from standard input, or
                 made and shown once with --generate-password. --pc-id gives
                 the PC the chain it sent before PCs had roles of their own
                 (its local archive's PC id, as 'archive show' names it)
  add-reader NAME [--generate-password]
                 a login role NAME that may only read
  pcs            the PCs, their chains and when each last sent

Each PC then names its own role in its address (--server or TAVELIN_SERVER),
for example postgresql://NAME@archive.example.lan/tavelin, with the password
in its ~/.pgpass.
)",
    R"(Użycie: tavelin-cli server POLECENIE --server URI-ADMINISTRATORA [opcje]

Przygotowuje archiwum firmowe na serwerze PostgreSQL. Uruchamia je
administrator serwera, z adresem roli, która może tworzyć role i jest
właścicielem bazy (np. superużytkownik postgres przez gniazdo serwera:
sudo -u postgres tavelin-cli server init --server postgresql:///tavelin).
Żadne inne polecenie niczego na serwerze nie tworzy ani nie zmienia.

Polecenia:
  init           tworzy schemat, role grupowe i ich uprawnienia albo
                 przenosi schemat starszego programu (zgrzewy każdego
                 pobrania wyprowadzone na nowo z jego własnych bajtów);
                 uruchomione ponownie odnawia uprawnienia
  add-pc NAZWA [--generate-password] [--pc-id ID]
                 rola logowania NAZWA dla jednego komputera, który może
                 tylko dopisywać własne pobrania; hasło ze standardowego
                 wejścia albo utworzone i pokazane raz (--generate-password).
                 --pc-id przydziela komputerowi łańcuch wysłany, zanim
                 komputery miały własne role (id jego archiwum, jak podaje
                 'archive show')
  add-reader NAZWA [--generate-password]
                 rola logowania NAZWA tylko do odczytu
  pcs            komputery, ich łańcuchy i kiedy ostatnio wysyłały

Każdy komputer podaje potem swoją rolę w adresie (--server albo
TAVELIN_SERVER), np. postgresql://NAZWA@archiwum.firma.lan/tavelin, a hasło
w swoim ~/.pgpass.
)"};

constexpr const char* kGenerateOption = "--generate-password";
constexpr const char* kPcIdOption = "--pc-id";

std::string Filled(Reporter& r, Id id, const std::vector<std::string>& values) {
    return text::Fill(r.T(id), values);
}

// Takes the address from ServerOf. Having none is a usage error, raised before any connection is
// made.
std::string ServerAddress(const Options& o, Reporter& r) {
    const std::optional<std::string> server = ServerOf(o, r);
    if (!server) {
        throw UsageError(r.T(Id::ServerNeedsAddress));
    }
    return *server;
}

// The password of a new role: made here, or one line of standard input
// (asked for without echo on a terminal).
std::string ReadPassword(const Options& o, Reporter& r, const std::string& role, bool& generated) {
    // generated tells the caller whether to show the password afterwards. With
    // --generate-password, standard input is not read at all.
    generated = o.Has(kGenerateOption);
    if (generated) {
        return archive::GeneratePassword();
    }
    // Echo is turned off only on a terminal whose settings could be read. Piped input is read as
    // it comes, with no prompt.
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        r.Message(Filled(r, Id::ServerPasswordPrompt, {role}));
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    // The saved settings are restored after the read, whether or not a line came, so the terminal
    // echoes again.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    // Strips a trailing CR left by CRLF input: "secret\r" becomes "secret".
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    // An empty line, or end of input, is refused, so no role is created with an empty password.
    if (line.empty()) {
        throw UsageError(r.T(Id::ServerNoPassword));
    }
    return line;
}

int ServerInit(const Options& o, Reporter& r) {
    const std::string server = ServerAddress(o, r);
    const archive::InitOutcome done = archive::InitServer(server);
    // The message gives the server, the new and old schema versions, and the names of the PC
    // group, reader group and owner.
    r.Message(Filled(r, Id::ServerInitDone,
                     {server, std::to_string(done.toVersion), std::to_string(done.fromVersion),
                      done.pcs, done.readers, done.owner}));
    // Only a run that derived downloads again reports their count.
    if (done.downloads > 0) {
        r.Message(Filled(r, Id::ServerInitDerived, {std::to_string(done.downloads)}));
    }
    return kExitOk;
}

int ServerAddRole(const Options& o, Reporter& r, bool pc) {
    const std::string server = ServerAddress(o, r);
    // positional[1] exists because CheckServerArguments requires a name for add-pc and add-reader.
    const std::string& name = o.positional[1];
    // The name is checked before any password is read or the server is contacted.
    if (!archive::ValidRoleName(name)) {
        throw UsageError(r.T(Id::ServerBadRoleName) + name);
    }
    bool generated = false;
    const std::string password = ReadPassword(o, r, name, generated);
    if (pc) {
        // --pc-id, when given, is passed on as the PC id whose chain the new role takes. Without
        // it, nullopt is passed.
        archive::AddServerPc(server, name, password, o.Value(kPcIdOption));
        r.Message(Filled(r, Id::ServerPcAdded, {name}));
    } else {
        archive::AddServerReader(server, name, password);
        r.Message(Filled(r, Id::ServerReaderAdded, {name}));
    }
    // A generated password is printed once, as a result, and only after the role was created. An
    // error before this point throws and shows nothing.
    if (generated) {
        r.Result(Filled(r, Id::ServerPasswordShown, {name}) + password);
    }
    return kExitOk;
}

int ServerPcs(const Options& o, Reporter& r) {
    const std::string server = ServerAddress(o, r);
    // One tab-separated line per chain: PC role (or the no-PC text), PC id, sequence number, last
    // seen, and the chain's own name when it has one. A missing id or time prints as "-".
    for (const archive::ServerChainRow& row : archive::ListServerPcs(server)) {
        std::string line = row.pc.empty() ? r.T(Id::ServerNoPc) : row.pc;
        line += "\t" + (row.pcId.empty() ? std::string("-") : row.pcId);
        line += "\t" + std::to_string(row.seq) + "\t" + (row.lastSeen.empty() ? "-" : row.lastSeen);
        if (!row.selfName.empty()) {
            line += "\t" + PrintableText(row.selfName);
        }
        r.Result(line);
    }
    return kExitOk;
}

int CmdServer(const Options& o, Reporter& r) {
    // Relies on CheckServerArguments having run: sub is one of the four commands, so anything
    // other than init or pcs is add-pc or add-reader.
    const std::string& sub = o.positional[0];
    try {
        if (sub == "init") {
            return ServerInit(o, r);
        }
        if (sub == "pcs") {
            return ServerPcs(o, r);
        }
        return ServerAddRole(o, r, sub == "add-pc");
    } catch (const archive::ArchiveError& e) {
        r.Message(r.T(msg::kArchiveError) + e.what());
        return kExitUnexpected;
    }
}

void CheckServerArguments(const Options& o) {
    // 'server add-pc pc1 x' fails on the extra argument x. 'server add-reader r1 --pc-id 7' fails
    // on --pc-id as an unknown option.
    const std::string sub = o.positional.empty() ? std::string() : o.positional[0];
    const bool addsRole = sub == "add-pc" || sub == "add-reader";
    if (sub != "init" && sub != "pcs" && !addsRole) {
        throw UsageError(Tr(Id::ServerCommandArgs, o.lang));
    }
    if (addsRole && o.positional.size() < 2) {
        throw UsageError(Tr(Id::ServerCommandArgs, o.lang));
    }
    const std::size_t allowed = addsRole ? 2 : 1;
    if (o.positional.size() > allowed) {
        throw UsageError(Tr(msg::kExtraArgument, o.lang) + o.positional[allowed]);
    }
    // --server and --lang fit every command, --generate-password only the two role commands, and
    // --pc-id only add-pc.
    for (const std::string& option : o.given) {
        const bool fits = option == kServerOption || option == "--lang" ||
                          (option == kGenerateOption && addsRole) ||
                          (option == kPcIdOption && sub == "add-pc");
        if (!fits) {
            throw UsageError(Tr(msg::kUnknownOption, o.lang) + option);
        }
    }
}

// ------------------------------------------------------------------ archive reattach, new-pc

struct ChainRepair {
    // Holds the server address, the location of the local archive and the sync timeout; RepairOf
    // replaces the default timeout.
    std::string server;
    std::string path;
    double timeout = 10;
};

// The server is checked first, so a missing address fails before the local archive is opened. Only
// the archive's location is kept; the opened object is dropped at once.
ChainRepair RepairOf(const Options& o, Reporter& r) {
    ChainRepair repair;
    const std::optional<std::string> server = ServerOf(o, r);
    if (!server) {
        throw UsageError(r.T(Id::ArchiveNeedsServer));
    }
    repair.server = *server;
    repair.timeout = SyncTimeoutOf(o, r);
    repair.path = OpenArchiveFor(o, r)->Location();
    return repair;
}

// The downloads waiting go now, for at most --sync-timeout.
void SendNow(const ChainRepair& repair, Reporter& r) {
    const std::string path = repair.path;
    // The factory captures the path by copy and opens a new SqliteArchive on it whenever the
    // sender calls it.
    archive::BackgroundSender sender(
        repair.server, [path] { return std::make_unique<archive::SqliteArchive>(path); },
        SendOptionsFor(repair.timeout));
    // Kick starts the send, and Finish collects its outcome within the timeout.
    sender.Kick();
    const archive::SendOutcome outcome = sender.Finish(repair.timeout);
    if (const std::string conflict = archive::ConflictText(outcome.conflict, r.Lang());
        !conflict.empty()) {
        r.Message(conflict);
    }
    // The waiting count is shown only when sending stopped with downloads left, with the error in
    // parentheses when there is one.
    if (!outcome.complete && outcome.pending > 0) {
        r.Message(r.T(Id::CompanyWaiting) + std::to_string(outcome.pending) +
                  (outcome.error.empty() ? "" : " (" + outcome.error + ")"));
    }
}

}  // namespace

int ArchiveReattach(const Options& o, Reporter& r) {
    const ChainRepair repair = RepairOf(o, r);
    try {
        // The local archive is closed at the end of this block, before SendNow opens its own
        // through the factory.
        archive::SqliteArchive local(repair.path);
        const archive::ReattachOutcome done =
            archive::ReattachChain(local, repair.server, SendOptionsFor(repair.timeout));
        // Nothing copied gets its own message; otherwise the copied and relinked counts are shown.
        if (done.copied == 0) {
            r.Message(r.T(Id::ArchiveReattachNothing));
        } else {
            r.Message(Filled(r, Id::ArchiveReattached,
                             {std::to_string(done.copied), std::to_string(done.relinked)}));
        }
    } catch (const archive::ArchiveError& e) {
        r.Message(r.T(msg::kArchiveError) + e.what());
        // On an archive error, the command returns before anything is sent.
        return kExitUnexpected;
    }
    SendNow(repair, r);
    return kExitOk;
}

int ArchiveNewPc(const Options& o, Reporter& r) {
    const ChainRepair repair = RepairOf(o, r);
    try {
        archive::SqliteArchive local(repair.path);
        const archive::NewPcOutcome done =
            archive::BecomeNewPc(local, repair.server, SendOptionsFor(repair.timeout));
        // The message names the new PC id, the moved count and the old PC id.
        r.Message(Filled(r, Id::ArchiveNewPcDone,
                         {done.newPcId, std::to_string(done.moved), done.oldPcId}));
    } catch (const archive::ArchiveError& e) {
        r.Message(r.T(msg::kArchiveError) + e.what());
        return kExitUnexpected;
    }
    // Then the waiting downloads go, as after a reattach.
    SendNow(repair, r);
    return kExitOk;
}

Command ServerCommand() {
    // --server and --pc-id take values and --generate-password is a flag. CheckServerArguments
    // then limits which commands each may be used with.
    return {"server",  {kServerOption, kPcIdOption}, {kGenerateOption}, kServerHelp,
            CmdServer, CheckServerArguments};
}

}  // namespace tav::cli
