/*
 * Stores each ended download in the SQLite archive, and keeps downloads that meet a held lock in a
 * queue in memory and, when the recorder ends, in files beside the archive. DownloadEnded
 * completes and queues the facts, then StorePending opens the archive, stores files left by
 * earlier recorders (claimed by renaming), and drains the queue oldest first. Failures go through
 * Tell, which separates a held lock from other errors and notifies at most once until a store
 * succeeds. Pending files use a length-prefixed field format written by PendingFileBytes and read
 * back by FactsFromPendingFile.
 */
#include "core/archive/Recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/reports/ReportFile.h"

namespace tav::archive {
namespace {

// The first line of every pending file; bytes not starting with it are rejected when read back.
constexpr std::string_view kPendingMagic = "tavelin-pending-download 1\n";
// Goes between the archive path and the time stamp in a pending file's name; PendingFiles selects
// files by the archive's base name plus this infix.
constexpr std::string_view kPendingInfix = ".pending-";
// A pending file taken by a recorder while it stores it.
constexpr std::string_view kClaimedInfix = ".claimed-";
// The last try to store what is pending before a recorder ends.
constexpr std::uint32_t kLastTryMs = 1000;

// Reads one field written by AppendField; false at a malformed one.
bool TakeField(std::string_view& in, std::string& field) {
    // A field is "<length>:<bytes>\n"; for example "5:hello\n" yields "hello". An empty length or
    // one of more than 12 digits is rejected, and `in` is consumed only on success.
    const std::size_t colon = in.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 12) {
        return false;
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (in[i] < '0' || in[i] > '9') {
            return false;
        }
        length = length * 10 + static_cast<std::size_t>(in[i] - '0');
    }
    // Exactly `length` bytes must follow the colon and then a newline; a shorter input or another
    // character there makes the field malformed.
    if (in.size() < colon + 1 + length + 1 || in[colon + 1 + length] != '\n') {
        return false;
    }
    field.assign(in.substr(colon + 1, length));
    in.remove_prefix(colon + 1 + length + 1);
    return true;
}

bool TakeNumber(std::string_view& in, std::int32_t& value) {
    std::string text;
    // A number is a field parsed as decimal, at most 11 characters, enough for "-2147483648".
    if (!TakeField(in, text) || text.empty() || text.size() > 11) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Any character left after the number makes the field invalid.
    if (*end != '\0') {
        return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

// Writes `bytes` as a new file for the user alone: first under a name of its
// own, renamed once complete, so a file under the final name is whole.
bool WriteNewFile(const std::string& path, std::string_view bytes) {
    const std::string partial = path + ".partial";
    // O_EXCL fails if the partial name already exists, and O_NOFOLLOW refuses a symlink there;
    // either way nothing is written.
    const int fd =
        ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    ::fchmod(fd, 0600);
    bool ok = true;
    std::size_t done = 0;
    // A write may store fewer bytes than asked; the loop resumes at `done`, and an interrupted
    // call is retried.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            ok = false;
        }
    }
    // The data reaches the disk before the rename. Close runs even after a failure, so the
    // descriptor is always closed.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(partial.c_str(), path.c_str()) == 0;
    // After any failure the partial file is removed and the final name is never created.
    if (!ok) {
        ::unlink(partial.c_str());
    }
    return ok;
}

// The pending files of the archive at `path`, oldest first.
std::vector<std::string> PendingFiles(const std::string& path) {
    std::vector<std::string> files;
    const std::string dir = reports::DirectoryOf(path);
    // Sorting by name gives oldest first because names are built as path, infix, time stamp, pid
    // and a four-digit counter (KeepPendingOnDisk).
    const std::string prefix = reports::BaseNameOf(path) + std::string(kPendingInfix);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return files;
    }
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name(entry->d_name);
        // Files still being written and files claimed by a recorder are skipped.
        if (name.starts_with(prefix) && !name.ends_with(".partial") &&
            name.find(kClaimedInfix) == std::string_view::npos) {
            files.push_back(dir + "/" + std::string(name));
        }
    }
    ::closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::string PendingFileBytes(const DownloadFacts& f) {
    std::string out(kPendingMagic);
    AppendFactFields(out, f);
    AppendField(out, f.bytes);
    return out;
}

