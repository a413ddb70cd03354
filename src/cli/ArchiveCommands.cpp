// The archive commands (archive list/show/export/fusions/check/stats) and
// verify: what the archive holds, read back, and a report compared with it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/archive/ArchiveLogic.h"
#include "cli/ArchiveSupport.h"
#include "cli/Commands.h"
#include "cli/Export.h"
#include "cli/ServerSupport.h"
#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/ReportFile.h"
#include "core/reports/TextReport.h"

namespace tav::cli {
namespace {

using archive::DownloadKind;

constexpr Pair kArchiveArgs{
    "archive wymaga polecenia: list, show ID, export ID, fusions, check albo stats",
    "archive needs a command: list, show ID, export ID, fusions, check or stats"};
constexpr Pair kNeedsId{"brak numeru pobrania (ID)", "no download ID given"};
constexpr Pair kBadId{"nieprawidłowy numer pobrania: ", "not a download ID: "};
constexpr Pair kNoSuchDownload{"w archiwum nie ma pobrania ", "the archive holds no download "};
constexpr Pair kNotForSub{"opcja nie dotyczy tego polecenia: ", "option not for this command: "};
constexpr Pair kCsvOrJson{"--csv i --json wykluczają się", "--csv and --json exclude each other"};
constexpr Pair kBadBy{"--by przyjmuje site, operator albo month: ",
                      "--by takes site, operator or month: "};
constexpr Pair kBadEval{"--eval przyjmuje kody oceny +, -, 1, 2, 3 (np. --eval=-,1,2): ",
                        "--eval takes evaluation codes +, -, 1, 2, 3 (e.g. --eval=-,1,2): "};
constexpr Pair kVerifyArgs{"verify wymaga jednego pliku raportu", "verify needs one report file"};
constexpr Pair kArchiveError{"Błąd archiwum: ", "Archive error: "};
constexpr Pair kIntact1{"Archiwum nienaruszone: wpisów ", "Archive intact: "};
constexpr Pair kIntact2{", łańcuchów (komputerów): ", " entries, chains (PCs): "};
constexpr Pair kIntact3{".", "."};
constexpr Pair kBroken{"Archiwum naruszone: ", "Archive broken: "};
constexpr Pair kEntry{"wpis ", "entry "};
constexpr Pair kOfPc{" komputera ", " of PC "};
constexpr Pair kFusionsFound{"Znalezione zgrzewy: ", "Fusions found: "};
constexpr Pair kRow{"wiersz ", "row "};
constexpr Pair kUnknownRow{": brak takiego zgrzewu w archiwum", ": no such fusion in the archive"};
constexpr Pair kArchived{": w archiwum '", ": archived '"};
constexpr Pair kInReport{"', w raporcie '", "', report '"};
constexpr Pair kVerifyOk1{"Raport zgodny z archiwum: wierszy ", "The report matches the archive: "};
constexpr Pair kVerifyOk2{".", " rows."};
constexpr Pair kVerifyBad1{"Raport niezgodny z archiwum: wierszy różnych lub nieznanych ",
                           "The report does not match the archive: rows differing or unknown: "};
constexpr Pair kVerifyBad2{" z ", " of "};
constexpr Pair kNoTableInText{"Pobranie tekstowe nie daje raportu tabeli; zapisz je jako .txt",
                              "A text download gives no table report; write it as .txt"};

constexpr std::array<std::string_view, records::kColumnCount> kFieldNames = {
    "siteId",          "date",          "time",
    "operator",        "fusionNumber",  "mode",
    "fittingManufacturer", "fittingType", "voltageSet",
    "voltageAchieved", "fusionTimeSet", "fusionTimeAchieved",
    "coolingTimeSet",  "coolingTimeAchieved", "ambientTemperature",
    "fittingResistance", "evaluation"};

constexpr std::string_view kArchiveHelpEn =
    R"(Usage: tavelin-cli archive COMMAND [--archive FILE] [options]

Every download (window or tavelin-cli, table or text, complete or not) is
stored in the archive as it ends. The archive is --archive FILE, else the
file named by TAVELIN_ARCHIVE, else $XDG_DATA_HOME/tavelin/archive.sqlite
(~/.local/share/tavelin/archive.sqlite).

Commands:
  list [--json]             one line per download, newest first: id, start
                            time, kind, records received/announced, how it
                            ended, SHA-256 (12 digits)
  show ID [--json]          everything stored about a download, and its records
  export ID -o FILE [--company NAME] [--raw] [--force]
                            the report the download gives (.htm, .txt, .csv,
                            .json), rebuilt from the stored bytes; a text
                            download as its text file; --raw: the bytes
  fusions [--site ID] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--operator NR]
          [--eval CODES] [--csv|--json]
                            the fusions matching, each once, in welder order,
                            with the downloads they came in
  check                     recomputes every hash and the chain
  stats [--site ID] [--from] [--to] [--by site|operator|month] [--csv|--json]
                            per group: fusions, accepted (+), not accepted
                            (-), codes 1, 2, 3, share accepted, fusion time
                            below the set time

With --server URI (or TAVELIN_SERVER) the commands answer from the company
archive on that PostgreSQL server, across all PCs, after sending this PC's
waiting downloads (at most --sync-timeout SECONDS, default 10); --local
answers from this PC's archive.

Exit status 9 when check finds a changed, removed or inserted entry.
)";

