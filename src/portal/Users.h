// The portal's users, in tables of their own beside the archive: a name, a
// role, the sites a viewer may see, the interface language last chosen,
// the password as an Argon2id hash (libsodium's crypto_pwhash_str) and an
// optional API token kept only as its SHA-256.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "portal/PortalDb.h"

namespace tav::portal {

enum class Role { Admin, Qa, Viewer };

std::optional<Role> RoleFromName(const std::string& name);
std::string RoleName(Role role);

struct User {
    std::string name;  // UTF-8
    Role role = Role::Viewer;
    std::vector<std::string> sites;  // Windows-1250 site IDs (viewers)
    std::uint8_t language = 0;       // 0 Polish, 1 English
};

// Starts libsodium once; false when it cannot start.
bool InitCrypto();

// The Argon2id hash of a password in libsodium's string form.
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);

class UserStore {
  public:
    explicit UserStore(Db& db) : db_(db) {}

    // Adds the user, or replaces the password, role and sites of a user of
    // that name.
    void Put(const User& user, const std::string& password);
    // A new API token for the user (the token itself, shown once); nothing
    // when there is no such user.
    std::optional<std::string> NewToken(const std::string& name);
    std::optional<User> Find(const std::string& name);
    // The user whose password this is; an unknown name costs the same time
    // as a wrong password.
    std::optional<User> SignIn(const std::string& name, const std::string& password);
    std::optional<User> ByToken(const std::string& token);
    void SetLanguage(const std::string& name, std::uint8_t language);

  private:
    std::optional<User> Read(const DbRow& row);
    Db& db_;
};

}  // namespace tav::portal
