// The read-only JSON API under /api/ (same session as the pages, or a
// per-user token): downloads, fusions (the fusions page's filters, paged),
// one site, statistics, verify. Welder text is UTF-8 in the answers; record
// fields are named as everywhere else (kRecordFieldNames).
#include "cli/Export.h"
#include "core/platform/Cp1250.h"
#include "portal/PortalInternal.h"

namespace tav::portal {
namespace {

// Accepts only one to four digits and clamps them to 1..1000: "0" gives 1, "5000" gives 1000, and
// "-3", "12345" or a missing value give the fallback. The length check keeps stoll within range.
std::int64_t LimitParam(const httplib::Request& req, std::int64_t fallback) {
    const std::optional<std::string> value = Param(req, "limit");
    if (!value || value->size() > 4 ||
        !std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return fallback;
    }
    return std::clamp<std::int64_t>(std::stoll(*value), 1, 1000);
}

// The site id takes the first record field name, and cell c takes name c + 1, so cells must not
// outnumber the names after the first.
std::string FusionJson(const FusionRow& f) {
    std::string out = "{\"id\":" + std::to_string(f.id) + ",\"pc\":" + Json(f.pcId) +
                      ",\"pcName\":" + Json(f.pcName) + ",\"welderType\":" + JsonW(f.typeLine) +
                      ",\"failed\":" + (f.Failed() ? "true" : "false") + ",\"" +
                      std::string(cli::kRecordFieldNames[0]) + "\":" + JsonW(f.siteId);
    for (std::size_t c = 0; c < f.cells.size(); ++c) {
        out += ",\"" + std::string(cli::kRecordFieldNames[c + 1]) + "\":" + JsonW(f.cells[c]);
    }
    return out + "}";
}

std::string FusionsJson(const FusionPage& page, std::int64_t offset, std::int64_t limit) {
    std::string out = "{\"total\":" + std::to_string(page.total) +
                      ",\"offset\":" + std::to_string(offset) +
                      ",\"limit\":" + std::to_string(limit) + ",\"fusions\":[";
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        out += (i == 0 ? "" : ",") + FusionJson(page.rows[i]);
    }
    return out + "]}";
}

}  // namespace

void ApiDownloads(Context& ctx, Services& s) {
    PortalQueries q(s.archive);
    DownloadQuery dq = DownloadQueryOf(ctx.req);
    dq.limit = LimitParam(ctx.req, 50);
    // Page numbers start at 1, e.g. page 3 with limit 50 gives offset 100.
    dq.offset = (PageParam(ctx.req) - 1) * dq.limit;
    const DownloadPage page = q.Downloads(dq, ctx.ToScope());
    std::string out = "{\"total\":" + std::to_string(page.total) +
                      ",\"offset\":" + std::to_string(dq.offset) +
                      ",\"limit\":" + std::to_string(dq.limit) + ",\"downloads\":[";
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        const DownloadRow& d = page.rows[i];
        out += (i == 0 ? "{" : ",{") + std::string("\"id\":") + std::to_string(d.id) +
               ",\"pc\":" + Json(d.pcId) + ",\"pcName\":" + Json(d.pcName) +
               ",\"kind\":" + Json(d.kind) + ",\"end\":" + Json(d.end) +
               ",\"startedAt\":" + Json(d.startedAt) + ",\"welderType\":" + JsonW(d.typeLine) +
               ",\"announced\":" + std::to_string(d.announced) +
               ",\"received\":" + std::to_string(d.received) + "}";
    }
    SendJson(ctx, out + "]}");
}

void ApiFusions(Context& ctx, Services& s) {
    PortalQueries q(s.archive);
    FusionQuery fq = FusionQueryOf(ctx.req);
    fq.limit = LimitParam(ctx.req, 100);
    fq.offset = (PageParam(ctx.req) - 1) * fq.limit;
    SendJson(ctx, FusionsJson(q.Fusions(fq, ctx.ToScope()), fq.offset, fq.limit));
}

void ApiSite(Context& ctx, Services& s, const std::string& siteUtf8) {
    // Scope and queries work on the archive's CP1250 text, while the answer echoes the UTF-8 id.
    const std::string site = cp1250::FromUtf8(siteUtf8);
    // An out-of-scope site gets the same 404 as an unknown one.
    if (!ctx.ToScope().Allows(site)) {
        SendJson(ctx, "{\"error\":\"not found\"}", 404);
        return;
    }
    PortalQueries q(s.archive);
    FusionQuery fq = FusionQueryOf(ctx.req);
    fq.site = site;
    fq.limit = LimitParam(ctx.req, 100);
    fq.offset = (PageParam(ctx.req) - 1) * fq.limit;
    const FusionPage page = q.Fusions(fq, ctx.ToScope());
    if (page.total == 0) {
        SendJson(ctx, "{\"error\":\"not found\"}", 404);
        return;
    }
    // A second query, with only the filters set here, counts the site's failed fusions. Limit 1
    // keeps the fetched rows small, since only total is used.
    FusionQuery failed;
    failed.site = site;
    failed.evaluation = "failed";
    failed.limit = 1;
    const std::int64_t failedCount = q.Fusions(failed, ctx.ToScope()).total;
    std::string out = FusionsJson(page, fq.offset, fq.limit);
    // Inserts right after the opening '{', ahead of the fields FusionsJson wrote.
    out.insert(1, "\"siteId\":" + Json(siteUtf8) +
                      ",\"failedTotal\":" + std::to_string(failedCount) + ",");
    SendJson(ctx, out);
}

void ApiStats(Context& ctx, Services& s) {
    SendJson(ctx, StatsJson(StatsFor(ctx, s)));
}

void ApiVerify(Context& ctx, Services& s, const std::string& upload, const std::string& fileName) {
    const std::optional<archive::ReportToVerify> report =
        ReportOfUpload(fileName, upload, ctx.Lang());
    // 422 when the upload cannot be read as a fusion report.
    if (!report) {
        SendJson(ctx, "{\"error\":\"not a fusion report\"}", 422);
        return;
    }
    const Scope scope = ctx.ToScope();
    // The caller's scope is passed on, so verifying is limited to the user's sites.
    SendJson(ctx, archive::VerifyJson(VerifyUpload(s.archive, *report, &scope), ctx.Lang()));
}

}  // namespace tav::portal
