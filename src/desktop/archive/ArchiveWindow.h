// The archive in the window: every download stored as it ends (the
// recorder installed for the main window), the File menu's "Archive..."
// item and the archive window with its Downloads, Fusions and Statistics
// tabs and "Verify report...".
#pragma once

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
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TForm1;

namespace tav {

class VerifyDialog;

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

  private:
    std::uint8_t Lang() const;
    // A message of the text table, `detail` after it, in the interface
    // language; the archive's failure to answer.
    void Tell(text::Id id, const QString& detail, MsgKind kind);
    void CannotUseArchive(const std::exception& e);
    bool Filter(archive::FusionFilter& filter);
    bool MayReplaceShownData();
    void NoteEdited(int row, int column);

    TForm1& form_;
    std::unique_ptr<archive::Archive> archive_;
    std::string path_;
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
};

}  // namespace tav
