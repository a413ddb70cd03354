// The company server in the window: the address kept in the settings
// ("archive/server"; TAVELIN_SERVER when none is set there), the sending of
// this PC's downloads in the background at start-up and after every
// download, and the panel of the archive window that shows how many
// downloads wait to be sent and when the last sending succeeded, says in
// words what keeps them from going (a restored or copied archive, a role
// that is not a PC) and when TLS is weakened, and lets the user name the
// server.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "core/archive/postgres/ServerSync.h"
#include "core/link/DownloadWatch.h"

class QVBoxLayout;
class QWidget;
class TForm1;

namespace tav {

class CompanySync final : public QObject, public link::DownloadObserver {
    Q_OBJECT

  public:
    // Installs the sending for `form` (after the archive's recorder, whose
    // downloads it sends); starts a first sending when a server is named.
    static CompanySync* Install(TForm1& form);
    // The one installed, if any.
    static CompanySync* Instance();

    ~CompanySync() override;

    // The server named in the settings, else TAVELIN_SERVER; "" for none.
    QString Server() const { return server_; }
    // Keeps `address` in the settings ("" removes it) and sends to it.
    // Returns an error text (English) for an address that cannot be used.
    std::string SetServer(const QString& address);

    struct Status {
        bool configured = false;
        bool busy = false;
        std::size_t pending = 0;
        std::string lastSuccess;   // UTC ISO time, or ""
        std::string error;         // of the last sending, or ""
        bool unreachable = false;  // the last sending did not reach the server
        // What keeps downloads waiting that no sending will send by itself
        // (a restored or copied archive, a chain of another PC).
        archive::ConflictInfo conflict;
        // The sslmode the address weakens TLS to, or "".
        std::string weakTls;
    };
    Status CurrentStatus();

    // Asks for a sending round now.
    void SendNow();
    // Waits up to `seconds` for the rounds asked so far (tests).
    bool WaitIdle(double seconds);

    void DownloadEnded(archive::DownloadFacts& facts) override;

  signals:
    // A sending round ended (emitted on the window's thread).
    void StatusChanged();

  private:
    CompanySync(TForm1& form, std::optional<std::string> archivePath);
    void Restart();

    TForm1& form_;
    std::optional<std::string> archivePath_;
    QString server_;
    link::DownloadObserver* next_ = nullptr;
    std::unique_ptr<archive::BackgroundSender> sender_;
    std::string lastError_;
    bool lastUnreachable_ = false;
    archive::ConflictInfo lastConflict_;
};

// Adds the company server panel to the archive window's Downloads tab.
void AddCompanyPanel(QWidget* page, QVBoxLayout* layout, TForm1& form);

}  // namespace tav
