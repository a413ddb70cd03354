// The archive window's source: this PC's archive or, when a company server
// is set, the company server's archive of all PCs. The switch is
// remembered in the settings ("archive/source"); from the server the lists
// carry the PC (by its name) and the welder of each download and fusion,
// the fusions can be filtered by both, and the statistics are kept per
// welder (the same site ID or operator number on two welders is not the
// same site or person) unless the user adds sites up across welders.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

#include "core/archive/postgres/PgArchive.h"
#include "desktop/archive/ArchiveWindow.h"
#include "desktop/archive/CompanySync.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"

namespace tav {
namespace {

using text::Id;

// Only the stored value "server" selects index 1 of the source box; a missing or any other value
// falls back to this PC.
const QString kSourceKey = QStringLiteral("archive/source");
const QString kSourceServer = QStringLiteral("server");
const QString kSourceLocal = QStringLiteral("local");

// Trims blanks at both ends and gives an empty string when there is nothing else. For example, "
// ABC \r\n" gives first = 2 and last = 4, so substr(2, 3) is "ABC".
std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Each call builds a QSettings with the same organisation and application names, so a value
// written here is read back by the next call.
QSettings Settings() {
    return QSettings(QStringLiteral("tavelin"), QStringLiteral("tavelin"));
}

}  // namespace

// The trimmed type line serves both as the shown welder name and as the key for filtering and
// grouping. Two downloads from one welder therefore compare equal even when their type lines are
// padded differently.
QString WelderText(const std::string& typeLine) {
    return FromCp1250(TrimBlanks(typeLine));
}

// Column records::kColumnCount holds the download ids (see Search), so the PC and welder columns
// come right after it; the fusions table is created with FusionsWelderColumn() + 1 columns.
int ArchiveWindow::FusionsPcColumn() {
    return records::kColumnCount + 1;
}

int ArchiveWindow::FusionsWelderColumn() {
    return records::kColumnCount + 2;
}

// Both items of the source box start empty and get their texts in SetSourceTexts. The whole row
// stays hidden until Current finds a company server address.
void ArchiveWindow::BuildSourceSwitch(QVBoxLayout* downloadsLayout) {
    sourceRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(sourceRow_);
    row->setContentsMargins(0, 0, 0, 0);
    sourceLabel_ = new QLabel(sourceRow_);
    source_ = new QComboBox(sourceRow_);
    source_->setObjectName(QStringLiteral("ArchiveSource"));
    source_->addItems({QString(), QString()});
    source_->setCurrentIndex(Settings().value(kSourceKey).toString() == kSourceServer ? 1 : 0);
    // activated fires only on a choice by the user, not on the setCurrentIndex in ServerFailed, so
    // falling back to this PC does not overwrite the remembered choice.
    connect(source_, &QComboBox::activated, this, &ArchiveWindow::SourceChosen);
    sourceNote_ = new QLabel(sourceRow_);
    sourceNote_->setObjectName(QStringLiteral("ArchiveSourceNote"));
    sourceNote_->setWordWrap(true);
    sourceNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(sourceLabel_);
    row->addWidget(source_);
    row->addWidget(sourceNote_, 1);
    // Above the tabs: the source holds for all three.
    downloadsLayout->insertWidget(0, sourceRow_);
    sourceRow_->hide();
    // The PC and welder columns next to the start, shown for the server.
    downloads_->horizontalHeader()->moveSection(kDownloadsPcColumn, 1);
    downloads_->horizontalHeader()->moveSection(kDownloadsWelderColumn, 2);
}

// Must run after fusions_, by_ and stats_ exist, since it reads their parent widgets and headers;
// the constructor calls it right after stats_ is built.
void ArchiveWindow::BuildSourceFilters(QVBoxLayout* fusionsLayout, QHBoxLayout* statsTop) {
    QWidget* page = fusions_ != nullptr ? fusions_->parentWidget() : this;
    pcFilterLabel_ = new QLabel(page);
    pcFilter_ = new QComboBox(page);
    pcFilter_->setObjectName(QStringLiteral("ArchivePcFilter"));
    welderFilterLabel_ = new QLabel(page);
    welderFilter_ = new QComboBox(page);
    welderFilter_->setObjectName(QStringLiteral("ArchiveWelderFilter"));
    welderFilter_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A row of their own under the other filters, so that the window
    // stays as wide as it was.
    auto* filters = new QHBoxLayout;
    filters->addWidget(pcFilterLabel_);
    filters->addWidget(pcFilter_);
    filters->addWidget(welderFilterLabel_);
    filters->addWidget(welderFilter_);
    filters->addStretch();
    // Index 1 places the new row between the first filter row (index 0) and the fusions table.
    fusionsLayout->insertLayout(1, filters);
    acrossWelders_ = new QCheckBox(by_->parentWidget());
    acrossWelders_->setObjectName(QStringLiteral("ArchiveAcrossWelders"));
    // Toggling the check box recomputes the statistics at once.
    connect(acrossWelders_, &QCheckBox::toggled, this, &ArchiveWindow::ShowStatistics);
    statsTop->addWidget(acrossWelders_);
    // Current shows or hides all of these together, depending on FromServer.
    serverOnly_ = {pcFilterLabel_, pcFilter_, welderFilterLabel_, welderFilter_, acrossWelders_};
    for (QWidget* w : serverOnly_) {
        w->hide();
    }
    fusions_->horizontalHeader()->moveSection(FusionsPcColumn(), 0);
    fusions_->horizontalHeader()->moveSection(FusionsWelderColumn(), 1);
    stats_->horizontalHeader()->moveSection(kStatsWelderColumn, 0);
}

// All three conditions must hold. For example, a server that was chosen but could not be reached
// has had company_ reset and the box set back to index 0 by ServerFailed, so this gives false.
bool ArchiveWindow::FromServer() const {
    return company_ != nullptr && source_->currentIndex() == 1 && !companyAddress_.empty();
}

// Connects at most once per address and caches the PC names with the connection. Current drops
// both when the address changes, and ServerFailed drops the connection. Connection errors
// propagate to the caller.
archive::Archive* ArchiveWindow::OpenCompany() {
    if (company_ == nullptr) {
        archive::PgArchive::Options options;
        // The window waits for the answer: a server out of reach is told
        // within seconds, and a query held up by a lock gives up.
        options.connectTimeout = 5;
        // Each statement may run for 60 s and may wait 10 s for a lock; the connection attempt is
        // limited to 5 (the unit of connectTimeout is not shown).
        options.statementTimeoutMs = 60000;
        options.lockTimeoutMs = 10000;
        company_ = std::make_unique<archive::PgArchive>(companyAddress_, options);
        pcNames_ = company_->ShownPcNames();
    }
    return company_.get();
}

// Reads the company address again on every call, so a server set or changed in the main window
// takes effect on the next refresh. A new address discards the old connection, the PC names and
// the note. The visibility of the server-only widgets and columns follows the final FromServer,
// which is checked after any attempt to open the server.
archive::Archive& ArchiveWindow::Current() {
    const CompanySync* sync = CompanySync::Instance();
    const std::string address = sync != nullptr ? sync->Server().toStdString() : std::string();
    if (address != companyAddress_) {
        company_.reset();
        pcNames_.clear();
        companyAddress_ = address;
        sourceNote_->clear();
    }
    sourceRow_->setVisible(!companyAddress_.empty());
    if (!companyAddress_.empty() && source_->currentIndex() == 1) {
        try {
            OpenCompany();
            sourceNote_->setText(text::Q(Id::ArchiveServerShown, Lang()) +
                                 FromUtf8(companyAddress_));
            sourceNote_->setToolTip({});
        } catch (const std::exception& e) {
            // A server error here switches the box back to this PC, so the FromServer check below
            // is false and the local archive is returned.
            ServerFailed(e);
        }
    }
    const bool server = FromServer();
    for (QWidget* w : serverOnly_) {
        w->setVisible(server);
    }
    downloads_->setColumnHidden(kDownloadsPcColumn, !server);
    downloads_->setColumnHidden(kDownloadsWelderColumn, !server);
    fusions_->setColumnHidden(FusionsPcColumn(), !server);
    fusions_->setColumnHidden(FusionsWelderColumn(), !server);
    stats_->setColumnHidden(kStatsWelderColumn, !server);
    if (server) {
        return *company_;
    }
    return *archive_;
}

// Returns false for any exception that is not a ServerError, including exceptions that are not
// ArchiveErrors at all; the caller then reports it as it sees fit. Returns true once the window
// has fallen back to this PC and shown the reason.
bool ArchiveWindow::ServerFailed(const std::exception& e) {
    const auto* error = dynamic_cast<const archive::ArchiveError*>(&e);
    if (error == nullptr || dynamic_cast<const archive::ServerError*>(error) == nullptr) {
        return false;
    }
    // Back to this PC for now; the choice stays remembered, so the next
    // opening tries the server again.
    company_.reset();
    source_->setCurrentIndex(0);
    // The cause in the user's words; the server's own message stays in reach
    // for whoever sets the server up.
    const std::string reason = archive::ServerUnreachable(*error)
                                   ? archive::UnreachableInWords(e.what(), Lang())
                                   : e.what();
    sourceNote_->setText(text::Q(Id::ArchiveServerUnreachable, Lang()) + FromUtf8(reason));
    sourceNote_->setToolTip(FromUtf8(e.what()));
    return true;
}

// The earlier search results, fusion rows, count and download selection belong to the other
// archive, so they are cleared before Refresh lists the newly chosen source. The statistics are
// recomputed only when their tab is the one shown.
void ArchiveWindow::SourceChosen(int index) {
    Settings().setValue(kSourceKey, index == 1 ? kSourceServer : kSourceLocal);
    sourceNote_->clear();
    sourceNote_->setToolTip({});
    hits_.clear();
    fusions_->setRowCount(0);
    found_->clear();
    downloads_->clearSelection();
    // With no current row, Refresh selects the first row of the new list.
    downloads_->setCurrentCell(-1, -1);
    Refresh();
    if (tabs_->currentIndex() == 2) {
        ShowStatistics();
    }
}

void ArchiveWindow::SetSourceTexts(std::uint8_t lang) {
    sourceLabel_->setText(text::Q(Id::ArchiveSource, lang));
    source_->setItemText(0, text::Q(Id::ArchiveSourceLocal, lang));
    source_->setItemText(1, text::Q(Id::ArchiveSourceServer, lang));
    pcFilterLabel_->setText(text::Q(Id::ArchiveFilterPc, lang));
    welderFilterLabel_->setText(text::Q(Id::ArchiveFilterWelder, lang));
    acrossWelders_->setText(text::Q(Id::ArchiveAcrossWelders, lang));
    // Only item 0 of each filter, the "all" entry, is language text; the others are PC names and
    // welder texts.
    if (pcFilter_->count() > 0) {
        pcFilter_->setItemText(0, text::Q(Id::ArchiveAllPcs, lang));
    }
    if (welderFilter_->count() > 0) {
        welderFilter_->setItemText(0, text::Q(Id::ArchiveAllWelders, lang));
    }
}

// Remembers the chosen values by their data, not their index, and then rebuilds both boxes. From
// this PC only the "all" entries remain. The std::sets give sorted, duplicate-free items, and
// welders come only from table downloads. When a remembered value is gone, findData returns -1 and
// std::max picks the "all" entry at index 0.
void ArchiveWindow::FillSourceFilters(const std::vector<archive::DownloadSummary>& list) {
    const std::uint8_t lang = Lang();
    const QString pcChosen = pcFilter_->currentData().toString();
    const QString welderChosen = welderFilter_->currentData().toString();
    pcFilter_->clear();
    welderFilter_->clear();
    pcFilter_->addItem(text::Q(Id::ArchiveAllPcs, lang), QString());
    welderFilter_->addItem(text::Q(Id::ArchiveAllWelders, lang), QString());
    if (!FromServer()) {
        return;
    }
    std::set<std::string> pcs;
    std::set<QString> welders;
    for (const archive::DownloadSummary& d : list) {
        pcs.insert(d.pcId);
        if (archive::IsTableKind(d.kind)) {
            welders.insert(WelderText(d.typeLine));
        }
    }
    for (const std::string& pc : pcs) {
        pcFilter_->addItem(PcShown(pc), FromUtf8(pc));
    }
    for (const QString& welder : welders) {
        welderFilter_->addItem(welder, welder);
    }
    pcFilter_->setCurrentIndex(std::max(0, pcFilter_->findData(pcChosen)));
    welderFilter_->setCurrentIndex(std::max(0, welderFilter_->findData(welderChosen)));
}

// Uses the server's name for the PC when it has one; otherwise it shows the first 8 characters of
// the id, or the whole id if it is shorter.
QString ArchiveWindow::PcShown(const std::string& pcId) const {
    const auto found = pcNames_.find(pcId);
    return FromUtf8(found != pcNames_.end() ? found->second : pcId.substr(0, 8));
}

// Empty data means "all", so a chosen PC with the welder box on "all" removes only the hits from
// other PCs.
void ArchiveWindow::KeepChosenOrigin(std::vector<archive::FusionHit>& hits) const {
    if (!FromServer()) {
        return;
    }
    const std::string pc = pcFilter_->currentData().toString().toStdString();
    const QString welder = welderFilter_->currentData().toString();
    std::erase_if(hits, [&](const archive::FusionHit& hit) {
        return (!pc.empty() && hit.pcId != pc) ||
               (!welder.isEmpty() && WelderText(hit.typeLine) != welder);
    });
}

// Index 0 is the "all" entry and adds nothing. Each chosen filter becomes its label without the
// colon, a space and the shown item text.
QStringList ArchiveWindow::SourceFiltersInWords() const {
    QStringList parts;
    if (!FromServer()) {
        return parts;
    }
    const std::uint8_t lang = Lang();
    const auto add = [&parts, lang](Id id, const QComboBox* box) {
        if (box->currentIndex() > 0) {
            parts << text::Q(id, lang).remove(QLatin1Char(':')) + QStringLiteral(" ") +
                         box->currentText();
        }
    };
    add(Id::ArchiveFilterPc, pcFilter_);
    add(Id::ArchiveFilterWelder, welderFilter_);
    return parts;
}

// The total is computed over all the kept hits before they are moved into perWelder; after that
// move the hits are no longer usable. On return, welders is parallel to the returned rows.
std::vector<archive::StatsRow> ArchiveWindow::WelderStatistics(const archive::FusionFilter& filter,
                                                               archive::StatsBy by,
                                                               archive::StatsRow& total,
                                                               std::vector<QString>& welders) {
    std::vector<archive::FusionHit> hits = Current().SearchFusions(filter);
    KeepChosenOrigin(hits);
    archive::GroupStatistics(hits, by, &total);
    // Operators and months are never added up across welders.
    acrossWelders_->setEnabled(by == archive::StatsBy::Site);
    const bool across = by == archive::StatsBy::Site && acrossWelders_->isChecked();
    if (across) {
        std::vector<archive::StatsRow> rows = archive::GroupStatistics(hits, by);
        welders.assign(rows.size(), text::Q(Id::ArchiveAllWelders, Lang()));
        return rows;
    }
    // std::map keeps the welders sorted by text, so the rows appear welder by welder, each welder
    // grouped on its own.
    std::map<QString, std::vector<archive::FusionHit>> perWelder;
    for (archive::FusionHit& hit : hits) {
        perWelder[WelderText(hit.typeLine)].push_back(std::move(hit));
    }
    std::vector<archive::StatsRow> rows;
    for (const auto& [welder, ofWelder] : perWelder) {
        for (archive::StatsRow& row : archive::GroupStatistics(ofWelder, by)) {
            rows.push_back(std::move(row));
            welders.push_back(welder);
        }
    }
    return rows;
}

}  // namespace tav
