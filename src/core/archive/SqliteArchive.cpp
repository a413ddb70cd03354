// The local archive's engine: opening the file (as a query, for a note, or
// for storing, which alone makes the file or sets a damaged one aside),
// storing downloads and reading them back. The schema and its
// migrations are in SqliteSchema.cpp, the SQLite handles in SqliteHandles.*.
#include "core/archive/SqliteArchive.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteHandles.h"
#include "core/reports/ReportFile.h"
#include "core/texts/Texts.h"

namespace tav::archive {
namespace {

using sqlite::Exec;
using sqlite::Statement;
using sqlite::Transaction;

// Creates every missing folder of `dir`.
void MakeFolders(const std::string& dir) {
    // Walks `dir` one slash at a time and calls mkdir on each prefix, then on the whole string.
    // Errors, EEXIST among them, are ignored, so existing folders are passed over and a real
    // failure surfaces when the archive file is created. The search starts at index 1, so a
    // leading slash never yields an empty prefix. Example: "/a/b" makes "/a" then "/a/b"; "a/b/"
    // makes "a" and "a/b", then tries "a/b/".
    std::string path;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        path = dir.substr(0, pos);
        if (!path.empty()) {
            // Each new folder asks for mode 0700, less the umask, so it is private to the user
            // like the archive file.
            mkdir(path.c_str(), 0700);
        }
    }
}

// Any stat failure, a permission error included, counts as absent.
bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// An SQLite URI naming `path` ("file:" and the path, every byte but the
// plainest percent-encoded).
std::string FileUri(const std::string& path) {
    // Each byte that is not plain becomes %XX, the high and low nibble as upper-case hex. A space
    // (0x20) becomes "%20", so a '?', '#' or '%' in a path cannot start a query or an escape.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' ||
                           (c == '/' && !(i == 1 && path[0] == '/'));
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4U];
            uri += kHex[c & 15U];
        }
    }
    return uri;
}

// ReadFusion reads these columns in order: 0 fusion_key, 1 and 2 type line and site, 3 to 18 the
// sixteen cells, 19 line, 20 to 25 the keys, 26 the pc_id of the download that brought the fusion
// first, and 27 every linked download id in ascending order, joined by group_concat into one comma
// list. The query must alias fusions as f and join downloads as d on first_download.
constexpr const char* kFusionColumns =
    "f.fusion_key, f.type_line, f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, f.c8, "
    "f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line, f.cells_key, f.date_iso, "
    "f.time_key, f.number_key, f.operator_key, f.evaluation_key, d.pc_id, "
    "(SELECT group_concat(download_id) FROM (SELECT download_id FROM download_fusions "
    "WHERE fusion_id = f.id ORDER BY download_id))";

// Indexes follow kFusionColumns. The fixed indexes from 19 onward assume that the cell loop fills
// columns 3 to 18, so the loop count and these numbers must change together. DownloadIdsOf turns
// column 27's comma list into ids.
FusionHit ReadFusion(const Statement& s) {
    FusionHit hit;
    hit.index.key = s.Text(0);
    hit.typeLine = s.Text(1);
    hit.record.siteId = s.Text(2);
    for (int c = 0; c < records::kDataColumnCount; ++c) {
        hit.record.cells[static_cast<std::size_t>(c)] = s.Text(3 + c);
    }
    hit.record.line = s.Text(19);
    hit.index.cellsKey = s.Text(20);
    hit.index.dateIso = s.Text(21);
    hit.index.time = s.Text(22);
    hit.index.number = s.Text(23);
    hit.index.operatorNr = s.Text(24);
    hit.index.evaluation = s.Text(25);
    hit.pcId = s.Text(26);
    hit.downloads = DownloadIdsOf(s.Text(27));
    return hit;
}

// Reads columns 0 to 21 as id, uid, pc_id, seq, kind, ended, started_at, ended_at, port, device,
// frame, type_line, announced, received, interface_language, program_version, bytes, the four
// hashes and note. A kind or end name the lookups do not know becomes Table or Interrupted instead
// of failing the read.
StoredDownload ReadDownload(const Statement& s) {
    StoredDownload d;
    d.id = s.Int(0);
    d.uid = s.Text(1);
    d.pcId = s.Text(2);
    d.seq = s.Int(3);
    d.facts.kind = KindFromName(s.Text(4)).value_or(DownloadKind::Table);
    d.facts.end = EndFromName(s.Text(5)).value_or(DownloadEnd::Interrupted);
    d.facts.startedAt = s.Text(6);
    d.facts.endedAt = s.Text(7);
    d.facts.port = s.Text(8);
    d.facts.device = s.Text(9);
    d.facts.frame = s.Text(10);
    d.facts.typeLine = s.Text(11);
    d.facts.announced = static_cast<std::int32_t>(s.Int(12));
    d.facts.received = static_cast<std::int32_t>(s.Int(13));
    d.facts.interfaceLanguage = static_cast<std::uint8_t>(s.Int(14));
    d.facts.programVersion = s.Text(15);
    d.facts.bytes = s.Text(16);
    d.bytesSha256 = s.Text(17);
    d.contentSha256 = s.Text(18);
    d.prevChainSha256 = s.Text(19);
    d.chainSha256 = s.Text(20);
    d.note = s.Text(21);
    return d;
}

}  // namespace

