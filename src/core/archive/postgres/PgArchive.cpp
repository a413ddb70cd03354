/*
 * Serves the archive interface from the company archive on a PostgreSQL server, over one
 * connection that the constructor opens and checks against kServerSchemaVersion. Most reads run
 * inside Retrying, which reruns the whole lambda after a deadlock or serialization failure and
 * turns any other PgError into a ServerError. A PC stores a download by reading its chain head
 * (ChainOnServer), linking the new entry after it and passing it to Put. Appender instead sends
 * many appends through a pipeline and pairs the answers with the uids in send order. Notes and
 * program state are not kept on the server.
 */
#include "core/archive/postgres/PgArchive.h"

#include <algorithm>
#include <deque>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/postgres/PgConnection.h"
#include "core/archive/postgres/PgSchema.h"
#include "core/texts/Texts.h"

namespace tav::archive {

using pg::IntArrayLiteral;
using pg::kSameFusion;
using pg::kSameRows;
using pg::Param;
using pg::PgError;
using pg::TextArrayLiteral;

namespace {

// A fusion found: the first row of the same fusion, with every download
// that brought it.
const std::string kFusionColumns =
    std::string(
        "f.fusion_key, f.type_line, f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, f.c8, "
        "f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line, f.cells_key, f.date_iso, "
        "f.time_key, f.number_key, f.operator_key, f.evaluation_key, d.pc_id, "
        "(SELECT string_agg(o.download_id::text, ',' ORDER BY o.download_id, o.position) "
        "FROM tavelin.fusions o WHERE ") +
    kSameRows + ")";

// Offsets follow kFusionColumns: key, type line, site, the data cells from 3, line at 19, then the
// index values, pc id at 26 and the download list at 27. Offset 19 holds only while
// kDataColumnCount equals the sixteen c columns in the SELECT.
FusionHit ReadFusion(const pg::Result& r, int row) {
    FusionHit hit;
    hit.index.key = r.Text(row, 0);
    hit.typeLine = r.Bytes(row, 1);
    hit.record.siteId = r.Bytes(row, 2);
    for (int c = 0; c < records::kDataColumnCount; ++c) {
        hit.record.cells[static_cast<std::size_t>(c)] = r.Bytes(row, 3 + c);
    }
    hit.record.line = r.Bytes(row, 19);
    hit.index.cellsKey = r.Text(row, 20);
    hit.index.dateIso = r.Text(row, 21);
    hit.index.time = r.Bytes(row, 22);
    hit.index.number = r.Bytes(row, 23);
    hit.index.operatorNr = r.Bytes(row, 24);
    hit.index.evaluation = r.Bytes(row, 25);
    hit.pcId = r.Text(row, 26);
    // Column 27 is the comma-separated list from string_agg, ordered by download and position.
    hit.downloads = DownloadIdsOf(r.Text(row, 27));
    return hit;
}

// Columns are read in the order of kDownloadColumns, starting at 0. An unknown kind or end name
// falls back to Table or Interrupted instead of failing.
StoredDownload ReadDownload(const pg::Result& r, int row) {
    StoredDownload d;
    d.id = r.Int(row, 0);
    d.uid = r.Text(row, 1);
    d.pcId = r.Text(row, 2);
    d.seq = r.Int(row, 3);
    d.facts.kind = KindFromName(r.Text(row, 4)).value_or(DownloadKind::Table);
    d.facts.end = EndFromName(r.Text(row, 5)).value_or(DownloadEnd::Interrupted);
    d.facts.startedAt = r.Text(row, 6);
    d.facts.endedAt = r.Text(row, 7);
    d.facts.port = r.Bytes(row, 8);
    d.facts.device = r.Bytes(row, 9);
    d.facts.frame = r.Bytes(row, 10);
    d.facts.typeLine = r.Bytes(row, 11);
    d.facts.announced = static_cast<std::int32_t>(r.Int(row, 12));
    d.facts.received = static_cast<std::int32_t>(r.Int(row, 13));
    d.facts.interfaceLanguage = static_cast<std::uint8_t>(r.Int(row, 14));
    d.facts.programVersion = r.Text(row, 15);
    d.facts.bytes = r.Bytes(row, 16);
    d.bytesSha256 = r.Text(row, 17);
    d.contentSha256 = r.Text(row, 18);
    d.prevChainSha256 = r.Text(row, 19);
    d.chainSha256 = r.Text(row, 20);
    d.note = r.Bytes(row, 21);
    return d;
}

// The message is prefixed "company archive", and the connection-failed flag and SQLSTATE of the
// PgError are kept.
ServerError ErrorFrom(const PgError& error, const std::string& what) {
    return ServerError("company archive " + what + ": " + error.what(), error.ConnectionFailed(),
                       error.SqlState());
}

[[noreturn]] void Fail(const PgError& error, const std::string& what) {
    throw ErrorFrom(error, what);
}

}  // namespace

bool ServerUnreachable(const ArchiveError& error) {
    // Only a ServerError can report an unreachable server; any other ArchiveError gives false.
    const auto* server = dynamic_cast<const ServerError*>(&error);
    return server != nullptr && server->Unreachable();
}

std::string UnreachableInWords(std::string_view message, std::uint8_t language) {
    using text::Id;
    static constexpr std::pair<pg::ConnectCause, Id> kWords[] = {
        {pg::ConnectCause::Refused, Id::ServerCauseRefused},
        {pg::ConnectCause::UnknownHost, Id::ServerCauseUnknownHost},
        {pg::ConnectCause::TimedOut, Id::ServerCauseTimedOut},
        {pg::ConnectCause::NoRoute, Id::ServerCauseNoRoute},
        {pg::ConnectCause::Lost, Id::ServerCauseLost},
        {pg::ConnectCause::Tls, Id::ServerCauseTls},
        {pg::ConnectCause::Login, Id::ServerCauseLogin},
        {pg::ConnectCause::NotAllowed, Id::ServerCauseNotAllowed},
        {pg::ConnectCause::NoDatabase, Id::ServerCauseNoDatabase},
    };
    // CauseOf classifies the raw message. A cause with no entry in kWords returns the message
    // unchanged.
    const pg::ConnectCause cause = pg::CauseOf(message);
    for (const auto& [each, words] : kWords) {
        if (each == cause) {
            return std::string(text::For(words, language));
        }
    }
    return std::string(message);
}

// address_ and pcId_ are set before connecting so that error messages can name the address. If the
// connection or the schema check throws, no object is constructed.
PgArchive::PgArchive(const std::string& address, const Options& options)
    : address_(address), pcId_(options.pcId) {
    try {
        db_ = pg::Connection::Open(address, options.connectTimeout, options.stop,
                                   {options.statementTimeoutMs, options.lockTimeoutMs});
    } catch (const PgError& e) {
        Fail(e, "server " + address);
    }
    // The schema is checked once here, so every later method works against the current schema.
    CheckSchema();
}

PgArchive::~PgArchive() = default;

void PgArchive::Interrupt() {
    db_->Interrupt();
}

// Every attempt reruns work from the start, so work must build its whole result anew each time.
// Exceptions other than PgError pass through untouched.
template <typename Work>
auto PgArchive::Retrying(Work work) -> decltype(work()) {
    // Two programs at the same moment may deadlock or collide; the server
    // then cancels one, which simply tries again.
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const PgError& e) {
            // 40P01 is deadlock_detected and 40001 is serialization_failure. These are retried at
            // once, up to five attempts in all; the fifth failure, or any other PgError, becomes a
            // ServerError.
            const bool transient = e.SqlState() == "40P01" || e.SqlState() == "40001";
            if (!transient || attempt >= 5) {
                Fail(e, "on " + address_);
            }
        }
    }
}

