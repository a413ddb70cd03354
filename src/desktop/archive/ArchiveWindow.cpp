/*
 * Provides the archive window and the File menu hook that opens it. InstallArchive attaches an
 * ArchiveHook to the main window. The hook owns the recorder that stores every download and posts
 * its notices through zero-delay timers. While another program holds the lock, it retries pending
 * downloads every three seconds. It also builds the window on its first opening. The window reads
 * this PC's SQLite archive read-only, or the company archive through Current. It lists downloads,
 * searches fusions, computes statistics and checks reports against the archive. Opening a download
 * or search results replays them into the main window only when MayReplaceShownData allows it.
 * Notes are written through a separate handle that can update, and Refresh reapplies all texts in
 * the current language.
 */
#include "desktop/archive/ArchiveWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"
#include "core/records/TableReception.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/ReportFile.h"
#include "desktop/archive/CompanySync.h"
#include "desktop/archive/VerifyDialog.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"

namespace tav {
namespace {

using text::Id;

// Cells are read-only unless editable is true, which only the note column uses, and only for this
// PC's archive.
QTableWidgetItem* Item(const QString& text, bool editable = false) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    return item;
}

// How often a download kept pending while another program holds the
// archive's lock is tried again.
constexpr int kRetryMs = 3000;

// The recorder of the main window and its menu item; lives as long as the
// window.
class ArchiveHook final : public QObject {
  public:
    // The main window is the Qt parent, so the hook is deleted with it. install_ is declared after
    // recorder_, so the recorder already exists when it is built, and path is moved into path_
    // only at the end, after recorder_ has been built from it.
    ArchiveHook(TForm1& form, std::optional<std::string> path)
        : QObject(&form),
          form_(form),
          recorder_(path, "tavelin " + std::string(text::Get(Id::Version).en)),
          install_(recorder_) {
        // The language is read at each use, so a later change of interface language reaches the
        // recorder's texts.
        recorder_.SetLanguage([this] { return form_.InterfaceLanguage; });
        // Told after the command has ended, once per failure.
        recorder_.SetFailureNotice([this](const std::string& reason) {
            const QString why = FromUtf8(reason);
            // The zero-delay timer posts the message to the event loop, so it appears after the
            // running command has ended; with this as the context, the message is dropped if the
            // hook is gone by then.
            QTimer::singleShot(0, this, [this, why] {
                text::ShowWith(form_, Id::ArchiveNotStored, why, MsgKind::Warning);
            });
        });
        // Another program holds the archive's lock: said once, and the
        // download stored as soon as the lock has gone.
        recorder_.SetBusyNotice([this] {
            QTimer::singleShot(0, this,
                               [this] { text::Show(form_, Id::ArchiveBusy, MsgKind::Warning); });
            retry_.start();
        });
        retry_.setInterval(kRetryMs);
        connect(&retry_, &QTimer::timeout, this, [this] {
            // While a long command runs, the timer waits, because the download's own storing
            // retries.
            if (form_.LongCommandRunning()) {
                return;  // the download's own storing tries again
            }
            // Stops once a pending download is stored or the recorder no longer waits for the
            // lock; otherwise it tries again in kRetryMs.
            if (recorder_.StorePending(0) || !recorder_.WaitingForLock()) {
                retry_.stop();
            }
        });
        recorder_.SetSetAsideNotice([this](const std::string& name) {
            const QString file = QString::fromLocal8Bit(name.c_str());
            QTimer::singleShot(0, this, [this, file] {
                text::ShowAround(form_, Id::ArchiveSetAside1, file, Id::ArchiveSetAside2,
                                 MsgKind::Warning);
            });
        });

        action_ = new QAction(this);
        action_->setObjectName(QStringLiteral("Archiwum1"));
        SetCaption();
        // The caption follows the interface language whenever the menu opens.
        form.AddFileMenuItem(action_, QStringLiteral("NArchiwum"), [this] { SetCaption(); });
        connect(action_, &QAction::triggered, this, [this] { Open(); });
        path_ = std::move(path);
    }

  private:
    void SetCaption() { action_->setText(text::Q(Id::ArchiveMenu, form_.Language())); }

