#include "desktop/dialogs/Form9.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtTexts.h"

namespace {

// The progress line under the wait text (this window's own texts).
constexpr const char* kProgressOfPl = "Pobrano zgrzewów: %1 z %2";
constexpr const char* kProgressOfEn = "Records received: %1 of %2";
constexpr const char* kProgressPl = "Pobrano zgrzewów: %1";
constexpr const char* kProgressEn = "Records received: %1";

// How long ShowPainted waits at most for the window system to show the window.
constexpr int kShowBoundMs = 1000;

}  // namespace

TForm9::TForm9(TForm1& form, QWidget* parent)
    // Owned by the main window so that it stays above it; the program
    // deletes it before the main window, which lets go of it then.
    : QDialog(parent != nullptr ? parent : &form,
              Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      form_(form) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(tav::text::Q(tav::text::Id::AppTitle, 0));
    setModal(false);
    setFixedSize(287, 125);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::yellow);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    Label1->setFont(font);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(font);
    Label2->setAlignment(Qt::AlignCenter);
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter pressed by habit must not end a long download: only a click,
    // Space on the button or Escape cancels.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    column->addStretch(1);
    column->addWidget(Label1);
    column->addWidget(Label2);
    column->addStretch(1);
    column->addWidget(Button1, 0, Qt::AlignHCenter);
}

void TForm9::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TForm9::FormShow() {
    Label1->setText(tav::text::Q(tav::text::Id::WaitLabel, form_.InterfaceLanguage));
    Label2->clear();
    Button1->setText(tav::text::Q(tav::text::Id::WaitCancel, form_.Language()));
    Button1->setEnabled(true);
}

void TForm9::SetProgress(int received, int announced) {
    const bool english = form_.InterfaceLanguage == 1;
    QString text;
    if (announced >= 0) {
        text =
            QString::fromUtf8(english ? kProgressOfEn : kProgressOfPl).arg(received).arg(announced);
    } else {
        text = QString::fromUtf8(english ? kProgressEn : kProgressPl).arg(received);
    }
    Label2->setText(text);
}

void TForm9::SetLines(int received) {
    Label2->setText(tav::text::Q(tav::text::Id::LinesReceived, form_.Language()).arg(received));
}

void TForm9::ShowPainted() {
    show();
    raise();
    QElapsedTimer waited;
    waited.start();
    // The window system maps the window and asks for it to be painted; the
    // first byte is awaited only once that has happened.
    while (waited.elapsed() < kShowBoundMs &&
           (windowHandle() == nullptr || !windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (windowHandle() == nullptr || !windowHandle()->isExposed()) {
            QThread::msleep(5);
        }
    }
    repaint();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm9::Button1Click() {
    form_.DownloadCancelled = true;
    Button1->setEnabled(false);
}

void TForm9::reject() {
    if (isVisible()) {
        Button1Click();
    }
}

void TForm9::closeEvent(QCloseEvent* event) {
    if (form_.LongCommandRunning()) {
        Button1Click();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
