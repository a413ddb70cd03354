// Inside the portal: the server's state (sessions, sign-in throttle, the
// connection pools) and what the pages, the API and the reports share.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/ArchiveLogic.h"
#include "core/records/GridData.h"
#include "core/texts/Texts.h"
#include "portal/Portal.h"
#include "portal/PortalQueries.h"
#include "portal/Users.h"

namespace tav::portal {

using Clock = std::chrono::steady_clock;

struct Session {
    std::string user;  // empty: a visitor (sign-in and verify forms)
    Role role = Role::Viewer;
    std::vector<std::string> sites;
    std::uint8_t language = 0;
    std::string csrf;
    Clock::time_point expires;
    Scope ToScope() const;
};

// One request as the handlers see it.
struct Context {
    const httplib::Request& req;
    httplib::Response& res;
    std::string sessionToken;  // empty for a token (API) client
    Session session;           // a copy; visitors have an empty user
    bool signedIn = false;
    bool viaToken = false;
    std::uint8_t Lang() const { return session.language; }
    std::string T(text::Id id) const { return std::string(text::For(id, session.language)); }
    Scope ToScope() const { return session.ToScope(); }
    bool IsAdmin() const { return signedIn && session.role == Role::Admin; }
};

// Statistics over a set of fusions (statistics page and /api/stats).
struct WeekSeries {
    std::string name;  // UTF-8
    std::vector<std::int64_t> counts;
};
struct Stats {
    std::string from;
    std::string to;
    std::vector<std::string> weeks;  // each week's Monday, YYYY-MM-DD
    std::vector<WeekSeries> perSite;
    std::vector<WeekSeries> perOperator;
    std::vector<double> acceptedShare;  // 0..1 per week, -1 without fusions
    std::vector<std::int64_t> shortTime;
    std::vector<std::optional<double>> tempMin, tempMean, tempMax;
    struct Total {
        std::string site;    // UTF-8
        std::string welder;  // UTF-8, when the site is had by several welders
        std::int64_t fusions = 0, accepted = 0, rejected = 0, errors = 0, shortTime = 0;
    };
    std::vector<Total> totals;
};
Stats ComputeStats(const std::vector<StatsFusion>& rows, const std::string& from,
                   const std::string& to, const std::string& othersName);
std::string StatsJson(const Stats& stats);

// Verify (PortalVerify.cpp). The report in an upload (an HTML fusion report
// or a text report), with the header lines that name its download; nothing
// when an HTML file is no fusion report.
std::optional<archive::ReportToVerify> ReportOfUpload(const std::string& fileName,
                                                      const std::string& bytes,
                                                      std::uint8_t language);
// The report verified against the archive, with archived values only for
// a reader who may see every fusion the result would show them of: never
// for a visitor (`scope` none), for a viewer only when every site concerned
// is one of theirs.
archive::VerifyResult VerifyUpload(Db& db, const archive::ReportToVerify& report,
                                   const Scope* scope);

// The site report in one format ("pdf", "htm", "txt", "csv", "xlsx"):
// content type, file name and bytes; nothing for an unknown format.
struct ReportFile {
    std::string contentType;
    std::string fileName;  // ASCII only
    std::string bytes;
    std::string utf8Name;  // the site ID as it is (for filename*)
};
std::optional<ReportFile> SiteReportOf(Db& db, const std::string& site, const std::string& format,
                                       std::uint8_t language, const std::string& company);

// Page helpers (Web.cpp).
std::string Esc(std::string_view utf8);     // HTML text and attribute values
std::string EscW(std::string_view cp1250);  // welder text: converted, then escaped
std::string UrlEncode(std::string_view utf8);
std::string Json(std::string_view utf8);  // a JSON string literal
std::string JsonW(std::string_view cp1250);
// Bytes as lowercase hex and back (a welder's type line in a link).
std::optional<std::string> FromHex(std::string_view hex);
// A query or form parameter, trimmed; nothing when missing or empty.
std::optional<std::string> Param(const httplib::Request& req, const std::string& name);
// A date parameter in YYYY-MM-DD (also YYYY.MM.DD); nothing otherwise.
std::optional<std::string> DateParam(const httplib::Request& req, const std::string& name);
std::int64_t PageParam(const httplib::Request& req);
// The fusion filters of a request, in a viewer's scope.
FusionQuery FusionQueryOf(const httplib::Request& req);
// The filters of the downloads list (page and API alike): PC, welder, kind
// and dates; the caller sets the page's limit and offset.
DownloadQuery DownloadQueryOf(const httplib::Request& req);

// Static files (Assets.cpp).
extern const char* const kPortalCss;
extern const char* const kPortalJs;

}  // namespace tav::portal

namespace tav::portal {

// What the page and API handlers reach (Portal.cpp hands it to them).
struct Services {
    Db& archive;
    DbPool& users;
    const PortalOptions& options;
};

// The frame of every page: title, navigation, the language switch and
// sign-out forms (with the session's CSRF token), the body, the script.
std::string Frame(const Context& ctx, const std::string& title, const std::string& body);
void SendPage(Context& ctx, const std::string& title, const std::string& body, int status = 200);
void SendJson(Context& ctx, const std::string& json, int status = 200);
// A hidden CSRF field for a form.
std::string CsrfField(const Context& ctx);

// The pages (PortalPages.cpp) and the API (PortalApi.cpp).
void LoginPage(Context& ctx, const std::string& message, int status = 200);
void StartPage(Context& ctx, Services& s);
void DownloadsPage(Context& ctx, Services& s);
void FusionsPage(Context& ctx, Services& s);
void SitePage(Context& ctx, Services& s);
void SiteReportDownload(Context& ctx, Services& s);
void StatsPage(Context& ctx, Services& s);
void VerifyPage(Context& ctx, Services& s, const std::optional<std::string>& upload,
                const std::string& fileName);
void ChainPage(Context& ctx, Services& s, bool runCheck);
// The grouped verify result as the verify page shows it.
std::string VerifyHtml(const Context& ctx, const archive::VerifyResult& result);

void ApiDownloads(Context& ctx, Services& s);
void ApiFusions(Context& ctx, Services& s);
void ApiSite(Context& ctx, Services& s, const std::string& siteUtf8);
void ApiStats(Context& ctx, Services& s);
void ApiVerify(Context& ctx, Services& s, const std::string& upload, const std::string& fileName);

// Statistics for a request's filters in the user's scope (page and API).
Stats StatsFor(Context& ctx, Services& s);

}  // namespace tav::portal
