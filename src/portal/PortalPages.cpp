// The portal's pages, rendered on the server. Every value goes through
// Esc (or EscW for welder text, converted from Windows-1250 first).
#include <algorithm>
#include <ctime>
#include <map>

#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"
#include "portal/PortalInternal.h"

namespace tav::portal {

using text::Id;

namespace {

// Page sizes for the fusion and download lists; each page handler uses them for both the query
// limit and the offset, so one change keeps the two in step.
constexpr std::int64_t kFusionsPerPage = 100;
constexpr std::int64_t kDownloadsPerPage = 50;

// Gives the local date as YYYY-MM-DD, moved back by whole 86400-second steps; Today(6) and Today()
// together span seven calendar days including today. The 16-byte buffer holds the ten characters
// plus the terminator.
std::string Today(int daysBack = 0) {
    const std::time_t now = std::time(nullptr) - static_cast<std::time_t>(daysBack) * 86400;
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The archive's names of kinds and ends in the interface language (a name
// this program does not know is shown as it is).
std::string KindText(const Context& ctx, const std::string& kind) {
    // Built once on first call; only the keys listed here are translated.
    static const std::map<std::string, Id> kKinds = {{"table", Id::PortalKindTable},
                                                     {"period", Id::PortalKindPeriod},
                                                     {"text", Id::PortalKindText},
                                                     {"memory", Id::PortalKindMemory},
                                                     {"erase", Id::ArchiveKindErase}};
    const auto it = kKinds.find(kind);
    return it == kKinds.end() ? kind : ctx.T(it->second);
}

// Same pattern as KindText: known end codes become interface text, and any other code is returned
// unchanged for the caller to escape.
std::string EndText(const Context& ctx, const std::string& end) {
    static const std::map<std::string, Id> kEnds = {
        {"complete", Id::PortalEndComplete},       {"count-mismatch", Id::PortalEndCountMismatch},
        {"no-data", Id::PortalEndNoData},          {"silent", Id::PortalEndSilent},
        {"cancelled", Id::PortalEndCancelled},     {"link-lost", Id::PortalEndLinkLost},
        {"interrupted", Id::PortalEndInterrupted}, {"overrun", Id::ArchiveEndOverrun}};
    const auto it = kEnds.find(end);
    return it == kEnds.end() ? end : ctx.T(it->second);
}

// An empty name falls back to the first eight characters of the PC id; an id shorter than eight is
// returned whole.
std::string PcLabel(const std::string& pcId, const std::string& name) {
    return name.empty() ? pcId.substr(0, 8) : name;
}

// Echoes the current request value back into the field so filters stay filled after a search; the
// value is escaped, but name and type are written raw and must be literal markup-safe strings.
std::string Input(const Context& ctx, const char* name, Id label, const char* type = "text") {
    const std::string value = ctx.req.has_param(name) ? ctx.req.get_param_value(name) : "";
    return "<label>" + Esc(ctx.T(label)) + " <input type=\"" + type + "\" name=\"" + name +
           "\" value=\"" + Esc(value) + "\"></label>";
}

// The first option has an empty value and stands for no filter; any option whose value equals the
// current parameter is marked selected. When the parameter is absent, chosen is empty and nothing
// is marked, so the browser shows the first option.
std::string Select(const Context& ctx, const char* name, Id label,
                   const std::vector<std::pair<std::string, std::string>>& options) {
    const std::string chosen = ctx.req.has_param(name) ? ctx.req.get_param_value(name) : "";
    std::string out = "<label>" + Esc(ctx.T(label)) + " <select name=\"" + name +
                      "\"><option value=\"\">" + Esc(ctx.T(Id::PortalAll)) + "</option>";
    for (const auto& [value, shown] : options) {
        out += "<option value=\"" + Esc(value) + "\"" + (value == chosen ? " selected" : "") + ">" +
               Esc(shown) + "</option>";
    }
    return out + "</select></label>";
}

// Each option pairs the PC id, sent back as the filter value, with its readable label.
std::vector<std::pair<std::string, std::string>> PcOptions(PortalQueries& q) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [id, name] : q.Pcs()) {
        out.emplace_back(id, PcLabel(id, name));
    }
    return out;
}

// Welder names are stored as Windows-1250 bytes, so the option value is their hex form, which
// survives the URL round trip unchanged, while the shown text is converted to UTF-8.
std::vector<std::pair<std::string, std::string>> WelderOptions(PortalQueries& q) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& welder : q.Welders()) {
        out.emplace_back(archive::HexOf(welder), cp1250::ToUtf8(welder));
    }
    return out;
}

