// What every command of tavelin-cli shares: the parsed command line, the
// messages of the tool, the reporter for messages and progress, the output
// files, the table data a report is rendered from and the welder link.
// The exit statuses are in Cli.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Cli.h"
#include "core/link/CommPort.h"
#include "core/link/Exchange.h"
#include "core/link/WelderSearch.h"
#include "core/records/GridData.h"
#include "core/texts/Texts.h"

namespace tav::cli {

using text::Id;
using text::Pair;

inline constexpr int kPortCount = link::kLastSearchPort;

// ------------------------------------------------------------------ texts

// Texts of the tool that the window does not have. UTF-8, Polish first.
namespace msg {
inline constexpr Pair kUnknownCommand{"nieznane polecenie: ", "unknown command: "};
inline constexpr Pair kNoCommand{"nie podano polecenia", "no command given"};
inline constexpr Pair kUnknownOption{"nieznana opcja: ", "unknown option: "};
inline constexpr Pair kMissingValue{"brak wartości opcji ", "missing value for "};
inline constexpr Pair kBadLanguage{"język musi być pl lub en: ", "the language must be pl or en: "};
inline constexpr Pair kBadPort{"nazwa portu musi mieć postać COM1..COM20 albo ścieżki od /: ",
                               "a port name must be COM1..COM20 or a path starting with /: "};
inline constexpr Pair kNeedOutput{"brak pliku wynikowego (-o PLIK)",
                                  "no output file given (-o FILE)"};
inline constexpr Pair kExtraArgument{"zbędny argument: ", "unexpected argument: "};
inline constexpr Pair kConvertArgs{"convert wymaga dwóch plików: WEJŚCIE WYJŚCIE",
                                   "convert needs two files: IN OUT"};
inline constexpr Pair kPeriodBoth{"--from i --to podaje się razem", "--from and --to go together"};
inline constexpr Pair kTryHelp{"Więcej informacji: tavelin-cli --help",
                               "Try 'tavelin-cli --help' for more information."};
inline constexpr Pair kOnlyText{"Tekst można zapisać tylko jako plik tekstowy (*.txt)",
                                "Text can only be saved as a text file (*.txt)"};
inline constexpr Pair kExists1{"Plik '", "File '"};
inline constexpr Pair kExists2{"' już istnieje; użyj --force, aby go zastąpić.",
                               "' already exists; use --force to replace it."};
inline constexpr Pair kCannotRead{"Nie można odczytać pliku '", "Cannot read the file '"};
inline constexpr Pair kEraseRefused{
    "Wymazanie pamięci zgrzewarki jest operacją nieodwracalną i usuwa wszystkie zgrzewy. "
    "Aby wymazać pamięć, dodaj --yes.",
    "Erasing the welder's memory is irreversible and deletes every fusion record. "
    "Add --yes to erase it."};
inline constexpr Pair kNoWelderOnPort{"Brak zgrzewarki na porcie ", "No welder on port "};
inline constexpr Pair kNoWelderAnswered{"port się otwiera, ale zgrzewarka nie odpowiada",
                                        "the port opens, but no welder answers"};
inline constexpr Pair kOpens{"otwiera się", "opens"};
inline constexpr Pair kDoesNotOpen{"nie otwiera się: ", "does not open: "};
inline constexpr Pair kNone{"brak", "none"};
inline constexpr Pair kLinkFailed{"Awaria łącza podczas pobierania: ",
                                  "The link failed during the download: "};
inline constexpr Pair kWelderFellSilent{"zgrzewarka przestała odpowiadać",
                                        "the welder fell silent"};
inline constexpr Pair kRecordsReceived{"Odebrane zgrzewy: ", "Records received: "};
inline constexpr Pair kLinesReceived{"Odebrane linie: ", "Lines received: "};
inline constexpr Pair kPartialWritten{"Niepełny raport zapisano w pliku ",
                                      "Partial report written to "};
inline constexpr Pair kPartialNotWritten{
    "Raport nie został zapisany (--keep-partial zapisuje odebrane dane).",
    "No report written (--keep-partial writes what was received)."};
inline constexpr Pair kIncompleteWritten{"Raport mimo to zapisano w pliku ",
                                         "The report was written all the same to "};
inline constexpr Pair kSaved1{"Zapisano ", "Saved "};
inline constexpr Pair kSavedRecords{" zgrzewów w pliku ", " records to "};
inline constexpr Pair kSavedLines{" linii w pliku ", " lines to "};
inline constexpr Pair kSearching{"Szukam zgrzewarki: ", "Searching for the welder: "};
inline constexpr Pair kEraseNoAnswer{"Zgrzewarka nie potwierdziła wymazania pamięci.",
                                     "The welder did not acknowledge the erase."};
}  // namespace msg

// ------------------------------------------------------------------ command line

struct Options {
    std::string command;
    std::vector<std::string> positional;
    std::uint8_t lang = 1;
    bool help = false;
    bool version = false;
    std::optional<std::string> port;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> company;
    std::optional<std::string> output;
    bool force = false;
    bool keepPartial = false;
    bool memory = false;
    bool yes = false;
    std::set<std::string> given;  // options used, by their long name
    // Every option given with a value, by its long name (the last one given).
    std::map<std::string, std::string, std::less<>> values;

    // The value of an option, when given.
    std::optional<std::string> Value(std::string_view name) const {
        const auto found = values.find(name);
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    bool Has(std::string_view name) const { return given.contains(std::string(name)); }
};

class UsageError {
  public:
    explicit UsageError(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }

