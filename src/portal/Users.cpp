/*
 * Keeps portal users in the users table, with the role stored as its name, the sites as one
 * newline-joined UTF-8 text that is turned back into Windows-1250 on read, the password as a
 * libsodium Argon2id hash string, and an API token only as its SHA-256 hex. Put hashes the
 * password and inserts or updates the row. Find, SignIn and ByToken look a row up by name, by name
 * and password, or by token hash, and turn it into a User through Read, which drops rows with an
 * unknown role. Every query selects kColumns, so Read's column indexes depend on that order.
 */
#include "portal/Users.h"

#include <sodium.h>

#include <stdexcept>

#include "core/archive/ArchiveLogic.h"
#include "core/platform/Cp1250.h"

namespace tav::portal {

// Only the exact lowercase names are accepted. Any other value gives nothing, and Read then drops
// the user.
std::optional<Role> RoleFromName(const std::string& name) {
    if (name == "admin") {
        return Role::Admin;
    }
    if (name == "qa") {
        return Role::Qa;
    }
    if (name == "viewer") {
        return Role::Viewer;
    }
    return std::nullopt;
}

// Viewer, and any value outside the three roles, falls through to "viewer".
std::string RoleName(Role role) {
    switch (role) {
        case Role::Admin:
            return "admin";
        case Role::Qa:
            return "qa";
        case Role::Viewer:
            break;
    }
    return "viewer";
}

// The function-local static runs sodium_init once, even with many threads, and keeps the result. A
// negative result means libsodium cannot be used.
bool InitCrypto() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::string HashPassword(const std::string& password) {
    if (!InitCrypto()) {
        throw std::runtime_error("libsodium did not start");
    }
    char hash[crypto_pwhash_STRBYTES];
    // Uses the interactive work and memory limits with Argon2id. The resulting string carries the
    // algorithm and its parameters, so VerifyPassword needs nothing else.
    if (crypto_pwhash_str_alg(
            hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("out of memory hashing the password");
    }
    return hash;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
    if (!InitCrypto()) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

namespace {

std::string JoinSites(const std::vector<std::string>& sites) {
    std::string out;
    for (const std::string& site : sites) {
        out += (out.empty() ? "" : "\n") + cp1250::ToUtf8(site);
    }
    return out;
}

// Empty lines are skipped, so an empty stored text gives no sites rather than one empty site.
std::vector<std::string> SplitSites(const std::string& text) {
    std::vector<std::string> sites;
    for (const std::string_view site : archive::SplitOn(text, '\n')) {
        if (!site.empty()) {
            sites.push_back(cp1250::FromUtf8(site));
        }
    }
    return sites;
}

constexpr const char* kColumns = "name, role, sites, language, password_hash";

}  // namespace

std::optional<User> UserStore::Read(const DbRow& row) {
    const std::optional<Role> role = RoleFromName(row[1]);
    if (!role) {
        return std::nullopt;
    }
    User user;
    user.name = row[0];
    user.role = *role;
    user.sites = SplitSites(row[2]);
    // Any stored value other than "en" means language 0.
    user.language = row[3] == "en" ? 1 : 0;
    return user;
}

void UserStore::Put(const User& user, const std::string& password) {
    const std::string hash = HashPassword(password);
    const std::vector<DbParam> params = {
        DbParam::Text(user.name), DbParam::Text(hash), DbParam::Text(RoleName(user.role)),
        DbParam::Text(JoinSites(user.sites)), DbParam::Text(user.language == 1 ? "en" : "pl")};
    // A new name is inserted with all five values. For an existing name, the password hash, role
    // and sites are replaced, but the stored language is kept.
    db_.Execute(
        "INSERT INTO {p}users (name, password_hash, role, sites, language) VALUES ($1, $2, $3, "
        "$4, $5) "
        "ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash, role = "
        "excluded.role, sites = excluded.sites",
        params);
}

std::optional<std::string> UserStore::NewToken(const std::string& name) {
    if (!Find(name)) {
        return std::nullopt;
    }
    // Only the token's SHA-256 is stored, so the token can be seen only in this return value.
    // Writing the new hash replaces the old one, which then stops matching.
    const std::string token = "tvp_" + archive::RandomHex(32);
    db_.Execute("UPDATE {p}users SET token_hash = $1 WHERE name = $2",
                {DbParam::Text(archive::Sha256Hex(token)), DbParam::Text(name)});
    return token;
}

std::optional<User> UserStore::Find(const std::string& name) {
    const DbRows rows =
        db_.Query(std::string("SELECT ") + kColumns + " FROM {p}users WHERE name = $1",
                  {DbParam::Text(name)});
    return rows.empty() ? std::nullopt : Read(rows[0]);
}

std::optional<User> UserStore::SignIn(const std::string& name, const std::string& password) {
    const DbRows rows =
        db_.Query(std::string("SELECT ") + kColumns + " FROM {p}users WHERE name = $1",
                  {DbParam::Text(name)});
    // An unknown name still costs one password check against a fixed hash made once, so the reply
    // takes about as long as a wrong password.
    if (rows.empty()) {
        // The same work as for a known user, so the time tells nothing.
        static const std::string kDummy = HashPassword("tavelin-portal");
        VerifyPassword(kDummy, password);
        return std::nullopt;
    }
    if (!VerifyPassword(rows[0][4], password)) {
        return std::nullopt;
    }
    return Read(rows[0]);
}

std::optional<User> UserStore::ByToken(const std::string& token) {
    // Anything that is not 68 characters long and starting with "tvp_" is refused before it is
    // hashed or looked up.
    if (token.size() != 68 || token.compare(0, 4, "tvp_") != 0) {
        return std::nullopt;
    }
    const DbRows rows =
        db_.Query(std::string("SELECT ") + kColumns + " FROM {p}users WHERE token_hash = $1",
                  {DbParam::Text(archive::Sha256Hex(token))});
    return rows.empty() ? std::nullopt : Read(rows[0]);
}

// The language is stored as "en" for 1 and "pl" for anything else, the same form Put writes and
// Read reads.
void UserStore::SetLanguage(const std::string& name, std::uint8_t language) {
    db_.Execute("UPDATE {p}users SET language = $1 WHERE name = $2",
                {DbParam::Text(language == 1 ? "en" : "pl"), DbParam::Text(name)});
}

}  // namespace tav::portal
