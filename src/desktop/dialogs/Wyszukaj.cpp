/*
 * Builds the search window at a fixed size and place on a yellow background: a picture, a large
 * question mark over it, a port label and a close button. Each show puts the caption in the
 * interface language and starts the one-second timer that toggles the question mark. Every close,
 * whether by the button, the close box or Escape, goes through closeEvent. It stops the timer and
 * sets the main window's SearchAborted flag, then lets the window hide.
 */
#include "desktop/dialogs/Wyszukaj.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/style/Colors.h"
#include "desktop/style/SvgPicture.h"

namespace {

constexpr QSize kClientSize(378, 185);
constexpr QPoint kPlace(344, 269);
constexpr int kBlinkMs = 1000;

}  // namespace

TWyszukaj::TWyszukaj(TForm1& form, QWidget* parent)
    // Owned by the main window so that it stays above it; the program
    // deletes it before the main window, which lets go of it then.
    : QDialog(parent != nullptr ? parent : &form, Qt::Dialog | Qt::WindowTitleHint |
                                                      Qt::WindowCloseButtonHint |
                                                      Qt::MSWindowsFixedSizeDialogHint),
      form_(form) {
    setObjectName(QStringLiteral("Wyszukaj"));
    setWindowTitle(QString());
    setModal(false);
    setFixedSize(kClientSize);
    move(kPlace);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, tav::colors::clYellow());
    setPalette(palette);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(28, 5, 327, 139);
    Image1->setPixmap(
        tav::shell::SvgPixmap(QStringLiteral(":/pictures/search.svg"), Image1->size()));

    Label2 = new QLabel(QStringLiteral("?"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont mark(QStringLiteral("Arial"));
    mark.setBold(true);
    mark.setPixelSize(37);
    Label2->setFont(mark);
    Label2->move(189, 52);
    Label2->adjustSize();
    // The mark sits inside the picture's rectangle; raising it keeps it drawn above the picture.
    Label2->raise();

    Label1 = new QLabel(QStringLiteral("?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(174, 156);
    Label1->adjustSize();

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(337, 152, 25, 25);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(QIcon(QStringLiteral(":/glyphs/Wyszukaj_SpeedButton1.svg")));
    SpeedButton1->setIconSize(QSize(16, 16));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kBlinkMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TWyszukaj::FormShow() {
    // InterfaceLanguage 0 picks the Polish text; any other value picks the English one.
    setWindowTitle(
        tav::text::Q(tav::text::Id::SearchCaption, form_.InterfaceLanguage == 0 ? 0 : 1));
    // Started on each show, so blinking resumes after an earlier close stopped it.
    Timer1->start();
}

void TWyszukaj::Timer1Timer() {
    // Each tick flips the mark: once hidden it is shown on the next second, and the reverse.
    Label2->setVisible(Label2->isHidden());
}

void TWyszukaj::SpeedButton1Click() {
    close();
}

void TWyszukaj::FormCloseQuery() {
    Timer1->stop();
    // Set on every close, also when the search has already ended.
    form_.SearchAborted = true;
}

// Escape goes through close() rather than the dialog's default reject, so closeEvent, and with it
// FormCloseQuery, runs for Escape too.
void TWyszukaj::reject() {
    close();
}

void TWyszukaj::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base class has handled the show, so the caption and the timer are set each
    // time the window appears.
    FormShow();
}

void TWyszukaj::closeEvent(QCloseEvent* event) {
    // Closing is always allowed; the window is hidden, not destroyed, and
    // shown again by the next search.
    FormCloseQuery();
    event->accept();
}