constexpr std::string_view kArchiveHelpPl =
    R"(Użycie: tavelin-cli archive POLECENIE [--archive PLIK] [opcje]

Każde pobranie (z okna lub z tavelin-cli, tabela lub tekst, pełne lub nie)
jest zapisywane w archiwum, gdy się kończy. Archiwum to --archive PLIK,
inaczej plik wskazany przez TAVELIN_ARCHIVE, inaczej
$XDG_DATA_HOME/tavelin/archive.sqlite (~/.local/share/tavelin/archive.sqlite).

Polecenia:
  list [--json]             pobrania od najnowszego: numer, czas, rodzaj,
                            zgrzewy odebrane/zapowiedziane, zakończenie,
                            SHA-256 (12 cyfr)
  show ID [--json]          wszystko o pobraniu i jego zgrzewy
  export ID -o PLIK [--company NAZWA] [--raw] [--force]
                            raport z pobrania (.htm, .txt, .csv, .json)
                            odtworzony z zapisanych bajtów; pobranie tekstowe
                            jako plik tekstowy; --raw: same bajty
  fusions [--site ID] [--from RRRR-MM-DD] [--to RRRR-MM-DD] [--operator NR]
          [--eval KODY] [--csv|--json]
                            pasujące zgrzewy, każdy raz, w kolejności
                            zgrzewarki, z pobraniami, w których przyszły
  check                     przelicza wszystkie skróty i łańcuch
  stats [--site ID] [--from] [--to] [--by site|operator|month] [--csv|--json]
                            w grupach: zgrzewy, zaakceptowane (+),
                            niezaakceptowane (-), kody 1, 2, 3, udział
                            zaakceptowanych, czas zgrzewania poniżej zadanego

Z --server URI (albo TAVELIN_SERVER) polecenia odpowiadają z archiwum
firmowego na tym serwerze PostgreSQL, ze wszystkich komputerów, po wysłaniu
pobrań czekających na tym komputerze (najwyżej --sync-timeout SEKUND,
domyślnie 10); --local odpowiada z archiwum tego komputera.

Kod wyjścia 9, gdy check znajdzie zmieniony, usunięty lub wstawiony wpis.
)";

constexpr std::string_view kVerifyHelpEn = R"(Usage: tavelin-cli verify [--archive FILE] [--json] REPORT