// Opens through Prepare and closes the handle first on any failure. Only Store mode with a Damaged
// error goes on: the file is renamed aside together with its WAL and SHM files, and Prepare runs
// again on the now missing path, which creates an empty archive. Every other failure is rethrown;
// before that, a damaged archive opened for reading or updating loses the side files this attempt
// made. setAside_ then holds the damaged file's new name.
SqliteArchive::SqliteArchive(const std::string& path, OpenMode mode, std::uint32_t busyWaitMs)
    : path_(path), mode_(mode), busyWaitMs_(busyWaitMs) {
    // SQLite makes the WAL and SHM files of a WAL archive even to read it.
    const bool walBefore = FileExists(path_ + "-wal");
    // Both flags are recorded before Prepare, so the cleanup below removes only side files that
    // this attempt made.
    const bool shmBefore = FileExists(path_ + "-shm");
    try {
        Prepare();
    } catch (const ArchiveError& e) {
        Close();
        if (mode_ != OpenMode::Store && e.Damaged()) {
            // Nothing can use a damaged archive: what the attempt made beside
            // it goes, so the file is left exactly as it was found.
            struct stat wal {};
            // The WAL file is removed only if it was not there before and is still empty, so no
            // written pages are deleted. The SHM file is removed whenever this attempt made it.
            if (!walBefore && ::stat((path_ + "-wal").c_str(), &wal) == 0 && wal.st_size == 0) {
                ::unlink((path_ + "-wal").c_str());
            }
            if (!shmBefore) {
                ::unlink((path_ + "-shm").c_str());
            }
        }
        // Reached for every failure except a damaged archive in Store mode. In that case the side
        // files made by the attempt are not deleted but moved along with the archive below.
        if (mode_ != OpenMode::Store || !e.Damaged()) {
            throw;
        }
        // A damaged archive: kept under a new name, never overwritten, and a
        // new archive started.
        setAside_ = path_ + ".damaged-" + UtcStamp();
        // If this rename fails, the damaged file stays where it is and no new archive is created.
        if (std::rename(path_.c_str(), setAside_.c_str()) != 0) {
            throw ArchiveError("archive " + path_ +
                               " is damaged and cannot be set aside: " + std::strerror(errno));
        }
        // The side files follow under the same stamp, so the set-aside copy keeps its WAL
        // contents. A failed rename here is not checked.
        for (const char* suffix : {"-wal", "-shm"}) {
            const std::string side = path_ + suffix;
            if (FileExists(side)) {
                std::rename(side.c_str(), (setAside_ + suffix).c_str());
            }
        }
        try {
            // CheckFile now finds no file and, in Store mode, creates an empty one, so the archive
            // starts anew. A failure here closes the handle and propagates, with setAside_ still
            // naming the moved file.
            Prepare();
        } catch (...) {
            Close();
            throw;
        }
    }
}

SqliteArchive::~SqliteArchive() {
    Close();
}

void SqliteArchive::Prepare() {
    // CheckFile runs before SQLite touches the path. A missing, empty or foreign file is therefore
    // refused, or in Store mode created, before SQLite can make anything there. Migrate needs the
    // handle that OpenFile leaves open.
    CheckFile();
    OpenFile();
    Migrate();
}

