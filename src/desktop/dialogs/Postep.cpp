/*
 * Builds the fixed-size, non-modal progress window: a bar running from 0 to 100 with no percentage
 * text, filling the window with no margins. ShowCentred centres the window before showing it.
 */
#include "desktop/dialogs/Postep.h"
#include "desktop/style/Look.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The window's client area; the bar fills all of it.
constexpr int kClientWidth = 387;
constexpr int kClientHeight = 26;
}  // namespace

TPostep::TPostep(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Postep"));
    // The same caption in both interface languages.
    setWindowTitle(QStringLiteral("Importowanie danych...."));
    // A fixed dialog frame: no resizing, no help or context button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Not modal, so the main window keeps running the import and moving the bar.
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    layout->addWidget(ProgressBar);
    setFixedSize(kClientWidth, kClientHeight);
}

void TPostep::ShowCentred() {
    tav::style::CentreOnScreen(this);
    show();
}