    // Ignored during a long command. With no archive path, it only tells the user the archive is
    // off. The window is built once and kept, since its parent is the main window, and it is
    // refreshed each time it is shown, so it picks up new downloads and the current language.
    void Open() {
        if (form_.LongCommandRunning()) {
            return;
        }
        if (!path_) {
            text::Show(form_, Id::ArchiveOff, MsgKind::Information);
            return;
        }
        if (window_ == nullptr) {
            try {
                window_ = new ArchiveWindow(form_, *path_);
            } catch (const archive::ArchiveError& e) {
                // When OpeningProblem gives a text, both of its variants go to
                // ShowMessageInLanguage, and a missing archive is reported as information rather
                // than an error. An empty text falls back to the generic message with the
                // exception's text.
                const std::string polish = archive::OpeningProblem(e, *path_, 0);
                if (polish.empty()) {
                    text::ShowWith(form_, Id::ArchiveCannotOpen, FromUtf8(e.what()),
                                   MsgKind::Error);
                } else {
                    form_.ShowMessageInLanguage(
                        FromUtf8(polish), FromUtf8(archive::OpeningProblem(e, *path_, 1)),
                        e.GetKind() == archive::ArchiveError::Kind::Missing ? MsgKind::Information
                                                                            : MsgKind::Error);
                }
                return;
            } catch (const std::exception& e) {
                text::ShowWith(form_, Id::ArchiveCannotOpen, FromUtf8(e.what()), MsgKind::Error);
                return;
            }
        }
        window_->Refresh();
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

    TForm1& form_;
    archive::ArchiveRecorder recorder_;
    archive::RecorderInstall install_;
    QTimer retry_;
    std::optional<std::string> path_;
    QAction* action_ = nullptr;
    ArchiveWindow* window_ = nullptr;
};

// The columns of the downloads list; the SHA-256 column has no text of its
// own (the same in both languages).
constexpr Id kDownloadColumns[] = {Id::ArchiveColId,      Id::ArchiveColStarted, Id::ArchiveColKind,
                                   Id::ArchiveColRecords, Id::ArchiveColEnded,   Id::Count_,
                                   Id::ArchiveColNote};
// Both numbers follow kDownloadColumns: position 5 holds Id::Count_, which Refresh shows as
// "SHA-256", and position 6 the note.
constexpr int kShaColumn = 5;
constexpr int kNoteColumn = 6;

// The archive's kinds and ends in the interface language.
QString KindText(archive::DownloadKind kind, std::uint8_t lang) {
    using K = archive::DownloadKind;
    // Any kind not named here is shown with the memory-download text.
    const Id id = kind == K::Table    ? Id::ArchiveKindTable
                  : kind == K::Period ? Id::ArchiveKindPeriod
                  : kind == K::Text   ? Id::ArchiveKindText
                  : kind == K::Erase  ? Id::ArchiveKindErase
                                      : Id::ArchiveKindMemory;
    return text::Q(id, lang);
}

QString EndText(archive::DownloadEnd end, std::uint8_t lang) {
    using E = archive::DownloadEnd;
    static constexpr Id kIds[] = {Id::ArchiveEndComplete,    Id::ArchiveEndCountMismatch,
                                  Id::ArchiveEndNoData,      Id::ArchiveEndSilent,
                                  Id::ArchiveEndCancelled,   Id::ArchiveEndLinkLost,
                                  Id::ArchiveEndInterrupted, Id::ArchiveEndOverrun};
    // The text table is indexed by the enum's value, so its order must match DownloadEnd; a value
    // past its end is shown as interrupted.
    const auto index = static_cast<std::size_t>(end);
    return index < std::size(kIds) ? text::Q(kIds[index], lang)
                                   : text::Q(kIds[static_cast<std::size_t>(E::Interrupted)], lang);
}

// A download that ended before its end of data: opened, it carries the
// incomplete mark as it did right after the download.
bool EndedEarly(archive::DownloadEnd end) {
    using E = archive::DownloadEnd;
    // Only a complete download, a count mismatch or no data counts as reaching the end of data.
    return end == E::Silent || end == E::Cancelled || end == E::LinkLost || end == E::Interrupted ||
           end == E::Overrun;
}

// A stored UTC time ("2026-01-02T08:00:00.000Z") in local time.
QString LocalTime(const std::string& utc) {
    // Tries the form with milliseconds first, then without; a time neither form can parse is shown
    // exactly as stored.
    QDateTime t = QDateTime::fromString(FromUtf8(utc), Qt::ISODateWithMs);
    if (!t.isValid()) {
        t = QDateTime::fromString(FromUtf8(utc), Qt::ISODate);
    }
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : FromUtf8(utc);
}

}  // namespace

void InstallArchive(TForm1& form) {
    // The hook's parent is the main window, so this object is deleted with it; DefaultArchivePath
    // may give no path, in which case the menu item only says the archive is off.
    new ArchiveHook(form, archive::DefaultArchivePath());
}

// The local archive is opened read-only here, so a failure to open throws out of the constructor
// and ArchiveHook::Open reports it. Widget texts are left empty; each labelled widget keeps its
// text id in the "textId" property so that Refresh can fill it in the current language.
ArchiveWindow::ArchiveWindow(TForm1& form, const std::string& path)
    : QDialog(&form), form_(form), localPath_(path) {
    setObjectName(QStringLiteral("ArchiveWindow"));
    archive_ = std::make_unique<archive::SqliteArchive>(path, archive::OpenMode::Read);
    resize(980, 560);

    const auto button = [this](Id id, const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("textId", static_cast<int>(id));
        buttons_.push_back(b);
        return b;
    };
    const auto label = [this](Id id) {
        auto* l = new QLabel(this);
        l->setProperty("textId", static_cast<int>(id));
        labels_.push_back(l);
        return l;
    };

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("ArchiveTabs"));

