// The portal's server: routes, sessions, CSRF tokens, the sign-in throttle,
// security headers, and the access each route needs.
#include "portal/Portal.h"

#include <sodium.h>
#include <semaphore>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "portal/PortalInternal.h"

namespace tav::portal {

// Any role other than Viewer gets every site; a viewer's scope is limited to the sites listed in
// the session.
Scope Session::ToScope() const {
    Scope scope;
    scope.allSites = role != Role::Viewer;
    scope.sites = sites;
    return scope;
}

namespace {

// The cookie that carries the session token; LoadSession, NewSession and EndSession all use this
// name.
constexpr const char* kCookie = "tav_session";
// The cap on stored sessions; NewSession first sweeps out expired ones and then evicts a visitor's
// session when the cap is still reached.
constexpr std::size_t kMaxSessions = 20000;
// Visitor sessions (no user) get this fixed life; LoadSession never extends it, unlike a signed-in
// session.
constexpr auto kVisitorLife = std::chrono::minutes(30);

// Public routes run for anyone, SignedIn needs a session user or an API token, and Admin also
// needs ctx.IsAdmin().
enum class Access { Public, SignedIn, Admin };

// Failed sign-in state for one key ("u:" plus a lowered name, or "a:" plus a client address), kept
// in Impl::throttle under throttleMutex.
struct Throttle {
    int failures = 0;
    Clock::time_point lastFailure{};
    Clock::time_point lockedUntil{};
};

// Compares in constant time once the lengths match, so the time taken does not show how many
// leading characters of a CSRF token were right.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Walks the ';'-separated Cookie header, strips leading spaces and returns the value of the first
// pair whose name matches exactly. For example, "a=1; tav_session=abc" gives "abc". It returns an
// empty string when the name is absent.
std::string CookieValue(const httplib::Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos) {
            end = header.size();
        }
        std::string part = header.substr(at, end - at);
        const std::size_t first = part.find_first_not_of(' ');
        part = first == std::string::npos ? "" : part.substr(first);
        // The '=' in the compared prefix keeps a cookie such as "tav_session2=x" from matching
        // "tav_session".
        if (part.compare(0, name.size() + 1, name + "=") == 0) {
            return part.substr(name.size() + 1);
        }
        at = end + 1;
    }
    return {};
}

// The form field of a urlencoded or multipart request.
std::string FormValue(const httplib::Request& req, const std::string& name) {
    // A multipart field arrives as a file part, so its content is the value.
    if (req.is_multipart_form_data()) {
        return req.has_file(name) ? req.get_file_value(name).content : std::string();
    }
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

}  // namespace

// Owns the HTTP server, the two connection pools, the in-memory session and throttle maps and the
// Chart.js text served from memory. Each map is guarded by its own mutex because handlers run on
// the server's thread pool.
struct Portal::Impl {
    PortalOptions options;
    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<DbPool> archive;
    std::unique_ptr<DbPool> users;
    std::string chartJs;
    int port = 0;

    std::mutex sessionsMutex;
    // Maps a session token to its session. Entries leave on expiry (checked in LoadSession and
    // Sweep), on sign-out, on sign-in (the visitor's entry) or by eviction.
    std::map<std::string, Session> sessions;
    std::mutex throttleMutex;
    std::map<std::string, Throttle> throttle;
    // Argon2id takes 64 MiB a time: a few at once.
    std::counting_semaphore<4> hashing{4};

