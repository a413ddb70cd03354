// The program's state values in the local archive: rows of the meta table
// under "state:" + name, apart from the schema version and the PC id.
#include "core/archive/SqliteArchive.h"
#include "core/archive/SqliteHandles.h"

namespace tav::archive {
namespace {

std::string MetaKey(std::string_view name) {
    return "state:" + std::string(name);
}

}  // namespace

std::string SqliteArchive::StateValue(std::string_view name) {
    const std::string key = MetaKey(name);
    sqlite::Statement select(db_, "SELECT value FROM meta WHERE key = ?");
    select.Bind(1, key);
    return select.Step() ? select.Text(0) : std::string();
}

void SqliteArchive::SetStateValue(std::string_view name, std::string_view value) {
    const std::string key = MetaKey(name);
    sqlite::Statement set(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
    set.Bind(1, key).Bind(2, value).Run();
}

}  // namespace tav::archive