    // Downloads.
    auto* downloadsPage = new QWidget(tabs_);
    // The columns run up to kDownloadsWelderColumn inclusive, one past the named columns for the
    // PC and the welder.
    downloads_ = new QTableWidget(0, kDownloadsWelderColumn + 1, downloadsPage);
    downloads_->setObjectName(QStringLiteral("ArchiveDownloads"));
    downloads_->setSelectionBehavior(QAbstractItemView::SelectRows);
    downloads_->setSelectionMode(QAbstractItemView::SingleSelection);
    downloads_->verticalHeader()->hide();
    downloads_->horizontalHeader()->setStretchLastSection(true);
    // cellChanged also fires while Refresh fills the table; NoteEdited uses filling_ to tell those
    // changes apart from user edits.
    connect(downloads_, &QTableWidget::cellChanged, this, &ArchiveWindow::NoteEdited);
    // A double click on the note column edits the note instead of opening the download.
    connect(downloads_, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column != kNoteColumn) {
            OpenSelectedDownload();
        }
    });
    auto* openButton = button(Id::ArchiveOpen, "ArchiveOpenButton");
    connect(openButton, &QPushButton::clicked, this, &ArchiveWindow::OpenSelectedDownload);
    auto* refreshButton = button(Id::ArchiveRefresh, "ArchiveRefreshButton");
    connect(refreshButton, &QPushButton::clicked, this, &ArchiveWindow::Refresh);
    auto* verifyButton = button(Id::ArchiveVerify, "ArchiveVerifyButton");
    connect(verifyButton, &QPushButton::clicked, this, &ArchiveWindow::VerifyReport);
    auto* downloadsButtons = new QHBoxLayout;
    downloadsButtons->addWidget(openButton);
    downloadsButtons->addWidget(refreshButton);
    downloadsButtons->addStretch();
    downloadsButtons->addWidget(verifyButton);
    auto* downloadsLayout = new QVBoxLayout(downloadsPage);
    // Must come after downloads_ exists, because it moves that table's header sections; it puts
    // the source row at index 0, above the table.
    BuildSourceSwitch(downloadsLayout);
    downloadsLayout->addWidget(downloads_);
    downloadsLayout->addLayout(downloadsButtons);
    AddCompanyPanel(downloadsPage, downloadsLayout, form_);
    tabs_->addTab(downloadsPage, QString());

    // Fusions.
    auto* fusionsPage = new QWidget(tabs_);
    site_ = new QLineEdit(fusionsPage);
    site_->setObjectName(QStringLiteral("ArchiveSite"));
    site_->setMaxLength(8);
    // Wide enough for a whole site ID and operator number in any letters.
    site_->setMinimumWidth(site_->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWW")));
    from_ = new QLineEdit(fusionsPage);
    from_->setObjectName(QStringLiteral("ArchiveFrom"));
    from_->setPlaceholderText(QStringLiteral("2009-03-01"));
    to_ = new QLineEdit(fusionsPage);
    to_->setObjectName(QStringLiteral("ArchiveTo"));
    to_->setPlaceholderText(QStringLiteral("2009-03-31"));
    for (QLineEdit* date : {from_, to_}) {
        date->setMaxLength(10);
        date->setToolTip(QStringLiteral("2009-03-16 / 2009.03.16"));
        date->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-000")));
    }
    operator_ = new QLineEdit(fusionsPage);
    operator_->setObjectName(QStringLiteral("ArchiveOperator"));
    operator_->setMaxLength(4);
    operator_->setMinimumWidth(operator_->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")));
    auto* filters = new QHBoxLayout;
    filters->addWidget(label(Id::ArchiveSite));
    filters->addWidget(site_);
    filters->addWidget(label(Id::ArchiveFrom));
    filters->addWidget(from_);
    filters->addWidget(label(Id::ArchiveTo));
    filters->addWidget(to_);
    filters->addWidget(label(Id::ArchiveOperator));
    filters->addWidget(operator_);
    filters->addWidget(label(Id::ArchiveEvaluation));
    // Each box's text is sent as the evaluation code in the filter (see Filter).
    for (const char* code : {"+", "-", "1", "2", "3"}) {
        auto* box = new QCheckBox(QString::fromLatin1(code), fusionsPage);
        box->setObjectName(QStringLiteral("ArchiveEval") + QString::fromLatin1(code));
        evals_.push_back(box);
        filters->addWidget(box);
    }
    auto* searchButton = button(Id::ArchiveSearch, "ArchiveSearchButton");
    // Pressing Enter anywhere in the dialog runs the search.
    searchButton->setDefault(true);
    connect(searchButton, &QPushButton::clicked, this, &ArchiveWindow::Search);
    for (QLineEdit* edit : {site_, from_, to_, operator_}) {
        connect(edit, &QLineEdit::returnPressed, this, &ArchiveWindow::Search);
    }
    filters->addWidget(searchButton);
    fusions_ = new QTableWidget(0, FusionsWelderColumn() + 1, fusionsPage);
    fusions_->setObjectName(QStringLiteral("ArchiveFusions"));
    fusions_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fusions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    found_ = new QLabel(fusionsPage);
    found_->setObjectName(QStringLiteral("ArchiveFound"));
    auto* openInTable = button(Id::ArchiveOpenInTable, "ArchiveOpenInTable");
    connect(openInTable, &QPushButton::clicked, this, &ArchiveWindow::OpenFusionsInTable);
    auto* fusionsBottom = new QHBoxLayout;
    fusionsBottom->addWidget(found_);
    fusionsBottom->addStretch();
    fusionsBottom->addWidget(openInTable);
    auto* fusionsLayout = new QVBoxLayout(fusionsPage);
    fusionsLayout->addLayout(filters);
    fusionsLayout->addWidget(fusions_);
    fusionsLayout->addLayout(fusionsBottom);
    tabs_->addTab(fusionsPage, QString());

    // Statistics (over the Fusions tab's filters).
    auto* statsPage = new QWidget(tabs_);
    by_ = new QComboBox(statsPage);
    by_->setObjectName(QStringLiteral("ArchiveStatsBy"));
    // The item order (site, operator, month) is the order ShowStatistics maps to StatsBy.
    by_->addItems({QString(), QString(), QString()});
    connect(by_, &QComboBox::currentIndexChanged, this, &ArchiveWindow::ShowStatistics);
    stats_ = new QTableWidget(0, kStatsWelderColumn + 1, statsPage);
    stats_->setObjectName(QStringLiteral("ArchiveStats"));
    stats_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stats_->verticalHeader()->hide();
    auto* statsTop = new QHBoxLayout;
    statsTop->addWidget(label(Id::ArchiveBy));
    statsTop->addWidget(by_);
    // Called before the stretch so that the "across welders" box sits right next to the grouping
    // box.
    BuildSourceFilters(fusionsLayout, statsTop);
    statsTop->addStretch();
    statsFilters_ = new QLabel(statsPage);
    statsFilters_->setObjectName(QStringLiteral("ArchiveStatsFilters"));
    statsFilters_->setWordWrap(true);
    auto* statsLayout = new QVBoxLayout(statsPage);
    statsLayout->addLayout(statsTop);
    statsLayout->addWidget(statsFilters_);
    statsLayout->addWidget(stats_);
    tabs_->addTab(statsPage, QString());
    // Statistics are recomputed whenever their tab is chosen, so they always follow the current
    // filters.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 2) {
            ShowStatistics();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
}

ArchiveWindow::~ArchiveWindow() = default;

std::uint8_t ArchiveWindow::Lang() const {
    return form_.Language();
}

void ArchiveWindow::Tell(Id id, const QString& detail, MsgKind kind) {
    text::ShowWith(form_, id, detail, kind);
}

void ArchiveWindow::CannotUseArchive(const std::exception& e) {
    Tell(Id::ArchiveCannotOpen, FromUtf8(e.what()), MsgKind::Error);
}

// Texts go first and Current() second, since Current decides the source and which columns show.
// When listing fails on an unreachable server, ServerFailed has already set the box to this PC, so
// the second Refresh takes the local archive and cannot loop. Any other failure is reported and
// leaves the list empty, which empties the table.
void ArchiveWindow::Refresh() {
    const std::uint8_t lang = Lang();
    SetSourceTexts(lang);
    archive::Archive& current = Current();
    setWindowTitle(text::Q(Id::ArchiveTitle, lang) + QStringLiteral(" - ") +
                   QString::fromStdString(current.Location()));
    for (QLabel* l : labels_) {
        l->setText(text::Q(static_cast<Id>(l->property("textId").toInt()), lang));
    }
    for (QPushButton* b : buttons_) {
        b->setText(text::Q(static_cast<Id>(b->property("textId").toInt()), lang));
    }
    tabs_->setTabText(0, text::Q(Id::ArchiveTabDownloads, lang));
    tabs_->setTabText(1, text::Q(Id::ArchiveTabFusions, lang));
    tabs_->setTabText(2, text::Q(Id::ArchiveTabStats, lang));
    by_->setItemText(0, text::Q(Id::ArchiveBySite, lang));
    by_->setItemText(1, text::Q(Id::ArchiveByOperator, lang));
    by_->setItemText(2, text::Q(Id::ArchiveByMonth, lang));
    QStringList headings;
    for (const Id id : kDownloadColumns) {
        headings << (id == Id::Count_ ? QStringLiteral("SHA-256") : text::Q(id, lang));
    }
    headings << text::Q(Id::ArchiveColPc, lang) << text::Q(Id::ArchiveColWelder, lang);
    downloads_->setHorizontalHeaderLabels(headings);
    QStringList fusionHeadings;
    const auto& columns = records::ColumnHeadings()[text::TextLanguage(lang)];
    for (const std::string& heading : columns) {
        fusionHeadings << FromCp1250(heading);
    }
    fusionHeadings << text::Q(Id::ArchiveColDownloads, lang) << text::Q(Id::ArchiveColPc, lang)
                   << text::Q(Id::ArchiveColWelder, lang);
    fusions_->setHorizontalHeaderLabels(fusionHeadings);

    std::vector<archive::DownloadSummary> list;
    try {
        list = current.ListDownloads();
    } catch (const std::exception& e) {
        if (ServerFailed(e)) {
            Refresh();
            return;
        }
        CannotUseArchive(e);
    }
    FillSourceFilters(list);
    const bool server = FromServer();
    filling_ = true;
    downloads_->setRowCount(static_cast<int>(list.size()));
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        const archive::DownloadSummary& d = list[static_cast<std::size_t>(row)];
        auto* id = Item(QString::number(d.id));
        // The download id is kept as the item's user data; NoteEdited and OpenSelectedDownload
        // read it back from there.
        id->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(d.id));
        downloads_->setItem(row, 0, id);
        downloads_->setItem(row, 1, Item(LocalTime(d.startedAt)));
        downloads_->item(row, 1)->setToolTip(FromUtf8(d.startedAt));
        downloads_->setItem(row, 2, Item(KindText(d.kind, lang)));
        // A period download announces no count of its own (the welder's
        // figure is the size of its answer), so a complete one shows what
        // came.
        const bool countOnly =
            d.kind == archive::DownloadKind::Period && d.end == archive::DownloadEnd::Complete;
        // For example, 120 records received with no announced count shows "120/-", while a
        // complete period download shows just "120".
        downloads_->setItem(row, 3,
                            Item(countOnly ? QString::number(d.received)
                                           : QString::number(d.received) + QLatin1Char('/') +
                                                 (d.announced < 0 ? QStringLiteral("-")
                                                                  : QString::number(d.announced))));
        downloads_->setItem(row, 4, Item(EndText(d.end, lang)));
        // The first 12 characters of the hash are shown, and the full hash is in the tooltip.
        downloads_->setItem(row, kShaColumn, Item(FromUtf8(d.bytesSha256.substr(0, 12))));
        downloads_->item(row, kShaColumn)->setToolTip(FromUtf8(d.bytesSha256));
        // The server keeps a download's note as its PC sent it.
        downloads_->setItem(row, kNoteColumn, Item(FromUtf8(d.note), !server));
        downloads_->setItem(row, kDownloadsPcColumn, Item(server ? PcShown(d.pcId) : QString()));
        downloads_->setItem(row, kDownloadsWelderColumn,
                            Item(server ? WelderText(d.typeLine) : QString()));
    }
    downloads_->resizeColumnsToContents();
    // The note column takes the free width again once columns came or went.
    downloads_->horizontalHeader()->setStretchLastSection(false);
    downloads_->horizontalHeader()->setStretchLastSection(true);
    // A current row that still exists is kept; otherwise the first download is selected.
    if (!list.empty() && downloads_->currentRow() < 0) {
        downloads_->selectRow(0);
    }
    filling_ = false;
}