    explicit Impl(PortalOptions o) : options(std::move(o)) {
        if (!InitCrypto()) {
            throw DbError("libsodium did not start");
        }
        const DbTarget target = options.archive;
        const std::string usersPath = options.usersPath;
        archive = std::make_unique<DbPool>([target] { return OpenArchiveDb(target); },
                                           static_cast<std::size_t>(options.threads));
        // The users pool always has 8 connections, whatever the thread count.
        users = std::make_unique<DbPool>(
            [target, usersPath] { return OpenPortalDb(target, usersPath, false); }, 8);
        // Fail at start, not at the first request.
        archive->Take();
        users->Take()->Query("SELECT count(*) FROM {p}users");
        // Read once at startup. If the file cannot be opened, /static/chart.min.js is served with
        // an empty body.
        std::ifstream js(options.chartJs, std::ios::binary);
        std::stringstream buffer;
        buffer << js.rdbuf();
        chartJs = buffer.str();
        if (!options.tlsCert.empty()) {
            server = std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(),
                                                          options.tlsKey.c_str());
        } else {
            server = std::make_unique<httplib::Server>();
        }
        // Both TLS files must load, or the constructor throws before any route is set.
        if (!server->is_valid()) {
            throw DbError("the TLS certificate or key cannot be used");
        }
        const int threads = options.threads;
        // Every connection is handled on a pool of options.threads threads.
        server->new_task_queue = [threads] {
            return new httplib::ThreadPool(static_cast<std::size_t>(threads));
        };
        server->set_payload_max_length(options.maxUpload);
        server->set_read_timeout(10, 0);
        server->set_write_timeout(30, 0);
        server->set_keep_alive_timeout(5);
        Routes();
    }

    // Only requests from the configured proxy address are trusted; an empty trustedProxy trusts
    // none.
    bool FromProxy(const httplib::Request& req) const {
        return !options.trustedProxy.empty() && req.remote_addr == options.trustedProxy;
    }
    // Whether the browser reached us over TLS (directly or at the proxy).
    bool Secure(const httplib::Request& req) const {
        return !options.tlsCert.empty() ||
               (FromProxy(req) && req.get_header_value("X-Forwarded-Proto") == "https");
    }
    std::string ClientAddress(const httplib::Request& req) const {
        if (FromProxy(req)) {
            std::string forwarded = req.get_header_value("X-Forwarded-For");
            const std::size_t comma = forwarded.rfind(',');
            forwarded = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
            const std::size_t first = forwarded.find_first_not_of(' ');
            if (first != std::string::npos) {
                return forwarded.substr(first, 64);
            }
        }
        return req.remote_addr;
    }

    // ------------------------------------------------------------ sessions

    std::string SetCookie(const httplib::Request& req, const std::string& token,
                          int maxAgeSeconds) const {
        // Secure is added only when Secure(req) is true, so over plain HTTP the browser still
        // sends the cookie back.
        return std::string(kCookie) + "=" + token +
               "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(maxAgeSeconds) +
               (Secure(req) ? "; Secure" : "");
    }

    // Must be called with sessionsMutex held; it is only called from NewSession, when the map is
    // full.
    void Sweep() {
        const auto now = Clock::now();
        for (auto it = sessions.begin(); it != sessions.end();) {
            it = it->second.expires < now ? sessions.erase(it) : std::next(it);
        }
    }

    // A new session (a visitor's when `user` is empty); its token.
    std::string NewSession(Context& ctx, const Session& session) {
        // LoadSession rejects any cookie that is not exactly 64 characters, so the length of the
        // tokens made here and that check must agree.
        const std::string token = archive::RandomHex(32);
        const auto life = session.user.empty()
                              ? std::chrono::duration_cast<Clock::duration>(kVisitorLife)
                              : std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::minutes(options.sessionMinutes));
        {
            const std::lock_guard lock(sessionsMutex);
            // Expired entries are otherwise removed only when LoadSession meets them, so they are
            // swept only once the cap is reached.
            if (sessions.size() >= kMaxSessions) {
                Sweep();
            }
            if (sessions.size() >= kMaxSessions) {
                // Full of live sessions: the visitor's that ends first
                // makes room, so visitors can never lock users out.
                auto oldest = sessions.end();
                for (auto it = sessions.begin(); it != sessions.end(); ++it) {
                    if (it->second.user.empty() &&
                        (oldest == sessions.end() || it->second.expires < oldest->second.expires)) {
                        oldest = it;
                    }
                }
                // Every live session belongs to a signed-in user, so no room can be made.
                if (oldest == sessions.end()) {
                    throw DbError("too many sessions");
                }
                sessions.erase(oldest);
            }
            Session stored = session;
            // Each session gets its own CSRF token, which Route compares against the form's csrf
            // field or the X-CSRF-Token header on every POST.
            stored.csrf = archive::RandomHex(32);
            stored.expires = Clock::now() + life;
            sessions[token] = stored;
            // ctx gets a copy of the stored session; later changes to ctx.session reach the map
            // only through UpdateSession.
            ctx.session = stored;
        }
        ctx.sessionToken = token;
        ctx.signedIn = !session.user.empty();
        // Max-Age matches the server-side life, e.g. 120 session minutes gives Max-Age=7200.
        ctx.res.set_header(
            "Set-Cookie",
            SetCookie(
                ctx.req, token,
                static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(life).count())));
        return token;
    }

    bool LoadSession(Context& ctx) {
        const std::string token = CookieValue(ctx.req, kCookie);
        // Also catches a missing cookie (empty string) before the map lookup and lock.
        if (token.size() != 64) {
            return false;
        }
        const std::lock_guard lock(sessionsMutex);
        const auto it = sessions.find(token);
        if (it == sessions.end()) {
            return false;
        }
        // An expired entry is removed as soon as it is met, so it cannot be revived by idle
        // extension.
        if (it->second.expires < Clock::now()) {
            sessions.erase(it);
            return false;
        }
        if (!it->second.user.empty()) {
            // Idle expiry: every request moves it on.
            it->second.expires = Clock::now() + std::chrono::minutes(options.sessionMinutes);
        }
        ctx.session = it->second;
        ctx.sessionToken = token;
        ctx.signedIn = !it->second.user.empty();
        return true;
    }

    // Used only for API routes that have no valid session cookie. The part after "Bearer " is
    // looked up in the users store, and the found user's role, sites and language fill
    // ctx.session, with no token stored in the session map.
    bool LoadToken(Context& ctx) {
        const std::string header = ctx.req.get_header_value("Authorization");
        if (header.compare(0, 7, "Bearer ") != 0) {
            return false;
        }
        auto db = users->Take();
        UserStore store(*db);
        const std::optional<User> user = store.ByToken(header.substr(7));
        if (!user) {
            return false;
        }
        ctx.session.user = user->name;
        ctx.session.role = user->role;
        ctx.session.sites = user->sites;
        ctx.session.language = user->language;
        ctx.signedIn = true;
        ctx.viaToken = true;
        return true;
    }

    // Copies only the language back into the stored session.
    void UpdateSession(const Context& ctx) {
        const std::lock_guard lock(sessionsMutex);
        const auto it = sessions.find(ctx.sessionToken);
        if (it != sessions.end()) {
            it->second.language = ctx.session.language;
        }
    }

    void EndSession(Context& ctx) {
        {
            const std::lock_guard lock(sessionsMutex);
            sessions.erase(ctx.sessionToken);
        }
        // An empty value with Max-Age=0 tells the browser to drop the cookie.
        ctx.res.set_header("Set-Cookie", SetCookie(ctx.req, "", 0));
    }

    // ------------------------------------------------------------ throttle

    // Seconds still to wait for this user or address; 0 when free.
    int ThrottledFor(const std::vector<std::string>& keys) {
        const std::lock_guard lock(throttleMutex);
        const auto now = Clock::now();
        int wait = 0;
        for (const std::string& key : keys) {
            const auto it = throttle.find(key);
            if (it != throttle.end() && it->second.lockedUntil > now) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::seconds>(it->second.lockedUntil - now)
                        .count() +
                    1;
                wait = std::max(wait, static_cast<int>(left));
            }
        }
        return wait;
    }

    void Failed(const std::vector<std::string>& keys) {
        const std::lock_guard lock(throttleMutex);
        const auto now = Clock::now();
        // Prunes entries idle for over an hour once the map passes 100000 keys, so one address
        // cycling through names cannot grow it without limit.
        if (throttle.size() > 100000) {
            for (auto it = throttle.begin(); it != throttle.end();) {
                it = now - it->second.lastFailure > std::chrono::hours(1) ? throttle.erase(it)
                                                                          : std::next(it);
            }
        }
        for (const std::string& key : keys) {
            Throttle& t = throttle[key];
            // Failures older than an hour no longer count; the next one starts again at 1.
            if (now - t.lastFailure > std::chrono::hours(1)) {
                t.failures = 0;
            }
            ++t.failures;
            t.lastFailure = now;
            // The wait doubles with each failure past the threshold, up to six doublings. With
            // throttleAfter 5 and throttleSeconds 60, the 5th failure locks for 60 s, the 6th for
            // 120 s, the 7th for 240 s, and the 11th and later for 3840 s.
            if (t.failures >= options.throttleAfter) {
                const int doublings = std::min(t.failures - options.throttleAfter, 6);
                t.lockedUntil = now + std::chrono::seconds(options.throttleSeconds << doublings);
            }
        }
    }

    // A successful sign-in clears both the name's and the address's history.
    void Succeeded(const std::vector<std::string>& keys) {
        const std::lock_guard lock(throttleMutex);
        for (const std::string& key : keys) {
            throttle.erase(key);
        }
    }

    // ------------------------------------------------------------ routes

    using Handler = std::function<void(Context&, Services&)>;

    // Registers a handler wrapped with the shared request steps, in this order: load the cookie
    // session, try an API token, create a visitor session, check access, check admin, check CSRF
    // on POST, then run the handler with a pooled archive connection.
    void Route(bool post, const std::string& pattern, Access access, bool api, bool visitorSession,
               Handler handler) {
        auto wrapped = [this, access, api, visitorSession, post, handler](
                           const httplib::Request& req, httplib::Response& res) {
            Context ctx{req, res, {}, {}, false, false};
            // A bearer token is tried only when no cookie session loaded, so a browser that is
            // signed in keeps using its session.
            if (!LoadSession(ctx)) {
                if (api) {
                    LoadToken(ctx);
                }
                // Only routes that show a form create visitor sessions, so the CSRF token exists
                // before the form is posted.
                if (!ctx.signedIn && visitorSession) {
                    NewSession(ctx, Session{});
                }
            }
            // Access is checked before CSRF, so a POST from someone who is not signed in is
            // redirected to /login rather than told the form is bad.
            if (access != Access::Public && !ctx.signedIn) {
                if (api) {
                    SendJson(ctx, "{\"error\":\"sign in or give a token\"}", 401);
                    res.set_header("WWW-Authenticate", "Bearer");
                } else {
                    res.set_redirect("/login", 303);
                }
                return;
            }
            if (access == Access::Admin && !ctx.IsAdmin()) {
                if (api) {
                    SendJson(ctx, "{\"error\":\"forbidden\"}", 403);
                } else {
                    SendPage(ctx, ctx.T(text::Id::PortalForbidden),
                             "<p>" + Esc(ctx.T(text::Id::PortalForbidden)) + "</p>", 403);
                }
                return;
            }
            // A form must carry the session's own token (a client with an
            // API token sends no cookie and needs none).
            if (post && !ctx.viaToken) {
                // The form field wins; the header is the fallback for script requests that send no
                // form field.
                const std::string csrf = FormValue(req, "csrf").empty()
                                             ? req.get_header_value("X-CSRF-Token")
                                             : FormValue(req, "csrf");
                if (ctx.sessionToken.empty() || !SameText(csrf, ctx.session.csrf)) {
                    if (api) {
                        SendJson(ctx, "{\"error\":\"missing or wrong CSRF token\"}", 403);
                    } else {
                        SendPage(
                            ctx, ctx.T(text::Id::PortalBadForm),
                            "<p class=\"error\">" + Esc(ctx.T(text::Id::PortalBadForm)) + "</p>",
                            403);
                    }
                    return;
                }
            }
            // The outer catch turns any exception from taking a connection or from the handler
            // into a logged 503, as JSON or as a page.
            try {
                const auto started = Clock::now();
                auto db = archive->Take();
                Services services{*db, *users, options};
                try {
                    handler(ctx, services);
                    // The time the answer took to make, for measuring.
                    res.set_header(
                        "Server-Timing",
                        "app;dur=" + std::to_string(std::chrono::duration<double, std::milli>(
                                                        Clock::now() - started)
                                                        .count()));
                } catch (const DbError&) {
                    // On a DbError, Discard is called on the taken archive connection before the
                    // error reaches the outer handler.
                    db.Discard();
                    throw;
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tavelin-portal: %s %s: %s\n", req.method.c_str(),
                             req.path.c_str(), e.what());
                if (api) {
                    SendJson(ctx, "{\"error\":\"archive error\"}", 503);
                } else {
                    SendPage(
                        ctx, ctx.T(text::Id::PortalArchiveError),
                        "<p class=\"error\">" + Esc(ctx.T(text::Id::PortalArchiveError)) + "</p>",
                        503);
                }
            }
        };
        if (post) {
            server->Post(pattern, wrapped);
        } else {
            server->Get(pattern, wrapped);
        }
    }

    // Keeps only the pointer, so body must outlive the server. The CSS and JS strings are function
    // statics, and chartJs is an Impl member like server.
    void Static(const std::string& path, const std::string* body, const char* type) {
        server->Get(path, [body, type](const httplib::Request&, httplib::Response& res) {
            res.set_content(*body, type);
            // Setting Cache-Control here stops the post-routing handler from replacing it with
            // no-store.
            res.set_header("Cache-Control", "public, max-age=3600");
        });
    }

    // Throttles by both the lowercased name (first 200 characters) and the client address. It
    // checks the throttle before hashing, so a locked client costs no Argon2id time. A success
    // replaces the session token with a new one.
    void SignIn(Context& ctx) {
        const std::string name = FormValue(ctx.req, "user");
        const std::string password = FormValue(ctx.req, "password");
        std::string lowered = name;
        for (char& c : lowered) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const std::vector<std::string> keys = {"u:" + lowered.substr(0, 200),
                                               "a:" + ClientAddress(ctx.req)};
        if (const int wait = ThrottledFor(keys); wait > 0) {
            ctx.res.set_header("Retry-After", std::to_string(wait));
            LoginPage(ctx, ctx.T(text::Id::PortalThrottled) + std::to_string(wait), 429);
            return;
        }
        std::optional<User> user;
        {
            // The Release guard gives the slot back even when the store throws.
            hashing.acquire();
            struct Release {
                std::counting_semaphore<4>& s;
                ~Release() { s.release(); }
            } release{hashing};
            auto db = users->Take();
            UserStore store(*db);
            // Over-long input skips the hash entirely and counts as a failed sign-in.
            if (name.size() <= 200 && password.size() <= 1024) {
                user = store.SignIn(name, password);
            }
        }
        if (!user) {
            Failed(keys);
            // Checked again after recording, so the attempt that reaches the threshold is already
            // answered with 429 rather than 401.
            if (const int wait = ThrottledFor(keys); wait > 0) {
                ctx.res.set_header("Retry-After", std::to_string(wait));
                LoginPage(ctx, ctx.T(text::Id::PortalThrottled) + std::to_string(wait), 429);
                return;
            }
            LoginPage(ctx, ctx.T(text::Id::PortalSignInFailed), 401);
            return;
        }
        Succeeded(keys);
        // A new token for the signed-in session: the visitor's goes.
        {
            // The visitor's token known before sign-in is dropped, and the signed-in session gets
            // a fresh token and CSRF value.
            const std::lock_guard lock(sessionsMutex);
            sessions.erase(ctx.sessionToken);
        }
        Session session;
        session.user = user->name;
        session.role = user->role;
        session.sites = user->sites;
        session.language = user->language;
        NewSession(ctx, session);
        ctx.res.set_redirect("/", 303);
    }

    void Routes() {
        // Runs after every routed handler, so each response gets these headers. Cache-Control is
        // set only when the route left it unset.
        server->set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Security-Policy",
                           "default-src 'none'; script-src 'self'; style-src 'self'; img-src "
                           "'self' data:; connect-src 'self'; form-action 'self'; "
                           "frame-ancestors 'none'; base-uri 'none'");
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_header("X-Frame-Options", "DENY");
            res.set_header("Referrer-Policy", "no-referrer");
            if (!res.has_header("Cache-Control")) {
                res.set_header("Cache-Control", "no-store");
            }
        });
        // Gives error responses that have no body a plain-text body holding the status, e.g.
        // "404\n".
        server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty()) {
                res.set_content(std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
            }
        });

        // Statics, so the pointers handed to Static stay valid while the server runs.
        static const std::string css = kPortalCss;
        static const std::string js = kPortalJs;
        Static("/static/portal.css", &css, "text/css; charset=utf-8");
        Static("/static/portal.js", &js, "text/javascript; charset=utf-8");
        Static("/static/chart.min.js", &chartJs, "text/javascript; charset=utf-8");

        // Creates a visitor session so the login form can carry a CSRF token.
        Route(false, "/login", Access::Public, false, true, [](Context& ctx, Services&) {
            if (ctx.signedIn) {
                ctx.res.set_redirect("/", 303);
                return;
            }
            LoginPage(ctx, {});
        });
        Route(true, "/login", Access::Public, false, false,
              [this](Context& ctx, Services&) { SignIn(ctx); });
        Route(true, "/logout", Access::Public, false, false, [this](Context& ctx, Services&) {
            EndSession(ctx);
            ctx.res.set_redirect("/login", 303);
        });
        Route(true, "/language", Access::Public, false, false, [this](Context& ctx, Services& s) {
            // Toggles between 1 and 0; Frame renders 1 as "en" and anything else as "pl".
            ctx.session.language = ctx.session.language == 1 ? 0 : 1;
            UpdateSession(ctx);
            if (ctx.signedIn) {
                try {
                    auto db = s.users.Take();
                    // The stored language lives in the users pool (s.users), not in the archive
                    // connection the wrapper took.
                    UserStore(*db).SetLanguage(ctx.session.user, ctx.session.language);
                } catch (const DbError& e) {
                    // Kept for the session all the same.
                    std::fprintf(stderr, "tavelin-portal: language not remembered: %s\n", e.what());
                }
            }
            std::string back = FormValue(ctx.req, "back");
            // Only a same-site path is followed. A value such as "//example.org/x", one not
            // starting with '/', or one holding CR, LF or a backslash becomes "/".
            if (back.empty() || back[0] != '/' || back.compare(0, 2, "//") == 0 ||
                back.find_first_of("\r\n\\") != std::string::npos) {
                back = "/";
            }
            ctx.res.set_redirect(back, 303);
        });
        Route(false, "/", Access::SignedIn, false, false, StartPage);
        Route(false, "/downloads", Access::SignedIn, false, false, DownloadsPage);
        Route(false, "/fusions", Access::SignedIn, false, false, FusionsPage);
        Route(false, "/site", Access::SignedIn, false, false, SitePage);
        Route(false, "/site/report", Access::SignedIn, false, false, SiteReportDownload);
        Route(false, "/stats", Access::SignedIn, false, false, StatsPage);
        // Public and with a visitor session, so anyone can verify a report by posting the form
        // with its CSRF token.
        Route(false, "/verify", Access::Public, false, true,
              [](Context& ctx, Services& s) { VerifyPage(ctx, s, std::nullopt, {}); });
        Route(true, "/verify", Access::Public, false, false, [](Context& ctx, Services& s) {
            if (!ctx.req.has_file("report")) {
                // An empty string, rather than nullopt, is passed when no report was uploaded, so
                // VerifyPage can tell a post without a file from the first visit.
                VerifyPage(ctx, s, std::string(), {});
                return;
            }
            const httplib::MultipartFormData file = ctx.req.get_file_value("report");
            VerifyPage(ctx, s, file.content, file.filename);
        });
        Route(false, "/chain", Access::Admin, false, false,
              [](Context& ctx, Services& s) { ChainPage(ctx, s, false); });
        Route(true, "/chain", Access::Admin, false, false,
              [](Context& ctx, Services& s) { ChainPage(ctx, s, true); });

        Route(false, "/api/downloads", Access::SignedIn, true, false, ApiDownloads);
        Route(false, "/api/fusions", Access::SignedIn, true, false, ApiFusions);
        // The captured site id is passed on as written in the path, still UTF-8.
        Route(false, R"(/api/sites/(.+))", Access::SignedIn, true, false,
              [](Context& ctx, Services& s) { ApiSite(ctx, s, ctx.req.matches[1]); });
        Route(false, "/api/stats", Access::SignedIn, true, false, ApiStats);
        Route(true, "/api/verify", Access::SignedIn, true, false, [](Context& ctx, Services& s) {
            if (!ctx.req.has_file("report")) {
                SendJson(ctx, "{\"error\":\"no report in the field report\"}", 400);
                return;
            }
            const httplib::MultipartFormData file = ctx.req.get_file_value("report");
            ApiVerify(ctx, s, file.content, file.filename);
        });
        // Everything else under /api/ is refused the same way.
        Route(false, R"(/api/.*)", Access::SignedIn, true, false,
              [](Context& ctx, Services&) { SendJson(ctx, "{\"error\":\"not found\"}", 404); });
    }
};

