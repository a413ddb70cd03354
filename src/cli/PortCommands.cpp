/*
 * Implements two commands that touch serial ports. The ports command lists each search port with
 * the device its name resolves to and whether the port opens. The find command runs the shared
 * Connect search and prints the port and type line of the welder that answered. find passes on
 * Connect's status when the search fails.
 */
#include "cli/Commands.h"

#include <cstring>
#include <optional>

#include "core/link/WelderSearch.h"
#include "core/platform/PortNames.h"

namespace tav::cli {
namespace {

const CommandHelp kPortsHelp{
    R"(Usage: tavelin-cli ports

Lists the port names COM1..COM20 as this machine resolves them: the device
behind each name (or none) and whether it opens.
)",
    R"(Użycie: tavelin-cli ports

Wypisuje nazwy portów COM1..COM20 tak, jak rozwiązuje je ten komputer:
urządzenie za każdą nazwą (albo brak) i czy port się otwiera.
)"};

const CommandHelp kFindHelp{
    R"(Usage: tavelin-cli find [--port COMn]

Searches for the welder as the window's connect command does: one pass over
COM1..COM20, or only the named port. Prints the port and the welder's type
line. Exit status 3 when no welder answers.
)",
    R"(Użycie: tavelin-cli find [--port COMn]

Szuka zgrzewarki tak jak polecenie połączenia w oknie: jedno przejście po
COM1..COM20 albo tylko podany port. Wypisuje port i linię typu zgrzewarki.
Kod wyjścia 3, gdy żadna zgrzewarka nie odpowiada.
)"};

int CmdPorts(const Options& /*o*/, Reporter& r) {
    for (int n = link::kFirstSearchPort; n <= kPortCount; ++n) {
        const std::string name = link::SearchPortName(n);
        const std::optional<std::string> device = ResolvePortName(name);
        // One-digit port numbers get one blank more, so the device column lines up across COM9 and
        // COM10.
        std::string line = name + (n < 10 ? "   " : "  ");
        // A name that resolves to no device is listed without trying to open it.
        if (!device) {
            line += r.T(msg::kNone);
            r.Result(line);
            continue;
        }
        line += *device + "  ";
        TCommPort port;
        try {
            port.SetPortName(name);
            port.Open();
            line += r.T(msg::kOpens);
        } catch (const ECommError& e) {
            // LastError is read as an errno value for strerror.
            line += r.T(msg::kDoesNotOpen) + std::strerror(static_cast<int>(e.LastError));
        }
        // Closed whether or not Open succeeded, before the next port is tried.
        CloseQuietly(port);
        r.Result(line);
    }
    return kExitOk;
}

int CmdFind(const Options& o, Reporter& r) {
    Link l;
    if (const int status = Connect(o, l, r); status != kExitOk) {
        return status;
    }
    r.Result(l.port.GetPortName() + "  " + PrintableText(l.typeLine));
    return kExitOk;
}

}  // namespace

Command PortsCommand() {
    return {"ports", {}, {}, kPortsHelp, CmdPorts, nullptr};
}

Command FindCommand() {
    return {"find", {"--port"}, {}, kFindHelp, CmdFind, nullptr};
}

}  // namespace tav::cli