Reads a fusion report (HTML, or the text report) and compares every row with
the archived fusions. Exit status 0 when every row matches an archived fusion
cell for cell; 8 when rows differ or are unknown: for each such row its
number, and for each changed cell the column heading, the archived value and
the report's value. A site ID replaced in the report counts as a changed cell.
)";

constexpr std::string_view kVerifyHelpPl = R"(Użycie: tavelin-cli verify [--archive PLIK] [--json] RAPORT

Czyta raport zgrzewania (HTML albo raport tekstowy) i porównuje każdy wiersz
ze zgrzewami w archiwum. Kod wyjścia 0, gdy każdy wiersz zgadza się komórka
w komórkę ze zgrzewem z archiwum; 8, gdy wiersze się różnią lub są nieznane:
dla każdego takiego wiersza jego numer, a dla każdej zmienionej komórki
nagłówek kolumny, wartość z archiwum i wartość z raportu. Lokalizacja
zastąpiona w raporcie liczy się jako zmieniona komórka.
)";

std::string U8(std::string_view cp1250) {
    return cp1250::ToUtf8(cp1250);
}

std::string Sha12(const std::string& hex) {
    return hex.substr(0, 12);
}

std::string Count(std::int32_t n) {
    return n < 0 ? "-" : std::to_string(n);
}

std::int64_t ParseId(const Options& o, Reporter& r) {
    if (o.positional.size() < 2) {
        throw UsageError(r.T(kNeedsId));
    }
    const std::string& text = o.positional[1];
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw UsageError(r.T(kBadId) + text);
    }
    return std::stoll(text);
}

archive::StoredDownload LoadDownload(archive::Archive& a, std::int64_t id, Reporter& r) {
    std::optional<archive::StoredDownload> d = a.ShowDownload(id);
    if (!d) {
        throw UsageError(r.T(kNoSuchDownload) + std::to_string(id));
    }
    return std::move(*d);
}

std::string Ids(const std::vector<std::int64_t>& ids, char separator) {
    std::string out;
    for (const std::int64_t id : ids) {
        if (!out.empty()) {
            out += separator;
        }
        out += std::to_string(id);
    }
    return out;
}

std::string JsonIds(const std::vector<std::int64_t>& ids) {
    return "[" + Ids(ids, ',') + "]";
}

std::string JsonRecord(const archive::FusionRecord& f, bool withLine) {
    std::string out = "{" + std::string("\"siteId\": ") + JsonString(U8(f.siteId));
    for (std::size_t c = 0; c < 16; ++c) {
        out += ", \"" + std::string(kFieldNames[c + 1]) + "\": " + JsonString(U8(f.cells[c]));
    }
    if (withLine) {
        out += ", \"line\": " + JsonString(U8(f.line));
    }
    return out + "}";
}

std::string TextRecord(const archive::FusionRecord& f) {
    std::string out = PrintableText(f.siteId);
    for (const std::string& cell : f.cells) {
        out += "|" + PrintableText(cell);
    }
    return out;
}

// ------------------------------------------------------------------ archive list

int ArchiveList(const Options& o, Reporter& r, archive::Archive& a) {
    const std::vector<archive::DownloadSummary> list = a.ListDownloads();
    if (o.Has("--json")) {
        std::string out = "[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& d = list[i];
            out += i == 0 ? "\n" : ",\n";
            out += "  {\"id\": " + std::to_string(d.id) + ", \"uid\": " + JsonString(d.uid) +
                   ", \"started\": " + JsonString(d.startedAt) +
                   ", \"kind\": " + JsonString(archive::KindName(d.kind)) +
                   ", \"received\": " + std::to_string(d.received) +
                   ", \"announced\": " + std::to_string(d.announced) +
                   ", \"ended\": " + JsonString(archive::EndName(d.end)) +
                   ", \"sha256\": " + JsonString(d.bytesSha256) +
                   ", \"typeLine\": " + JsonString(U8(d.typeLine)) +
                   ", \"note\": " + JsonString(d.note) + "}";
        }
        out += list.empty() ? "]" : "\n]";
        r.Result(out);
        return kExitOk;
    }
    for (const auto& d : list) {
        std::string line = std::to_string(d.id) + "  " + d.startedAt + "  " +
                           std::string(archive::KindName(d.kind)) + "  " +
                           std::to_string(d.received) + "/" + Count(d.announced) + "  " +
                           std::string(archive::EndName(d.end)) + "  " + Sha12(d.bytesSha256);
        if (!d.note.empty()) {
            line += "  " + d.note;
        }
        r.Result(line);
    }
    return kExitOk;
}