// Rebuilds the current query string with every parameter except page, then appends the wanted
// page, so paging keeps the filters; with params pc=ab and page=2, Query(ctx, 3) yields
// ?pc=ab&page=3, and with no other params it yields ?page=3.
std::string Query(const Context& ctx, std::int64_t page) {
    std::string out;
    for (const auto& [key, value] : ctx.req.params) {
        if (key != "page") {
            out += (out.empty() ? "?" : "&") + UrlEncode(key) + "=" + UrlEncode(value);
        }
    }
    return out + (out.empty() ? "?" : "&") + "page=" + std::to_string(page);
}

// Shows 1-based positions: page 3 with 50 per page and 20 rows gives 101–120. With no rows, first
// is 0 and last is the offset, so an empty page 1 reads 0–0. Previous appears from page 2 on; next
// appears only while last is below total.
std::string Pager(const Context& ctx, std::int64_t page, std::int64_t perPage, std::int64_t total,
                  std::size_t shown) {
    const std::int64_t first = shown == 0 ? 0 : (page - 1) * perPage + 1;
    const std::int64_t last = (page - 1) * perPage + static_cast<std::int64_t>(shown);
    std::string out = "<p class=\"pager\">" + Esc(ctx.T(Id::PortalShown)) + "<span id=\"shown\">" +
                      std::to_string(first) + "–" + std::to_string(last) + "</span>" +
                      Esc(ctx.T(Id::PortalOf)) + "<span id=\"total\">" + std::to_string(total) +
                      "</span> ";
    if (page > 1) {
        out += "<a rel=\"prev\" href=\"" + Esc(ctx.req.path + Query(ctx, page - 1)) + "\">" +
               Esc(ctx.T(Id::PortalPrevious)) + "</a> ";
    }
    if (last < total) {
        out += "<a rel=\"next\" href=\"" + Esc(ctx.req.path + Query(ctx, page + 1)) + "\">" +
               Esc(ctx.T(Id::PortalNext)) + "</a>";
    }
    return out + "</p>";
}

// The archive's site id is Windows-1250: it is converted to UTF-8 and URL-encoded for the link,
// then HTML-escaped because it sits in an attribute. An empty id still links, but shows "-".
std::string SiteLink(const std::string& site) {
    return "<a href=\"/site?id=" + Esc(UrlEncode(cp1250::ToUtf8(site))) + "\">" +
           (site.empty() ? std::string("-") : EscW(site)) + "</a>";
}

// Headings come from the shared column model, set 1 when the language is 1 and set 0 otherwise.
// Each row is a mark column, the site link, the record cells, then the welder and PC; failed rows
// get the failed class and a mark.
std::string FusionTable(const Context& ctx, const std::vector<FusionRow>& rows) {
    const auto& headings = records::ColumnHeadings()[ctx.Lang() == 1 ? 1 : 0];
    std::string out = "<div class=\"scroll\"><table class=\"fusions\"><thead><tr><th></th>";
    for (const std::string& heading : headings) {
        out += "<th>" + EscW(heading) + "</th>";
    }
    out += "<th>" + Esc(ctx.T(Id::PortalWelder)) + "</th><th>" + Esc(ctx.T(Id::PortalPc)) +
           "</th></tr></thead><tbody>";
    for (const FusionRow& f : rows) {
        out += f.Failed() ? "<tr class=\"failed\"><td class=\"mark\">" +
                                Esc(ctx.T(Id::PortalFailedMark)) + "</td>"
                          : std::string("<tr><td class=\"mark\"></td>");
        out += "<td>" + SiteLink(f.siteId) + "</td>";
        for (std::size_t c = 0; c < f.cells.size(); ++c) {
            // The last cell of a row is the evaluation and gets its own class for styling.
            out += c + 1 == f.cells.size() ? "<td class=\"evaluation\">" : "<td>";
            out += EscW(f.cells[c]) + "</td>";
        }
        out +=
            "<td>" + EscW(f.typeLine) + "</td><td>" + Esc(PcLabel(f.pcId, f.pcName)) + "</td></tr>";
    }
    return out + "</tbody></table></div>";
}

