/*
 * Keeps one company-sync object that makes itself the download observer. Each ended download is
 * passed on to the observer it replaced, and then a background sender is asked to send this PC's
 * archive to the company PostgreSQL server. The server address comes from the settings, else from
 * the environment, and is dropped when it fails the address check. Restart rebuilds the sender
 * whenever the address changes. The sender's outcomes come back through a queued call, are stored
 * and announced by StatusChanged. The panel under the downloads list re-reads CurrentStatus on
 * that signal and when shown, and saves a new address through SetServer.
 */
#include "desktop/archive/CompanySync.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/archive/postgres/PgConnection.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtTexts.h"

namespace tav {
namespace {

using text::Id;

// The object Instance returns: set by Install, and cleared by the destructor only while it still
// points at that object.
CompanySync* gInstance = nullptr;

constexpr const char* kServerKey = "archive/server";

// Built anew on each call, so every reader sees what SetServer last synced.
QSettings Settings() {
    return QSettings(QStringLiteral("tavelin"), QStringLiteral("tavelin"));
}

// A stored address, blanks trimmed, wins over the environment. The result is not checked here; the
// constructor does that.
QString ServerFromSettings() {
    QString stored = Settings().value(QString::fromLatin1(kServerKey)).toString().trimmed();
    if (!stored.isEmpty()) {
        return stored;
    }
    const std::optional<std::string> env = archive::ServerAddressFromEnvironment(std::nullopt);
    return env ? QString::fromStdString(*env) : QString();
}

// The time of the last complete sending as the user reads it: local time.
QString LocalTime(const std::string& utc) {
    QDateTime when = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODate);
    // A string that is not ISO 8601 is shown as it came rather than as a blank time.
    if (!when.isValid()) {
        return QString::fromStdString(utc);
    }
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The panel under the downloads list.
class CompanyPanel final : public QWidget {
  public:
    CompanyPanel(QWidget* parent, TForm1& form) : QWidget(parent), form_(form) {
        setObjectName(QStringLiteral("CompanyPanel"));
        caption_ = new QLabel(this);
        address_ = new QLineEdit(this);
        address_->setObjectName(QStringLiteral("CompanyServer"));
        address_->setPlaceholderText(QStringLiteral("postgresql://user@host/database"));
        save_ = new QPushButton(this);
        save_->setObjectName(QStringLiteral("CompanyServerSave"));
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("CompanyStatus"));
        status_->setWordWrap(true);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(caption_);
        row->addWidget(address_, 1);
        row->addWidget(save_);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addLayout(row);
        column->addWidget(status_);
        // Without an installed sync the field stays empty, the panel gets no status signals and
        // Update says no server is set.
        if (CompanySync* sync = CompanySync::Instance()) {
            address_->setText(sync->Server());
            connect(sync, &CompanySync::StatusChanged, this, [this] { Update(); });
        }
        connect(save_, &QPushButton::clicked, this, [this] { Save(); });
        connect(address_, &QLineEdit::returnPressed, this, [this] { Save(); });
        Update();
    }

  protected:
    // Refreshes on showing because CurrentStatus reads the waiting count from the archive file
    // afresh on each call.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        Update();
    }

  private:
    void Save() {
        CompanySync* sync = CompanySync::Instance();
        if (sync == nullptr) {
            return;
        }
        // An empty result means the address was taken. A non-empty one stays in problem_ and
        // replaces the status until a later save succeeds.
        problem_ = sync->SetServer(address_->text().trimmed());
        Update();
    }

