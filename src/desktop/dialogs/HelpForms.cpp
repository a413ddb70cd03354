/*
 * Builds the two help windows around a scroll box holding the manual. The Polish window stays on
 * top, follows the scroll bars while they are dragged and goes back to the top at every showing.
 * The English window moves its page only when a scroll thumb is released, and it keeps its
 * position.
 */
#include "desktop/dialogs/HelpForms.h"
#include "desktop/style/Look.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "desktop/dialogs/HelpManual.h"
#include "desktop/dialogs/HelpPage.h"

namespace {

using tav::style::CentreOnScreen;

}  // namespace

THelpFormPolski::THelpFormPolski(QWidget* parent) : QDialog(parent) {
    setObjectName("HelpFormPolski");
    setWindowTitle("Pomoc");
    // System menu and minimise only, above the other windows.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowIcon(QIcon(":/pictures/program-icon.svg"));
    // The page size and the Polish manual go to MakeManualScrollBox as given.
    ScrollBox = tav::help::MakeManualScrollBox(this, QSize(678, 2200), tav::help::PolishManual());
    ScrollBox->verticalScrollBar()->setTracking(true);
    ScrollBox->horizontalScrollBar()->setTracking(true);
    resize(710, 444);
    CentreOnScreen(this);
    // FormShow is called here as well as on each showing, so the page starts at the top even
    // before the first showEvent.
    FormShow();
}

void THelpFormPolski::FormShow() {
    ScrollBox->verticalScrollBar()->setValue(0);
}

void THelpFormPolski::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

THelpFormEnglish::THelpFormEnglish(QWidget* parent) : QDialog(parent) {
    setObjectName("HelpFormEnglish");
    setWindowTitle("Help");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(":/pictures/program-icon.svg"));
    ScrollBox = tav::help::MakeManualScrollBox(this, QSize(691, 2000), tav::help::EnglishManual());
    // The page follows the scroll bars only when the thumb is let go.
    ScrollBox->verticalScrollBar()->setTracking(false);
    ScrollBox->horizontalScrollBar()->setTracking(false);
    // This window has no showEvent override, so reopening it keeps the scroll position.
    resize(722, 533);
    CentreOnScreen(this);
}
