// The company server for tavelin-cli: --server URI (or TAVELIN_SERVER),
// --local and --sync-timeout SECONDS.
//
// Downloads are stored in the local archive first (ArchiveSupport.h) and
// sent to the server in the background, from the start of the command and
// after each download; at its end the command waits at most --sync-timeout
// seconds (10 by default) for the sending, then leaves the rest for later
// and says so. The archive commands and verify answer from the server
// (across all PCs), saying so in one line on stderr, unless --local.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/CliSupport.h"
#include "core/archive/Archive.h"
#include "core/archive/postgres/ServerSync.h"
#include "core/link/DownloadWatch.h"

namespace tav::cli {

// The options every command that stores or reads the archive takes.
inline constexpr const char* kServerOption = "--server";
inline constexpr const char* kSyncTimeoutOption = "--sync-timeout";
inline constexpr const char* kLocalOption = "--local";
bool IsServerOption(std::string_view option);

// The server named by --server or TAVELIN_SERVER (nothing when neither or
// empty). Throws UsageError for an address carrying a password.
std::optional<std::string> ServerOf(const Options& o, Reporter& r);
// --sync-timeout in seconds (default 10). Throws UsageError.
double SyncTimeoutOf(const Options& o, Reporter& r);
// The sending's options for a command that waits at most `timeout` seconds.
archive::SendOptions SendOptionsFor(double timeout);

// Sends this PC's downloads to the server while it lives (download, text):
// from its start and after every download stored; waits for the sending at
// its end (at most --sync-timeout), naming what is left for later.
// Construct it after StoreDownloads, so that a download is stored before it
// is sent.
class SendToServer final : public link::DownloadObserver {
  public:
    SendToServer(const Options& o, Reporter& r);
    ~SendToServer() override;
    SendToServer(const SendToServer&) = delete;
    SendToServer& operator=(const SendToServer&) = delete;

    void DownloadEnded(archive::DownloadFacts& facts) override;

  private:
    Reporter& r_;
    double timeout_ = 10;
    std::string server_;
    link::DownloadObserver* next_ = nullptr;
    std::unique_ptr<archive::BackgroundSender> sender_;
};

// The archive the archive commands and verify answer from: the company
// server when one is named and --local is not given (after sending this PC's
// waiting downloads, for at most --sync-timeout), else the local archive
// (OpenArchiveFor). Throws as OpenArchiveFor does; ArchiveError when the
// server cannot be reached.
std::unique_ptr<archive::Archive> OpenAnsweringArchive(const Options& o, Reporter& r);

// archive reattach and archive new-pc (ServerCommands.cpp): a local archive
// restored from an older copy, or copied from another PC, attached again to
// its PC's chain on the server or made a new PC; then its downloads are
// sent (at most --sync-timeout).
int ArchiveReattach(const Options& o, Reporter& r);
int ArchiveNewPc(const Options& o, Reporter& r);

// True for the company server's archive.
bool FromCompanyServer(archive::Archive& a);

// The name of the PC `pcId` on the company server (its role's name; a name
// two PCs share is told apart by the start of the PC id), UTF-8; "" for
// the local archive.
std::string PcNameOf(archive::Archive& a, const std::string& pcId);

// For a fusion found on the company server: the PC that brought it and its
// welder type ("PC-7 | ZT-400 v2.1"), UTF-8; "" for the local archive.
std::string FusionOrigin(archive::Archive& a, const archive::FusionHit& hit);
// The same as separate values; false for the local archive.
bool FusionOriginParts(archive::Archive& a, const archive::FusionHit& hit, std::string& pc,
                       std::string& welder);

}  // namespace tav::cli