std::optional<DownloadFacts> FactsFromPendingFile(std::string_view in) {
    if (!in.starts_with(kPendingMagic)) {
        return std::nullopt;
    }
    in.remove_prefix(kPendingMagic.size());
    DownloadFacts f;
    std::string kind;
    std::string end;
    std::int32_t language = 0;
    // The order must match AppendFactFields followed by the bytes; any data after the bytes field
    // rejects the file.
    if (!TakeField(in, kind) || !TakeField(in, end) || !TakeField(in, f.frame) ||
        !TakeField(in, f.port) || !TakeField(in, f.device) || !TakeField(in, f.startedAt) ||
        !TakeField(in, f.endedAt) || !TakeField(in, f.typeLine) || !TakeNumber(in, f.announced) ||
        !TakeNumber(in, f.received) || !TakeNumber(in, language) ||
        !TakeField(in, f.programVersion) || !TakeField(in, f.bytes) || !in.empty()) {
        return std::nullopt;
    }
    const auto k = KindFromName(kind);
    const auto e = EndFromName(end);
    // An unknown kind or end name, or a language outside 0 to 255, rejects the whole file.
    if (!k || !e || language < 0 || language > 255) {
        return std::nullopt;
    }
    f.kind = *k;
    f.end = *e;
    f.interfaceLanguage = static_cast<std::uint8_t>(language);
    return f;
}

ArchiveRecorder::ArchiveRecorder(std::optional<std::string> path, std::string programVersion)
    : path_(std::move(path)), version_(std::move(programVersion)) {}

ArchiveRecorder::~ArchiveRecorder() {
    // Only a download held up by a lock is still worth keeping; one short try is made, and
    // whatever still fails goes into files.
    if (!pending_.empty() && waitingForLock_) {
        StorePending(kLastTryMs);
        KeepPendingOnDisk();
    }
}

void CompleteFacts(DownloadFacts& facts) {
    if (facts.kind == DownloadKind::Erase) {
        // The reply is no record nor line; the end says how the erase went.
        facts.received = 0;
        return;
    }
    // Example: a Table download announcing 12 records that parses 11 changes from Complete to
    // CountMismatch; a negative announced count is never compared.
    if (IsTableKind(facts.kind)) {
        const ParsedTable parsed = ParseTableBytes(facts.bytes);
        facts.received = parsed.recordsParsed;
        if (facts.end == DownloadEnd::Complete && facts.kind == DownloadKind::Table &&
            facts.announced >= 0 && facts.received != facts.announced) {
            facts.end = DownloadEnd::CountMismatch;
        }
    } else {
        facts.received = static_cast<std::int32_t>(ParseTextBytes(facts.bytes, facts.kind).size());
        // A text download that produced no line at all is marked Silent.
        if (facts.end == DownloadEnd::Complete && facts.received == 0) {
            facts.end = DownloadEnd::Silent;
        }
    }
}

void ArchiveRecorder::DownloadEnded(DownloadFacts& facts) {
    if (!path_) {
        return;
    }
    try {
        // Version and language are stamped before queuing, so a later retry stores the values from
        // the time of the download.
        facts.programVersion = version_;
        if (language_) {
            facts.interfaceLanguage = language_();
        }
        CompleteFacts(facts);
        pending_.push_back(facts);
    } catch (const std::exception& e) {
        // A failure while completing the facts is reported as a non-lock failure, and this
        // download is not queued.
        Tell(nullptr, e.what());
        return;
    }
    StorePending(kStoreWaitMs);
}

