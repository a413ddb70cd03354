// The window's caption (the report file's name, the incomplete-data mark)
// and the editing-mode sign in the status bar.
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include "core/texts/Texts.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtTexts.h"

using tav::text::Id;

namespace {

QString AppTitle() {
    return tav::text::Q(Id::AppTitle, 0);
}

}  // namespace

void TForm1::SetCaption(const QString& caption) {
    caption_ = caption;
    const QString app = AppTitle();
    // Data cut short by a lost link or a cancel carries its mark in the title.
    const QString mark =
        DataIncomplete()
            ? QStringLiteral(" [") + tav::text::Q(Id::IncompleteData, Language()) + QLatin1Char(']')
            : QString();
    if (caption.isEmpty() || caption == app) {
        setWindowTitle(app + mark);
        if (StatusBar != nullptr) {
            StatusBar->setToolTip(QString());
        }
        return;
    }
    const QFileInfo file(caption);
    QString name = file.fileName().isEmpty() ? caption : file.fileName();
    // "[*]" in a title is Qt's placeholder for the modified mark.
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(name + mark + QStringLiteral(" - ") + app);
    if (StatusBar != nullptr) {
        StatusBar->setToolTip(file.absoluteFilePath());
    }
}

void TForm1::ShowEditMode() {
    EditModeLabel->setText(tav::text::Q(Id::EditingStatus, Language()));
    EditModeLabel->setVisible(TableEditMode);
}