int PgArchive::SchemaVersion() {
    try {
        // to_regclass returns NULL for a missing table instead of failing, so a database that is
        // not set up reads as version 0.
        pg::Result there = db_->Exec("SELECT to_regclass('tavelin.meta') IS NOT NULL");
        if (there.Text(0, 0) != "t") {
            return 0;
        }
        pg::Result r = db_->Exec("SELECT value FROM tavelin.meta WHERE key = 'schema_version'");
        return r.Rows() == 0 ? 0 : static_cast<int>(r.Int(0, 0));
    } catch (const PgError& e) {
        // 42501 is insufficient_privilege: the connecting role may not read the archive, so the
        // message names the commands that add a PC or a reader.
        if (e.SqlState() == "42501") {
            throw ServerError("the role in the address may not read the company archive on " +
                                  address_ +
                                  " (the administrator adds a PC with `tavelin-cli server add-pc "
                                  "NAME`, a reader with `tavelin-cli server add-reader NAME`): " +
                                  e.what(),
                              false, e.SqlState());
        }
        Fail(e, "on " + address_);
    }
}

void PgArchive::CheckSchema() {
    // Only an exact match passes. Version 0, an older version and a newer one each get their own
    // message.
    const int version = SchemaVersion();
    if (version == 0) {
        throw ServerError("the company archive on " + address_ +
                              " is not set up: an administrator runs `tavelin-cli server init` "
                              "with an administrator's address",
                          false);
    }
    if (version < pg::kServerSchemaVersion) {
        throw ServerError("the company archive on " + address_ + " has the schema of an older " +
                              "program (schema " + std::to_string(version) +
                              "): an administrator migrates it with `tavelin-cli server init`",
                          false);
    }
    if (version > pg::kServerSchemaVersion) {
        throw ServerError("the company archive on " + address_ +
                              " was set up by a newer program (schema " + std::to_string(version) +
                              ")",
                          false);
    }
}