void ArchiveRecorder::Open(std::uint32_t waitMs) {
    if (!archive_) {
        auto opened = std::make_unique<SqliteArchive>(*path_, OpenMode::Store, waitMs);
        // The notice fires when opening set a damaged file aside.
        if (!opened->SetAside().empty() && setAside_) {
            setAside_(opened->SetAside());
        }
        // The archive is created once and reused. If creation throws, archive_ stays empty and the
        // next call tries again.
        archive_ = std::move(opened);
    }
    archive_->SetBusyWait(waitMs);
}

void ArchiveRecorder::StoreKeptFiles() {
    // Kept files are stored before the queue in memory, so older downloads keep their order.
    for (const std::string& file : PendingFiles(*path_)) {
        // Taken under a name of this process, so no other recorder stores it too.
        const std::string claimed = file + std::string(kClaimedInfix) + std::to_string(::getpid());
        // A failed rename means another recorder claimed the file first; it is skipped.
        if (::rename(file.c_str(), claimed.c_str()) != 0) {
            continue;
        }
        std::string bytes;
        const std::optional<DownloadFacts> facts =
            reports::ReadWholeFile(claimed, bytes) ? FactsFromPendingFile(bytes) : std::nullopt;
        if (!facts) {
            // Not a pending file after all: left as it was found.
            ::rename(claimed.c_str(), file.c_str());
            continue;
        }
        try {
            // If storing fails, the file gets its name back for a later try, and the error goes on
            // to StorePending's handlers.
            lastStored_ = StoreDownload(*archive_, *facts);
        } catch (...) {
            ::rename(claimed.c_str(), file.c_str());
            throw;
        }
        ::unlink(claimed.c_str());
    }
}

bool ArchiveRecorder::StorePending(std::uint32_t waitMs) {
    if (!path_) {
        return true;
    }
    try {
        Open(waitMs);
        StoreKeptFiles();
        while (!pending_.empty()) {
            // The front is popped only after it is stored, so after a lock failure it is still
            // first for the next try.
            lastStored_ = StoreDownload(*archive_, pending_.front());
            pending_.pop_front();
        }
        // Stored: a later failure is a new one.
        told_ = false;
        waitingForLock_ = false;
        return true;
    } catch (const ArchiveError& e) {
        Tell(&e, e.what());
    } catch (const std::exception& e) {
        Tell(nullptr, e.what());
    }
    return false;
}

void ArchiveRecorder::Tell(const ArchiveError* error, const std::string& reason) {
    // A held lock keeps the archive and the queue. Any other error closes the archive and drops
    // the newest queued download.
    const bool busy = error != nullptr && error->GetKind() == ArchiveError::Kind::Busy;
    waitingForLock_ = busy;
    if (!busy) {
        // Opened afresh next time (it may be back), the download given up.
        archive_.reset();
        if (!pending_.empty()) {
            pending_.pop_back();
        }
    }
    if (told_) {
        return;
    }
    told_ = true;
    // Without a busy notice, a held lock is reported through the failure notice.
    if (busy && busy_) {
        busy_();
    } else if (busy && failure_) {
        failure_(reason);
    } else if (!busy && failure_) {
        failure_(reason);
    }
}

std::vector<std::string> ArchiveRecorder::KeepPendingOnDisk() {
    std::vector<std::string> files;
    // Only downloads held up by a lock are written; otherwise nothing is written and the list is
    // empty.
    if (!path_ || !waitingForLock_) {
        return files;
    }
    const std::string base =
        *path_ + std::string(kPendingInfix) + UtcStamp() + "-" + std::to_string(::getpid()) + "-";
    int n = 0;
    while (!pending_.empty()) {
        std::string name;
        // Counters run from 0001 and skip names that exist; if "...-0001" exists, the first file
        // becomes "...-0002".
        do {
            char number[16];
            std::snprintf(number, sizeof number, "%04d", ++n);
            name = base + number;
        } while (::access(name.c_str(), F_OK) == 0);
        if (!WriteNewFile(name, PendingFileBytes(pending_.front()))) {
            // When a write fails, that download and the rest stay in memory, and only the files
            // written are returned.
            break;
        }
        files.push_back(name);
        pending_.pop_front();
    }
    return files;
}

}  // namespace tav::archive