// Acts only on user edits of the note column. The update handle is opened for each edit and closed
// when it goes out of scope, and failures are reported without reverting the shown text.
void ArchiveWindow::NoteEdited(int row, int column) {
    if (filling_ || column != kNoteColumn) {
        return;
    }
    const std::int64_t id = downloads_->item(row, 0)->data(Qt::UserRole).toLongLong();
    const QByteArray note = downloads_->item(row, column)->text().toUtf8();
    try {
        // The window reads the archive read-only; a note is written through
        // a handle of its own, which never makes or sets aside a file.
        archive::SqliteArchive writable(localPath_, archive::OpenMode::Update);
        writable.SetNote(id,
                         std::string_view(note.constData(), static_cast<std::size_t>(note.size())));
    } catch (const std::exception& e) {
        CannotUseArchive(e);
    }
}

void ArchiveWindow::OpenSelectedDownload() {
    const int row = downloads_->currentRow();
    if (row < 0 || downloads_->item(row, 0) == nullptr) {
        return;
    }
    OpenDownload(downloads_->item(row, 0)->data(Qt::UserRole).toLongLong());
}

// Both checks are needed: no replacing during a long command, and whatever consent the main window
// requires for replacing its data.
bool ArchiveWindow::MayReplaceShownData() {
    return !form_.LongCommandRunning() && form_.MayReplaceShownData();
}