    void Update() {
        const std::uint8_t lang = form_.InterfaceLanguage;
        caption_->setText(text::Q(Id::CompanyServer, lang));
        save_->setText(text::Q(Id::CompanySave, lang));
        CompanySync* sync = CompanySync::Instance();
        // The rejected-address text comes first, so it shows even when no sync is installed or no
        // server is configured.
        if (!problem_.empty()) {
            status_->setText(text::Q(Id::CompanyBadAddress, lang) +
                             QString::fromStdString(problem_));
            return;
        }
        if (sync == nullptr) {
            status_->setText(text::Q(Id::CompanyNone, lang));
            return;
        }
        const CompanySync::Status s = sync->CurrentStatus();
        if (!s.configured) {
            status_->setText(text::Q(Id::CompanyNone, lang));
            return;
        }
        // For example, 3 waiting and no success yet gives the waiting text, "3", the last-sent
        // text and the never-sent text.
        QString line = text::Q(Id::CompanyWaiting, lang) + QString::number(s.pending) +
                       text::Q(Id::CompanyLastSent, lang) +
                       (s.lastSuccess.empty() ? text::Q(Id::CompanyNeverSent, lang)
                                              : LocalTime(s.lastSuccess));
        // Cleared first so the hint of an earlier failure does not stay once the failure is no
        // longer shown.
        status_->setToolTip({});
        // An error is shown only while idle and while downloads still wait. Once nothing waits, an
        // old error is no longer shown.
        if (s.busy) {
            line += text::Q(Id::CompanySending, lang);
        } else if (!s.error.empty() && s.pending > 0) {
            // A server out of reach is told by its cause in words, the
            // server's own message kept for the hint.
            const std::string reason =
                s.unreachable ? archive::UnreachableInWords(s.error, lang) : s.error;
            line += text::Q(Id::CompanyFailed, lang) + QString::fromStdString(reason).left(200);
            status_->setToolTip(QString::fromStdString(s.error));
        }
        // The conflict and TLS texts use TextLanguage(lang), not lang itself.
        const std::uint8_t words = text::TextLanguage(lang);
        if (const std::string conflict = archive::ConflictText(s.conflict, words);
            !conflict.empty()) {
            line += QStringLiteral("\n") + QString::fromStdString(conflict);
        }
        if (!s.weakTls.empty()) {
            line += QStringLiteral("\n") + QString::fromStdString(text::Fill(
                                               text::For(Id::ServerWeakTls, words), {s.weakTls}));
        }
        status_->setText(line);
    }

    TForm1& form_;
    QLabel* caption_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* status_ = nullptr;
    std::string problem_;
};

}  // namespace

CompanySync* CompanySync::Install(TForm1& form) {
    // Parented to the form, so Qt deletes it together with the form.
    auto* sync = new CompanySync(form, archive::DefaultArchivePath());
    gInstance = sync;
    return sync;
}

CompanySync* CompanySync::Instance() {
    return gInstance;
}

CompanySync::CompanySync(TForm1& form, std::optional<std::string> archivePath)
    : QObject(&form), form_(form), archivePath_(std::move(archivePath)) {
    // The previous observer is kept so DownloadEnded can pass facts on and the destructor can put
    // it back.
    next_ = link::CurrentDownloadObserver();
    link::SetDownloadObserver(this);
    server_ = ServerFromSettings();
    // A non-empty result is a problem text. A bad stored or environment address counts as no
    // server, so Restart starts no sender.
    if (!archive::pg::CheckServerAddress(server_.toStdString()).empty()) {
        server_.clear();
    }
    Restart();
}

CompanySync::~CompanySync() {
    // Only restored while this object is still the observer, so one installed later is not
    // unhooked.
    if (link::CurrentDownloadObserver() == this) {
        link::SetDownloadObserver(next_);
    }
    if (gInstance == this) {
        gInstance = nullptr;
    }
    // A round still running is given up; the server keeps nothing of an
    // unfinished download, and the next start sends it again.
    if (sender_) {
        sender_->Finish(1);
    }
}