// ------------------------------------------------------------------ archive show

int ArchiveShow(const Options& o, Reporter& r, archive::Archive& a) {
    const archive::StoredDownload d = LoadDownload(a, ParseId(o, r), r);
    const archive::DownloadFacts& f = d.facts;
    if (o.Has("--json")) {
        std::string out = "{\"id\": " + std::to_string(d.id) + ", \"uid\": " + JsonString(d.uid) +
                          ", \"pc\": " + JsonString(d.pcId) + ", \"seq\": " + std::to_string(d.seq) +
                          ", \"kind\": " + JsonString(archive::KindName(f.kind)) +
                          ", \"ended\": " + JsonString(archive::EndName(f.end)) +
                          ", \"started\": " + JsonString(f.startedAt) +
                          ", \"endedAt\": " + JsonString(f.endedAt) +
                          ", \"port\": " + JsonString(f.port) +
                          ", \"device\": " + JsonString(f.device) +
                          ", \"frame\": " + JsonString(U8(f.frame)) +
                          ", \"typeLine\": " + JsonString(U8(f.typeLine)) +
                          ", \"announced\": " + std::to_string(f.announced) +
                          ", \"received\": " + std::to_string(f.received) +
                          ", \"program\": " + JsonString(f.programVersion) +
                          ", \"bytes\": " + std::to_string(f.bytes.size()) +
                          ", \"sha256\": " + JsonString(d.bytesSha256) +
                          ", \"contentSha256\": " + JsonString(d.contentSha256) +
                          ", \"prevChainSha256\": " + JsonString(d.prevChainSha256) +
                          ", \"chainSha256\": " + JsonString(d.chainSha256) +
                          ", \"note\": " + JsonString(d.note) + ", \"records\": [";
        for (std::size_t i = 0; i < d.fusions.size(); ++i) {
            out += (i == 0 ? "\n  " : ",\n  ") + JsonRecord(d.fusions[i], true);
        }
        out += d.fusions.empty() ? "]}" : "\n]}";
        r.Result(out);
        return kExitOk;
    }
    const auto field = [&r](std::string_view name, const std::string& value) {
        r.Result(std::string(name) + ": " + value);
    };
    field("id", std::to_string(d.id));
    field("uid", d.uid);
    field("pc", d.pcId);
    field("seq", std::to_string(d.seq));
    field("kind", std::string(archive::KindName(f.kind)));
    field("ended", std::string(archive::EndName(f.end)));
    field("started", f.startedAt);
    field("ended at", f.endedAt);
    field("port", f.port);
    field("device", f.device);
    field("frame", PrintableText(f.frame));
    field("type line", PrintableText(f.typeLine));
    field("announced", Count(f.announced));
    field("received", std::to_string(f.received));
    field("program", f.programVersion);
    field("bytes", std::to_string(f.bytes.size()));
    field("sha256", d.bytesSha256);
    field("content sha256", d.contentSha256);
    field("chain sha256", d.chainSha256);
    field("note", d.note);
    if (archive::IsTableKind(f.kind)) {
        field("records", std::to_string(d.fusions.size()));
        for (std::size_t i = 0; i < d.fusions.size(); ++i) {
            r.Result(std::to_string(i + 1) + "  " + TextRecord(d.fusions[i]));
        }
    } else {
        const std::vector<std::string> lines = archive::ParseTextBytes(f.bytes, f.kind);
        field("lines", std::to_string(lines.size()));
        for (const std::string& line : lines) {
            r.Result(PrintableText(line));
        }
    }
    return kExitOk;
}

