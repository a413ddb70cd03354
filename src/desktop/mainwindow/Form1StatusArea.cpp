// The status bar beyond its two panels: the welder the last connection found
// (its port and type line), the totals of the shown table, and the
// connection panel's text following the interface language; with them the
// commands that need a view shown (Print, Export to PDF).
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

#include "core/records/Evaluation.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/table/GridModel.h"

using tav::text::Id;

void TForm1::ShowConnectedWelder(const std::string& port, const std::string& typeLine) {
    welderPort_ = port;
    welderTypeLine_ = port.empty() ? std::string() : typeLine;
    RelabelStatusArea();
}

QString TForm1::TotalsText() const {
    return tav::FromUtf8(tav::records::TotalsText(GridModel->Totals(), Language()));
}

void TForm1::ShowTotals() {
    const bool shown = IsShown(Grid);
    if (shown) {
        StatusTotals->setText(TotalsText());
    }
    StatusTotals->setVisible(shown);
}

void TForm1::RelabelStatusArea() {
    const std::uint8_t language = Language();
    GridModel->SetLanguage(language);
    ShowTotals();

    QString welder;
    if (!welderPort_.empty()) {
        welder = tav::text::Q(Id::WelderOnPort, language)
                     .arg(QString::fromStdString(welderPort_),
                          tav::FromCp1250(welderTypeLine_).trimmed());
    }
    StatusWelder->setText(welder);
    StatusWelder->setToolTip(welder);
    StatusWelder->setVisible(!welder.isEmpty());
    statusPanels_[0]->setToolTip(welder);

    // The connection panel's text, written when the welder was searched
    // for, in the language of now.
    const QString status = StatusPanelText(0);
    for (const Id id : {Id::StatusWelderConnected, Id::StatusWelderDisconnected}) {
        if (!status.isEmpty() && (status == tav::text::Pl(id) || status == tav::text::En(id))) {
            SetStatusPanelText(0, tav::text::Q(id, language));
        }
    }
}

void TForm1::FollowShownView() {
    if (N32 == nullptr || EksportujPDF1 == nullptr || StatusTotals == nullptr) {
        return;  // the window is still being built
    }
    const bool viewShown = IsShown(Grid) || IsShown(Pulpit);
    N32->setEnabled(viewShown);
    EksportujPDF1->setEnabled(viewShown);
    ShowTotals();
}