// The download is fetched before MayReplaceShownData is asked, so a missing id or a failed read
// never prompts the user. Text kinds are parsed and shown in one step. Table kinds are replayed
// byte by byte, and the replay stops at the first line whose result is not kLineGoOn. Either way,
// the incomplete mark follows the stored end.
void ArchiveWindow::OpenDownload(std::int64_t id) {
    std::optional<archive::StoredDownload> d;
    try {
        d = Current().ShowDownload(id);
    } catch (const std::exception& e) {
        if (!ServerFailed(e)) {
            CannotUseArchive(e);
        }
        return;
    }
    if (!d || !MayReplaceShownData()) {
        return;
    }
    if (!archive::IsTableKind(d->facts.kind)) {
        // As the text download leaves the window.
        form_.ShowTextLines(archive::ParseTextBytes(d->facts.bytes, d->facts.kind));
        form_.SetDataIncomplete(EndedEarly(d->facts.end));
        return;
    }
    // As a table download: every line of the stored bytes through the
    // window's own line handling, from a fresh reception start.
    form_.ResetTableReception(d->facts.kind == archive::DownloadKind::Table);
    link::RxBuffer rx{};
    records::TableLineAssembler assembler(rx);
    bool ended = false;
    for (const char c : d->facts.bytes) {
        if (const auto line = assembler.Take(static_cast<std::uint8_t>(c))) {
            if (form_.ParseRecordLine(*line) != records::kLineGoOn) {
                ended = true;
                break;
            }
        }
    }
    // ended tells the main window whether the replay met the end of the table, or whether the
    // stored bytes ran out first.
    form_.ShowTableDownloadEnd(ended, true);
    form_.SetDataIncomplete(EndedEarly(d->facts.end));
}