// Clears the last outcome so nothing said about a previous address carries over. Without a server
// or an archive path, no sender runs and the status stays unconfigured.
void CompanySync::Restart() {
    if (sender_) {
        sender_->Finish(0);
        sender_.reset();
    }
    lastError_.clear();
    lastUnreachable_ = false;
    lastConflict_ = {};
    if (server_.isEmpty() || !archivePath_) {
        return;
    }
    const archive::SendOptions options;
    const std::string path = *archivePath_;
    sender_ = std::make_unique<archive::BackgroundSender>(
        server_.toStdString(),
        [path]() -> std::unique_ptr<archive::Archive> {
            return std::make_unique<archive::SqliteArchive>(path);
        },
        options,
        [this](const archive::SendOutcome& outcome) {
            // The outcome is copied and applied through a queued invokeMethod, so lastError_ and
            // the other fields are written, and StatusChanged emitted, only on this object's
            // thread.
            const std::string error = outcome.error;
            const archive::ConflictInfo conflict = outcome.conflict;
            const bool reached = outcome.reached;
            QMetaObject::invokeMethod(
                this,
                [this, error, conflict, reached] {
                    lastError_ = error;
                    lastUnreachable_ = !reached;
                    // A server out of reach leaves what it said last.
                    if (reached) {
                        lastConflict_ = conflict;
                    }
                    emit StatusChanged();
                },
                Qt::QueuedConnection);
        });
    // Starts a round at once, so downloads still waiting from earlier runs go out without waiting
    // for a new download.
    sender_->Kick();
}

// An empty address is accepted and removes the stored one, which leaves no server. The settings
// are synced before Restart. StatusChanged is emitted here because Restart does not emit it.
std::string CompanySync::SetServer(const QString& address) {
    const std::string text = address.trimmed().toStdString();
    if (!text.empty()) {
        if (std::string problem = archive::pg::CheckServerAddress(text); !problem.empty()) {
            return problem;
        }
    }
    QSettings settings = Settings();
    if (text.empty()) {
        settings.remove(QString::fromLatin1(kServerKey));
    } else {
        settings.setValue(QString::fromLatin1(kServerKey), QString::fromStdString(text));
    }
    settings.sync();
    server_ = QString::fromStdString(text);
    Restart();
    emit StatusChanged();
    return {};
}

CompanySync::Status CompanySync::CurrentStatus() {
    Status status;
    // Both a server and an archive path are needed. Otherwise every other field keeps its default.
    status.configured = !server_.isEmpty() && archivePath_.has_value();
    if (!status.configured) {
        return status;
    }
    status.busy = sender_ && sender_->Busy();
    status.error = lastError_;
    status.unreachable = lastUnreachable_;
    status.conflict = lastConflict_;
    status.weakTls = archive::pg::WeakTlsMode(server_.toStdString());
    try {
        // Only looked at: no archive yet is nothing waiting.
        archive::SqliteArchive local(*archivePath_, archive::OpenMode::Read);
        const archive::SendState state = archive::LocalSendState(local, server_.toStdString());
        status.pending = state.pending;
        status.lastSuccess = state.lastSuccess;
    } catch (const archive::ArchiveError& e) {
        // A missing archive file leaves 0 waiting and no error. Any other failure replaces the
        // sender's last error.
        if (e.GetKind() != archive::ArchiveError::Kind::Missing) {
            status.error = e.what();
        }
    } catch (const std::exception& e) {
        status.error = e.what();
    }
    return status;
}

void CompanySync::SendNow() {
    if (sender_) {
        sender_->Kick();
    }
}

// Polls while busy, handling events for up to 20 ms per pass so queued outcomes arrive. For
// example, 0.5 s sets the end 500 ms ahead. Returns false if still busy then, and true at once
// without a sender.
bool CompanySync::WaitIdle(double seconds) {
    const QDateTime end =
        QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(seconds * 1000));
    while (sender_ && sender_->Busy()) {
        if (QDateTime::currentDateTimeUtc() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // One more pass delivers the queued call of the round that has just ended.
    QCoreApplication::processEvents();
    return true;
}

void CompanySync::DownloadEnded(archive::DownloadFacts& facts) {
    // Facts go to the earlier observer first, so whatever it does with the download happens before
    // the sending round is started.
    if (next_ != nullptr) {
        next_->DownloadEnded(facts);
    }
    SendNow();
}

void AddCompanyPanel(QWidget* page, QVBoxLayout* layout, TForm1& form) {
    // The panel is parented to the page and added to the layout given.
    layout->addWidget(new CompanyPanel(page, form));
}

}  // namespace tav