  private:
    std::string message_;
};

std::string Tr(const Pair& pair, std::uint8_t lang);
std::string Tr(Id id, std::uint8_t lang);

// ------------------------------------------------------------------ messages and progress

class Reporter {
  public:
    Reporter(Console& console, std::uint8_t lang) : c_(console), lang_(lang) {}

    std::uint8_t Lang() const { return lang_; }
    std::string T(const Pair& pair) const { return Tr(pair, lang_); }
    std::string T(Id id) const { return Tr(id, lang_); }

    // A message on stderr (ends a progress line first).
    void Message(std::string_view line) {
        EndProgress();
        c_.err << line << '\n' << std::flush;
    }
    // A result on stdout.
    void Result(std::string_view line) {
        EndProgress();
        c_.out << line << '\n' << std::flush;
    }
    // Results on stdout exactly as given (whole tables, CSV, JSON).
    void Raw(std::string_view text) {
        EndProgress();
        c_.out << text << std::flush;
    }
    // A progress line, rewritten in place; only on a terminal.
    void Progress(std::string_view line) {
        if (!c_.progress) {
            return;
        }
        c_.err << "\r\x1b[K" << line << std::flush;
        progressShown_ = true;
    }
    void EndProgress() {
        if (progressShown_) {
            c_.err << "\r\x1b[K" << std::flush;
            progressShown_ = false;
        }
    }

  private:
    Console& c_;
    std::uint8_t lang_;
    bool progressShown_ = false;
};

std::string PortErrorText(const ECommError& e, std::uint8_t lang);

// ------------------------------------------------------------------ commands

// The help of a command, in both languages.
struct CommandHelp {
    std::string_view en;
    std::string_view pl;
};

// One command of the tool: its name, the options it takes beyond --lang,
// --help and --version (those taking a value apart from the flags), its help
// and what runs it. `checkArguments` checks the positional arguments (throws
// UsageError); without it the command takes none.
struct Command {
    std::string name;
    std::set<std::string, std::less<>> valueOptions;
    std::set<std::string, std::less<>> flagOptions;
    CommandHelp help;
    int (*run)(const Options& o, Reporter& r) = nullptr;
    void (*checkArguments)(const Options& o) = nullptr;
};

// ------------------------------------------------------------------ output files

enum class OutKind { Html, Text, Csv, Json, Pdf, Xlsx };

struct OutFile {
    OutKind kind = OutKind::Text;
    std::string path;  // the name actually written
};

// The kind a file name asks for and the name written: CSV, JSON, PDF and the
// spreadsheet (.xlsx) by their extensions, otherwise the rules of the window's Save as (HTML when
// the extension contains "htm", else text; a missing ".htm" or ".txt" appended).
OutFile ResolveOutput(const std::string& name);

bool Exists(const std::string& path);

// While one lives, SIGINT and SIGTERM end the download that runs instead of
// the program: the handler only notes the signal (core/platform/
// StopRequest.h), the receive loop ends, the download is stored as
// interrupted and the command ends with kExitSignalBase + the signal. The
// handlers that were there before come back at its end.
class SignalsEndDownload {
  public:
    SignalsEndDownload();
    ~SignalsEndDownload();
    SignalsEndDownload(const SignalsEndDownload&) = delete;
    SignalsEndDownload& operator=(const SignalsEndDownload&) = delete;
};

// "Download interrupted (SIGINT)." in the interface language, for the
// signal that stopped the download.
std::string InterruptedMessage(Reporter& r);

// Refuses an existing file unless --force; kExitOk when the name may be used.
int CheckOverwrite(const OutFile& out, const Options& o, Reporter& r);

// Writes through a temporary file renamed into place.
int WriteOutput(const OutFile& out, const Options& o, std::string_view bytes, Reporter& r);

// Only text can hold text: HTML gets the window's refusal, CSV, JSON, PDF
// and the spreadsheet ours.
int RefuseTableKindForText(OutKind kind, Reporter& r);

// ------------------------------------------------------------------ table reports

// The fields a report is written from, as the window holds them.
struct TableData {
    records::GridData grid;
    std::string company;       // Windows-1250
    std::string typeLine;      // status panel 1
    std::string downloadTime;  // Edit3
    std::string periodFrom;
    std::string periodTo;
    int language = 1;  // the document language, "none" already replaced
};

// The report's bytes; for a PDF the HTML report it is made from
// (PdfOutput.h makes the PDF); for .xlsx the workbook (throws
// std::runtime_error when the spreadsheet writer fails).
std::string Render(const TableData& data, OutKind kind);

// The company name of config.cfg in the current directory, as the window
// starts with it; empty without a readable file.
std::string CompanyFromSettings();

// A date of the period: YYYY-MM-DD.
bool IsIsoDate(std::string_view date);

// ------------------------------------------------------------------ the welder link

struct Link {
    TCommPort port;
    link::RxBuffer rx{};
    std::string typeLine;  // the answer to the type frame, without its line end
};

void CloseQuietly(TCommPort& port);

// The welder on --port, or the first of COM1..COM20 where it answers, found
// as the window's connect command finds it (one pass).
int Connect(const Options& o, Link& l, Reporter& r);

// A device's text made safe for a terminal: control characters (which could
// carry escape sequences) become blanks.
std::string PrintableText(std::string_view cp1250Bytes);

}  // namespace tav::cli