std::map<std::string, std::string> PgArchive::PcNames() {
    return Retrying([&] {
        pg::Result r = db_->Exec(
            "SELECT pc_id, coalesce(pc_name, self_name) FROM tavelin.chain_heads ORDER BY pc_id");
        std::map<std::string, std::string> names;
        for (int i = 0; i < r.Rows(); ++i) {
            names[r.Text(i, 0)] = r.Text(i, 1);
        }
        return names;
    });
}

std::map<std::string, std::string> PgArchive::ShownPcNames() {
    const std::map<std::string, std::string> names = PcNames();
    std::map<std::string, int> uses;
    for (const auto& [id, name] : names) {
        ++uses[name];
    }
    std::map<std::string, std::string> shown;
    for (const auto& [id, name] : names) {
        // An empty name shows the first 8 characters of the id. A name used by more than one id
        // gets '#' and that id's first 6 characters, and a unique name shows as it is. For
        // example, two chains named lab with ids starting 1a2b3c and 9f8e7d show as lab#1a2b3c and
        // lab#9f8e7d.
        shown[id] = name.empty()     ? id.substr(0, 8)
                    : uses[name] > 1 ? name + "#" + id.substr(0, 6)
                                     : name;
    }
    return shown;
}

PgArchive::ServerChain PgArchive::ChainOnServer(std::string_view pcId) {
    return Retrying([&] {
        ServerChain chain;
        // session_user is the connection's login. roleIsPc tells whether AddServerPc registered
        // that login in tavelin.pcs.
        pg::Result me = db_->Exec(
            "SELECT session_user::text, EXISTS (SELECT 1 FROM tavelin.pcs WHERE name = "
            "session_user::text)");
        chain.role = me.Text(0, 0);
        chain.roleIsPc = me.Text(0, 1) == "t";
        pg::Result head = db_->Exec(
            "SELECT coalesce(pc_name, ''), seq, chain_sha256 FROM tavelin.chain_heads "
            "WHERE pc_id = $1",
            {Param(pcId)});
        if (head.Rows() > 0) {
            chain.known = true;
            chain.owner = head.Text(0, 0);
            chain.headSeq = head.Int(0, 1);
            chain.headChain = head.Text(0, 2);
        }
        pg::Result entries = db_->Exec(
            "SELECT seq, uid FROM tavelin.downloads WHERE pc_id = $1 ORDER BY seq", {Param(pcId)});
        for (int i = 0; i < entries.Rows(); ++i) {
            chain.uids[entries.Int(i, 0)] = entries.Text(i, 1);
        }
        // A chain counts as known when it has a head row or any stored download, even if one of
        // the two is missing.
        chain.known = chain.known || !chain.uids.empty();
        return chain;
    });
}

std::int64_t PgArchive::StagedBytes(const StoredDownload& entry) {
    return Retrying([&] {
        pg::Result r = db_->Exec("SELECT tavelin.staged_length($1, $2)",
                                 {Param(entry.pcId), Param(entry.chainSha256)});
        return r.Int(0, 0);
    });
}