// Everything, including opening the pools and binding routes, happens in Impl's constructor; a
// failure throws and no Portal is made.
Portal::Portal(PortalOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Portal::~Portal() {
    Stop();
}

// With port 0 the server picks a free port and returns it, or a value that is not positive on
// failure. Otherwise the configured port is kept once binding succeeds.
bool Portal::Bind() {
    if (impl_->options.port == 0) {
        impl_->port = impl_->server->bind_to_any_port(impl_->options.host);
        return impl_->port > 0;
    }
    if (!impl_->server->bind_to_port(impl_->options.host, impl_->options.port)) {
        return false;
    }
    impl_->port = impl_->options.port;
    return true;
}

int Portal::Port() const {
    return impl_->port;
}

void Portal::Serve() {
    // Blocks on the calling thread until Stop.
    impl_->server->listen_after_bind();
}

void Portal::Stop() {
    // The check lets Stop run from the destructor even when impl_ is empty.
    if (impl_ && impl_->server) {
        impl_->server->stop();
    }
}

// ------------------------------------------------------------------ shared page parts

std::string CsrfField(const Context& ctx) {
    return "<input type=\"hidden\" name=\"csrf\" value=\"" + Esc(ctx.session.csrf) + "\">";
}

// Wraps a page body in the shared layout: navigation depends on signed-in and admin state, and
// session forms appear only when a cookie session exists.
std::string Frame(const Context& ctx, const std::string& title, const std::string& body) {
    using text::Id;
    std::string out = "<!DOCTYPE html>\n<html lang=\"";
    out += ctx.Lang() == 1 ? "en" : "pl";
    out +=
        "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, "
        "initial-scale=1\"><title>" +
        Esc(title) + " – " + Esc(ctx.T(Id::PortalTitle)) +
        "</title><link rel=\"stylesheet\" href=\"/static/portal.css\"></head><body><header><nav>";
    out += "<span class=\"brand\">" + Esc(ctx.T(Id::PortalTitle)) + "</span>";
    if (ctx.signedIn) {
        const std::pair<const char*, Id> links[] = {
            {"/", Id::PortalStart},          {"/downloads", Id::PortalDownloads},
            {"/fusions", Id::PortalFusions}, {"/stats", Id::PortalStatistics},
            {"/verify", Id::PortalVerify},
        };
        for (const auto& [href, id] : links) {
            out += "<a href=\"" + std::string(href) + "\">" + Esc(ctx.T(id)) + "</a>";
        }
        if (ctx.IsAdmin()) {
            out += "<a href=\"/chain\">" + Esc(ctx.T(Id::PortalChain)) + "</a>";
        }
    } else {
        out += "<a href=\"/login\">" + Esc(ctx.T(Id::PortalSignIn)) + "</a><a href=\"/verify\">" +
               Esc(ctx.T(Id::PortalVerify)) + "</a>";
    }
    out += "</nav><div class=\"session\">";
    // The language form needs a cookie session's CSRF token, so it is left out for token clients.
    if (!ctx.sessionToken.empty()) {
        std::string back = ctx.req.path;
        // Rebuilds the query of a GET so the language switch returns to the same filtered page;
        // for POST only the path is kept.
        if (!ctx.req.params.empty() && ctx.req.method == "GET") {
            back += "?";
            bool first = true;
            for (const auto& [key, value] : ctx.req.params) {
                back += (first ? "" : "&") + UrlEncode(key) + "=" + UrlEncode(value);
                first = false;
            }
        }
        out += "<form method=\"post\" action=\"/language\" class=\"inline\">" + CsrfField(ctx) +
               "<input type=\"hidden\" name=\"back\" value=\"" + Esc(back) +
               "\"><button type=\"submit\" id=\"language\">" + Esc(ctx.T(Id::PortalLanguage)) +
               "</button></form>";
    }
    // Sign-out is offered only to cookie sessions; a bearer token has no session to end.
    if (ctx.signedIn && !ctx.sessionToken.empty()) {
        out += "<span class=\"user\">" + Esc(ctx.T(Id::PortalSignedInAs)) + Esc(ctx.session.user) +
               " (" + RoleName(ctx.session.role) +
               ")</span><form method=\"post\" action=\"/logout\" class=\"inline\">" +
               CsrfField(ctx) + "<button type=\"submit\" id=\"signout\">" +
               Esc(ctx.T(Id::PortalSignOut)) + "</button></form>";
    }
    out += "</div></header><main>" + body +
           "</main><script src=\"/static/chart.min.js\"></script><script "
           "src=\"/static/portal.js\"></script></body></html>\n";
    return out;
}

void SendPage(Context& ctx, const std::string& title, const std::string& body, int status) {
    ctx.res.status = status;
    ctx.res.set_content(Frame(ctx, title, body), "text/html; charset=utf-8");
}

// Adds a trailing newline to every JSON answer.
void SendJson(Context& ctx, const std::string& json, int status) {
    ctx.res.status = status;
    ctx.res.set_content(json + "\n", "application/json; charset=utf-8");
}

}  // namespace tav::portal