void SqliteArchive::Close() {
    if (db_ != nullptr) {
        // sqlite3_close_v2 defers the real close until unfinalized statements are gone instead of
        // failing. Resetting db_ makes a second Close a no-op and lets the constructor close after
        // a failed attempt and then reopen.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqliteArchive::CheckFile() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        const int err = errno;
        if (err != ENOENT) {
            // A stat failure other than ENOENT, such as a permission error, is thrown as a plain
            // error, not as a missing archive.
            throw ArchiveError("cannot open the archive " + path_ + ": " + std::strerror(err));
        }
        if (mode_ != OpenMode::Store) {
            throw ArchiveError("there is no archive at " + path_, ArchiveError::Kind::Missing);
        }
        // A new archive, for the user alone whatever the umask; SQLite gives
        // its WAL and SHM files the same permissions.
        const std::string folder = reports::DirectoryOf(path_);
        // No folders are made when the path's folder is the current one or the root.
        if (folder != "." && folder != "/") {
            MakeFolders(folder);
        }
        // O_EXCL with O_NOFOLLOW refuses to reuse or follow anything already at the path. EEXIST,
        // for a file made between the stat and this open, is accepted and that file is used as it
        // is.
        const int fd =
            ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        } else if (errno != EEXIST) {
            throw ArchiveError("cannot create the archive " + path_ + ": " + std::strerror(errno));
        }
        // A new empty file needs no header check; SQLite treats an empty file as a new database.
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        throw ArchiveError("the archive " + path_ + " is a folder", ArchiveError::Kind::Foreign);
    }
    // An empty file is treated like no file: refused as Missing unless storing, where SQLite fills
    // it.
    if (st.st_size == 0) {
        if (mode_ != OpenMode::Store) {
            throw ArchiveError("there is no archive at " + path_ + " (the file is empty)",
                               ArchiveError::Kind::Missing);
        }
        return;
    }
    // Every SQLite file starts so; anything else (a report, a document) is
    // not the program's to open, let alone to set aside.
    static constexpr char kMagic[] = "SQLite format 3";
    // sizeof kMagic is 16, the text plus its closing NUL, which is exactly the 16-byte header
    // string SQLite writes at the start of every database.
    char head[sizeof kMagic] = {};
    // O_NONBLOCK keeps the open from hanging on a FIFO or a similar special file at the path.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw ArchiveError("cannot open the archive " + path_ + ": " + std::strerror(errno));
    }
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    // A short read, meaning a file under 16 bytes, or any differing byte makes the file Foreign.
    if (got != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kMagic, sizeof head) != 0) {
        throw ArchiveError(path_ + " is not a Tavelin archive", ArchiveError::Kind::Foreign);
    }
}

void SqliteArchive::OpenFile() {
    // Neither flag set includes SQLITE_OPEN_CREATE: CheckFile has already made or vetted the file,
    // so SQLite never creates one here.
    const int flags = mode_ == OpenMode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // db_ can be null when SQLite could not allocate a handle, so the message falls back to
        // the code's generic text. KindOf turns the code into the error kind that callers switch
        // on.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        throw ArchiveError("cannot open the archive " + path_ + ": " + message, sqlite::KindOf(rc));
    }
    // Extended codes are switched off, so later errors on this handle report primary result codes.
    sqlite3_extended_result_codes(db_, 0);
    // Another program storing at the same time holds the lock briefly.
    sqlite3_busy_timeout(db_, static_cast<int>(busyWaitMs_));
    // Foreign keys are off by default in SQLite and the setting is per connection, so each open
    // turns it on.
    Exec(db_, "PRAGMA foreign_keys = ON");
    if (mode_ == OpenMode::Read) {
        // A WAL archive needs its SHM file even to be read. On read-only
        // media without a WAL file (a copy, a backup) none can be made, and
        // none is needed: nothing can be writing there.
        try {
            // The first query is what makes SQLite read the file and, for a WAL archive, create
            // the SHM file. Failures of that kind therefore surface here rather than in a later
            // query.
            Statement probe(db_, "SELECT count(*) FROM sqlite_master");
            probe.Step();
        } catch (const ArchiveError& e) {
            // The immutable fallback is taken only for a plain failure (kind Other), with no WAL
            // file beside the archive and a folder this process cannot write; every other case
            // rethrows. The probe statement was destroyed when the try block ended, so Close can
            // release the handle.
            if (e.GetKind() != ArchiveError::Kind::Other || FileExists(path_ + "-wal") ||
                ::access(reports::DirectoryOf(path_).c_str(), W_OK) == 0) {
                throw;
            }
            Close();
            OpenImmutable();
        }
        return;
    }
    {
        Statement wal(db_, "PRAGMA journal_mode = WAL");
        wal.Step();
    }
    // With FULL, every commit is synced to disk, so a stored download is durable once Store
    // returns.
    Exec(db_, "PRAGMA synchronous = FULL");
}

void SqliteArchive::OpenImmutable() {
    // immutable=1 tells SQLite the file cannot change: no locks are taken and no WAL or SHM file
    // is read or made. It needs the URI form, which FileUri escapes so that a '?' in the path
    // cannot clash with this query.
    const std::string uri = FileUri(path_) + "?immutable=1";
    const int rc =
        sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        throw ArchiveError("cannot open the archive " + path_ + ": " + message, sqlite::KindOf(rc));
    }
    sqlite3_extended_result_codes(db_, 0);
    Exec(db_, "PRAGMA foreign_keys = ON");
}

void SqliteArchive::SetBusyWait(std::uint32_t ms) {
    // The value is kept so that OpenFile applies it to later opens, and it is applied at once when
    // a handle is open.
    busyWaitMs_ = ms;
    if (db_ != nullptr) {
        sqlite3_busy_timeout(db_, static_cast<int>(ms));
    }
}

std::string SqliteArchive::PcId() {
    return pcId_;
}