// Not wrapped in Retrying: a deadlock or serialization failure here becomes a ServerError at once,
// like any other PgError. The piece is sent as bytea together with its offset.
std::int64_t PgArchive::StageBytes(const StoredDownload& entry, std::int64_t offset,
                                   std::string_view piece) {
    try {
        pg::Result r = db_->Exec("SELECT tavelin.stage_bytes($1, $2, $3, $4)",
                                 {Param(entry.pcId), Param(entry.chainSha256), Param(offset),
                                  Param::Bytes(std::string(piece))});
        return r.Int(0, 0);
    } catch (const PgError& e) {
        Fail(e, "on " + address_);
    }
}

// ------------------------------------------------------------------ appending

struct PgArchive::Appender::Impl {
    // The pipeline runs on the archive's own connection, which is held by reference, so the
    // Appender must not outlive the PgArchive.
    explicit Impl(PgArchive& a) : archive(a), pipeline(*a.db_) {}
    PgArchive& archive;
    pg::Connection::Pipeline pipeline;
    // Uids are kept in the order their appends were sent. The pipeline answers in that order, so
    // the front uid belongs to the next answer.
    std::deque<std::string> uids;
};

PgArchive::Appender::Appender(PgArchive& archive) {
    try {
        impl_ = std::make_unique<Impl>(archive);
    } catch (const PgError& e) {
        Fail(e, "on " + archive.address_);
    }
}

PgArchive::Appender::~Appender() = default;

void PgArchive::Appender::Queue(const StoredDownload& entry, bool staged) {
    try {
        impl_->pipeline.Send(pg::kAppendDownload, pg::AppendDownloadParams(entry, staged));
        // The uid is pushed only after Send succeeds, so a failed send leaves the queue in step
        // with the pipeline.
        impl_->uids.push_back(entry.uid);
    } catch (const PgError& e) {
        Fail(e, "on " + impl_->archive.address_);
    }
}

std::size_t PgArchive::Appender::Waiting() const {
    return impl_->pipeline.Waiting();
}

PgArchive::AppendAnswer PgArchive::Appender::Next() {
    AppendAnswer answer;
    try {
        pg::Connection::Pipeline::Answer a = impl_->pipeline.Next();
        // The uid is taken from the front even when the answer is an error, which keeps the queue
        // aligned with the pipeline.
        answer.uid = impl_->uids.front();
        impl_->uids.pop_front();
        // A first value above zero means the row was added. An error answer is returned in fields
        // rather than thrown, so one failed append does not stop reading the rest. With neither a
        // result nor an error, only the uid is set.
        if (a.result) {
            answer.added = a.result->Int(0, 0) > 0;
        } else if (a.error) {
            answer.error = a.error->what();
            answer.sqlState = a.error->SqlState();
            answer.connectionLost = a.error->ConnectionFailed();
        }
    } catch (const PgError& e) {
        Fail(e, "on " + impl_->archive.address_);
    }
    return answer;
}

std::int64_t PgArchive::Store(const PreparedDownload& download) {
    // Only an archive opened with a pc id can append to a chain.
    if (pcId_.empty()) {
        throw ServerError("the company archive stores downloads only for a PC", false);
    }
    StoredDownload e;
    e.pcId = pcId_;
    e.facts = download.facts;
    e.bytesSha256 = download.bytesSha256;
    e.contentSha256 = download.contentSha256;
    e.fusions = download.fusions;
    const ServerChain chain = ChainOnServer(pcId_);
    // The new entry takes the place after the head. A head at seq 4 gives seq 5, linked to the
    // head's chain hash; with headSeq 0 the entry gets seq 1 and links to kChainStart.
    e.seq = chain.headSeq + 1;
    e.prevChainSha256 = chain.headSeq > 0 ? chain.headChain : kChainStart;
    e.chainSha256 = ChainSha256(e.prevChainSha256, e.contentSha256);
    // The uid joins the pc id and the chain hash, so the same content at the same place of the
    // same chain yields the same uid.
    e.uid = pcId_ + ":" + e.chainSha256;
    // Put returning false means the append added no row, which is reported as a download already
    // held.
    if (!Put(e)) {
        throw ServerError("the company archive has this download already: " + e.uid, false);
    }
    // The new id is read back by uid in a separate statement.
    return Retrying([&] {
        pg::Result r = db_->Exec("SELECT id FROM tavelin.downloads WHERE uid = $1", {Param(e.uid)});
        return r.Int(0, 0);
    });
}

