// The archive commands (archive list/show/export/fusions/check/stats): what
// the archive holds, read back.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "cli/ArchiveHelp.h"
#include "cli/ArchiveSupport.h"
#include "cli/Commands.h"
#include "cli/Export.h"
#include "cli/ServerSupport.h"
#include "core/archive/ArchiveLogic.h"
#include "core/platform/Cp1250.h"
#include "core/reports/TextReport.h"

namespace tav::cli {
namespace {

using archive::DownloadKind;

// Each Pair holds a message's Polish wording and then its English wording; r.T or Tr picks one by
// language.
constexpr Pair kArchiveArgs{
    "archive wymaga polecenia: list, show ID, export ID, fusions, check, stats, reattach albo "
    "new-pc",
    "archive needs a command: list, show ID, export ID, fusions, check, stats, reattach or "
    "new-pc"};
constexpr Pair kNeedsId{"brak numeru pobrania (ID)", "no download ID given"};
constexpr Pair kBadId{"nieprawidłowy numer pobrania: ", "not a download ID: "};
constexpr Pair kNoSuchDownload{"w archiwum nie ma pobrania ", "the archive holds no download "};
constexpr Pair kNotForSub{"opcja nie dotyczy tego polecenia: ", "option not for this command: "};
constexpr Pair kOneFormat{"--csv, --json i --xlsx wykluczają się",
                          "--csv, --json and --xlsx exclude each other"};
constexpr Pair kXlsxNeedsOutput{"--xlsx wymaga pliku wynikowego (-o PLIK.xlsx)",
                                "--xlsx needs an output file (-o FILE.xlsx)"};
constexpr Pair kBadBy{"--by przyjmuje site, operator albo month: ",
                      "--by takes site, operator or month: "};
constexpr Pair kAcrossBySite{"--across-welders sumuje tylko lokalizacje (--by site)",
                             "--across-welders adds up sites only (--by site)"};
constexpr Pair kBadEval{"--eval przyjmuje kody oceny +, -, 1, 2, 3 (np. --eval=-,1,2): ",
                        "--eval takes evaluation codes +, -, 1, 2, 3 (e.g. --eval=-,1,2): "};
// kIntact1, kIntact2 and kIntact3 are joined around the entry count and the chain count to make
// one sentence.
constexpr Pair kIntact1{"Archiwum nienaruszone: wpisów ", "Archive intact: "};
constexpr Pair kIntact2{", łańcuchów (komputerów): ", " entries, chains (PCs): "};
constexpr Pair kIntact3{".", "."};
constexpr Pair kBroken{"Archiwum naruszone: ", "Archive broken: "};
constexpr Pair kEntry{"wpis ", "entry "};
constexpr Pair kOfPc{" komputera ", " of PC "};
constexpr Pair kFusionsFound{"Znalezione zgrzewy: ", "Fusions found: "};
constexpr Pair kNoTableInText{"Pobranie tekstowe nie daje raportu tabeli; zapisz je jako .txt",
                              "A text download gives no table report; write it as .txt"};

// Copies the blank-trimmed text into a std::string so it can be concatenated and used as a map
// key.
std::string Trimmed(std::string_view text) {
    return std::string(archive::TrimBlanks(text));
}

// Short hash for the list line; a string shorter than 12 characters comes back whole.
std::string Sha12(const std::string& hex) {
    return hex.substr(0, 12);
}

// A negative count prints as "-", so a download line reads, for example, "48/-".
std::string Count(std::int32_t n) {
    return n < 0 ? "-" : std::to_string(n);
}

// positional[0] is the sub-command name and positional[1] the ID. At most 18 digits keeps stoll
// within int64, whose maximum has 19 digits. So "007" gives 7, while "-5", "1e3" and any 19-digit
// ID are refused as usage errors.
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

// A download the archive lacks is reported as a usage error naming the ID, not as an ArchiveError.
archive::StoredDownload LoadDownload(archive::Archive& a, std::int64_t id, Reporter& r) {
    std::optional<archive::StoredDownload> d = a.ShowDownload(id);
    if (!d) {
        throw UsageError(r.T(kNoSuchDownload) + std::to_string(id));
    }
    return std::move(*d);
}

// Field names come from kRecordFieldNames: index 0 names the site ID and index c + 1 names cell c,
// so the table needs one more name than a record has cells. Stored CP1250 text is converted to
// UTF-8 for JSON. The closing '}' is always the last byte, which ArchiveFusions relies on.
std::string JsonRecord(const archive::FusionRecord& f, bool withLine) {
    std::string out =
        "{\"" + std::string(kRecordFieldNames[0]) + "\": " + JsonString(cp1250::ToUtf8(f.siteId));
    for (std::size_t c = 0; c < f.cells.size(); ++c) {
        out += ", \"" + std::string(kRecordFieldNames[c + 1]) +
               "\": " + JsonString(cp1250::ToUtf8(f.cells[c]));
    }
    if (withLine) {
        out += ", \"line\": " + JsonString(cp1250::ToUtf8(f.line));
    }
    return out + "}";
}

// The site ID, then each cell, joined by '|', with PrintableText applied to every part.
std::string TextRecord(const archive::FusionRecord& f) {
    std::string out = PrintableText(f.siteId);
    for (const std::string& cell : f.cells) {
        out += "|" + PrintableText(cell);
    }
    return out;
}

// ------------------------------------------------------------------ archive list

int ArchiveList(const Options& o, Reporter& r, archive::Archive& a) {
    // Downloads are printed in the order ListDownloads returns them.
    const std::vector<archive::DownloadSummary> list = a.ListDownloads();
    // From the company server also the PC (by its name) and the welder.
    const bool server = FromCompanyServer(a);
    if (o.Has("--json")) {
        // Each element is preceded by "\n" if it is first, or by ",\n" otherwise. The closing
        // bracket gets its own line only after at least one element, so an empty archive prints
        // "[]".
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
                   ", \"typeLine\": " + JsonString(cp1250::ToUtf8(d.typeLine)) +
                   ", \"note\": " + JsonString(d.note);
            if (server) {
                out += ", \"pc\": " + JsonString(d.pcId) +
                       ", \"pcName\": " + JsonString(PcNameOf(a, d.pcId)) +
                       ", \"welderType\": " + JsonString(cp1250::ToUtf8(Trimmed(d.typeLine)));
            }
            out += "}";
        }
        out += list.empty() ? "]" : "\n]";
        r.Result(out);
        return kExitOk;
    }
    for (const auto& d : list) {
        // One line per download: id, start time, kind, received/announced, how it ended and a
        // 12-character hash. The note follows when present, and from the company server the PC
        // name and the trimmed type line.
        std::string line = std::to_string(d.id) + "  " + d.startedAt + "  " +
                           std::string(archive::KindName(d.kind)) + "  " +
                           std::to_string(d.received) + "/" + Count(d.announced) + "  " +
                           std::string(archive::EndName(d.end)) + "  " + Sha12(d.bytesSha256);
        if (!d.note.empty()) {
            line += "  " + d.note;
        }
        if (server) {
            line += "  " + PcNameOf(a, d.pcId) + " | " + PrintableText(Trimmed(d.typeLine));
        }
        r.Result(line);
    }
    return kExitOk;
}

// ------------------------------------------------------------------ archive show

int ArchiveShow(const Options& o, Reporter& r, archive::Archive& a) {
    // The ID is parsed and looked up first, so a bad or unknown ID is a usage error before
    // anything is printed.
    const archive::StoredDownload d = LoadDownload(a, ParseId(o, r), r);
    const archive::DownloadFacts& f = d.facts;
    if (o.Has("--json")) {
        // pcName appears only when the archive comes from the company server.
        std::string out =
            "{\"id\": " + std::to_string(d.id) + ", \"uid\": " + JsonString(d.uid) +
            ", \"pc\": " + JsonString(d.pcId) +
            (FromCompanyServer(a) ? ", \"pcName\": " + JsonString(PcNameOf(a, d.pcId)) : "") +
            ", \"seq\": " + std::to_string(d.seq) +
            ", \"kind\": " + JsonString(archive::KindName(f.kind)) +
            ", \"ended\": " + JsonString(archive::EndName(f.end)) +
            ", \"started\": " + JsonString(f.startedAt) +
            ", \"endedAt\": " + JsonString(f.endedAt) + ", \"port\": " + JsonString(f.port) +
            ", \"device\": " + JsonString(f.device) +
            ", \"frame\": " + JsonString(cp1250::ToUtf8(f.frame)) +
            ", \"typeLine\": " + JsonString(cp1250::ToUtf8(f.typeLine)) +
            ", \"announced\": " + std::to_string(f.announced) +
            ", \"received\": " + std::to_string(f.received) +
            ", \"program\": " + JsonString(f.programVersion) +
            ", \"bytes\": " + std::to_string(f.bytes.size()) +
            ", \"sha256\": " + JsonString(d.bytesSha256) +
            ", \"contentSha256\": " + JsonString(d.contentSha256) +
            ", \"prevChainSha256\": " + JsonString(d.prevChainSha256) +
            ", \"chainSha256\": " + JsonString(d.chainSha256) +
            ", \"note\": " + JsonString(d.note) + ", \"records\": [";
        // Every record carries its raw line here, since JsonRecord is called with withLine set to
        // true.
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
    field("pc", FromCompanyServer(a) ? PcNameOf(a, d.pcId) + " (" + d.pcId + ")" : d.pcId);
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
    // Table kinds list their parsed fusions numbered from 1. Other kinds are split again from the
    // stored bytes with ParseTextBytes and shown line by line.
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
    // The ID is checked before -o, so a missing ID is the error reported first.
    const std::int64_t id = ParseId(o, r);
    if (!o.output) {
        throw UsageError(r.T(msg::kNeedOutput));
    }
    const archive::StoredDownload d = LoadDownload(a, id, r);
    // --raw skips ResolveOutput: the stored bytes are written unchanged under exactly the given
    // path, whatever its extension.
    if (o.Has("--raw")) {
        // The bytes as received, under exactly the name given.
        OutFile out{OutKind::Text, *o.output};
        return WriteOutput(out, o, d.facts.bytes, r);
    }
    // ResolveOutput chooses the output kind from the given name. A text download can only be
    // written out as text.
    const OutFile out = ResolveOutput(*o.output);
    if (!archive::IsTableKind(d.facts.kind)) {
        if (out.kind != OutKind::Text) {
            throw UsageError(r.T(kNoTableInText));
        }
        return WriteOutput(
            out, o,
            reports::WriteTextViewCopy(archive::ParseTextBytes(d.facts.bytes, d.facts.kind)), r);
    }
    // A table download is rebuilt into a grid plus header facts. --company, converted to CP1250,
    // takes the place of the company from settings.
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
    // Builds the filter shared by fusions and stats. Every bad value is turned down as a usage
    // error before any search runs.
    archive::FusionFilter filter;
    if (const auto site = o.Value("--site")) {
        // Site IDs are held as CP1250, so the UTF-8 argument is converted to match them.
        filter.site = cp1250::FromUtf8(*site);
    }
    // Both bounds go through one loop that writes through the pointer into filter.from or
    // filter.to.
    for (const auto& [name, target] :
         {std::pair{"--from", &filter.from}, std::pair{"--to", &filter.to}}) {
        if (const auto date = o.Value(name)) {
            if (!IsIsoDate(*date)) {
                throw UsageError(r.T(Id::InvalidDate) + " " + *date);
            }
            *target = *date;
        }
    }
    // Both dates are ISO, so plain string order is date order. --from 2009-04-01 with --to
    // 2009-03-15 is therefore refused.
    if (filter.from && filter.to && *filter.from > *filter.to) {
        throw UsageError(r.T(Id::FromAfterTo));
    }
    if (const auto op = o.Value("--operator")) {
        // Spaces are dropped, so --operator "1 2" filters on "12".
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
        // Empty items are skipped, so "-,,1" gives the codes "-" and "1". A lone "," leaves
        // nothing and is refused below.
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
    // Allows at most one of the three output formats. Stats passes through here too, though its
    // option set has no --xlsx.
    if (static_cast<int>(o.Has("--csv")) + static_cast<int>(o.Has("--json")) +
            static_cast<int>(o.Has("--xlsx")) >
        1) {
        throw UsageError(r.T(kOneFormat));
    }
    return filter;
}

// ------------------------------------------------------------------ archive fusions

// The fusions found as a spreadsheet: one table row per fusion in the order
// found, the type line in the header when all came from welders of one type.
int FusionsSpreadsheet(const Options& o, Reporter& r, const std::vector<archive::FusionHit>& hits) {
    // CheckOverwrite runs before any work, and a refusal code from it is returned as it is.
    const OutFile out{OutKind::Xlsx, *o.output};
    if (const int refused = CheckOverwrite(out, o, r); refused != kExitOk) {
        return refused;
    }
    TableData data;
    data.company = o.company ? cp1250::FromUtf8(*o.company) : CompanyFromSettings();
    data.language = r.Lang();
    // Row 0 is left for the header, so the grid has hits + 1 rows and fusion n sits in row n.
    // Column 0 holds the trimmed site ID and columns 1 onward hold the trimmed cells.
    data.grid.SetRowCount(static_cast<int>(hits.size()) + 1);
    int row = 1;
    for (const archive::FusionHit& h : hits) {
        data.grid.SetCell(0, row, std::string(archive::TrimBlanks(h.record.siteId)));
        for (std::size_t c = 0; c < h.record.cells.size(); ++c) {
            data.grid.SetCell(static_cast<int>(c) + 1, row,
                              std::string(archive::TrimBlanks(h.record.cells[c])));
        }
        ++row;
    }
    // One differing type line leaves the header's type line empty, and with no hits it stays empty
    // too.
    if (!hits.empty() && std::all_of(hits.begin(), hits.end(), [&](const auto& h) {
            return h.typeLine == hits.front().typeLine;
        })) {
        data.typeLine = hits.front().typeLine;
    }
    // Progress output ends before the write. The count message follows the write, and the write's
    // own status is returned.
    r.EndProgress();
    const int written = WriteOutput(out, o, Render(data, OutKind::Xlsx), r);
    r.Message(r.T(kFusionsFound) + std::to_string(hits.size()));
    return written;
}

int ArchiveFusions(const Options& o, Reporter& r, archive::Archive& a) {
    const archive::FusionFilter filter = ReadFilter(o, r);
    // --xlsx needs -o, and -o is allowed only with --xlsx. Text, JSON and CSV always go out
    // through r.Raw.
    if (o.Has("--xlsx") && !o.output) {
        throw UsageError(r.T(kXlsxNeedsOutput));
    }
    if (o.output && !o.Has("--xlsx")) {
        throw UsageError(r.T(kNotForSub) + "--output");
    }
    const std::vector<archive::FusionHit> hits = a.SearchFusions(filter);
    if (o.Has("--xlsx")) {
        return FusionsSpreadsheet(o, r, hits);
    }
    std::string out;
    if (o.Has("--json")) {
        out = "[";
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const auto& h = hits[i];
            std::string record = JsonRecord(h.record, true);
            // Removes JsonRecord's closing '}' so that typeLine, pc and downloads join the same
            // object.
            record.pop_back();
            out += (i == 0 ? "\n  " : ",\n  ") + record +
                   ", \"typeLine\": " + JsonString(cp1250::ToUtf8(h.typeLine)) +
                   ", \"pc\": " + JsonString(h.pcId) + ", \"downloads\": " + JsonIds(h.downloads);
            // pcName and welderType are added only when FusionOriginParts returns true.
            if (std::string pc, welder; FusionOriginParts(a, h, pc, welder)) {
                out +=
                    ", \"pcName\": " + JsonString(pc) + ", \"welderType\": " + JsonString(welder);
            }
            out += "}";
        }
        out += hits.empty() ? "]\n" : "\n]\n";
    } else if (o.Has("--csv")) {
        out = "\xEF\xBB\xBF";
        // The header is every field name followed by a comma, then the downloads column and, from
        // the company server, pc and welderType.
        for (const std::string_view name : kRecordFieldNames) {
            out += std::string(name) + ",";
        }
        // From the company server also the PC and the welder type.
        std::string pc, welder;
        const bool origin = FromCompanyServer(a);
        out += origin ? "downloads,pc,welderType\r\n" : "downloads\r\n";
        for (const auto& h : hits) {
            out += CsvField(cp1250::ToUtf8(h.record.siteId));
            for (const std::string& cell : h.record.cells) {
                out += "," + CsvField(cp1250::ToUtf8(cell));
            }
            // Download IDs are joined with spaces here, since they fill one CSV field; the text
            // form below joins them with commas.
            out += "," + CsvField(Ids(h.downloads, ' '));
            // pc and welder are declared once, outside the loop. The two columns are written for a
            // hit only when FusionOriginParts returns true for it.
            if (origin && FusionOriginParts(a, h, pc, welder)) {
                out += "," + CsvField(pc) + "," + CsvField(welder);
            }
            out += "\r\n";
        }
    } else {
        for (const auto& h : hits) {
            // The text form is the record, its download IDs in parentheses, then the origin when
            // FusionOrigin gives one.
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
    // An intact archive gives one summary line and kExitOk. Otherwise there is one line per
    // problem and the result is kExitBrokenChain.
    const bool server = FromCompanyServer(a);
    const archive::CheckReport report = archive::CheckArchive(a);
    if (report.Intact()) {
        r.Result(r.T(kIntact1) + std::to_string(report.entries) + r.T(kIntact2) +
                 std::to_string(report.pcs) + r.T(kIntact3));
        return kExitOk;
    }
    for (const archive::CheckProblem& p : report.problems) {
        if (p.pcId.empty()) {
            // A derived row that belongs to no entry.
            r.Result(r.T(kBroken) + p.what);
            continue;
        }
        std::string line = r.T(kBroken) + r.T(kEntry) + std::to_string(p.seq);
        // An id of 0 leaves out the "(id N)" part.
        if (p.id != 0) {
            line += " (id " + std::to_string(p.id) + ")";
        }
        line += r.T(kOfPc) + (server ? PcNameOf(a, p.pcId) + " (" + p.pcId + ")" : p.pcId) + ": " +
                p.what;
        r.Result(line);
    }
    return kExitBrokenChain;
}

// ------------------------------------------------------------------ archive stats

int ArchiveStats(const Options& o, Reporter& r, archive::Archive& a) {
    const archive::FusionFilter filter = ReadFilter(o, r);
    // --by defaults to site; any value other than site, operator or month is a usage error.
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
    // Operators and months are never added up across welders: the same
    // number on two welders is not the same person.
    const bool across = o.Has("--across-welders");
    if (across && by != archive::StatsBy::Site) {
        throw UsageError(r.T(kAcrossBySite));
    }
    archive::StatsRow total;
    std::vector<archive::StatsRow> rows;
    // From the company server the figures are kept per welder: the same
    // site ID or operator number on two welders is not the same site or
    // person.
    std::vector<std::string> welders;
    const bool server = FromCompanyServer(a);
    if (server) {
        std::map<std::string, std::vector<archive::FusionHit>> perWelder;
        std::vector<archive::FusionHit> hits = a.SearchFusions(filter);
        // total is filled from every matching fusion before any grouping, so the total row covers
        // all welders; the rows returned here are not used.
        archive::GroupStatistics(hits, by, &total);
        if (across) {
            // The user adds each site up over every welder: one row per
            // site, its welder "*".
            rows = archive::GroupStatistics(hits, by);
            welders.assign(rows.size(), "*");
            hits.clear();
        }
        for (archive::FusionHit& hit : hits) {
            // Welders are told apart by the trimmed type line in UTF-8. std::map orders them by
            // that text, and welders[i] stays paired with rows[i].
            perWelder[cp1250::ToUtf8(Trimmed(hit.typeLine))].push_back(std::move(hit));
        }
        for (const auto& [welder, ofWelder] : perWelder) {
            for (archive::StatsRow& row : archive::GroupStatistics(ofWelder, by)) {
                rows.push_back(std::move(row));
                welders.push_back(welder);
            }
        }
    } else {
        // Without the server, Statistics groups and totals over the archive directly, and there is
        // no welder column.
        rows = archive::Statistics(a, filter, by, &total);
    }
    total.group = "*";
    // The accepted share as a percentage with one decimal, so an AcceptedShare of 0.875 prints
    // "87.5".
    const auto share = [](const archive::StatsRow& row) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", row.AcceptedShare() * 100.0);
        return std::string(buffer);
    };
    std::string out;
    // JSON holds the group rows only; the total row is added just to the text and CSV tables.
    if (o.Has("--json")) {
        out = "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& s = rows[i];
            out += (i == 0 ? "\n  " : ",\n  ");
            out += "{";
            if (server) {
                out += "\"welderType\": " + JsonString(welders[i]) + ", ";
            }
            out += "\"group\": " + JsonString(cp1250::ToUtf8(s.group)) +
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
        // CSV uses commas and CR LF and starts with the same leading bytes as the fusions CSV;
        // text uses tabs and LF.
        const std::string sep = csv ? "," : "\t";
        const std::string end = csv ? "\r\n" : "\n";
        if (csv) {
            out = "\xEF\xBB\xBF";
        }
        if (server) {
            out += std::string(csv ? "welderType" : "welder") + sep;
        }
        out += std::string(by == archive::StatsBy::Site       ? "site"
                           : by == archive::StatsBy::Operator ? "operator"
                                                              : "month") +
               sep + "fusions" + sep + "+" + sep + "-" + sep + "1" + sep + "2" + sep + "3" + sep +
               "accepted%" + sep + "timeShort" + end;
        // The total goes last with welder "*", which keeps welders and rows the same length.
        rows.push_back(total);
        welders.push_back("*");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const archive::StatsRow& s = rows[i];
            if (server) {
                out += (csv ? CsvField(welders[i]) : PrintableText(welders[i])) + sep;
            }
            out += (csv ? CsvField(cp1250::ToUtf8(s.group)) : PrintableText(s.group)) + sep +
                   std::to_string(s.fusions) + sep + std::to_string(s.accepted) + sep +
                   std::to_string(s.rejected) + sep + std::to_string(s.code1) + sep +
                   std::to_string(s.code2) + sep + std::to_string(s.code3) + sep + share(s) + sep +
                   std::to_string(s.shortTime) + end;
        }
    }
    r.Raw(out);
    return kExitOk;
}

// ------------------------------------------------------------------ dispatch

struct Sub {
    // One archive sub-command: its name, its handler, the options it allows and whether an ID
    // follows. When own is set, run is null and CmdArchive calls own without opening an archive
    // first.
    std::string_view name;
    int (*run)(const Options&, Reporter&, archive::Archive&);
    std::set<std::string, std::less<>> options;
    // A true value allows a second positional argument, the download ID.
    bool takesId;
    // A command that opens the archives it works on itself.
    int (*own)(const Options&, Reporter&) = nullptr;
};

const std::vector<Sub>& Subs() {
    // Built once, on the first call; FindSub matches each entry's name against positional[0].
    static const std::vector<Sub> subs = {
        {"list", ArchiveList, {"--json"}, false},
        {"show", ArchiveShow, {"--json"}, true},
        {"export", ArchiveExport, {"--output", "--company", "--raw", "--force"}, true},
        {"fusions",
         ArchiveFusions,
         {"--site", "--from", "--to", "--operator", "--eval", "--csv", "--json", "--xlsx",
          "--output", "--company", "--force"},
         false},
        {"check", ArchiveCheck, {}, false},
        {"stats",
         ArchiveStats,
         {"--site", "--from", "--to", "--by", "--csv", "--json", "--across-welders"},
         false},
        {"reattach", nullptr, {}, false, ArchiveReattach},
        {"new-pc", nullptr, {}, false, ArchiveNewPc},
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

// Runs before CmdArchive and uses Tr with o.lang, since no Reporter is passed in. --lang, --help,
// --version, --archive and the server options pass for every sub-command. Any other option must be
// in the sub-command's own set.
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
    // For example, "show 5 6" allows two positionals, so "6" is reported as an extra argument.
    const std::size_t allowed = sub->takesId ? 2 : 1;
    if (o.positional.size() > allowed) {
        throw UsageError(Tr(msg::kExtraArgument, o.lang) + o.positional[allowed]);
    }
}

int CmdArchive(const Options& o, Reporter& r) {
    const Sub* sub = FindSub(o);
    // Relies on CheckArchiveArguments having already found a sub-command, so sub is not null here.
    if (sub->own != nullptr) {
        return sub->own(o, r);
    }
    try {
        // Archive errors from opening or from the handler go to ArchiveFailure, which is told
        // whether the command was check.
        auto a = OpenAnsweringArchive(o, r);
        return sub->run(o, r, *a);
    } catch (const archive::ArchiveError& e) {
        return ArchiveFailure(e, o, r, sub->name == "check");
    }
}

}  // namespace

Command ArchiveCommand() {
    // The first option list holds options read with Value, such as --by and --site. The second
    // holds those tested with Has, such as --json. Then come the help text and the run and check
    // functions.
    return {"archive",
            {"--archive", "--site", "--from", "--to", "--operator", "--eval", "--by", "--output",
             "--company", kServerOption, kSyncTimeoutOption},
            {"--json", "--csv", "--xlsx", "--raw", "--force", "--across-welders", kLocalOption},
            kArchiveHelp,
            CmdArchive,
            CheckArchiveArguments};
}

}  // namespace tav::cli