// Fills filter from the fields and returns false after telling the user about the first bad date;
// the filter may then be partly filled, so callers drop it. An empty date means no limit, and
// "2009.03.16" is accepted by rewriting it to "2009-03-16".
bool ArchiveWindow::Filter(archive::FusionFilter& filter) {
    const auto date = [this](QLineEdit* edit, std::optional<std::string>& target) {
        QString text = edit->text().trimmed();
        if (text.isEmpty()) {
            return true;
        }
        // The program's own form "2009.03.16" as well as "2009-03-16".
        if (text.size() == 10 && text[4] == QLatin1Char('.') && text[7] == QLatin1Char('.')) {
            text[4] = QLatin1Char('-');
            text[7] = QLatin1Char('-');
        }
        const std::string iso = archive::IsoDateOf(text.toStdString());
        // Besides IsoDateOf accepting it, the text must be exactly ten characters with a dash at
        // position 4, so "2009-3-16" is refused.
        if (iso.empty() || text.size() != 10 || text[4] != QLatin1Char('-')) {
            Tell(Id::ArchiveBadDate, edit->text().trimmed(), MsgKind::Information);
            return false;
        }
        target = iso;
        return true;
    };
    if (!site_->text().isEmpty()) {
        // Stored site IDs are CP1250, so the typed text is converted before comparing.
        filter.site = cp1250::FromUtf8(site_->text().toStdString());
    }
    if (!date(from_, filter.from) || !date(to_, filter.to)) {
        return false;
    }
    const QString op = operator_->text().remove(QLatin1Char(' '));
    if (!op.isEmpty()) {
        filter.operatorNr = op.toStdString();
    }
    for (QCheckBox* box : evals_) {
        if (box->isChecked()) {
            filter.evaluations.push_back(box->text().toStdString());
        }
    }
    return true;
}