bool PgArchive::Put(const StoredDownload& entry) {
    try {
        // The same place of the same chain taken by another entry: the PC's
        // archive was replaced by an older copy. Not stored, and said so.
        pg::Result other =
            db_->Exec("SELECT uid FROM tavelin.downloads WHERE pc_id = $1 AND seq = $2",
                      {Param(entry.pcId), Param(entry.seq)});
        // The same uid at that place goes on to the append. A different uid throws with
        // kStateNotNext as its SQLSTATE, so callers can tell it apart from errors raised by the
        // server.
        if (other.Rows() > 0 && other.Text(0, 0) != entry.uid) {
            throw ServerError("the company archive holds another download at place " +
                                  std::to_string(entry.seq) + " of the chain of PC " + entry.pcId,
                              false, std::string(pg::kStateNotNext));
        }
        pg::Result r = db_->Exec(pg::kAppendDownload, pg::AppendDownloadParams(entry, false));
        // A first value above zero means the row was added.
        return r.Int(0, 0) > 0;
    } catch (const PgError& e) {
        Fail(e, "on " + address_);
    }
}

// ------------------------------------------------------------------ queries

std::vector<DownloadSummary> PgArchive::ListDownloads() {
    return Retrying([&] {
        // In the order the server received them, not by each PC's clock.
        pg::Result r = db_->Exec(
            "SELECT id, uid, pc_id, kind, ended, started_at, type_line, announced, received, "
            "bytes_sha256, note FROM tavelin.downloads ORDER BY received_at DESC, id DESC");
        std::vector<DownloadSummary> list;
        list.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            DownloadSummary d;
            d.id = r.Int(i, 0);
            d.uid = r.Text(i, 1);
            d.pcId = r.Text(i, 2);
            d.kind = KindFromName(r.Text(i, 3)).value_or(DownloadKind::Table);
            d.end = EndFromName(r.Text(i, 4)).value_or(DownloadEnd::Interrupted);
            d.startedAt = r.Text(i, 5);
            d.typeLine = r.Bytes(i, 6);
            d.announced = static_cast<std::int32_t>(r.Int(i, 7));
            d.received = static_cast<std::int32_t>(r.Int(i, 8));
            d.bytesSha256 = r.Text(i, 9);
            d.note = r.Bytes(i, 10);
            list.push_back(std::move(d));
        }
        return list;
    });
}

std::optional<StoredDownload> PgArchive::ReadEntry(std::int64_t id) {
    return Retrying([&]() -> std::optional<StoredDownload> {
        pg::Result r = db_->Exec(
            std::string("SELECT ") + kDownloadColumns + " FROM tavelin.downloads WHERE id = $1",
            {Param(id)});
        // An unknown id gives nullopt. Fusions are not read here, only the download's own columns.
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return ReadDownload(r, 0);
    });
}

std::optional<StoredDownload> PgArchive::ShowDownload(std::int64_t id) {
    // This makes two separate reads, each retried on its own: first the entry, then its fusion
    // rows.
    std::optional<StoredDownload> download = ReadEntry(id);
    if (!download) {
        return std::nullopt;
    }
    return Retrying([&]() -> std::optional<StoredDownload> {
        pg::Result f = db_->Exec(
            "SELECT f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, f.c8, f.c9, f.c10, f.c11, "
            "f.c12, f.c13, f.c14, f.c15, f.c16, f.line FROM tavelin.fusions f "
            "WHERE f.download_id = $1 ORDER BY f.position",
            {Param(id)});
        // The list is cleared at the start of each attempt, so a retried lambda does not add the
        // rows twice to the download it captures.
        download->fusions.clear();
        download->fusions.reserve(static_cast<std::size_t>(f.Rows()));
        for (int i = 0; i < f.Rows(); ++i) {
            FusionRecord record;
            record.siteId = f.Bytes(i, 0);
            // The data cells come from offsets 1 to 16 and line from 17, following the SELECT
            // list.
            for (int c = 0; c < records::kDataColumnCount; ++c) {
                record.cells[static_cast<std::size_t>(c)] = f.Bytes(i, 1 + c);
            }
            record.line = f.Bytes(i, 17);
            download->fusions.push_back(std::move(record));
        }
        return download;
    });
}