// ------------------------------------------------------------------ archive export

int ArchiveExport(const Options& o, Reporter& r, archive::Archive& a) {
    const std::int64_t id = ParseId(o, r);
    if (!o.output) {
        throw UsageError(r.T(msg::kNeedOutput));
    }
    const archive::StoredDownload d = LoadDownload(a, id, r);
    if (o.Has("--raw")) {
        // The bytes as received, under exactly the name given.
        OutFile out{OutKind::Text, *o.output};
        return WriteOutput(out, o, d.facts.bytes, r);
    }
    const OutFile out = ResolveOutput(*o.output);
    if (!archive::IsTableKind(d.facts.kind)) {
        if (out.kind != OutKind::Text) {
            throw UsageError(r.T(kNoTableInText));
        }
        return WriteOutput(out, o,
                           reports::WriteTextViewCopy(archive::ParseTextBytes(d.facts.bytes,
                                                                              d.facts.kind)),
                           r);
    }
    archive::RebuiltReport rebuilt = archive::RebuildReport(d);
    TableData data;
    data.grid = std::move(rebuilt.grid);
    data.company = o.company ? cp1250::FromUtf8(*o.company) : CompanyFromSettings();
    data.typeLine = rebuilt.typeLine;
    data.downloadTime = rebuilt.downloadTime;
    data.periodFrom = rebuilt.periodFrom;
    data.periodTo = rebuilt.periodTo;
    data.language = rebuilt.language;
    return WriteOutput(out, o, Render(data, out.kind), r);
}

// ------------------------------------------------------------------ filters

archive::FusionFilter ReadFilter(const Options& o, Reporter& r) {
    archive::FusionFilter filter;
    if (const auto site = o.Value("--site")) {
        filter.site = cp1250::FromUtf8(*site);
    }
    for (const auto& [name, target] :
         {std::pair{"--from", &filter.from}, std::pair{"--to", &filter.to}}) {
        if (const auto date = o.Value(name)) {
            if (!IsIsoDate(*date)) {
                throw UsageError(r.T(Id::InvalidDate) + " " + *date);
            }
            *target = *date;
        }
    }
    if (filter.from && filter.to && *filter.from > *filter.to) {
        throw UsageError(r.T(Id::FromAfterTo));
    }
    if (const auto op = o.Value("--operator")) {
        std::string nr;
        for (const char c : *op) {
            if (c != ' ') {
                nr.push_back(c);
            }
        }
        filter.operatorNr = nr;
    }
    if (const auto codes = o.Value("--eval")) {
        std::string code;
        std::stringstream in(*codes);
        while (std::getline(in, code, ',')) {
            if (code.empty()) {
                continue;
            }
            if (code != "+" && code != "-" && code != "1" && code != "2" && code != "3") {
                throw UsageError(r.T(kBadEval) + *codes);
            }
            filter.evaluations.push_back(code);
        }
        if (filter.evaluations.empty()) {
            throw UsageError(r.T(kBadEval) + *codes);
        }
    }
    if (o.Has("--csv") && o.Has("--json")) {
        throw UsageError(r.T(kCsvOrJson));
    }
    return filter;
}

// ------------------------------------------------------------------ archive fusions