// The records column shows the received count, followed by "/announced" only when announced is
// zero or more; 40 of 42 shows as 40/42, and a negative announced shows just 40.
std::string DownloadTable(const Context& ctx, const std::vector<DownloadRow>& rows) {
    std::string out = "<div class=\"scroll\"><table class=\"downloads\"><thead><tr><th>#</th><th>" +
                      Esc(ctx.T(Id::PortalStarted)) + "</th><th>" + Esc(ctx.T(Id::PortalPc)) +
                      "</th><th>" + Esc(ctx.T(Id::PortalWelder)) + "</th><th>" +
                      Esc(ctx.T(Id::PortalKind)) + "</th><th>" + Esc(ctx.T(Id::PortalEnd)) +
                      "</th><th>" + Esc(ctx.T(Id::PortalRecords)) + "</th></tr></thead><tbody>";
    for (const DownloadRow& d : rows) {
        out += "<tr><td>" + std::to_string(d.id) + "</td><td>" + Esc(d.startedAt) + "</td><td>" +
               Esc(PcLabel(d.pcId, d.pcName)) + "</td><td>" + EscW(d.typeLine) + "</td><td>" +
               Esc(KindText(ctx, d.kind)) + "</td><td>" + Esc(EndText(ctx, d.end)) + "</td><td>" +
               std::to_string(d.received) +
               (d.announced >= 0 ? "/" + std::to_string(d.announced) : std::string()) +
               "</td></tr>";
    }
    return out + "</tbody></table></div>";
}

// With withSite the form offers a free site field, as on the fusions list; without it the current
// id is carried in a hidden field so filtering on a site page stays on that site. Evaluation
// values are fixed; PC and welder options come from the archive.
std::string FusionFilters(const Context& ctx, PortalQueries& q, bool withSite) {
    std::string out = "<form method=\"get\" class=\"filters\">";
    if (withSite) {
        out += Input(ctx, "site", Id::PortalSite);
    } else {
        out += "<input type=\"hidden\" name=\"id\" value=\"" +
               Esc(ctx.req.has_param("id") ? ctx.req.get_param_value("id") : "") + "\">";
    }
    out += Input(ctx, "from", Id::PortalFrom, "date") + Input(ctx, "to", Id::PortalTo, "date") +
           Input(ctx, "operator", Id::PortalOperator) +
           Select(ctx, "evaluation", Id::PortalEvaluation,
                  {{"ok", ctx.T(Id::PortalAccepted)},
                   {"failed", ctx.T(Id::PortalFailed)},
                   {"-", "-"},
                   {"1", "1"},
                   {"2", "2"},
                   {"3", "3"}}) +
           Select(ctx, "pc", Id::PortalPc, PcOptions(q)) +
           Select(ctx, "welder", Id::PortalWelder, WelderOptions(q)) +
           "<button type=\"submit\" id=\"search\">" + Esc(ctx.T(Id::PortalSearch)) +
           "</button></form>";
    return out;
}

}  // namespace