std::optional<StoredDownload> PgArchive::ShowDownloadByUid(std::string_view uid) {
    const std::optional<std::int64_t> id = Retrying([&]() -> std::optional<std::int64_t> {
        pg::Result r = db_->Exec("SELECT id FROM tavelin.downloads WHERE uid = $1", {Param(uid)});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return r.Int(0, 0);
    });
    // An unknown uid gives nullopt without a second query.
    return id ? ShowDownload(*id) : std::nullopt;
}

std::vector<FusionHit> PgArchive::QueryFusions(const std::string& where,
                                               const std::vector<std::string>& values,
                                               const std::vector<bool>& binary,
                                               const std::string& tail) {
    std::vector<Param> params;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // values and binary are parallel: binary[i] chooses bytea or text for values[i]. The $n
        // placeholders in where count into values from 1; where and tail go into the SQL as text.
        params.push_back(binary[i] ? Param::Bytes(values[i]) : Param(values[i]));
    }
    return Retrying([&] {
        // Each download's own rows; the same fusion from several downloads
        // (every value the same) once, as the first download brought it.
        pg::Result r =
            db_->Exec("SELECT " + kFusionColumns + " FROM (SELECT DISTINCT ON (" + kSameFusion +
                          ") f.* FROM tavelin.fusions f" +
                          (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + kSameFusion +
                          ", f.download_id, f.position) f"
                          " JOIN tavelin.downloads d ON d.id = f.download_id"
                          " ORDER BY f.download_id, f.position" +
                          tail,
                      params);
        std::vector<FusionHit> hits;
        hits.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            hits.push_back(ReadFusion(r, i));
        }
        return hits;
    });
}

std::vector<FusionHit> PgArchive::SearchFusions(const FusionFilter& filter) {
    std::string where;
    std::vector<std::string> values;
    std::vector<bool> binary;
    // add puts the value in the next parameter slot and replaces the condition's first '?' with
    // that slot's number. With a site and a from date, where becomes "f.site_id = $1 AND
    // f.date_iso >= $2 AND f.date_iso <> ''".
    const auto add = [&](const std::string& condition, const std::string& value, bool bytes) {
        values.push_back(value);
        binary.push_back(bytes);
        std::string text = condition;
        const std::size_t mark = text.find('?');
        text.replace(mark, 1, "$" + std::to_string(values.size()));
        where += where.empty() ? text : " AND " + text;
    };
    if (filter.site) {
        add("f.site_id = ?", *filter.site, true);
    }
    if (filter.from) {
        // Dates compare as ISO text, and rows with an empty date are kept out of either bound.
        add("f.date_iso >= ? AND f.date_iso <> ''", *filter.from, false);
    }
    if (filter.to) {
        add("f.date_iso <= ? AND f.date_iso <> ''", *filter.to, false);
    }
    if (filter.operatorNr) {
        add("f.operator_key = ?", *filter.operatorNr, true);
    }
    if (!filter.evaluations.empty()) {
        // The evaluations take the following slots as an IN list; two evaluations after a site
        // give IN ($2,$3).
        std::string in = "f.evaluation_key IN (";
        for (std::size_t i = 0; i < filter.evaluations.size(); ++i) {
            values.push_back(filter.evaluations[i]);
            binary.push_back(true);
            in += (i == 0 ? "$" : ",$") + std::to_string(values.size());
        }
        in += ")";
        where += where.empty() ? in : " AND " + in;
    }
    const std::string tail = filter.limit ? " LIMIT " + std::to_string(*filter.limit) : "";
    return QueryFusions(where, values, binary, tail);
}

std::vector<IndexedDownload> PgArchive::DownloadsWithCells(
    const std::vector<std::string>& cellsKeys) {
    // No keys gives an empty result without a query.
    if (cellsKeys.empty()) {
        return {};
    }
    return Retrying([&] {
        // The keys go as one text array literal matched with ANY. There is one result per matching
        // fusion row, so a download can appear several times.
        pg::Result r = db_->Exec(
            "SELECT f.cells_key, f.site_id, f.download_id FROM tavelin.fusions f "
            "WHERE f.cells_key = ANY($1::text[])",
            {Param(TextArrayLiteral(cellsKeys))});
        std::vector<IndexedDownload> found;
        found.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            found.push_back({r.Text(i, 0), r.Bytes(i, 1), r.Int(i, 2)});
        }
        return found;
    });
}

