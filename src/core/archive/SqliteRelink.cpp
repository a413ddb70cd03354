// Linking the local archive's entries again: the explicit repair of an
// archive restored from an older copy (its PC's later entries from the
// company server, this archive's own after them) or made a new PC.
// ServerSync.h decides what moves where; this only writes it, at once.
#include <set>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/SqliteHandles.h"

namespace tav::archive {

using sqlite::Statement;
using sqlite::Transaction;

void SqliteArchive::Relink(const std::vector<ChainEntry>& moved,
                           const std::vector<StoredDownload>& added, const std::string& newPcId) {
    Transaction t(db_);
    std::set<std::string> chains;
    // Out of the way first (negative places are never used), so that no
    // two entries share a place of a chain on the way.
    {
        Statement aside(db_, "UPDATE downloads SET seq = -1 - seq WHERE id = ?");
        Statement pcOf(db_, "SELECT pc_id FROM downloads WHERE id = ?");
        for (const ChainEntry& e : moved) {
            pcOf.Bind(1, e.id);
            if (pcOf.Step()) {
                chains.insert(pcOf.Text(0));
            }
            pcOf.Reset();
            aside.Bind(1, e.id).Run();
            aside.Reset();
        }
    }
    {
        Statement link(db_,
                       "UPDATE downloads SET pc_id = ?, seq = ?, prev_chain_sha256 = ?, "
                       "chain_sha256 = ?, uid = ? WHERE id = ?");
        for (const ChainEntry& e : moved) {
            link.Bind(1, e.pcId).Bind(2, e.seq).Bind(3, e.prevChainSha256);
            link.Bind(4, e.chainSha256).Bind(5, e.uid).Bind(6, e.id).Run();
            link.Reset();
            chains.insert(e.pcId);
        }
    }
    {
        Statement known(db_, "SELECT 1 FROM downloads WHERE uid = ?");
        for (const StoredDownload& entry : added) {
            known.Bind(1, entry.uid);
            const bool there = known.Step();
            known.Reset();
            if (there) {
                continue;
            }
            std::vector<FusionIndex> index;
            index.reserve(entry.fusions.size());
            for (const FusionRecord& fusion : entry.fusions) {
                index.push_back(FusionIndexOf(entry.facts.typeLine, fusion));
            }
            InsertDownload(entry, entry.fusions, index);
            chains.insert(entry.pcId);
        }
    }
    {
        Statement last(db_,
                       "SELECT seq, chain_sha256 FROM downloads WHERE pc_id = ? "
                       "ORDER BY seq DESC LIMIT 1");
        Statement set(db_,
                      "INSERT OR REPLACE INTO chain_heads (pc_id, seq, chain_sha256) "
                      "VALUES (?, ?, ?)");
        Statement drop(db_, "DELETE FROM chain_heads WHERE pc_id = ?");
        for (const std::string& pc : chains) {
            last.Bind(1, pc);
            if (last.Step()) {
                const std::int64_t seq = last.Int(0);
                const std::string chain = last.Text(1);
                set.Bind(1, pc).Bind(2, seq).Bind(3, chain).Run();
                set.Reset();
            } else {
                drop.Bind(1, pc).Run();
                drop.Reset();
            }
            last.Reset();
        }
    }
    if (!newPcId.empty()) {
        Statement pc(db_, "UPDATE meta SET value = ? WHERE key = 'pc_id'");
        pc.Bind(1, newPcId).Run();
    }
    t.Commit();
    if (!newPcId.empty()) {
        pcId_ = newPcId;
    }
}

}  // namespace tav::archive
