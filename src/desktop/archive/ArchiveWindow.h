// The archive in the window: every download stored as it ends (the
// recorder installed for the main window), the File menu's "Archive..."
// item and the archive window with its Downloads, Fusions and Statistics
// tabs and "Verify report...".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/archive/Archive.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/Recorder.h"
#include "core/texts/Texts.h"
#include "desktop/platform/PlatformService.h"

class QComboBox;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TForm1;

namespace tav::archive {
class PgArchive;
}

namespace tav {

class VerifyDialog;

// A welder's type line as shown in the archive window (outer blanks
// removed).
QString WelderText(const std::string& typeLine);

// Installs the recorder and the menu item for `form` (called once at
// start-up). The archive file is TAVELIN_ARCHIVE or the default one.
void InstallArchive(TForm1& form);

class ArchiveWindow final : public QDialog {
    Q_OBJECT

  public:
    // Opens the archive at `path` for `form`, read-only: nothing is made,
    // migrated or renamed (a note is written through a handle of its own).
    // Throws ArchiveError (SqliteArchive's, OpenMode::Read).
    ArchiveWindow(TForm1& form, const std::string& path);
    ~ArchiveWindow() override;

    // Re-reads the downloads list and sets the texts of the interface
    // language.
    void Refresh();

    // The commands, also for tests.
    void OpenDownload(std::int64_t id);  // into the table or the text view
    void OpenSelectedDownload();
    void Search();  // the Fusions tab's filters
    void OpenFusionsInTable();
    void ShowStatistics();
    void VerifyReport();  // asks for a file, shows the result
    void VerifyFile(const QString& path);
    // The window showing the last verification's result, none before one.
    VerifyDialog* VerifyResultWindow() const { return verifyDialog_; }

    QTabWidget* Tabs() const { return tabs_; }
    QTableWidget* DownloadsTable() const { return downloads_; }
    QTableWidget* FusionsTable() const { return fusions_; }
    QTableWidget* StatsTable() const { return stats_; }
    QLineEdit* SiteFilter() const { return site_; }
    QLineEdit* FromFilter() const { return from_; }
    QLineEdit* ToFilter() const { return to_; }
    QLineEdit* OperatorFilter() const { return operator_; }
    QCheckBox* EvaluationFilter(int index) const {
        return evals_.at(static_cast<std::size_t>(index));
    }
    QLabel* FoundLabel() const { return found_; }
    QComboBox* StatsBy() const { return by_; }
    QLabel* StatsFilters() const { return statsFilters_; }

    // The source switch (shown when a company server is set): 0 this PC,
    // 1 the company server (all PCs); remembered in the settings.
    QComboBox* Source() const { return source_; }
    // What the source switch has to say (the server out of reach), or "".
    QLabel* SourceNote() const { return sourceNote_; }
    QComboBox* PcFilter() const { return pcFilter_; }
    QComboBox* WelderFilter() const { return welderFilter_; }
    QCheckBox* AcrossWelders() const { return acrossWelders_; }
    // True while the lists come from the company server.
    bool FromServer() const;
    // The columns of the PC and the welder in the downloads list, the
    // fusions list and the statistics (shown for the company server).
    static constexpr int kDownloadsPcColumn = 7;
    static constexpr int kDownloadsWelderColumn = 8;
    static constexpr int kStatsWelderColumn = 9;
    static int FusionsPcColumn();
    static int FusionsWelderColumn();

  private:
    std::uint8_t Lang() const;
    // A message of the text table, `detail` after it, in the interface
    // language; the archive's failure to answer.
    void Tell(text::Id id, const QString& detail, MsgKind kind);
    void CannotUseArchive(const std::exception& e);
    bool Filter(archive::FusionFilter& filter);
    bool MayReplaceShownData();
    void NoteEdited(int row, int column);
    QString FiltersInWords(const archive::FusionFilter& filter) const;

    // The source (ArchiveSource.cpp).
    void BuildSourceSwitch(QVBoxLayout* downloadsLayout);
    void BuildSourceFilters(QVBoxLayout* fusionsLayout, QHBoxLayout* statsTop);
    // The archive the lists come from: the company server's when chosen
    // and reachable, else this PC's. Opens the server's on first use; a
    // server out of reach is said in words and the switch goes back to
    // this PC.
    archive::Archive& Current();
    void SourceChosen(int index);
    // The server's archive, opened when not open yet; throws ArchiveError.
    archive::Archive* OpenCompany();
    void SetSourceTexts(std::uint8_t lang);
    // A failure of the server's archive: said in words, back to this PC;
    // false for any other failure.
    bool ServerFailed(const std::exception& e);
    void FillSourceFilters(const std::vector<archive::DownloadSummary>& list);
    QString PcShown(const std::string& pcId) const;
    // Keeps the hits of the chosen PC and welder.
    void KeepChosenOrigin(std::vector<archive::FusionHit>& hits) const;
    QStringList SourceFiltersInWords() const;
    // Statistics from the server: per welder, unless sites are added up
    // across welders; the welder of each row in `welders`.
    std::vector<archive::StatsRow> WelderStatistics(const archive::FusionFilter& filter,
                                                    archive::StatsBy by, archive::StatsRow& total,
                                                    std::vector<QString>& welders);

    TForm1& form_;
    std::unique_ptr<archive::Archive> archive_;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* downloads_ = nullptr;
    QTableWidget* fusions_ = nullptr;
    QTableWidget* stats_ = nullptr;
    QLineEdit* site_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* operator_ = nullptr;
    std::vector<QCheckBox*> evals_;
    QLabel* found_ = nullptr;
    QComboBox* by_ = nullptr;
    std::vector<QLabel*> labels_;
    std::vector<QPushButton*> buttons_;
    std::vector<archive::FusionHit> hits_;
    bool filling_ = false;
    VerifyDialog* verifyDialog_ = nullptr;
    QLabel* statsFilters_ = nullptr;

    std::string localPath_;
    std::unique_ptr<archive::PgArchive> company_;
    std::string companyAddress_;
    std::map<std::string, std::string> pcNames_;
    QWidget* sourceRow_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    QComboBox* source_ = nullptr;
    QLabel* sourceNote_ = nullptr;
    std::vector<QWidget*> serverOnly_;  // filters shown for the server only
    QComboBox* pcFilter_ = nullptr;
    QComboBox* welderFilter_ = nullptr;
    QCheckBox* acrossWelders_ = nullptr;
    QLabel* pcFilterLabel_ = nullptr;
    QLabel* welderFilterLabel_ = nullptr;
};

}  // namespace tav