// A non-empty message is shown as an alert above the form, and status passes straight to SendPage
// so a failed sign-in can answer with an error code. The CSRF field is embedded in the posted
// form.
void LoginPage(Context& ctx, const std::string& message, int status) {
    std::string body = "<h1>" + Esc(ctx.T(Id::PortalSignIn)) + "</h1>";
    if (!message.empty()) {
        body += "<p class=\"error\" role=\"alert\">" + Esc(message) + "</p>";
    }
    body += "<form method=\"post\" action=\"/login\" class=\"login\">" + CsrfField(ctx) +
            "<label>" + Esc(ctx.T(Id::PortalUser)) +
            " <input name=\"user\" autocomplete=\"username\" required></label><label>" +
            Esc(ctx.T(Id::PortalPassword)) +
            " <input type=\"password\" name=\"password\" autocomplete=\"current-password\" "
            "required></label><button type=\"submit\" id=\"signin\">" +
            Esc(ctx.T(Id::PortalSignInButton)) + "</button></form>";
    SendPage(ctx, ctx.T(Id::PortalSignIn), body, status);
}

// Builds the dashboard from three parts: the ten newest downloads, up to 100 failed fusions of the
// last seven days, and, for every role except Viewer, the per-PC chain table. The downloads and
// fusions are limited by the user's scope; the PC states are not passed a scope.
void StartPage(Context& ctx, Services& s) {
    PortalQueries q(s.archive);
    const Scope scope = ctx.ToScope();
    DownloadQuery dq;
    dq.limit = 10;
    std::string body = "<h1>" + Esc(ctx.T(Id::PortalStart)) + "</h1>";
    body += "<section><h2>" + Esc(ctx.T(Id::PortalLatestDownloads)) + "</h2>" +
            DownloadTable(ctx, q.Downloads(dq, scope).rows) + "</section>";
    FusionQuery fq;
    // Six days back through today, both ends included, makes the seven-day window named in the
    // heading.
    fq.from = Today(6);
    fq.to = Today();
    fq.evaluation = "failed";
    fq.limit = 100;
    const FusionPage failed = q.Fusions(fq, scope);
    body += "<section><h2>" + Esc(ctx.T(Id::PortalFailedWeek)) + "</h2>" +
            (failed.rows.empty() ? "<p>" + Esc(ctx.T(Id::PortalNone)) + "</p>"
                                 : FusionTable(ctx, failed.rows)) +
            "</section>";
    // Viewers never see the PC chain table; every other role does.
    if (ctx.session.role != Role::Viewer) {
        body += "<section><h2>" + Esc(ctx.T(Id::PortalPcs)) + "</h2><table><thead><tr><th>" +
                Esc(ctx.T(Id::PortalPc)) + "</th><th>" + Esc(ctx.T(Id::PortalEntries)) +
                "</th><th>" + Esc(ctx.T(Id::PortalChainState)) + "</th><th>" +
                Esc(ctx.T(Id::PortalLastSent)) + "</th></tr></thead><tbody>";
        for (const PcState& pc : q.PcStates()) {
            body +=
                "<tr" + std::string(pc.intact ? "" : " class=\"failed\"") + "><td>" +
                Esc(PcLabel(pc.pcId, pc.name)) + "</td><td>" + std::to_string(pc.entries) +
                "</td><td>" +
                (pc.intact ? Esc(ctx.T(Id::PortalChainIntact))
                           : "✗ " + Esc(ctx.T(Id::PortalChainBroken)) + ": " + Esc(pc.problem)) +
                "</td><td>" + Esc(pc.lastSent) + "</td></tr>";
        }
        body += "</tbody></table></section>";
    }
    SendPage(ctx, ctx.T(Id::PortalStart), body);
}

