// tavelin-portal: the fusion archive in a browser. Pages rendered on the
// server in Polish and English, a read-only JSON API under /api/, the
// site reports as PDF, HTML, text, CSV and spreadsheet, statistics drawn by
// Chart.js (served by the portal itself), verify and the chain check.
//
// Every request is treated as hostile: sessions are random tokens in
// HttpOnly, SameSite=Strict cookies (Secure over TLS) that expire; every
// form carries a CSRF token; sign-in is throttled per user and per address
// (HTTP 429 with Retry-After); uploads are limited in size; every value on
// a page is escaped and the Content-Security-Policy allows no inline
// script or style; the archive is read-only, every query parameterised and
// time-limited. Viewers see only their sites, everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "portal/PortalDb.h"

namespace tav::portal {

struct PortalOptions {
    DbTarget archive;
    std::string usersPath;  // SQLite: the portal's own tables
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port (tests)
    std::string tlsCert;
    std::string tlsKey;
    std::size_t maxUpload = 16U * 1024U * 1024U;
    int sessionMinutes = 120;  // idle time before a session expires
    int threads = 64;
    std::string chartJs = "/usr/share/javascript/chart.js/chart.min.js";
    std::string company;  // UTF-8, the reports' company name
    // A reverse proxy in front (its address): for its requests the client's
    // address is the last X-Forwarded-For entry, and the session cookie is
    // Secure when it says X-Forwarded-Proto: https.
    std::string trustedProxy;
    // Failed sign-ins before throttling starts, and the first wait.
    int throttleAfter = 5;
    int throttleSeconds = 60;
};

class Portal {
  public:
    // Opens the archive (read-only) and the users' tables; throws DbError.
    explicit Portal(PortalOptions options);
    ~Portal();
    Portal(const Portal&) = delete;
    Portal& operator=(const Portal&) = delete;

    // Binds the address; false when it cannot. Port() is then the port.
    bool Bind();
    int Port() const;
    // Serves until Stop() (from another thread or a signal handler's
    // thread).
    void Serve();
    void Stop();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The program: `tavelin-portal [options]` serves; `tavelin-portal add-user
// NAME --role ROLE [--sites ID,...]` adds a user (password from standard
// input). Returns the exit status.
int PortalMain(int argc, char** argv);

}  // namespace tav::portal
