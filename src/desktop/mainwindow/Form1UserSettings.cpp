// What is remembered for the user between runs (window geometry, column
// widths, recent files, the file dialogs' last folder): in the user's
// settings, never in config.cfg.
#include <QSettings>

#include "desktop/mainwindow/Form1.h"

namespace {

// Keys of the user's settings.
constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kColumnWidthsKey = "table/columnWidths";
constexpr const char* kRecentFilesKey = "files/recent";
constexpr const char* kLastFolderKey = "files/lastFolder";

}  // namespace

void TForm1::LoadUserSettings() {
    // Every column starts at 0, so a width that is missing, not a number, or outside 1..4000 stays
    // 0. The list is read by position: ["120","x","90"] gives 120, 0, 90, and any further columns
    // stay 0.
    userColumnWidths_.assign(static_cast<std::size_t>(tav::records::kColumnCount), 0);
    QSettings* settings = platform_.UserSettings();
    if (settings != nullptr) {
        const QStringList widths = settings->value(QLatin1String(kColumnWidthsKey)).toStringList();
        for (int i = 0; i < widths.size() && i < tav::records::kColumnCount; ++i) {
            bool number = false;
            const int width = widths.at(i).toInt(&number);
            if (number && width > 0 && width <= 4000) {
                userColumnWidths_[static_cast<std::size_t>(i)] = width;
            }
        }
        // Saved order is kept. Empty entries and repeats are skipped, and the list stops at
        // kRecentFileCount even if the stored list is longer.
        for (const QString& path : settings->value(QLatin1String(kRecentFilesKey)).toStringList()) {
            if (!path.isEmpty() && !recentFiles_.contains(path) &&
                recentFiles_.size() < kRecentFileCount) {
                recentFiles_ << path;
            }
        }
        lastFolder_ = settings->value(QLatin1String(kLastFolderKey)).toString();
    }
    // Runs whether or not user settings exist, so the menu is rebuilt from whatever recentFiles_
    // holds.
    RebuildRecentMenu();
}

void TForm1::SaveUserSettings() {
    QSettings* settings = platform_.UserSettings();
    if (settings == nullptr) {
        return;
    }
    QStringList widths;
    // Every width is written, zeros included, so LoadUserSettings finds each column at the same
    // position.
    for (int width : userColumnWidths_) {
        widths << QString::number(width);
    }
    settings->setValue(QLatin1String(kColumnWidthsKey), widths);
    settings->setValue(QLatin1String(kRecentFilesKey), recentFiles_);
    settings->setValue(QLatin1String(kLastFolderKey), lastFolder_);
}

void TForm1::SaveWindowGeometry() {
    if (QSettings* settings = platform_.UserSettings()) {
        settings->setValue(QLatin1String(kGeometryKey), saveGeometry());
        // sync writes the geometry out at once instead of leaving it to a later write.
        settings->sync();
    }
}

bool TForm1::RestoreWindowGeometry() {
    QSettings* settings = platform_.UserSettings();
    if (settings == nullptr) {
        return false;
    }
    const QByteArray geometry = settings->value(QLatin1String(kGeometryKey)).toByteArray();
    // An empty value means no geometry was ever saved, and restoreGeometry is not tried. A false
    // from restoreGeometry also counts as not restored.
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

void TForm1::ShowAsStarted() {
    // With no usable saved geometry the window opens maximized.
    if (RestoreWindowGeometry()) {
        show();
    } else {
        showMaximized();
    }
}