int ArchiveFusions(const Options& o, Reporter& r, archive::Archive& a) {
    const archive::FusionFilter filter = ReadFilter(o, r);
    const std::vector<archive::FusionHit> hits = a.SearchFusions(filter);
    std::string out;
    if (o.Has("--json")) {
        out = "[";
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const auto& h = hits[i];
            std::string record = JsonRecord(h.record, true);
            record.pop_back();
            out += (i == 0 ? "\n  " : ",\n  ") + record +
                   ", \"typeLine\": " + JsonString(U8(h.typeLine)) +
                   ", \"pc\": " + JsonString(h.pcId) + ", \"downloads\": " + JsonIds(h.downloads);
            if (std::string pc, welder; FusionOriginParts(a, h, pc, welder)) {
                out += ", \"pcName\": " + JsonString(pc) + ", \"welderType\": " + JsonString(welder);
            }
            out += "}";
        }
        out += hits.empty() ? "]\n" : "\n]\n";
    } else if (o.Has("--csv")) {
        out = "\xEF\xBB\xBF";
        for (const std::string_view name : kFieldNames) {
            out += std::string(name) + ",";
        }
        // From the company server also the PC and the welder type.
        std::string pc, welder;
        const bool origin = FromCompanyServer(a);
        out += origin ? "downloads,pc,welderType\r\n" : "downloads\r\n";
        for (const auto& h : hits) {
            out += CsvField(U8(h.record.siteId));
            for (const std::string& cell : h.record.cells) {
                out += "," + CsvField(U8(cell));
            }
            out += "," + CsvField(Ids(h.downloads, ' '));
            if (origin && FusionOriginParts(a, h, pc, welder)) {
                out += "," + CsvField(pc) + "," + CsvField(welder);
            }
            out += "\r\n";
        }
    } else {
        for (const auto& h : hits) {
            const std::string origin = FusionOrigin(a, h);
            out += TextRecord(h.record) + "  (" + Ids(h.downloads, ',') + ")" +
                   (origin.empty() ? "" : "  " + origin) + "\n";
        }
    }
    r.EndProgress();
    r.Raw(out);
    r.Message(r.T(kFusionsFound) + std::to_string(hits.size()));
    return kExitOk;
}

// ------------------------------------------------------------------ archive check

int ArchiveCheck(const Options&, Reporter& r, archive::Archive& a) {
    const archive::CheckReport report = archive::CheckArchive(a);
    if (report.Intact()) {
        r.Result(r.T(kIntact1) + std::to_string(report.entries) + r.T(kIntact2) +
                 std::to_string(report.pcs) + r.T(kIntact3));
        return kExitOk;
    }
    for (const archive::CheckProblem& p : report.problems) {
        std::string line = r.T(kBroken) + r.T(kEntry) + std::to_string(p.seq);
        if (p.id != 0) {
            line += " (id " + std::to_string(p.id) + ")";
        }
        line += r.T(kOfPc) + p.pcId + ": " + p.what;
        r.Result(line);
    }
    return kExitBrokenChain;
}

// ------------------------------------------------------------------ archive stats