std::vector<std::pair<std::size_t, std::int64_t>> PgArchive::DownloadsAt(
    const std::vector<FusionPlace>& places) {
    if (places.empty()) {
        return {};
    }
    // The time and number are welder bytes: sent as hex, decoded there.
    std::vector<std::string> dates;
    std::vector<std::string> times;
    std::vector<std::string> numbers;
    for (const FusionPlace& place : places) {
        dates.push_back(place.dateIso);
        times.push_back(HexOf(place.time));
        numbers.push_back(HexOf(place.number));
    }
    // Each place becomes a row of the unnested arrays. WITH ORDINALITY numbers the rows from 1,
    // and subtracting 1 gives the place's index in places. A place matching fusions of three
    // downloads gives three pairs; one matching none gives none.
    return Retrying([&] {
        pg::Result r = db_->Exec(
            "SELECT u.i, f.download_id FROM unnest($1::text[], $2::text[], $3::text[]) "
            "WITH ORDINALITY AS u(d, t, n, i) JOIN tavelin.fusions f ON f.date_iso = u.d "
            "AND f.time_key = decode(u.t, 'hex') AND f.number_key = decode(u.n, 'hex')",
            {Param(TextArrayLiteral(dates)), Param(TextArrayLiteral(times)),
             Param(TextArrayLiteral(numbers))});
        std::vector<std::pair<std::size_t, std::int64_t>> found;
        found.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            found.emplace_back(static_cast<std::size_t>(r.Int(i, 0) - 1), r.Int(i, 1));
        }
        return found;
    });
}

std::vector<std::int64_t> PgArchive::DownloadsContaining(std::string_view text,
                                                         const std::vector<std::int64_t>& among) {
    // position(... in bytes) > 0 keeps downloads whose raw bytes contain text anywhere; only table
    // and period downloads are searched. An empty among means no restriction, and $2 is bound only
    // when among is not empty.
    return Retrying([&] {
        std::vector<Param> params = {Param::Bytes(std::string(text))};
        std::string sql =
            "SELECT id FROM tavelin.downloads WHERE kind IN ('table', 'period') "
            "AND position($1::bytea in bytes) > 0";
        if (!among.empty()) {
            sql += " AND id = ANY($2::bigint[])";
            params.emplace_back(IntArrayLiteral(among));
        }
        pg::Result r = db_->Exec(sql + " ORDER BY id", params);
        std::vector<std::int64_t> found;
        found.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            found.push_back(r.Int(i, 0));
        }
        return found;
    });
}

namespace {

// The server keeps each download's fusion rows under the download itself
// (download, place), so every row is linked exactly once, by the download
// that produced it, and no row can lack its download. A row is named by a
// number made of the two, for check's messages.
constexpr const char* kRowNumber = "(f.download_id * 1000000 + f.position)";
// For example, download 42 at position 7 is row 42000007. kDerivedColumns starts with that number
// and ends with download_id and position, 29 columns in all.
const std::string kDerivedColumns =
    std::string(kRowNumber) +
    ", f.fusion_key, f.type_line, f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, "
    "f.c8, f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line, f.cells_key, "
    "f.date_iso, f.time_key, f.number_key, f.operator_key, f.evaluation_key, "
    "f.download_id, f.position";

// first is the offset of kDerivedColumns' first column in the result. Each field sits at first
// plus its place in that list, so queries may put other columns before it.
DerivedFusion ReadDerived(const pg::Result& r, int row, int first) {
    DerivedFusion d;
    d.row = r.Int(row, first);
    d.index.key = r.Text(row, first + 1);
    d.typeLine = r.Bytes(row, first + 2);
    d.record.siteId = r.Bytes(row, first + 3);
    for (int c = 0; c < records::kDataColumnCount; ++c) {
        d.record.cells[static_cast<std::size_t>(c)] = r.Bytes(row, first + 4 + c);
    }
    d.record.line = r.Bytes(row, first + 20);
    d.index.cellsKey = r.Text(row, first + 21);
    d.index.dateIso = r.Text(row, first + 22);
    d.index.time = r.Bytes(row, first + 23);
    d.index.number = r.Bytes(row, first + 24);
    d.index.operatorNr = r.Bytes(row, first + 25);
    d.index.evaluation = r.Bytes(row, first + 26);
    d.firstDownload = r.Int(row, first + 27);
    d.firstPosition = r.Int(row, first + 28);
    return d;
}

}  // namespace

