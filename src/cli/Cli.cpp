// The command line of tavelin-cli: the general help, the list of commands,
// the option parsing and the run of one command with its exit status. The
// commands themselves are in their own files (Commands.h).
#include "cli/Cli.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <set>
#include <string_view>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/platform/StopRequest.h"

namespace tav::cli {
namespace {

// ------------------------------------------------------------------ help

constexpr std::string_view kHelpEn = R"(Usage: tavelin-cli [--lang pl|en] COMMAND [options]

Downloads fusion records from the welder and converts fusion reports, without
a window. Every command writes exactly what the program's window writes.

Commands:
  ports      list COM1..COM20: the device behind each and whether it opens
  find       search for the welder and print its port and type line
  download   download the records as a report (HTML, text, CSV or JSON)
  text       download the welder's own text report
  erase      erase the welder's memory (needs --yes)
  convert    convert a report file into another kind
  archive    the archive of every download: list, show, export, fusions,
             check, stats; reattach, new-pc against the company server
  verify     compare a fusion report with the archived fusions
  server     set up the company archive on a PostgreSQL server: init,
             add-pc, add-reader, pcs (for its administrator)

Options for every command:
  --lang pl|en   language of the messages (default en)
  -h, --help     help for the tool, or for a command after its name
  --version      print the version

Exit status: 0 done, 1 unexpected error, 2 wrong usage, 3 no welder answered,
4 records or header lines missing (the report is still written), 5 the output
file cannot be written, 6 not a fusion report, 7 the link failed during the
command, 8 verify: the report differs from the archive, 9 archive check: the
archive was changed or is damaged, 10 there is no archive yet, 11 erase: the
archive does not hold all the welder's records (nothing erased).

Run 'tavelin-cli COMMAND --help' for the options of a command.
)";

// kHelpEn and kHelpPl are the general help, printed by RunCli only when --help or -h comes with no
// command. Both list the same commands and exit statuses, and scripts test those numbers, so the
// two texts change together with any status a command returns.
constexpr std::string_view kHelpPl = R"(Użycie: tavelin-cli [--lang pl|en] POLECENIE [opcje]

Pobiera zgrzewy ze zgrzewarki i przekształca raporty zgrzewania bez okna
programu. Każde polecenie zapisuje dokładnie to, co zapisuje okno programu.

Polecenia:
  ports      lista COM1..COM20: urządzenie za każdą nazwą i czy się otwiera
  find       szuka zgrzewarki, wypisuje jej port i linię typu
  download   pobiera zgrzewy jako raport (HTML, tekst, CSV lub JSON)
  text       pobiera raport tekstowy zgrzewarki
  erase      wymazuje pamięć zgrzewarki (wymaga --yes)
  convert    przekształca plik raportu w raport innego rodzaju
  archive    archiwum wszystkich pobrań: list, show, export, fusions,
             check, stats; reattach, new-pc wobec serwera firmowego
  verify     porównuje raport zgrzewania ze zgrzewami w archiwum
  server     przygotowuje archiwum firmowe na serwerze PostgreSQL: init,
             add-pc, add-reader, pcs (dla jego administratora)

Opcje wszystkich poleceń:
  --lang pl|en   język komunikatów (domyślnie en)
  -h, --help     pomoc do programu albo, po nazwie polecenia, do polecenia
  --version      wypisuje wersję

Kod wyjścia: 0 gotowe, 1 nieoczekiwany błąd, 2 błędne użycie, 3 zgrzewarka nie
odpowiada, 4 brak części zgrzewów lub linii nagłówka (raport jest zapisany),
5 nie można zapisać pliku wynikowego, 6 to nie jest raport zgrzewania,
7 awaria łącza w trakcie polecenia, 8 verify: raport niezgodny z archiwum,
9 archive check: archiwum zostało zmienione lub jest uszkodzone, 10 nie ma
jeszcze archiwum, 11 erase: archiwum nie zawiera wszystkich zgrzewów
zgrzewarki (nic nie skasowano).

Opcje polecenia: tavelin-cli POLECENIE --help
)";

// ------------------------------------------------------------------ command line