int ArchiveStats(const Options& o, Reporter& r, archive::Archive& a) {
    const archive::FusionFilter filter = ReadFilter(o, r);
    archive::StatsBy by = archive::StatsBy::Site;
    if (const auto value = o.Value("--by")) {
        if (*value == "operator") {
            by = archive::StatsBy::Operator;
        } else if (*value == "month") {
            by = archive::StatsBy::Month;
        } else if (*value != "site") {
            throw UsageError(r.T(kBadBy) + *value);
        }
    }
    archive::StatsRow total;
    std::vector<archive::StatsRow> rows = archive::Statistics(a, filter, by, &total);
    total.group = "*";
    const auto share = [](const archive::StatsRow& row) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", row.AcceptedShare() * 100.0);
        return std::string(buffer);
    };
    std::string out;
    if (o.Has("--json")) {
        out = "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& s = rows[i];
            out += (i == 0 ? "\n  " : ",\n  ");
            out += "{\"group\": " + JsonString(U8(s.group)) +
                   ", \"fusions\": " + std::to_string(s.fusions) +
                   ", \"accepted\": " + std::to_string(s.accepted) +
                   ", \"notAccepted\": " + std::to_string(s.rejected) +
                   ", \"code1\": " + std::to_string(s.code1) +
                   ", \"code2\": " + std::to_string(s.code2) +
                   ", \"code3\": " + std::to_string(s.code3) +
                   ", \"acceptedPercent\": " + share(s) +
                   ", \"fusionTimeShort\": " + std::to_string(s.shortTime) + "}";
        }
        out += rows.empty() ? "]\n" : "\n]\n";
    } else {
        const bool csv = o.Has("--csv");
        const std::string sep = csv ? "," : "\t";
        const std::string end = csv ? "\r\n" : "\n";
        if (csv) {
            out = "\xEF\xBB\xBF";
        }
        out += std::string(by == archive::StatsBy::Site       ? "site"
                           : by == archive::StatsBy::Operator ? "operator"
                                                              : "month") +
               sep + "fusions" + sep + "+" + sep + "-" + sep + "1" + sep + "2" + sep + "3" + sep +
               "accepted%" + sep + "timeShort" + end;
        rows.push_back(total);
        for (const auto& s : rows) {
            out += (csv ? CsvField(U8(s.group)) : PrintableText(s.group)) + sep +
                   std::to_string(s.fusions) + sep + std::to_string(s.accepted) + sep +
                   std::to_string(s.rejected) + sep + std::to_string(s.code1) + sep +
                   std::to_string(s.code2) + sep + std::to_string(s.code3) + sep + share(s) +
                   sep + std::to_string(s.shortTime) + end;
        }
    }
    r.Raw(out);
    return kExitOk;
}

// ------------------------------------------------------------------ dispatch

struct Sub {
    std::string_view name;
    int (*run)(const Options&, Reporter&, archive::Archive&);
    std::set<std::string, std::less<>> options;
    bool takesId;
};

const std::vector<Sub>& Subs() {
    static const std::vector<Sub> subs = {
        {"list", ArchiveList, {"--json"}, false},
        {"show", ArchiveShow, {"--json"}, true},
        {"export", ArchiveExport, {"--output", "--company", "--raw", "--force"}, true},
        {"fusions",
         ArchiveFusions,
         {"--site", "--from", "--to", "--operator", "--eval", "--csv", "--json"},
         false},
        {"check", ArchiveCheck, {}, false},
        {"stats", ArchiveStats, {"--site", "--from", "--to", "--by", "--csv", "--json"}, false},
    };
    return subs;
}

const Sub* FindSub(const Options& o) {
    if (o.positional.empty()) {
        return nullptr;
    }
    for (const Sub& sub : Subs()) {
        if (sub.name == o.positional[0]) {
            return &sub;
        }
    }
    return nullptr;
}

void CheckArchiveArguments(const Options& o) {
    const Sub* sub = FindSub(o);
    if (sub == nullptr) {
        throw UsageError(Tr(kArchiveArgs, o.lang));
    }
    for (const std::string& option : o.given) {
        if (option == "--lang" || option == "--help" || option == "--version" ||
            option == "--archive" || IsServerOption(option)) {
            continue;
        }
        if (!sub->options.contains(option)) {
            throw UsageError(Tr(kNotForSub, o.lang) + option);
        }
    }
    const std::size_t allowed = sub->takesId ? 2 : 1;
    if (o.positional.size() > allowed) {
        throw UsageError(Tr(msg::kExtraArgument, o.lang) + o.positional[allowed]);
    }
}

int CmdArchive(const Options& o, Reporter& r) {
    const Sub* sub = FindSub(o);
    try {
        auto a = OpenAnsweringArchive(o, r);
        return sub->run(o, r, *a);
    } catch (const archive::ArchiveError& e) {
        r.Message(r.T(kArchiveError) + e.what());
        return kExitUnexpected;
    }
}