// Writes one download, its fusions and their links, and advances the chain head. It opens no
// transaction of its own; Store and Put call it inside theirs. `index[i]` must describe
// `fusions[i]`, and only the length of `fusions` drives the loop. Returns the new row id.
std::int64_t SqliteArchive::InsertDownload(const StoredDownload& e,
                                           const std::vector<FusionRecord>& fusions,
                                           const std::vector<FusionIndex>& index) {
    Statement insert(db_,
                     "INSERT INTO downloads (uid, pc_id, seq, kind, ended, started_at, ended_at, "
                     "port, device, frame, type_line, announced, received, interface_language, "
                     "program_version, bytes, bytes_sha256, content_sha256, prev_chain_sha256, "
                     "chain_sha256, note) VALUES "
                     "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const DownloadFacts& f = e.facts;
    insert.Bind(1, e.uid).Bind(2, e.pcId).Bind(3, e.seq);
    insert.Bind(4, KindName(f.kind)).Bind(5, EndName(f.end));
    insert.Bind(6, f.startedAt).Bind(7, f.endedAt).Bind(8, f.port).Bind(9, f.device);
    insert.BindBytes(10, f.frame).BindBytes(11, f.typeLine);
    // std::int64_t{...} widens the narrower fields for the 64-bit binding.
    insert.Bind(12, std::int64_t{f.announced}).Bind(13, std::int64_t{f.received});
    insert.Bind(14, std::int64_t{f.interfaceLanguage}).Bind(15, f.programVersion);
    insert.BindBytes(16, f.bytes).Bind(17, e.bytesSha256).Bind(18, e.contentSha256);
    insert.Bind(19, e.prevChainSha256).Bind(20, e.chainSha256).Bind(21, e.note);
    insert.Run();
    // Read right after the insert and before any other statement writes, so this is the new
    // download's row id.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);

    Statement addFusion(db_,
                        "INSERT OR IGNORE INTO fusions (fusion_key, type_line, site_id, c1, c2, "
                        "c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, line, "
                        "cells_key, date_iso, time_key, number_key, operator_key, "
                        "evaluation_key, first_download, first_position) VALUES "
                        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // All three statements are prepared once and reused for every record, with Reset between uses.
    Statement findFusion(db_, "SELECT id FROM fusions WHERE fusion_key = ?");
    Statement link(
        db_, "INSERT INTO download_fusions (download_id, position, fusion_id) VALUES (?,?,?)");
    for (std::size_t i = 0; i < fusions.size(); ++i) {
        const FusionRecord& r = fusions[i];
        const FusionIndex& x = index[i];
        addFusion.Bind(1, x.key).BindBytes(2, f.typeLine).BindBytes(3, r.siteId);
        for (int c = 0; c < records::kDataColumnCount; ++c) {
            addFusion.BindBytes(4 + c, r.cells[static_cast<std::size_t>(c)]);
        }
        addFusion.BindBytes(20, r.line).Bind(21, x.cellsKey).Bind(22, x.dateIso);
        addFusion.Bind(23, x.time).Bind(24, x.number).Bind(25, x.operatorNr);
        // first_download and first_position are written only when the row is new. An ignored
        // insert keeps the earlier values, so they name the download that brought the fusion
        // first.
        addFusion.Bind(26, x.evaluation).Bind(27, id).Bind(28, static_cast<std::int64_t>(i));
        addFusion.Run();
        std::int64_t fusionId = 0;
        // sqlite3_changes is 1 when the row was inserted and 0 when the insert was ignored because
        // fusion_key already exists; the existing row's id is then looked up by that key. Step's
        // result is not checked, since the ignored insert means a row with that key exists.
        if (sqlite3_changes(db_) == 1) {
            fusionId = sqlite3_last_insert_rowid(db_);
        } else {
            findFusion.Bind(1, x.key);
            findFusion.Step();
            fusionId = findFusion.Int(0);
            findFusion.Reset();
        }
        addFusion.Reset();
        // One link is written per record and position, so a record repeated within one download
        // links the same fusion at two positions.
        link.Bind(1, id).Bind(2, static_cast<std::int64_t>(i)).Bind(3, fusionId).Run();
        link.Reset();
    }

    // The head only moves forward. With a head at seq 5, storing seq 7 sets it to 7, while putting
    // an older seq 3 from another archive leaves it at 5.
    Statement head(db_,
                   "INSERT INTO chain_heads (pc_id, seq, chain_sha256) VALUES (?,?,?) "
                   "ON CONFLICT (pc_id) DO UPDATE SET seq = excluded.seq, "
                   "chain_sha256 = excluded.chain_sha256 WHERE excluded.seq > chain_heads.seq");
    head.Bind(1, e.pcId).Bind(2, e.seq).Bind(3, e.chainSha256).Run();
    return id;
}

std::int64_t SqliteArchive::Store(const PreparedDownload& download) {
    // The head is read and the new row written inside one transaction, so seq and the previous
    // hash come from the head that this insert extends.
    Transaction t(db_);
    StoredDownload e;
    e.pcId = pcId_;
    e.facts = download.facts;
    e.bytesSha256 = download.bytesSha256;
    e.contentSha256 = download.contentSha256;
    {
        Statement head(db_, "SELECT seq, chain_sha256 FROM chain_heads WHERE pc_id = ?");
        head.Bind(1, pcId_);
        // Example: a head at seq 4 gives the new entry seq 5, with that head's chain hash as its
        // previous hash. With no head, the entry is seq 1 following kChainStart.
        if (head.Step()) {
            e.seq = head.Int(0) + 1;
            e.prevChainSha256 = head.Text(1);
        } else {
            e.seq = 1;
            e.prevChainSha256 = kChainStart;
        }
    }
    e.chainSha256 = ChainSha256(e.prevChainSha256, e.contentSha256);
    // uid joins this PC's id and the chain hash with a colon, which makes it the same in every
    // archive that holds the entry.
    e.uid = pcId_ + ":" + e.chainSha256;
    const std::int64_t id = InsertDownload(e, download.fusions, download.index);
    t.Commit();
    return id;
}

// Copies an entry from elsewhere and keeps its uid, seq and hashes unchanged. It returns false
// without writing when the uid is already here. Fusion indexes are recomputed from the type line
// and the records, not taken from the entry.
bool SqliteArchive::Put(const StoredDownload& entry) {
    Transaction t(db_);
    {
        Statement known(db_, "SELECT 1 FROM downloads WHERE uid = ?");
        known.Bind(1, entry.uid);
        if (known.Step()) {
            return false;
        }
    }
    std::vector<FusionIndex> index;
    index.reserve(entry.fusions.size());
    for (const FusionRecord& fusion : entry.fusions) {
        index.push_back(FusionIndexOf(entry.facts.typeLine, fusion));
    }
    InsertDownload(entry, entry.fusions, index);
    t.Commit();
    return true;
}

std::vector<DownloadSummary> SqliteArchive::ListDownloads() {
    // started_at is ISO 8601 text, so sorting it as text sorts by time, newest first, and id
    // breaks ties. The bytes column is left out to keep the list small.
    Statement s(db_,
                "SELECT id, uid, pc_id, kind, ended, started_at, type_line, announced, received, "
                "bytes_sha256, note FROM downloads ORDER BY started_at DESC, id DESC");
    std::vector<DownloadSummary> list;
    while (s.Step()) {
        DownloadSummary d;
        d.id = s.Int(0);
        d.uid = s.Text(1);
        d.pcId = s.Text(2);
        d.kind = KindFromName(s.Text(3)).value_or(DownloadKind::Table);
        d.end = EndFromName(s.Text(4)).value_or(DownloadEnd::Interrupted);
        d.startedAt = s.Text(5);
        d.typeLine = s.Text(6);
        d.announced = static_cast<std::int32_t>(s.Int(7));
        d.received = static_cast<std::int32_t>(s.Int(8));
        d.bytesSha256 = s.Text(9);
        d.note = s.Text(10);
        list.push_back(std::move(d));
    }
    return list;
}

std::optional<StoredDownload> SqliteArchive::ReadEntry(std::int64_t id) {
    Statement s(db_, std::string("SELECT ") + kDownloadColumns + " FROM downloads WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step()) {
        return std::nullopt;
    }
    return ReadDownload(s);
}

std::optional<StoredDownload> SqliteArchive::ShowDownload(std::int64_t id) {
    // ReadEntry gives the download row alone; the records are then added from the link table in
    // position order.
    std::optional<StoredDownload> download = ReadEntry(id);
    if (!download) {
        return std::nullopt;
    }
    // This is an inner join, so a link whose fusion row is missing yields no record, and `fusions`
    // then holds fewer records than there are links.
    Statement f(db_,
                "SELECT f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, f.c8, f.c9, f.c10, "
                "f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line FROM download_fusions df "
                "JOIN fusions f ON f.id = df.fusion_id WHERE df.download_id = ? "
                "ORDER BY df.position");
    f.Bind(1, id);
    while (f.Step()) {
        FusionRecord r;
        r.siteId = f.Text(0);
        for (int c = 0; c < records::kDataColumnCount; ++c) {
            r.cells[static_cast<std::size_t>(c)] = f.Text(1 + c);
        }
        r.line = f.Text(17);
        download->fusions.push_back(std::move(r));
    }
    return download;
}

std::optional<StoredDownload> SqliteArchive::ShowDownloadByUid(std::string_view uid) {
    std::int64_t id = 0;
    {
        // Scoped so that this statement is finalized before ShowDownload runs its own queries.
        Statement s(db_, "SELECT id FROM downloads WHERE uid = ?");
        s.Bind(1, uid);
        if (!s.Step()) {
            return std::nullopt;
        }
        id = s.Int(0);
    }
    return ShowDownload(id);
}

// `where` and `tail` are pasted into the SQL as they stand; only `values` are bound, in order, to
// the placeholders of `where`. Results come in welder order, by first download and the position
// within it, and pc_id is that first download's.
std::vector<FusionHit> SqliteArchive::QueryFusions(const std::string& where,
                                                   const std::vector<std::string>& values,
                                                   const std::string& tail) {
    Statement s(db_, std::string("SELECT ") + kFusionColumns +
                         " FROM fusions f JOIN downloads d ON d.id = f.first_download" +
                         (where.empty() ? "" : " WHERE " + where) +
                         " ORDER BY f.first_download, f.first_position" + tail);
    for (std::size_t i = 0; i < values.size(); ++i) {
        s.Bind(static_cast<int>(i + 1), values[i]);
    }
    std::vector<FusionHit> hits;
    while (s.Step()) {
        hits.push_back(ReadFusion(s));
    }
    return hits;
}

std::vector<FusionHit> SqliteArchive::SearchFusions(const FusionFilter& filter) {
    std::string where;
    std::vector<std::string> values;
    // Appends one condition, joined by AND, together with its one bound value.
    const auto add = [&](const std::string& condition, const std::string& value) {
        where += where.empty() ? condition : " AND " + condition;
        values.push_back(value);
    };
    if (filter.site) {
        // site_id is stored as bytes, and SQLite never counts text equal to a blob, so the bound
        // text is cast to a blob first.
        add("f.site_id = CAST(? AS BLOB)", *filter.site);
    }
    if (filter.from) {
        add("f.date_iso >= ?", *filter.from);
    }
    if (filter.to) {
        // A record without a date has an empty date_iso, which sorts below any date and would pass
        // every `to` bound, so it is excluded explicitly. With `to` alone, only dated records up
        // to that bound remain.
        add("f.date_iso <= ? AND f.date_iso <> ''", *filter.to);
    }
    // With only `from`, the same exclusion is added without a value. `where` is already non-empty
    // at this point, so the leading AND is correct.
    if (filter.from && !filter.to) {
        where += " AND f.date_iso <> ''";
    }
    if (filter.operatorNr) {
        add("f.operator_key = ?", *filter.operatorNr);
    }
    if (!filter.evaluations.empty()) {
        // One placeholder per evaluation code: three codes give "IN (?,?,?)", and the codes are
        // appended to `values` in the same order.
        std::string in = "f.evaluation_key IN (";
        for (std::size_t i = 0; i < filter.evaluations.size(); ++i) {
            in += i == 0 ? "?" : ",?";
        }
        in += ")";
        where += where.empty() ? in : " AND " + in;
        values.insert(values.end(), filter.evaluations.begin(), filter.evaluations.end());
    }
    // The limit is a number, so it is written into the SQL rather than bound.
    const std::string tail = filter.limit ? " LIMIT " + std::to_string(*filter.limit) : "";
    return QueryFusions(where, values, tail);
}

std::optional<std::string> SqliteArchive::NewestFusionDate(std::string_view typeLine) {
    // max over YYYY-MM-DD text gives the latest date, and coalesce turns no match into '', which
    // the empty check turns into nullopt. type_line is bound as bytes to match the stored blob.
    Statement newest(db_,
                     "SELECT coalesce(max(date_iso), '') FROM fusions WHERE type_line = ? AND "
                     "date_iso <> ''");
    newest.BindBytes(1, typeLine);
    if (!newest.Step() || newest.Text(0).empty()) {
        return std::nullopt;
    }
    return newest.Text(0);
}

std::vector<IndexedDownload> SqliteArchive::DownloadsWithCells(
    const std::vector<std::string>& cellsKeys) {
    std::vector<IndexedDownload> found;
    // Keys go in batches of 400 so each statement's parameter count stays bounded; 950 keys give
    // batches of 400, 400 and 150. An empty list runs no query. Each result row is one link, so a
    // fusion held by three downloads gives three results.
    constexpr std::size_t kChunk = 400;
    for (std::size_t start = 0; start < cellsKeys.size(); start += kChunk) {
        const std::size_t end = std::min(cellsKeys.size(), start + kChunk);
        std::string sql =
            "SELECT f.cells_key, f.site_id, df.download_id FROM fusions f "
            "JOIN download_fusions df ON df.fusion_id = f.id WHERE f.cells_key IN (";
        for (std::size_t i = start; i < end; ++i) {
            sql += i == start ? "?" : ",?";
        }
        sql += ")";
        Statement s(db_, sql);
        for (std::size_t i = start; i < end; ++i) {
            s.Bind(static_cast<int>(i - start + 1), cellsKeys[i]);
        }
        while (s.Step()) {
            found.push_back({s.Text(0), s.Text(1), s.Int(2)});
        }
    }
    return found;
}

std::vector<std::pair<std::size_t, std::int64_t>> SqliteArchive::DownloadsAt(
    const std::vector<FusionPlace>& places) {
    std::vector<std::pair<std::size_t, std::int64_t>> found;
    Statement s(db_,
                "SELECT df.download_id FROM fusions f JOIN download_fusions df "
                "ON df.fusion_id = f.id WHERE f.date_iso = ? AND f.time_key = ? "
                "AND f.number_key = ?");
    // One prepared statement serves every place and is reset after each. Results pair the place's
    // index in `places` with each download that holds a fusion at that date, time and number.
    for (std::size_t i = 0; i < places.size(); ++i) {
        s.Bind(1, places[i].dateIso).Bind(2, places[i].time).Bind(3, places[i].number);
        while (s.Step()) {
            found.emplace_back(i, s.Int(0));
        }
        s.Reset();
    }
    return found;
}

std::vector<std::int64_t> SqliteArchive::DownloadsContaining(
    std::string_view text, const std::vector<std::int64_t>& among) {
    std::vector<std::int64_t> found;
    constexpr std::size_t kChunk = 400;
    // Finds the ids of table and period downloads whose raw bytes contain `text`. An empty `among`
    // means no restriction and runs one query over all downloads. Otherwise ids go in batches of
    // 400, with `text` as parameter 1 and the ids from 2 onward. The batch results are joined and
    // sorted as a whole.
    const auto search = [&](std::size_t start, std::size_t end) {
        std::string sql =
            "SELECT id FROM downloads WHERE kind IN ('table', 'period') AND instr(bytes, ?) > 0";
        if (end > start) {
            sql += " AND id IN (";
            for (std::size_t i = start; i < end; ++i) {
                sql += i == start ? "?" : ",?";
            }
            sql += ")";
        }
        sql += " ORDER BY id";
        Statement s(db_, sql);
        // Bound as bytes, so instr compares the raw bytes of the blob column.
        s.BindBytes(1, text);
        for (std::size_t i = start; i < end; ++i) {
            s.Bind(static_cast<int>(i - start + 2), among[i]);
        }
        while (s.Step()) {
            found.push_back(s.Int(0));
        }
    };
    if (among.empty()) {
        search(0, 0);
    }
    for (std::size_t start = 0; start < among.size(); start += kChunk) {
        search(start, std::min(among.size(), start + kChunk));
    }
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

// These 29 columns are read by ReadDerived from offset `first`: id, key, type line, site, the
// sixteen cells, line, the cells, date, time, number, operator and evaluation keys, then first
// download and first position.
constexpr const char* kDerivedColumns =
    "f.id, f.fusion_key, f.type_line, f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, "
    "f.c8, f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line, f.cells_key, "
    "f.date_iso, f.time_key, f.number_key, f.operator_key, f.evaluation_key, "
    "f.first_download, f.first_position";

// `first` lets the same reader follow other columns; LinksOf puts four link columns before these
// and passes 4.
DerivedFusion ReadDerived(const Statement& s, int first) {
    DerivedFusion d;
    d.row = s.Int(first);
    d.index.key = s.Text(first + 1);
    d.typeLine = s.Text(first + 2);
    d.record.siteId = s.Text(first + 3);
    for (int c = 0; c < records::kDataColumnCount; ++c) {
        d.record.cells[static_cast<std::size_t>(c)] = s.Text(first + 4 + c);
    }
    d.record.line = s.Text(first + 20);
    d.index.cellsKey = s.Text(first + 21);
    d.index.dateIso = s.Text(first + 22);
    d.index.time = s.Text(first + 23);
    d.index.number = s.Text(first + 24);
    d.index.operatorNr = s.Text(first + 25);
    d.index.evaluation = s.Text(first + 26);
    d.firstDownload = s.Int(first + 27);
    d.firstPosition = s.Int(first + 28);
    return d;
}

}  // namespace

std::vector<DerivedLink> SqliteArchive::LinksOf(std::int64_t download) {
    // A left join keeps links whose fusion row is gone. Column 3, f.id IS NULL, is then 1 and the
    // link's fusion stays empty.
    Statement s(db_,
                std::string("SELECT df.download_id, df.position, df.fusion_id, f.id IS NULL, ") +
                    kDerivedColumns +
                    " FROM download_fusions df LEFT JOIN fusions f ON f.id = df.fusion_id "
                    "WHERE df.download_id = ? ORDER BY df.position");
    s.Bind(1, download);
    std::vector<DerivedLink> links;
    while (s.Step()) {
        DerivedLink link{s.Int(0), s.Int(1), s.Int(2), std::nullopt};
        if (s.Int(3) == 0) {
            link.fusion = ReadDerived(s, 4);
        }
        links.push_back(std::move(link));
    }
    return links;
}

std::vector<DerivedFusion> SqliteArchive::UnlinkedFusions() {
    // Returns fusion rows that no link points to, ordered by row id.
    Statement s(db_, std::string("SELECT ") + kDerivedColumns +
                         " FROM fusions f WHERE NOT EXISTS (SELECT 1 FROM download_fusions df "
                         "WHERE df.fusion_id = f.id) ORDER BY f.id");
    std::vector<DerivedFusion> rows;
    while (s.Step()) {
        rows.push_back(ReadDerived(s, 0));
    }
    return rows;
}

std::vector<DerivedLink> SqliteArchive::StrayLinks() {
    // Returns links whose download row is missing, ordered by download and position.
    Statement s(db_,
                "SELECT df.download_id, df.position, df.fusion_id FROM download_fusions df "
                "WHERE NOT EXISTS (SELECT 1 FROM downloads d WHERE d.id = df.download_id) "
                "ORDER BY df.download_id, df.position");
    std::vector<DerivedLink> links;
    while (s.Step()) {
        links.push_back({s.Int(0), s.Int(1), s.Int(2), std::nullopt});
    }
    return links;
}

std::vector<std::string> SqliteArchive::ChainPcIds() {
    // UNION drops duplicates and ORDER BY 1 sorts by pc_id. A PC appears if it has stored
    // downloads, a head, or both.
    Statement s(db_, "SELECT pc_id FROM downloads UNION SELECT pc_id FROM chain_heads ORDER BY 1");
    std::vector<std::string> pcs;
    while (s.Step()) {
        pcs.push_back(s.Text(0));
    }
    return pcs;
}

std::vector<ChainEntry> SqliteArchive::ChainEntries(std::string_view pcId) {
    // Returns entries in seq order, each with the three hashes that tie it to the entry before.
    Statement s(db_,
                "SELECT id, uid, pc_id, seq, content_sha256, prev_chain_sha256, chain_sha256 "
                "FROM downloads WHERE pc_id = ? ORDER BY seq");
    s.Bind(1, pcId);
    std::vector<ChainEntry> entries;
    while (s.Step()) {
        entries.push_back(
            {s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Text(4), s.Text(5), s.Text(6)});
    }
    return entries;
}

std::optional<ChainHead> SqliteArchive::ChainHeadOf(std::string_view pcId) {
    Statement s(db_, "SELECT pc_id, seq, chain_sha256 FROM chain_heads WHERE pc_id = ?");
    s.Bind(1, pcId);
    if (!s.Step()) {
        return std::nullopt;
    }
    return ChainHead{s.Text(0), s.Int(1), s.Text(2)};
}

// The note is not part of the chain, so changing it leaves every hash valid. sqlite3_changes
// counts matched rows even when the note is unchanged, so the result is false only when no
// download has this id.
bool SqliteArchive::SetNote(std::int64_t id, std::string_view note) {
    Statement s(db_, "UPDATE downloads SET note = ? WHERE id = ?");
    s.Bind(1, note).Bind(2, id).Run();
    return sqlite3_changes(db_) > 0;
}

std::unique_ptr<SqliteArchive> OpenToCompare(const std::string& path) {
    // Opens read-only first. A missing archive gives nullptr. An Older one is opened again in
    // Update mode, which has write access and runs Migrate through Prepare. Any other error
    // propagates.
    try {
        return std::make_unique<SqliteArchive>(path, OpenMode::Read);
    } catch (const ArchiveError& e) {
        switch (e.GetKind()) {
            case ArchiveError::Kind::Missing:
                return nullptr;
            case ArchiveError::Kind::Older:
                return std::make_unique<SqliteArchive>(path, OpenMode::Update);
            default:
                throw;
        }
    }
}

std::string OpeningProblem(const ArchiveError& error, const std::string& path,
                           std::uint8_t language) {
    // Kinds without a text of their own give an empty string.
    switch (error.GetKind()) {
        case ArchiveError::Kind::Missing:
            return text::Filled(text::Id::ArchiveMissing, language, path);
        case ArchiveError::Kind::Foreign:
            return text::Filled(text::Id::ArchiveForeign, language, path);
        case ArchiveError::Kind::Damaged:
            return text::Filled(text::Id::ArchiveDamaged, language, path);
        case ArchiveError::Kind::Older:
            return text::Filled(text::Id::ArchiveOlder, language, path);
        default:
            return {};
    }
}

std::optional<std::string> DefaultArchivePath(const std::optional<std::string>& explicitPath) {
    // The path is chosen in this order: the explicit path first. Next comes TAVELIN_ARCHIVE when
    // set and not empty, where "off" turns the archive off and returns nullopt. Then
    // XDG_DATA_HOME, used only when absolute as the XDG spec requires. Last, a path under HOME, or
    // under the current folder when HOME is unset.
    if (explicitPath) {
        return *explicitPath;
    }
    if (const char* env = std::getenv("TAVELIN_ARCHIVE"); env != nullptr && *env != '\0') {
        if (std::string_view(env) == "off") {
            return std::nullopt;
        }
        return std::string(env);
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return std::string(data) + "/tavelin/archive.sqlite";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/tavelin/archive.sqlite";
}

}  // namespace tav::archive