// The commands, in the order of the help.
const std::vector<Command>& AllCommands() {
    // A function-local static is built once, on the first call, and lives until program exit, so
    // the pointers FindCommandNamed hands out stay valid. The same list supplies every option
    // ParseCommandLine knows.
    static const std::vector<Command> commands = {
        PortsCommand(),   FindCommand(),    DownloadCommand(), TextCommand(),   EraseCommand(),
        ConvertCommand(), ArchiveCommand(), VerifyCommand(),   ServerCommand(),
    };
    return commands;
}

const Command* FindCommandNamed(std::string_view name) {
    for (const Command& command : AllCommands()) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

// The language is needed for the very first message, so it is looked for
// before anything else is parsed.
std::uint8_t PreScanLanguage(const std::vector<std::string>& args) {
    // Returns 0 (Polish) at the first --lang pl or --lang=pl found, otherwise 1 (English).
    // ParseCommandLine later sets the language from the last --lang, so this value only serves
    // messages for errors raised while parsing. For "--lang=pl", the substring after the seven
    // characters of "--lang=" is "pl", giving 0.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view value;
        if (args[i] == "--lang" && i + 1 < args.size()) {
            value = args[i + 1];
        } else if (args[i].starts_with("--lang=")) {
            value = std::string_view(args[i]).substr(7);
        }
        if (value == "pl") {
            return 0;
        }
    }
    return 1;
}

// A name starting with "/" is taken as a device path with no further check. Otherwise it must be
// COM plus one or two digits, with no leading zero, naming 1 to kPortCount. "COM3" passes, "COM07"
// fails on its zero, and "COM" fails on length.
bool IsPortName(std::string_view name) {
    if (name.starts_with("/")) {
        return true;
    }
    if (!name.starts_with("COM") || name.size() < 4 || name.size() > 5) {
        return false;
    }
    int number = 0;
    for (const char c : name.substr(3)) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    return name[3] != '0' && number >= 1 && number <= kPortCount;
}

Options ParseCommandLine(const std::vector<std::string>& args, std::uint8_t lang) {
    Options o;
    o.lang = lang;
    // Every option any command takes is known here; whether the command
    // takes it is checked once the command is known.
    std::set<std::string, std::less<>> withValue = {"--lang"};
    std::set<std::string, std::less<>> flags = {"--help", "--version"};
    for (const Command& command : AllCommands()) {
        withValue.insert(command.valueOptions.begin(), command.valueOptions.end());
        flags.insert(command.flagOptions.begin(), command.flagOptions.end());
    }
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // The first word not starting with "-" (or a lone "-") is the command, and later ones are
        // positional, so options may stand before the command, as in "--lang pl ports". After "--"
        // every word is positional, even one starting with "-".
        if (onlyPositional || arg == "-" || !arg.starts_with("-")) {
            if (o.command.empty()) {
                o.command = arg;
            } else {
                o.positional.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only long options are split at "=". "--output=r.htm" gives the value r.htm, while
        // "-o=r.htm" stays whole and is rejected as unknown.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Short aliases are mapped after the split, so -o and -h are then handled exactly as
        // --output and --help.
        if (arg == "-o") {
            arg = "--output";
        } else if (arg == "-h") {
            arg = "--help";
        }
        if (withValue.contains(arg)) {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                throw UsageError(Tr(msg::kMissingValue, lang) + arg);
            }
            o.given.insert(arg);
            // values[arg] is overwritten, so the last occurrence of a repeated option wins.
            o.values[arg] = value;
            if (arg == "--lang") {
                // --lang is checked here too, since the pre-scan took anything other than "pl" as
                // English.
                if (value != "pl" && value != "en") {
                    throw UsageError(Tr(msg::kBadLanguage, lang) + value);
                }
                o.lang = value == "pl" ? 0 : 1;
            } else if (arg == "--port") {
                if (!IsPortName(value)) {
                    throw UsageError(Tr(msg::kBadPort, lang) + value);
                }
                o.port = value;
            } else if (arg == "--from") {
                o.from = value;
            } else if (arg == "--to") {
                o.to = value;
            } else if (arg == "--company") {
                o.company = value;
            } else if (arg == "--output") {
                o.output = value;
            }
        } else if (flags.contains(arg) && !inlineValue) {
            o.given.insert(arg);
            o.help = o.help || arg == "--help";
            o.version = o.version || arg == "--version";
            o.force = o.force || arg == "--force";
            o.keepPartial = o.keepPartial || arg == "--keep-partial";
            o.memory = o.memory || arg == "--memory";
            o.yes = o.yes || arg == "--yes";
        } else {
            throw UsageError(Tr(msg::kUnknownOption, lang) + args[i]);
        }
    }
    return o;
}