// ------------------------------------------------------------------ verify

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
        r.Message(r.T(msg::kCannotRead) + path + "': " + std::strerror(error));
        return kExitUnexpected;
    }
    records::GridData grid;
    if (reports::ReportKindOf(path) == reports::ReportKind::Html) {
        reports::TagCursors cursors{};
        const reports::HtmlImportResult imported =
            reports::ImportHtmlReport(lines, cursors, r.Lang());
        if (!imported.IsReport) {
            r.Message(r.T(Id::NotAReport));
            return kExitNotAReport;
        }
        reports::LoadRowsIntoGrid(imported.Rows, grid);
    } else {
        grid = archive::GridFromTextReport(lines);
    }
    archive::VerifyResult result;
    try {
        auto a = OpenAnsweringArchive(o, r);
        result = archive::VerifyGrid(*a, grid);
    } catch (const archive::ArchiveError& e) {
        r.Message(r.T(kArchiveError) + e.what());
        return kExitUnexpected;
    }
    const auto& headings = records::ColumnHeadings()[r.Lang() == 1 ? 1 : 0];
    if (o.Has("--json")) {
        std::string out = "{\"rows\": " + std::to_string(result.rows) +
                          ", \"matching\": " + std::to_string(result.matching) +
                          ", \"differing\": [";
        for (std::size_t i = 0; i < result.differing.size(); ++i) {
            const archive::VerifyRow& row = result.differing[i];
            out += (i == 0 ? "\n  " : ",\n  ");
            out += "{\"row\": " + std::to_string(row.row) +
                   ", \"unknown\": " + (row.unknown ? "true" : "false") +
                   ", \"downloads\": " + JsonIds(row.downloads) + ", \"cells\": [";
            for (std::size_t c = 0; c < row.changed.size(); ++c) {
                const archive::VerifyCell& cell = row.changed[c];
                out += (c == 0 ? "" : ", ");
                out += "{\"column\": " + std::to_string(cell.column) +
                       ", \"field\": " + JsonString(kFieldNames[static_cast<std::size_t>(cell.column)]) +
                       ", \"heading\": " +
                       JsonString(U8(headings[static_cast<std::size_t>(cell.column)])) +
                       ", \"archived\": " + JsonString(U8(cell.archived)) +
                       ", \"report\": " + JsonString(U8(cell.report)) + "}";
            }
            out += "]}";
        }
        out += result.differing.empty() ? "]}" : "\n]}";
        r.Result(out);
    } else {
        for (const archive::VerifyRow& row : result.differing) {
            if (row.unknown) {
                r.Result(r.T(kRow) + std::to_string(row.row) + r.T(kUnknownRow));
                continue;
            }
            for (const archive::VerifyCell& cell : row.changed) {
                r.Result(r.T(kRow) + std::to_string(row.row) + ": " +
                         U8(headings[static_cast<std::size_t>(cell.column)]) + r.T(kArchived) +
                         PrintableText(cell.archived) + r.T(kInReport) +
                         PrintableText(cell.report) + "'");
            }
        }
        if (result.Matches()) {
            r.Message(r.T(kVerifyOk1) + std::to_string(result.rows) + r.T(kVerifyOk2));
        } else {
            r.Message(r.T(kVerifyBad1) + std::to_string(result.differing.size()) +
                      r.T(kVerifyBad2) + std::to_string(result.rows));
        }
    }
    return result.Matches() ? kExitOk : kExitVerifyMismatch;
}

}  // namespace

Command ArchiveCommand() {
    return {"archive",
            {"--archive", "--site", "--from", "--to", "--operator", "--eval", "--by", "--output",
             "--company", kServerOption, kSyncTimeoutOption},
            {"--json", "--csv", "--raw", "--force", kLocalOption},
            {kArchiveHelpEn, kArchiveHelpPl},
            CmdArchive,
            CheckArchiveArguments};
}

Command VerifyCommand() {
    return {"verify",
            {"--archive", kServerOption, kSyncTimeoutOption},
            {"--json", kLocalOption},
            {kVerifyHelpEn, kVerifyHelpPl},
            CmdVerify,
            CheckVerifyArguments};
}

}  // namespace tav::cli
