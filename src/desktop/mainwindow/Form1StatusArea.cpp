// The status bar beyond its two panels: the welder the last connection found
// (its port and type line), the totals of the shown table (with the count of
// new fusions after a download of the new records), and the connection
// panel's text following the interface language; with them the commands
// that need a view shown (Print, Export to PDF, Export to spreadsheet).
#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

#include "core/records/Evaluation.h"
#include "core/texts/Texts.h"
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
        // After a download of the new records, their count beside the totals.
        QString totals = TotalsText();
        if (GridModel->NewRowCount() > 0) {
            totals += QStringLiteral("; ") + QString::fromStdString(tav::text::NewFusions(
                                                 GridModel->NewRowCount(), Language()));
        }
        StatusTotals->setText(totals);
    }
    StatusTotals->setVisible(shown);
}

void TForm1::FitRowHeader() {
    QHeaderView* header = Grid->verticalHeader();
    QFont font = header->font();
    QString widest = tav::GridModel::FailedMark() + QStringLiteral("-3");
    if (GridModel->NewRowCount() > 0) {
        font.setBold(true);
        widest.prepend(tav::GridModel::NewMark());
    }
    const int width = QFontMetrics(font).horizontalAdvance(widest) + 12;
    if (header->minimumWidth() != width) {
        header->setMinimumWidth(width);
        Grid->doItemsLayout();
    }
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
    if (N32 == nullptr || EksportujPDF1 == nullptr || EksportujXLSX1 == nullptr ||
        StatusTotals == nullptr) {
        return;  // the window is still being built
    }
    const bool viewShown = IsShown(Grid) || IsShown(Pulpit);
    N32->setEnabled(viewShown);
    EksportujPDF1->setEnabled(viewShown);
    // The spreadsheet holds the table's records: only the table gives it.
    EksportujXLSX1->setEnabled(IsShown(Grid));
    ShowTotals();
}