// Checks that the command exists and takes the options given.
const Command& CheckCommand(const Options& o) {
    const Command* found = FindCommandNamed(o.command);
    if (found == nullptr) {
        throw UsageError(Tr(msg::kUnknownCommand, o.lang) + o.command);
    }
    for (const std::string& option : o.given) {
        // --lang, --help and --version are allowed after every command, because they were added to
        // the known sets apart from any command.
        if (option == "--lang" || option == "--help" || option == "--version") {
            continue;
        }
        if (!found->valueOptions.contains(option) && !found->flagOptions.contains(option)) {
            throw UsageError(Tr(msg::kUnknownOption, o.lang) + option);
        }
    }
    // A command with its own checkArguments validates its positional words itself. A command
    // without one takes none, and the first extra word is reported.
    if (found->checkArguments != nullptr) {
        found->checkArguments(o);
    } else if (!o.positional.empty()) {
        throw UsageError(Tr(msg::kExtraArgument, o.lang) + o.positional.front());
    }
    return *found;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, Console& console) {
    // The pre-scanned language is kept for the catch handlers and replaced by the parsed one once
    // parsing succeeds. A usage error from the parser is therefore still reported in the
    // pre-scanned language.
    std::uint8_t lang = PreScanLanguage(args);
    try {
        const Options o = ParseCommandLine(args, lang);
        lang = o.lang;
        Reporter r(console, lang);
        // --version is answered before any command is looked up, so "tavelin-cli ports --version"
        // prints the version too, in the same text as ProgramVersion.
        if (o.version) {
            r.Result("tavelin-cli " + std::string(text::Get(Id::Version).en));
            return kExitOk;
        }
        if (o.command.empty()) {
            if (o.help) {
                console.out << (lang == 1 ? kHelpEn : kHelpPl) << std::flush;
                return kExitOk;
            }
            throw UsageError(Tr(msg::kNoCommand, lang));
        }
        // Help for a named command is printed without CheckCommand, so options that command
        // doesn't take, or extra words, raise no error. Only words unknown to every command still
        // fail during parsing.
        if (o.help) {
            const Command* found = FindCommandNamed(o.command);
            if (found == nullptr) {
                throw UsageError(Tr(msg::kUnknownCommand, lang) + o.command);
            }
            console.out << (lang == 1 ? found->help.en : found->help.pl) << std::flush;
            return kExitOk;
        }
        const Command& command = CheckCommand(o);
        const int status = command.run(o, r);
        // A signal after the download (its output is whole or not there).
        if (const int signal = StopSignal(); signal != 0) {
            // A stop signal overrides the command's own status, giving kExitSignalBase plus the
            // signal number.
            return kExitSignalBase + signal;
        }
        // A result that could not be printed (a full disk behind stdout) is
        // a failure too.
        console.out.flush();
        // Only a successful status is turned into a failure by a broken output stream; any other
        // status from the command is returned as it stands.
        if (status == kExitOk && !console.out) {
            r.Message(Tr(Id::UnexpectedError, lang) + std::strerror(EIO));
            return kExitUnexpected;
        }
        return status;
    } catch (const UsageError& e) {
        Reporter r(console, lang);
        r.Message("tavelin-cli: " + e.Message());
        // A usage error is followed by the hint to use --help and exits with the usage status.
        r.Message(Tr(msg::kTryHelp, lang));
        return kExitUsage;
    } catch (const ECommError& e) {
        Reporter r(console, lang);
        r.Message(PortErrorText(e, lang));
        return kExitLinkFailed;
    } catch (const std::exception& e) {
        Reporter r(console, lang);
        r.Message(Tr(Id::UnexpectedError, lang) + e.what());
        return kExitUnexpected;
    } catch (...) {
        Reporter r(console, lang);
        r.Message(Tr(Id::UnexpectedError, lang) + "?");
        return kExitUnexpected;
    }
}

}  // namespace tav::cli