// The query itself does not filter by PC or welder; KeepChosenOrigin applies those afterwards.
// hits_ keeps the result for OpenFusionsInTable.
void ArchiveWindow::Search() {
    archive::FusionFilter filter;
    if (!Filter(filter)) {
        return;
    }
    try {
        hits_ = Current().SearchFusions(filter);
    } catch (const std::exception& e) {
        if (!ServerFailed(e)) {
            CannotUseArchive(e);
        }
        return;
    }
    KeepChosenOrigin(hits_);
    const bool server = FromServer();
    fusions_->setRowCount(static_cast<int>(hits_.size()));
    for (int row = 0; row < static_cast<int>(hits_.size()); ++row) {
        const archive::FusionHit& hit = hits_[static_cast<std::size_t>(row)];
        fusions_->setItem(row, 0, Item(FromCp1250(hit.record.siteId)));
        for (int c = 0; c < records::kDataColumnCount; ++c) {
            fusions_->setItem(row, c + 1,
                              Item(FromCp1250(hit.record.cells[static_cast<std::size_t>(c)])));
        }
        QStringList ids;
        for (const std::int64_t id : hit.downloads) {
            ids << QString::number(id);
        }
        // A fusion found in several downloads lists all their ids, joined with commas.
        fusions_->setItem(row, records::kColumnCount, Item(ids.join(QLatin1Char(','))));
        fusions_->setItem(row, FusionsPcColumn(), Item(server ? PcShown(hit.pcId) : QString()));
        fusions_->setItem(row, FusionsWelderColumn(),
                          Item(server ? WelderText(hit.typeLine) : QString()));
    }
    fusions_->resizeColumnsToContents();
    found_->setText(text::Q(Id::ArchiveFound, Lang()) + QString::number(hits_.size()));
}

// Row 0 of the grid is left unset, and hit n goes to row n. The whole table is shown with the type
// line of the first hit.
void ArchiveWindow::OpenFusionsInTable() {
    if (hits_.empty() || !MayReplaceShownData()) {
        return;
    }
    records::GridData cells;
    cells.SetRowCount(static_cast<int>(hits_.size()) + 1);
    for (int row = 1; row <= static_cast<int>(hits_.size()); ++row) {
        const archive::FusionHit& hit = hits_[static_cast<std::size_t>(row - 1)];
        cells.SetCell(0, row, hit.record.siteId);
        for (int c = 0; c < records::kDataColumnCount; ++c) {
            cells.SetCell(c + 1, row, hit.record.cells[static_cast<std::size_t>(c)]);
        }
    }
    form_.ShowRecordTable(cells, FromCp1250(hits_.front().typeLine));
}

