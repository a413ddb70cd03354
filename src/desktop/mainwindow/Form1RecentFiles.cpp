// The report files the user opened or saved: the folder the file dialogs
// start in and the recent files of the File menu.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

#include "core/texts/Texts.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtTexts.h"

using tav::text::Id;

// Picks the folder the file dialogs open in: the last folder used if it still exists, otherwise
// the user's Documents folder if Qt reports one that exists, otherwise the home folder.
QString TForm1::DialogStartFolder() const {
    if (!lastFolder_.isEmpty() && QDir(lastFolder_).exists()) {
        return lastFolder_;
    }
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) {
        return documents;
    }
    return QDir::homePath();
}

std::optional<QString> TForm1::RunFileDialog(tav::FileDialogSettings& dialog, bool save) {
    // The start folder is set on every call and replaces whatever folder the caller left in the
    // settings.
    dialog.folder = DialogStartFolder();
    std::optional<QString> chosen =
        save ? platform_.SaveFileDialog(dialog) : platform_.OpenFileDialog(dialog);
    // A cancelled or empty choice leaves lastFolder_ and the stored settings untouched.
    if (chosen && !chosen->isEmpty()) {
        lastFolder_ = QFileInfo(*chosen).absolutePath();
        SaveUserSettings();
    }
    return chosen;
}

void TForm1::NoteReportFile(const QString& path) {
    const QFileInfo file(path);
    const QString full = file.absoluteFilePath();
    lastFolder_ = file.absolutePath();
    // Removing before prepending keeps each absolute path in the list once, so reopening a listed
    // file moves it to the top instead of adding a duplicate.
    recentFiles_.removeAll(full);
    recentFiles_.prepend(full);
    while (recentFiles_.size() > kRecentFileCount) {
        recentFiles_.removeLast();
    }
    SaveUserSettings();
    RebuildRecentMenu();
}

void TForm1::RebuildRecentMenu() {
    // The old entries are deleted later rather than at once, because this rebuild can run from
    // inside the triggered handler of one of those entries (OpenRecentFile).
    for (QAction* old : OstatniePliki1->actions()) {
        OstatniePliki1->removeAction(old);
        old->deleteLater();
    }
    int number = 0;
    for (const QString& path : recentFiles_) {
        ++number;
        QString shown = path;
        // Ampersands in the path are doubled so they show as written; the single one before the
        // number makes the number the entry's shortcut, e.g. the third entry for a&b.txt reads "&3
        // a&&b.txt".
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = OstatniePliki1->addAction(QStringLiteral("&%1 %2").arg(number).arg(shown));
        entry->setObjectName(QStringLiteral("RecentFile%1").arg(number));
        connect(entry, &QAction::triggered, this, [this, entry, path] {
            if (ActionAvailable(entry)) {
                RunCommand([this, path] { OpenRecentFile(path); });
            }
        });
    }
    OstatniePliki1->menuAction()->setEnabled(!recentFiles_.isEmpty());
}

void TForm1::OpenRecentFile(const QString& path) {
    // A file that is gone is dropped from the list and the stored settings before the user is
    // told.
    if (!QFileInfo(path).isFile()) {
        recentFiles_.removeAll(path);
        SaveUserSettings();
        RebuildRecentMenu();
        ShowMessageInLanguage(
            tav::text::Pl(Id::RecentFileMissing1) + path + tav::text::Pl(Id::RecentFileMissing2),
            tav::text::En(Id::RecentFileMissing1) + path + tav::text::En(Id::RecentFileMissing2),
            tav::MsgKind::Error);
        return;
    }
    OpenReportFile(path);
}
