// The unsaved-data prompt, clear screen and closing the main window.
#include <optional>

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextDocument>

#include "core/link/Exchange.h"
#include "core/reports/ReportFile.h"
#include "core/texts/Texts.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtTexts.h"

using tav::text::Id;

bool TForm1::AskSaveData(const QString& polish, const QString& english, unsigned buttons,
                         SaveStyle style) {
    const tav::Answer answer = platform_.MessageDialog(InterfaceLanguage == 1 ? english : polish,
                                                       tav::MsgKind::Confirmation, buttons);
    if (answer == tav::Answer::No) {
        return true;
    }
    // With Cancel offered, only Yes saves: Cancel or a closed box abandons.
    // Without it, anything but No counts as Yes.
    if ((buttons & tav::kBtnCancel) != 0 && answer != tav::Answer::Yes) {
        return false;
    }

    if (style == SaveStyle::ThroughSaveAs) {
        // The caller goes on only once the data are in a file: a cancelled
        // Save as or a failed write keeps them and abandons the command.
        return RunSaveAs();
    }

    // Saved where the user says, without touching the caption or the
    // unsaved-data flag; a cancelled dialog or a failed write keeps the data.
    SaveDialog1.filterIndex = IsShown(Grid) ? 1 : 2;
    const std::optional<QString> chosen = RunFileDialog(SaveDialog1, true);
    if (!chosen) {
        return false;
    }
    const std::string name = QFile::encodeName(*chosen).toStdString();
    if (WriteReportFile(name) != 0) {
        return false;
    }
    NoteReportFile(QFile::decodeName(QByteArray::fromStdString(
        tav::reports::FinalReportFileName(name, tav::reports::ReportKindOf(name)))));
    return true;
}

bool TForm1::ShownDataUnsaved() const {
    return ((IsShown(Pulpit) && PulpitHasLines()) || IsShown(Grid)) && DataModified;
}

bool TForm1::MayReplaceShownData() {
    const bool textShown = IsShown(Pulpit) && !Pulpit->document()->isEmpty();
    if (!DataModified || !(textShown || IsShown(Grid))) {
        return true;
    }
    return AskSaveData(tav::text::Pl(Id::SaveDataToAFile), tav::text::En(Id::SaveDataToAFile),
                       tav::kBtnYes | tav::kBtnNo, SaveStyle::ThroughSaveAs);
}

void TForm1::SpeedButton1Click() {
    if (ShownDataUnsaved() &&
        !AskSaveData(tav::text::Pl(Id::SaveDataClearScreen), tav::text::En(Id::SaveDataClearScreen),
                     tav::kBtnYes | tav::kBtnNo | tav::kBtnCancel, SaveStyle::InPlace)) {
        return;
    }

    SetCaption(QString());
    SetStatusPanelText(1, QString());
    Edit3->clear();
    Edit2->clear();
    // Every view and its tools hidden; the connection state stays.
    EnterEmptyView();
    // Clearing the hidden text view is no change of the user's data: the
    // unsaved-data flag keeps its value.
    const bool modified = DataModified;
    Pulpit->clear();
    DataModified = modified;

    if (Port.IsOpen()) {
        // Whatever the welder sent so far is thrown away.
        tav::link::DrainInput(Port, RxBuffer);
    }
}

bool TForm1::FormCloseQuery() {
    if (ShownDataUnsaved()) {
        // config.cfg is not written on this path.
        return AskSaveData(tav::text::Pl(Id::SaveDataToTheFile),
                           tav::text::En(Id::SaveDataToTheFile),
                           tav::kBtnYes | tav::kBtnNo | tav::kBtnCancel, SaveStyle::InPlace);
    }
    // The window closes even when the settings cannot be written.
    SaveSettingsFile();
    return true;
}

void TForm1::N51Click() {
    close();
}