std::vector<DerivedLink> PgArchive::LinksOf(std::int64_t download) {
    return Retrying([&] {
        // Columns 0 to 2 are the link's download, position and row number. kDerivedColumns follows
        // from column 3, where the fusion is read, and the links come in position order.
        pg::Result r =
            db_->Exec("SELECT f.download_id, f.position, " + std::string(kRowNumber) + ", " +
                          kDerivedColumns +
                          " FROM tavelin.fusions f WHERE f.download_id = $1 ORDER BY f.position",
                      {Param(download)});
        std::vector<DerivedLink> links;
        links.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            DerivedLink link{r.Int(i, 0), r.Int(i, 1), r.Int(i, 2), std::nullopt};
            if (!r.IsNull(i, 3)) {
                link.fusion = ReadDerived(r, i, 3);
            }
            links.push_back(std::move(link));
        }
        return links;
    });
}

// Every fusion row on the server belongs to its download by key (place
// and download together are the row's key, the download a foreign key), so
// no row is linked to no download and no link names a download that is not
// there.
std::vector<DerivedFusion> PgArchive::UnlinkedFusions() {
    return {};
}

// Always empty on this server, for the same reason given above for UnlinkedFusions.
std::vector<DerivedLink> PgArchive::StrayLinks() {
    return {};
}

std::vector<std::string> PgArchive::ChainPcIds() {
    return Retrying([&] {
        // A chain given to a PC before it sent anything holds no entry yet.
        pg::Result r = db_->Exec(
            "SELECT pc_id COLLATE \"C\" FROM tavelin.downloads UNION "
            "SELECT pc_id COLLATE \"C\" FROM tavelin.chain_heads WHERE seq > 0 ORDER BY 1");
        std::vector<std::string> pcs;
        pcs.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            pcs.push_back(r.Text(i, 0));
        }
        return pcs;
    });
}

std::vector<ChainEntry> PgArchive::ChainEntries(std::string_view pcId) {
    return Retrying([&] {
        // Ordering by seq puts each entry's prev_chain_sha256 right after its predecessor's
        // chain_sha256.
        pg::Result r = db_->Exec(
            "SELECT id, uid, pc_id, seq, content_sha256, prev_chain_sha256, chain_sha256 "
            "FROM tavelin.downloads WHERE pc_id = $1 ORDER BY seq",
            {Param(pcId)});
        std::vector<ChainEntry> entries;
        entries.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            entries.push_back({r.Int(i, 0), r.Text(i, 1), r.Text(i, 2), r.Int(i, 3), r.Text(i, 4),
                               r.Text(i, 5), r.Text(i, 6)});
        }
        return entries;
    });
}

std::optional<ChainHead> PgArchive::ChainHeadOf(std::string_view pcId) {
    return Retrying([&]() -> std::optional<ChainHead> {
        // Gives nullopt when chain_heads has no row for this id, even if downloads exist under it.
        pg::Result r =
            db_->Exec("SELECT pc_id, seq, chain_sha256 FROM tavelin.chain_heads WHERE pc_id = $1",
                      {Param(pcId)});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return ChainHead{r.Text(0, 0), r.Int(0, 1), r.Text(0, 2)};
    });
}

bool PgArchive::SetNote(std::int64_t, std::string_view) {
    // Always throws: on the server a download's note stays as it was sent.
    throw ServerError("notes are kept in each PC's own archive; the company archive on " +
                          address_ + " holds a download's note as it was sent",
                      false);
}

std::string PgArchive::StateValue(std::string_view) {
    // Returns an empty string for every key; SetStateValue throws, so the server never holds any
    // value.
    return {};
}

void PgArchive::SetStateValue(std::string_view, std::string_view) {
    throw ServerError("the company archive on " + address_ + " keeps no values of a program",
                      false);
}

}  // namespace tav::archive