// Filters come from DownloadQueryOf, but limit and offset are always overwritten from the page
// parameter: page 3 gives offset 100 with 50 rows. The pager uses the filtered total returned with
// the rows.
void DownloadsPage(Context& ctx, Services& s) {
    PortalQueries q(s.archive);
    DownloadQuery dq = DownloadQueryOf(ctx.req);
    const std::int64_t page = PageParam(ctx.req);
    dq.limit = kDownloadsPerPage;
    dq.offset = (page - 1) * kDownloadsPerPage;
    const DownloadPage result = q.Downloads(dq, ctx.ToScope());
    std::string body =
        "<h1>" + Esc(ctx.T(Id::PortalDownloads)) + "</h1><form method=\"get\" class=\"filters\">" +
        Select(ctx, "pc", Id::PortalPc, PcOptions(q)) +
        Select(ctx, "welder", Id::PortalWelder, WelderOptions(q)) +
        Select(ctx, "kind", Id::PortalKind,
               {{"table", KindText(ctx, "table")},
                {"period", KindText(ctx, "period")},
                {"text", KindText(ctx, "text")},
                {"memory", KindText(ctx, "memory")}}) +
        Input(ctx, "from", Id::PortalFrom, "date") + Input(ctx, "to", Id::PortalTo, "date") +
        "<button type=\"submit\">" + Esc(ctx.T(Id::PortalSearch)) + "</button></form>" +
        DownloadTable(ctx, result.rows) +
        Pager(ctx, page, kDownloadsPerPage, result.total, result.rows.size());
    SendPage(ctx, ctx.T(Id::PortalDownloads), body);
}

// Same flow as the downloads list with 100 rows per page, so page 2 starts at offset 100;
// FusionFilters is called with the free site field.
void FusionsPage(Context& ctx, Services& s) {
    PortalQueries q(s.archive);
    FusionQuery fq = FusionQueryOf(ctx.req);
    const std::int64_t page = PageParam(ctx.req);
    fq.limit = kFusionsPerPage;
    fq.offset = (page - 1) * kFusionsPerPage;
    const FusionPage result = q.Fusions(fq, ctx.ToScope());
    const std::string body = "<h1>" + Esc(ctx.T(Id::PortalFusions)) + "</h1>" +
                             FusionFilters(ctx, q, true) + FusionTable(ctx, result.rows) +
                             Pager(ctx, page, kFusionsPerPage, result.total, result.rows.size());
    SendPage(ctx, ctx.T(Id::PortalFusions), body);
}

namespace {

// The site a request names, when the user may see it.
std::optional<std::string> AllowedSite(Context& ctx) {
    if (!ctx.req.has_param("id")) {
        return std::nullopt;
    }
    const std::string site = cp1250::FromUtf8(ctx.req.get_param_value("id"));
    if (!ctx.ToScope().Allows(site)) {
        return std::nullopt;
    }
    return site;
}

// Sends a 404 page whose title and text are the same translated message.
void NotFound(Context& ctx) {
    SendPage(ctx, ctx.T(Id::PortalNotFound), "<p>" + Esc(ctx.T(Id::PortalNotFound)) + "</p>", 404);
}

}  // namespace

// Only sites in the user's scope are shown. A site with no fusions at all is also a 404, but that
// is judged only on the first page with no narrowing filter, so a filter that matches nothing
// still shows an empty site page.
void SitePage(Context& ctx, Services& s) {
    const std::optional<std::string> site = AllowedSite(ctx);
    if (!site) {
        NotFound(ctx);
        return;
    }
    PortalQueries q(s.archive);
    FusionQuery fq = FusionQueryOf(ctx.req);
    // The checked site always replaces any site parameter parsed by FusionQueryOf, so the listing
    // cannot be pointed at another site.
    fq.site = *site;
    const std::int64_t page = PageParam(ctx.req);
    fq.limit = kFusionsPerPage;
    fq.offset = (page - 1) * kFusionsPerPage;
    const FusionPage result = q.Fusions(fq, ctx.ToScope());
    if (result.total == 0 && fq.offset == 0 && !fq.from && !fq.to && !fq.operatorNr &&
        fq.evaluation.empty() && !fq.pc && !fq.welder) {
        NotFound(ctx);
        return;
    }
    // The id is encoded once and reused for each report link below.
    const std::string id = UrlEncode(cp1250::ToUtf8(*site));
    std::string body = "<h1>" + Esc(ctx.T(Id::PortalSite)) + ": <span id=\"site-id\">" +
                       EscW(*site) + "</span></h1><section><h2>" +
                       Esc(ctx.T(Id::PortalSiteReport)) + "</h2><p class=\"reports\">";
    // Five fixed formats, each linking to the report download with the same id; the ampersand is
    // written as &amp; because it sits inside an HTML attribute.
    for (const auto& [format, label] : std::vector<std::pair<std::string, std::string>>{
             {"pdf", "PDF"}, {"htm", "HTML"}, {"txt", "TXT"}, {"csv", "CSV"}, {"xlsx", "XLSX"}}) {
        body += "<a class=\"report\" id=\"report-" + format +
                "\" href=\"/site/report?id=" + Esc(id) + "&amp;format=" + format + "\" download>" +
                label + "</a> ";
    }
    body += "</p></section><section><h2>" + Esc(ctx.T(Id::PortalSiteFusions)) + "</h2>" +
            FusionFilters(ctx, q, false) + FusionTable(ctx, result.rows) +
            Pager(ctx, page, kFusionsPerPage, result.total, result.rows.size()) + "</section>";
    SendPage(ctx, ctx.T(Id::PortalSite) + ": " + cp1250::ToUtf8(*site), body);
}

