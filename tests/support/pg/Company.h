// A company archive on the test server as its administrator sets it up: a
// database of its own, `server init` with the superuser's address, and PCs
// and readers added with `server add-pc` / `add-reader` (the program's own
// calls). Role names belong to the whole cluster, so each one carries the
// database's name: Pc("a") in database t7 is the role "a.t7".
//
//   tav::test::Company company(pg);
//   std::string pcUri = company.Pc("a");      // the PC's address
//   archive::SendPending(local, pcUri, {});
//
// Needs tavelin_archive_pg.
#pragma once

#include <string>

#include "PgServer.h"
#include "core/archive/postgres/PgAdmin.h"

namespace tav::test {

class Company {
  public:
    explicit Company(PgServer& pg, bool init = true)
        : pg_(pg), admin_(pg.CreateDatabase()), db_(admin_.substr(14, admin_.find('?') - 14)) {
        if (init) {
            archive::InitServer(admin_, 5);
        }
    }

    PgServer& Server() const { return pg_; }
    const std::string& Admin() const { return admin_; }
    const std::string& Db() const { return db_; }
    std::string Role(const std::string& name) const { return name + "." + db_; }
    // The address of role `name` ("a" is the role "a.<db>").
    std::string As(const std::string& name) const { return pg_.Uri(db_, Role(name)); }

    // A PC added (its password is not needed: the test server trusts its
    // socket); its address.
    std::string Pc(const std::string& name) const {
        archive::AddServerPc(admin_, Role(name), "pw-" + name, std::nullopt, 5);
        return As(name);
    }
    std::string Reader(const std::string& name) const {
        archive::AddServerReader(admin_, Role(name), "pw-" + name, 5);
        return As(name);
    }
    // SQL as the superuser in this database.
    std::string Exec(const std::string& sql) const { return pg_.Exec(db_, sql); }

  private:
    PgServer& pg_;
    std::string admin_;
    std::string db_;
};

}  // namespace tav::test