// From this PC, the statistics come straight from archive_; from the server, they come from the
// filtered hits, grouped per welder. The total is appended as the last row and labelled in the
// interface language.
void ArchiveWindow::ShowStatistics() {
    archive::FusionFilter filter;
    if (!Filter(filter)) {
        return;
    }
    const archive::StatsBy by = by_->currentIndex() == 1   ? archive::StatsBy::Operator
                                : by_->currentIndex() == 2 ? archive::StatsBy::Month
                                                           : archive::StatsBy::Site;
    archive::StatsRow total;
    std::vector<archive::StatsRow> rows;
    std::vector<QString> welders;
    try {
        rows = FromServer() ? WelderStatistics(filter, by, total, welders)
                            : archive::Statistics(*archive_, filter, by, &total);
    } catch (const std::exception& e) {
        if (!ServerFailed(e)) {
            CannotUseArchive(e);
        }
        return;
    }
    const std::uint8_t lang = Lang();
    statsFilters_->setText(FiltersInWords(filter));
    const Id head = by == archive::StatsBy::Operator ? Id::ArchiveHeadOperator
                    : by == archive::StatsBy::Month  ? Id::ArchiveHeadMonth
                                                     : Id::ArchiveHeadSite;
    stats_->setHorizontalHeaderLabels(
        {text::Q(head, lang), text::Q(Id::ArchiveStatFusions, lang), QStringLiteral("+"),
         QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
         text::Q(Id::ArchiveStatShare, lang), text::Q(Id::ArchiveStatShort, lang),
         text::Q(Id::ArchiveColWelder, lang)});
    total.group = text::Cp1250(Id::ArchiveTotal, lang);
    rows.push_back(total);
    stats_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const archive::StatsRow& s = rows[static_cast<std::size_t>(r)];
        stats_->setItem(r, 0, Item(FromCp1250(s.group)));
        const std::int64_t values[] = {s.fusions, s.accepted, s.rejected,
                                       s.code1,   s.code2,    s.code3};
        for (int c = 0; c < 6; ++c) {
            auto* item = Item(QString::number(values[c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            stats_->setItem(r, c + 1, item);
        }
        // The share accepted as a simple bar.
        auto* bar = new QProgressBar(stats_);
        bar->setRange(0, 1000);
        // The bar runs from 0 to 1000 for a tenth of a percent. For example, a share of 0.8765
        // gives the value 877 and the text "87.7 %".
        bar->setValue(static_cast<int>(s.AcceptedShare() * 1000.0 + 0.5));
        bar->setFormat(QString::number(s.AcceptedShare() * 100.0, 'f', 1) + QStringLiteral(" %"));
        // The text item under the bar widget keeps the number in the table's data.
        stats_->setItem(r, 7, Item(QString::number(s.AcceptedShare() * 100.0, 'f', 1)));
        stats_->setCellWidget(r, 7, bar);
        auto* shortItem = Item(QString::number(s.shortTime));
        shortItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        stats_->setItem(r, 8, shortItem);
        stats_->setItem(
            r, kStatsWelderColumn,
            Item(static_cast<std::size_t>(r) < welders.size() ? welders[static_cast<std::size_t>(r)]
                                                              : QString()));
    }
    stats_->resizeColumnsToContents();
    // Set after resizing to contents, because the bar widget gives no text to size the column by.
    stats_->setColumnWidth(7, 220);
}

// Each label is cut at its first " (" and its colons are removed; a label without " (" stays
// whole, because QString::left with -1 returns the entire string.
QString ArchiveWindow::FiltersInWords(const archive::FusionFilter& filter) const {
    const std::uint8_t lang = Lang();
    QStringList parts;
    const auto add = [&parts, lang](Id id, const QString& value) {
        QString name = text::Q(id, lang);
        name = name.left(name.indexOf(QStringLiteral(" ("))).remove(QLatin1Char(':'));
        parts << name + QStringLiteral(" ") + value;
    };
    if (filter.site) {
        add(Id::ArchiveSite, FromCp1250(*filter.site));
    }
    if (filter.from) {
        add(Id::ArchiveFrom, FromUtf8(*filter.from));
    }
    if (filter.to) {
        add(Id::ArchiveTo, FromUtf8(*filter.to));
    }
    if (filter.operatorNr) {
        add(Id::ArchiveOperator, FromUtf8(*filter.operatorNr));
    }
    if (!filter.evaluations.empty()) {
        QStringList codes;
        for (const std::string& code : filter.evaluations) {
            codes << FromUtf8(code);
        }
        add(Id::ArchiveEvaluation, codes.join(QLatin1Char(',')));
    }
    for (const QString& extra : SourceFiltersInWords()) {
        parts << extra;
    }
    return parts.isEmpty()
               ? text::Q(Id::ArchiveStatsNoFilter, lang)
               : text::Q(Id::ArchiveStatsFilters, lang) + parts.join(QStringLiteral("; "));
}

void ArchiveWindow::VerifyReport() {
    if (const std::optional<QString> path = form_.ChooseReportToOpen()) {
        VerifyFile(*path);
    }
}

// The HTML reading is chosen by the file's kind. The company server is tried first when an address
// is known. An unreachable server falls back to this PC's archive and gives the reason, while any
// other archive error is reported and ends the check. The result dialog is built once and reused.
void ArchiveWindow::VerifyFile(const QString& path) {
    const std::string file = path.toLocal8Bit().toStdString();
    std::vector<std::string> lines;
    if (!reports::LoadFileLines(file, lines)) {
        Tell(Id::FileOpenError, QString(), MsgKind::Error);
        return;
    }
    const std::optional<archive::ReportToVerify> report = archive::ReadReportToVerify(
        lines, reports::ReportKindOf(file) == reports::ReportKind::Html, Lang());
    if (!report) {
        Tell(Id::NotAReport, QString(), MsgKind::Error);
        return;
    }
    // Against the company server when one is set (the whole company's
    // downloads); this PC's archive when none is, or it cannot be reached.
    archive::VerifyResult result;
    QString used;
    const std::uint8_t lang = Lang();
    bool done = false;
    // companyAddress_ is the address Current saw last, so a report is checked against the server
    // even while the window shows this PC's archive.
    if (!companyAddress_.empty()) {
        try {
            archive::Archive* server = OpenCompany();
            result = archive::VerifyReport(*server, *report);
            used = text::Q(Id::VerifyUsedServer, lang) + FromUtf8(companyAddress_);
            done = true;
        } catch (const archive::ArchiveError& e) {
            if (!archive::ServerUnreachable(e)) {
                CannotUseArchive(e);
                return;
            }
            company_.reset();
            used = text::Q(Id::VerifyUsedLocalNoServer, lang) +
                   FromUtf8(archive::UnreachableInWords(e.what(), lang));
        }
    }
    if (!done) {
        try {
            result = archive::VerifyReport(*archive_, *report);
        } catch (const std::exception& e) {
            CannotUseArchive(e);
            return;
        }
        if (used.isEmpty()) {
            used = text::Q(Id::VerifyUsedLocal, lang) + QString::fromLocal8Bit(localPath_.c_str());
        }
    }
    if (verifyDialog_ == nullptr) {
        verifyDialog_ = new VerifyDialog(this, form_.Platform());
    }
    verifyDialog_->ShowResult(result, Lang());
    verifyDialog_->SetArchiveUsed(used);
    verifyDialog_->show();
    verifyDialog_->raise();
    verifyDialog_->activateWindow();
}

}  // namespace tav