// Repeats the scope check of SitePage, since the report URL can be requested directly. A missing
// or unknown format, or a site for which SiteReportOf finds nothing, gives a 404.
void SiteReportDownload(Context& ctx, Services& s) {
    const std::optional<std::string> site = AllowedSite(ctx);
    if (!site) {
        NotFound(ctx);
        return;
    }
    const std::string format = ctx.req.has_param("format") ? ctx.req.get_param_value("format") : "";
    const std::optional<ReportFile> file =
        SiteReportOf(s.archive, *site, format, ctx.Lang(), s.options.company);
    if (!file) {
        NotFound(ctx);
        return;
    }
    // The header carries a plain filename plus a filename* with the URL-encoded UTF-8 name, for
    // clients that read the extended form.
    ctx.res.set_header("Content-Disposition", "attachment; filename=\"" + file->fileName +
                                                  "\"; filename*=UTF-8''" +
                                                  UrlEncode(file->utf8Name));
    ctx.res.set_content(file->bytes, file->contentType.c_str());
}

// Operator and evaluation filters are always dropped. The end defaults to the newest date in the
// user's scope, or today when the scope has none. The start defaults to 83 days before the end, so
// the range, both ends included, is 84 days, twelve weeks.
Stats StatsFor(Context& ctx, Services& s) {
    PortalQueries q(s.archive);
    FusionQuery fq = FusionQueryOf(ctx.req);
    fq.operatorNr.reset();
    fq.evaluation.clear();
    if (!fq.to) {
        const std::string newest = q.NewestDate(ctx.ToScope());
        fq.to = newest.empty() ? Today() : newest;
    }
    if (!fq.from) {
        // Twelve weeks up to the end.
        std::tm tm{};
        // Expects to to be YYYY-MM-DD; the fields are cut by position, and std::stoi throws if
        // they are not digits.
        tm.tm_year = std::stoi(fq.to->substr(0, 4)) - 1900;
        tm.tm_mon = std::stoi(fq.to->substr(5, 2)) - 1;
        // The day goes negative on purpose: with a day of 10 it becomes -73, and mktime normalizes
        // it back through the earlier months. Noon keeps a one-hour daylight-saving shift from
        // moving the result to another day.
        tm.tm_mday = std::stoi(fq.to->substr(8, 2)) - 83;
        tm.tm_hour = 12;
        std::mktime(&tm);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
        fq.from = text;
    }
    return ComputeStats(q.StatsRows(fq, ctx.ToScope()), *fq.from, *fq.to, ctx.T(Id::PortalOther));
}

// The form has no operator or evaluation fields because StatsFor ignores them. The dates shown
// come from the computed stats, so defaults filled in by StatsFor are visible even when the form
// left them empty.
void StatsPage(Context& ctx, Services& s) {
    PortalQueries q(s.archive);
    const Stats stats = StatsFor(ctx, s);
    std::string body =
        "<h1>" + Esc(ctx.T(Id::PortalStatistics)) + "</h1><form method=\"get\" class=\"filters\">" +
        Input(ctx, "site", Id::PortalSite) + Input(ctx, "from", Id::PortalFrom, "date") +
        Input(ctx, "to", Id::PortalTo, "date") + Select(ctx, "pc", Id::PortalPc, PcOptions(q)) +
        Select(ctx, "welder", Id::PortalWelder, WelderOptions(q)) + "<button type=\"submit\">" +
        Esc(ctx.T(Id::PortalSearch)) + "</button></form><p>" + Esc(stats.from) + " – " +
        Esc(stats.to) + "</p>";
    // The charts draw themselves from /api/stats with the same filters.
    std::string api = "/api/stats";
    // Every request parameter is copied as it is, with ? before the first and & between the
    // others, so the charts fetch data with the same filters as this page.
    for (const auto& [key, value] : ctx.req.params) {
        api += (api.find('?') == std::string::npos ? "?" : "&") + UrlEncode(key) + "=" +
               UrlEncode(value);
    }
    body += "<div class=\"charts\" id=\"charts\" data-source=\"" + Esc(api) + "\">";
    const std::pair<const char*, Id> charts[] = {
        {"perSite", Id::PortalStatsPerWeekSite},
        {"perOperator", Id::PortalStatsPerWeekOperator},
        {"acceptedShare", Id::PortalStatsShare},
        {"shortTime", Id::PortalStatsShortTime},
        {"temperature", Id::PortalStatsTemperature},
    };
    // Each chart is an empty canvas whose data-chart key selects the series; its caption and
    // data-label share the translated title.
    for (const auto& [id, title] : charts) {
        body += "<figure><figcaption>" + Esc(ctx.T(title)) + "</figcaption><canvas id=\"chart-" +
                id + "\" data-chart=\"" + id + "\" data-label=\"" + Esc(ctx.T(title)) +
                "\" width=\"640\" height=\"300\"></canvas></figure>";
    }
    body += "</div><h2>" + Esc(ctx.T(Id::PortalStatsTable)) + "</h2><table><thead><tr><th>" +
            Esc(ctx.T(Id::PortalSite)) + "</th><th>" + Esc(ctx.T(Id::XlsxFusions)) + "</th><th>" +
            Esc(ctx.T(Id::XlsxAccepted)) + "</th><th>" + Esc(ctx.T(Id::XlsxNotAccepted)) +
            "</th><th>" + Esc(ctx.T(Id::XlsxWithErrors)) + "</th><th>" +
            Esc(ctx.T(Id::PortalStatsShortTime)) + "</th></tr></thead><tbody>";
    // One row per total, labelled by site, or by site and welder joined with a dot when a welder
    // is set.
    for (const Stats::Total& t : stats.totals) {
        body += "<tr><td>" + Esc(t.welder.empty() ? t.site : t.site + " · " + t.welder) +
                "</td><td>" + std::to_string(t.fusions) + "</td><td>" + std::to_string(t.accepted) +
                "</td><td>" + std::to_string(t.rejected) + "</td><td>" + std::to_string(t.errors) +
                "</td><td>" + std::to_string(t.shortTime) + "</td></tr>";
    }
    body += "</tbody></table>";
    SendPage(ctx, ctx.T(Id::PortalStatistics), body);
}

// Without an upload only the form is sent, with 200. An upload that ReportOfUpload cannot read
// adds an error and answers 422. A readable report is checked against the archive, with the user's
// scope passed only when signed in and a null scope otherwise.
void VerifyPage(Context& ctx, Services& s, const std::optional<std::string>& upload,
                const std::string& fileName) {
    std::string body = "<h1>" + Esc(ctx.T(Id::PortalVerify)) +
                       "</h1><form method=\"post\" action=\"/verify\" "
                       "enctype=\"multipart/form-data\" class=\"verify\">" +
                       CsrfField(ctx) + "<label>" + Esc(ctx.T(Id::PortalVerifyUpload)) +
                       " <input type=\"file\" name=\"report\" id=\"report\" required></label>"
                       "<button type=\"submit\" id=\"verify\">" +
                       Esc(ctx.T(Id::PortalVerifyButton)) + "</button></form>";
    int status = 200;
    if (upload) {
        const std::optional<archive::ReportToVerify> report =
            ReportOfUpload(fileName, *upload, ctx.Lang());
        if (!report) {
            body += "<p class=\"error\" id=\"result\">" + Esc(ctx.T(Id::PortalNotAReport)) + "</p>";
            status = 422;
        } else {
            const Scope scope = ctx.ToScope();
            body +=
                VerifyHtml(ctx, VerifyUpload(s.archive, *report, ctx.signedIn ? &scope : nullptr));
        }
    }
    SendPage(ctx, ctx.T(Id::PortalVerify), body, status);
}

// Always lists the stored state of each PC's chain; only when runCheck is set does it read the
// whole archive with CheckArchive and append either the entry and PC counts or one row per
// problem. The check button posts back to the same page with a CSRF field.
void ChainPage(Context& ctx, Services& s, bool runCheck) {
    PortalQueries q(s.archive);
    std::string body = "<h1>" + Esc(ctx.T(Id::PortalChain)) + "</h1><table><thead><tr><th>" +
                       Esc(ctx.T(Id::PortalPc)) + "</th><th>" + Esc(ctx.T(Id::PortalEntries)) +
                       "</th><th>" + Esc(ctx.T(Id::PortalChainState)) + "</th><th>" +
                       Esc(ctx.T(Id::PortalLastSent)) + "</th></tr></thead><tbody>";
    for (const PcState& pc : q.PcStates()) {
        body += "<tr><td>" + Esc(PcLabel(pc.pcId, pc.name)) + "</td><td>" +
                std::to_string(pc.entries) + "</td><td>" +
                (pc.intact ? Esc(ctx.T(Id::PortalChainIntact))
                           : "✗ " + Esc(ctx.T(Id::PortalChainBroken)) + ": " + Esc(pc.problem)) +
                "</td><td>" + Esc(pc.lastSent) + "</td></tr>";
    }
    body += "</tbody></table><form method=\"post\" action=\"/chain\">" + CsrfField(ctx) +
            "<button type=\"submit\" id=\"check\">" + Esc(ctx.T(Id::PortalChainRun)) +
            "</button></form>";
    if (runCheck) {
        ArchiveReader reader(s.archive);
        const archive::CheckReport report = archive::CheckArchive(reader);
        if (report.Intact()) {
            body += "<p class=\"ok\" id=\"result\">✓ " + Esc(ctx.T(Id::PortalChainOk)) +
                    std::to_string(report.entries) + Esc(ctx.T(Id::PortalPcs2)) +
                    std::to_string(report.pcs) + "</p>";
        } else {
            body += "<p class=\"error\" id=\"result\">✗ " + Esc(ctx.T(Id::PortalChainProblems)) +
                    std::to_string(report.problems.size()) + "</p><table><thead><tr><th>" +
                    Esc(ctx.T(Id::PortalPc)) + "</th><th>#</th><th>" +
                    Esc(ctx.T(Id::PortalProblem)) + "</th></tr></thead><tbody>";
            for (const archive::CheckProblem& p : report.problems) {
                // PC ids are cut to eight characters, matching PcLabel's fallback for unnamed PCs.
                body += "<tr><td>" + Esc(p.pcId.substr(0, 8)) + "</td><td>" +
                        std::to_string(p.seq) + "</td><td>" + Esc(p.what) + "</td></tr>";
            }
            body += "</tbody></table>";
        }
    }
    SendPage(ctx, ctx.T(Id::PortalChain), body);
}

}  // namespace tav::portal
